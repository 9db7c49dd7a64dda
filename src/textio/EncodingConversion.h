// 编码转换 (encoding conversion): converts a byte buffer, in place, from one
// encoding to another. The active code page, UTF-8 and both UTF-16 orders
// convert natively through UTF-16 little-endian; every other charset goes
// through the data stream. Every byte and character is kept, a zero
// included. Invalid input never fails a conversion: bad bytes become U+FFFD
// and characters the target cannot hold become "?", counted in the report.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace yunjian {

struct ConversionReport {
    // Byte sequences that could not be decoded plus characters that could
    // not be encoded (written as "?").
    std::size_t substituted = 0;
    // Why a conversion failed (an unknown charset); empty on success.
    std::string error;
};

// Active code page → UTF-16LE bytes. False (buffer unchanged) when the
// active code page has no converter.
bool ansiToUtf16(std::string& buffer, std::size_t* substituted = nullptr);
// UTF-8 → UTF-16LE bytes. Each ill-formed sequence (overlong forms,
// encoded surrogates, truncated sequences, stray bytes) becomes one U+FFFD.
void utf8ToUtf16(std::string& buffer);
// UTF-16LE bytes → active code page; unrepresentable characters become "?".
// False (buffer unchanged) when the active code page has no converter.
bool utf16ToAnsi(std::string& buffer, std::size_t* substituted = nullptr);
// UTF-16LE bytes → UTF-8; an unpaired surrogate becomes U+FFFD (EF BF BD).
void utf16ToUtf8(std::string& buffer);
// The same two conversions from a buffer the caller keeps.
std::string utf8ToUtf16Bytes(std::string_view utf8);
std::string utf16ToUtf8Bytes(std::string_view utf16le);
// Swaps the two bytes of every UTF-16 unit. A last odd byte belongs to no
// unit and is dropped.
void swapByteOrder(std::string& buffer);

// Converts `buffer` from `source` to `target`, first dropping `skip`
// leading bytes (a byte-order mark). "ANSI" in either name becomes
// `fallback` when that is not empty, else the upper-cased system charset;
// "UTF8" becomes "UTF-8"; the normalised names are written back. An odd
// last byte of UTF-16LE input is read as a unit with high byte 0.
// False, with the buffer unchanged and the reason in the report, when a
// charset has no converter.
bool convertEncoding(std::string& buffer, std::u16string& source, std::u16string& target, std::size_t skip,
                     std::u16string_view fallback, ConversionReport* report = nullptr);

// The UTF-16LE bytes of a text and the text of UTF-16LE bytes (an odd last
// byte becomes a unit with high byte 0).
std::string utf16LeBytes(std::u16string_view text);
std::u16string textFromUtf16LeBytes(std::string_view bytes);

}  // namespace yunjian
