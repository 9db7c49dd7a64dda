/*
 * Checks the calculator at each of its entry points: whole expressions through Calculate and
 * Evaluate, single precedence levels through ApplyLevel and EvaluateFlat, the rewrite of one line
 * when a key is typed through CalculateLineText, many lines through CalculateSelectionText, and
 * the key decision through CalculatesOnKey. Calculate reports a text that is no expression with
 * the notAnExpression marker, where Evaluate gives an empty optional, and one test requires the
 * two to agree. Long and hostile inputs run on a std::async thread with a 60 second wait, so a
 * hang fails the test instead of stalling it. One test checks ApplyLevel against a rematching loop
 * built on the DeelxTool regex functions.
 */
#include "editor/QiYunShuZhiBiaoDaShiYunSuanLei.h"

#include "find/DeelxTool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace yunjian {
namespace {

using Calc = QiYunShuZhiBiaoDaShiYunSuanLei;
// The marker Calculate returns for a text that is no expression; a real result equal to it, as in
// "-2147483648+0", cannot be told apart from it.
constexpr double kNot = Calc::notAnExpression;
const double kInf = std::numeric_limits<double>::infinity();

std::string narrow(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) out.push_back(static_cast<char>(c));
        else out += "\\u" + std::to_string(static_cast<int>(c));
    }
    return out;
}

// Worked examples of the levels: in "1+7%3*2" the remainder comes first (7%3 = 1), then the
// product (1*2 = 2), then the sum (3); in "2*3%4" it is 3%4 = 3, then 2*3 = 6.
TEST(Calculator, EvaluatesOperatorsByPrecedence) {
    struct Case {
        const char16_t* text;
        double expected;
    } cases[] = {
        {u"1+2", 3},
        {u"2+3*4", 14},
        {u"2*3+4", 10},
        {u"10-2-3", 5},             // left to right within a level
        {u"100/10/5", 2},
        {u"2^10", 1024},
        {u"2^3^2", 64},             // (2^3)^2
        {u"16&2", 4},               // square root; the right operand is ignored
        {u"2+16&0*3", 14},
        {u"7\\2", 3},
        {u"-7\\2", -3},             // toward zero
        {u"7%3", 1},
        {u"-7%3", -1},              // sign of the left operand
        {u"7.9%3.9", 1},            // whole parts
        {u"1+7%3*2", 3},            // remainder binds tighter than product
        {u"2*3%4", 6},
        {u"-2^2", 4},               // the minus belongs to the number
        {u"2--3", 5},
        {u"0-5", -5},
        {u"5-0", 5},
        {u"0*7", 0},
        {u"0/4", 0},
        {u"2^0", 1},
        {u"0^3", 0},
        {u"1.5+2.25", 3.75},
        {u"0.1+0.2", 0.3},
        {u"1/3", 0.3333333333},
        {u"10/3", 3.3333333333},
        {u"2*(3+4)", 14},
        {u"((1+2)*(3+4))^2", 441},
        {u"-(2+3)", -5},
        {u"2-(-3)", 5},
        {u"(2+3)(4)", 54},          // adjacent texts join: "5" and "4"
        {u"1..5+1", 2},             // reading stops at the second point
        {u".5+.5", 1},
        {u"1+2=", 3},               // the equals sign is removed
        {u"5+", 5},                 // a dangling operator is left over and ignored
        {u"*5", 0},                 // a text that does not start with a number reads as 0
        {u"-2147483648+0", kNot},   // equals the marker, as Calculate reports it
    };
    Calc calc;
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.text));
        // Each case gets a fresh mutable copy, because Evaluate, as the normalisation test shows,
        // rewrites its text in place.
        std::u16string text = c.text;
        // EXPECT_DOUBLE_EQ allows only 4 ULPs, so the 1/3 and 10/3 cases pass only if Calculate
        // rounds its result to the ten decimals written there.
        EXPECT_DOUBLE_EQ(c.expected, calc.Calculate(text));
    }
}

