// 本地套接字 (local sockets): the operating-system side of the meeting point
// through which a second start of the program reaches the running one: a
// folder only this user may enter, a stream socket in it, a lock that
// orders the processes that claim the socket, and the user id of whoever
// connects. Everything here returns values; nothing blocks beyond the time
// it is given.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace yunjian {

// The user id this process acts as (its effective user id: the one that
// owns the folders it creates and that the kernel reports to a listener).
unsigned currentUserId();

// True when folder is a folder (not a symbolic link) owned by uid whose mode
// grants nothing to group or others. `reason` (when given) says why not.
bool isPrivateFolder(const std::string& folder, unsigned uid, std::string* reason = nullptr);

// Creates the folder with mode 0700 when it is missing, then checks it as
// isPrivateFolder does. A folder that another user owns, or that others may
// enter, is refused and left as it is.
bool ensurePrivateFolder(const std::string& folder, unsigned uid, std::string* reason = nullptr);

// Why a socket cannot be bound at socketPath with its lock file at
// lockPath: something other than a socket in the socket's place (a folder,
// a file), or something other than a plain file in the lock's (a symbolic
// link, a folder). Empty when both are free or as they should be.
std::string socketPlaceProblem(const std::string& socketPath, const std::string& lockPath);

// The longest path a local socket can be bound at, in bytes.
std::size_t maxLocalSocketPath();

enum class DeliveryResult {
    Answered,    // the message went out and one byte came back
    NoListener,  // nothing listens at the path (missing, or left by a process that ended)
    NoAnswer,    // a listener took the connection but gave no answer in time, or closed it
};

struct Delivery {
    DeliveryResult result = DeliveryResult::NoListener;
    unsigned char answer = 0;
};

// Connects to the socket at path, sends the whole message and waits for one
// byte of answer, all within `timeout`. The connection is closed before this
// returns, so a listener that reads the message after the time is over sees
// that its sender has gone.
Delivery deliverToLocalSocket(const std::string& path, std::string_view message, std::chrono::milliseconds timeout);

// True when a process accepts connections at path now (the connection made
// to find out is closed at once, without a message).
bool localSocketListening(const std::string& path);

// An exclusive lock on a file, held while the object lives. The file is
// created (mode 0600) when missing; a symbolic link in its place is refused.
class FileLock {
public:
    explicit FileLock(const std::string& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool locked() const { return fd_ >= 0; }
    // Why not, when not locked: the system's error number.
    int error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};

// A socket this process listens on, and which file it was bound as: the path
// may later name another process's socket, which must then be left alone.
class ListeningSocket {
public:
    ListeningSocket() = default;
    ~ListeningSocket();
    ListeningSocket(ListeningSocket&& other) noexcept;
    ListeningSocket& operator=(ListeningSocket&& other) noexcept;

    // Removes whatever is at path, binds a new socket there and listens;
    // 0 or the system's error number. The descriptor is non-blocking and is
    // not passed on to programs this process starts.
    int listenAt(const std::string& path);

    bool listening() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }
    const std::string& path() const { return path_; }
    // True while the path still names the socket this object bound.
    bool pathIsOurs() const;
    // Stops listening; the socket file is removed only while it is still
    // ours. Closing without removing leaves a newer process's socket alone.
    void close(bool removeFile);

private:
    int fd_ = -1;
    std::string path_;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
};

// A connection waiting on the listening socket, non-blocking and not passed
// on to started programs; -1 when none waits. `peerUid` receives the user id
// of the process that connected (from the kernel, not from the peer).
int acceptLocalConnection(int listeningDescriptor, unsigned& peerUid);

}  // namespace yunjian
