// End-to-end: `yunjian --detect` on files in every encoding the editor
// recognises, one line per file, and a failure for a missing file.
#include "textio/CodePageConversion.h"
#include "support/TestSupport.h"
#include "textio/EncodingSamples.h"
#include "util/TextUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace yunjian {
namespace {

using test::hexBytes;

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// `runner` goes in front of the program (to limit its memory).
RunResult runDetect(int codePage, const std::vector<std::string>& files, const test::TempDir& dir,
                    const std::string& runner = {}) {
    // A run that hangs ends as a failure (status 124), not as a stuck test.
    std::string command = "YUNJIAN_ACP=" + std::to_string(codePage) + " timeout 60 " + runner +
                          test::shellQuoted(YUNJIAN_BINARY) + " --detect";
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
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = test::readAll(errFile);
    return result;
}

TEST(DetectCommand, NamesTheSystemCharsetOfEveryTableCodePage) {
    test::TempDir dir;
    for (const test::CharsetSample& row : test::kCharsetSamples) {
        SCOPED_TRACE(row.charset);
        std::string bytes;
        ASSERT_TRUE(encodeFromUtf16(converterNameForCharset(row.charset), row.text, bytes));
        const std::string path = dir.write(std::string("sample-") + std::to_string(row.codePage) + ".txt", bytes).string();
        // UTF-8 content is recognised before the system charset is considered.
        const std::string expectedName = row.codePage == 65001 ? "UTF-8" : row.charset;
        const RunResult run = runDetect(row.codePage, {path}, dir);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, path + "\t" + expectedName + "\t0\tWin(\\r\\n)\n");
    }
}

TEST(DetectCommand, AnswersForMarksUtf16Utf8AndEdgeCases) {
    test::TempDir dir;
    struct Case {
        const char* file;
        std::string bytes;
        const char* expected;  // name, mark length, line breaks
    };
    const Case cases[] = {
        {"utf8-mark.txt", hexBytes("EF BB BF") + "中文\r\n", "UTF-8\t3\tWin(\\r\\n)"},
        {"utf8.txt", "中文\nline\n", "UTF-8\t0\tUnix(\\n)"},
        {"utf8-emoji.txt", "smile \xF0\x9F\x98\x80\r", "UTF-8\t0\tMac(\\r)"},
        {"utf16le-mark.txt", hexBytes("FF FE 41 00 0D 00 0A 00"), "UTF-16\t2\tWin(\\r\\n)"},
        {"utf16le.txt", hexBytes("41 00 0A 00 2D 4E"), "UTF-16\t0\tUnix(\\n)"},
        {"utf16be-mark.txt", hexBytes("FE FF 00 41 00 0D"), "UTF-16BE\t2\tMac(\\r)"},
        {"utf16be.txt", hexBytes("00 41 00 0D 00 0A"), "UTF-16BE\t0\tWin(\\r\\n)"},
        // The odd last byte is kept as a byte, not read as a line feed.
        {"utf16le-odd.txt", hexBytes("FF FE 41 00 0A"), "UTF-16\t2\tWin(\\r\\n)"},
        {"gbk.txt", hexBytes("D6 D0 CE C4 0A"), "gbk\t0\tUnix(\\n)"},
        {"ascii.txt", "plain\r\ntext\n", "gbk\t0\tWin(\\r\\n)"},
        {"empty.txt", "", "gbk\t0\tWin(\\r\\n)"},
        {"one-byte.txt", "x", "gbk\t0\tWin(\\r\\n)"},
        {"utf8-mark-only.txt", hexBytes("EF BB BF"), "UTF-8\t3\tWin(\\r\\n)"},
        {"two-mark-bytes.txt", hexBytes("EF BB"), "gbk\t0\tWin(\\r\\n)"},
        {"a-zero.txt", hexBytes("41 00"), "UTF-16\t0\tWin(\\r\\n)"},
        {"zero-a.txt", hexBytes("00 41"), "UTF-16BE\t0\tWin(\\r\\n)"},
        {"zeros.txt", hexBytes("00 00"), "UTF-16\t0\tWin(\\r\\n)"},
        {"ff-fe-zeros.txt", hexBytes("FF FE 00 00"), "UTF-16\t2\tWin(\\r\\n)"},
        {"tie.txt", hexBytes("E4 B8 AD 80"), "gbk\t0\tWin(\\r\\n)"},
        {"zero-in-text.txt", std::string("a\nb\0c\r\n", 7), "gbk\t0\tWin(\\r\\n)"},
    };
    std::vector<std::string> paths;
    std::string expected;
    for (const Case& c : cases) {
        paths.push_back(dir.write(c.file, c.bytes).string());
        expected += paths.back() + "\t" + c.expected + "\n";
    }
    const RunResult run = runDetect(936, paths, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected);

    // Code page 437 has no charset name: plain text falls through to GBK.
    const RunResult unknownPage = runDetect(437, {dir.file("ascii.txt").string()}, dir);
    EXPECT_EQ(unknownPage.out, dir.file("ascii.txt").string() + "\tGBK\t0\tWin(\\r\\n)\n");
}

