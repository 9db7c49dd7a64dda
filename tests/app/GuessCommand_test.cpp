// End-to-end: `yunjian --guess` names the charset of each file with how sure
// it is, one line per file, and fails for a file it cannot read while still
// answering for the others.
#include "settings/QiYunNeiCunPeiZhiJiLei.h"
#include "support/TestSupport.h"
#include "textio/CodePageConversion.h"
#include "util/TextUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <sys/wait.h>

namespace yunjian {
namespace {

using test::hexBytes;

// Exit code and captured streams of one run; status stays -1 when the pipe cannot open or the
// process ends without a normal exit.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Builds one shell command: it sets YUNJIAN_ACP to acp, or removes the variable when acp is empty,
// bounds the run with timeout, and sends stderr to a file in dir, because popen captures only
// stdout. Each path is shell-quoted so names with blanks survive.
RunResult runGuess(const std::vector<std::string>& files, const test::TempDir& dir, const std::string& acp = "936") {
    std::string command = (acp.empty() ? std::string("env -u YUNJIAN_ACP") : "YUNJIAN_ACP=" + acp) + " timeout 60 " +
                          test::shellQuoted(YUNJIAN_BINARY) + " --guess";
    for (const std::string& file : files) command += " " + test::shellQuoted(file);
    const std::string errFile = dir.file("stderr.txt").string();
    command += " 2>" + test::shellQuoted(errFile);
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) result.out.append(chunk, got);
    const int status = pclose(pipe);
    // A run ended by a signal, such as a kill from timeout, gives -1 instead of an exit code.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = test::readAll(errFile);
    return result;
}

// Makes legacy-charset bytes by converting UTF-8 to UTF-16 and then through the named converter; a
// failed conversion fails the calling test, which still goes on with the returned string.
std::string encoded(std::string_view utf8, const char* converter) {
    std::string bytes;
    EXPECT_TRUE(encodeFromUtf16(converter, utf16FromUtf8(utf8, Utf8Form::Bytes), bytes));
    return bytes;
}

// One sample per script, with enough non-ASCII characters that each legacy encoding below produces
// many high bytes to guess from.
constexpr const char* kTraditional =
    "會議紀錄：本週五下午三點在三樓會議室討論新版本的發佈計畫。\n"
    "請各位提前準備好自己負責模組的進度報告，並把遇到的問題整理成清單。\n";
constexpr const char* kSimplified =
    "会议纪要：本周五下午三点在三楼会议室讨论新版本的发布计划。\n"
    "请各位提前准备好自己负责模块的进度报告，并把遇到的问题整理成清单。\n";
constexpr const char* kJapanese =
    "お世話になっております。来週の打ち合わせの件でご連絡いたしました。\n"
    "資料は共有フォルダに置いてありますので、事前にご確認ください。\n";
constexpr const char* kRussian =
    "Добрый день! Напоминаю, что совещание по выпуску новой версии состоится в пятницу.\n"
    "Пожалуйста, подготовьте отчёты о ходе работ и список найденных ошибок.\n";

TEST(GuessCommand, PrintsTheCharsetAndConfidenceOfEachFile) {
    test::TempDir dir;
    struct Case {
        const char* file;
        std::string bytes;
        const char* charset;
        int minConfidence;
        int maxConfidence;
    };
    // Marked, UTF-8 and pure ASCII files must report exactly 100, while unmarked UTF-16 and legacy
    // charsets must stay below 100, the legacy ones at 60 or more.
    const Case cases[] = {
        {"utf8-mark.txt", hexBytes("EF BB BF") + "中文\n", "UTF-8", 100, 100},
        {"utf8.txt", "中文\nline\n", "UTF-8", 100, 100},
        {"ascii.txt", "plain text\n", "UTF-8", 100, 100},
        {"utf16le-mark.txt", hexBytes("FF FE 41 00 0A 00"), "UTF-16LE", 100, 100},
        {"utf16be-mark.txt", hexBytes("FE FF 00 41 00 0A"), "UTF-16BE", 100, 100},
        {"utf16le.txt", hexBytes("48 00 69 00 0A 00"), "UTF-16LE", 1, 99},
        {"gbk.txt", encoded(kSimplified, "windows-936"), "GBK", 60, 99},
        // Other charsets than the legacy code page's (936 here).
        {"big5.txt", encoded(kTraditional, "windows-950"), "Big5", 60, 99},
        {"sjis.txt", encoded(kJapanese, "windows-932"), "Shift_JIS", 60, 99},
        {"euc-jp.txt", encoded(kJapanese, "EUC-JP"), "EUC-JP", 60, 99},
        {"koi8-r.txt", encoded(kRussian, "KOI8-R"), "KOI8-R", 60, 99},
        {"cp1251.txt", encoded(kRussian, "windows-1251"), "windows-1251", 60, 99},
    };
    std::vector<std::string> paths;
    // All files go to one run, so the output lines must follow the argument order.
    for (const Case& c : cases) paths.push_back(dir.write(c.file, c.bytes).string());
    const RunResult run = runGuess(paths, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::istringstream lines(run.out);
    std::string line;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(std::getline(lines, line));
        // Each line is path, tab, charset, tab, confidence; the assertion below stops the case
        // before substr would run on npos.
        const std::size_t tab1 = line.find('\t');
        const std::size_t tab2 = line.find('\t', tab1 + 1);
        ASSERT_NE(tab2, std::string::npos) << line;
        EXPECT_EQ(line.substr(0, tab1), (dir.path() / c.file).string());
        EXPECT_EQ(line.substr(tab1 + 1, tab2 - tab1 - 1), c.charset);
        const int confidence = std::stoi(line.substr(tab2 + 1));
        EXPECT_GE(confidence, c.minConfidence);
        EXPECT_LE(confidence, c.maxConfidence);
    }
    // No line beyond one per file.
    EXPECT_FALSE(std::getline(lines, line)) << "nothing else: " << line;
}

TEST(GuessCommand, AFileThatCannotBeReadFailsAndTheOthersAreStillAnswered) {
    test::TempDir dir;
    const std::string good = dir.write("good.txt", "中文\n").string();
    const std::string missing = dir.file("missing.txt").string();
    const std::string folder = dir.path().string();
    // Without YUNJIAN_ACP as well: the guess does not depend on it.
    for (const std::string acp : {"936", ""}) {
        SCOPED_TRACE(acp);
        // The missing file and the folder surround the good file: only the good file's line
        // reaches stdout, stderr names both failures, and the status is 1.
        const RunResult run = runGuess({missing, good, folder}, dir, acp);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, good + "\tUTF-8\t100\n");
        EXPECT_NE(run.err.find("missing.txt"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(folder), std::string::npos) << run.err;
    }
}

TEST(GuessCommand, HelpNamesIt) {
    test::TempDir dir;
    const std::string command = "timeout 60 " + test::shellQuoted(YUNJIAN_BINARY) + " --help";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, got);
    EXPECT_EQ(pclose(pipe), 0);
    // Both the usage line and the option-list entry must appear; the surrounding blanks tie the
    // check to the option table's layout.
    EXPECT_NE(out.find("yunjian --guess FILE..."), std::string::npos);
    EXPECT_NE(out.find("  --guess FILE...  "), std::string::npos);
}

