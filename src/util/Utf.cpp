/*
 * Converts between UTF-8 and UTF-16 and keeps undecodable bytes as raw-byte units. One template
 * decoder, decodeUtf8, serves both counting and writing through two sink types, so
 * utf16LengthOfUtf8 gives exactly the number of units utf16FromUtf8 writes. The decoder and the
 * encoder read ASCII runs as 64-bit words. The decoder also has a fast loop for three-byte
 * sequences. Everything else goes through utf8SequenceLength, which isValidUtf8 also uses.
 * Utf8Form only changes how raw-byte units are read and written.
 */
#include "util/Utf.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace yunjian {
namespace {

// The top bit of each of eight bytes: a word ANDed with this is zero only when all eight bytes are
// ASCII.
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
// The bits above 0x7F in each of four 16-bit units, for the same test on UTF-16.
constexpr std::uint64_t kUnitHighBits = 0xFF80FF80FF80FF80ull;

inline std::uint64_t load64(const void* p) {
    std::uint64_t word;
    // memcpy reads a word at any alignment without breaking aliasing rules.
    std::memcpy(&word, p, sizeof word);
    return word;
}

inline std::uint32_t load32(const void* p) {
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The edit box's three-byte form of a raw byte: ED B0..B3 xx.
inline bool isEditorRawForm(const unsigned char* p, std::size_t available) {
    return available >= 3 && p[0] == 0xED && (p[1] & 0xFC) == 0xB0 && (p[2] & 0xC0) == 0x80;
}

// Output policies of the decoder: one stores units, one only counts them.
struct UnitWriter {
    char16_t* out;
    void put(char16_t unit) { *out++ = unit; }
    // Writes all eight bytes as units. The decoder then advances only past the ASCII prefix, so
    // the units beyond it are overwritten later.
    void putAscii8(std::uint64_t word) {
        for (int k = 0; k < 8; ++k) out[k] = static_cast<unsigned char>(word >> (8 * k));
    }
    void advance(std::size_t n) { out += n; }
};

struct UnitCounter {
    std::size_t count = 0;
    // Only counts, so the eight-unit write of the ASCII path costs nothing here.
    void put(char16_t) { ++count; }
    void putAscii8(std::uint64_t) {}
    void advance(std::size_t n) { count += n; }
};

template <class Sink>
void decodeUtf8(const unsigned char* in, std::size_t n, Sink& sink, Utf8Form form) {
    std::size_t i = 0;
    while (i < n) {
        const unsigned char lead = in[i];
        if (lead < 0x80) {
            // ASCII widens eight bytes at a time; a word with a non-ASCII
            // byte is widened whole but only its ASCII prefix is kept (the
            // output never runs ahead of the input, so there is room).
            for (;;) {
                if (i + 8 > n) {
                    while (i < n && in[i] < 0x80) sink.put(in[i++]);
                    break;
                }
                const std::uint64_t word = load64(in + i);
                sink.putAscii8(word);
                const std::uint64_t high = word & kHighBits;
                if (high != 0) {
                    // In a little-endian word the lowest set high bit marks the first non-ASCII
                    // byte: if bit 31 is lowest, bytes 0 to 2 are ASCII and 3 units are kept.
                    const std::size_t ascii = static_cast<std::size_t>(std::countr_zero(high)) / 8;
                    sink.advance(ascii);
                    i += ascii;
                    break;
                }
                sink.advance(8);
                i += 8;
            }
            continue;
        }
        // Runs of well-formed three-byte sequences (most CJK text) in one
        // tight loop; the run ends at the first sequence that is anything
        // else, which the careful path below then takes.
        if (i + 4 <= n) {
            std::uint32_t word = load32(in + i);
            bool consumed = false;
            // Tests the lead byte (the lowest byte of the word) for 1110xxxx and the next two
            // bytes for 10xxxxxx; the fourth loaded byte is not tested.
            while ((word & 0xC0C0F0u) == 0x8080E0u) {
                // E4 B8 AD gives 0x4000 | 0x0E00 | 0x2D = 0x4E2D.
                const char16_t unit = static_cast<char16_t>(((word & 0x0F) << 12) | ((word & 0x3F00) >> 2) |
                                                            ((word >> 16) & 0x3F));
                if (unit < 0x800 || isSurrogate(unit)) break;  // overlong form or surrogate
                sink.put(unit);
                i += 3;
                consumed = true;
                // Each load reads four bytes, so a sequence that ends within the last three bytes
                // is left to the careful path.
                if (i + 4 > n) break;
                word = load32(in + i);
            }
            if (consumed) continue;
        }
        // Reached for two- and four-byte sequences, for malformed bytes, and for a three-byte
        // sequence the fast loop rejected or could not load.
        const std::size_t length = utf8SequenceLength(in + i, n - i);
        if (length == 0) {
            if (form == Utf8Form::Editor && isEditorRawForm(in + i, n - i)) {
                // ED B2 81: (0x02 << 6) | 0x01 gives the raw byte 0x81.
                sink.put(rawByteUnit(static_cast<unsigned char>(((in[i + 1] & 0x03) << 6) | (in[i + 2] & 0x3F))));
                i += 3;
            } else {
                // Only the lead byte is taken. The bytes after it are examined afresh, so a
                // truncated sequence followed by a valid character loses only its own bytes.
                sink.put(rawByteUnit(lead));
                ++i;
            }
            continue;
        }
        char32_t code;
        if (length == 2) {
            code = ((lead & 0x1Fu) << 6) | (in[i + 1] & 0x3Fu);
        } else if (length == 3) {
            code = ((lead & 0x0Fu) << 12) | ((in[i + 1] & 0x3Fu) << 6) | (in[i + 2] & 0x3Fu);
        } else {
            code = ((lead & 0x07u) << 18) | ((in[i + 1] & 0x3Fu) << 12) | ((in[i + 2] & 0x3Fu) << 6) |
                   (in[i + 3] & 0x3Fu);
        }
        // U+1F600 becomes 0xF600 after subtracting 0x10000, which gives 0xD800 + 0x3D and 0xDC00 +
        // 0x200, that is D83D DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            sink.put(static_cast<char16_t>(0xD800 + (code >> 10)));
            sink.put(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            sink.put(static_cast<char16_t>(code));
        }
        i += length;
    }
}

// The generic three-byte form of a unit. It is used for characters U+0800 and up, and for raw-byte
// units in the edit box's form, where it gives ED B0..B3 xx.
inline unsigned char* putThreeBytes(unsigned char* out, char16_t unit) {
    *out++ = static_cast<unsigned char>(0xE0 | (unit >> 12));
    *out++ = static_cast<unsigned char>(0x80 | ((unit >> 6) & 0x3F));
    *out++ = static_cast<unsigned char>(0x80 | (unit & 0x3F));
    return out;
}

}  // namespace

std::size_t utf8SequenceLength(const unsigned char* p, std::size_t available) {
    const unsigned char lead = p[0];
    if (lead < 0x80) return 1;
    std::size_t length;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 could only start overlong two-byte forms, and F5 upward only values above
    // U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // shorter forms are overlong
        if (lead == 0xED) high = 0x9F;  // above are the surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut off by the end of the input is not well-formed.
    if (available < length) return 0;
    // The ranges set above apply only to the second byte. Narrowing that one byte is enough to
    // exclude overlong forms, surrogates and values above U+10FFFF.
    if (p[1] < low || p[1] > high) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if ((p[k] & 0xC0) != 0x80) return 0;
    }
    return length;
}

