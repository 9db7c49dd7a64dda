// The find panel's search over UTF-8 bytes, the UTF-8 replace-all, the
// bounds of the regular-expression engine and the wording of its failures.
#include "find/DeelxTool.h"
#include "find/Pcre2Regex.h"
#include "find/RegexReplaceAllText.h"
#include "find/RegexFailureText.h"
#include "find/ReplaceAllPlain.h"
#include "find/TextSearch.h"
#include "util/TextUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace yunjian {
namespace {

using namespace std::string_literals;

std::string u8(std::u16string_view s) { return utf8FromUtf16(s, Utf8Form::Editor); }

std::string joined(const std::vector<std::string>& pieces) {
    std::string all;
    for (const std::string& p : pieces) all += p;
    return all;
}

// Every hit of a search run over the whole text, toward the end (each time
// from one byte past the last start) or toward the start (each time ending
// in front of the last hit's end).
std::vector<SearchHit> forwardHits(TextSearch& search, std::string_view text) {
    std::vector<SearchHit> hits;
    for (SearchHit h = search.forward(text, 0); h.found(); h = search.forward(text, static_cast<size_t>(h.start) + 1))
        hits.push_back(h);
    return hits;
}

std::vector<SearchHit> backwardHits(TextSearch& search, std::string_view text) {
    std::vector<SearchHit> hits;
    for (SearchHit h = search.backward(text, text.size()); h.found();
         h = search.backward(text, static_cast<size_t>(h.end) - 1))
        hits.insert(hits.begin(), h);
    return hits;
}

std::vector<int64_t> starts(const std::vector<SearchHit>& hits) {
    std::vector<int64_t> s;
    for (const SearchHit& h : hits) s.push_back(h.start);
    return s;
}

TEST(TextSearchTest, PlainAndWholeWordMatches) {
    struct Row {
        const char* what;
        std::u16string text, needle;
        SearchOptions options;
        std::vector<int64_t> expected;  // byte offsets of every (overlapping) match
    };
    const SearchOptions plain{false, false, false};
    const SearchOptions exact{true, false, false};
    const SearchOptions word{false, true, false};
    const std::vector<Row> rows = {
        {"case folded", u"Abc aBC abc", u"abc", plain, {0, 4, 8}},
        {"case kept", u"Abc aBC abc", u"abc", exact, {8}},
        {"folding beyond ASCII", u"ÉTÉ été", u"été", plain, {0, 6}},
        {"Kelvin sign folds to k", u"K k K", u"k", plain, {0, 2, 4}},
        {"long s after the look-behind", u"xſkyx sky", u"sky", plain, {1, 7}},
        {"overlapping", u"aaaa", u"aa", exact, {0, 1, 2}},
        {"Chinese", u"中文和中文", u"中文", plain, {0, 9}},
        {"punctuation is literal", u"a.b(c)*", u".b(c)*", exact, {1}},
        {"line breaks are literal", u"a\r\nb\nc", u"\nb", exact, {2}},
        {"NUL inside", u"a\0b\0"s, u"\0b"s, exact, {1}},
        {"empty needle", u"abc", u"", plain, {}},
        {"whole word", u"ab abc ab_ ab", u"ab", word, {0, 11}},
        {"whole word of punctuation", u"a..b . c", u".", word, {5}},
        {"whole word inside a Chinese run", u"中文字 中文", u"中文", word, {10}},
        {"whole word between Chinese and ASCII", u"x中文1 中文。", u"中文", word, {9}},
        {"whole word at the text's ends", u"ab", u"ab", word, {0}},
        {"whole word is case folded", u"AB ab", u"ab", word, {0, 3}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string text = u8(r.text);
        TextSearch search(u8(r.needle), r.options);
        ASSERT_FALSE(search.compileError().failed());
        EXPECT_EQ(starts(forwardHits(search, text)), r.expected);
        EXPECT_EQ(starts(backwardHits(search, text)), r.expected) << "searching up finds the same matches";
    }
}

TEST(TextSearchTest, AgreesWithNaiveSearchBothWays) {
    // Small alphabets make matches, overlaps and case variants frequent;
    // some texts are longer than the first windows of the upward search.
    std::mt19937 rng(7);
    const std::u16string alphabet = u"aAbB中 \n";
    for (int round = 0; round < 60; ++round) {
        std::u16string text16(round < 50 ? rng() % 60 : 70000 + rng() % 1000, u' ');
        for (auto& c : text16) c = alphabet[rng() % alphabet.size()];
        std::u16string needle16(1 + rng() % 3, u' ');
        for (auto& c : needle16) c = alphabet[rng() % 4];
        const bool matchCase = round % 2 == 0;
        const std::string text = u8(text16);
        const std::string needle = u8(needle16);
        std::vector<int64_t> expected;
        const auto fold = [&](char c) { return !matchCase && c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
        for (size_t p = 0; p + needle.size() <= text.size(); ++p) {
            size_t k = 0;
            while (k < needle.size() && fold(text[p + k]) == fold(needle[k])) ++k;
            if (k == needle.size()) expected.push_back(static_cast<int64_t>(p));
        }
        TextSearch search(needle, {matchCase, false, false});
        ASSERT_EQ(starts(forwardHits(search, text)), expected) << "round " << round;
        ASSERT_EQ(starts(backwardHits(search, text)), expected) << "round " << round;
    }
}

TEST(TextSearchTest, BoundsOfTheRange) {
    const std::string text = "abc abc abc";
    TextSearch search("abc", {true, false, false});
    EXPECT_EQ(search.forward(text, 1).start, 4);
    EXPECT_FALSE(search.forward(text, 1, 4).found()) << "a match must start before the limit";
    EXPECT_EQ(search.forward(text, 0, 1).start, 0);
    EXPECT_EQ(search.backward(text, 7).start, 4);
    EXPECT_EQ(search.backward(text, 6).start, 0) << "a match must end at or before the end";
    EXPECT_EQ(search.backward(text, 11).start, 8);
    EXPECT_FALSE(search.backward(text, 11, 9).found()) << "a match must start at or after the floor";
    EXPECT_FALSE(search.forward(text, 12).found());
    EXPECT_EQ(search.longestMatch(), 3u);
}

TEST(TextSearchTest, LongNeedlesAreSearchedByTheirBeginning) {
    // The engine takes patterns of limited size; longer needles still match.
    std::u16string block;
    for (int i = 0; i < 30000; ++i) block += static_cast<char16_t>(u'a' + i % 26);
    block += u"中END";
    const std::string text = "xx" + u8(block) + "yy" + u8(block);
    std::u16string upper = block;
    for (auto& c : upper) c = (c >= u'a' && c <= u'z') ? c - 32 : c;
    for (const bool matchCase : {true, false}) {
        SCOPED_TRACE(matchCase);
        TextSearch search(u8(matchCase ? block : upper), {matchCase, false, false});
        ASSERT_FALSE(search.compileError().failed());
        const SearchHit first = search.forward(text, 0);
        EXPECT_EQ(first.start, 2);
        EXPECT_EQ(first.end, 2 + static_cast<int64_t>(u8(block).size()));
        EXPECT_EQ(search.backward(text, text.size()).start, first.end + 2);
        EXPECT_FALSE(search.forward(text.substr(0, text.size() - 1), first.end).found()) << "the end is compared too";
    }
}

TEST(TextSearchTest, UndecodableBytesMatchOnlyAtCharacterBoundaries) {
    // 0x80 alone is a byte the edit box shows as itself; inside "中" (E4 B8 AD)
    // there is no such byte to find.
    const std::string text = "\xE4\xB8\xAD" "a\x80" "b\xB8";
    TextSearch search("\x80", {true, false, false});
    EXPECT_EQ(starts(forwardHits(search, text)), (std::vector<int64_t>{4}));
    TextSearch b8("\xB8", {false, false, false});
    EXPECT_EQ(starts(forwardHits(b8, text)), (std::vector<int64_t>{6}));
}

TEST(TextSearchTest, RegularExpressions) {
    struct Row {
        const char* what;
        std::u16string text, pattern;
        bool matchCase;
        std::vector<std::pair<int64_t, int64_t>> expected;  // successive matches toward the end
    };
    const std::vector<Row> rows = {
        {"groups and alternation", u"12-34 5-6", uR"((\d+)-(\d+))", true, {{0, 5}, {6, 9}}},
        {"\\w takes Chinese", u"ab 中文", uR"(\w+)", true, {{0, 2}, {3, 9}}},
        {"class of ASCII letters leaves Chinese", u"ab 中文", u"[a-z]+", true, {{0, 2}}},
        {"case folded", u"Ab aB", u"ab", false, {{0, 2}, {3, 5}}},
        {"case kept", u"Ab aB ab", u"ab", true, {{6, 8}}},
        {"multi-line anchors over every line end", u"a\r\nb\nc\rd", u"^\\w$", true, {{0, 1}, {3, 4}, {5, 6}, {7, 8}}},
        {"dot stops at line ends", u"ab\r\ncd", u".+", true, {{0, 2}, {4, 6}}},
        {"look-behind sees text in front", u"xa ya", u"(?<=x)a", true, {{1, 2}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string text = u8(r.text);
        TextSearch search(u8(r.pattern), {r.matchCase, false, true});
        ASSERT_FALSE(search.compileError().failed());
        std::vector<std::pair<int64_t, int64_t>> got;
        for (SearchHit h = search.forward(text, 0); h.found(); h = search.forward(text, static_cast<size_t>(h.end)))
            got.emplace_back(h.start, h.end);
        EXPECT_EQ(got, r.expected);
        if (!r.expected.empty()) {
            const SearchHit last = search.backward(text, text.size());
            EXPECT_EQ(std::make_pair(last.start, last.end), r.expected.back());
        }
    }
    TextSearch empty("x*", {true, false, true});
    EXPECT_EQ(empty.forward("ab", 1).start, 1) << "an empty match is a match";
    EXPECT_EQ(empty.forward("ab", 1).end, 1);
    TextSearch broken("(ab", {true, false, true});
    EXPECT_TRUE(broken.compileError().isCompileError());
    EXPECT_FALSE(broken.forward("(ab", 0).found());
    EXPECT_FALSE(broken.backward("(ab", 3).found());
}

// Subjects of 10 MB on one line, where a backtracking engine without
// bounds recurses once per character.
const std::string& longAbLine() {
    static const std::string s = [] {
        std::string t(10'000'000, 'a');
        for (size_t i = 1; i < t.size(); i += 2) t[i] = 'b';
        return t;
    }();
    return s;
}

TEST(RegexBoundsTest, PathologicalPatternsStopWithAnError) {
    struct Row {
        const char* pattern;
    };
    const Row rows[] = {{"(a|b)*c"}, {"(.|\\n)*x"}, {"(a|ab|b)*$x"}, {"(.*?)*x"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pattern);
        TextSearch search(r.pattern, {true, false, true});
        ASSERT_FALSE(search.compileError().failed());
        EXPECT_FALSE(search.forward(longAbLine(), 0).found());
        EXPECT_LT(search.searchError().code, 0) << "the search reports the bound it reached";
        EXPECT_FALSE(search.backward(longAbLine(), longAbLine().size()).found());
        // The regular-expression layer of UTF-16 texts has the same bounds.
        const std::u16string subject(longAbLine().begin(), longAbLine().begin() + 4'000'000);
        std::u16string* replaced = DeelxTool_ReplaceBegin(subject, utf16FromUtf8(r.pattern), u"-", 0, -1, 0);
        EXPECT_EQ(replaced, nullptr) << "no result rather than a half-replaced text";
        DeelxTool_ReplaceEnd(replaced);
    }
    // A lazy pattern over a long line is no error: the JIT stack is large enough.
    const std::string line = "<" + std::string(2'000'000, 'a') + ">";
    TextSearch lazy("<(.*?)>", {true, false, true});
    EXPECT_EQ(lazy.forward(line, 0).end, static_cast<int64_t>(line.size()));
}

// 10 MB of "a" on one line.
const std::string& longRunOfA() {
    static const std::string s(10'000'000, 'a');
    return s;
}

TEST(RegexBoundsTest, PatternsThatFailFastOverALongRunAnswer) {
    // After one failed attempt PCRE2 rules out the starts it has already
    // scanned, or finds no required character in the rest, so these walks
    // are linear: they answer instead of ending at the walk's budget.
    struct Row {
        const char* pattern;
        const char* tail;  // after the run of "a"
        int64_t start;     // of the first match, -1 for none
    };
    const Row rows[] = {
        {"a*b", "", -1},         {"a*b", "cb", 10'000'001}, {"(?i)A*B", "", -1}, {R"(\w+x)", "", -1},
        {"[a-z]+[0-9]", "", -1}, {".*x", "", -1},           {"a.*?x", "", -1},
    };
    RegexSyntax syntax;
    syntax.multiLine = true;
    syntax.timeBudget = true;
    const RegexResources resources;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pattern);
        const std::string text = longRunOfA() + r.tail;
        TextSearch search(r.pattern, {true, false, true});
        EXPECT_EQ(search.forward(text, 0).start, r.start);
        EXPECT_FALSE(search.searchError().failed()) << search.searchError().code;
        EXPECT_EQ(search.backward(text, text.size()).start, r.start);
        EXPECT_FALSE(search.searchError().failed()) << search.searchError().code;
        // The panel's replace-all walk and the UTF-16 layer's.
        const auto program = RegexProgram<char>::compile(r.pattern, syntax, true, nullptr);
        ASSERT_TRUE(program);
        std::string replaced;
        EXPECT_TRUE(regexReplace<char>(*program, text, "-", 0, -1, resources, replaced, nullptr));
        EXPECT_EQ(replaced.size(), text.size()) << "no match or one \"b\" made \"-\"";
        std::u16string wide(text.begin(), text.end());
        EXPECT_TRUE(RegexReplaceAllText(wide, utf16FromUtf8(r.pattern), u"-", true, 2));
    }
}

TEST(RegexBoundsTest, SlowFailuresAtEveryStartEndOnTheWalksBudget) {
    // Each attempt stays within the engine's own limits, but nothing rules
    // out the next start: there is one attempt per character and each runs
    // to the end of the line. Without a budget for the whole walk these take
    // hours.
    struct Row {
        const char* pattern;
        std::string text;
    };
    // Cheap attempts over 5 MB of distinct words, then costly ones.
    std::string wordsThenRun;
    for (int i = 0; wordsThenRun.size() < 5'000'000; ++i) wordsThenRun += "w" + std::to_string(i) + " ";
    wordsThenRun += longRunOfA().substr(0, 2'000'000);
    const Row rows[] = {
        {"(a|b)*[cd]", longAbLine().substr(0, 400'000)},
        {"(?:a*)*+b", longRunOfA()},
        {R"((\w+)\s+\1)", longRunOfA()},
        {R"((\w+)\s+\1)", wordsThenRun},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pattern);
        TextSearch search(r.pattern, {true, false, true});
        EXPECT_FALSE(search.forward(r.text, 0).found());
        EXPECT_EQ(search.searchError().code, -47);
        EXPECT_EQ(regexFailureText(search.searchError()), u"匹配步骤超过上限，表达式的回溯太多");
    }
    // The UTF-16 layer has the same bound and keeps the text.
    const std::u16string line(longRunOfA().begin(), longRunOfA().end());
    std::u16string text = line;
    EXPECT_FALSE(RegexReplaceAllText(text, u"(?:a*)*+b", u"-", true, 2));
    EXPECT_TRUE(text == line);
    // A pattern that names an opening verb works.
    TextSearch verb("(*CRLF)b$", {true, false, true});
    EXPECT_FALSE(verb.compileError().failed());
    EXPECT_EQ(verb.forward("ab\r\nab", 0).start, 1);
    TextSearch afterVerb("(*CRLF)(b", {true, false, true});
    EXPECT_EQ(afterVerb.compileError().offset, 9u) << "offsets count in the user's pattern";
}

// Where attempts are costly, a user's pattern is walked in windows of start
// positions. Searching from every position with a first window one code
// unit long puts a window's end at every kind of place (inside a character,
// among bytes that do not decode, between CR and LF); the matches are those
// of one whole walk.
template <typename Unit>
void expectWindowsChangeNothing(std::basic_string_view<Unit> subject, bool utf) {
    const char* const patterns[] = {"^",       "$",  R"(\s)", R"(\n)",          R"(\r)",          ".",
                                    "",        "x*", R"(\R)", R"(\b)",          R"((?<=\r)\n)", R"(\r\n|\n)",
                                    "é|z",     "$x", "(?m)^$", R"(\x{1F600})"};
    const RegexResources resources;
    for (const char* p : patterns) {
        SCOPED_TRACE(p);
        const std::u16string wide = utf16FromUtf8(p);
        std::basic_string<Unit> pattern;
        if constexpr (sizeof(Unit) == 1)
            pattern = p;
        else
            pattern = wide;
        RegexSyntax syntax;
        syntax.multiLine = true;
        const auto whole = RegexProgram<Unit>::compile(pattern, syntax, utf, nullptr);
        syntax.timeBudget = true;
        const auto windowed = RegexProgram<Unit>::compile(pattern, syntax, utf, nullptr);
        // A code point beyond U+FFFF has no code-unit form.
        ASSERT_EQ(whole == nullptr, windowed == nullptr);
        if (!whole) continue;
        const auto walk = [&](const RegexProgram<Unit>& program, size_t from) {
            RegexMatcher<Unit> m(program, subject, resources);
            if (program.syntax().timeBudget) m.startInWindows(1);
            std::vector<std::pair<size_t, size_t>> got;
            for (int rc = m.first(from); rc != 0; rc = m.next()) {
                if (rc < 0) {
                    got.emplace_back(rc, rc);
                    break;
                }
                got.emplace_back(m.start(), m.end());
            }
            return got;
        };
        for (size_t from = 0; from <= subject.size(); ++from) {
            SCOPED_TRACE(from);
            ASSERT_EQ(walk(*windowed, from), walk(*whole, from));
        }
    }
}

TEST(RegexBoundsTest, WindowsOfStartPositionsChangeNoMatch) {
    expectWindowsChangeNothing<char>("a\r\nb\xC3\xA9\r\r\n\n\xF0\x9F\x98\x80x \xFFz\xE4\xB8\r\n\xC3\xA9", true);
    expectWindowsChangeNothing<char16_t>(u"a\r\nb\u00e9\r\r\n\n\U0001F600x z\r\n\u00e9", true);
    const std::u16string loneSurrogate = u"a\r\n\xD800z\r\n\U0001F600";
    expectWindowsChangeNothing<char16_t>(loneSurrogate, false);
}

// The new text handed over in pieces is the text made at once, whatever
// the piece size and however matches and unchanged stretches fall on the
// piece ends; a stopped search or a taker that gives up ends the walk.
TEST(RegexReplaceInPiecesTest, PiecesMakeTheWholeText) {
    RegexSyntax syntax;
    syntax.multiLine = true;
    const RegexResources resources;
    std::string subject;
    for (int i = 0; i < 300; ++i) subject += "中文 " + std::to_string(i) + "-" + std::to_string(i * 7) + (i % 9 ? " " : "\r\n");
    subject += std::string(5000, 'z') + "1-2";
    struct Row {
        const char* pattern;
        const char* replacement;
    };
    const Row rows[] = {{R"((\d+)-(\d+))", "$2-$1"}, {"^", ">"}, {"z+", ""}, {"nowhere", "x"}, {"", "|"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pattern);
        const auto program = RegexProgram<char>::compile(r.pattern, syntax, true, nullptr);
        ASSERT_TRUE(program);
        std::string whole;
        ASSERT_TRUE(regexReplace<char>(*program, subject, r.replacement, 0, -1, resources, whole, nullptr));
        for (const size_t pieceBytes : {size_t{1}, size_t{7}, size_t{4096}, subject.size() * 2}) {
            SCOPED_TRACE(pieceBytes);
            std::string joined;
            size_t pieces = 0;
            size_t longest = 0;
            const std::function<bool(std::string&)> take = [&](std::string& piece) {
                ++pieces;
                longest = std::max(longest, piece.size());
                joined += piece;
                return true;
            };
            ASSERT_TRUE(regexReplaceInPieces<char>(*program, subject, r.replacement, 0, -1, resources, pieceBytes,
                                                   take, nullptr));
            EXPECT_EQ(joined, whole);
            if (pieceBytes < 5000) {
                EXPECT_GE(pieces, whole.size() / (pieceBytes + 8)) << "the text streams";
            }
            EXPECT_LE(longest, pieceBytes + 8) << "a piece ends soon after its size";
        }
    }
    // The taker gives up: the walk ends there.
    const auto digits = RegexProgram<char>::compile(R"(\d)", syntax, true, nullptr);
    size_t taken = 0;
    RegexError error;
    EXPECT_FALSE(regexReplaceInPieces<char>(
        *digits, subject, "#", 0, -1, resources, 100, [&](std::string&) { return ++taken < 3; }, &error));
    EXPECT_EQ(taken, 3u);
    EXPECT_FALSE(error.failed());
    // A search that stops part of the way through says why.
    const auto wild = RegexProgram<char>::compile(R"((\d+)-(\d+)|(a|b)*[cd])", syntax, true, nullptr);
    taken = 0;
    const std::string stops = subject + "\n" + longAbLine().substr(0, 4'000'000);
    EXPECT_FALSE(regexReplaceInPieces<char>(
        *wild, stops, "$2-$1", 0, -1, resources, 100, [&](std::string&) { return ++taken > 0; }, &error));
    EXPECT_GT(taken, 10u) << "pieces went over before the search stopped";
    EXPECT_LT(error.code, 0);
}

TEST(RegexFailureTextTest, WordsCompileErrorsAndStoppedSearches) {
    struct Row {
        std::string pattern;
        std::u16string expected;
    };
    const std::vector<Row> rows = {
        {"(ab", u"缺少右括号（第 3 个字符之后）"},
        {"ab)", u"多余的右括号（第 2 个字符之后）"},
        {"[ab", u"字符类缺少结尾的 ]（第 3 个字符之后）"},
        {"*a", u"量词前面没有可以重复的内容（表达式开头）"},
        {"a\\", u"表达式以单个反斜杠结尾（第 2 个字符之后）"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pattern);
        RegexError error;
        EXPECT_EQ(RegexProgram<char>::compile(r.pattern, {}, true, &error), nullptr);
        EXPECT_EQ(utf8FromUtf16(regexFailureText(error)), utf8FromUtf16(r.expected));
    }
    EXPECT_EQ(regexFailureText({-47, 0}), u"匹配步骤超过上限，表达式的回溯太多");
    EXPECT_EQ(regexFailureText({-63, 0}), u"匹配所需的回溯内存超过上限，表达式的回溯太多");
    RegexError rare;
    EXPECT_EQ(RegexProgram<char>::compile("(?<n>a)(?<n>b)", {}, true, &rare), nullptr);
    EXPECT_NE(regexFailureText(rare).find(u"两个分组同名"), std::u16string::npos);
}

TEST(ReplaceAllPlainUtf8Test, AgreesWithTheUtf16Replace) {
    // The UTF-8 form the panel runs on the edit box's bytes gives the text
    // and caret of the UTF-16 form, for every caret position.
    std::mt19937 rng(31);
    const std::u16string pieces[] = {u"a", u"A", u"b", u"B", u"中", u"\U0001F600", u"\r", u"\n"};
    const auto random = [&](size_t maxLength, size_t kinds) {
        std::u16string s;
        for (size_t n = rng() % (maxLength + 1); n > 0; --n) s += pieces[rng() % kinds];
        return s;
    };
    for (int round = 0; round < 400; ++round) {
        const std::u16string text = random(30, 8);
        std::u16string find = random(3, 5);
        if (find.empty()) find.push_back(u'a');
        const std::u16string with = random(3, 8);
        const bool matchCase = rng() % 2 == 0;
        const std::string text8 = u8(text);
        for (int64_t caret = -1; caret <= static_cast<int64_t>(text8.size()); ++caret) {
            if (caret >= 0 && caret < static_cast<int64_t>(text8.size()) &&
                (static_cast<unsigned char>(text8[caret]) & 0xC0) == 0x80)
                continue;  // not a character boundary
            std::u16string expected = text;
            const int64_t expectedCaret = ReplaceAllPlain(expected, find, with, matchCase, caret);
            std::vector<std::string> got;
            const int64_t gotCaret = ReplaceAllPlainUtf8(text8, u8(find), u8(with), matchCase, caret, got);
            ASSERT_EQ(joined(got), u8(expected)) << "round " << round;
            ASSERT_EQ(gotCaret, expectedCaret) << "round " << round << " caret " << caret;
        }
    }
}

TEST(ReplaceAllPlainUtf8Test, Edges) {
    struct Row {
        const char* what;
        std::string text, find, with;
        bool matchCase;
        int64_t caret;
        std::string expected;
        int64_t expectedCaret;
    };
    const std::string longFind(10000, 'q');
    const std::vector<Row> rows = {
        {"matches do not overlap", "aaa", "aa", "b", true, -1, "ba", 0},
        {"ASCII folds only", "Abc \xC3\x89t\xC3\xA9", "ABC", "x", false, 0, "x \xC3\x89t\xC3\xA9", 0},
        {"no folding of \xC3\xA9", "\xC3\x89", "\xC3\xA9", "x", false, 0, "\xC3\x89", 0},
        {"empty find", "abc", "", "x", true, 2, "abc", 2},
        {"undecodable byte only at a boundary", "\xE4\xB8\xAD\x80", "\xB8", "x", true, -1, "\xE4\xB8\xAD\x80", 0},
        {"long needle", "a" + longFind + "b" + longFind, longFind, "-", true, 10002, "a-b-", 3},
        {"long needle folded", "A" + longFind, "a" + std::string(10000, 'Q'), "-", false, -1, "-", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<std::string> out;
        EXPECT_EQ(ReplaceAllPlainUtf8(r.text, r.find, r.with, r.matchCase, r.caret, out), r.expectedCaret);
        EXPECT_EQ(joined(out), r.expected);
    }
    // A large result comes in pieces of a few MiB.
    const std::string large(10u << 20, 'a');
    std::vector<std::string> pieces;
    ReplaceAllPlainUtf8(large, "a", "bc", true, -1, pieces);
    EXPECT_GT(pieces.size(), 4u);
    const std::string all = joined(pieces);
    ASSERT_EQ(all.size(), 20u << 20);
    EXPECT_EQ(all.find_first_not_of("bc"), std::string::npos);
    EXPECT_EQ(all.substr(all.size() - 4), "bcbc");
}

}  // namespace
}  // namespace yunjian
