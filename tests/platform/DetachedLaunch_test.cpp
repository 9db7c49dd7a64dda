// Starting programs without a shell: outcomes, verbatim arguments, and a
// program that outlives the wait and goes on running.
#include "platform/DetachedLaunch.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace yunjian {
namespace {

namespace fs = std::filesystem;

TEST(DetachedLaunch, Outcomes) {
    struct Case {
        const char* name;
        std::string program;
        std::vector<std::string> args;
        LaunchOutcome::Kind kind;
        int exitCode;
        bool succeeded;
    };
    // exit 127 is reported as the program's own exit and not as a failed start. NotStarted covers
    // a missing path, a file that is not executable and a bare name, since PATH is not searched.
    // exitCode is -1 wherever there is no exit status.
    const Case cases[] = {
        {"exit 0", "/bin/sh", {"-c", "exit 0"}, LaunchOutcome::Exited, 0, true},
        {"exit 3", "/bin/sh", {"-c", "exit 3"}, LaunchOutcome::Exited, 3, false},
        {"exit 127 is the program's own", "/bin/sh", {"-c", "exit 127"}, LaunchOutcome::Exited, 127, false},
        {"killed", "/bin/sh", {"-c", "kill -9 $$"}, LaunchOutcome::Signalled, -1, false},
        {"missing program", "/nonexistent/xdg-open", {}, LaunchOutcome::NotStarted, -1, false},
        {"not executable", "/dev/null", {}, LaunchOutcome::NotStarted, -1, false},
        {"no slash: PATH is not searched", "sh", {"-c", "exit 0"}, LaunchOutcome::NotStarted, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument bounds how long the launch waits for the program.
        const LaunchOutcome outcome = launchDetached(c.program, c.args, 5000);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_EQ(outcome.succeeded(), c.succeeded);
    }
}

TEST(DetachedLaunch, ArgumentsArriveVerbatim) {
    test::TempDir dir;
    const fs::path out = dir.file("args");
    // Each argument holds characters a shell would act on. The script writes every positional
    // argument in brackets to "$0", the output path, so an argument that was split, expanded or
    // dropped (the empty one) shows in the file.
    const std::vector<std::string> args = {"a b", "$(touch pwned)", "`id`", "x;y|z&", "\"q\" 'r'", "-n", ""};
    std::vector<std::string> all = {"-c", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$0\"", out.string()};
    all.insert(all.end(), args.begin(), args.end());
    ASSERT_TRUE(launchDetached("/bin/sh", all, 5000).succeeded());
    EXPECT_EQ(test::readAll(out), "[a b]\n[$(touch pwned)]\n[`id`]\n[x;y|z&]\n[\"q\" 'r']\n[-n]\n[]\n");
    // Checked both here and in the temporary folder, since a shell-run $(touch pwned) would create
    // the file in its working directory.
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(dir.file("pwned")));
}

TEST(DetachedLaunch, SlowProgramGoesOnAfterTheWait) {
    test::TempDir dir;
    const fs::path marker = dir.file("done");
    // The wait of 20 is far shorter than the half-second sleep, so the outcome is StillRunning,
    // which still counts as success.
    const LaunchOutcome outcome =
        launchDetached("/bin/sh", {"-c", "sleep 0.5; : > \"$0\"", marker.string()}, 20);
    EXPECT_EQ(outcome.kind, LaunchOutcome::StillRunning);
    EXPECT_TRUE(outcome.succeeded());
    EXPECT_FALSE(fs::exists(marker)) << "the wait ended before the program";
    // Polls for up to 200 × 25 ms = 5 s, which shows the program was not stopped when the wait
    // ended.
    for (int i = 0; i < 200 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_TRUE(fs::exists(marker)) << "the program was not stopped with the wait";
}

}  // namespace
}  // namespace yunjian
