// 实例服务 (instance server): the running window's end of the meeting point.
// It accepts the connections of later starts of the same program file,
// refuses any that come from another user, reads each start's list of paths
// from its own connection, answers the sender once the window has taken the
// list, and hands the list on. It keeps the handle file naming this process
// while it is the meeting point, and takes the meeting point back when a
// newer window that had taken it over goes away (closed or killed).
#pragma once

#include "instances/HandOffMessage.h"
#include "instances/SingleInstance.h"

#include <QObject>

#include <functional>
#include <list>
#include <memory>
#include <string>

class QFileSystemWatcher;
class QSocketNotifier;
class QTimer;

namespace yunjian {

class InstanceServer : public QObject {
    Q_OBJECT
public:
    // `socket` is the meeting point start-up has taken, or a socket that does
    // not listen when it took none (the server then waits to take it when
    // it falls free). `dataFolder` holds the handle file.
    InstanceServer(MeetingPoint point, ListeningSocket socket, std::u16string dataFolder, QObject* parent = nullptr);
    ~InstanceServer() override;

    // `accepts` says whether a list may be taken now (a window that is
    // closing takes none: its sender then opens a window of its own);
    // `receive` gets each list after its sender has been told it was taken.
    void setReceiver(std::function<bool()> accepts, std::function<void(HandOffRequest)> receive);

    bool listening() const { return socket_.listening(); }
    // Connections accepted whose message is not read to its end yet.
    std::size_t openConnections() const { return connections_.size(); }
    const MeetingPoint& meetingPoint() const { return point_; }

    // Stops for good: no more connections; the socket file goes when it is
    // still ours, and the handle file says "0" when it still names us.
    void stop();

private:
    struct Connection;

    void startListening();
    void acceptWaiting();
    // Reads what has come; false when the connection is done with (the
    // message was taken, or the connection was let go).
    bool readFrom(Connection* connection);
    void drop(Connection* connection);
    void checkMeetingPoint();

    MeetingPoint point_;
    ListeningSocket socket_;
    std::u16string dataFolder_;
    std::function<bool()> accepts_;
    std::function<void(HandOffRequest)> receive_;
    std::unique_ptr<QSocketNotifier> acceptNotifier_;
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer* vacancyCheck_ = nullptr;
    std::list<std::unique_ptr<Connection>> connections_;
    bool stopped_ = false;
};

}  // namespace yunjian