bool isAscii(std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t i = 0;
    std::uint64_t any = 0;
    // ORs every byte together without stopping early; any high bit survives into the result.
    for (; i + 8 <= bytes.size(); i += 8) any |= load64(p + i);
    for (; i < bytes.size(); ++i) any |= static_cast<unsigned char>(p[i]);
    return (any & kHighBits) == 0;
}

bool isValidUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        // Skips eight ASCII bytes at a time; a word that holds any other byte falls back to the
        // sequence check at i.
        if (i + 8 <= n && (load64(p + i) & kHighBits) == 0) {
            i += 8;
            continue;
        }
        const std::size_t length = utf8SequenceLength(p + i, n - i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::size_t utf16LengthOfUtf8(std::string_view utf8, Utf8Form form) {
    UnitCounter counter;
    decodeUtf8(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size(), counter, form);
    return counter.count;
}

std::size_t utf16FromUtf8(std::string_view utf8, char16_t* out, Utf8Form form) {
    UnitWriter writer{out};
    decodeUtf8(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size(), writer, form);
    // writer.out has moved past the last unit written, so the difference is the count.
    return static_cast<std::size_t>(writer.out - out);
}

std::u16string utf16FromUtf8(std::string_view utf8, Utf8Form form) {
    // Never more units than bytes.
    std::u16string text(utf8.size(), u'\0');
    text.resize(utf16FromUtf8(utf8, text.data(), form));
    return text;
}

std::size_t utf8FromUtf16(std::u16string_view text, char* outChars, Utf8Form form) {
    const char16_t* in = text.data();
    const std::size_t n = text.size();
    auto* const outStart = reinterpret_cast<unsigned char*>(outChars);
    unsigned char* out = outStart;
    std::size_t i = 0;
    while (i < n) {
        char16_t unit = in[i];
        if (unit < 0x80) {
            // ASCII runs narrow four units at a time.
            while (i + 4 <= n && (load64(in + i) & kUnitHighBits) == 0) {
                out[0] = static_cast<unsigned char>(in[i]);
                out[1] = static_cast<unsigned char>(in[i + 1]);
                out[2] = static_cast<unsigned char>(in[i + 2]);
                out[3] = static_cast<unsigned char>(in[i + 3]);
                out += 4;
                i += 4;
            }
            while (i < n && (unit = in[i]) < 0x80) {
                *out++ = static_cast<unsigned char>(unit);
                ++i;
            }
            continue;
        }
        // Units 0x80 to 0x7FF take two bytes: 0xE9 gives C3 A9.
        if (unit < 0x800) {
            *out++ = static_cast<unsigned char>(0xC0 | (unit >> 6));
            *out++ = static_cast<unsigned char>(0x80 | (unit & 0x3F));
            ++i;
            continue;
        }
        if (!isSurrogate(unit)) {
            out = putThreeBytes(out, unit);
            ++i;
            continue;
        }
        if (isHighSurrogate(unit) && i + 1 < n && isLowSurrogate(in[i + 1])) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80.
            const char32_t code = 0x10000 + ((unit - 0xD800u) << 10) + (in[i + 1] - 0xDC00u);
            *out++ = static_cast<unsigned char>(0xF0 | (code >> 18));
            *out++ = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
            *out++ = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
            *out++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
            i += 2;
            continue;
        }
        // In the Bytes form every raw-byte unit is written as its bare byte.
        if (isRawByteUnit(unit)) {
            const unsigned char byte = rawByteOf(unit);
            bool alone = true;
            if (form == Utf8Form::Editor) {
                // A byte below 0x80 would read as a character; a lead byte
                // followed by a raw continuation byte could read as one.
                const bool nextIsRawContinuation =
                    i + 1 < n && isRawByteUnit(in[i + 1]) && (rawByteOf(in[i + 1]) & 0xC0) == 0x80;
                // Raw 0x41 alone would read as "A", so it becomes ED B1 81. Raw 0xC3 before raw
                // 0xA9 also takes three bytes, since C3 A9 would read as é. Raw 0xC3 before
                // anything else is written bare.
                alone = byte >= 0x80 && !(byte >= 0xC0 && nextIsRawContinuation);
            }
            if (alone) {
                *out++ = byte;
            } else {
                out = putThreeBytes(out, unit);
            }
            ++i;
            continue;
        }
        // Any other unpaired surrogate, including a high surrogate at the end of the text.
        out = putThreeBytes(out, u'\uFFFD');
        ++i;
    }
    return static_cast<std::size_t>(out - outStart);
}

std::string utf8FromUtf16(std::u16string_view text, Utf8Form form) {
    // Three bytes per unit is always enough, since a surrogate pair of two units gives only four.
    std::string bytes(text.size() * 3, '\0');
    bytes.resize(utf8FromUtf16(text, bytes.data(), form));
    return bytes;
}

char32_t codePointAt(std::u16string_view text, std::size_t i, std::size_t* length) {
    // i must be below text.size(); only the unit after it is examined.
    const char16_t unit = text[i];
    if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
        if (length != nullptr) *length = 2;
        return 0x10000 + ((unit - 0xD800u) << 10) + (text[i + 1] - 0xDC00u);
    }
    if (length != nullptr) *length = 1;
    return unit;
}

}  // namespace yunjian