// Division, remainder and integer division by zero leave the left operand. Beyond 32 bits the
// remainder still holds: 3000000000 = 7 * 428571428 + 4, so "3000000000%7" gives 4.
TEST(Calculator, DivisionsByZeroGiveTheLeftOperand) {
    struct Case {
        const char16_t* text;
        double expected;
    } cases[] = {
        {u"5/0", 5},
        {u"5%0", 5},
        {u"5\\0", 5},
        {u"5%0.5", 5},              // the divisor's whole part is 0
        {u"5\\0.0000001", 0},       // a tiny but non-zero divisor
        {u"5\\0.5", 10},
        {u"-8/0.0", -8},
        {u"1e", kNot},
        {u"3000000000%7", 4},  // beyond 32 bits: no wrap-around
    };
    Calc calc;
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.text));
        std::u16string text = c.text;
        EXPECT_DOUBLE_EQ(c.expected, calc.Calculate(text));
    }
}

TEST(Calculator, NormalizesTheTextAndRejectsWhatIsNotAnExpression) {
    struct Case {
        const char16_t* text;
        // An empty expected value means Evaluate must reject the text; a null normalized text
        // means the text left after rejection is not checked.
        std::optional<double> expected;
        const char16_t* normalized;
    } cases[] = {
        {u" 1 + 2 = ", 3, u"1+2"},
        {u"3x4", 12, u"3*4"},
        {u"3\u00D74\u00F72", 6, u"3*4/2"},
        {u"\uFF11\uFF12\uFF0B\uFF13\u3002\uFF15\uFF1D", 15.5, u"12+3.5"},  // full-width forms
        {u"1\u3000+\u00A02\t\r\n", 3, u"1+2"},
        {u"abc=", std::nullopt, u"abc="},
        {u"3X4", std::nullopt, u"3X4"},          // only a lower-case x multiplies
        {u"2*\u4E09", std::nullopt, nullptr},
        {u"12345", std::nullopt, nullptr},       // no operator
        {u"+-*/", std::nullopt, nullptr},        // no digit
        {u"()", std::nullopt, nullptr},
        {u"", std::nullopt, u""},
        {u")1+2", std::nullopt, nullptr},        // ")" without "(" in front of it
        {u"1+2)*(3", std::nullopt, nullptr},
        {u"(1+2", std::nullopt, nullptr},        // "(" without ")"
        {u"((1+2)", std::nullopt, nullptr},
    };
    Calc calc;
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.text));
        std::u16string text = c.text;
        // Evaluate removes spaces, line breaks and a trailing "=", and turns full-width forms,
        // "x", U+00D7 and U+00F7 into plain operators; rejected texts such as "abc=" and "3X4" are
        // checked to stay unchanged.
        const std::optional<double> value = calc.Evaluate(text);
        ASSERT_EQ(c.expected.has_value(), value.has_value());
        if (value) {
            EXPECT_DOUBLE_EQ(*c.expected, *value);
        }
        if (c.normalized) {
            EXPECT_EQ(std::u16string(c.normalized), text);
        }
        std::u16string again = c.text;
        // Calculate on an unnormalised copy must give Evaluate's value, or kNot where Evaluate
        // rejected the text, so both entry points read texts alike.
        EXPECT_DOUBLE_EQ(value.value_or(kNot), calc.Calculate(again));
    }
}

// Overflow gives a signed infinity and a result without a real value gives NaN; an overflow used
// as the operand of a sum also ends as NaN, while an underflow such as 10^-400 is 0.
TEST(Calculator, ResultsWithoutRealValueAreNotANumberOrInfinity) {
    struct Case {
        std::u16string text;
        double expected;  // NaN stands for not-a-number
    } cases[] = {
        {u"-4&2", std::nan("")},
        {u"(-8)^0.5", std::nan("")},
        {u"10^400", kInf},
        {u"-10^401", -kInf},
        {u"(2^2000)", kInf},
        {u"1+2^2000", std::nan("")},     // nothing can be added to an overflow
        {u"1+(-4&2)", std::nan("")},
        {u"10^-400", 0},
        {u"1" + std::u16string(400, u'0') + u"+1", kInf},  // too many digits for a double
    };
    Calc calc;
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.text));
        std::u16string text = c.text;
        const double value = calc.Calculate(text);
        // NaN is tested with isnan because it never compares equal, even to itself; infinities and
        // 0 are compared exactly.
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(value)) << value;
        } else {
            EXPECT_EQ(c.expected, value);
        }
    }
}

