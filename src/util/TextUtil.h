// 文本工具 (text utilities): small conversions between the program's UTF-16
// texts and the UTF-8 and ASCII texts of file names, the command line and the
// terminal. Every character is kept: a U+0000 inside a text is an ordinary
// character here, and an unpaired surrogate becomes U+FFFD in UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace yunjian {

// UTF-8 to UTF-16; each invalid byte becomes U+FFFD.
std::u16string utf16FromUtf8(std::string_view utf8);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8FromUtf16(std::u16string_view text);

// ASCII-only texts (keys, numbers, encoding names) between the two forms.
std::u16string u16FromAscii(std::string_view ascii);

// Copy with the ASCII letters a to z upper-cased and nothing else changed.
std::u16string asciiUpper(std::u16string_view text);
std::string asciiUpper(std::string_view text);

}  // namespace yunjian
