// 代码页转换 (code-page conversion): bytes in a code page or named charset to
// UTF-16 and back, on ICU converters. Every byte and every character is
// converted, a zero included. Bytes that are not valid in the charset become
// U+FFFD (or the charset's own substitute); a character the charset cannot
// hold becomes "?", as Windows writes it, and both are counted so a caller
// can warn that the conversion lost something.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace yunjian {

// The charset name under which Japanese text is decoded by trying
// ISO-2022-JP, EUC-JP and Shift_JIS in turn and taking the first that decodes
// without an error; it encodes as ISO-2022-JP, which it then decodes back to.
inline constexpr std::string_view kJapaneseAutoDetect = "_autodetect";

// The ICU converter name for a Windows code page number; empty when there
// is none. 50932 gives kJapaneseAutoDetect.
std::string converterNameForCodePage(int codePage);

// The ICU converter name for a charset name as Windows programs spell them
// ("gbk", "ks_c_5601-1987", "koi8-ru", "_autodetect", ...); empty when ICU
// has no converter for it.
std::string converterNameForCharset(std::string_view charset);

// Decodes bytes with the named converter (a name from the two functions
// above) into UTF-16 little-endian bytes stored in `utf16le`. False when
// the converter cannot be opened (`utf16le` is then left as it was). `substituted`,
// when given, is increased by the number of invalid byte sequences.
bool decodeToUtf16Bytes(const std::string& converterName, std::string_view bytes, std::string& utf16le,
                        std::size_t* substituted = nullptr);

// Encodes UTF-16 text with the named converter into `bytes`. False when the
// converter cannot be opened (`bytes` is then left as it was). Characters the
// charset cannot hold, and unpaired surrogates, become "?" and are counted
// in `substituted` when given.
bool encodeFromUtf16(const std::string& converterName, std::u16string_view text, std::string& bytes,
                     std::size_t* substituted = nullptr);

// The Windows calls on the code page itself (not on a charset name).
bool multiByteToWideChar(int codePage, std::string_view bytes, std::string& utf16le,
                         std::size_t* substituted = nullptr);
bool wideCharToMultiByte(int codePage, std::u16string_view text, std::string& bytes,
                         std::size_t* substituted = nullptr);

}  // namespace yunjian
