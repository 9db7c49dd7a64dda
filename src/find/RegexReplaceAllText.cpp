/*
 * Gives the pattern and the replacement the document's line breaks. It then replaces every match
 * from the start of the text in one multi-line pass, ignoring case unless matchCase is set.
 */
#include "find/RegexReplaceAllText.h"

#include "find/ConvertLineBreaks.h"
#include "find/QiYunZhengZeBiaoDaShiDeelxLei.h"
#include "find/DeelxTool.h"

namespace yunjian {

bool RegexReplaceAllText(std::u16string& text, std::u16string_view findText, std::u16string_view replaceText,
                         bool matchCase, int eolMode) {
    const std::u16string pattern = ConvertLineBreaks(findText, eolMode);
    const std::u16string replacement = ConvertLineBreaks(replaceText, eolMode);
    const int flags = kDeelxMultiLine | (matchCase ? 0 : kDeelxIgnoreCase);
    return QiYunZhengZeBiaoDaShiDeelxLei::Replace(text, pattern, replacement, 0, -1, flags);
}

}  // namespace yunjian
