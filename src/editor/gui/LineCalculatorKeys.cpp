/*
 * Connects an edit box's key handling to the line calculator. CalculateLineOnKey runs after '=' or
 * Enter, asks the calculator whether the current options want a calculation for that key, and if
 * so replaces the affected line or lines with the result. CalculateSelection evaluates the
 * selection, or the caret line when nothing is selected. The Ctrl state comes from the box's
 * latest keyPressed signal.
 */
#include "editor/gui/LineCalculatorKeys.h"

#include "editor/QiYunShuZhiBiaoDaShiYunSuanLei.h"
#include "editor/gui/QiYunHuoHuaBianJiKuang1.h"
#include "platform/gui/VirtualKeys.h"
#include "textio/LineBreakStyle.h"
#include "util/Utf.h"

#include <string>

namespace yunjian {

namespace {

using Calculator = QiYunShuZhiBiaoDaShiYunSuanLei;

// Any style other than Unix or Mac is reported to the calculator as kWin.
int lineBreakTypeOf(LineBreakStyle style) {
    switch (style) {
    case LineBreakStyle::Unix: return Calculator::kUnix;
    case LineBreakStyle::Mac: return Calculator::kMac;
    default: return Calculator::kWin;
    }
}

long lineBytes(const QiYunHuoHuaBianJiKuang1& box, long line) {
    // The line's byte length, line break included, is the next line's start minus this line's
    // start; the last line ends at the text length. For example, lines starting at 0 and 12 give
    // 12 bytes.
    const long next = line + 1 < box.getLineCount() ? box.positionFromLine(line + 1) : box.getTextLength();
    return next - box.positionFromLine(line);
}

// The line's text without its line break.
std::u16string lineText(const QiYunHuoHuaBianJiKuang1& box, long line) {
    std::u16string text = box.getLine(line);
    while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n')) text.pop_back();
    return text;
}

}  // namespace

LineCalculatorKeys::LineCalculatorKeys(QiYunHuoHuaBianJiKuang1& box, Calculator& calculator, OptionsSource options)
    : QObject(&box), box_(box), calculator_(calculator), options_(std::move(options)) {
    // Each key press overwrites ctrlHeld_, so it always reflects the most recent press. The object
    // is the box's child and goes away with it.
    connect(&box, &QiYunHuoHuaBianJiKuang1::keyPressed, this,
            [this](int, int modifiers) { ctrlHeld_ = (modifiers & kModifierCtrl) != 0; });
}

void LineCalculatorKeys::CalculateLineOnKey(int character, bool enterAtLineStart) {
    // Only '=', CR and LF can trigger a calculation; every other character returns at once.
    if (character != '=' && character != '\r' && character != '\n') return;
    // Without an options source, the default-constructed options are used.
    const LineCalculatorOptions options = options_ ? options_() : LineCalculatorOptions{};
    const LineBreakStyle style = box_.lineBreakStyle();
    Calculator::KeyContext key;
    key.character = static_cast<char16_t>(character);
    key.calculateOnEquals = options.onEquals;
    key.calculateOnEnter = options.onEnter;
    key.ctrlBlocksEnter = options.ctrlBlocksEnter;
    key.ctrlHeld = ctrlHeld_;
    key.enterAtLineStart = enterAtLineStart;
    key.lineBreakType = lineBreakTypeOf(style);
    if (!Calculator::CalculatesOnKey(key)) return;

    const long caretLine = box_.currentLine();
    const bool enter = character != '=';
    // Enter leaves nothing to calculate on the first line, because there is no line above it.
    if (enter && caretLine == 0) return;
    // After Enter, the line just finished is the one above the caret, and it becomes the front
    // while the caret line becomes the back. After '=', the caret line alone is the front.
    const long firstLine = enter ? caretLine - 1 : caretLine;
    // A source that long is never evaluated; its bytes tell without copying
    // the line (a character takes at most three bytes per UTF-16 unit).
    long bytes = lineBytes(box_, caretLine);
    if (enter) bytes += lineBytes(box_, firstLine);
    // With a limit of N units, any pair of lines totalling 3N bytes or more is skipped.
    if (bytes >= 3 * static_cast<long>(Calculator::kSourceLimit)) return;

    const std::u16string front = box_.getLine(firstLine);
    const std::u16string back = enter ? box_.getLine(caretLine) : std::u16string();
    Calculator::LineOptions lineOptions;
    lineOptions.key = key.character;
    lineOptions.noLineBreakAtLineEnd = options.noBreakAtLineEnd;
    lineOptions.lineBreak = lineBreakOf(style);
    const std::optional<std::u16string> text = calculator_.CalculateLineText(front, back, lineOptions);
    if (!text) return;
    // The replaced range runs from the start of the first line to the end of the caret line, so
    // after Enter the break between the two lines is part of what the result replaces.
    box_.setSelectionStart(box_.positionFromLine(firstLine));
    box_.setSelectionEnd(box_.lineEndPosition(caretLine));
    box_.replaceSelection(*text);
}

void CalculateSelection(QiYunHuoHuaBianJiKuang1& box, Calculator& calculator) {
    if (box.readOnly()) return;
    const std::u16string_view lineBreak = lineBreakOf(box.lineBreakStyle());
    // With no selection, the caret line's text, stripped of its line break, is evaluated, and the
    // result replaces the line from its start to its line end position.
    if (box.selectionEmpty()) {
        const long line = box.currentLine();
        const std::u16string calculated = calculator.CalculateSelectionText(lineText(box, line), lineBreak);
        box.setSelectionStart(box.positionFromLine(line));
        box.setSelectionEnd(box.lineEndPosition(line));
        box.replaceSelection(calculated);
        return;
    }
    const long start = box.selectionStart();
    const std::u16string calculated = calculator.CalculateSelectionText(box.selectedText(), lineBreak);
    // The result is converted to the editor's UTF-8 form so its byte length is known. That length
    // lets the new selection cover exactly the inserted text: a start of 100 and a 5-byte result
    // select 100 to 105.
    const std::string bytes = utf8FromUtf16(calculated, Utf8Form::Editor);
    box.replaceSelectionUtf8(bytes);
    box.setSelectionStart(start);
    box.setSelectionEnd(start + static_cast<long>(bytes.size()));
}

}  // namespace yunjian
