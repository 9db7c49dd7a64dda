#include "editor/RunStyles.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace yunjian {
namespace {

// Pairs listed here are drawn together (kerned); every other pair apart.
class ListedPairs : public RunBreaks {
public:
    using Pairs = std::set<std::pair<char32_t, char32_t>>;
    ListedPairs() = default;
    explicit ListedPairs(Pairs together) : together_(std::move(together)) {}
    bool apart(char32_t first, char32_t second) override {
        asked.emplace_back(first, second);
        return together_.count({first, second}) == 0;
    }
    std::vector<std::pair<char32_t, char32_t>> asked;

private:
    Pairs together_;
};

std::vector<unsigned char> stylesOf(const std::string& text, RunBreaks& breaks, RunState state = {}) {
    std::vector<unsigned char> styles(text.size(), 0xEE);
    runStyles(text, state, breaks, styles.data());
    return styles;
}

// Where a new run starts, as a string of '|' (new run) and '.' (same run as
// the byte before), one per byte.
std::string runStarts(const std::vector<unsigned char>& styles) {
    std::string marks;
    for (size_t i = 0; i < styles.size(); ++i) marks += i == 0 || styles[i] != styles[i - 1] ? '|' : '.';
    return marks;
}

TEST(RunStyles, RunsStartWhereNeighboursAreDrawnApart) {
    struct Case {
        const char* name;
        std::string text;
        std::string runs;
    };
    // "Te" kerns in the listed pairs; "é" here is e + U+0301 (two bytes);
    // "中", "，" and "文" are three bytes each, "ب" (Arabic) two, "😀" four.
    const Case cases[] = {
        {"plain letters", "abc", "|||"},
        {"a kerned pair stays together", "xTey", "||.|"},
        {"a combining mark stays with its letter, and so does the next letter", "ae\xCC\x81x", "||..."},
        {"CJK characters, and punctuation that stays with them", "a\xE4\xB8\xAD\xEF\xBC\x8C\xE6\x96\x87.", "||.....|..."},
        {"digits and spaces stay with the letters before them", "a, 1 b", "|....|"},
        {"and at the start of a line with the letter after them", "  12ab", "|....|"},
        {"a script that needs shaping stays one run", "x\xD8\xA8\xD8\xA8y", "|....."},
        {"a character beyond the BMP stays with the one before", "a\xF0\x9F\x98\x80" "b", "|....."},
        {"a byte that is not UTF-8 is a character of its own", "a\xFF" "b", "|||"},
    };
    ListedPairs breaks(ListedPairs::Pairs{{'T', 'e'}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runStarts(stylesOf(c.text, breaks)), c.runs);
    }
}

TEST(RunStyles, UsesOnlyItsThreeStylesAndAsksNothingBesideCjk) {
    ListedPairs breaks;
    const std::string text = "ab\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD cd";
    for (unsigned char style : stylesOf(text, breaks)) EXPECT_LT(style, kRunStyleCount);
    // a-b, space-c and c-d are asked; nothing next to 中 or 文.
    std::vector<std::pair<char32_t, char32_t>> withoutCjk;
    for (const auto& pair : breaks.asked)
        if (!isSolidCharacter(pair.first) && !isSolidCharacter(pair.second)) withoutCjk.push_back(pair);
    EXPECT_EQ(withoutCjk, (std::vector<std::pair<char32_t, char32_t>>{{'a', 'b'}, {' ', 'c'}, {'c', 'd'}}));
    EXPECT_EQ(breaks.asked.size(), withoutCjk.size());
}

TEST(RunStyles, EveryLineStartsAfreshAndLineBreaksArePlain) {
    ListedPairs breaks;
    const std::string text = "xyz\r\nab\nab";
    const std::vector<unsigned char> styles = stylesOf(text, breaks);
    EXPECT_EQ(styles[3], 0);
    EXPECT_EQ(styles[4], 0);
    EXPECT_EQ(styles[7], 0);
    // The same line gets the same styles wherever it stands.
    EXPECT_EQ(styles[5], styles[8]);
    EXPECT_EQ(styles[6], styles[9]);
    EXPECT_EQ(stylesOf("ab", breaks), (std::vector<unsigned char>{styles[5], styles[6]}));
}

// What the edit box does after an edit: style from the edit on, starting
// from the state of the text before it, until the new styles agree with the
// old ones. The result must be what styling the new text afresh gives, and
// the styles must agree again soon after the edit.
TEST(RunStyles, RestylingFromAnEditMeetsTheOldStylesSoon) {
    struct Edit {
        const char* name;
        size_t at;
        size_t erase;
        std::string insert;
    };
    const std::string original =
        "12 3, The quick brown fox \xE4\xB8\xAD\xE6\x96\x87 jumps over the lazy dog. Te Te AVA \xE6\x96\x87 to the end.";
    const Edit edits[] = {
        {"a letter typed", 10, 0, "x"},
        {"a letter deleted", 10, 1, ""},
        {"a CJK character typed", 20, 0, "\xE5\x9B\xBD"},
        {"a kerned pair made", 45, 0, "T"},
        {"a combining mark added", 4, 0, "\xCC\x81"},
        {"a line break typed", 32, 0, "\n"},
        {"a line break and more pasted", 12, 3, "ab\r\ncd"},
        {"the first letter of a line typed before its digits", 0, 0, "x"},
    };
    ListedPairs breaks(ListedPairs::Pairs{{'T', 'e'}, {'A', 'V'}, {'V', 'A'}, {'T', 'h'}});
    const std::vector<unsigned char> before = stylesOf(original, breaks);
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        std::string text = original;
        std::vector<unsigned char> styles = before;
        text.replace(e.at, e.erase, e.insert);
        styles.erase(styles.begin() + static_cast<long>(e.at), styles.begin() + static_cast<long>(e.at + e.erase));
        styles.insert(styles.begin() + static_cast<long>(e.at), e.insert.size(), 0);

        // The inserted text, then what follows it until it agrees.
        const std::string_view all(text);
        RunState state = runStateAfter(all.substr(0, e.at), e.at > 0 ? styles[e.at - 1] : 0);
        state = runStyles(all.substr(e.at, e.insert.size()), state, breaks, styles.data() + e.at);
        const size_t after = e.at + e.insert.size();
        std::vector<unsigned char> fresh(text.size() - after);
        runStyles(all.substr(after), state, breaks, fresh.data());
        const size_t rewrite = runStylesToRewrite(all.substr(after), fresh.data(), styles.data() + after);
        std::copy(fresh.begin(), fresh.begin() + static_cast<long>(rewrite), styles.begin() + static_cast<long>(after));
        const size_t agreeAt = rewrite;
        EXPECT_EQ(styles, stylesOf(text, breaks));
        EXPECT_LE(agreeAt, 16u);
    }
}

TEST(RunStyles, StateAfterATextEndsAtItsLastCharacter) {
    EXPECT_EQ(runStateAfter("", 2).style, RunState::kLineStart);
    EXPECT_EQ(runStateAfter("ab\n", 2).style, RunState::kLineStart);
    EXPECT_EQ(runStateAfter("ab\r", 2).style, RunState::kLineStart);
    const RunState cjk = runStateAfter("a\xE4\xB8\xAD", 1);
    EXPECT_EQ(cjk.style, 1);
    EXPECT_EQ(cjk.last, U'中');
    // A sequence cut short ends in a byte of its own.
    EXPECT_EQ(runStateAfter("a\xE4\xB8", 1).last, 0xB8u);
}

}  // namespace
}  // namespace yunjian
