// 正则全部替换的文本部分 (text part of regular-expression replace-all): what
// the panel's regular-expression replace-all does to the document text.
#pragma once

#include <string>
#include <string_view>

namespace yunjian {

// The find box's text is the pattern and the replace box's text the
// replacement (group references $1, ${name}); both first get the document's
// line breaks (eolMode as for ConvertLineBreaks). Matching is multi-line, and
// ignores case unless matchCase; \d \w \s are ASCII classes. The walk has
// the bounds of a pattern the user typed (find/Pcre2Regex.h). Returns false
// with the text unchanged when the pattern does not compile or matching
// stops at a bound.
bool RegexReplaceAllText(std::u16string& text, std::u16string_view findText, std::u16string_view replaceText,
                         bool matchCase, int eolMode);

}  // namespace yunjian
