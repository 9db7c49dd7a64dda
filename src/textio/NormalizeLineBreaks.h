// 规范换行符 (normalise line breaks): gives every lone CR and lone LF of a
// text the chosen line-break text before saving; CR LF pairs stay as they are.
#pragma once

#include <string>
#include <string_view>

namespace yunjian {

// Replaces every CR not followed by LF and every LF not preceded by CR with
// lineBreakText. Returns false, with the text as it was, when the
// regular-expression engine gives no result.
bool normalizeLineBreaks(std::u16string& text, std::u16string_view lineBreakText);

}  // namespace yunjian
