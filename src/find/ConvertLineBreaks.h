// 转换换行符 (convert line breaks): brings the line breaks of a search or
// replacement text to the editor's end-of-line mode, so that a multi-line
// text typed in a box (CR LF) matches a document with any line ends.
#pragma once

#include <string>
#include <string_view>

namespace yunjian {

// eolMode: 0 CR LF (text unchanged), 1 CR, 2 LF. In modes 1 and 2 every CR LF
// pair, lone CR and lone LF becomes the mode's one line-break character.
// Other modes leave the text unchanged.
std::u16string ConvertLineBreaks(std::u16string_view text, int eolMode);

}  // namespace yunjian
