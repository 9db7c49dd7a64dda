// The meeting point of a program file and a settings folder, and the
// hand-off over it between processes of the same user, with listeners
// played by threads of the test.
#include "instances/SingleInstance.h"

#include "platform/LocalSocket.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace yunjian {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TempDir;
using test::u16;

MeetingEnvironment environmentIn(const TempDir& dir, bool privateRuntime = true) {
    MeetingEnvironment env;
    const fs::path runtime = dir.file("run");
    fs::create_directory(runtime);
    ::chmod(runtime.c_str(), privateRuntime ? 0700 : 0755);
    env.runtimeFolder = runtime.string();
    env.tempFolder = dir.file("tmp").string();
    fs::create_directory(env.tempFolder);
    env.uid = currentUserId();
    return env;
}

TEST(MeetingPoint, LivesInAFolderOnlyThisUserMayEnter) {
    TempDir dir;
    const std::string uid = std::to_string(currentUserId());
    struct Case {
        const char* name;
        bool runtimeSet;
        bool runtimePrivate;
        std::string folder;  // relative to the test folder
    };
    const Case cases[] = {
        {"the user's runtime folder", true, true, "run/yunjian"},
        {"a runtime folder others may enter is not used", true, false, "tmp/yunjian-" + uid},
        {"no runtime folder", false, true, "tmp/yunjian-" + uid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir here;
        MeetingEnvironment env = environmentIn(here, c.runtimePrivate);
        if (!c.runtimeSet) env.runtimeFolder.reset();
        const MeetingPoint point = findMeetingPoint(u"/opt/yunjian/yunjian", u"/home/u/.config/yunjian", env);
        ASSERT_TRUE(point.exists()) << point.problem;
        EXPECT_EQ(point.folder, here.file(c.folder).string());
        EXPECT_EQ(fs::path(point.socketPath).parent_path(), fs::path(point.folder));
        EXPECT_TRUE(isPrivateFolder(point.folder, env.uid));
        struct stat st {};
        ASSERT_EQ(::stat(point.folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
}

TEST(MeetingPoint, AFolderThatIsNotOursIsNeverUsed) {
    struct Case {
        const char* name;
        void (*spoil)(const fs::path& folder);
        bool needsRoot;
    };
    const Case cases[] = {
        {"others may enter it", [](const fs::path& f) { fs::create_directory(f), ::chmod(f.c_str(), 0777); }, false},
        {"a link to a folder elsewhere",
         [](const fs::path& f) {
             fs::create_directory(f.string() + "-elsewhere");
             ::chmod((f.string() + "-elsewhere").c_str(), 0700);
             fs::create_directory_symlink(f.string() + "-elsewhere", f);
         },
         false},
        {"another user's folder",
         [](const fs::path& f) {
             fs::create_directory(f);
             ::chmod(f.c_str(), 0700);
             [[maybe_unused]] const int rc = ::chown(f.c_str(), 65534, 65534);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) continue;
        TempDir here;
        MeetingEnvironment env = environmentIn(here);
        env.runtimeFolder.reset();
        const fs::path folder = fs::path(env.tempFolder) / ("yunjian-" + std::to_string(env.uid));
        c.spoil(folder);
        const MeetingPoint point = findMeetingPoint(u"/opt/yunjian/yunjian", u"/settings", env);
        EXPECT_FALSE(point.exists());
        EXPECT_NE(point.problem.find(folder.string()), std::string::npos) << point.problem;
    }
}

// Something else at the socket's or the lock's place in the runtime folder
// (a folder, a symbolic link) does not switch the hand-off off: every start
// passes that folder over alike and meets in the next one, and says why.
// With no folder left there is no meeting point, and the reason names it.
TEST(MeetingPoint, ABlockedPlaceIsPassedOverForTheNextFolder) {
    struct Case {
        const char* name;
        bool socket;  // else the lock
        void (*block)(const fs::path& place);
    };
    const Case cases[] = {
        {"a folder at the socket's place", true, [](const fs::path& p) { fs::create_directory(p); }},
        {"a file at the socket's place", true, [](const fs::path& p) { std::ofstream(p) << "x"; }},
        {"a link at the lock's place", false, [](const fs::path& p) { fs::create_symlink("/tmp/elsewhere.lock", p); }},
        {"a folder at the lock's place", false, [](const fs::path& p) { fs::create_directory(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir here;
        const MeetingEnvironment env = environmentIn(here);
        const MeetingPoint first = findMeetingPoint(u"/opt/yunjian/yunjian", u"/settings", env);
        ASSERT_EQ(first.folder, here.file("run/yunjian").string());
        EXPECT_TRUE(first.fallback.empty());
        const fs::path place = c.socket ? first.socketPath : first.lockPath;
        c.block(place);

        const MeetingPoint point = findMeetingPoint(u"/opt/yunjian/yunjian", u"/settings", env);
        ASSERT_TRUE(point.exists()) << point.problem;
        EXPECT_EQ(point.folder, here.file("tmp/yunjian-" + std::to_string(env.uid)).string());
        EXPECT_NE(point.fallback.find(place.string()), std::string::npos) << point.fallback;
        EXPECT_EQ(findMeetingPoint(u"/opt/yunjian/yunjian", u"/settings", env).socketPath, point.socketPath);
        // And the hand-off works there.
        HandOffOutcome outcome = handOffToRunningInstance(point, {{u"/tmp/a.txt"}, "", ""}, 2s);
        EXPECT_TRUE(outcome.problem.empty()) << outcome.problem;
        EXPECT_TRUE(outcome.listening.listening());

        MeetingEnvironment noOther = env;
        noOther.tempFolder.clear();
        const MeetingPoint none = findMeetingPoint(u"/opt/yunjian/yunjian", u"/settings", noOther);
        EXPECT_FALSE(none.exists());
        EXPECT_NE(none.problem.find(place.string()), std::string::npos) << none.problem;
    }
}

// A lock's place spoiled after the meeting point was found: the start opens
// its window and says it will not take later starts' files.
TEST(HandOff, ALockThatCannotBeTakenIsReported) {
    TempDir here;
    const MeetingPoint point = findMeetingPoint(u"/opt/a/yunjian", u"/s", environmentIn(here));
    ASSERT_TRUE(point.exists());
    fs::create_symlink("/tmp/elsewhere.lock", point.lockPath);
    HandOffOutcome outcome = handOffToRunningInstance(point, {{u"/tmp/a.txt"}, "", ""}, 2s);
    EXPECT_FALSE(outcome.handedOff);
    EXPECT_FALSE(outcome.listening.listening());
    EXPECT_NE(outcome.problem.find(point.lockPath), std::string::npos) << outcome.problem;
}

TEST(MeetingPoint, OnePerProgramFileAndSettingsFolder) {
    TempDir here;
    const MeetingEnvironment env = environmentIn(here);
    const std::string base = findMeetingPoint(u"/opt/a/yunjian", u"/s1", env).socketPath;
    EXPECT_EQ(findMeetingPoint(u"/opt/a/yunjian", u"/s1", env).socketPath, base);
    EXPECT_NE(findMeetingPoint(u"/opt/b/yunjian", u"/s1", env).socketPath, base) << "a copy in another folder";
    EXPECT_NE(findMeetingPoint(u"/opt/a/yunjian", u"/s2", env).socketPath, base) << "other settings";
    // The two paths are kept apart, not just joined.
    EXPECT_NE(findMeetingPoint(u"/opt/a/yunjian/s", u"1", env).socketPath,
              findMeetingPoint(u"/opt/a/yunjian", u"s1", env).socketPath);

    // A temporary folder too deep for a socket path gives no meeting point
    // rather than one that cannot be bound.
    MeetingEnvironment deep = env;
    deep.runtimeFolder.reset();
    deep.tempFolder = here.path().string() + "/" + std::string(120, 'd');
    EXPECT_FALSE(findMeetingPoint(u"/opt/a/yunjian", u"/s1", deep).exists());
}

// A listener played by a thread: takes one connection after another, reads
// each whole message and answers it; a silent one never takes a connection
// (as a window that hangs).
class TestListener {
public:
    TestListener(const MeetingPoint& point, bool answer) : answer_(answer) {
        EXPECT_TRUE(claimMeetingPoint(point, socket_));
        thread_ = std::thread([this] { run(); });
    }
    ~TestListener() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::vector<HandOffRequest> received() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        return received_;
    }
    ListeningSocket& socket() { return socket_; }

private:
    void run() {
        while (!stop_) {
            if (!answer_) {
                std::this_thread::sleep_for(2ms);
                continue;
            }
            unsigned uid = 0;
            const int fd = acceptLocalConnection(socket_.descriptor(), uid);
            if (fd < 0) {
                std::this_thread::sleep_for(2ms);
                continue;
            }
            std::string bytes;
            std::size_t size = 0;
            while (handOffFrameState(bytes, size) == HandOffFrame::Incomplete && !stop_) {
                char buffer[4096];
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n > 0) bytes.append(buffer, static_cast<std::size_t>(n));
                else if (n == 0) break;
                else std::this_thread::sleep_for(1ms);
            }
            HandOffRequest request;
            if (decodeHandOffRequest(bytes, request)) {
                received_.push_back(request);
                ::send(fd, &kHandOffTaken, 1, MSG_NOSIGNAL);
            }
            ::close(fd);
        }
    }

    bool answer_;
    ListeningSocket socket_;
    std::atomic<bool> stop_{false};
    std::vector<HandOffRequest> received_;
    std::thread thread_;
};

TEST(HandOff, AListeningWindowTakesTheWholeList) {
    TempDir here;
    const MeetingPoint point = findMeetingPoint(u"/opt/a/yunjian", u"/s", environmentIn(here));
    TestListener listener(point, true);
    const HandOffRequest request{{u"/tmp/a.txt", u"/tmp/b\nc.txt", u"/tmp/" + test::rawUnits("E9")}, "s_TIME5", ""};
    HandOffOutcome outcome = handOffToRunningInstance(point, request, 5s);
    EXPECT_TRUE(outcome.handedOff);
    EXPECT_FALSE(outcome.listening.listening());
    const std::vector<HandOffRequest> received = listener.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], request);
}

// A process killed while it listened leaves its socket file behind; the next
// start finds nobody there, takes the meeting point and opens its window.
TEST(HandOff, ASocketLeftByAKilledWindowIsTakenOver) {
    TempDir here;
    const MeetingPoint point = findMeetingPoint(u"/opt/a/yunjian", u"/s", environmentIn(here));
    {
        ListeningSocket killed;
        ASSERT_EQ(killed.listenAt(point.socketPath), 0);
        killed.close(false);
    }
    ASSERT_TRUE(fs::exists(fs::symlink_status(point.socketPath)));
    HandOffOutcome outcome = handOffToRunningInstance(point, {{u"/tmp/a.txt"}, "", ""}, 5s);
    EXPECT_FALSE(outcome.handedOff);
    ASSERT_TRUE(outcome.listening.listening());
    EXPECT_TRUE(outcome.listening.pathIsOurs());
    // The next start reaches it.
    EXPECT_TRUE(localSocketListening(point.socketPath));
}

// A window that never answers (it hangs, or it is closing) does not keep
// later starts from opening their files: after the wait, the start opens
// its own window and becomes the meeting point; the silent one, should it
// recover, leaves the newer socket in place when it closes.
TEST(HandOff, AListenerThatNeverAnswersIsReplaced) {
    TempDir here;
    const MeetingPoint point = findMeetingPoint(u"/opt/a/yunjian", u"/s", environmentIn(here));
    TestListener silent(point, false);
    const auto started = std::chrono::steady_clock::now();
    HandOffOutcome outcome = handOffToRunningInstance(point, {{u"/tmp/a.txt"}, "", ""}, 300ms);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
    EXPECT_FALSE(outcome.handedOff);
    ASSERT_TRUE(outcome.listening.listening());
    EXPECT_FALSE(silent.socket().pathIsOurs());
    releaseMeetingPoint(point, silent.socket());
    EXPECT_TRUE(outcome.listening.pathIsOurs()) << "the older window removed the newer one's socket";

    releaseMeetingPoint(point, outcome.listening);
    EXPECT_FALSE(fs::exists(fs::symlink_status(point.socketPath)));
}

// The longest command line the system passes, made of file names, fits in
// one message; a list longer than any message is not offered at all, so
// the running window neither refuses it nor loses the meeting point.
TEST(HandOff, AListTooLongForOneMessageOpensAWindowOfItsOwn) {
    HandOffRequest longest;
    for (std::size_t bytes = 0; bytes < (2u << 20); bytes += 256)
        longest.paths.push_back(u"/home/user/" + std::u16string(244, u'x'));
    EXPECT_LE(encodeHandOffRequest(longest).size(), kMaxHandOffMessage);

    TempDir here;
    const MeetingPoint point = findMeetingPoint(u"/opt/a/yunjian", u"/s", environmentIn(here));
    TestListener running(point, true);
    HandOffRequest tooLong;
    tooLong.paths.assign(kMaxHandOffMessage / 2 / 256 + 1, u"/" + std::u16string(255, u'y'));
    HandOffOutcome outcome = handOffToRunningInstance(point, tooLong, 5s);
    EXPECT_FALSE(outcome.handedOff);
    EXPECT_FALSE(outcome.listening.listening());
    EXPECT_TRUE(running.socket().pathIsOurs());
    EXPECT_TRUE(running.received().empty());
}

TEST(HandOff, NoMeetingPointMeansAWindowOfItsOwn) {
    HandOffOutcome outcome = handOffToRunningInstance(MeetingPoint{}, {{u"/tmp/a.txt"}, "", ""});
    EXPECT_FALSE(outcome.handedOff);
    EXPECT_FALSE(outcome.listening.listening());
}

TEST(HandOff, TheMeetingPointIsClaimedOnlyWhenNobodyListens) {
    TempDir here;
    const MeetingPoint point = findMeetingPoint(u"/opt/a/yunjian", u"/s", environmentIn(here));
    ListeningSocket first;
    ASSERT_TRUE(claimMeetingPoint(point, first));
    ListeningSocket second;
    EXPECT_FALSE(claimMeetingPoint(point, second));
    releaseMeetingPoint(point, first);
    EXPECT_TRUE(claimMeetingPoint(point, second));
}

// The handle file, for scripts: the identifier as raw UTF-16LE "%d" without
// a byte-order mark, in "ini" beside the settings; "0" when that window has
// gone, but never over another window's identifier.
TEST(HandleFile, NamesTheWindowThatIsTheMeetingPoint) {
    TempDir dir;
    const std::u16string data = u16(dir.path());
    EXPECT_EQ(readActiveWindowHandle(data), 0) << "no file yet";
    writeActiveWindowHandle(data, 4321);
    EXPECT_BYTES_EQ(test::readAll(dir.file("ini") / "已活动的主窗口句柄.txt"), test::hexBytes("34 00 33 00 32 00 31 00"));
    EXPECT_EQ(readActiveWindowHandle(data), 4321);
    clearActiveWindowHandle(data, 99);
    EXPECT_EQ(readActiveWindowHandle(data), 4321) << "another window's identifier was cleared";
    clearActiveWindowHandle(data, 4321);
    EXPECT_BYTES_EQ(test::readAll(dir.file("ini") / "已活动的主窗口句柄.txt"), test::hexBytes("30 00"));
}

}  // namespace
}  // namespace yunjian
