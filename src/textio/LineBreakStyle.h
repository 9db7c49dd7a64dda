// 换行风格 (line-break style): which line break a text uses. 0 Win (CR LF),
// 1 Unix (LF), 2 Mac (CR). A text with mixed breaks is Win as soon as it
// holds one CR LF pair; a text without any break is Win.
#pragma once

#include <string_view>

namespace yunjian {

inline constexpr int kLineBreakWin = 0;
inline constexpr int kLineBreakUnix = 1;
inline constexpr int kLineBreakMac = 2;

int detectLineBreakStyle(std::u16string_view text);

}  // namespace yunjian
