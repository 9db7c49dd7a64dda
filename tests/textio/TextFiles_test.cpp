/*
 * Runs the text file layer against real files in a temporary folder. readFileBytes is checked for
 * raw bytes and for its failure kinds. readTextFile and readAndDecodeFile are checked for how they
 * choose, detect and report an encoding and its mark. writeTextFile is checked for the bytes it
 * writes, the name it stores back and its substitution report, and detectLineBreakStyle for the
 * style it picks. Round trips pass the name and mark that the reader returns straight to the
 * writer, so the reader's outputs are the writer's inputs.
 */
#include "textio/EncodingConversion.h"
#include "textio/LineBreakStyle.h"
#include "textio/TextFileReading.h"
#include "textio/TextFileWriting.h"

#include "support/TestSupport.h"
#include "textio/ScopedCodePage.h"
#include "util/TextUtil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace yunjian {
namespace {

using test::hexBytes;

// Converts a filesystem path to the UTF-16 text the file functions take, going through the path's
// narrow string form; every path handed to the code under test goes through here.
std::u16string pathText(const std::filesystem::path& path) {
    return utf16FromUtf8(path.string());
}

// Gives each test a scoped code page and a fresh temporary folder; members are destroyed in
// reverse order, so the code page is still in effect while the folder is removed.
class TextFilesTest : public ::testing::Test {
protected:
    // Requests for ANSI are resolved against this page, which is why the cases below expect ANSI
    // to come back as GBK.
    test::ScopedCodePage page_{936};
    test::TempDir dir_;
};

TEST_F(TextFilesTest, ReadFileBytesTellsEmptyFromUnreadable) {
    // An existing empty file is success with no bytes and error 0, which sets it apart from the
    // failure cases below that also return no bytes.
    const FileBytes empty = readFileBytes(pathText(dir_.write("empty.txt", "")));
    EXPECT_TRUE(empty.ok());
    EXPECT_TRUE(empty.bytes.empty());
    EXPECT_EQ(empty.error, 0);

    // Built with an explicit length so the embedded zero byte and the CR LF pair stay in the
    // string; the read must return both unchanged.
    const std::string content("a\0b\r\n", 5);
    const FileBytes full = readFileBytes(pathText(dir_.write("full.bin", content)));
    EXPECT_TRUE(full.ok());
    EXPECT_BYTES_EQ(full.bytes, content);

    struct Case {
        const char* name;
        std::u16string path;
        ReadFailure failure;
    };
    // Every failure must carry a failure kind, a nonzero error and no bytes; an empty path counts
    // as not found, and a folder as not a file.
    const Case cases[] = {
        {"missing file", pathText(dir_.file("missing.txt")), ReadFailure::NotFound},
        {"missing folder", pathText(dir_.file("no/such.txt")), ReadFailure::NotFound},
        {"empty path", u"", ReadFailure::NotFound},
        {"a folder", pathText(dir_.path()), ReadFailure::NotAFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FileBytes result = readFileBytes(c.path);
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_FALSE(result.ok());
        EXPECT_NE(result.error, 0);
        EXPECT_TRUE(result.bytes.empty());
    }
}

// Root reads any file, so as root the read runs in a child process that
// has become the unprivileged user "nobody".
TEST_F(TextFilesTest, ReadFileBytesReportsMissingPermission) {
    const auto path = dir_.write("secret.txt", "x");
    // With no permissions on the file and the folder still searchable by others, the open reaches
    // the file and is refused for the file's own permissions rather than for the folder.
    std::filesystem::permissions(path, std::filesystem::perms::none);
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
    // Without root the current process is refused directly, and the error must be EACCES.
    if (geteuid() != 0) {
        const FileBytes result = readFileBytes(pathText(path));
        EXPECT_EQ(result.failure, ReadFailure::AccessDenied);
        EXPECT_EQ(result.error, EACCES);
        return;
    }
    // As root the check runs in a forked child whose exit status carries the result back: 100 when
    // it cannot drop privileges, 101 when the error or bytes are wrong, and otherwise the failure
    // kind as a number.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is dropped before the user, because once root is given up the process can no
        // longer change its group.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
        const FileBytes result = readFileBytes(pathText(path));
        // _exit ends the child without running exit handlers or flushing streams, so the child
        // does not run the test framework's teardown a second time.
        _exit(result.error != EACCES || !result.bytes.empty() ? 101 : static_cast<int>(result.failure));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Status 100 means the switch to the other user failed, so the test is skipped rather than
    // failed.
    if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "cannot switch to the user nobody on this machine";
    // The parent compares the exit code with AccessDenied's numeric value, so that value must fit
    // in an exit status and differ from 100 and 101.
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(ReadFailure::AccessDenied));
}

// Files whose size the system reports as 0 still have their content read.
TEST_F(TextFilesTest, ReadFileBytesReadsToTheEndWhateverTheReportedSize) {
    // /proc/self/status is reported as 0 bytes long on Linux, yet its content, such as the Name:
    // line, must still come back.
    const FileBytes status = readFileBytes(u"/proc/self/status");
    ASSERT_TRUE(status.ok()) << status.error;
    EXPECT_NE(status.bytes.find("Name:"), std::string::npos);
    // 3 MiB plus 7 bytes, with a zero byte inside, checks that a large read is complete and is not
    // cut short at the zero.
    std::string big(3 * 1024 * 1024 + 7, 'x');
    big[12345] = '\0';
    EXPECT_BYTES_EQ(readFileBytes(pathText(dir_.write("big.txt", big))).bytes, big);
}

// A tab's file that became a pipe or a device is refused at once: a pipe
// without a writer would block the open, /dev/zero would never end.
TEST_F(TextFilesTest, ReadFileBytesRefusesPipesAndDevices) {
    namespace fs = std::filesystem;
    const fs::path pipe = dir_.file("pipe");
    // The pipe is created with mode 0600, and nothing in the test ever opens it for writing.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // All three must give NotAFile and no bytes, whether the path is a pipe or a device.
    for (const fs::path& path : {pipe, fs::path("/dev/zero"), fs::path("/dev/null")}) {
        SCOPED_TRACE(path.string());
        const FileBytes result = readFileBytes(pathText(path));
        EXPECT_EQ(result.failure, ReadFailure::NotAFile);
        EXPECT_TRUE(result.bytes.empty());
    }
}

TEST_F(TextFilesTest, ReadAndDecodeFollowsTheRequestedOrDetectedEncoding) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string_view requested;
        std::u16string_view fallback;
        std::u16string_view expectedName;
        bool expectedBom;
        std::u16string expectedText;
    };
    // Each case gives the file bytes, the requested name (empty means detect) and the fallback,
    // then the name, mark flag and text expected back. A requested name wins over detection, so
    // GBK bytes read as UTF-8 come back as raw units. Under ANSI a leading UTF-8 mark is not
    // treated as a mark: it stays in the text decoded as GBK. A big5 fallback is reported as the
    // name, while the words for system default or default count as no fallback, so detection's gbk
    // stands.
    const Case cases[] = {
        {"UTF-8 with mark", hexBytes("EF BB BF E4 B8 AD 41"), u"", u"", u"UTF-8", true, u"中A"},
        {"UTF-16BE with mark", hexBytes("FE FF 4E 2D 00 41"), u"", u"", u"UTF-16BE", true, u"中A"},
        {"UTF-16LE without mark", hexBytes("41 00 2D 4E"), u"", u"", u"UTF-16", false, u"A中"},
        {"GBK detected", hexBytes("D6 D0 CE C4"), u"", u"", u"gbk", false, u"中文"},
        {"GBK re-read as UTF-8", hexBytes("D6 D0 CE C4"), u"UTF-8", u"", u"UTF-8", false,
         test::rawUnits("D6 D0 CE C4")},
        {"GBK re-read as ANSI", hexBytes("D6 D0 CE C4"), u"ANSI", u"", u"GBK", false, u"中文"},
        {"UTF-16BE re-read with mark", hexBytes("FE FF 00 41"), u"UTF-16BE", u"", u"UTF-16BE", true, u"A"},
        {"UTF-8 mark kept for ANSI", hexBytes("EF BB BF 41"), u"ANSI", u"", u"GBK", false, u"锘緼"},
        {"fallback used", hexBytes("A4 A4 A4 E5"), u"", u"big5", u"big5", false, u"中文"},
        {"system default words mean no fallback", hexBytes("D6 D0"), u"", u"系统默认", u"gbk", false, u"中"},
        {"default word means no fallback", hexBytes("D6 D0"), u"", u"默认", u"gbk", false, u"中"},
        {"zero characters are kept", std::string("a\0b\0", 4), u"UTF-8", u"", u"UTF-8", false,
         std::u16string(u"a\0b\0", 4)},
        // The odd last byte is no character; it is kept as the byte it was.
        {"odd little-endian length", hexBytes("FF FE 41 00 42"), u"", u"", u"UTF-16", true, u"A" + test::rawUnits("42")},
        {"odd big-endian length", hexBytes("FE FF 00 41 42"), u"", u"", u"UTF-16BE", true, u"A" + test::rawUnits("42")},
        {"empty file", "", u"", u"", u"gbk", false, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir_.write("case.txt", c.bytes);
        // name carries the requested encoding in and the encoding actually used out.
        std::u16string name(c.requested);
        // The flag starts at the opposite of the expected value, so the case passes only if the
        // reader writes it.
        bool hasBom = !c.expectedBom;
        std::string raw;
        // error starts as stale, so a successful read must clear it to empty rather than leave it
        // alone.
        std::string error = "stale";
        const std::u16string text = readTextFile(pathText(path), name, hasBom, &raw, c.fallback, &error);
        EXPECT_EQ(utf8FromUtf16(name), utf8FromUtf16(c.expectedName));
        EXPECT_EQ(hasBom, c.expectedBom);
        EXPECT_EQ(text, c.expectedText);
        // raw must receive the file's bytes exactly as read, mark included, whatever the decoding.
        EXPECT_BYTES_EQ(raw, c.bytes);
        EXPECT_EQ(error, "");
    }
}

