/*
 * Implements the meeting point's system side over POSIX calls: folder and lock-file checks, an
 * exclusive lock file, a listening socket, a client that delivers one message, and an accept that
 * reports the peer's user id. A client computes one deadline at the start, and every wait after it
 * (connect retries, sending, the one-byte answer) draws on the time left. A listening socket
 * records the device and inode of the file it bound, so that closing later removes that file only
 * while no other process has bound a new one in its place.
 */
#include "platform/LocalSocket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <utility>

namespace yunjian {
namespace {

using Clock = std::chrono::steady_clock;

// Refuses an empty path and one that would fill sun_path: the memset leaves the byte after the
// copied path zero, so the longest accepted path is sizeof sun_path minus one, the same bound
// maxLocalSocketPath reports.
bool socketAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// Closes the socket on every return path of the functions that open one; a failed socket() call
// gives -1, which is not closed. Copying is deleted so no descriptor is closed twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Rounds up, so a deadline 0.3 ms away gives 1 ms rather than a zero poll that returns at once; a
// deadline already past gives 0, which makes poll only check once.
int millisLeft(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until fd is ready for `events` or the deadline passes.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    // An interrupted poll is retried with the time left recomputed, so signals do not stretch the
    // deadline. Any other poll error counts as not ready. A result above zero also covers errors
    // and hang-ups on fd, which the caller's next send or recv then reports.
    for (;;) {
        pollfd p{fd, events, 0};
        const int rc = ::poll(&p, 1, millisLeft(deadline));
        if (rc > 0) return true;
        if (rc == 0) return false;
        if (errno != EINTR) return false;
    }
}

// MSG_NOSIGNAL turns a peer that has closed into an EPIPE error instead of a SIGPIPE that would
// end the process. A send that returns 0 falls through to failure.
bool sendAll(int fd, std::string_view bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, POLLOUT, deadline)) return false;
            continue;
        }
        return false;
    }
    return true;
}

// Connects a non-blocking socket within the deadline. A listener whose
// queue of waiting connections is full refuses at once with EAGAIN; that is
// a busy listener, so it is tried again until the time is over.
int connectBefore(int fd, const sockaddr_un& address, Clock::time_point deadline) {
    // Returns 0 or an error number. After EINPROGRESS the socket becomes writable once the attempt
    // ends, and SO_ERROR then holds its outcome (0 when connected). EAGAIN is retried every 2 ms
    // while time is left; once the time is over it is returned as it is.
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return 0;
        const int error = errno;
        if (error == EINTR) continue;
        if (error == EINPROGRESS) {
            if (!waitFor(fd, POLLOUT, deadline)) return ETIMEDOUT;
            int result = 0;
            socklen_t length = sizeof result;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &length) != 0) return errno;
            return result;
        }
        if (error == EAGAIN && millisLeft(deadline) > 0) {
            ::usleep(2000);
            continue;
        }
        return error;
    }
}

}  // namespace

unsigned currentUserId() { return static_cast<unsigned>(::geteuid()); }

// lstat does not follow links, so a symbolic link to a private folder is refused as not a folder.
// Mode 0750 gives 050 under the mask and is refused; 0700 gives 0.
bool isPrivateFolder(const std::string& folder, unsigned uid, std::string* reason) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        if (reason) *reason = folder + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (reason) *reason = folder + ": not a folder";
        return false;
    }
    if (st.st_uid != uid) {
        if (reason) *reason = folder + ": owned by user id " + std::to_string(st.st_uid);
        return false;
    }
    if ((st.st_mode & 077) != 0) {
        if (reason) *reason = folder + ": others may enter it";
        return false;
    }
    return true;
}

// EEXIST falls through to the check, so an existing folder is accepted only when it is already
// private. The umask can only take bits away from 0700.
bool ensurePrivateFolder(const std::string& folder, unsigned uid, std::string* reason) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        if (reason) *reason = folder + ": " + std::strerror(errno);
        return false;
    }
    return isPrivateFolder(folder, uid, reason);
}

