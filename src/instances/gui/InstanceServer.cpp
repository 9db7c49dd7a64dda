#include "instances/gui/InstanceServer.h"

#include "util/Utf.h"

#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <type_traits>
#include <sys/socket.h>
#include <unistd.h>

namespace yunjian {
namespace {

// A sender that says nothing for this long is let go: a start sends its
// whole message at once, right after connecting.
constexpr int kSilentConnectionMillis = 1000;
// A message not complete after this long is let go too: its sender has
// stopped waiting for the answer by then.
constexpr int kWholeMessageMillis = static_cast<int>(kHandOffAnswerTimeout.count());
// At most this many connections are read at a time; later ones wait in the
// system's queue until one of them is done. With the limit on a message's
// size this bounds what unfinished messages hold.
constexpr std::size_t kMaxOpenConnections = 4;
// How often a window that is not the meeting point looks whether the window
// that is has gone without a trace (killed: its socket file stays).
constexpr int kVacancyCheckMillis = 2000;

// A notifier or timer may be let go from inside its own signal: it is
// switched off at once (so its descriptor may close) and deleted later.
template <typename T>
void retire(std::unique_ptr<T>& object) {
    if (!object) return;
    if constexpr (std::is_same_v<T, QSocketNotifier>) object->setEnabled(false);
    else object->stop();
    object.release()->deleteLater();
}

}  // namespace

struct InstanceServer::Connection {
    int fd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> idle;
    std::unique_ptr<QTimer> deadline;
    std::string received;

    ~Connection() {
        retire(notifier);
        retire(idle);
        retire(deadline);
        if (fd >= 0) ::close(fd);
    }
};

InstanceServer::InstanceServer(MeetingPoint point, ListeningSocket socket, std::u16string dataFolder, QObject* parent)
    : QObject(parent), point_(std::move(point)), socket_(std::move(socket)), dataFolder_(std::move(dataFolder)) {
    writeActiveWindowHandle(dataFolder_, static_cast<std::int32_t>(::getpid()));
    if (socket_.listening()) startListening();
    if (point_.exists()) {
        // A newer window may take the meeting point over (when this one did
        // not answer in time) and later go away; the folder's changes tell.
        watcher_ = new QFileSystemWatcher(this);
        watcher_->addPath(QString::fromUtf8(point_.folder.c_str()));
        connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &InstanceServer::checkMeetingPoint);
        vacancyCheck_ = new QTimer(this);
        vacancyCheck_->setInterval(kVacancyCheckMillis);
        connect(vacancyCheck_, &QTimer::timeout, this, &InstanceServer::checkMeetingPoint);
        if (!socket_.listening()) checkMeetingPoint();
    }
}

InstanceServer::~InstanceServer() { stop(); }

void InstanceServer::setReceiver(std::function<bool()> accepts, std::function<void(HandOffRequest)> receive) {
    accepts_ = std::move(accepts);
    receive_ = std::move(receive);
}

void InstanceServer::startListening() {
    if (vacancyCheck_) vacancyCheck_->stop();
    retire(acceptNotifier_);
    acceptNotifier_ = std::make_unique<QSocketNotifier>(socket_.descriptor(), QSocketNotifier::Read);
    connect(acceptNotifier_.get(), &QSocketNotifier::activated, this, &InstanceServer::acceptWaiting);
}

void InstanceServer::stop() {
    if (stopped_) return;
    stopped_ = true;
    if (vacancyCheck_) vacancyCheck_->stop();
    if (watcher_) {
        watcher_->disconnect(this);
        watcher_->deleteLater();
        watcher_ = nullptr;
    }
    retire(acceptNotifier_);
    // Senders still waiting get no answer and open their own windows.
    connections_.clear();
    releaseMeetingPoint(point_, socket_);
    clearActiveWindowHandle(dataFolder_, static_cast<std::int32_t>(::getpid()));
}

