#include "editor/QiYunShuZhiBiaoDaShiYunSuanLei.h"

#include "find/DeelxTool.h"
#include "util/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace yunjian {

namespace {

// A run of digits and points, with a leading minus sign when the minus does
// not follow a digit (so "2-3" is a subtraction and "2--3" subtracts -3).
#define YUNJIAN_NUMBER u"((?<!\\d)\\-[\\d\\.]+|[\\d\\.]+)"
constexpr std::u16string_view kPowerLevel = YUNJIAN_NUMBER u"(\\^|\\&)" YUNJIAN_NUMBER;
constexpr std::u16string_view kRemainderLevel = YUNJIAN_NUMBER u"(%|\\\\)" YUNJIAN_NUMBER;
constexpr std::u16string_view kProductLevel = YUNJIAN_NUMBER u"(\\*|\\/)" YUNJIAN_NUMBER;
constexpr std::u16string_view kSumLevel = YUNJIAN_NUMBER u"(\\+|\\-)" YUNJIAN_NUMBER;
#undef YUNJIAN_NUMBER

constexpr double kNegligible = 0.000001;

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool isOperator(char16_t c) {
    switch (c) {
    case u'+': case u'-': case u'*': case u'/': case u'%': case u'\\': case u'^': case u'&':
        return true;
    default:
        return false;
    }
}

bool isExpressionCharacter(char16_t c) { return isDigit(c) || isOperator(c) || c == u'.' || c == u'(' || c == u')'; }

bool isWhiteSpace(char16_t c) { return c <= 32 || c == 0x00A0 || c == 0x3000; }

bool isBlank(std::u16string_view text) {
    for (char16_t c : text) {
        if (!isWhiteSpace(c)) return false;
    }
    return true;
}

// Reads a decimal number from the start of the text the way a C library
// reads one: an optional sign, digits with at most one point; reading stops
// at the first character that cannot continue the number, and a text that
// does not start with a number reads as 0. Independent of the C locale.
double readNumber(std::u16string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    std::string digits;
    bool point = false;
    bool anyDigit = false;
    bool nonZeroInteger = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (isDigit(c)) {
            anyDigit = true;
            if (!point && c != u'0') nonZeroInteger = true;
        } else if (c != u'.' || point) {
            break;
        } else {
            point = true;
        }
        digits.push_back(static_cast<char>(c));
    }
    if (!anyDigit) return 0;
    double value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Hundreds of digits: beyond the range of a double, or below it.
        value = nonZeroInteger ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}

double applyOperator(double a, char16_t op, double b) {
    switch (op) {
    case u'+': return a + b;
    case u'-': return a - b;
    case u'*': return a * b;
    case u'/': return b == 0 ? a : a / b;
    case u'%': {
        // The remainder of the whole parts. A divisor whose whole part is 0
        // (5%0.5) is treated like 0, and whole parts beyond 32 bits are
        // taken as they are instead of wrapping.
        const double wholeB = std::trunc(b);
        if (b == 0 || wholeB == 0) return a;
        return std::fmod(std::trunc(a), wholeB);
    }
    case u'\\':
        if (b == 0) return a;
        if (std::fabs(b) <= kNegligible) return 0;
        return std::trunc(a / b);
    case u'^': return std::pow(a, b);
    case u'&': return std::sqrt(a);  // the right operand only completes the syntax
    default: return a;
    }
}

// FormatNumber writes results that are not finite as words; they cannot take
// part in a further operation.
bool holdsNonFinite(std::u16string_view text) {
    return text.find(u'N') != std::u16string_view::npos || text.find(u'I') != std::u16string_view::npos;
}

}  // namespace

QiYunShuZhiBiaoDaShiYunSuanLei::QiYunShuZhiBiaoDaShiYunSuanLei() : engine_(DeelxTool_Create()) {}

QiYunShuZhiBiaoDaShiYunSuanLei::~QiYunShuZhiBiaoDaShiYunSuanLei() { DeelxTool_Destory(engine_); }

bool QiYunShuZhiBiaoDaShiYunSuanLei::CalculatesOnKey(const KeyContext& key) {
    if (key.character == u'=') return key.calculateOnEquals;
    if (key.character != u'\r' && key.character != u'\n') return false;
    const char16_t lastOfLineBreak = key.lineBreakType == kMac ? u'\r' : u'\n';
    return key.calculateOnEnter && key.character == lastOfLineBreak && !(key.ctrlBlocksEnter && key.ctrlHeld) &&
           !key.enterAtLineStart;
}

std::optional<std::u16string> QiYunShuZhiBiaoDaShiYunSuanLei::CalculateLineText(std::u16string_view front,
                                                                               std::u16string_view back,
                                                                               const LineOptions& options) {
    if (front.size() + back.size() >= kSourceLimit) return std::nullopt;
    return transformLine(front, back, options);
}

