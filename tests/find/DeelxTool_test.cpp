/*
 * Tests the regular-expression functions named DeelxTool_* and the class
 * QiYunZhengZeBiaoDaShiDeelxLei against tables of subjects, patterns and expected results.
 * Replacement goes through DeelxTool_ReplaceBegin, whose result pointer is read and then handed
 * back to DeelxTool_ReplaceEnd; a null result stands for a pattern that does not compile. Matching
 * creates an engine, gets a match state from DeelxTool_Match, steps it with DeelxTool_MatchNext
 * while DeelxTool_IsMatch is non-zero, reads the whole and group texts, and destroys the engine
 * last. The class tests cover FindAllMatches with its Results, IsMatch, and the static Replace.
 */
#include "find/QiYunZhengZeBiaoDaShiDeelxLei.h"
#include "find/DeelxTool.h"
#include "util/TextUtil.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace yunjian {
namespace {

std::string show(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c >= 0x20 && c < 0x7F) out.push_back(static_cast<char>(c));
        else {
            // The escape is six characters plus the terminator, and four hex digits cover any
            // char16_t, so twelve bytes leave room to spare.
            char buf[12];
            snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out;
}

// Gives nullopt when DeelxTool_ReplaceBegin returns null, which the rows expect for invalid
// patterns. Otherwise the text is copied out before the pointer goes to DeelxTool_ReplaceEnd and
// is not read again.
std::optional<std::u16string> replace(std::u16string_view subject, std::u16string_view pattern,
                                      std::u16string_view replacement, int start, int count, int flags) {
    std::u16string* r = DeelxTool_ReplaceBegin(subject, pattern, replacement, start, count, flags);
    if (!r) return std::nullopt;
    std::u16string copy = *r;
    DeelxTool_ReplaceEnd(r);
    return copy;
}

TEST(DeelxToolTest, ReplaceTable) {
    using namespace std::string_literals;
    // start is an offset into subject; count caps the number of replacements, with -1 replacing
    // all. In flags the rows use 8 for ignore case and 2 for multi-line, so 10 sets both. An empty
    // expected means the call must fail.
    struct Row {
        const char* what;
        std::u16string subject, pattern, replacement;
        int start, count, flags;
        std::optional<std::u16string> expected;
    };
    // Some rows worked through: x* over abc matches empty before each letter and at the end,
    // giving -a-b-c-. In baaa, the empty match right after aaa still counts, giving -b--. $10 with
    // one group is $1 followed by a literal 0, giving ab0.
    const std::vector<Row> rows = {
        {"negative lookbehind", u"a-1 2-3", uR"((?<!\d)\-\d)", u"N", 0, -1, 0, u"aN 2-3"},
        {"positive lookbehind sees text before start", u"xa ya", u"(?<=x)a", u"b", 1, -1, 0, u"xb ya"},
        {"negative lookahead", u"ab ac", u"a(?!b)", u"X", 0, -1, 0, u"ab Xc"},
        {"lazy quantifier", u"<a><b>", u"<.*?>", u"X", 0, -1, 0, u"XX"},
        {"greedy quantifier", u"<a><b>", u"<.*>", u"X", 0, -1, 0, u"X"},
        {"group references", u"12-34 5-6", uR"((\d+)-(\d+))", u"$2-$1", 0, -1, 0, u"34-12 6-5"},
        {"whole match $0", u"ab", u"b", u"[$0]", 0, -1, 0, u"a[b]"},
        {"$$ is a dollar", u"ab", u"b", u"$$1", 0, -1, 0, u"a$1"},
        {"unknown group stays literal", u"ab", u"b", u"US$5", 0, -1, 0, u"aUS$5"},
        {"$10 with one group", u"ab", u"(b)", u"$10", 0, -1, 0, u"ab0"},
        {"two-digit group", u"abcdefghijk", u"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", u"$11$10", 0, -1, 0, u"kj"},
        {"named and braced groups", u"ab", u"(?<x>b)", u"${x}${1}${9}", 0, -1, 0, u"abb${9}"},
        {"dollar at end", u"ab", u"b", u"$", 0, -1, 0, u"a$"},
        {"group that took no part is empty", u"b", u"(a)|(b)", u"[$1|$2]", 0, -1, 0, u"[|b]"},
        {"case sensitive by default", u"Abc abc", u"abc", u"X", 0, -1, 0, u"Abc X"},
        {"ignore case", u"Abc abc ABC", u"abc", u"X", 0, -1, 8, u"X X X"},
        {"ignore case beyond ASCII", u"\u00C9t\u00E9", u"\u00E9T\u00C9", u"x", 0, -1, 8, u"x"},
        {"single line caret", u"a\nb", u"^", u">", 0, -1, 0, u">a\nb"},
        {"multi-line caret", u"a\nb\rc\r\nd", u"^", u">", 0, -1, 2, u">a\n>b\r>c\r\n>d"},
        {"multi-line dollar keeps CR LF whole", u"a\r\nb", u"$", u"|", 0, -1, 2, u"a|\r\nb|"},
        {"multi-line and ignore case", u"a\nb", u"^B", u"X", 0, -1, 10, u"a\nX"},
        {"multi-line only", u"a\nb", u"^B", u"X", 0, -1, 2, u"a\nb"},
        {"dot does not eat CR", u"ab\r\ncd", u".+", u"x", 0, -1, 0, u"x\r\nx"},
        {"invalid pattern", u"ab", u"(", u"x", 0, -1, 0, std::nullopt},
        {"invalid class", u"ab", u"[a", u"x", 0, -1, 0, std::nullopt},
        {"empty matches between characters", u"abc", u"x*", u"-", 0, -1, 0, u"-a-b-c-"},
        {"empty match after a non-empty one", u"baaa", u"a*", u"-", 0, -1, 0, u"-b--"},
        {"empty matches skip CR LF", u"a\r\nb", u"x*", u"-", 0, -1, 0, u"-a-\r\n-b-"},
        {"empty subject", u"", u"x*", u"-", 0, -1, 0, u"-"},
        {"NUL in subject and pattern", u"a\0b\0c"s, u"b\0"s, u"|", 0, -1, 0, u"a\0|c"s},
        {"NUL by escape", u"a\0b"s, uR"(\x00)", u"|", 0, -1, 0, u"a|b"},
        {"NUL in replacement", u"ab", u"b", u"\0"s, 0, -1, 0, u"a\0"s},
        {"count limits replacements", u"aaa", u"a", u"b", 0, 2, 0, u"bba"},
        {"count zero replaces nothing", u"aaa", u"a", u"b", 0, 0, 0, u"aaa"},
        {"start offset", u"aaa", u"a", u"b", 1, -1, 0, u"abb"},
        {"start behind the end", u"ab", u"a", u"x", 5, -1, 0, u"ab"},
        {"negative start counts from 0", u"ab", u"a", u"x", -3, -1, 0, u"xb"},
        {"lone surrogates kept", u"\xD800" u"a\xDC00", u"a", u"b", 0, -1, 0, u"\xD800" u"b\xDC00"},
        {"lone surrogate matched by dot", u"\xDC00", u".", u"x", 0, -1, 0, u"x"},
        {"lone surrogate in pattern", u"\xD800\xD800", u"\xD800", u"x", 0, -1, 0, u"xx"},
        {"surrogate pair is one character", u"\U0001F600", u".", u"x", 0, -1, 0, u"x"},
        {"empty matches keep surrogate pairs whole", u"\U0001F600", u"", u"-", 0, -1, 0, u"-\U0001F600-"},
        {"Chinese text", u"中文ABC中", u"abc", u"文", 0, -1, 8, u"中文文中"},
        {"line-break normalising pattern", u"a\rb\nc\r\nd\n\r", uR"(\r(?!\n)|(?<!\r)\n)", u"\r\n", 0, -1, 0,
         u"a\r\nb\r\nc\r\nd\r\n\r\n"},
        {"word class inside brackets", uR"([\w.]+)", uR"(((?<!\\)\[.*?)\\w(.*?(?<!\\)\]))",
         u"$1a-z0-9A-Z_$2", 0, -1, 0, u"[a-z0-9A-Z_.]+"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const auto got = replace(r.subject, r.pattern, r.replacement, r.start, r.count, r.flags);
        // Presence is asserted first, so a row that expects failure never dereferences an empty
        // optional.
        ASSERT_EQ(got.has_value(), r.expected.has_value());
        if (got) {
            // Comparing the shown forms makes a mismatch print control characters, NUL and
            // surrogates as escapes.
            EXPECT_EQ(show(*got), show(*r.expected));
        }
    }
}

TEST(DeelxToolTest, MatchWalkAndGroups) {
    DeelxEngine* engine = DeelxTool_Create();
    // The subject is a temporary: the match state must hold its own copy.
    DeelxMatch* m = DeelxTool_Match(engine, std::u16string(u"k1=v1;k22=v22"), uR"((\w+)=(\w+))", 0);
    // The count includes the whole match as group 0, so two parenthesised groups give 3.
    EXPECT_EQ(DeelxTool_GetGroupCount(engine), 3);
    std::vector<std::u16string> seen;
    for (; DeelxTool_IsMatch(m); DeelxTool_MatchNext(m)) {
        // Group 3 does not exist in this pattern, and the expected rows show it reads as empty
        // text.
        seen.push_back(DeelxTool_GetMatchText(m) + u"|" + DeelxTool_GetGrounpText(m, 1) + u"|" +
                       DeelxTool_GetGrounpText(m, 2) + u"|" + DeelxTool_GetGrounpText(m, 3));
    }
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"k1=v1|k1|v1|", u"k22=v22|k22|v22|"}));
    DeelxTool_MatchNext(m);  // past the end stays without a match
    EXPECT_EQ(DeelxTool_IsMatch(m), 0);
    EXPECT_EQ(DeelxTool_GetMatchText(m), u"");

    // The second DeelxTool_Match call on the same engine returns a fresh state. Start 2 begins at
    // the second X, so only one match is found.
    m = DeelxTool_Match(engine, u"aXbX", u"X", 2);
    ASSERT_NE(DeelxTool_IsMatch(m), 0);
    DeelxTool_MatchNext(m);
    EXPECT_EQ(DeelxTool_IsMatch(m), 0) << "a start offset skips the first X";

    // A pattern that does not compile yields a state without a match and resets the engine's group
    // count to 0.
    m = DeelxTool_Match(engine, u"abc", u"(", 0);
    EXPECT_EQ(DeelxTool_IsMatch(m), 0);
    EXPECT_EQ(DeelxTool_GetGroupCount(engine), 0);
    EXPECT_EQ(DeelxTool_IsMatch(nullptr), 0);
    DeelxTool_Destory(engine);
}

