// End-to-end: `yunjian --convert` on a set of files: one line per file on
// stdout, the refused character on stderr, exit status 2 when any file was
// refused or could not be read, and wrong arguments refused before any file
// is touched.
#include "app/CommandLineArguments.h"
#include "support/TestSupport.h"
#include "textio/CodePageConversion.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace yunjian {
namespace {

namespace fs = std::filesystem;
using test::hexBytes;
using test::readAll;

// status stays -1 when the shell did not exit normally, for example when killed by a signal.
struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// `environment` replaces YUNJIAN_ACP=936 (env words, "-u NAME" included).
ProgramRun runConvert(const test::TempDir& dir, const std::vector<std::string>& args,
                      const std::string& environment = "YUNJIAN_ACP=936") {
    // `environment` comes right after "env", so it can set variables or unset them with "-u NAME".
    // "timeout 60" bounds a hung run.
    std::string command = "env " + environment + " timeout 60 " + test::shellQuoted(YUNJIAN_BINARY) + " --convert";
    for (const std::string& a : args) command += " " + test::shellQuoted(a);
    const fs::path out = dir.file("stdout.out");
    const fs::path err = dir.file("stderr.out");
    command += " >" + test::shellQuoted(out.string()) + " 2>" + test::shellQuoted(err.string());
    const int wait = std::system(command.c_str());
    ProgramRun run;
    if (WIFEXITED(wait)) run.status = WEXITSTATUS(wait);
    run.out = readAll(out);
    run.err = readAll(err);
    // The captured output files are deleted after reading. The dry-run test counts the folder's
    // entries and expects only its own two files.
    fs::remove(out);
    fs::remove(err);
    return run;
}

// Returns the nanosecond-precision modification time. A failed stat is recorded as a test failure
// and a zeroed time is returned.
struct timespec modifiedTime(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st.st_mtim;
}

// Each stdout line is path, tab, outcome word, tab, description. The missing file is reported
// "failed" on stdout and also once on stderr, and that one failure alone makes the status 2.
TEST(ConvertCommand, OneLinePerFileAndStatusTwoWhenAnyIsRefused) {
    test::TempDir dir;
    const std::string gbk = dir.write("gbk.txt", hexBytes("D6 D0 CE C4 0D 0A")).string();
    const std::string utf8 = dir.write("utf8.txt", "中文\r\n").string();
    const std::string thai = dir.write("thai.txt", "ok\nก\n").string();
    const std::string missing = dir.file("missing.txt").string();
    const std::string mixed = dir.write("mixed.txt", "a\r\nb\nc\r").string();
    const struct timespec utf8Time = modifiedTime(utf8);

    // "--eol win" turns every break into \r\n, including the lone \n and trailing \r in mixed.txt.
    // A file after "--" is still converted.
    const ProgramRun run = runConvert(dir, {"--eol", "win", "UTF-8", gbk, utf8, thai, missing, "--", mixed});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out,
              gbk + "\tconverted\tgbk Win(\\r\\n) -> UTF-8 Win(\\r\\n)\n" +
              utf8 + "\tunchanged\tUTF-8 Win(\\r\\n)\n" +
              thai + "\tconverted\tUTF-8 Unix(\\n) -> UTF-8 Win(\\r\\n)\n" +
              missing + "\tfailed\t文件不存在 (file not found)\n" +
              mixed + "\tconverted\tgbk Win(\\r\\n) -> UTF-8 Win(\\r\\n)\n");
    EXPECT_EQ(run.err, missing + ": 文件不存在 (file not found)\n");
    EXPECT_BYTES_EQ(readAll(gbk), "中文\r\n");
    EXPECT_BYTES_EQ(readAll(thai), "ok\r\nก\r\n");
    EXPECT_BYTES_EQ(readAll(mixed), "a\r\nb\r\nc\r\n");
    // utf8.txt already matched the target, so its unchanged modification time shows it was not
    // rewritten.
    const struct timespec utf8After = modifiedTime(utf8);
    EXPECT_EQ(utf8After.tv_sec, utf8Time.tv_sec);
    EXPECT_EQ(utf8After.tv_nsec, utf8Time.tv_nsec);

