// 栖云数值表达式运算类 (numeric expression calculator class): evaluates the
// arithmetic written on a line of text (+ - * / % \ ^ & and parentheses) by
// repeated regular-expression matching, one precedence level at a time, and
// turns a line such as "1 + 2 =" into "1+2=3". The editor's key handler and
// the calculate-selection command call it; it holds no state between calls
// except the regular-expression engine.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace yunjian {

struct DeelxEngine;

class QiYunShuZhiBiaoDaShiYunSuanLei {
public:
    // The value that Calculate gives for a text that is not an expression.
    static constexpr double notAnExpression = -2147483648.0;
    // Typing "=" or Enter evaluates no source of this many characters or
    // more, so typing in a very long line stays instant. The selection
    // command evaluates lines of any length.
    static constexpr std::size_t kSourceLimit = 10000;

    // Line-break types of a document.
    enum LineBreakType { kWin = 0, kUnix = 1, kMac = 2 };

    // What the key handler knows when a character has been added.
    struct KeyContext {
        char16_t character = 0;
        bool calculateOnEquals = true;     // "等号运算"
        bool calculateOnEnter = true;      // "回车运算"
        bool ctrlBlocksEnter = true;       // "Ctrl键回车禁止运算"
        bool ctrlHeld = false;
        bool enterAtLineStart = false;     // Enter was pressed at the first position of its line
        int lineBreakType = kWin;
    };

    // Options that the line transformation reads.
    struct LineOptions {
        char16_t key = u'=';                // "=", or CR or LF for Enter
        bool noLineBreakAtLineEnd = false;  // "行尾回车禁止换行"
        std::u16string_view lineBreak = u"\r\n";  // the document's line break
    };

    // Whether the added character starts a calculation: "=" when calculating on
    // the equals sign is on; the last character of the document's line break
    // when calculating on Enter is on, unless Ctrl blocks it or Enter was
    // pressed at the start of a line.
    static bool CalculatesOnKey(const KeyContext& key);

    // The new text of the lines that a calculation on a key replaces, or
    // nothing when the lines stay as typed. For "=", `front` is the caret's
    // line and `back` is empty; for Enter, `front` is the line in front of the
    // split and `back` the caret's line, both with their line breaks. The
    // result replaces everything from the start of `front` to the end of the
    // caret's line, its line break excluded. Nothing for a source of
    // kSourceLimit characters or more.
    std::optional<std::u16string> CalculateLineText(std::u16string_view front, std::u16string_view back,
                                                    const LineOptions& options);

    // The selected text with every line that holds an expression written as
    // expression, "=" and result, whatever its length; other lines stay
    // exactly as they were.
    std::u16string CalculateSelectionText(std::u16string_view text, std::u16string_view lineBreak);

    // The value of the expression in `text`, rounded to 10 decimals, or
    // notAnExpression. `text` is normalized in place: full-width forms
    // converted, white space removed, "×" and "x" turned into "*" and "÷" into
    // "/", and for an expression every other character outside digits,
    // operators and parentheses removed.
    double Calculate(std::u16string& text);
    // As Calculate, but a text that is not an expression gives no value, so a
    // result that happens to equal notAnExpression stays a result.
    std::optional<double> Evaluate(std::u16string& text);

    // Evaluates a text without parentheses, level by level: ^ and & first,
    // then % and \, then * and /, then + and -, each left to right.
    std::u16string EvaluateFlat(std::u16string_view text);
    // Replaces, leftmost first, every "number operator number" that `pattern`
    // matches by the result, until nothing matches.
    void ApplyLevel(std::u16string_view pattern, std::u16string& text);

    static double RoundDecimals(double value, int decimals);
    static std::u16string FormatNumber(double value);

    QiYunShuZhiBiaoDaShiYunSuanLei();
    ~QiYunShuZhiBiaoDaShiYunSuanLei();
    QiYunShuZhiBiaoDaShiYunSuanLei(const QiYunShuZhiBiaoDaShiYunSuanLei&) = delete;
    QiYunShuZhiBiaoDaShiYunSuanLei& operator=(const QiYunShuZhiBiaoDaShiYunSuanLei&) = delete;

private:
    // The leftmost "number operator number" of a level and where it starts.
    struct LevelMatch {
        std::size_t start = 0;
        std::u16string text;
        std::u16string left;
        char16_t op = 0;
        std::u16string right;
    };
    // CalculateLineText without the length limit.
    std::optional<std::u16string> transformLine(std::u16string_view front, std::u16string_view back,
                                                const LineOptions& options);
    // Only the leftmost match of a level is ever used, so the engine is asked
    // for that one alone, from `from` on, in the text `done` followed by
    // `rest`: collecting every match on each step would make a long sum
    // quadratic in its number of terms.
    bool findLeftmost(std::u16string_view pattern, std::u16string_view done, std::u16string_view rest,
                      std::size_t from, LevelMatch& match);

    DeelxEngine* engine_;
};

}  // namespace yunjian
