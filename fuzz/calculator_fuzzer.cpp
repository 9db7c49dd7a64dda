// The line calculator on arbitrary text.
//
// Input: byte 0 bit 0 set takes the rest as UTF-16LE units, clear reads it
// as UTF-8; bits 1-2 pick the document's line break; byte 1 says where the
// line is split for a calculation on Enter. The text is evaluated, calculated
// as a selection and as the lines around a key press.

#include "FuzzSupport.h"

#include "editor/QiYunShuZhiBiaoDaShiYunSuanLei.h"

#include <cmath>
#include <cstring>

using namespace yunjian;
using namespace yunjian::fuzz;

namespace {

using Calculator = QiYunShuZhiBiaoDaShiYunSuanLei;

bool sameValue(std::optional<double> a, std::optional<double> b) {
    if (!a || !b) return a.has_value() == b.has_value();
    return (std::isnan(*a) && std::isnan(*b)) || std::memcmp(&*a, &*b, sizeof(double)) == 0;
}

std::size_t countOf(std::u16string_view text, std::u16string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::u16string_view::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Calculator calculator;
    Input input(data, size);
    const std::uint8_t options = input.byte();
    const std::size_t split = input.byte();
    const std::u16string text = textOf(input.rest(), (options & 1) != 0);
    static constexpr std::u16string_view kLineBreaks[] = {u"\r\n", u"\n", u"\r", u"\r\n"};
    const std::u16string_view lineBreak = kLineBreaks[(options >> 1) & 3];

    // Evaluation normalises the text; the normalised text has the same value.
    std::u16string normalized = text;
    const std::optional<double> value = calculator.Evaluate(normalized);
    std::u16string again = normalized;
    check(sameValue(calculator.Evaluate(again), value), "the normalised text has another value");
    check(again == normalized, "normalising twice changed the text");
    std::u16string copy = text;
    const double calculated = calculator.Calculate(copy);
    check(value ? sameValue(calculated, value) : calculated == Calculator::notAnExpression,
          "Calculate and Evaluate disagree");

    // A selection keeps its lines.
    const std::u16string selection = calculator.CalculateSelectionText(text, lineBreak);
    check(countOf(selection, lineBreak) == countOf(text, lineBreak), "calculating a selection changed its lines");

    // A key press: "=" on the line, and Enter that splits it.
    Calculator::LineOptions equals;
    calculator.CalculateLineText(text, {}, equals);
    const std::size_t at = std::min(split, text.size());
    Calculator::LineOptions enter;
    enter.key = lineBreak.back();
    enter.lineBreak = lineBreak;
    enter.noLineBreakAtLineEnd = (options & 8) != 0;
    if (const std::optional<std::u16string> lines =
            calculator.CalculateLineText(std::u16string_view(text).substr(0, at), std::u16string_view(text).substr(at), enter)) {
        check(countOf(*lines, lineBreak) <= 1, "a calculation on Enter made more than one line break");
    }
    return 0;
}