    // Thai in GBK: refused with the character and its line, the file kept;
    // the rest are still converted.
    const std::string ascii = dir.write("ascii.txt", "abc\n").string();
    // The lowercase "gbk" is accepted and printed as "GBK". No --eol is given, so the \r\n breaks
    // left by the first run stay. gbk.txt, now UTF-8, converts back to its original bytes even
    // though thai.txt was refused before it.
    const ProgramRun refused = runConvert(dir, {"gbk", thai, gbk});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out,
              thai + "\trefused\tGBK 无法表示其中 1 个字符，文件未改动 (GBK cannot hold 1 of its characters; file left as it was)\n" +
              gbk + "\tconverted\tUTF-8 Win(\\r\\n) -> GBK Win(\\r\\n)\n");
    // The stderr line names the line number, the character, its code point and the --lossy way
    // out.
    EXPECT_EQ(refused.err, thai + ": 第 2 行的“ก”（U+0E01）无法用 GBK 写入 (line 2: U+0E01 cannot be written in GBK); "
                                  "--lossy 写成“?” (--lossy writes them as \"?\")\n");
    EXPECT_BYTES_EQ(readAll(thai), "ok\r\nก\r\n");
    EXPECT_BYTES_EQ(readAll(gbk), hexBytes("D6 D0 CE C4 0D 0A"));

    // With --lossy the unwritable character becomes "?" and the status is 0. Pure-ASCII ascii.txt
    // counts as already GBK with Unix breaks, so it is left unchanged.
    const ProgramRun lossy = runConvert(dir, {"GBK", "--lossy", thai, ascii});
    EXPECT_EQ(lossy.status, 0) << lossy.err;
    EXPECT_EQ(lossy.out, thai + "\tconverted\tUTF-8 Win(\\r\\n) -> GBK Win(\\r\\n), 1 个字符写成了“?” (1 character written as \"?\")\n" +
                             ascii + "\tunchanged\tGBK Unix(\\n)\n");
    EXPECT_EQ(lossy.err, "");
    EXPECT_BYTES_EQ(readAll(thai), "ok\r\n?\r\n");
}

TEST(ConvertCommand, DryRunSaysWhatWouldBeDoneAndWritesNothing) {
    test::TempDir dir;
    const std::string marked = dir.write("marked.txt", hexBytes("FF FE 2D 4E 0A 00")).string();
    const std::string plain = dir.write("plain.txt", "x\n").string();
    const struct timespec before = modifiedTime(marked);
    // The FF FE marked file reads as UTF-16 and keeps a mark in UTF-8, since neither --bom nor
    // --no-bom is given. The unmarked ASCII file reads as gbk under the environment's
    // YUNJIAN_ACP=936 and gets no mark.
    const ProgramRun run = runConvert(dir, {"--dry-run", "utf-8", "--eol=mac", marked, plain});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, marked + "\twould-convert\tUTF-16 BOM Unix(\\n) -> UTF-8 BOM Mac(\\r)\n" +
                           plain + "\twould-convert\tgbk Unix(\\n) -> UTF-8 Mac(\\r)\n");
    EXPECT_BYTES_EQ(readAll(marked), hexBytes("FF FE 2D 4E 0A 00"));
    EXPECT_BYTES_EQ(readAll(plain), "x\n");
    // Byte equality alone would allow an identical rewrite, so the modification time and the
    // folder listing show nothing was written and no temporary file remains.
    EXPECT_EQ(modifiedTime(marked).tv_nsec, before.tv_nsec);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// Without YUNJIAN_ACP the files are read as the window reads them there: a