TEST(Calculator, LevelsWorkOnTheirOwn) {
    Calc calc;
    std::u16string text = u"1+2*3-4*5";
    // The pattern is one level, product and quotient only: a number is a run of digits and points,
    // with a leading minus only where no digit stands before it, so the minus in "3-4" stays an
    // operator. Here 2*3 becomes 6 and 4*5 becomes 20, while the sums are left alone.
    calc.ApplyLevel(u"((?<!\\d)\\-[\\d\\.]+|[\\d\\.]+)(\\*|\\/)((?<!\\d)\\-[\\d\\.]+|[\\d\\.]+)", text);
    EXPECT_EQ(u"1+6-20", text);
    // EvaluateFlat takes a text without parentheses and returns its value as text: 1+6-20 gives
    // "-13", and an empty text gives an empty one.
    EXPECT_EQ(u"-13", calc.EvaluateFlat(u"1+6-20"));
    EXPECT_EQ(u"0.5", calc.EvaluateFlat(u"1/2"));
    EXPECT_EQ(u"", calc.EvaluateFlat(u""));
}

// Long operands put matches across the places where the search resumes and
// where its window ends; the result must be the same as for short ones.
TEST(Calculator, LongOperandsGiveTheSameResults) {
    Calc calc;
    // Each width pads every operand with leading zeros to that many digits; width 1 leaves them as
    // they are.
    for (std::size_t width : {1u, 250u, 254u, 255u, 256u, 257u, 509u, 511u, 1030u}) {
        SCOPED_TRACE(width);
        const auto num = [&](int v) {
            std::u16string digits = Calc::FormatNumber(v);
            // With width 4, 3 becomes "0003"; leading zeros do not change the value, so every
            // width must give the same sum.
            return std::u16string(width > digits.size() ? width - digits.size() : 0, u'0') + digits;
        };
        // 3*2 - 7*-1 + 9 - 4*2*2 + 8/2 - -1 = 6 + 7 + 9 - 16 + 4 + 1 = 11, and the
        // same again 8 times.
        std::u16string text;
        for (int i = 0; i < 8; ++i) {
            // After "*" the minus of "*-" is the sign of 1, and in "--" the first minus follows a
            // digit and subtracts while the second is the sign; each round gives 11, eight rounds
            // 88, and the final num(0) completes the last "+".
            text += num(3) + u"*" + num(2) + u"-" + num(7) + u"*-" + num(1) + u"+" + num(9) + u"-" + num(4) +
                    u"*" + num(2) + u"*" + num(2) + u"+" + num(8) + u"/" + num(2) + u"--" + num(1) + u"+";
        }
        text += num(0);
        EXPECT_DOUBLE_EQ(88, calc.Calculate(text));
    }
}

// front is the line up to the caret, ending with the key just typed; back is the rest of the line
// after the caret. "1+2\r\n" with "3" behind it shows that Enter in the middle joins the two
// halves into "1+23" before evaluating.
struct LineCase {
    const char* name;
    const char16_t* front;
    const char16_t* back;
    char16_t key;
    bool noLineBreakAtLineEnd;
    const char16_t* expected;  // nullptr: the line stays as typed
};

