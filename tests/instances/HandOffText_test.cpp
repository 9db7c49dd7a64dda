/*
 * Tests the text helpers of the hand-off: a window handle written and read as decimal text, and a
 * list of paths joined into one text and split back. The handle and path checks run as round trips
 * as well as fixed cases, so the reader and the writer must change together. A list that CR LF
 * lines could not carry back whole is joined in a U+0000-separated form, and splitting tells the
 * two forms apart by themselves.
 */
#include "instances/HandOffText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace yunjian {
namespace {

// Leading ASCII blanks and control characters are skipped, but U+3000 is not, and only ASCII
// digits count. Reading stops at the first other character, so "4 2" gives 4. Any value outside 32
// bits gives 0 rather than wrapping: 4294967338 is 2^32 + 42 and would wrap to 42.
TEST(HandOffText, HandleText) {
    struct Case {
        const char* name;
        std::u16string text;
        int32_t handle;
    };
    const Case cases[] = {
        {"plain", u"655370", 655370},
        {"leading blanks and controls", u" \t\r\n\x01" u"42", 42},
        {"plus sign", u"+42", 42},
        {"digits up to the first other character", u"42abc", 42},
        {"trailing line break", u"42\r\n", 42},
        {"window closed", u"0", 0},
        {"negative", u"-17", -17},
        {"empty file", u"", 0},
        {"garbage", u"handle", 0},
        {"sign alone", u"-", 0},
        {"blank inside the number", u"4 2", 4},
        {"ideographic space is not skipped", u"\u300042", 0},
        {"full-width digits are not digits", u"４２", 0},
        {"largest handle", u"2147483647", 2147483647},
        {"smallest value", u"-2147483648", INT32_MIN},
        {"just beyond 32 bits", u"2147483648", 0},
        {"far beyond 32 bits names no window", u"4294967338", 0},
        {"overflow of any width", u"999999999999999999999999999999", 0},
        {"negative overflow", u"-2147483649", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseHandleText(c.text), c.handle);
    }
    // INT32_MIN is included because its magnitude, 2147483648, is one more than INT32_MAX, so it
    // is the value most likely to fail a round trip.
    for (int32_t handle : {0, 1, -1, 655370, INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(handle);
        EXPECT_EQ(parseHandleText(formatHandleText(handle)), handle);
    }
    EXPECT_EQ(formatHandleText(-5), u"-5");
}

// CR LF goes only between paths, never after the last one, and an empty list gives empty text.
TEST(HandOffText, PassingTextIsPathsJoinedWithCrLf) {
    EXPECT_EQ(joinPassingText({u"/home/a.txt", u"/home/新 建.txt"}), u"/home/a.txt\r\n/home/新 建.txt");
    EXPECT_EQ(joinPassingText({u"C:\\a.txt"}), u"C:\\a.txt");
    EXPECT_EQ(joinPassingText({}), u"");
}

// A lone CR, a lone LF and CR LF each end a line. Each line loses ASCII blanks, tabs and U+3000 at
// both ends, and lines left empty are dropped, while blanks inside a line stay.
TEST(HandOffText, SplitPassingText) {
    struct Case {
        const char* name;
        std::u16string text;
        std::vector<std::u16string> paths;
    };
    const Case cases[] = {
        {"two paths", u"C:\\a.txt\r\nD:\\b c.txt", {u"C:\\a.txt", u"D:\\b c.txt"}},
        {"lone CR and LF separate", u"a\rb\nc", {u"a", u"b", u"c"}},
        {"blank lines dropped", u"\r\n\r\na\r\n \t \r\n\r\nb\r\n", {u"a", u"b"}},
        {"trailing spaces and ideographic spaces trimmed", u"\u3000 a.txt \u3000\r\n\tb.txt\t", {u"a.txt", u"b.txt"}},
        {"inner spaces kept", u"a \u3000b", {u"a \u3000b"}},
        {"empty", u"", {}},
        {"blanks only", u" \u3000\r\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitPassingText(c.text), c.paths);
    }
}

TEST(HandOffText, EveryPathComesBack) {
    // File names on this system may hold line breaks and outer blanks; such a
    // list is passed in the U+0000-separated form and still comes back whole.
    struct Case {
        const char* name;
        std::vector<std::u16string> paths;
        bool plain;
    };
    const Case cases[] = {
        {"ordinary", {u"/a.txt", u"/文档/b c.txt"}, true},
        {"LF inside a name", {u"/tmp/one\ntwo.txt", u"/b.txt"}, false},
        {"CR LF inside a name", {u"/tmp/x\r\ny"}, false},
        {"trailing space", {u"/a.txt", u"/tmp/b.txt "}, false},
        {"ideographic space at the end", {u"/tmp/b\u3000"}, false},
        {"leading tab", {u"\t/tmp/b"}, false},
        {"a single path", {u"/tmp/x"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string text = joinPassingText(c.paths);
        // The plain CR LF form is used exactly when no U+0000 appears in the text. So a single
        // path such as "/tmp/x" is plain, and any line break or outer blank in a name switches the
        // whole list to the other form.
        EXPECT_EQ(text.find(u'\0') == std::u16string::npos, c.plain);
        EXPECT_EQ(splitPassingText(text), c.paths);
    }
    // Empty arguments are dropped in either form, as they name no file.
    EXPECT_EQ(splitPassingText(joinPassingText({u"", u"/a", u""})), (std::vector<std::u16string>{u"/a"}));
    // "/a\n" forces the U+0000 form, so this line shows that the empty arguments are dropped there
    // too.
    EXPECT_EQ(splitPassingText(joinPassingText({u"", u"/a\n", u""})), (std::vector<std::u16string>{u"/a\n"}));
}

}  // namespace
}  // namespace yunjian
