#include "platform/WholeFileReader.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace yunjian {
namespace {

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

FileReader::~FileReader() {
    if (fd_ >= 0) ::close(fd_);
}

ReadFailure FileReader::open(const std::string& nativePath, int& error) {
    error = 0;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
    identity_ = FileIdentity{};
    if (nativePath.empty()) {
        error = ENOENT;
        return ReadFailure::NotFound;
    }

    // Whether the path itself is a symbolic link; the descriptor cannot say.
    struct stat entry {};
    const bool throughLink = ::lstat(nativePath.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode);

    int fd;
    do {
        // Without O_NONBLOCK, opening a pipe would wait for a writer.
        fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = errno;
        return failureOf(error);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = errno;
        ::close(fd);
        return failureOf(error);
    }
    ReadFailure failure = ReadFailure::None;
    if (S_ISDIR(info.st_mode)) {
        error = EISDIR;
        failure = ReadFailure::NotAFile;
    } else if (!S_ISREG(info.st_mode)) {
        // A pipe may never end and a device may never stop (/dev/zero): only
        // regular files are read, as a path that became one of those since
        // it was opened as a tab must not hang the window.
        error = EINVAL;
        failure = ReadFailure::NotAFile;
    }
    if (failure != ReadFailure::None) {
        ::close(fd);
        return failure;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    size_ = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    describeOpenFile(fd, identity_);
    identity_.throughLink = throughLink;
    // The file is read from the start to the end, once or twice.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return ReadFailure::None;
}

ReadFailure FileReader::read(std::uint64_t offset, char* buffer, std::size_t capacity, std::size_t& got,
                             int& error) const {
    got = 0;
    error = 0;
    while (got < capacity) {
        const ssize_t n = ::pread(fd_, buffer + got, capacity - got, static_cast<off_t>(offset + got));
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            got = 0;
            return error == EISDIR ? ReadFailure::NotAFile : ReadFailure::IoError;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return ReadFailure::None;
}

ReadFailure readWholeFile(const std::string& nativePath, std::string& bytes, int* errorOut, FileIdentity* identity) {
    bytes.clear();
    if (errorOut) *errorOut = 0;
    if (identity) *identity = FileIdentity{};
    FileReader file;
    int error = 0;
    const ReadFailure opened = file.open(nativePath, error);
    if (opened != ReadFailure::None) return fail(error, bytes, errorOut, opened);

    // The size is a hint: the file may grow or shrink while it is read, and
    // some files (/proc) report 0 yet have content.
    const std::uint64_t expected = file.sizeHint();
    std::size_t used = 0;
    try {
        if (expected > bytes.max_size()) return fail(EFBIG, bytes, errorOut, ReadFailure::TooLarge);
        bytes.resize(expected > 0 ? static_cast<std::size_t>(expected) + 1 : 64 * 1024);
        for (;;) {
            if (used == bytes.size()) bytes.resize(bytes.size() + bytes.size() / 2 + 64 * 1024);
            std::size_t got = 0;
            const ReadFailure read = file.read(used, bytes.data() + used, bytes.size() - used, got, error);
            if (read != ReadFailure::None) return fail(error, bytes, errorOut, read);
            used += got;
            if (used < bytes.size()) break;
        }
    } catch (const std::bad_alloc&) {
        return fail(ENOMEM, bytes, errorOut, ReadFailure::TooLarge);
    } catch (const std::length_error&) {
        return fail(EFBIG, bytes, errorOut, ReadFailure::TooLarge);
    }
    bytes.resize(used);
    if (identity) *identity = file.identity();
    return ReadFailure::None;
}

}  // namespace yunjian