std::optional<std::u16string> QiYunShuZhiBiaoDaShiYunSuanLei::transformLine(std::u16string_view front,
                                                                           std::u16string_view back,
                                                                           const LineOptions& options) {
    std::u16string source;
    source.reserve(front.size() + back.size());
    source.append(front).append(back);
    for (char16_t& c : source) {
        if (c == 0xFF1D) c = u'=';
    }
    std::u16string expression = source.substr(0, source.find(u'='));
    const std::optional<double> value = Evaluate(expression);
    if (!value) return std::nullopt;
    const double shown = RoundDecimals(*value, 2);
    std::u16string text = std::move(expression);
    text += u'=';
    text += FormatNumber(shown);
    const bool bothNaN = std::isnan(shown) && std::isnan(*value);
    if (shown != *value && !bothNaN) {
        text += u'(';
        text += FormatNumber(*value);
        text += u')';
    }
    // Enter at the end of a line keeps its new line; Enter in the middle of
    // a line joins the two parts again.
    const bool enter = options.key == u'\r' || options.key == u'\n';
    if (enter && isBlank(back) && !options.noLineBreakAtLineEnd) text += options.lineBreak;
    return text;
}

std::u16string QiYunShuZhiBiaoDaShiYunSuanLei::CalculateSelectionText(std::u16string_view text,
                                                                     std::u16string_view lineBreak) {
    std::u16string out;
    out.reserve(text.size() + 16);
    std::size_t start = 0;
    while (true) {
        const std::size_t end = lineBreak.empty() ? std::u16string_view::npos : text.find(lineBreak, start);
        const std::u16string_view line = text.substr(start, end == std::u16string_view::npos ? text.size() - start
                                                                                             : end - start);
        if (std::optional<std::u16string> calculated = transformLine(line, {}, LineOptions{})) {
            out += *calculated;
        } else {
            out += line;
        }
        if (end == std::u16string_view::npos) break;
        out += lineBreak;
        start = end + lineBreak.size();
    }
    return out;
}

double QiYunShuZhiBiaoDaShiYunSuanLei::Calculate(std::u16string& text) {
    return Evaluate(text).value_or(notAnExpression);
}

std::optional<double> QiYunShuZhiBiaoDaShiYunSuanLei::Evaluate(std::u16string& text) {
    std::u16string normalized;
    normalized.reserve(text.size());
    for (char16_t c : text) {
        if (c == 0x3000) c = u' ';
        else if (c == 0x3002) c = u'.';
        else if (c >= 0xFF01 && c <= 0xFF5E) c = static_cast<char16_t>(c - 0xFEE0);
        if (isWhiteSpace(c)) continue;
        if (c == 0x00D7 || c == u'x') c = u'*';
        else if (c == 0x00F7) c = u'/';
        normalized.push_back(c);
    }
    text = std::move(normalized);

    bool hasDigit = false;
    bool hasOperator = false;
    for (char16_t c : text) {
        if (!isExpressionCharacter(c) && c != u'=') return std::nullopt;
        hasDigit = hasDigit || isDigit(c);
        hasOperator = hasOperator || isOperator(c);
    }
    if (!hasDigit || !hasOperator) return std::nullopt;
    std::erase_if(text, [](char16_t c) { return !isExpressionCharacter(c); });

    // Innermost parentheses first: the first ")" closes the last "(" in
    // front of it, and the pair with what it holds becomes the value of its
    // content. Read from left to right, every ")" meets the text with all
    // earlier pairs already replaced, so one pass does it, in time that grows
    // with the text rather than with the text times its parentheses. A
    // parenthesis without its partner makes the text no expression.
    std::u16string work;
    work.reserve(text.size());
    std::vector<std::size_t> opens;
    for (char16_t c : text) {
        if (c != u')') {
            if (c == u'(') opens.push_back(work.size());
            work.push_back(c);
            continue;
        }
        if (opens.empty()) return std::nullopt;
        const std::size_t open = opens.back();
        opens.pop_back();
        const std::u16string inner = EvaluateFlat(std::u16string_view(work).substr(open + 1));
        work.resize(open);
        work += inner;
    }
    if (!opens.empty()) return std::nullopt;

    const std::u16string result = EvaluateFlat(work);
    double value = 0;
    if (holdsNonFinite(result)) {
        // A step overflowed or had no real result. Alone it is the value;
        // with operations still left around it there is no number to give.
        if (result == u"Infinity") value = std::numeric_limits<double>::infinity();
        else if (result == u"-Infinity") value = -std::numeric_limits<double>::infinity();
        else value = std::numeric_limits<double>::quiet_NaN();
    } else {
        value = readNumber(result);
    }
    return RoundDecimals(value, 10);
}

std::u16string QiYunShuZhiBiaoDaShiYunSuanLei::EvaluateFlat(std::u16string_view text) {
    std::u16string work(text);
    for (std::u16string_view level : {kPowerLevel, kRemainderLevel, kProductLevel, kSumLevel}) {
        ApplyLevel(level, work);
    }
    return work;
}