TEST(Calculator, TransformsTheLineOnKey) {
    // "Enter at the end before more lines" shows that a line break in back is not part of the
    // returned text, and noLineBreakAtLineEnd drops the break the Enter typed.
    const LineCase cases[] = {
        {"sum", u"1+2=", u"", u'=', false, u"1+2=3"},
        {"spaces removed", u"1 + 2 =", u"", u'=', false, u"1+2=3"},
        {"old result replaced", u"1+2=99=", u"", u'=', false, u"1+2=3"},
        {"line break of the line dropped", u"2*(3+4)=\r\n", u"", u'=', false, u"2*(3+4)=14"},
        {"power", u"2^10=", u"", u'=', false, u"2^10=1024"},
        {"root", u"16&2=", u"", u'=', false, u"16&2=4"},
        {"integer division", u"7\\2=", u"", u'=', false, u"7\\2=3"},
        {"remainder", u"7%3=", u"", u'=', false, u"7%3=1"},
        {"times as x", u"3x4=", u"", u'=', false, u"3*4=12"},
        {"negative number", u"-2^2=", u"", u'=', false, u"-2^2=4"},
        {"minus minus", u"2--3=", u"", u'=', false, u"2--3=5"},
        {"negative result", u"0-5=", u"", u'=', false, u"0-5=-5"},
        {"divide by zero", u"5/0=", u"", u'=', false, u"5/0=5"},
        {"decimals", u"1.5+2.25=", u"", u'=', false, u"1.5+2.25=3.75"},
        {"float noise", u"0.1+0.2=", u"", u'=', false, u"0.1+0.2=0.3"},
        {"rounded shows both", u"1/3=", u"", u'=', false, u"1/3=0.33(0.3333333333)"},
        {"full-width", u"\uFF11\uFF0B\uFF12\uFF1D", u"", u'=', false, u"1+2=3"},
        {"not a number", u"-4&2=", u"", u'=', false, u"-4&2=NaN"},
        {"overflow", u"10^400=", u"", u'=', false, u"10^400=Infinity"},
        {"the marker value is a result", u"0-2147483648=", u"", u'=', false, u"0-2147483648=-2147483648"},
        {"letters", u"abc=", u"", u'=', false, nullptr},
        {"no operator", u"42=", u"", u'=', false, nullptr},
        {"Enter at the end", u"10/3\r\n", u"", u'\n', false, u"10/3=3.33(3.3333333333)\r\n"},
        {"Enter at the end before more lines", u"2*3\r\n", u"\r\n", u'\n', false, u"2*3=6\r\n"},
        {"Enter at the end, no new line", u"2*3\r\n", u"", u'\n', true, u"2*3=6"},
        {"Enter in the middle joins", u"1+2\r\n", u"3", u'\n', false, u"1+23=24"},
        {"Enter after an old result", u"1+2=5\r\n", u"", u'\n', false, u"1+2=3\r\n"},
        {"Enter in a line of letters", u"ab\r\n", u"cd", u'\n', false, nullptr},
        {"Mac line break", u"2*3\r", u"", u'\r', false, u"2*3=6\r"},
    };
    Calc calc;
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        Calc::LineOptions options;
        options.key = c.key;
        options.noLineBreakAtLineEnd = c.noLineBreakAtLineEnd;
        // CR alone for the Mac-style key, CR LF for every other case.
        options.lineBreak = c.key == u'\r' ? u"\r" : u"\r\n";
        const std::optional<std::u16string> text = calc.CalculateLineText(c.front, c.back, options);
        if (!c.expected) {
            // gtest builds this message only when the check fails, that is when text holds a
            // value, so *text is never read from an empty optional.
            EXPECT_FALSE(text.has_value()) << narrow(*text);
        } else {
            ASSERT_TRUE(text.has_value());
            EXPECT_EQ(std::u16string(c.expected), *text);
        }
    }
}

