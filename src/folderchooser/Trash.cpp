/*
 * Moves a file or folder into the user's trash without replacing anything. The home trash under
 * the data folder is used when the item lies on that folder's volume; otherwise a ".Trash-" folder
 * named by the effective user id at the top of the item's volume is used. Each move first claims a
 * name by creating an info/ file with the encoded path and deletion time, then renames the item
 * under that name into files/, undoing the claim on failure.
 */
#include "folderchooser/Trash.h"

#include "platform/FileSystem.h"
#include "textio/Paths.h"
#include "util/Utf.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace yunjian {
namespace {

bool sameDevice(const std::string& a, const std::string& b) {
    // lstat compares a link by its own device; any failure counts as another device.
    struct stat sa {}, sb {};
    return ::lstat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

// The mount point of the volume that holds path: the last folder on the
// way up that is still on the same device.
std::string volumeTop(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    const dev_t device = st.st_dev;
    // Cuts one component at a time, so for /media/x/d/f with /media/x mounted apart from /media
    // the result is /media/x.
    std::string top = path;
    for (;;) {
        const size_t slash = top.rfind('/');
        if (slash == std::string::npos) return top;
        const std::string up = slash == 0 ? "/" : top.substr(0, slash);
        struct stat upStat {};
        if (::stat(up.c_str(), &upStat) != 0 || upStat.st_dev != device) return top;
        if (up == "/") return up;
        top = up;
    }
}

int ensureFolder(const std::string& folder) {
    const int error = makeFolderTree(folder);
    if (error != 0) return error;
    // A trash folder of someone else's, or a link in its place, is not used.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return errno;
    // lstat lets the check see a link itself rather than its target.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return EACCES;
    return 0;
}

std::string deletionDate(std::int64_t now) {
    const std::time_t t = static_cast<std::time_t>(now);
    std::tm local {};
    ::localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// Moves path into the trash folder `trash` (with files/ and info/).
TrashResult moveInto(const std::string& trash, const std::string& path, std::int64_t now) {
    TrashResult result;
    const std::string files = trash + "/files";
    const std::string info = trash + "/info";
    // Only the trash folder itself is checked for type and owner.
    if ((result.error = ensureFolder(trash)) != 0 || (result.error = makeFolderTree(files)) != 0 ||
        (result.error = makeFolderTree(info)) != 0)
        return result;
    const std::string name = path.substr(path.rfind('/') + 1);
    const std::string content = "[Trash Info]\nPath=" + trashInfoPath(path) + "\nDeletionDate=" + deletionDate(now) + "\n";
    // Tries name, name.2, name.3 up to name.9999, then gives up with EEXIST.
    for (int n = 1; n < 10000; ++n) {
        const std::string entry = n == 1 ? name : name + "." + std::to_string(n);
        const std::string infoFile = info + "/" + entry + ".trashinfo";
        // The information file claims the name; a taken name tries the next.
        const int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            result.error = errno;
            return result;
        }
        const bool written = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
        const bool closed = ::close(fd) == 0;
        if (!written || !closed) {
            // A short or failed write gives EIO, and a failed close gives close's errno; the info
            // file is removed so the name is free again.
            result.error = written ? errno : EIO;
            ::unlink(infoFile.c_str());
            return result;
        }
        const std::string target = files + "/" + entry;
        result.error = renameNoReplace(path, target);
        // A files/ entry without an info file also holds the name, so the claim is undone and the
        // next number is tried.
        if (result.error == EEXIST) {
            ::unlink(infoFile.c_str());
            continue;
        }
        if (result.error != 0) {
            ::unlink(infoFile.c_str());
            return result;
        }
        result.trashedPath = utf16FromUtf8(target);
        return result;
    }
    result.error = EEXIST;
    return result;
}

}  // namespace

// Percent-encodes each byte except ASCII letters, digits, "-", ".", "_", "~" and "/", so "/a b"
// becomes "/a%20b"; each byte of a multi-byte character is encoded on its own.
std::string trashInfoPath(std::string_view path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/') {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0xF]);
        }
    }
    return out;
}

TrashResult moveToTrash(std::u16string_view given, const std::function<const char*(const char*)>& environment,
                        std::int64_t now) {
    const auto getenv = [&](const char* name) -> const char* {
        return environment ? environment(name) : std::getenv(name);
    };
    if (now < 0) now = static_cast<std::int64_t>(std::time(nullptr));
    TrashResult result;
    const std::u16string path = withoutTrailingSeparator(given, kPosixPathStyle);
    // Only an absolute path other than the root is accepted.
    if (!isAbsolutePath(path, kPosixPathStyle) || path == u"/") {
        result.error = EINVAL;
        return result;
    }
    const std::string native = nativePath(path);
    struct stat st {};
    if (::lstat(native.c_str(), &st) != 0) {
        result.error = errno;
        return result;
    }

    std::string dataHome;
    // XDG_DATA_HOME wins when it is absolute, else HOME plus /.local/share; relative values are
    // ignored, and if neither applies the home trash is skipped.
    if (const char* xdg = getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') dataHome = xdg;
    else if (const char* home = getenv("HOME"); home && home[0] == '/') dataHome = std::string(home) + "/.local/share";
    while (dataHome.size() > 1 && dataHome.back() == '/') dataHome.pop_back();

    // The home trash serves the volume that holds the data folder (or the
    // nearest folder of it that exists).
    std::string probe = dataHome;
    // Walks up to a folder that exists, so a missing /home/u/.local/share probes /home/u/.local,
    // then /home/u.
    while (!probe.empty() && ::access(probe.c_str(), F_OK) != 0) {
        const size_t slash = probe.rfind('/');
        probe = slash == 0 || slash == std::string::npos ? std::string("/") : probe.substr(0, slash);
    }
    if (!dataHome.empty() && sameDevice(native, probe)) return moveInto(dataHome + "/Trash", native, now);

    const std::string top = volumeTop(native);
    // An item that is itself its volume's top, or whose volume can't be found, has no trash on its
    // volume.
    if (top.empty() || top == native) {
        result.error = EXDEV;
        return result;
    }
    // At the root the prefix is empty to avoid "//"; user id 1000 on /media/x gives
    // /media/x/.Trash-1000.
    return moveInto((top == "/" ? std::string() : top) + "/.Trash-" + std::to_string(::geteuid()), native, now);
}

}  // namespace yunjian
