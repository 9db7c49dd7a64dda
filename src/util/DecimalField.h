// 十进制字段 (decimal field): the strict reading of a number line in the
// program's definition texts (menus, status-bar columns).
#pragma once

#include <string_view>

namespace yunjian {

// An optional "-" and one or more decimal digits, nothing else: no blanks, no
// "+". A value outside the int range does not read.
bool readDecimalField(std::u16string_view line, int& value);

}  // namespace yunjian
