// End-to-end: later starts of the program, run as real processes, hand
// their files to a real main window running in the test, which serves the
// meeting point as the program's own start-up makes it do.
#include "app/MainWindowTestSupport.h"
#include "documents/gui/QiYunXuanZeGa2.h"
#include "instances/EventLoopTestSupport.h"
#include "instances/HandOffTestSupport.h"
#include "instances/gui/InstanceServer.h"
#include "platform/ProgramFile.h"

#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace yunjian {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::eventually;
using test::Program;
using test::runEventLoopUntil;
using test::u16;

class HandOffTest : public test::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        runtime_ = test::privateRuntimeFolder(runtimeDir_);
        MeetingEnvironment env = systemMeetingEnvironment();
        env.runtimeFolder = runtime_;
        point_ = findMeetingPoint(canonicalPath(u16(YUNJIAN_BINARY)), canonicalPath(u16(dir_.path())), env);
        ASSERT_TRUE(point_.exists()) << point_.problem;
        files_ = dir_.file("files");
        fs::create_directory(files_);
    }

    // The window serves the meeting point, as start-up makes it do.
    std::unique_ptr<InstanceServer> serve(ZhuChuangKouLei& window) {
        ListeningSocket socket;
        EXPECT_TRUE(claimMeetingPoint(point_, socket));
        auto server = std::make_unique<InstanceServer>(point_, std::move(socket), u16(dir_.path()));
        server->setReceiver([&window] { return window.acceptsHandOffs(); },
                            [&window](HandOffRequest request) { window.receiveHandOff(std::move(request)); });
        return server;
    }

    // A later start of the program with these files, from the files' folder.
    Program startProgram(const std::vector<std::string>& files) {
        std::vector<std::string> arguments{"--config-dir", dir_.path().string()};
        arguments.insert(arguments.end(), files.begin(), files.end());
        return Program::start(YUNJIAN_BINARY, arguments,
                              {{"QT_QPA_PLATFORM", "offscreen"}, {"YUNJIAN_ACP", "936"}, {"XDG_RUNTIME_DIR", runtime_}},
                              files_.string(), runtimeDir_.file("log.txt").string());
    }

    std::string log() const { return test::readAll(runtimeDir_.file("log.txt")); }

    static std::set<std::u16string> openPaths(const ZhuChuangKouLei& w) {
        std::set<std::u16string> paths;
        for (JiShiBenWenDang* doc : w.documents()) paths.insert(doc->path());
        return paths;
    }

    static bool isOpen(const ZhuChuangKouLei& w, const fs::path& file) { return openPaths(w).count(u16(file)) > 0; }

    test::TempDir runtimeDir_;
    std::string runtime_;
    MeetingPoint point_;
    fs::path files_;
};

// Twenty starts at once, three files each: every list travels on its own
// connection, and all sixty files open.
TEST_F(HandOffTest, TwentyConcurrentStartsOpenAllTheirFiles) {
    auto w = start({});
    auto server = serve(*w);
    std::set<std::u16string> expected;
    std::vector<Program> starts;
    for (int i = 0; i < 20; ++i) {
        std::vector<std::string> names;
        for (int j = 0; j < 3; ++j) {
            const std::string name = "f" + std::to_string(i) + "-" + std::to_string(j) + ".txt";
            dir_.write("files/" + name, name);
            expected.insert(u16(files_ / name));
            names.push_back(name);  // relative: each start makes them absolute itself
        }
        starts.push_back(startProgram(names));
    }
    ASSERT_TRUE(runEventLoopUntil(
        [&] {
            for (Program& p : starts)
                if (!p.ended()) return false;
            return true;
        },
        120s));
    for (Program& p : starts) EXPECT_EQ(p.exitStatus(), 0) << log();
    EXPECT_TRUE(runEventLoopUntil([&] { return openPaths(*w) == expected; }, 30s));
    EXPECT_EQ(openPaths(*w), expected);
    EXPECT_EQ(w->documents().size(), 60u);
}

// A handed-over path is a path: a line feed or outer blanks in a name, or
// bytes that are not UTF-8, reach the window unchanged.
TEST_F(HandOffTest, NamesArriveByTheirBytes) {
    auto w = start({});
    auto server = serve(*w);
    const std::vector<std::string> names{"one\ntwo.txt", "caf\xE9.txt", " outer blanks.txt "};
    for (const std::string& name : names) dir_.write("files/" + name, "x");
    Program second = startProgram(names);
    ASSERT_TRUE(runEventLoopUntil([&] { return second.ended(); }, 30s));
    EXPECT_EQ(second.exitStatus(), 0) << log();
    std::set<std::u16string> expected;
    for (const std::string& name : names) expected.insert(u16(files_ / name));
    EXPECT_TRUE(runEventLoopUntil([&] { return openPaths(*w) == expected; }, 10s));
    EXPECT_EQ(openPaths(*w), expected);
}

