// End-to-end: one window per program file and settings folder. The program
// runs as the user runs it, offscreen; later starts hand their files to the
// window that runs, which a test sees in the recent-files list that window
// writes and in the handle file it keeps.
#include "instances/HandOffTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

namespace yunjian {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::eventually;
using test::Program;
using test::u16;

#define SKIP_WITHOUT_WINDOW()                                                         \
    if (!YUNJIAN_BINARY_HAS_GUI) GTEST_SKIP() << "this build of the program has no window"

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        runtime_ = test::privateRuntimeFolder(dir_);
        config_ = dir_.file("config");
        work_ = dir_.file("work");
        fs::create_directories(work_);
    }

    Program start(const std::vector<std::string>& arguments, const std::string& program = YUNJIAN_BINARY,
                  const std::string& folder = {}) {
        std::vector<std::string> all{"--config-dir", config_.string()};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return Program::start(program, all,
                              {{"QT_QPA_PLATFORM", "offscreen"}, {"YUNJIAN_ACP", "936"}, {"XDG_RUNTIME_DIR", runtime_}},
                              folder.empty() ? work_.string() : folder, dir_.file("log.txt").string());
    }

    std::int32_t handle() const { return readActiveWindowHandle(u16(config_)); }

    // Starts the window later starts go to, and waits until it serves.
    Program startWindow(const std::vector<std::string>& arguments = {}, const std::string& program = YUNJIAN_BINARY) {
        Program window = start(arguments, program);
        EXPECT_TRUE(eventually([&] { return handle() == window.pid() || window.ended(); }, 30s))
            << test::readAll(dir_.file("log.txt"));
        EXPECT_FALSE(window.ended()) << test::readAll(dir_.file("log.txt"));
        return window;
    }

    // A second start that must hand off: it ends by itself with status 0.
    void handOff(const std::vector<std::string>& arguments, const std::string& folder = {}) {
        Program second = start(arguments, YUNJIAN_BINARY, folder);
        ASSERT_TRUE(second.waitForEnd(20s)) << "a second start did not end: it opened a window of its own";
        EXPECT_EQ(second.exitStatus(), 0) << test::readAll(dir_.file("log.txt"));
    }

    test::TempDir dir_;
    std::string runtime_;
    fs::path config_;
    fs::path work_;
};

TEST_F(SingleInstanceTest, ASecondStartHandsItsFilesToTheRunningWindowAndEnds) {
    SKIP_WITHOUT_WINDOW();
    Program window = startWindow();
    const fs::path a = dir_.write("a.txt", "alpha");
    const fs::path b = dir_.write("b 空格.txt", "beta");
    // Relative names mean the files in the second start's folder, not in the
    // running window's.
    const fs::path elsewhere = dir_.file("elsewhere");
    fs::create_directory(elsewhere);
    handOff({"../a.txt", "../b 空格.txt"}, elsewhere.string());
    EXPECT_TRUE(eventually([&] { return test::recentFilesHold(config_, a) && test::recentFilesHold(config_, b); }, 20s))
        << std::string(test::storedRecentFiles(config_).begin(), test::storedRecentFiles(config_).end());
    EXPECT_EQ(handle(), window.pid());

    // Without files: the window comes to the front, nothing else changes.
    handOff({});
    EXPECT_FALSE(window.ended());
    EXPECT_EQ(handle(), window.pid());
}

// A copy of the program in another folder is another program: it opens a
// window of its own, even over the same settings.
TEST_F(SingleInstanceTest, ACopyOfTheProgramElsewhereOpensItsOwnWindow) {
    SKIP_WITHOUT_WINDOW();
    Program window = startWindow();
    const fs::path copyFolder = dir_.file("copy");
    fs::create_directory(copyFolder);
    fs::copy_file(YUNJIAN_BINARY, copyFolder / "yunjian");
    Program copy = startWindow({}, (copyFolder / "yunjian").string());
    EXPECT_NE(copy.pid(), window.pid());
    EXPECT_FALSE(window.ended());
}

// A window killed while it was the meeting point leaves its socket file; the
// next start takes the meeting point over and later starts reach it.
TEST_F(SingleInstanceTest, AMeetingPointLeftByAKilledWindowIsTakenOver) {
    SKIP_WITHOUT_WINDOW();
    Program killed = startWindow();
    killed.kill();
    bool socketLeft = false;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(runtime_))
        socketLeft = socketLeft || e.is_socket();
    ASSERT_TRUE(socketLeft);

    const fs::path a = dir_.write("a.txt", "alpha");
    Program next = startWindow({a.string()});
    const fs::path b = dir_.write("b.txt", "beta");
    handOff({b.string()});
    EXPECT_TRUE(eventually([&] { return test::recentFilesHold(config_, b); }, 20s));
    EXPECT_EQ(handle(), next.pid());
}

// A picture for a script is taken by a window of its own, never by the
// running one, and never takes the meeting point.
TEST_F(SingleInstanceTest, AScreenshotRunNeverHandsOff) {
    SKIP_WITHOUT_WINDOW();
    Program window = startWindow();
    const fs::path shot = dir_.file("shot.png");
    Program picture = start({"--screenshot", shot.string()});
    ASSERT_TRUE(picture.waitForEnd(60s));
    EXPECT_EQ(picture.exitStatus(), 0);
    EXPECT_TRUE(fs::exists(shot));
    EXPECT_EQ(handle(), window.pid());
    handOff({});
}

}  // namespace
}  // namespace yunjian