TEST(DeelxToolTest, LazyPatternOverLongLineDoesNotFail) {
    // Deep backtracking over a long line exceeds the default JIT stack.
    std::u16string text = u"<" + std::u16string(200000, u'a') + u">";
    const auto got = replace(text, u"<(.*?)>", u"[$1]", 0, -1, 0);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->size(), text.size());
    EXPECT_EQ(got->front(), u'[');
}

TEST(DeelxClassTest, FindAllMatchesOnCalculatorPatterns) {
    // The minus counts as a sign only when no digit comes before it. So in 2*-3 the -3 is one
    // number, while in 1-2 the minus is skipped and 1 and 2 match apart.
    const std::u16string number = uR"(((?<!\d)\-[\d\.]+|[\d\.]+))";
    struct Row {
        std::u16string text, pattern;
        std::vector<std::vector<std::u16string>> expected;  // whole match, then groups
    };
    // In -1--2.5 the first minus starts the text and the third is preceded by a minus, not a
    // digit, so both are signs. The result is -1 and -2.5.
    const std::vector<Row> rows = {
        {u"2*-3+4/2", number + uR"((\*|\/))" + number, {{u"2*-3", u"2", u"*", u"-3"}, {u"4/2", u"4", u"/", u"2"}}},
        {u"1-2", number, {{u"1", u"1"}, {u"2", u"2"}}},
        {u"-1--2.5", number, {{u"-1", u"-1"}, {u"-2.5", u"-2.5"}}},
        {u"3^2&1", number + uR"((\^|\&))" + number, {{u"3^2", u"3", u"^", u"2"}}},
        {u"1+2 元", uR"([^\d\.\+\-\*\/%\\\^\&\(\)\s\=]+)", {{u"元"}}},
        {u"(1+2)", uR"(\d)", {{u"1"}, {u"2"}}},
        {u"abc", uR"(\d)", {}},
        {u"ab", u"x*", {{u""}, {u""}, {u""}}},
        {u"b", u"(a)|(b)", {{u"b", u"", u"b"}}},
    };
    // One object serves every row, so each FindAllMatches call must replace the previous row's
    // Results.
    QiYunZhengZeBiaoDaShiDeelxLei re;
    for (const Row& r : rows) {
        SCOPED_TRACE(show(r.text) + " ~ " + show(r.pattern));
        // FindAllMatches returns the number of matches. Each entry in Results holds the whole text
        // and then one string per group; a group that took no part reads as empty.
        ASSERT_EQ(re.FindAllMatches(r.text, r.pattern), static_cast<int>(r.expected.size()));
        for (size_t i = 0; i < r.expected.size(); ++i) {
            std::vector<std::u16string> got{re.Results()[i].text};
            got.insert(got.end(), re.Results()[i].groups.begin(), re.Results()[i].groups.end());
            EXPECT_EQ(got, r.expected[i]);
        }
    }
    EXPECT_EQ(re.FindAllMatches(u"12", u"(\\d"), 0);
    EXPECT_TRUE(re.Results().empty()) << "an invalid pattern clears the previous results";
    EXPECT_TRUE(re.IsMatch(u"a1", uR"(\d)"));
    EXPECT_FALSE(re.IsMatch(u"ab", uR"(\d)"));
    EXPECT_FALSE(re.IsMatch(u"ab", u"["));
}

TEST(DeelxClassTest, ReplaceKeepsTextWithoutResult) {
    std::u16string text = u"12-34";
    // The static Replace returns whether the pattern compiled. On failure it leaves the text as it
    // was, instead of emptying it.
    EXPECT_TRUE(QiYunZhengZeBiaoDaShiDeelxLei::Replace(text, uR"((\d+)-(\d+))", u"$2-$1"));
    EXPECT_EQ(text, u"34-12");
    EXPECT_FALSE(QiYunZhengZeBiaoDaShiDeelxLei::Replace(text, u"(", u"x"));
    EXPECT_EQ(text, u"34-12");
}

}  // namespace
}  // namespace yunjian
