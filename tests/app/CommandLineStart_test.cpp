// End-to-end: the program started from a terminal. --help answers without a
// display; a start that needs a window and has no display says so in one
// line instead of aborting; unknown options are refused; file:// URIs open
// the files they name.
#include "support/TestSupport.h"
#include "util/Utf.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace yunjian {
namespace {

namespace fs = std::filesystem;
using test::readAll;

// A build of the core alone (the sanitizer run) has a program without window.
#define SKIP_WITHOUT_WINDOW()                                                         \
    if (!YUNJIAN_BINARY_HAS_GUI) GTEST_SKIP() << "this build of the program has no window"

struct ProgramRun {
    int status = -1;  // the exit status; 128 + the signal for a program killed by one
    std::string out;
    std::string err;
};

// Runs the program without any display variable, with `environment` (NAME=value
// words) added, and its output kept in `dir`.
ProgramRun runProgram(const test::TempDir& dir, const std::string& environment, const std::vector<std::string>& args) {
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM YUNJIAN_ACP=936 " + environment +
                          " timeout 60 " + test::shellQuoted(YUNJIAN_BINARY);
    for (const std::string& a : args) command += " " + test::shellQuoted(a);
    const fs::path out = dir.file("stdout.txt");
    const fs::path err = dir.file("stderr.txt");
    command += " >" + test::shellQuoted(out.string()) + " 2>" + test::shellQuoted(err.string());
    const int wait = std::system(command.c_str());
    ProgramRun run;
    if (WIFEXITED(wait)) run.status = WEXITSTATUS(wait);
    run.out = readAll(out);
    run.err = readAll(err);
    return run;
}

TEST(CommandLineStart, HelpAnswersWithoutADisplay) {
    test::TempDir dir;
    const std::string settings = (dir.path() / "settings").string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string settingsFile;  // named in the text, when not empty
    };
    const Case cases[] = {
        {"--help", {"--help"}, ""},
        {"-h", {"-h"}, ""},
        {"after a file", {"a.txt", "--help"}, ""},
        {"with a settings folder", {"--config-dir", settings, "-h"}, settings + "/软件配置.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = runProgram(dir, "", c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        for (const char* needle : {"usage: yunjian", "--config-dir DIR", "--screenshot OUT.png", "--detect FILE",
                                   "--version", "YUNJIAN_ACP", "DISPLAY", "XDG_CONFIG_HOME", "软件配置.ini",
                                   "legacy code page 936 (gbk)"}) {
            EXPECT_NE(run.out.find(needle), std::string::npos) << needle << "\n" << run.out;
        }
        if (!c.settingsFile.empty()) {
            EXPECT_NE(run.out.find(c.settingsFile), std::string::npos) << run.out;
        }
    }
    EXPECT_FALSE(fs::exists(settings)) << "help creates nothing";
}

// Qt aborts (status 134) when no display can be reached; the program says
// so in one line and ends with status 1, leaving no meeting point behind
// and no file created.
TEST(CommandLineStart, AStartWithoutADisplaySaysSoInOneLine) {
    SKIP_WITHOUT_WINDOW();
    test::TempDir dir;
    const fs::path runtime = dir.file("runtime");
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    const std::string config = (dir.path() / "config").string();
    const std::string newFile = (dir.path() / "new.txt").string();
    struct Case {
        const char* name;
        std::string environment;
        std::vector<std::string> args;
        const char* reason;
    };
    const Case cases[] = {
        {"no display variable", "", {newFile}, "DISPLAY and WAYLAND_DISPLAY are unset"},
        {"a display nobody serves", "DISPLAY=:7391", {newFile}, ":7391"},
        {"help after --: a file, not help", "", {"--", "--help"}, "DISPLAY and WAYLAND_DISPLAY are unset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--config-dir", config};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun run = runProgram(dir, "XDG_RUNTIME_DIR=" + test::shellQuoted(runtime.string()) + " " + c.environment, args);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find("无法打开窗口"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(fs::exists(newFile));
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(runtime))
            EXPECT_FALSE(e.is_socket()) << "a meeting point was left: " << e.path();
    }
}

TEST(CommandLineStart, UnknownOptionsAreRefusedAndDoubleDashEndsOptions) {
    SKIP_WITHOUT_WINDOW();
    test::TempDir dir;
    const std::string config = (dir.path() / "config").string();
    const std::string shot = (dir.path() / "shot.png").string();
    const ProgramRun refused = runProgram(dir, "QT_QPA_PLATFORM=offscreen", {"--config-dir", config, "--bogus"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("unknown option --bogus"), std::string::npos) << refused.err;

    // After "--" it is a name, and a page opens for it.
    const ProgramRun named =
        runProgram(dir, "QT_QPA_PLATFORM=offscreen", {"--config-dir", config, "--screenshot", shot, "--", "--bogus"});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_TRUE(fs::exists(shot));
}

// The settings file is UTF-16LE; its text as UTF-8, to look for paths in.
std::string settingsText(const fs::path& file) {
    const std::string bytes = readAll(file);
    std::u16string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return utf8FromUtf16(text);
}

TEST(CommandLineStart, FileUrisOpenTheFilesTheyName) {
    SKIP_WITHOUT_WINDOW();
    test::TempDir dir;
    const fs::path spaced = dir.write("a b.txt", "one");
    const fs::path chinese = dir.write("文档.txt", "two");
    const std::string config = (dir.path() / "config").string();
    const std::string folder = dir.path().string();
    const ProgramRun run = runProgram(dir, "QT_QPA_PLATFORM=offscreen",
                               {"--config-dir", config, "--screenshot", (dir.path() / "shot.png").string(),
                                "file://" + folder + "/a%20b.txt",
                                "file://localhost" + folder + "/%E6%96%87%E6%A1%A3.txt", "file://elsewhere/c.txt"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("file://elsewhere/c.txt: 不是本机的文件"), std::string::npos) << run.err;
    // Opened files enter the recent list, which the settings file keeps.
    const std::string settings = settingsText(fs::path(config) / "软件配置.ini");
    EXPECT_NE(settings.find(spaced.string()), std::string::npos) << settings;
    EXPECT_NE(settings.find(chinese.string()), std::string::npos) << settings;
    EXPECT_EQ(settings.find("elsewhere"), std::string::npos) << settings;
}

}  // namespace
}  // namespace yunjian
