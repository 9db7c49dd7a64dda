#include "platform/FileSystem.h"

#include "util/TextUtil.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace yunjian {

std::string nativePath(std::u16string_view path) {
    return utf8FromUtf16(path);
}

int queryPath(const std::string& path, FileInfo& info, bool followLinks) {
    info = FileInfo{};
    struct stat st {};
    const int rc = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (rc != 0) {
        // Missing is an answer, not a failure; every other error (no search
        // permission, I/O error) is reported.
        return (errno == ENOENT || errno == ENOTDIR) ? 0 : errno;
    }
    info.exists = true;
    info.isFolder = S_ISDIR(st.st_mode);
    info.isRegular = S_ISREG(st.st_mode);
    info.isSymlink = S_ISLNK(st.st_mode);
    info.isCharDevice = S_ISCHR(st.st_mode);
    info.linkCount = st.st_nlink;
    info.mode = st.st_mode & 07777;
    info.owner = st.st_uid;
    info.group = st.st_gid;
    info.size = static_cast<std::uint64_t>(st.st_size);
    return 0;
}

namespace {

void fillIdentity(const struct stat& st, FileIdentity& identity) {
    identity.known = true;
    identity.device = static_cast<std::uint64_t>(st.st_dev);
    identity.inode = static_cast<std::uint64_t>(st.st_ino);
    identity.size = static_cast<std::uint64_t>(st.st_size);
    identity.modifiedSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    identity.modifiedNanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
}

}  // namespace

int describeOpenFile(int fd, FileIdentity& identity) {
    identity = FileIdentity{};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    fillIdentity(st, identity);
    return 0;
}

int queryIdentity(const std::string& path, FileIdentity& identity) {
    identity = FileIdentity{};
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return (errno == ENOENT || errno == ENOTDIR) ? 0 : errno;
    if (S_ISLNK(st.st_mode)) {
        identity.throughLink = true;
        if (::stat(path.c_str(), &st) != 0) return (errno == ENOENT || errno == ENOTDIR) ? 0 : errno;
    }
    fillIdentity(st, identity);
    return 0;
}

bool fileChangedSince(const std::string& path, const FileIdentity& known) {
    if (!known.known) return false;
    struct stat st {};
    // Nothing there any more: the file was deleted or moved away.
    if (::lstat(path.c_str(), &st) != 0) return false;
    FileIdentity now;
    // A link where a file was, or a file where a link was, is another entry
    // even when it leads to the same file.
    if (queryIdentity(path, now) != 0) return false;
    if (now.throughLink != known.throughLink) return true;
    // The link is still there but its target is gone: deleted, as above.
    if (!now.known) return false;
    return now != known;
}

int checkWritable(const std::string& path) {
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

int makeFolder(const std::string& path) {
    return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

int makeFolderTree(const std::string& folder) {
    std::string target = folder;
    while (target.size() > 1 && target.back() == '/') target.pop_back();
    if (target.empty() || target == "/") return 0;

    const auto isFolder = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    };
    // Walk up to the nearest folder that exists, then create downwards. A
    // loop, not recursion, so a very deep path cannot exhaust the stack.
    std::vector<std::string> missing{target};
    for (;;) {
        const int error = makeFolder(missing.back());
        if (error == 0) {
            missing.pop_back();
            break;
        }
        if (error == EEXIST) {
            if (!isFolder(missing.back())) return ENOTDIR;
            missing.pop_back();
            break;
        }
        if (error != ENOENT) return error;
        const size_t slash = missing.back().rfind('/');
        if (slash == std::string::npos || slash == 0) return error;
        missing.push_back(missing.back().substr(0, slash));
    }
    while (!missing.empty()) {
        const int error = makeFolder(missing.back());
        if (error == EEXIST && !isFolder(missing.back())) return ENOTDIR;
        if (error != 0 && error != EEXIST) return error;
        missing.pop_back();
    }
    return 0;
}

int resolveFinalLink(const std::string& path, std::string& finalPath) {
    std::string current = path;
    // The same limit as the kernel's, so a loop ends with the same error.
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) {
            if (errno == ENOENT) {
                finalPath = current;
                return 0;
            }
            return errno;
        }
        if (!S_ISLNK(st.st_mode)) {
            finalPath = current;
            return 0;
        }
        std::string target(st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 256, '\0');
        for (;;) {
            const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
            if (n < 0) return errno;
            if (static_cast<size_t>(n) < target.size()) {
                target.resize(static_cast<size_t>(n));
                break;
            }
            target.resize(target.size() * 2);
        }
        if (!target.empty() && target.front() != '/') {
            const size_t slash = current.rfind('/');
            if (slash != std::string::npos) target = current.substr(0, slash + 1) + target;
        }
        current = std::move(target);
    }
    return ELOOP;
}

int renameReplacing(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    const int error = errno;
    // Older kernels and some file systems (network, FUSE) do not know the
    // flag; there the look before the rename is the best one can do.
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) return error;
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int removeFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int syncFolder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int rc = ::fsync(fd) == 0 ? 0 : errno;
    // Some file systems cannot flush a folder and say so; that is no failure.
    if (rc == EINVAL || rc == EROFS) rc = 0;
    ::close(fd);
    return rc;
}

int listFolder(const std::string& folder, std::vector<std::string>& names) {
    names.clear();
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
    if (!dir) return errno;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) return errno;
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
}

std::string systemTempFolder() {
    const char* dir = std::getenv("TMPDIR");
    if (dir && dir[0] == '/') return dir;
    return "/tmp";
}

int currentFolder(std::string& folder) {
    // The folder's name may be longer than any fixed buffer: grow until it fits.
    std::string buffer(256, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
            folder.assign(buffer.c_str());
            return 0;
        }
        if (errno != ERANGE) return errno;
        buffer.resize(buffer.size() * 2);
    }
}

std::string fileErrorText(int error) {
    switch (error) {
    case 0: return "成功";
    case ENOSPC:
    case EDQUOT: return "磁盘空间不足";
    case EACCES: return "没有写入权限";
    case EPERM: return "文件被锁定或只读";
    case EROFS: return "磁盘或文件夹是只读的";
    case EIO: return "磁盘读写出错";
    case ENOENT: return "文件或文件夹不存在";
    case ENOTDIR: return "路径中的一段不是文件夹";
    case EISDIR: return "这是一个文件夹，不是文件";
    case EEXIST: return "已有同名的文件";
    case ENAMETOOLONG: return "文件名过长";
    case ELOOP: return "符号链接层数过多";
    case EBUSY:
    case ETXTBSY: return "文件正被使用";
    case EMFILE:
    case ENFILE: return "打开的文件过多";
    case EFBIG: return "文件过大";
    case ENOMEM: return "内存不足";
    case EINVAL: return "文件名无效";
    default: break;
    }
    return std::string("系统错误：") + std::strerror(error);
}

}  // namespace yunjian
