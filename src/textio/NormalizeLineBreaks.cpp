/*
 * Applies one regular-expression replacement and swaps its result into the text, releasing the
 * engine's result through DeelxTool_ReplaceEnd.
 */
#include "textio/NormalizeLineBreaks.h"

#include "find/DeelxTool.h"

namespace yunjian {

bool normalizeLineBreaks(std::u16string& text, std::u16string_view lineBreakText) {
    std::u16string* result = DeelxTool_ReplaceBegin(text, uR"(\r(?!\n)|(?<!\r)\n)", lineBreakText, 0, -1, 0);
    if (!result) return false;
    text.swap(*result);
    DeelxTool_ReplaceEnd(result);
    return true;
}

}  // namespace yunjian