// A missing entry (ENOENT) is no problem for either path; any other lstat failure is reported with
// the system's text.
std::string socketPlaceProblem(const std::string& socketPath, const std::string& lockPath) {
    struct stat st {};
    if (::lstat(socketPath.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return socketPath + ": a folder where the socket belongs";
        if (!S_ISSOCK(st.st_mode)) return socketPath + ": not a socket";
    } else if (errno != ENOENT) {
        return socketPath + ": " + std::strerror(errno);
    }
    if (::lstat(lockPath.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) return lockPath + ": a symbolic link where the lock file belongs";
        if (!S_ISREG(st.st_mode)) return lockPath + ": not a plain file";
    } else if (errno != ENOENT) {
        return lockPath + ": " + std::strerror(errno);
    }
    return {};
}

std::size_t maxLocalSocketPath() { return sizeof(sockaddr_un::sun_path) - 1; }

// The result starts as NoListener, so an unusable path or a failed socket() reports no listener.
Delivery deliverToLocalSocket(const std::string& path, std::string_view message, std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    Delivery delivery;
    sockaddr_un address{};
    if (!socketAddress(path, address)) return delivery;
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) return delivery;
    const int connected = connectBefore(fd.get(), address, deadline);
    if (connected != 0) {
        // A socket file without a process behind it refuses; a busy one
        // that never let us in counts as not answering.
        delivery.result = (connected == EAGAIN || connected == ETIMEDOUT) ? DeliveryResult::NoAnswer
                                                                           : DeliveryResult::NoListener;
        return delivery;
    }
    // From here on every failure (sending, waiting, the peer closing) leaves NoAnswer.
    delivery.result = DeliveryResult::NoAnswer;
    if (!sendAll(fd.get(), message, deadline)) return delivery;
    for (;;) {
        if (!waitFor(fd.get(), POLLIN, deadline)) return delivery;
        unsigned char byte = 0;
        const ssize_t n = ::recv(fd.get(), &byte, 1, 0);
        if (n == 1) {
            delivery.result = DeliveryResult::Answered;
            delivery.answer = byte;
            return delivery;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        // recv returning 0 means the listener closed the connection.
        return delivery;  // closed without an answer
    }
}

// On a non-blocking socket EINPROGRESS means the connection was taken but not yet finished, which
// still shows a listener; ECONNREFUSED and ENOENT give false.
bool localSocketListening(const std::string& path) {
    sockaddr_un address{};
    if (!socketAddress(path, address)) return false;
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) return false;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
    // A full queue still means a listener.
    return errno == EAGAIN || errno == EINPROGRESS;
}

// O_NOFOLLOW makes open fail when the last part of the path is a symbolic link. flock waits until
// any other holder lets go, retrying after signals; on failure fd_ stays -1, so locked() is false
// and error() holds errno.
FileLock::FileLock(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0) {
        error_ = errno;
        return;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        error_ = errno;
        ::close(fd);
        return;
    }
    fd_ = fd;
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
}

ListeningSocket::~ListeningSocket() { close(false); }

// fd_ starts at -1 from its initializer, so the close(false) inside the assignment does nothing
// here.
ListeningSocket::ListeningSocket(ListeningSocket&& other) noexcept { *this = std::move(other); }

// Setting other's descriptor to -1 keeps its destructor from closing the socket now owned here.
ListeningSocket& ListeningSocket::operator=(ListeningSocket&& other) noexcept {
    if (this != &other) {
        close(false);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        device_ = other.device_;
        inode_ = other.inode_;
    }
    return *this;
}

// bind fails on a path where a file already exists, hence the unlink first. The lstat after bind
// records the device and inode of the file just created. Each failure closes the new descriptor
// and leaves the object not listening.
int ListeningSocket::listenAt(const std::string& path) {
    close(false);
    sockaddr_un address{};
    if (!socketAddress(path, address)) return ENAMETOOLONG;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return errno;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    struct stat st {};
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, SOMAXCONN) != 0 || ::lstat(path.c_str(), &st) != 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    fd_ = fd;
    path_ = path;
    device_ = static_cast<std::uint64_t>(st.st_dev);
    inode_ = static_cast<std::uint64_t>(st.st_ino);
    return 0;
}

// A process that binds at the same path later creates a new file with another inode, so this gives
// false and close(true) leaves that file alone.
bool ListeningSocket::pathIsOurs() const {
    if (fd_ < 0) return false;
    struct stat st {};
    if (::lstat(path_.c_str(), &st) != 0) return false;
    return S_ISSOCK(st.st_mode) && static_cast<std::uint64_t>(st.st_dev) == device_ &&
           static_cast<std::uint64_t>(st.st_ino) == inode_;
}

void ListeningSocket::close(bool removeFile) {
    if (fd_ < 0) return;
    if (removeFile && pathIsOurs()) ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
}

// ECONNABORTED means a connection went away before it was taken, so the next one is tried; EAGAIN
// (none waiting) and other errors give -1. A failed credential query sets peerUid to the largest
// unsigned value.
int acceptLocalConnection(int listeningDescriptor, unsigned& peerUid) {
    for (;;) {
        const int fd = ::accept4(listeningDescriptor, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return -1;
        }
        ucred credentials{};
        socklen_t length = sizeof credentials;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
            // Without the kernel's word on who connected, nobody is trusted.
            peerUid = static_cast<unsigned>(-1);
        } else {
            peerUid = static_cast<unsigned>(credentials.uid);
        }
        return fd;
    }
}

}  // namespace yunjian
