// The running window's end of the meeting point, with senders played by
// threads of the test (and, for another user, by a child process).
#include "instances/EventLoopTestSupport.h"
#include "instances/HandOffTestSupport.h"
#include "instances/gui/InstanceServer.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace yunjian {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::runEventLoopUntil;
using test::TempDir;
using test::u16;

class InstanceServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        env_.runtimeFolder = test::privateRuntimeFolder(dir_);
        env_.tempFolder = dir_.path().string();
        env_.uid = currentUserId();
        point_ = findMeetingPoint(u"/opt/yunjian/yunjian", u16(dir_.path()), env_);
        ASSERT_TRUE(point_.exists()) << point_.problem;
    }

    // A server as start-up makes it when it took the meeting point.
    std::unique_ptr<InstanceServer> startServer(bool accepts = true) {
        ListeningSocket socket;
        EXPECT_TRUE(claimMeetingPoint(point_, socket));
        auto server = std::make_unique<InstanceServer>(point_, std::move(socket), u16(dir_.path()));
        server->setReceiver([accepts] { return accepts; },
                            [this](HandOffRequest request) { received_.push_back(std::move(request)); });
        return server;
    }

    TempDir dir_;
    MeetingEnvironment env_;
    MeetingPoint point_;
    std::vector<HandOffRequest> received_;
};

// Concurrent starts each send their whole list on their own connection:
// every list arrives, whole, whatever its names hold.
TEST_F(InstanceServerTest, TakesEveryListOfConcurrentStarts) {
    auto server = startServer();
    EXPECT_EQ(readActiveWindowHandle(u16(dir_.path())), ::getpid());
    constexpr int kStarts = 12;
    std::vector<HandOffRequest> sent;
    for (int i = 0; i < kStarts; ++i) {
        const std::u16string n = utf16FromUtf8(std::to_string(i));
        sent.push_back({{u"/tmp/" + n + u"-a.txt", u"/tmp/" + n + u"-line\nbreak.txt",
                         u"/tmp/" + n + u"-caf" + test::rawUnits("E9") + u" "},
                        "", ""});
    }
    std::atomic<int> handedOff{0};
    std::vector<std::thread> starts;
    for (const HandOffRequest& request : sent)
        starts.emplace_back([&, request] {
            if (handOffToRunningInstance(point_, request, 10s).handedOff) ++handedOff;
        });
    EXPECT_TRUE(runEventLoopUntil([&] { return handedOff == kStarts; }, 20s));
    for (std::thread& t : starts) t.join();
    ASSERT_EQ(received_.size(), static_cast<size_t>(kStarts));
    for (const HandOffRequest& request : sent)
        EXPECT_NE(std::find(received_.begin(), received_.end(), request), received_.end());

    server->stop();
    EXPECT_EQ(readActiveWindowHandle(u16(dir_.path())), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(point_.socketPath)));
}

// A sender whose time ran out has opened the list itself: the window, when
// it gets round to the message, does not open it a second time.
TEST_F(InstanceServerTest, AListWhoseSenderGaveUpIsNotTaken) {
    auto server = startServer();
    const Delivery late = deliverToLocalSocket(point_.socketPath, encodeHandOffRequest({{u"/tmp/a"}, "", ""}), 100ms);
    EXPECT_EQ(late.result, DeliveryResult::NoAnswer);
    runEventLoopUntil([] { return false; }, 200ms);
    EXPECT_TRUE(received_.empty());
}

// A window that has begun to close takes nothing: its sender hears so at once
// and opens a window of its own.
TEST_F(InstanceServerTest, AClosingWindowTakesNoList) {
    auto server = startServer(false);
    std::atomic<bool> done{false};
    Delivery delivery;
    std::thread sender([&] {
        delivery = deliverToLocalSocket(point_.socketPath, encodeHandOffRequest({{u"/tmp/a"}, "", ""}), 10s);
        done = true;
    });
    const auto started = test::Clock::now();
    EXPECT_TRUE(runEventLoopUntil([&] { return done.load(); }, 10s));
    sender.join();
    EXPECT_EQ(delivery.result, DeliveryResult::NoAnswer);
    EXPECT_LT(test::Clock::now() - started, 3s) << "the sender waited for its time to run out";
    EXPECT_TRUE(received_.empty());
}

