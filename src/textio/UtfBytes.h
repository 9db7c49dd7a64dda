// UTF 文件字节 (UTF file bytes): the bytes of UTF-8 and UTF-16 files, in
// either byte order, to text and back, keeping every byte. What cannot be
// read as characters (ill-formed UTF-8, an unpaired surrogate, an odd last
// byte of UTF-16) becomes raw-byte units (util/Utf.h), in file order, and is
// written back as it was when the text is written in the same encoding.
#pragma once

#include "util/Utf.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace yunjian {

// The text of UTF-16 bytes. `rawBytes`, when given, is increased by the
// number of bytes kept as raw-byte units.
std::u16string utf16TextFromBytes(std::string_view bytes, bool bigEndian, std::size_t* rawBytes = nullptr);

// The UTF-16 bytes of a text. With RawBytes::Write raw-byte units are
// written as their bytes, except the last byte of an odd-length run that
// more text follows: written alone it would shift every later unit by a
// byte, so it counts as a character the encoding cannot hold. Such
// characters, and unpaired surrogates, become "?" and are counted in
// `substituted` when given.
std::string utf16BytesFromText(std::u16string_view text, bool bigEndian, RawBytes raw,
                               std::size_t* substituted = nullptr);

// The UTF-8 bytes of a text. Raw-byte units are written as their bytes
// (RawBytes::Write) or as "?"; an unpaired surrogate that is no raw byte
// becomes "?". Both are counted in `substituted` when given.
std::string utf8BytesFromText(std::u16string_view text, RawBytes raw, std::size_t* substituted = nullptr);

// The number of units of the text that are raw-byte units.
std::size_t rawByteUnitCount(std::u16string_view text);

}  // namespace yunjian