void InstanceServer::acceptWaiting() {
    for (;;) {
        if (connections_.size() >= kMaxOpenConnections) {
            // Taken up again when one of them is done.
            if (acceptNotifier_) acceptNotifier_->setEnabled(false);
            return;
        }
        unsigned peerUid = 0;
        const int fd = acceptLocalConnection(socket_.descriptor(), peerUid);
        if (fd < 0) return;
        if (peerUid != currentUserId()) {
            std::fprintf(stderr, "栖云·云笺：拒绝了用户 %u 的交接连接 (refused a hand-off connection from user id %u)\n",
                         peerUid, peerUid);
            ::close(fd);
            continue;
        }
        auto connection = std::make_unique<Connection>();
        Connection* raw = connection.get();
        raw->fd = fd;
        raw->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(raw->notifier.get(), &QSocketNotifier::activated, this, [this, raw] { readFrom(raw); });
        raw->idle = std::make_unique<QTimer>();
        raw->idle->setSingleShot(true);
        connect(raw->idle.get(), &QTimer::timeout, this, [this, raw] {
            // Bytes that came while the window was busy count: the timer
            // may run before the notifier does.
            const std::size_t before = raw->received.size();
            if (readFrom(raw) && raw->received.size() == before) drop(raw);
        });
        raw->idle->start(kSilentConnectionMillis);
        raw->deadline = std::make_unique<QTimer>();
        raw->deadline->setSingleShot(true);
        connect(raw->deadline.get(), &QTimer::timeout, this, [this, raw] { drop(raw); });
        raw->deadline->start(kWholeMessageMillis);
        connections_.push_back(std::move(connection));
        // The message is often there already.
        readFrom(raw);
    }
}

void InstanceServer::drop(Connection* connection) {
    connections_.remove_if([connection](const std::unique_ptr<Connection>& c) { return c.get() == connection; });
    if (!stopped_ && acceptNotifier_ && connections_.size() < kMaxOpenConnections) acceptNotifier_->setEnabled(true);
}

bool InstanceServer::readFrom(Connection* connection) {
    bool senderGone = false;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(connection->fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            connection->idle->start(kSilentConnectionMillis);
            connection->received.append(buffer, static_cast<std::size_t>(n));
            std::size_t size = 0;
            if (handOffFrameState(connection->received, size) == HandOffFrame::Invalid) {
                drop(connection);
                return false;
            }
            // Room for the whole message at once, no more.
            if (size > connection->received.capacity()) connection->received.reserve(size);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        senderGone = true;
        break;
    }
    std::size_t size = 0;
    const HandOffFrame state = handOffFrameState(connection->received, size);
    if (state == HandOffFrame::Incomplete && !senderGone) return true;
    // A sender that closed its end has stopped waiting (its time ran out)
    // and opens the list itself: taking it here too would open it twice.
    HandOffRequest request;
    if (state != HandOffFrame::Complete || senderGone || !decodeHandOffRequest(connection->received, request) ||
        stopped_ || !accepts_ || !accepts_()) {
        drop(connection);
        return false;
    }
    const unsigned char taken = kHandOffTaken;
    const bool told = ::send(connection->fd, &taken, 1, MSG_NOSIGNAL) == 1;
    drop(connection);
    if (told && receive_) receive_(std::move(request));
    return false;
}

void InstanceServer::checkMeetingPoint() {
    if (stopped_) return;
    if (socket_.listening()) {
        if (socket_.pathIsOurs()) return;
        // A newer window took the meeting point over; it answers from now on.
        retire(acceptNotifier_);
        socket_.close(false);
    }
    if (claimMeetingPoint(point_, socket_)) {
        startListening();
        writeActiveWindowHandle(dataFolder_, static_cast<std::int32_t>(::getpid()));
    } else if (vacancyCheck_ && !vacancyCheck_->isActive()) {
        vacancyCheck_->start();
    }
}

}  // namespace yunjian
