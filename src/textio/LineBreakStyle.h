// 换行风格 (line-break style): which line break a text uses. 0 Win (CR LF),
// 1 Unix (LF), 2 Mac (CR). A text with mixed breaks is Win as soon as it
// holds one CR LF pair; a text without any break is Win.
#pragma once

#include <string_view>

namespace yunjian {

enum class LineBreakStyle { Win = 0, Unix = 1, Mac = 2 };

LineBreakStyle detectLineBreakStyle(std::u16string_view text);

// The line break itself: CR LF, LF or CR.
std::u16string_view lineBreakOf(LineBreakStyle style);

// "Win(\r\n)", "Unix(\n)" or "Mac(\r)", with literal backslashes, as the
// status bar and `yunjian --detect` show the style.
std::u16string_view lineBreakStyleText(LineBreakStyle style);

}  // namespace yunjian
