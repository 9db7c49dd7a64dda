// 交接文本 (hand-off texts): the contents of the two small files through which
// a second start of the program hands its file arguments to the running main
// window: the handle text and the passing text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace yunjian {

// The handle as a signed decimal ("%d"); 0 is written when the window closes.
std::u16string formatHandleText(int32_t handle);

// Skips leading characters up to code 32, takes an optional sign and the
// decimal digits up to the first other character. A text without digits, or
// a number outside the 32-bit range, gives 0. A result of 0 or below means
// that no instance is running.
int32_t parseHandleText(std::u16string_view text);

// The paths joined with CR LF, nothing before the first or after the last.
// When a path would not come back unchanged from that form (it holds a CR or
// LF, or begins or ends with a blank that the receiver trims), the whole list
// is written as a U+0000 followed by the paths, each ended by U+0000; no path
// can contain U+0000.
std::u16string joinPassingText(const std::vector<std::u16string>& paths);

// The paths of a passing text. Plain form: every CR and every LF separates,
// each piece loses leading and trailing characters up to code 32 and U+3000,
// and empty pieces are dropped. The form that starts with U+0000 splits at
// U+0000 only, keeps every other character and drops empty pieces.
std::vector<std::u16string> splitPassingText(std::u16string_view text);

}  // namespace yunjian