// Another user's process never hands files to this user's window, even
// where it can reach the socket (here the folder is opened up for it).
TEST_F(InstanceServerTest, AnotherUsersConnectionIsRefusedAndLogged) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    auto server = startServer();
    ::chmod(dir_.path().c_str(), 0711);
    ::chmod(env_.runtimeFolder->c_str(), 0711);
    ::chmod(point_.folder.c_str(), 0711);
    ::chmod(point_.socketPath.c_str(), 0777);
    const std::string message = encodeHandOffRequest({{u"/tmp/planted.txt"}, "", ""});
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, point_.socketPath.c_str(), point_.socketPath.size());

    // What the server says goes to stderr; the test reads it from a file.
    std::fflush(stderr);
    const int savedErr = ::dup(2);
    const fs::path errFile = dir_.file("stderr.txt");
    const int errFd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(errFd, 2);

    // The child only makes system calls: 0 refused, 1 answered, 2 could not connect.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) ::_exit(2);
        [[maybe_unused]] const ssize_t sent = ::send(fd, message.data(), message.size(), MSG_NOSIGNAL);
        char answer = 0;
        ::_exit(::recv(fd, &answer, 1, 0) == 1 ? 1 : 0);
    }
    int status = 0;
    bool reaped = false;
    const bool ended = runEventLoopUntil([&] { return reaped = reaped || ::waitpid(child, &status, WNOHANG) == child; }, 10s);
    std::fflush(stderr);
    ::dup2(savedErr, 2);
    ::close(savedErr);
    ::close(errFd);
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(received_.empty());
    EXPECT_NE(test::readAll(errFile).find("65534"), std::string::npos) << test::readAll(errFile);
}

// A connection made directly to the meeting point, as a stranger of the same
// user would make it.
int connectTo(const std::string& socketPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True when the other end closed the connection (it was let go).
bool closedByServer(int fd) {
    char byte = 0;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

// Connections that send nothing, or stop halfway through a message, hold
// only a few of them at a time and are let go after a second of silence;
// a start that comes meanwhile still hands its list over in time. A
// message longer than any list is refused as soon as its length arrives.
TEST_F(InstanceServerTest, SilentAndOversizedConnectionsAreLetGo) {
    auto server = startServer();
    const std::string message = encodeHandOffRequest({{u"/tmp/a"}, "", ""});
    std::vector<int> silent;
    for (int i = 0; i < 12; ++i) {
        const int fd = connectTo(point_.socketPath);
        ASSERT_GE(fd, 0);
        // Half say nothing; the others stop after part of a message.
        if (i % 2 == 1) {
            ASSERT_EQ(::send(fd, message.data(), message.size() - 1, MSG_NOSIGNAL),
                      static_cast<ssize_t>(message.size() - 1));
        }
        silent.push_back(fd);
    }
    std::size_t most = 0;
    runEventLoopUntil([&] {
        most = std::max(most, server->openConnections());
        return false;
    }, 300ms);
    EXPECT_GE(most, 1u);
    EXPECT_LE(most, 4u);

    std::atomic<bool> handedOff{false};
    std::thread start([&] { handedOff = handOffToRunningInstance(point_, {{u"/tmp/late"}, "", ""}, 10s).handedOff; });
    EXPECT_TRUE(runEventLoopUntil([&] {
        most = std::max(most, server->openConnections());
        return handedOff.load();
    }, 10s));
    start.join();
    EXPECT_LE(most, 4u);
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].paths, std::vector<std::u16string>{u"/tmp/late"});
    EXPECT_TRUE(runEventLoopUntil([&] {
        return std::all_of(silent.begin(), silent.end(), closedByServer);
    }, 10s)) << "a silent connection was kept";
    for (const int fd : silent) ::close(fd);

    // A length beyond the largest message is not waited for.
    std::string oversized = message.substr(0, 9);
    const std::uint32_t length = kMaxHandOffMessage;  // with the length field, beyond the largest
    for (int i = 0; i < 4; ++i) oversized[static_cast<std::size_t>(i)] = static_cast<char>((length >> (8 * i)) & 0xFF);
    const int fd = connectTo(point_.socketPath);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::send(fd, oversized.data(), oversized.size(), MSG_NOSIGNAL), static_cast<ssize_t>(oversized.size()));
    EXPECT_TRUE(runEventLoopUntil([&] { return closedByServer(fd); }, 500ms));
    ::close(fd);
    EXPECT_EQ(server->openConnections(), 0u);
}