// A line one character shorter than kSourceLimit is still evaluated; one of exactly kSourceLimit
// is not.
TEST(Calculator, SourcesFromTheLimitOnAreNotEvaluated) {
    Calc calc;
    for (std::size_t length : {Calc::kSourceLimit - 1, Calc::kSourceLimit}) {
        SCOPED_TRACE(length);
        // "1+1+...+1" padded with spaces up to the length, then "=".
        std::u16string line;
        while (line.size() + 3 < length) line += u"1+";
        line += u"1";
        line.resize(length - 1, u' ');
        line += u'=';
        ASSERT_EQ(length, line.size());
        const std::optional<std::u16string> text = calc.CalculateLineText(line, u"", {});
        EXPECT_EQ(length < Calc::kSourceLimit, text.has_value());
        if (text) {
            EXPECT_EQ(u"=" + Calc::FormatNumber((length - 1) / 2), text->substr(text->rfind(u'=')));
        }
    }
    // Split over the two lines of an Enter, the limit is on their sum.
    const std::u16string half(Calc::kSourceLimit / 2, u' ');
    // front and back each carry half the limit in spaces, so together they exceed it and nothing
    // is evaluated; LineOptions{u'\n'} sets only the key.
    EXPECT_FALSE(calc.CalculateLineText(half + u"1+1\n", half, Calc::LineOptions{u'\n'}).has_value());
}

TEST(Calculator, CalculatesSelectedLines) {
    Calc calc;
    // Each line is handled alone: "abc=" and the empty line stay, the spaces of "1 + 2" go, the
    // old result of "2*3=7" is replaced, and the given break joins the lines again.
    EXPECT_EQ(u"1+2=3\r\nabc=\r\n\r\n2*3=6\r\n10/3=3.33(3.3333333333)",
              calc.CalculateSelectionText(u"1 + 2\r\nabc=\r\n\r\n2*3=7\r\n10/3", u"\r\n"));
    EXPECT_EQ(u"1+1=2\n", calc.CalculateSelectionText(u"1+1\n", u"\n"));
    // A text with no expression is returned as it was, spaces included.
    EXPECT_EQ(u"x y", calc.CalculateSelectionText(u"x y", u"\r"));
    // The length limit of the keys does not apply to a selection.
    std::u16string longLine;
    while (longLine.size() < Calc::kSourceLimit) longLine += u"1+";
    longLine += u"1";
    // The line is longer than kSourceLimit and is still evaluated, and the break and line after it
    // are kept.
    EXPECT_EQ(longLine + u"=5001\n1+1=2", calc.CalculateSelectionText(longLine + u"\n1+1", u"\n"));
}

// Lines of 100,000 characters are evaluated, and lines built to be slow
// (deep parentheses, long digit runs with nothing to pair with, results that
// grow to hundreds of digits) end as well. Run away from the test thread so
// a hang fails the test.
TEST(Calculator, LinesOfAHundredThousandCharactersAreEvaluated) {
    constexpr std::size_t kLength = 100000;
    // Repeats piece until appending tail would reach kLength, so the text stays under kLength
    // before the tail is added.
    const auto repeat = [&](std::u16string_view piece, std::u16string_view tail) {
        std::u16string text;
        while (text.size() + tail.size() < kLength) text += piece;
        return text + std::u16string(tail);
    };
    // 49998 openings, "1+1" and 49998 closings give 99999 characters, the kLength - 1 that the
    // length check below allows.
    std::u16string deep(kLength / 2 - 2, u'(');
    deep += u"1+1";
    deep.append(kLength / 2 - 2, u')');
    struct Case {
        const char* name;
        std::u16string line;
        std::u16string result;  // what follows the last "="; empty: not an expression
    } cases[] = {
        {"long sum", repeat(u"1+", u"1"), u"=50001"},
        {"products and differences", repeat(u"2*3-", u"1"), u"=-149989"},
        {"parenthesised sums", repeat(u"(1+1)+", u"0"), u"=33334"},
        {"deep parentheses", deep, u"=2"},
        {"digits and an operator without right operand", std::u16string(kLength - 1, u'7') + u"+", u"=Infinity"},
        {"points times one", std::u16string(kLength - 2, u'.') + u"*1", u"=0"},
        {"points between digits, no right operand", repeat(u"1.", u"+"), u"=1.1"},
        {"minus signs", repeat(u"-", u"1"), u"=0"},
        {"results of hundreds of digits", repeat(u"9^9^9*", u"1"), u"=NaN"},
        {"open parentheses only", repeat(u"(1+", u"1"), u""},
        {"a close without its open", repeat(u"1+1)", u""), u""},
    };
    // All cases run on one calculator on another thread, and the results are checked only after
    // the wait.
    auto run = [&] {
        Calc calc;
        std::vector<std::u16string> out;
        for (const Case& c : cases) out.push_back(calc.CalculateSelectionText(c.line, u"\n"));
        return out;
    };
    auto result = std::async(std::launch::async, run);
    ASSERT_EQ(std::future_status::ready, result.wait_for(std::chrono::seconds(60))) << "the calculator hangs";
    const std::vector<std::u16string> out = result.get();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        ASSERT_GE(c.line.size(), kLength - 1);
        // The last "=" is searched for because a selection keeps the line and appends "=" and the
        // result, e.g. "=50001" for the long sum.
        const std::size_t equals = out[i].rfind(u'=');
        if (c.result.empty()) {
            EXPECT_EQ(std::u16string::npos, equals) << narrow(out[i].substr(0, 80));
        } else {
            ASSERT_NE(std::u16string::npos, equals);
            EXPECT_EQ(narrow(c.result), narrow(out[i].substr(equals)));
        }
    }
}

