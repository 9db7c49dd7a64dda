#include "platform/WholeFileReader.h"

#include <cerrno>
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

ReadFailure fail(int error, std::string& bytes, int* errorOut, ReadFailure failure) {
    bytes.clear();
    bytes.shrink_to_fit();
    if (errorOut) *errorOut = error;
    return failure;
}

}  // namespace

ReadFailure readWholeFile(const std::string& nativePath, std::string& bytes, int* errorOut, FileIdentity* identity) {
    bytes.clear();
    if (errorOut) *errorOut = 0;
    if (identity) *identity = FileIdentity{};
    if (nativePath.empty()) return fail(ENOENT, bytes, errorOut, ReadFailure::NotFound);

    // Whether the path itself is a symbolic link; the descriptor cannot say.
    struct stat entry {};
    const bool throughLink = ::lstat(nativePath.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode);

    int fd;
    do {
        // Without O_NONBLOCK, opening a pipe would wait for a writer.
        fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        return fail(error, bytes, errorOut, failureOf(error));
    }
    FileHandle file(fd);

    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        return fail(error, bytes, errorOut, failureOf(error));
    }
    if (S_ISDIR(info.st_mode)) return fail(EISDIR, bytes, errorOut, ReadFailure::NotAFile);
    // A pipe may never end and a device may never stop (/dev/zero): only
    // regular files are read, as a path that became one of those since it
    // was opened as a tab must not hang the window.
    if (!S_ISREG(info.st_mode)) return fail(EINVAL, bytes, errorOut, ReadFailure::NotAFile);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FileIdentity before;
    describeOpenFile(fd, before);
    before.throughLink = throughLink;

    // The size is a hint: the file may grow or shrink while it is read, and
    // some files (/proc) report 0 yet have content.
    std::size_t expected = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
    std::size_t used = 0;
    try {
        if (static_cast<std::uint64_t>(info.st_size) > bytes.max_size()) {
            return fail(EFBIG, bytes, errorOut, ReadFailure::TooLarge);
        }
        bytes.resize(expected > 0 ? expected + 1 : 64 * 1024);
        for (;;) {
            if (used == bytes.size()) bytes.resize(bytes.size() + bytes.size() / 2 + 64 * 1024);
            const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
            if (got < 0) {
                if (errno == EINTR) continue;
                const int error = errno;
                return fail(error, bytes, errorOut, error == EISDIR ? ReadFailure::NotAFile : ReadFailure::IoError);
            }
            if (got == 0) break;
            used += static_cast<std::size_t>(got);
        }
    } catch (const std::bad_alloc&) {
        return fail(ENOMEM, bytes, errorOut, ReadFailure::TooLarge);
    } catch (const std::length_error&) {
        return fail(EFBIG, bytes, errorOut, ReadFailure::TooLarge);
    }
    bytes.resize(used);
    if (identity) *identity = before;
    return ReadFailure::None;
}

}  // namespace yunjian