void QiYunShuZhiBiaoDaShiYunSuanLei::ApplyLevel(std::u16string_view pattern, std::u16string& text) {
    // The text is held in two parts: `done`, the text up to the end of the
    // last replacement, and the unvisited rest of the original from `restAt`.
    // A replacement cuts the matched text from the end of `done` and appends
    // the result, so a step costs the distance it searched rather than a move
    // of everything behind it.
    //
    // A new match can only reach into the last result, and only from the
    // result itself, from the number the result now continues (a run of
    // points: "06." in front of a result "0" reads as "06.0"), or, when a
    // minus in front of the result becomes its sign ("2---0--8" gives
    // "2--8"), from the number and operator in front of that minus. Anything
    // further left would have made an earlier leftmost match. So the search
    // goes back only that far, and a long number in front of an operator is
    // not read again on every step.
    const std::u16string source = std::move(text);
    std::u16string done;
    done.reserve(source.size());
    std::size_t restAt = 0;
    std::size_t from = 0;
    // Every step turns two numbers into one, so there are fewer steps than
    // characters; the bound only guards against a step that changes nothing.
    for (std::size_t steps = source.size(); steps > 0; --steps) {
        LevelMatch match;
        const std::u16string_view rest = std::u16string_view(source).substr(restAt);
        if (!findLeftmost(pattern, done, rest, from, match)) break;
        const std::u16string result = FormatNumber(applyOperator(readNumber(match.left), match.op,
                                                                 readNumber(match.right)));
        if (result == match.text) break;
        const std::size_t end = match.start + match.text.size();
        const std::size_t doneSize = done.size();
        if (end <= doneSize) {
            done.replace(match.start, match.text.size(), result);
        } else {
            if (match.start <= doneSize) done.resize(match.start);
            else done.append(rest.substr(0, match.start - doneSize));
            restAt += end - doneSize;
            done += result;
        }
        from = match.start;
        const auto numberCharacter = [&](std::size_t i) { return isDigit(done[i]) || done[i] == u'.'; };
        while (from > 0 && numberCharacter(from - 1)) --from;
        if (from > 0 && done[from - 1] == u'-') {
            --from;
            if (from + 1 == match.start && from > 0) {
                // The minus became the result's sign, so the number and the
                // operator in front of it may now pair with the result.
                --from;
                while (from > 0 && numberCharacter(from - 1)) --from;
                if (from > 0 && done[from - 1] == u'-') --from;
            }
        }
    }
    text = std::move(done);
    text.append(source, restAt);
}

bool QiYunShuZhiBiaoDaShiYunSuanLei::findLeftmost(std::u16string_view pattern, std::u16string_view done,
                                                 std::u16string_view rest, std::size_t from, LevelMatch& match) {
    // The engine copies its subject, so it gets a window of the text behind
    // `from` (with one character in front for the look-behind). A match that
    // ends inside the window is the leftmost match of the whole text: one
    // cut off by the window's end would touch it. The window doubles until
    // it is either such a match or the rest of the text.
    const std::size_t size = done.size() + rest.size();
    const std::size_t base = from > 0 ? from - 1 : 0;
    std::u16string part;
    for (std::size_t window = 256;; window *= 2) {
        const bool whole = window >= size - base;
        const std::size_t partSize = whole ? size - base : window;
        part.clear();
        if (base < done.size()) part.append(done.substr(base, partSize));
        const std::size_t restFrom = base > done.size() ? base - done.size() : 0;
        part.append(rest.substr(restFrom, partSize - part.size()));
        const DeelxMatch* state = DeelxTool_Match(engine_, part, pattern, static_cast<int>(from - base));
        if (DeelxTool_IsMatch(state) && DeelxTool_GetGroupCount(engine_) == 4) {
            match.text = DeelxTool_GetMatchText(state);
            // The same text cannot occur earlier without being the leftmost match.
            const std::size_t at = part.find(match.text, from - base);
            if (at != std::u16string::npos && (whole || at + match.text.size() < part.size())) {
                const std::u16string op = DeelxTool_GetGrounpText(state, 2);
                if (op.size() != 1) return false;
                match.start = base + at;
                match.left = DeelxTool_GetGrounpText(state, 1);
                match.op = op[0];
                match.right = DeelxTool_GetGrounpText(state, 3);
                return true;
            }
        }
        if (whole) return false;
    }
}

double QiYunShuZhiBiaoDaShiYunSuanLei::RoundDecimals(double value, int decimals) {
    return yunjian::RoundDecimals(value, decimals);
}

std::u16string QiYunShuZhiBiaoDaShiYunSuanLei::FormatNumber(double value) {
    return yunjian::FormatNumber(value);
}

}  // namespace yunjian