// A level evaluated in one pass gives what the plain rule gives: match the
// whole text again, replace the first occurrence of the leftmost match by
// its value, repeat until nothing matches. Random texts over the expression
// characters, for each level.
TEST(Calculator, LevelsGiveWhatRematchingTheWholeTextGives) {
// NUMBER is joined to each operator pair by literal concatenation, giving one pattern per level in
// the order of precedence: power and root, remainder and integer division, product and quotient,
// sum and difference.
#define NUMBER u"((?<!\\d)\\-[\\d\\.]+|[\\d\\.]+)"
    const std::u16string_view levels[] = {
        NUMBER u"(\\^|\\&)" NUMBER,
        NUMBER u"(%|\\\\)" NUMBER,
        NUMBER u"(\\*|\\/)" NUMBER,
        NUMBER u"(\\+|\\-)" NUMBER,
    };
#undef NUMBER
    Calc calc;
    DeelxEngine* engine = DeelxTool_Create();
    // The reference rule: match the whole text from offset 0, reduce the matched text alone with
    // ApplyLevel, and replace its first occurrence. The loop stops when nothing matches, when the
    // match cannot be reduced any further, or after 1000 rounds.
    const auto plainRule = [&](std::u16string_view pattern, std::u16string text) {
        for (std::size_t guard = 0; guard < 1000; ++guard) {
            const DeelxMatch* match = DeelxTool_Match(engine, text, pattern, 0);
            if (!DeelxTool_IsMatch(match)) break;
            const std::u16string found = DeelxTool_GetMatchText(match);
            // A match is one operation, so the level turns it into its value.
            std::u16string value = found;
            calc.ApplyLevel(pattern, value);
            if (value == found) break;
            text.replace(text.find(found), found.size(), value);
        }
        return text;
    };
    // A fixed seed makes every round, and so every failure, repeat from run to run.
    std::mt19937 random(20240611);
    // The point and the minus are listed twice, so they are drawn twice as often as any other
    // character.
    const std::u16string alphabet = u"0123456789..--+*/%\\^&";
    for (int round = 0; round < 3000; ++round) {
        // Each text is 1 to 40 characters long before its characters are drawn.
        std::u16string text(1 + random() % 40, u' ');
        for (char16_t& c : text) c = alphabet[random() % alphabet.size()];
        for (std::u16string_view level : levels) {
            std::u16string onePass = text;
            calc.ApplyLevel(level, onePass);
            ASSERT_EQ(narrow(plainRule(level, text)), narrow(onePass)) << narrow(text) << " " << narrow(level);
        }
    }
    DeelxTool_Destory(engine);
}