// A later start naming a file that does not exist yet gets a page for it in
// the running window, in place of the untouched new page; the start tells
// its terminal only about what does not open.
TEST_F(HandOffTest, ANameWhereNoFileIsYetOpensAPageInTheRunningWindow) {
    auto w = start({});
    auto server = serve(*w);
    fs::create_directory(files_ / "folder");
    Program second = startProgram({"new.txt", "folder"});
    ASSERT_TRUE(runEventLoopUntil([&] { return second.ended(); }, 30s));
    EXPECT_EQ(second.exitStatus(), 0) << log();
    const std::set<std::u16string> expected{u16(files_ / "new.txt")};
    EXPECT_TRUE(runEventLoopUntil([&] { return openPaths(*w) == expected; }, 10s));
    EXPECT_EQ(openPaths(*w), expected);
    EXPECT_EQ(w->tabStrip().tabCaption(0), QStringLiteral("new.txt"));
    EXPECT_FALSE(fs::exists(files_ / "new.txt"));
    EXPECT_EQ(log().find("new.txt"), std::string::npos) << log();
    EXPECT_NE(log().find((files_ / "folder").string() + ": 是文件夹"), std::string::npos) << log();
}

// A start without files brings the window back from the task bar.
TEST_F(HandOffTest, AStartWithoutFilesBringsTheWindowBack) {
    auto w = start({});
    auto server = serve(*w);
    w->showMinimized();
    ASSERT_TRUE(runEventLoopUntil([&] { return w->isMinimized(); }, 5s));
    Program second = startProgram({});
    ASSERT_TRUE(runEventLoopUntil([&] { return second.ended(); }, 30s));
    EXPECT_EQ(second.exitStatus(), 0) << log();
    EXPECT_TRUE(runEventLoopUntil([&] { return !w->isMinimized() && w->isVisible(); }, 5s));
    EXPECT_EQ(w->documents().size(), 1u);
}

// A list that arrives while a dialog waits for the user is taken at once
// (its start ends) but opened only when the dialog is over, so a command
// never finds its tabs changed under it.
TEST_F(HandOffTest, AListArrivingDuringADialogOpensAfterIt) {
    auto w = start({});
    auto server = serve(*w);
    const fs::path file = dir_.write("files/late.txt", "late");
    QDialog dialog(w.get());
    Program second;
    bool seenEnded = false;
    std::size_t tabsWhileOpen = 0;
    QTimer::singleShot(0, &dialog, [&] { second = startProgram({file.string()}); });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        if (!seenEnded && second.started() && second.ended()) {
            seenEnded = true;
            // Give a quiet loop every chance to open the list.
            QTimer::singleShot(300, &dialog, [&] {
                tabsWhileOpen = w->documents().size();
                dialog.accept();
            });
        }
    });
    poll.start(10);
    QTimer::singleShot(30000, &dialog, &QDialog::reject);
    dialog.exec();
    ASSERT_TRUE(seenEnded);
    EXPECT_EQ(second.exitStatus(), 0) << log();
    EXPECT_EQ(tabsWhileOpen, 1u);
    EXPECT_FALSE(isOpen(*w, file));
    EXPECT_TRUE(runEventLoopUntil([&] { return isOpen(*w, file); }, 10s));
}

// Two windows of one program and settings can only come about when a start
// found the running window not answering; it then opened its own window and
// became the meeting point. Closing the older window leaves the newer one
// in charge: the next start reaches it instead of opening a third window.
TEST_F(HandOffTest, ClosingTheOlderOfTwoWindowsLeavesTheNewerInCharge) {
    auto w = start({});
    auto server = serve(*w);
    // The test runs no events meanwhile: to the start, this window hangs.
    Program newer = startProgram({dir_.write("files/b.txt", "b").string()});
    ASSERT_TRUE(eventually([&] { return readActiveWindowHandle(u16(dir_.path())) == newer.pid(); }, 60s)) << log();
    EXPECT_TRUE(runEventLoopUntil([&] { return !server->listening(); }, 10s));

    w->close();
    server->stop();
    EXPECT_EQ(readActiveWindowHandle(u16(dir_.path())), newer.pid()) << "closing the older window cleared the handle";

    const fs::path c = dir_.write("files/c.txt", "c");
    Program next = startProgram({c.string()});
    ASSERT_TRUE(next.waitForEnd(30s)) << "a third window opened";
    EXPECT_EQ(next.exitStatus(), 0);
    EXPECT_TRUE(eventually([&] { return test::recentFilesHold(dir_.path(), c); }, 20s));
    EXPECT_FALSE(newer.ended());
}

// The newer window killed, its socket file stays behind: the older window
// finds the meeting point vacant, takes it back, and the next start's files
// open there.
TEST_F(HandOffTest, AKilledNewerWindowGivesTheMeetingPointBack) {
    auto w = start({});
    auto server = serve(*w);
    Program newer = startProgram({dir_.write("files/b.txt", "b").string()});
    ASSERT_TRUE(eventually([&] { return readActiveWindowHandle(u16(dir_.path())) == newer.pid(); }, 60s)) << log();
    EXPECT_TRUE(runEventLoopUntil([&] { return !server->listening(); }, 10s));
    newer.kill();

    EXPECT_TRUE(runEventLoopUntil([&] { return server->listening(); }, 10s));
    EXPECT_EQ(readActiveWindowHandle(u16(dir_.path())), ::getpid());
    const fs::path c = dir_.write("files/c.txt", "c");
    Program next = startProgram({c.string()});
    ASSERT_TRUE(runEventLoopUntil([&] { return next.ended(); }, 30s));
    EXPECT_EQ(next.exitStatus(), 0) << log();
    EXPECT_TRUE(runEventLoopUntil([&] { return isOpen(*w, c); }, 10s));
}

}  // namespace
}  // namespace yunjian