TEST_F(TextFilesTest, ReadAndDecodeReportsWhatWentWrong) {
    std::u16string name;
    bool hasBom = true;
    std::string raw = "stale";
    std::string error;
    // A missing file gives empty text, a nonempty error, a false mark flag and an emptied raw
    // buffer, so values left from an earlier call do not survive a failure.
    EXPECT_EQ(readAndDecodeFile(pathText(dir_.file("missing.txt")), name, hasBom, &raw, u"", &error), "");
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(hasBom);
    EXPECT_TRUE(raw.empty());

    // An unknown charset name makes decoding fail, but raw still holds the bytes that were read
    // and the error names the charset.
    name = u"no-such-charset";
    const auto path = dir_.write("data.txt", "data");
    EXPECT_EQ(readAndDecodeFile(pathText(path), name, hasBom, &raw, u"", &error), "");
    EXPECT_NE(error.find("no-such-charset"), std::string::npos);
    EXPECT_EQ(raw, "data");

    // No path: nothing to read and nothing wrong.
    name.clear();
    // raw may be null here, and the error left by the previous failure must be reset to empty.
    EXPECT_EQ(readAndDecodeFile(u"", name, hasBom, nullptr, u"", &error), "");
    EXPECT_EQ(error, "");
}

TEST_F(TextFilesTest, WriteTextFileEncodesWithTheChosenMark) {
    // Five units, including a zero and a CR LF pair; every encoding must write both through rather
    // than stopping at the zero or converting the break.
    const std::u16string text(u"A中\0\r\n", 5);
    struct Case {
        std::u16string_view name;
        bool withBom;
        std::u16string_view nameAfter;
        const char* hex;
    };
    // Each case pairs a requested name and mark choice with the name writeTextFile stores back and
    // the exact bytes it writes. ANSI is stored as GBK under the fixture's code page, and UTF8 is
    // stored as UTF-8.
    const Case cases[] = {
        {u"ANSI", false, u"GBK", "41 D6 D0 00 0D 0A"},
        {u"ANSI", true, u"GBK", "41 D6 D0 00 0D 0A"},
        {u"gbk", false, u"gbk", "41 D6 D0 00 0D 0A"},
        {u"UTF-8", false, u"UTF-8", "41 E4 B8 AD 00 0D 0A"},
        {u"UTF8", true, u"UTF-8", "EF BB BF 41 E4 B8 AD 00 0D 0A"},
        {u"UTF-16LE", true, u"UTF-16LE", "FF FE 41 00 2D 4E 00 00 0D 00 0A 00"},
        {u"UTF-16", false, u"UTF-16", "41 00 2D 4E 00 00 0D 00 0A 00"},
        {u"UTF-16BE", true, u"UTF-16BE", "FE FF 00 41 4E 2D 00 00 00 0D 00 0A"},
        {u"big5", true, u"big5", "41 A4 A4 00 0D 0A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8FromUtf16(c.name) + (c.withBom ? " with mark" : ""));
        // The out/sub folders do not exist for the first case, so the write must create missing
        // parents; later cases overwrite the same file.
        const auto path = dir_.file("out/sub/written.txt");
        std::u16string name(c.name);
        TextWriteReport report;
        // ASSERT stops the loop on a failed write and prints the report's reason.
        ASSERT_TRUE(writeTextFile(text, pathText(path), name, c.withBom, u"", &report)) << report.reason;
        EXPECT_EQ(utf8FromUtf16(name), utf8FromUtf16(c.nameAfter));
        // Every character here exists in each target encoding, so nothing may be replaced.
        EXPECT_EQ(report.substituted, 0u);
        const std::string written = test::readAll(path);
        EXPECT_BYTES_EQ(written, hexBytes(c.hex));

        // Reading it back with the stored choice gives the same text.
        std::u16string readName = name;
        bool hasBom = false;
        EXPECT_EQ(readTextFile(pathText(path), readName, hasBom, nullptr, u""), text);
        // A mark is expected back only when one was requested and the name starts with UTF, so
        // ANSI, gbk and big5 report no mark even when withBom was true.
        EXPECT_EQ(hasBom, c.withBom && c.name.substr(0, 3) == u"UTF");
    }
}

TEST_F(TextFilesTest, WriteTextFileReportsLossAndFailure) {
    const auto path = dir_.write("kept.txt", "old bytes");
    std::u16string name = u"ANSI";
    TextWriteReport report;
    // The emoji has no GBK form, so it is written as a single question mark and counted once in
    // substituted; the write still succeeds and replaces the old bytes.
    ASSERT_TRUE(writeTextFile(u"x😀y", pathText(path), name, false, u"", &report));
    EXPECT_EQ(report.substituted, 1u);
    EXPECT_EQ(test::readAll(path), "x?y");

    // A separate folder holds a file that the failing write must leave exactly as it was.
    test::TempDir other;
    const auto untouched = other.write("kept.txt", "old bytes");
    name = u"no-such-charset";
    // An unknown charset makes the write fail with a reason, and the existing file's bytes stay
    // untouched.
    EXPECT_FALSE(writeTextFile(u"text", pathText(untouched), name, false, u"", &report));
    EXPECT_FALSE(report.reason.empty());
    EXPECT_EQ(test::readAll(untouched), "old bytes");
}

// Files with zero bytes come back byte for byte after a read and a write in
// the detected encoding.
TEST_F(TextFilesTest, FilesWithZeroBytesRoundTrip) {
    // Each file mixes zero bytes into a different encoding shape; the name and mark detected by
    // the read go straight to the write, and the bytes must match exactly.
    const std::string files[] = {
        hexBytes("EF BB BF 41 00 E4 B8 AD 00 00 0A"),
        hexBytes("FF FE 41 00 00 00 2D 4E"),
        hexBytes("FE FF 00 41 00 00 4E 2D"),
        hexBytes("41 00 00 00 42 00"),
        hexBytes("E4 B8 AD E6 96 87 00 41 00"),
        hexBytes("D6 D0 CE C4 41 00 42 00 43"),
    };
    for (const std::string& original : files) {
        // The trace shows the file's size, because the bytes themselves are not printable.
        SCOPED_TRACE(original.size());
        const auto path = dir_.write("zero.bin", original);
        std::u16string name;
        bool hasBom = false;
        std::string error;
        const std::u16string text = readTextFile(pathText(path), name, hasBom, nullptr, u"", &error);
        ASSERT_EQ(error, "");
        ASSERT_TRUE(writeTextFile(text, pathText(path), name, hasBom, u""));
        EXPECT_BYTES_EQ(test::readAll(path), original);
    }
}

// The cases show the order of choice: any CR LF pair gives Win; without one, any LF gives Unix;
// failing that, any CR gives Mac; text with no break defaults to Win.
TEST(DetectLineBreakStyle, FirstCrLfDecidesThenLfThenCr) {
    struct Case {
        std::u16string_view text;
        LineBreakStyle expected;
    };
    const Case cases[] = {
        {u"a\r\nb\nc", LineBreakStyle::Win},
        {u"a\nb\rc", LineBreakStyle::Unix},
        {u"a\rb", LineBreakStyle::Mac},
        {u"abc", LineBreakStyle::Win},
        {u"", LineBreakStyle::Win},
        {u"\r\n", LineBreakStyle::Win},
        {u"\n\r", LineBreakStyle::Unix},
        {u"\r", LineBreakStyle::Mac},
        {u"a long first line\rsecond line\n and then a pair\r\n", LineBreakStyle::Win},
        {u"0123456789abcdef\r", LineBreakStyle::Mac},
        {u"0123456\r\n", LineBreakStyle::Win},
        {u"中文中文中文中文中文\n", LineBreakStyle::Unix},
        // Units that share a byte with CR or LF are not line breaks.
        {u"\u0A0D\u0D0A\u010A\u0D00", LineBreakStyle::Win},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE takes narrow text, so each case's text is converted to UTF-8 for the
        // message.
        SCOPED_TRACE(utf8FromUtf16(c.text));
        EXPECT_EQ(detectLineBreakStyle(c.text), c.expected);
    }
}

}  // namespace
}  // namespace yunjian