// charset surely guessed is applied, and ASCII is UTF-8 on a UTF-8 system.
TEST(ConvertCommand, ReadsAsTheWindowDoesOnAUtf8System) {
    test::TempDir dir;
    struct Sample {
        const char* file;
        const char* charset;
        std::u16string text;
    };
    const Sample samples[] = {
        {"big5.txt", "Big5", u"這是一個繁體中文的測試檔案，用來檢查大五碼的轉換。\n臺灣的朋友們，你們好！\n"},
        {"sjis.txt", "Shift_JIS", u"これは日本語のテストファイルです。\nシフトJISで保存されたファイルを変換します。\n"},
    };
    std::vector<std::string> files;
    std::string expected;
    for (const Sample& sample : samples) {
        std::string bytes;
        // Each sample is produced in its charset by the conversion library. The expected line
        // names that charset, as the detection must report it.
        ASSERT_TRUE(encodeFromUtf16(converterNameForCharset(sample.charset), sample.text, bytes));
        files.push_back(dir.write(sample.file, bytes).string());
        expected += files.back() + "\tconverted\t" + sample.charset + " Unix(\\n) -> UTF-8 Unix(\\n)\n";
    }
    files.push_back(dir.write("ascii.txt", "plain\n").string());
    expected += files.back() + "\tunchanged\tUTF-8 Unix(\\n)\n";

    // Unsetting YUNJIAN_ACP and choosing a UTF-8 locale makes the ASCII file count as UTF-8, so it
    // comes out "unchanged".
    const ProgramRun run =
        runConvert(dir, {"UTF-8", files[0], files[1], files[2]}, "-u YUNJIAN_ACP LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected);
    for (std::size_t i = 0; i < std::size(samples); ++i)
        EXPECT_BYTES_EQ(readAll(files[i]), utf8FromUtf16(samples[i].text));
}

// Wrong arguments are refused before any file is read or written.
TEST(ConvertCommand, WrongArgumentsTouchNothing) {
    test::TempDir dir;
    const std::string file = dir.write("file.txt", hexBytes("D6 D0 0A")).string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    };
    // Every case must exit with status 2, write nothing to stdout, print the prefixed message and
    // the usage text, and leave file.txt's bytes as they were.
    const Case cases[] = {
        {"unknown charset", {"latin-9000", file}, "不认识的字符集 \"latin-9000\" (unknown charset)"},
        {"no files", {"UTF-8"}, "缺少要转换的文件 (no files given)"},
        {"nothing at all", {}, "缺少目标字符集 (no target charset given)"},
        {"a mark for GBK", {"--bom", "GBK", file}, "--bom: GBK 没有字节顺序标记 (GBK has no byte-order mark)"},
        {"bad line-break style", {"--eol", "dos", "UTF-8", file}, "--eol 只接受 win、unix 或 mac"},
        {"unknown option", {"UTF-8", "--force", file}, "不认识的选项 \"--force\" (unknown option)"},
        {"both mark options", {"UTF-8", "--bom", "--no-bom", file}, "--bom 与 --no-bom 不能同时使用"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = runConvert(dir, c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        // rfind with position 0 only matches at the very start, so this checks that stderr begins
        // with the prefix.
        EXPECT_EQ(run.err.rfind("yunjian --convert: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("usage: yunjian --convert CHARSET"), std::string::npos) << run.err;
        EXPECT_BYTES_EQ(readAll(file), hexBytes("D6 D0 0A"));
    }
}

// The first non-option word is the charset, and the rest are files. Options may appear anywhere
// before "--", and a lone "-" is a file. Values are matched without regard to case, and repeating
// an option with the same value is allowed. A missing or conflicting value sets error, but fields
// already parsed keep their values, such as Win after the second --eol.
TEST(ConvertCommand, ArgumentsParse) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string charset;
        std::optional<LineBreakStyle> lineBreaks;
        std::optional<bool> bom;
        bool lossy;
        bool dryRun;
        std::vector<std::string> files;
        bool error;
    };
    using L = LineBreakStyle;
    const Case cases[] = {
        {"charset and files", {"UTF-8", "a", "b"}, "UTF-8", {}, {}, false, false, {"a", "b"}, false},
        {"options anywhere", {"--lossy", "GBK", "a", "--eol", "UNIX", "--dry-run", "b", "--bom"}, "GBK", L::Unix, true,
         true, true, {"a", "b"}, false},
        {"--eol=", {"GBK", "--eol=mac", "a"}, "GBK", L::Mac, {}, false, false, {"a"}, false},
        {"the same option twice", {"GBK", "--eol", "win", "--eol=Win", "--no-bom", "--no-bom", "a"}, "GBK", L::Win,
         false, false, false, {"a"}, false},
        {"after -- every argument is a file", {"GBK", "--", "--bom", "-"}, "GBK", {}, {}, false, false, {"--bom", "-"},
         false},
        {"a lone dash is a file", {"GBK", "-"}, "GBK", {}, {}, false, false, {"-"}, false},
        {"--eol without a value", {"GBK", "a", "--eol"}, "GBK", {}, {}, false, false, {"a"}, true},
        {"two line-break styles", {"GBK", "--eol", "win", "--eol", "mac", "a"}, "GBK", L::Win, {}, false, false, {"a"},
         true},
    };
    // -h or --help anywhere before "--" asks for help, even after files. After "--" it is just a
    // file name.
    EXPECT_TRUE(parseConvertArguments({"--help"}).help);
    EXPECT_TRUE(parseConvertArguments({"GBK", "a", "-h"}).help);
    EXPECT_FALSE(parseConvertArguments({"GBK", "--", "-h"}).help);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ConvertArguments parsed = parseConvertArguments(c.args);
        // error is empty exactly when the case expects the arguments to be accepted.
        EXPECT_EQ(parsed.error.empty(), !c.error) << parsed.error;
        EXPECT_EQ(parsed.charset, c.charset);
        EXPECT_EQ(parsed.lineBreaks, c.lineBreaks);
        EXPECT_EQ(parsed.bom, c.bom);
        EXPECT_EQ(parsed.lossy, c.lossy);
        EXPECT_EQ(parsed.dryRun, c.dryRun);
        EXPECT_EQ(parsed.files, c.files);
    }
}

}  // namespace
}  // namespace yunjian
