// UTF-8 与 UTF-16 (UTF-8 and UTF-16): the one conversion unit of the program,
// with the validity and length helpers that go with it.
//
// Bytes that do not decode are never replaced: each one is kept as a raw-byte
// unit, the unpaired low surrogate U+DC00 + byte, which no decoder produces
// for a character. Every decoder of the program (UTF-8, UTF-16, the code
// pages) follows that rule, so a text carries the bytes it could not read
// and the encoder of the same encoding writes them back unchanged.
//
// The rule for UTF-8: a byte that does not begin a well-formed sequence
// (overlong forms, encoded surrogates, values above U+10FFFF, truncated
// sequences, stray continuation bytes) is one raw-byte unit, and decoding
// goes on with the next byte.
//
// The edit box holds UTF-8 and shows a byte it cannot decode as that byte.
// In the edit box's form a raw-byte unit is therefore written as the byte
// itself, except where the byte could join its neighbours into a character
// (a byte below 0x80, or a lead byte followed by a raw continuation byte);
// there the three-byte form ED B0..B3 xx (the unit's own generalised UTF-8
// encoding, which is not well-formed UTF-8) stands for it. Reading the edit
// box's bytes back understands both, so text -> edit box -> text gives back
// every unit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace yunjian {

inline constexpr char16_t kRawByteUnitBase = 0xDC00;

constexpr bool isRawByteUnit(char16_t unit) { return (unit & 0xFF00) == kRawByteUnitBase; }
constexpr char16_t rawByteUnit(unsigned char byte) { return static_cast<char16_t>(kRawByteUnitBase | byte); }
constexpr unsigned char rawByteOf(char16_t unit) { return static_cast<unsigned char>(unit & 0xFF); }

constexpr bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr bool isSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// What an encoder does with raw-byte units.
enum class RawBytes {
    // They are characters the target cannot hold: "?", counted.
    Substitute,
    // They are written as their bytes: the text goes back to the encoding it
    // was read in.
    Write,
};

// Which UTF-8 a conversion reads or writes.
enum class Utf8Form {
    // Bytes from outside (files, file names, the command line): raw-byte
    // units are the bytes themselves; bytes -> text -> bytes is exact.
    Bytes,
    // The edit box's buffer: raw-byte units may also take the three-byte
    // form described above; text -> edit box -> text is exact.
    Editor,
};

// The length (1 to 4) of the well-formed UTF-8 sequence that starts at `p`,
// with `available` bytes readable; 0 when no well-formed sequence starts there.
std::size_t utf8SequenceLength(const unsigned char* p, std::size_t available);

// True when every byte is below 0x80.
bool isAscii(std::string_view bytes);
// True when the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);
// The number of UTF-16 units utf16FromUtf8 gives for these bytes.
std::size_t utf16LengthOfUtf8(std::string_view utf8, Utf8Form form = Utf8Form::Bytes);

// UTF-8 to UTF-16 by the rule above. `out` receives at most utf8.size()
// units; the number written is returned.
std::size_t utf16FromUtf8(std::string_view utf8, char16_t* out, Utf8Form form = Utf8Form::Bytes);
std::u16string utf16FromUtf8(std::string_view utf8, Utf8Form form = Utf8Form::Bytes);

// UTF-16 to UTF-8. Raw-byte units become their bytes (in the edit box's form,
// the three-byte form where the byte alone would be misread); any other
// unpaired surrogate becomes U+FFFD. `out` must have room for
// 3 * text.size() bytes; the number written is returned.
std::size_t utf8FromUtf16(std::u16string_view text, char* out, Utf8Form form = Utf8Form::Bytes);
std::string utf8FromUtf16(std::u16string_view text, Utf8Form form = Utf8Form::Bytes);

// The code point at `text[i]` (a surrogate pair counts as one) and its length
// in units; an unpaired surrogate is returned as it is, with length 1.
char32_t codePointAt(std::u16string_view text, std::size_t i, std::size_t* length = nullptr);

}  // namespace yunjian