// A window busy for longer than the silence allowed (its events wait) still
// takes a message that came meanwhile: what came counts before the silence.
TEST_F(InstanceServerTest, AListThatCameWhileTheWindowWasBusyIsTaken) {
    auto server = startServer();
    const int fd = connectTo(point_.socketPath);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(runEventLoopUntil([&] { return server->openConnections() == 1; }, 2s));
    std::this_thread::sleep_for(1500ms);  // busy: no events run
    const std::string message = encodeHandOffRequest({{u"/tmp/busy.txt"}, "", ""});
    ASSERT_EQ(::send(fd, message.data(), message.size(), MSG_NOSIGNAL), static_cast<ssize_t>(message.size()));
    EXPECT_TRUE(runEventLoopUntil([&] { return !received_.empty(); }, 2s));
    char answer = 0;
    EXPECT_EQ(::recv(fd, &answer, 1, MSG_DONTWAIT), 1);
    EXPECT_EQ(answer, static_cast<char>(kHandOffTaken));
    ::close(fd);
}

// When a start took the meeting point from a window that did not answer in
// time, that window steps back; when the newer window goes (closed, or
// killed so that its socket file stays), the older one takes it again.
TEST_F(InstanceServerTest, TakesTheMeetingPointBackWhenTheNewerWindowGoes) {
    auto server = startServer();
    // The server's events do not run while the start waits: it hangs, to the start.
    HandOffOutcome newer = handOffToRunningInstance(point_, {{u"/tmp/a"}, "", ""}, 200ms);
    ASSERT_FALSE(newer.handedOff);
    ASSERT_TRUE(newer.listening.listening());
    EXPECT_TRUE(runEventLoopUntil([&] { return !server->listening(); }, 5s)) << "the older window still listens";
    EXPECT_TRUE(newer.listening.pathIsOurs());

    releaseMeetingPoint(point_, newer.listening);
    EXPECT_TRUE(runEventLoopUntil([&] { return server->listening(); }, 5s)) << "after the newer window closed";

    HandOffOutcome killed = handOffToRunningInstance(point_, {{u"/tmp/b"}, "", ""}, 200ms);
    ASSERT_TRUE(killed.listening.listening());
    EXPECT_TRUE(runEventLoopUntil([&] { return !server->listening(); }, 5s));
    killed.listening.close(false);
    EXPECT_TRUE(runEventLoopUntil([&] { return server->listening(); }, 10s)) << "after the newer window was killed";

    // And it answers again.
    std::atomic<bool> handedOff{false};
    std::thread start([&] { handedOff = handOffToRunningInstance(point_, {{u"/tmp/c"}, "", ""}, 10s).handedOff; });
    EXPECT_TRUE(runEventLoopUntil([&] { return handedOff.load(); }, 10s));
    start.join();
    ASSERT_FALSE(received_.empty());
    EXPECT_EQ(received_.back().paths, std::vector<std::u16string>{u"/tmp/c"});
}

}  // namespace
}  // namespace yunjian
