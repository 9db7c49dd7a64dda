/*
 * Checks the editor's find and replace routines on UTF-16 text: the QiYunKuaiSuXinZhaoWenBenLei
 * search, ReplaceAllPlain with its caret shift, line-break conversion and normalising, the \w
 * rewrite and the regex replace-all. Randomised tests build texts with randomText and compare each
 * routine with a slow reference, naiveFind or naiveReplaceAll. Table tests pin down edge cases.
 * Every search calls Prepare with the text and the folding flag before calling FindFrom with a
 * needle and a start. Fixed seeds make every random run repeat exactly.
 */
#include "find/ConvertLineBreaks.h"
#include "find/QiYunKuaiSuXinZhaoWenBenLei.h"
#include "find/RegexReplaceAllText.h"
#include "find/ReplaceAllPlain.h"
#include "find/RewriteWordClass.h"
#include "textio/NormalizeLineBreaks.h"
#include "util/TextUtil.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace yunjian {
namespace {

// Folds only ASCII capitals, by adding 32 (for example 'A' 65 becomes 'a' 97). Every other unit,
// including non-ASCII letters, stays as it is.
char16_t fold(char16_t c) { return (c >= u'A' && c <= u'Z') ? c + 32 : c; }

// The first occurrence at or after start, compared position by position.
int64_t naiveFind(std::u16string_view text, std::u16string_view needle, int64_t start, bool folding) {
    // The reference treats an empty needle as no match, so FindFrom must return -1 for it too.
    if (needle.empty()) return -1;
    // A negative start is clamped to 0. The loop ends once the needle no longer fits, so any start
    // past size minus needle length gives -1.
    for (int64_t p = std::max<int64_t>(start, 0); p + static_cast<int64_t>(needle.size()) <= static_cast<int64_t>(text.size()); ++p) {
        size_t k = 0;
        while (k < needle.size() && (folding ? fold(text[p + k]) == fold(needle[k]) : text[p + k] == needle[k])) ++k;
        if (k == needle.size()) return p;
    }
    return -1;
}

// Small alphabets make matches, near-misses and case variants frequent.
std::u16string randomText(std::mt19937& rng, size_t maxLength) {
    // The final 0 is an element of the alphabet, not a terminator, so NUL units appear in the
    // texts along with CR and LF.
    static const char16_t alphabet[] = {u'a', u'A', u'b', u'B', u'z', u'Z', u'@', u'[', u'中', 0xD83D, 0xDE00, u'\r', u'\n', 0};
    std::uniform_int_distribution<size_t> len(0, maxLength);
    // The upper bound is the element count minus one, so every entry, the trailing 0 included, can
    // be picked.
    std::uniform_int_distribution<size_t> pick(0, sizeof alphabet / sizeof alphabet[0] - 1);
    // The length is drawn from 0 to maxLength inclusive, so empty texts are tested as well.
    std::u16string s(len(rng), u' ');
    for (auto& c : s) c = alphabet[pick(rng)];
    return s;
}

TEST(FastSearchTest, AgreesWithNaiveSearchAtEveryStart) {
    std::mt19937 rng(20241213);
    QiYunKuaiSuXinZhaoWenBenLei finder;
    for (int round = 0; round < 1500; ++round) {
        // The first 1000 rounds use texts of up to 40 units and the rest up to 300.
        const std::u16string text = randomText(rng, round < 1000 ? 40 : 300);
        // Needles cut from the text hit; random ones mostly miss.
        std::u16string needle = randomText(rng, 4);
        if (round % 2 == 0 && !text.empty()) {
            const size_t at = rng() % text.size();
            // substr clamps the length at the text's end, so a cut needle has 1 to 12 units and is
            // shorter near the end.
            needle = text.substr(at, 1 + rng() % 12);
            // Every fourth round upper-cases the cut needle, so it still matches with folding on
            // but may miss without it.
            if (round % 4 == 0)
                for (auto& c : needle) c = (c >= u'a' && c <= u'z') ? c - 32 : c;
        }
        // Folding is a Prepare argument, not a FindFrom one, so the text is prepared again for
        // each mode.
        for (int folding = 0; folding <= 1; ++folding) {
            finder.Prepare(text, folding);
            // Starts of -1 and size+1 check the clamping below zero and the handling past the end.
            for (int64_t start = -1; start <= static_cast<int64_t>(text.size()) + 1; ++start) {
                const int64_t expected = naiveFind(text, needle, start, folding);
                const int64_t got = finder.FindFrom(needle, start);
                // FAIL is fatal and returns from the test, so only the first mismatch is reported.
                if (got != expected) {
                    FAIL() << "round " << round << " fold " << folding << " start " << start << " text "
                           << utf8FromUtf16(text) << " needle " << utf8FromUtf16(needle) << ": got " << got
                           << ", expected " << expected;
                }
            }
        }
    }
}

TEST(FastSearchTest, CaseRulesAndEdges) {
    struct Row {
        const char* what;
        std::u16string text, needle;
        int fold;
        int64_t start, expected;
    };
    // In the neighbours row, adding 32 to '@' and '[' would give '`' and '{', a false match at 0.
    // The expected 2 shows that only A-Z fold.
    const std::vector<Row> rows = {
        {"folded needle finds lower case", u"xxabc", u"ABC", 1, 0, 2},
        {"folded text matches lower needle", u"xxABC", u"abc", 1, 0, 2},
        {"without fold case matters", u"ABCabc", u"abc", 0, 0, 3},
        {"only ASCII folds", u"\u00C9\u00E9", u"\u00E9", 1, 0, 1},
        {"fold leaves neighbours of A-Z alone", u"@[`{", u"`{", 1, 0, 2},
        {"needle longer than text", u"ab", u"abc", 0, 0, -1},
        {"empty needle", u"ab", u"", 0, 0, -1},
        {"start behind the last fit", u"abab", u"ab", 0, 3, -1},
        {"start on a match", u"abab", u"ab", 0, 2, 2},
        {"NUL is an ordinary unit", std::u16string(u"a\0b", 3), std::u16string(u"\0b", 2), 0, 0, 1},
        {"long needle folded", std::u16string(100, u'a') + u"B", std::u16string(100, u'A') + u"b", 1, 0, 0},
    };
    // One finder serves every row, and each Prepare replaces the text it searches.
    QiYunKuaiSuXinZhaoWenBenLei finder;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        finder.Prepare(r.text, r.fold);
        EXPECT_EQ(finder.FindFrom(r.needle, r.start), r.expected);
    }
}