TEST(DetectCommand, MissingFileGivesAnErrorLineAndStatusOne) {
    test::TempDir dir;
    const std::string good = dir.write("good.txt", "ok\n").string();
    const std::string missing = dir.file("missing.txt").string();
    const RunResult run = runDetect(936, {missing, good}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, good + "\tgbk\t0\tUnix(\\n)\n");
    ASSERT_EQ(run.err.rfind(missing + ": ", 0), 0u) << run.err;
    EXPECT_GT(run.err.size(), missing.size() + 3);
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1);
}

// Reading a pipe waits for a writer and a device may never end: only
// regular files are read, and the others are named with the reason.
TEST(DetectCommand, RefusesWhatIsNotARegularFile) {
    test::TempDir dir;
    const std::string good = dir.write("good.txt", "ok\n").string();
    const std::string pipe = dir.file("pipe").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string folder = dir.path().string();
    const RunResult run = runDetect(936, {pipe, "/dev/zero", folder, good}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, good + "\tgbk\t0\tUnix(\\n)\n");
    EXPECT_EQ(run.err, pipe + ": 不是普通文件，可能是管道或设备 (not a regular file: a pipe or a device)\n" +
                           "/dev/zero: 不是普通文件，可能是管道或设备 (not a regular file: a pipe or a device)\n" +
                           folder + ": 是文件夹，不是文件 (a folder, not a file)\n");
}

// A name that is not UTF-8 is read and printed by its own bytes.
TEST(DetectCommand, NamesThatAreNotUtf8) {
    test::TempDir dir;
    const std::string latin1 = dir.write("caf\xE9.txt", "abc\n").string();
    const RunResult run = runDetect(936, {latin1}, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, latin1 + "\tgbk\t0\tUnix(\\n)\n");
}

// The file is read in pieces and its text not kept: a file far larger than
// the address space the program may use is detected all the same, as the
// window would read it (ASCII with a CR LF, then zeros: the system charset).
TEST(DetectCommand, MemoryDoesNotGrowWithTheFile) {
    if (test::kAddressSanitizer) GTEST_SKIP() << "an address-space limit stops the sanitizer's run-time";
    if (std::system("prlimit --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "prlimit is not installed";
    test::TempDir dir;
    const std::string path = dir.write("large.txt", "ab\r\n").string();
    ASSERT_EQ(::truncate(path.c_str(), off_t(512) << 20), 0);
    const RunResult run = runDetect(936, {path}, dir, "prlimit --as=" + std::to_string(256u << 20) + " ");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, path + "\tgbk\t0\tWin(\\r\\n)\n");
}

// A name with a line feed, a tab or a backslash in it is printed escaped:
// one line per file, and the fields stay apart.
TEST(DetectCommand, NamesWithLineBreaksStayOnTheirLine) {
    test::TempDir dir;
    const std::string odd = dir.write("two\nlines\tand\\slash.txt", "abc\n").string();
    const std::string folder = dir.path().string();
    const std::string missing = dir.file("gone\n.txt").string();
    const RunResult run = runDetect(936, {odd, missing}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, folder + "/two\\nlines\\tand\\\\slash.txt\tgbk\t0\tUnix(\\n)\n");
    EXPECT_EQ(run.err.rfind(folder + "/gone\\n.txt: ", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

}  // namespace
}  // namespace yunjian
