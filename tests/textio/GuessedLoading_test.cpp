// Loading bytes without a mark that are not UTF-8: the ranked guesses, a
// confident guess applied on Linux (YUNJIAN_ACP unset) and only reported
// under YUNJIAN_ACP, ASCII as UTF-8 where new text is, and the count of
// bytes that did not decode with the line of the first.
#include "textio/EditorTextLoading.h"

#include "platform/ActiveCodePage.h"
#include "support/TestSupport.h"
#include "textio/CharsetCatalogue.h"
#include "textio/CodePageConversion.h"
#include "textio/FileDetection.h"
#include "util/TextUtil.h"

#include <gtest/gtest.h>

namespace yunjian {
namespace {

using test::hexBytes;

constexpr const char* kTraditional =
    "會議紀錄：本週五下午三點在三樓會議室討論新版本的發佈計畫。\n"
    "請各位提前準備好自己負責模組的進度報告，並把遇到的問題整理成清單。\n"
    "如果不能參加，請在週四之前告訴我。謝謝大家的配合！\n";
constexpr const char* kSimplified =
    "会议纪要：本周五下午三点在三楼会议室讨论新版本的发布计划。\n"
    "请各位提前准备好自己负责模块的进度报告，并把遇到的问题整理成清单。\n";
constexpr const char* kJapanese =
    "お世話になっております。来週の打ち合わせの件でご連絡いたしました。\n"
    "資料は共有フォルダに置いてありますので、事前にご確認ください。\n";

std::string encoded(std::string_view utf8, const char* converter) {
    std::string bytes;
    EXPECT_TRUE(encodeFromUtf16(converter, utf16FromUtf8(utf8, Utf8Form::Bytes), bytes));
    return bytes;
}

// The program as on a Linux desktop: no YUNJIAN_ACP, the legacy code page
// and the UTF-8 locale as given; everything comes back afterwards.
class LinuxDefaults {
public:
    LinuxDefaults(int codePage, bool utf8Locale)
        : env_("YUNJIAN_ACP", nullptr), previousCodePage_(activeCodePage()) {
        setActiveCodePage(codePage);
        setNewTextIsUtf8(utf8Locale ? 1 : 0);
    }
    ~LinuxDefaults() {
        setActiveCodePage(previousCodePage_);
        setNewTextIsUtf8(-1);
    }

private:
    test::ScopedEnv env_;
    int previousCodePage_;
};

EditorText load(const std::string& bytes, std::u16string_view requested = {}, std::size_t pieceSize = kEditorTextPieceSize) {
    EditorText text;
    FileReadError error;
    EditorTextLoadOptions options;
    options.pieceSize = pieceSize;
    std::string utf8;
    StringSink sink(utf8);
    EXPECT_TRUE(loadBytesForEditor(bytes, requested, sink, text, error, options));
    text.utf8 = std::move(utf8);
    return text;
}

TEST(GuessedLoading, OnLinuxAConfidentGuessOtherThanTheLegacyCodePageIsWhatTheBytesAreReadIn) {
    struct Case {
        const char* name;
        int codePage;
        std::string bytes;
        std::u16string_view encoding;  // what the text is read in
        const char* text;
    };
    const Case cases[] = {
        {"Big5 in a zh_CN locale", 936, encoded(kTraditional, "windows-950"), u"Big5", kTraditional},
        {"Shift_JIS in a zh_CN locale", 936, encoded(kJapanese, "windows-932"), u"Shift_JIS", kJapanese},
        {"GBK in a C.UTF-8 locale", 1252, encoded(kSimplified, "windows-936"), u"GBK", kSimplified},
        // The legacy code page's own charset is read as "ANSI" as it was.
        {"GBK in a zh_CN locale", 936, encoded(kSimplified, "windows-936"), u"GBK", kSimplified},
        {"Big5 in a zh_TW locale", 950, encoded(kTraditional, "windows-950"), u"BIG5", kTraditional},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LinuxDefaults linux(c.codePage, true);
        // In one piece and in small pieces alike.
        for (const std::size_t pieceSize : {kEditorTextPieceSize, std::size_t(64)}) {
            const EditorText text = load(c.bytes, {}, pieceSize);
            EXPECT_EQ(utf8FromUtf16(asciiUpper(text.encodingName)), utf8FromUtf16(asciiUpper(c.encoding)));
            EXPECT_EQ(text.utf8, c.text);
            EXPECT_EQ(text.undecodableBytes, 0u);
            ASSERT_FALSE(text.guesses.empty());
            EXPECT_EQ(asciiUpper(text.guesses.front().charset), asciiUpper(c.encoding));
        }
    }
}

TEST(GuessedLoading, UnderYunjianAcpTheGuessIsOnlyReported) {
    // ctest sets YUNJIAN_ACP=936; the test says so itself too.
    const test::ScopedEnv acp("YUNJIAN_ACP", "936");
    setActiveCodePage(0);
    const std::string big5 = encoded(kTraditional, "windows-950");
    const EditorText text = load(big5);
    EXPECT_EQ(asciiUpper(text.encodingName), u"GBK");
    ASSERT_FALSE(text.guesses.empty());
    EXPECT_EQ(text.guesses.front().charset, u"Big5");
    EXPECT_TRUE(isConfidentGuess(text.guesses.front()));
    // ASCII stays ANSI, as on Windows.
    EXPECT_EQ(asciiUpper(load("plain text\r\n").encodingName), u"GBK");
    // UTF-8 has no guesses.
    EXPECT_TRUE(load("中文\n").guesses.empty());
    setActiveCodePage(0);
}

TEST(GuessedLoading, AsciiIsUtf8WhereNewTextIsUtf8) {
    {
        const LinuxDefaults linux(936, true);
        const EditorText text = load("plain text\n");
        EXPECT_EQ(text.encodingName, u"UTF-8");
        EXPECT_TRUE(text.guesses.empty());
        // ISO-2022-JP is ASCII too, with escapes: it is read as Japanese.
        const EditorText japanese = load(encoded(kJapanese, "ISO-2022-JP"));
        EXPECT_EQ(japanese.encodingName, u"ISO-2022-JP");
        EXPECT_EQ(japanese.utf8, kJapanese);
        // A terminal's colours are escapes too, of no charset; a "~{" alone
        // is not HZ.
        EXPECT_EQ(load("\x1B[31mred\x1B[0m\n").encodingName, u"UTF-8");
        EXPECT_EQ(load("x = a ~{ b\n").encodingName, u"UTF-8");
    }
    {
        // A legacy locale (zh_CN.GBK): ASCII is ANSI.
        const LinuxDefaults linux(936, false);
        EXPECT_EQ(asciiUpper(load("plain text\n").encodingName), u"GBK");
    }
}

TEST(GuessedLoading, CountsTheBytesThatDidNotDecodeAndTheLineOfTheFirst) {
    const test::ScopedEnv acp("YUNJIAN_ACP", "936");
    setActiveCodePage(0);
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string_view requested;
        std::uint64_t undecodable;
        std::uint64_t line;
    };
    const std::string utf8 = "第一行\n第二行\r\nthird " + hexBytes("FF FE") + " line\n" + hexBytes("C0") + "\n";
    const Case cases[] = {
        {"clean UTF-8", "第一行\n第二行\n", {}, 0, 0},
        {"UTF-8 with stray bytes", utf8, {}, 3, 3},
        {"UTF-8 with a mark", hexBytes("EF BB BF") + utf8, {}, 3, 3},
        {"UTF-8 asked for", utf8, u"UTF-8", 3, 3},
        {"UTF-8 ending in a cut sequence", "abc\ndef\n" + hexBytes("E4 B8"), u"UTF-8", 2, 3},
        // GBK: a lead byte before a line break does not decode.
        {"GBK with stray bytes", "\xD6\xD0\xCE\xC4\r\n\xD6\xD0\r\nx\xD6\r\n\xD6\n", {}, 2, 3},
        {"clean GBK", "\xD6\xD0\xCE\xC4\r\n", {}, 0, 0},
        {"UTF-16 with an odd last byte", hexBytes("FF FE 41 00 0A 00 42 00 0A 00 43"), {}, 1, 3},
        {"UTF-16 with an unpaired surrogate", hexBytes("FF FE 41 00 0A 00 00 D8 42 00"), {}, 2, 2},
        // A stray byte the scan judges only in a later piece, just after a
        // CR or at the very start of a piece; an overlong form, which UTF-8
        // detection lets pass, is not the first undecodable byte.
        {"stray byte between CR and LF", "hello world\r" + hexBytes("B2") + "\nplain caf" + hexBytes("C3 A9") + "\n", u"UTF-8", 1, 2},
        {"overlong form before a stray byte", hexBytes("C0 B8") + "\n" + hexBytes("AA") + "x\n", u"UTF-8", 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::size_t pieceSize : {kEditorTextPieceSize, std::size_t(5), std::size_t(1), std::size_t(2), std::size_t(3)}) {
            SCOPED_TRACE(pieceSize);
            const EditorText text = load(c.bytes, c.requested, pieceSize);
            EXPECT_EQ(text.undecodableBytes, c.undecodable);
            EXPECT_EQ(text.firstUndecodableLine, c.line);
        }
    }
    setActiveCodePage(0);
}

TEST(GuessedLoading, ReadingInACharsetThatLeavesBytesUndecodedOffersTheGuesses) {
    // GBK bytes re-read as UTF-8: the guesses name what the bytes are.
    const std::string gbk = encoded(kSimplified, "windows-936");
    const EditorText asUtf8 = load(gbk, u"UTF-8");
    EXPECT_GT(asUtf8.undecodableBytes, 0u);
    EXPECT_EQ(asUtf8.firstUndecodableLine, 1u);
    ASSERT_FALSE(asUtf8.guesses.empty());
    EXPECT_EQ(asUtf8.guesses.front().charset, u"GBK");
    // Bytes that decode have none.
    EXPECT_TRUE(load(gbk, u"GBK").guesses.empty());
}

TEST(GuessedLoading, DetectReportsWhatTheWindowReads) {
    const LinuxDefaults linux(936, true);
    test::TempDir dir;
    const auto big5 = dir.write("big5.txt", encoded(kTraditional, "windows-950"));
    const auto ascii = dir.write("ascii.txt", "plain\n");
    FileDetection detection;
    std::string error;
    ASSERT_TRUE(detectFile(big5.string(), detection, error)) << error;
    EXPECT_EQ(detection.encodingName, u"Big5");
    ASSERT_TRUE(detectFile(ascii.string(), detection, error)) << error;
    EXPECT_EQ(detection.encodingName, u"UTF-8");
    EXPECT_EQ(detection.lineBreakStyle, LineBreakStyle::Unix);
}

}  // namespace
}  // namespace yunjian
