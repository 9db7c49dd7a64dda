#include "platform/WholeFileReader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace yunjian {
namespace {

class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

ReadFailure failureOf(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR: return ReadFailure::NotFound;
    case EACCES:
    case EPERM: return ReadFailure::AccessDenied;
    case EISDIR: return ReadFailure::NotAFile;
    case ENOMEM:
    case EFBIG:
    case EOVERFLOW: return ReadFailure::TooLarge;
    default: return ReadFailure::IoError;
    }
}

std::string reasonOf(ReadFailure failure, int error) {
    switch (failure) {
    case ReadFailure::None: return {};
    case ReadFailure::NotFound: return "文件不存在 (file not found)";
    case ReadFailure::AccessDenied: return "没有读取权限 (permission denied)";
    case ReadFailure::NotAFile: return "不是文件 (not a regular file)";
    case ReadFailure::TooLarge: return "文件太大，内存不足 (file too large for memory)";
    case ReadFailure::IoError: break;
    }
    return std::string("读取出错 (read error): ") + std::strerror(error);
}

ReadFailure fail(int error, std::string& bytes, std::string& reason, ReadFailure failure) {
    bytes.clear();
    bytes.shrink_to_fit();
    reason = reasonOf(failure, error);
    return failure;
}

}  // namespace

ReadFailure readWholeFile(const std::string& nativePath, std::string& bytes, std::string& reason) {
    bytes.clear();
    reason.clear();
    if (nativePath.empty()) return fail(ENOENT, bytes, reason, ReadFailure::NotFound);

    int fd;
    do {
        fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        return fail(error, bytes, reason, failureOf(error));
    }
    FileHandle file(fd);

    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        return fail(error, bytes, reason, failureOf(error));
    }
    if (S_ISDIR(info.st_mode)) return fail(EISDIR, bytes, reason, ReadFailure::NotAFile);

    // The size is a hint: the file may grow or shrink while it is read, and
    // some files (pipes, /proc) report 0 yet have content.
    std::size_t expected = S_ISREG(info.st_mode) && info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
    std::size_t used = 0;
    try {
        if (static_cast<std::uint64_t>(info.st_size) > bytes.max_size()) {
            return fail(EFBIG, bytes, reason, ReadFailure::TooLarge);
        }
        bytes.resize(expected > 0 ? expected + 1 : 64 * 1024);
        for (;;) {
            if (used == bytes.size()) bytes.resize(bytes.size() + bytes.size() / 2 + 64 * 1024);
            const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
            if (got < 0) {
                if (errno == EINTR) continue;
                const int error = errno;
                return fail(error, bytes, reason, error == EISDIR ? ReadFailure::NotAFile : ReadFailure::IoError);
            }
            if (got == 0) break;
            used += static_cast<std::size_t>(got);
        }
    } catch (const std::bad_alloc&) {
        return fail(ENOMEM, bytes, reason, ReadFailure::TooLarge);
    } catch (const std::length_error&) {
        return fail(EFBIG, bytes, reason, ReadFailure::TooLarge);
    }
    bytes.resize(used);
    return ReadFailure::None;
}

}  // namespace yunjian