// As the case names show, after the key come the equals option, the Enter option, whether
// Ctrl+Enter is blocked, whether Ctrl is held, whether the caret is at the line start, and the
// line-break style. With Windows breaks only the LF that ends CR LF calculates, so one Enter
// triggers one calculation.
TEST(Calculator, DecidesWhichKeysCalculate) {
    using Key = Calc::KeyContext;
    struct Case {
        const char* name;
        Key key;
        bool expected;
    } cases[] = {
        {"equals", {u'=', true, true, true, false, false, Calc::kWin}, true},
        {"equals switched off", {u'=', false, true, true, false, false, Calc::kWin}, false},
        {"other character", {u'1', true, true, true, false, false, Calc::kWin}, false},
        {"LF ends a Windows break", {u'\n', true, true, true, false, false, Calc::kWin}, true},
        {"CR of a Windows break", {u'\r', true, true, true, false, false, Calc::kWin}, false},
        {"LF ends a Unix break", {u'\n', true, true, true, false, false, Calc::kUnix}, true},
        {"CR ends a Mac break", {u'\r', true, true, true, false, false, Calc::kMac}, true},
        {"LF under Mac breaks", {u'\n', true, true, true, false, false, Calc::kMac}, false},
        {"Enter switched off", {u'\n', true, false, true, false, false, Calc::kWin}, false},
        {"Ctrl+Enter blocked", {u'\n', true, true, true, true, false, Calc::kWin}, false},
        {"Ctrl+Enter allowed", {u'\n', true, true, false, true, false, Calc::kWin}, true},
        {"Enter at the line start", {u'\n', true, true, true, false, true, Calc::kWin}, false},
        {"Ctrl does not block equals", {u'=', true, true, true, true, false, Calc::kWin}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, Calc::CalculatesOnKey(c.key));
    }
}

// Inputs that once could loop, crash or take minutes; each must finish with a
// defined result. Run away from the test thread so a hang fails the test.
TEST(Calculator, HostileInputsEnd) {
    std::u16string deep;
    for (int i = 0; i < 4000; ++i) deep += u'(';
    deep += u"1+1";
    for (int i = 0; i < 4000; ++i) deep += u')';
    std::u16string manyOperators;
    while (manyOperators.size() < Calc::kSourceLimit - 10) manyOperators += u"9^9^9*";
    std::u16string longDigits(Calc::kSourceLimit - 10, u'7');
    // One "+" in the middle of a long run of digits gives two huge operands.
    longDigits[longDigits.size() / 2] = u'+';
    std::u16string closers(5000, u')');
    std::u16string points(Calc::kSourceLimit - 10, u'.');
    points += u"*1";
    std::u16string hugeSum;
    while (hugeSum.size() < Calc::kSourceLimit - 10) hugeSum += u"9^300+";
    hugeSum += u"1";

    // Beside the long inputs come short edge cases: stray or unmatched parentheses, a lone
    // operator, a lone "=", huge powers and divisors whose whole part is 0.
    const std::u16string inputs[] = {deep, manyOperators, longDigits, closers, points, hugeSum,
                                      u")", u")(", u"1)", u"(((", u"2^99999", u"0-0", u"-", u"1-", u"=",
                                      u"9^9^9^9^9", u"0^-1", u"5%0.5", u"99999999999%0.1"};
    auto run = [&] {
        Calc calc;
        int evaluated = 0;
        for (const std::u16string& input : inputs) {
            std::u16string text = input;
            // The result is dropped here; only that Calculate returns matters. CalculateLineText
            // on the same input with "=" counts the inputs that still produce a rewrite.
            calc.Calculate(text);
            if (calc.CalculateLineText(input + u"=", u"", {})) ++evaluated;
        }
        return evaluated;
    };
    auto result = std::async(std::launch::async, run);
    ASSERT_EQ(std::future_status::ready, result.wait_for(std::chrono::seconds(60))) << "the calculator hangs";
    // At least one input must still give a rewritten line.
    EXPECT_GT(result.get(), 0);
    {
        Calc calc;
        std::u16string text = deep;
        // After the timed run, two results are checked on a fresh calculator: the 4000-deep sum
        // gives 2, and the chain of powers gives NaN.
        EXPECT_EQ(2, calc.Calculate(text));
        text = manyOperators;
        EXPECT_TRUE(std::isnan(calc.Calculate(text)));
    }
}

}  // namespace
}  // namespace yunjian
