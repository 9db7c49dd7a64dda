#include "platform/NativeFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace yunjian {

namespace {

int openRetrying(const char* path, int flags, mode_t mode = 0) {
    for (;;) {
        const int fd = ::open(path, flags | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

// Writes every byte, at *offset when given. A write that the system accepts
// only in part is continued with the rest.
int writeLoop(int fd, std::string_view bytes, const std::uint64_t* offset) {
    size_t done = 0;
    int stalled = 0;
    while (done < bytes.size()) {
        // Large requests are split: one write call may be capped well below
        // what size_t can say.
        const size_t chunk = std::min<size_t>(bytes.size() - done, size_t{1} << 30);
        const ssize_t n = offset
            ? ::pwrite(fd, bytes.data() + done, chunk, static_cast<off_t>(*offset + done))
            : ::write(fd, bytes.data() + done, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) {
            // No error and no progress: the disk has no room left. A few
            // retries allow for space that is just being freed.
            if (++stalled >= 3) return ENOSPC;
            continue;
        }
        stalled = 0;
        done += static_cast<size_t>(n);
    }
    return 0;
}

}  // namespace

NativeFile::~NativeFile() {
    if (fd_ >= 0) ::close(fd_);
}

NativeFile::NativeFile(NativeFile&& other) noexcept : fd_(other.fd_) {
    other.fd_ = -1;
}

NativeFile& NativeFile::operator=(NativeFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

int NativeFile::openForReading(const std::string& path) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = openRetrying(path.c_str(), O_RDONLY);
    return fd_ >= 0 ? 0 : errno;
}

int NativeFile::openForWriting(const std::string& path) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = openRetrying(path.c_str(), O_WRONLY);
    return fd_ >= 0 ? 0 : errno;
}

int NativeFile::createNew(const std::string& path, std::uint32_t mode) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = openRetrying(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, static_cast<mode_t>(mode));
    return fd_ >= 0 ? 0 : errno;
}

int NativeFile::readAll(std::string& out) {
    out.clear();
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        out.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    std::uint64_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(fd_, buffer, sizeof buffer, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        out.append(buffer, static_cast<size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
}

int NativeFile::writeAllAt(std::string_view bytes, std::uint64_t offset) {
    return writeLoop(fd_, bytes, &offset);
}

int NativeFile::writeAll(std::string_view bytes) {
    return writeLoop(fd_, bytes, nullptr);
}

int NativeFile::reserve(std::uint64_t size) {
    if (size == 0) return 0;
    for (;;) {
        // The size stays as it is; only the blocks are claimed.
        if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0) return 0;
        if (errno == EINTR) continue;
        if (errno == EOPNOTSUPP || errno == ENOSYS || errno == ENODEV) return 0;
        return errno;
    }
}

int NativeFile::truncate(std::uint64_t size) {
    for (;;) {
        if (::ftruncate(fd_, static_cast<off_t>(size)) == 0) return 0;
        if (errno != EINTR) return errno;
    }
}

int NativeFile::sync() {
    if (::fsync(fd_) == 0) return 0;
    // Devices and pipes cannot be flushed; their writes are already done.
    return (errno == EINVAL || errno == EROFS) ? 0 : errno;
}

int NativeFile::dataSync() {
    if (::fdatasync(fd_) == 0) return 0;
    return (errno == EINVAL || errno == EROFS) ? 0 : errno;
}

int NativeFile::startWriteback(std::uint64_t offset, std::uint64_t length) {
#if defined(__linux__)
    if (::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE) == 0)
        return 0;
    return (errno == EINVAL || errno == ESPIPE || errno == ENOSYS) ? 0 : errno;
#else
    (void)offset;
    (void)length;
    return 0;
#endif
}

int NativeFile::setDirect(bool direct) {
#if defined(__linux__)
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0) return errno;
    if (::fcntl(fd_, F_SETFL, direct ? (flags | O_DIRECT) : (flags & ~O_DIRECT)) != 0) return errno;
    return 0;
#else
    return direct ? EINVAL : 0;
#endif
}

int NativeFile::setOwner(std::uint32_t owner, std::uint32_t group) {
    return ::fchown(fd_, owner, group) == 0 ? 0 : errno;
}

int NativeFile::setMode(std::uint32_t mode) {
    return ::fchmod(fd_, static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

int NativeFile::tryLock() {
    for (;;) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return 0;
        if (errno != EINTR) return errno;
    }
}

int NativeFile::lock() {
    for (;;) {
        if (::flock(fd_, LOCK_EX) == 0) return 0;
        if (errno != EINTR) return errno;
    }
}

int NativeFile::describe(FileIdentity& identity) const {
    return describeOpenFile(fd_, identity);
}

int NativeFile::close() {
    if (fd_ < 0) return 0;
    const int fd = fd_;
    fd_ = -1;
    // After close fails the descriptor is gone all the same; retrying could
    // close a descriptor another thread has just been given.
    return ::close(fd) == 0 ? 0 : (errno == EINTR ? 0 : errno);
}

}  // namespace yunjian
