// Converting a file in place: every kind of target, what is refused and left
// untouched, what is left alone because it is already in the target form,
// and the files a save treats with care (hard links, read-only files).
#include "textio/FileConversion.h"
#include "support/TestSupport.h"
#include "textio/ScopedCodePage.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>

namespace yunjian {
namespace {

namespace fs = std::filesystem;
using test::hexBytes;
using test::readAll;
using test::u16;

// Uses lstat, so a symbolic link is described itself rather than its target. A failed call is
// recorded as a test failure, and the zeroed struct is returned.
struct stat statOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st;
}

// Replacing the file with a new one would change the inode, and any write in place would move the
// modification or change time. Equality on all three therefore shows that the file was not touched
// at all.
bool sameInodeAndTimes(const struct stat& a, const struct stat& b) {
    return a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Gives each outcome a readable name, so EXPECT_STREQ failures print words rather than enum
// numbers. "?" covers any value outside the four cases.
const char* resultName(ConversionResult result) {
    switch (result) {
    case ConversionResult::Converted: return "converted";
    case ConversionResult::Unchanged: return "unchanged";
    case ConversionResult::Refused: return "refused";
    case ConversionResult::Failed: return "failed";
    }
    return "?";
}

// Sets only the target name and leaves line breaks, mark, dry run and lossy at their defaults. An
// empty name means the target was refused, and that is flagged as a test failure here.
ConversionRequest requestFor(const char16_t* charset) {
    ConversionRequest request;
    request.encodingName = conversionEncodingName(charset);
    EXPECT_FALSE(request.encodingName.empty()) << utf8FromUtf16(charset);
    return request;
}

TEST(FileConversion, TargetNames) {
    // Code page 936 is made active so that ANSI resolves to GBK.
    const test::ScopedCodePage codePage(936);
    struct Case {
        const char16_t* given;
        const char16_t* name;  // empty: refused
    };
    // Names are matched without regard to case and come back in one fixed spelling, and a
    // converter alias resolves to its catalogue name. Empty text, UTF-7, plain UTF-16, unknown
    // names and path-like text all give an empty name.
    const Case cases[] = {
        {u"UTF-8", u"UTF-8"},
        {u"utf-8", u"UTF-8"},
        {u"Utf-16le", u"UTF-16LE"},
        {u"UTF-16BE", u"UTF-16BE"},
        {u"ANSI", u"GBK"},
        {u"ansi", u"GBK"},
        {u"gbk", u"GBK"},
        {u"BIG5", u"Big5"},
        {u"shift_jis", u"Shift_JIS"},
        {u"windows-1251", u"windows-1251"},
        {u"koi8-r", u"KOI8-R"},
        {u"euc-kr", u"EUC-KR"},
        {u"GB18030", u"GB18030"},
        // The converter's name names the same catalogue charset.
        {u"windows-950", u"Big5"},
        {u"", u""},
        {u"UTF-7", u""},
        {u"UTF-16", u""},
        {u"latin-9000", u""},
        {u"../../etc/passwd", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8FromUtf16(c.given));
        EXPECT_EQ(conversionEncodingName(c.given), c.name);
    }
}

TEST(FileConversion, LineBreaksAllBecomeOne) {
    struct Case {
        const char* name;
        std::string text;
        LineBreakStyle style;
        std::string expected;
    };
    // CR LF counts as one break, while LF then CR counts as two. A CR just before CR LF is a break
    // of its own, so "a\r\r\nb" gives two LFs. Text without breaks, or empty text, comes back as
    // it was.
    const Case cases[] = {
        {"mixed to unix", "a\r\nb\nc\rd\r", LineBreakStyle::Unix, "a\nb\nc\nd\n"},
        {"mixed to win", "a\r\nb\nc\rd", LineBreakStyle::Win, "a\r\nb\r\nc\r\nd"},
        {"mixed to mac", "a\r\nb\nc\rd", LineBreakStyle::Mac, "a\rb\rc\rd"},
        {"LF CR is two breaks", "a\n\rb", LineBreakStyle::Win, "a\r\n\r\nb"},
        {"CR CR LF", "a\r\r\nb", LineBreakStyle::Unix, "a\n\nb"},
        {"no breaks", "abc", LineBreakStyle::Win, "abc"},
        {"empty", "", LineBreakStyle::Mac, ""},
        {"only breaks", "\r\n\n\r", LineBreakStyle::Win, "\r\n\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_BYTES_EQ(withLineBreaks(c.text, c.style), c.expected);
    }
}

// Files in every kind of encoding, converted to every kind of target: the
// bytes written are what iconv gives for the same text.
TEST(FileConversion, EveryKindOfTarget) {
    const test::ScopedCodePage codePage(936);
    test::TempDir dir;
    struct Case {
        const char* name;
        std::string before;
        const char16_t* target;
        std::optional<LineBreakStyle> lineBreaks;
        std::optional<bool> bom;
        std::string after;
        const char16_t* from;  // the encoding the file was read in
    };
    const std::string zhongWenGbk = hexBytes("D6 D0 CE C4");
    const std::string zhongWenUtf8 = "中文";
    // With bom unset, a mark the source had is kept when the target can carry one. True adds the
    // target's mark and false removes it. With lineBreaks unset, breaks stay as read, so CR LF
    // passes through the GBK-to-UTF-8 case.
    const Case cases[] = {
        {"GBK to UTF-8", zhongWenGbk + "\r\n", u"UTF-8", {}, {}, zhongWenUtf8 + "\r\n", u"gbk"},
        {"GBK to UTF-8 with a mark", zhongWenGbk + "\r\n", u"UTF-8", {}, true, hexBytes("EF BB BF") + zhongWenUtf8 + "\r\n", u"gbk"},
        {"GBK to UTF-16LE", zhongWenGbk + "\r\n", u"UTF-16LE", {}, {}, hexBytes("2D 4E 87 65 0D 00 0A 00"), u"gbk"},
        {"GBK to UTF-16BE with a mark", zhongWenGbk + "\n", u"UTF-16BE", {}, true, hexBytes("FE FF 4E 2D 65 87 00 0A"), u"gbk"},
        {"UTF-8 to ANSI", zhongWenUtf8 + "\n", u"ANSI", {}, {}, zhongWenGbk + "\n", u"UTF-8"},
        {"UTF-8 to Big5", zhongWenUtf8, u"Big5", {}, {}, hexBytes("A4 A4 A4 E5"), u"UTF-8"},
        {"UTF-8 to Shift_JIS", "日本語", u"Shift_JIS", {}, {}, hexBytes("93 FA 96 7B 8C EA"), u"UTF-8"},
        {"UTF-8 to EUC-JP", "日本", u"EUC-JP", {}, {}, hexBytes("C6 FC CB DC"), u"UTF-8"},
        {"UTF-8 to EUC-KR", "한국", u"EUC-KR", {}, {}, hexBytes("C7 D1 B1 B9"), u"UTF-8"},
        {"UTF-8 to windows-1251", "Привет", u"windows-1251", {}, {}, hexBytes("CF F0 E8 E2 E5 F2"), u"UTF-8"},
        {"UTF-8 to KOI8-R", "Мир", u"KOI8-R", {}, {}, hexBytes("ED C9 D2"), u"UTF-8"},
        {"UTF-8 to GB18030 holds an emoji", "\xF0\x9F\x98\x80", u"GB18030", {}, {}, hexBytes("94 39 FC 36"), u"UTF-8"},
        // A mark the file had stays when the target has marks, and goes
        // when it has none.
        {"UTF-16LE with a mark to UTF-8", hexBytes("FF FE 2D 4E 0A 00"), u"UTF-8", {}, {}, hexBytes("EF BB BF E4 B8 AD 0A"), u"UTF-16"},
        {"UTF-16BE with a mark to UTF-16LE", hexBytes("FE FF 4E 2D"), u"UTF-16LE", {}, {}, hexBytes("FF FE 2D 4E"), u"UTF-16BE"},
        {"UTF-8 with a mark to GBK", hexBytes("EF BB BF") + zhongWenUtf8, u"GBK", {}, {}, zhongWenGbk, u"UTF-8"},
        {"UTF-8 mark removed", hexBytes("EF BB BF") + "abc", u"UTF-8", {}, false, "abc", u"UTF-8"},
        {"UTF-16LE without a mark to UTF-8", hexBytes("41 00 0A 00"), u"UTF-8", {}, {}, "A\n", u"UTF-16"},
        // Line breaks: all of them, mixed ones included, or none.
        {"mixed breaks to unix", "a\r\nb\nc\rd", u"UTF-8", LineBreakStyle::Unix, {}, "a\nb\nc\nd", u"gbk"},
        {"mixed breaks to win", "a\r\nb\nc\rd", u"UTF-8", LineBreakStyle::Win, {}, "a\r\nb\r\nc\r\nd", u"gbk"},
        {"mixed breaks to mac in UTF-16LE", "a\r\nb\n", u"UTF-16LE", LineBreakStyle::Mac, {}, hexBytes("61 00 0D 00 62 00 0D 00"), u"gbk"},
        {"GBK breaks converted in place", zhongWenGbk + "\r\n" + zhongWenGbk, u"GBK", LineBreakStyle::Unix, {}, zhongWenGbk + "\n" + zhongWenGbk, u"gbk"},
        // Bytes GBK does not decode go back as they were into GBK itself.
        {"undecodable bytes kept in the same charset", hexBytes("D6 D0 81 20 0D 0A"), u"GBK", LineBreakStyle::Unix, {}, hexBytes("D6 D0 81 20 0A"), u"gbk"},
    };
    // Every case writes the same file name, so the previous case's output is replaced before the
    // next conversion.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.write("file.txt", c.before);
        ConversionRequest request = requestFor(c.target);
        request.lineBreaks = c.lineBreaks;
        request.bom = c.bom;
        const ConversionOutcome outcome = convertFile(u16(file), request);
        EXPECT_STREQ(resultName(outcome.result), "converted");
        // fromEncoding names the encoding the bytes were read in. Here it is GBK for ANSI-era
        // bytes and UTF-16 for a little-endian file whether or not it has a mark.
        EXPECT_EQ(outcome.fromEncoding, c.from);
        EXPECT_EQ(outcome.unwritable, 0u);
        EXPECT_BYTES_EQ(readAll(file), c.after);
    }
}

// A text the target cannot hold is refused and the file left untouched,
// with the first such character and its line; --lossy writes "?" instead.
// Bytes the source did not decode count as such characters.
TEST(FileConversion, WhatTheTargetCannotHold) {
    const test::ScopedCodePage codePage(936);
    test::TempDir dir;
    struct Case {
        const char* name;
        std::string before;
        const char16_t* target;
        std::size_t unwritable;
        std::size_t line;
        char32_t codePoint;        // 0 for a byte that did not decode
        int byte;                  // that byte
        std::string lossyAfter;    // written with --lossy
    };
    const Case cases[] = {
        {"Thai in GBK", "a\r\nb ก ข\r\n", u"GBK", 2, 2, U'ก', 0, "a\r\nb ? ?\r\n"},
        {"Chinese in windows-1251", "Мир\n中", u"windows-1251", 1, 2, U'中', 0, hexBytes("CC E8 F0 0A 3F")},
        {"an emoji in Shift_JIS", "x\ry\r\xF0\x9F\x98\x80", u"Shift_JIS", 1, 3, U'\U0001F600', 0, "x\ry\r?"},
        {"Korean in Big5", "한", u"Big5", 1, 1, U'한', 0, "?"},
        // 81 starts a GBK pair that a space cannot end.
        {"a byte GBK did not decode, to UTF-8", hexBytes("D6 D0 0A 81 20 41"), u"UTF-8", 1, 2, 0, 0x81, "中\n? A"},
        {"a byte GBK did not decode, to UTF-16LE", hexBytes("41 0A 81 20"), u"UTF-16LE", 1, 2, 0, 0x81,
         hexBytes("41 00 0A 00 3F 00 20 00")},
        {"a byte UTF-8 did not decode, to GBK", "中文中文\n" + hexBytes("FF"), u"GBK", 1, 2, 0, 0xFF,
         hexBytes("D6 D0 CE C4 D6 D0 CE C4 0A 3F")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.write("file.txt", c.before);
        // Stats the file before converting, so the check afterwards can prove that a refusal
        // neither replaced nor rewrote it.
        const struct stat before = statOf(file);
        ConversionRequest request = requestFor(c.target);
        ConversionOutcome outcome = convertFile(u16(file), request);
        EXPECT_STREQ(resultName(outcome.result), "refused");
        EXPECT_EQ(outcome.unwritable, c.unwritable);
        EXPECT_EQ(outcome.firstUnwritable.line, c.line);
        // rawByte marks an undecodable source byte, which byte then holds; otherwise codePoint
        // holds the character the target lacks.
        EXPECT_EQ(outcome.firstUnwritable.rawByte, c.codePoint == 0);
        if (c.codePoint != 0) EXPECT_EQ(outcome.firstUnwritable.codePoint, c.codePoint);
        else EXPECT_EQ(outcome.firstUnwritable.byte, c.byte);
        EXPECT_BYTES_EQ(readAll(file), c.before);
        EXPECT_TRUE(sameInodeAndTimes(statOf(file), before));

        // A dry run refuses the same way.
        request.dryRun = true;
        outcome = convertFile(u16(file), request);
        EXPECT_STREQ(resultName(outcome.result), "refused");

        // The same request is reused, so dryRun must be cleared before the lossy run. Otherwise
        // the file would stay unchanged and the lossy bytes check would fail.
        request.dryRun = false;
        request.lossy = true;
        outcome = convertFile(u16(file), request);
        EXPECT_STREQ(resultName(outcome.result), "converted");
        // A lossy conversion still reports how many characters were replaced. Each one is written
        // as a question mark in the target encoding, for example 3F 00 in UTF-16LE.
        EXPECT_EQ(outcome.unwritable, c.unwritable);
        EXPECT_BYTES_EQ(readAll(file), c.lossyAfter);
    }
}

// A file already in the target form is not written: same inode, same
// times. A dry run writes nothing either, whatever it would do.
TEST(FileConversion, UnchangedAndDryRunFilesAreNotTouched) {
    const test::ScopedCodePage codePage(936);
    test::TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        const char16_t* target;
        std::optional<LineBreakStyle> lineBreaks;
        std::optional<bool> bom;
        bool dryRun;
        const char* result;
    };
    // A conversion is unchanged when its output would equal the file's bytes. ASCII is identical
    // in UTF-8 and GBK, undecodable bytes go back as they were into the same charset, and mixed
    // breaks stay when no style is asked. A dry run reports converted yet leaves the file as it
    // was.
    const Case cases[] = {
        {"UTF-8 to UTF-8", "中文\n", u"UTF-8", {}, {}, false, "unchanged"},
        {"UTF-8 with a mark keeps it", hexBytes("EF BB BF") + "中文\n", u"utf-8", {}, {}, false, "unchanged"},
        {"ASCII is already UTF-8", "plain\r\n", u"UTF-8", {}, {}, false, "unchanged"},
        {"ASCII is already GBK", "plain\r\n", u"ANSI", {}, {}, false, "unchanged"},
        {"GBK to GBK", hexBytes("D6 D0 CE C4 0A"), u"GBK", {}, {}, false, "unchanged"},
        {"GBK with undecodable bytes to GBK", hexBytes("D6 D0 81 20 0A"), u"GBK", {}, {}, false, "unchanged"},
        {"UTF-8 with undecodable bytes to UTF-8", "中文中文" + hexBytes("FF 0A"), u"UTF-8", {}, {}, false, "unchanged"},
        {"UTF-16LE with a mark", hexBytes("FF FE 41 00 0A 00"), u"UTF-16LE", {}, {}, false, "unchanged"},
        {"already unix", "a\nb\n", u"UTF-8", LineBreakStyle::Unix, {}, false, "unchanged"},
        {"mixed breaks kept without --eol", "a\r\nb\nc\r", u"UTF-8", {}, {}, false, "unchanged"},
        {"no mark to drop", "abc", u"UTF-8", {}, false, false, "unchanged"},
        {"empty file", "", u"UTF-16BE", LineBreakStyle::Mac, {}, false, "unchanged"},
        {"dry run of GBK to UTF-8", hexBytes("D6 D0 CE C4 0A"), u"UTF-8", {}, {}, true, "converted"},
        {"dry run of line breaks", "a\r\nb\n", u"UTF-8", LineBreakStyle::Unix, {}, true, "converted"},
        {"dry run adding a mark", "abc", u"UTF-8", {}, true, true, "converted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.write("file.txt", c.bytes);
        const struct stat before = statOf(file);
        ConversionRequest request = requestFor(c.target);
        request.lineBreaks = c.lineBreaks;
        request.bom = c.bom;
        request.dryRun = c.dryRun;
        const ConversionOutcome outcome = convertFile(u16(file), request);
        EXPECT_STREQ(resultName(outcome.result), c.result);
        EXPECT_BYTES_EQ(readAll(file), c.bytes);
        EXPECT_TRUE(sameInodeAndTimes(statOf(file), before));
        // The directory must still hold only this one file, so no temporary or backup file may be
        // left behind, not even by a dry run.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }
}

// A file with several hard links is written in place: every name sees the
// new bytes. A symbolic link is followed and stays a link.
TEST(FileConversion, LinksStayLinks) {
    const test::ScopedCodePage codePage(936);
    test::TempDir dir;
    const fs::path file = dir.write("linked.txt", hexBytes("D6 D0 0D 0A"));
    // The second hard link means a save must keep the inode; replacing the file would leave
    // other-name.txt with the old bytes and would drop the link count to 1.
    fs::create_hard_link(file, dir.file("other-name.txt"));
    const ino_t inode = statOf(file).st_ino;
    ConversionOutcome outcome = convertFile(u16(file), requestFor(u"UTF-8"));
    EXPECT_STREQ(resultName(outcome.result), "converted");
    EXPECT_EQ(statOf(file).st_ino, inode);
    EXPECT_EQ(statOf(file).st_nlink, 2u);
    EXPECT_BYTES_EQ(readAll(dir.file("other-name.txt")), "中\r\n");

    const fs::path target = dir.write("target.txt", hexBytes("D6 D0"));
    // The link target is relative, so it resolves inside the temp dir. Converting through the link
    // must rewrite target.txt and leave link.txt a symbolic link.
    fs::create_symlink("target.txt", dir.file("link.txt"));
    outcome = convertFile(u16(dir.file("link.txt")), requestFor(u"UTF-16BE"));
    EXPECT_STREQ(resultName(outcome.result), "converted");
    EXPECT_TRUE(fs::is_symlink(dir.file("link.txt")));
    EXPECT_BYTES_EQ(readAll(target), hexBytes("4E 2D"));
}

TEST(FileConversion, MissingFileFailsAsARead) {
    test::TempDir dir;
    // A path that does not exist fails with a NotFound read error, and the conversion must not
    // create the file.
    const ConversionOutcome outcome = convertFile(u16(dir.file("missing.txt")), requestFor(u"UTF-8"));
    EXPECT_STREQ(resultName(outcome.result), "failed");
    EXPECT_EQ(outcome.readError.failure, ReadFailure::NotFound);
    EXPECT_FALSE(fs::exists(dir.file("missing.txt")));
}

// Root may write any file, so the read-only case runs as the user nobody,
// in a child process.
std::optional<ConversionOutcome> convertAsNobody(const fs::path& file, const ConversionRequest& request) {
    // The child reports its outcome through a pipe, because its memory is separate from the
    // parent's after fork.
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // Clears supplementary groups, then sets the group and then the user. The user comes last
        // because after it changes the process may no longer change its groups. Exit code 3 means
        // the switch failed.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(3);
        const ConversionOutcome outcome = convertFile(u16(file), request);
        // Sends the result and the write failure as two decimal integers separated by a space.
        // Only these two fields cross back.
        const std::string message = std::to_string(static_cast<int>(outcome.result)) + " " +
                                    std::to_string(static_cast<int>(outcome.written.failure));
        if (::write(fds[1], message.data(), message.size()) < 0) ::_exit(4);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string message;
    char buffer[64];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) message.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Any exit other than a normal 0 gives nullopt, so the caller reports that the child could not
    // run. That includes the codes 3 and 4 above and a crash.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    int result = 0;
    int failure = 0;
    if (std::sscanf(message.c_str(), "%d %d", &result, &failure) != 2) return std::nullopt;
    ConversionOutcome outcome;
    // Only result and written.failure are filled in; every other field keeps its default.
    outcome.result = static_cast<ConversionResult>(result);
    outcome.written.failure = static_cast<WriteFailure>(failure);
    return outcome;
}

TEST(FileConversion, ReadOnlyFileIsNotWritten) {
    // Only root can switch to another user, so any other user skips the test.
    if (::geteuid() != 0) GTEST_SKIP() << "switching to the user nobody needs root";
    const test::ScopedCodePage codePage(936);
    test::TempDir dir;
    // Opens the directory to everyone, so the child could create a temporary file there if it
    // tried. The final file count shows that none was left.
    fs::permissions(dir.path(), fs::perms::all);
    const std::string gbk = hexBytes("D6 D0 CE C4 0A");
    const fs::path file = dir.write("read-only.txt", gbk);
    // The file belongs to the child's user, but its mode grants read only, so the refusal comes
    // from the mode bits and not from ownership.
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const struct stat before = statOf(file);

    const std::optional<ConversionOutcome> outcome = convertAsNobody(file, requestFor(u"UTF-8"));
    ASSERT_TRUE(outcome) << "the child could not run as nobody";
    EXPECT_STREQ(resultName(outcome->result), "failed");
    // The write must fail with NotPermitted, and the bytes, inode and times must be as before.
    EXPECT_EQ(outcome->written.failure, WriteFailure::NotPermitted);
    EXPECT_BYTES_EQ(readAll(file), gbk);
    EXPECT_TRUE(sameInodeAndTimes(statOf(file), before));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace yunjian