// Replace-all as stated: non-overlapping matches left to right, the caret
// moved by the byte difference of every match that starts in front of it.
std::u16string naiveReplaceAll(std::u16string_view text, std::u16string_view find, std::u16string_view rep,
                               bool matchCase) {
    // Builds only the new text; no caret is computed here.
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        // Cutting the text to i plus the find length lets naiveFind test only position i. For
        // example, "aaa" with "aa" matches at 0, then at i=2 the needle no longer fits, giving
        // "ba". An empty find never matches, so the text is copied unchanged.
        if (!find.empty() && naiveFind(text.substr(0, i + find.size()), find, i, !matchCase) == static_cast<int64_t>(i)) {
            out.append(rep);
            // Skipping the whole match keeps matches from overlapping.
            i += find.size();
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

TEST(ReplaceAllPlainTest, AgreesWithNaiveReplace) {
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        const std::u16string text = randomText(rng, 60);
        std::u16string find = randomText(rng, 3);
        // On even rounds the find string is cut from the text, 1 to 3 units long, so it is sure to
        // occur.
        if (round % 2 == 0 && !text.empty()) find = text.substr(rng() % text.size(), 1 + rng() % 3);
        const std::u16string rep = randomText(rng, 4);
        // Every third round is case-insensitive.
        const bool matchCase = round % 3 != 0;
        std::u16string got = text;
        ReplaceAllPlain(got, find, rep, matchCase, -1);
        ASSERT_EQ(got, naiveReplaceAll(text, find, rep, matchCase))
            << "text " << utf8FromUtf16(text) << " find " << utf8FromUtf16(find);
    }
}

TEST(ReplaceAllPlainTest, TextAndCaret) {
    struct Row {
        const char* what;
        std::u16string text, find, rep;
        bool matchCase;
        int64_t caret;
        std::u16string expectedText;
        int64_t expectedCaret;
    };
    // Carets count UTF-8 bytes, and a caret of -1 comes back as 0. In "中a中b" the end is byte 8
    // (3+1+3+1). Each "中" becoming "x" removes 2 bytes, so two matches in front give 4. A caret
    // inside a match moves to just after that match's replacement.
    const std::vector<Row> rows = {
        {"matches do not overlap", u"aaa", u"aa", u"b", true, -1, u"ba", 0},
        {"case insensitive", u"Abc abc", u"abc", u"x", false, -1, u"x x", 0},
        {"case sensitive", u"Abc abc", u"abc", u"x", true, -1, u"Abc x", 0},
        {"empty find keeps text and caret", u"abc", u"", u"x", true, 2, u"abc", 2},
        {"no match keeps caret", u"abc", u"q", u"x", true, 2, u"abc", 2},
        {"caret behind two 3-byte matches", u"中a中b", u"中", u"x", true, 8, u"xaxb", 4},
        {"caret at 0 stays", u"中a中b", u"中", u"x", true, 0, u"xaxb", 0},
        {"caret between matches", u"中a中b", u"中", u"x", true, 4, u"xaxb", 2},
        {"caret at a match end", u"abcabc", u"abc", u"x", true, 3, u"xx", 1},
        {"caret inside a match goes after its replacement", u"abcabc", u"abc", u"x", true, 4, u"xx", 2},
        {"caret inside a match never goes negative", u"abc", u"abc", u"", true, 1, u"", 0},
        {"growing replacement", u"a-a", u"a", u"中", true, 3, u"中-中", 7},
        {"emoji counts four bytes", u"\U0001F600a\U0001F600", u"a", u"", true, 9, u"\U0001F600\U0001F600", 8},
        {"empty replacement", u"xaxa", u"a", u"", true, -1, u"xx", 0},
        {"multi-line find", u"a\nb\nc", u"\nb", u"B", true, -1, u"aB\nc", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::u16string text = r.text;
        // ReplaceAllPlain edits the text in place and returns the moved caret.
        EXPECT_EQ(ReplaceAllPlain(text, r.find, r.rep, r.matchCase, r.caret), r.expectedCaret);
        EXPECT_EQ(utf8FromUtf16(text), utf8FromUtf16(r.expectedText));
    }
}

TEST(ReplaceAllPlainTest, CaretAgreesWithUtf8Offsets) {
    // The caret in front of the k-th match of the old text must land in front
    // of the k-th replacement in the new text.
    std::mt19937 rng(99);
    for (int round = 0; round < 500; ++round) {
        std::u16string text = randomText(rng, 40);
        // An empty text is skipped because the position and match picks below take a remainder
        // modulo the size.
        if (text.empty()) continue;
        const std::u16string find = text.substr(rng() % text.size(), 1);
        const std::u16string rep = randomText(rng, 3);
        QiYunKuaiSuXinZhaoWenBenLei finder;
        finder.Prepare(text, 1);
        std::vector<int64_t> oldStarts;
        // The find string is one unit long, so the matches found from at+1 never overlap and are
        // exactly the matches the replace visits.
        for (int64_t at = finder.FindFrom(find, 0); at >= 0; at = finder.FindFrom(find, at + 1)) oldStarts.push_back(at);
        // The list is never empty, because the find string was cut from the text itself.
        const size_t k = rng() % oldStarts.size();
        const int64_t caret = utf8Length(std::u16string_view(text).substr(0, oldStarts[k]));
        std::u16string replaced = text;
        const int64_t moved = ReplaceAllPlain(replaced, find, rep, false, caret);
        // Each of the k matches in front shifts the caret by the byte difference. For example,
        // with k=2 and "中" (3 bytes) replaced by "x" (1 byte), the caret moves back 4 bytes.
        const int64_t expected = utf8Length(std::u16string_view(text).substr(0, oldStarts[k])) +
                                 static_cast<int64_t>(k) * (utf8Length(rep) - utf8Length(find));
        ASSERT_EQ(moved, expected) << utf8FromUtf16(text);
    }
}

TEST(ConvertLineBreaksTest, Modes) {
    struct Row {
        int mode;
        std::u16string text, expected;
    };
    // Mode 0 keeps the breaks, 1 turns every break into CR and 2 into LF, and an unknown mode such
    // as 7 changes nothing. A CR LF pair counts as one break, so "\n\r\n\r\r\n" gives four CRs.
    const std::vector<Row> rows = {
        {0, u"a\r\nb\nc\rd", u"a\r\nb\nc\rd"},
        {1, u"a\r\nb\nc\rd", u"a\rb\rc\rd"},
        {2, u"a\r\nb\nc\rd", u"a\nb\nc\nd"},
        {1, u"\n\r\n\r\r\n", u"\r\r\r\r"},
        {2, u"\r\r\n\n\r", u"\n\n\n\n"},
        {7, u"a\r\n", u"a\r\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mode);
        EXPECT_EQ(ConvertLineBreaks(r.text, r.mode), r.expected);
    }
}

TEST(RewriteWordClassTest, Rewrites) {
    struct Row {
        std::u16string text, expected;
    };
    // A \w on its own becomes a bracketed class, while one inside a class is expanded in place.
    // \W, \d and the escaped brackets stay as they are.
    const std::vector<Row> rows = {
        {uR"([\w.]+)", u"[a-z0-9A-Z_.]+"},
        {uR"(\w+)", u"[a-z0-9A-Z_]+"},
        {uR"(\w+@[\w.]+)", u"[a-z0-9A-Z_]+@[a-z0-9A-Z_.]+"},
        {uR"(\W\d)", uR"(\W\d)"},
        {uR"(\[\w\])", uR"(\[[a-z0-9A-Z_]\])"},
        {u"plain", u"plain"},
    };
    for (const Row& r : rows) {
        std::u16string text = r.text;
        RewriteWordClass(text);
        EXPECT_EQ(utf8FromUtf16(text), utf8FromUtf16(r.expected)) << utf8FromUtf16(r.text);
    }
}

TEST(NormalizeLineBreaksTest, LoneBreaksTakeTheLineBreakText) {
    struct Row {
        std::u16string text, lineBreak, expected;
    };
    // Only a lone CR or LF takes the line-break text; CR LF pairs stay. So "\r\r\n\n" with LF
    // gives "\n\r\n\n", and "\n\r" is two lone breaks, not a pair.
    const std::vector<Row> rows = {
        {u"a\rb\nc\r\nd", u"\r\n", u"a\r\nb\r\nc\r\nd"},
        {u"a\rb\nc\r\nd", u"\n", u"a\nb\nc\r\nd"},
        {u"a\rb\nc\r\nd", u"\r", u"a\rb\rc\r\nd"},
        {u"\n\r", u"\r\n", u"\r\n\r\n"},
        {u"\r\r\n\n", u"\n", u"\n\r\n\n"},
        {std::u16string(u"\0\n\xD800", 3), u"\r\n", std::u16string(u"\0\r\n\xD800", 4)},
        {u"", u"\r\n", u""},
    };
    for (const Row& r : rows) {
        std::u16string once = r.text;
        // The call returns true in every row, the empty text included.
        ASSERT_TRUE(normalizeLineBreaks(once, r.lineBreak));
        EXPECT_EQ(once, r.expected);
        std::u16string twice = once;
        // A second pass must leave the text unchanged.
        ASSERT_TRUE(normalizeLineBreaks(twice, r.lineBreak));
        EXPECT_EQ(twice, once) << "normalising twice changes nothing more";
    }
}

}  // namespace
}  // namespace yunjian

namespace yunjian {
namespace {

TEST(RegexReplaceAllTextTest, Cases) {
    struct Row {
        const char* what;
        std::u16string text, find, rep;
        bool matchCase;
        int eolMode;
        bool ok;
        std::u16string expected;
    };
    // The rows run eolMode 2 on LF documents and 1 on a CR document. A CR LF in the find text or
    // the replacement follows the document's break, and an invalid pattern returns false and
    // leaves the text as it was.
    const std::vector<Row> rows = {
        {"groups swapped", u"12-34", uR"((\d+)-(\d+))", u"$2-$1", true, 0, true, u"34-12"},
        {"case insensitive when unchecked", u"Ab ab", u"ab", u"x", false, 0, true, u"x x"},
        {"case sensitive when checked", u"Ab ab", u"ab", u"x", true, 0, true, u"Ab x"},
        {"multi-line anchors", u"a\nb", u"^", u"> ", true, 2, true, u"> a\n> b"},
        {"CR LF find text in an LF document", u"a\nb\nc", u"a\r\nb", u"a-b", true, 2, true, u"a-b\nc"},
        {"CR LF replacement in a CR document", u"a b", u" ", u"\r\n", true, 1, true, u"a\rb"},
        {"invalid pattern leaves text", u"abc", u"(b", u"x", true, 0, false, u"abc"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::u16string text = r.text;
        EXPECT_EQ(RegexReplaceAllText(text, r.find, r.rep, r.matchCase, r.eolMode), r.ok);
        EXPECT_EQ(utf8FromUtf16(text), utf8FromUtf16(r.expected));
    }
}

}  // namespace
}  // namespace yunjian

namespace yunjian {
namespace {

TEST(ReplaceAllPlainTest, FindAndReplacementMayBeViewsIntoTheText) {
    std::u16string text = u"abXab";
    const std::u16string_view view(text);
    // The find and replacement views point into the very string being rewritten. "XXX" is only
    // reached if both are read as they were before the edit.
    ReplaceAllPlain(text, view.substr(0, 2), view.substr(2, 1), true, -1);
    EXPECT_EQ(text, u"XXX");
}

}  // namespace
}  // namespace yunjian

namespace yunjian {
namespace {

TEST(ReplaceAllPlainTest, GrowingReplaceWithMoreMatchesThanKeptStarts) {
    const size_t n = (size_t{1} << 20) + 1000;
    std::u16string text(n, u'a');
    text += u"z";
    // The text is ASCII, so the caret at byte n sits just before the 'z'. Each of the n matches in
    // front adds one byte, giving 2n.
    const int64_t caret = ReplaceAllPlain(text, u"a", u"bc", true, static_cast<int64_t>(n));
    ASSERT_EQ(text.size(), 2 * n + 1);
    // The first unit that is neither 'b' nor 'c' is the kept 'z', at 2n.
    EXPECT_EQ(text.find_first_not_of(u"bc"), 2 * n);
    EXPECT_EQ(text.substr(2 * n - 4), u"bcbcz");
    EXPECT_EQ(caret, static_cast<int64_t>(2 * n));
}

}  // namespace
}  // namespace yunjian
