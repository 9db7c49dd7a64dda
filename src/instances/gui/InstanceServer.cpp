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

// A sender that connects and then says nothing is let go after this long.
constexpr int kIdleConnectionMillis = 10000;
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
    std::string received;

    ~Connection() {
        retire(notifier);
        retire(idle);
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
        connect(raw->idle.get(), &QTimer::timeout, this, [this, raw] { drop(raw); });
        raw->idle->start(kIdleConnectionMillis);
        connections_.push_back(std::move(connection));
        // The message is often there already.
        readFrom(raw);
    }
}

void InstanceServer::drop(Connection* connection) {
    connections_.remove_if([connection](const std::unique_ptr<Connection>& c) { return c.get() == connection; });
}

void InstanceServer::readFrom(Connection* connection) {
    bool senderGone = false;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(connection->fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            connection->received.append(buffer, static_cast<std::size_t>(n));
            std::size_t size = 0;
            if (handOffFrameState(connection->received, size) == HandOffFrame::Invalid) return drop(connection);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        senderGone = true;
        break;
    }
    std::size_t size = 0;
    const HandOffFrame state = handOffFrameState(connection->received, size);
    if (state == HandOffFrame::Incomplete && !senderGone) return;
    // A sender that closed its end has stopped waiting (its time ran out)
    // and opens the list itself: taking it here too would open it twice.
    HandOffRequest request;
    if (state != HandOffFrame::Complete || senderGone || !decodeHandOffRequest(connection->received, request))
        return drop(connection);
    if (stopped_ || !accepts_ || !accepts_()) return drop(connection);
    const unsigned char taken = kHandOffTaken;
    const bool told = ::send(connection->fd, &taken, 1, MSG_NOSIGNAL) == 1;
    drop(connection);
    if (told && receive_) receive_(std::move(request));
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