// The tools read files with the legacy code page chosen in the window's menu,
// kept in the settings file next to a program whose folder can take it.
TEST(GuessCommand, ToolsReadWithTheCodePageChosenInTheWindow) {
    test::TempDir dir;
    const std::filesystem::path program = dir.file("yunjian");
    // A private copy of the program, so the settings file written beside it below is the one it
    // reads.
    std::filesystem::copy_file(YUNJIAN_BINARY, program);
    // Two GBK characters: too few to guess, so the legacy code page decides.
    const std::string file = dir.write("short.txt", "\xD6\xD0\xCE\xC4").string();
    const auto detect = [&] {
        // With YUNJIAN_ACP removed and a C locale, no legacy code page is chosen, so --detect
        // reports iso-8859-1 for these four bytes.
        const std::string command = "env -u YUNJIAN_ACP LC_ALL=C.UTF-8 timeout 60 " + test::shellQuoted(program.string()) +
                                    " --detect " + test::shellQuoted(file);
        std::string out;
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) return out;
        char chunk[512];
        size_t got;
        while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, got);
        pclose(pipe);
        return out;
    };
    // The expected text holds a literal backslash-r backslash-n, as --detect prints it for the
    // Windows line-break style.
    EXPECT_EQ(detect(), file + "\tiso-8859-1\t0\tWin(\\r\\n)\n");

    QiYunNeiCunPeiZhiJiLei settings;
    settings.SetValue(u"主界面", u"ANSI代码页", u"936");
    // Saving 936 under the ANSI code-page key beside the copied program switches the same
    // detection to gbk.
    ASSERT_TRUE(settings.Save(dir.file("软件配置.ini").u16string()));
    EXPECT_EQ(detect(), file + "\tgbk\t0\tWin(\\r\\n)\n");
}

}  // namespace
}  // namespace yunjian
