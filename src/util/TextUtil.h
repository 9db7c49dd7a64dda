// 文本工具 (text utilities): small conversions between the program's UTF-16
// texts and the ASCII texts of keys, numbers and encoding names. The UTF-8
// conversions of file names, the command line and the terminal are those of
// util/Utf.h, which this header brings along.
#pragma once

#include "util/Utf.h"

#include <string>
#include <string_view>

namespace yunjian {

// ASCII-only texts (keys, numbers, encoding names) between the two forms.
std::u16string u16FromAscii(std::string_view ascii);

// Copy with the ASCII letters a to z upper-cased and nothing else changed.
std::u16string asciiUpper(std::u16string_view text);
std::string asciiUpper(std::string_view text);

}  // namespace yunjian
