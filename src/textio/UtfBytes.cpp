/*
 * Converts between text and the bytes of UTF-16 files (either byte order) and UTF-8 files. Bytes
 * that cannot be characters become raw-byte units, and these are written back as bytes. Reading
 * copies or swaps the units, and rebuilds the text only when it finds an unpaired surrogate.
 * Writing puts "?" wherever the chosen RawBytes mode cannot write a unit, and counts each one.
 */
#include "textio/UtfBytes.h"

#include <bit>
#include <cstring>
#include <vector>

namespace yunjian {
namespace {

// The little-endian read copies file bytes straight into char16_t units, which gives the right
// values only on a little-endian machine.
static_assert(std::endian::native == std::endian::little, "UTF-16 units are stored in little-endian order");

inline char16_t unitAt(const unsigned char* p, bool bigEndian) {
    return bigEndian ? static_cast<char16_t>((p[0] << 8) | p[1]) : static_cast<char16_t>(p[0] | (p[1] << 8));
}

// Big-endian puts the high byte first: unit 0x00E9 gives bytes 00 E9, and little-endian gives E9
// 00.
inline void putUnit(std::string& bytes, char16_t unit, bool bigEndian) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    if (bigEndian) {
        bytes += high;
        bytes += low;
    } else {
        bytes += low;
        bytes += high;
    }
}

}  // namespace

std::u16string utf16TextFromBytes(std::string_view bytes, bool bigEndian, std::size_t* rawBytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // An odd last byte is left out of the units and is appended as a raw-byte unit at the end.
    const std::size_t units = bytes.size() / 2;
    std::u16string text(units, u'\0');
    if (!bigEndian) {
        std::memcpy(text.data(), p, units * 2);
    } else {
        for (std::size_t i = 0; i < units; ++i) text[i] = unitAt(p + 2 * i, true);
    }
    // Surrogates are rare: check first, rebuild only when one is unpaired.
    bool wellFormed = true;
    // This first pass only looks; a valid pair is stepped over whole, so its low half is not taken
    // as unpaired.
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t unit = text[i];
        if (!isSurrogate(unit)) continue;
        if (isHighSurrogate(unit) && i + 1 < units && isLowSurrogate(text[i + 1])) {
            ++i;
            continue;
        }
        wellFormed = false;
        break;
    }
    std::size_t raw = 0;
    if (!wellFormed) {
        std::u16string rebuilt;
        rebuilt.reserve(units + 2);
        for (std::size_t i = 0; i < units; ++i) {
            const char16_t unit = text[i];
            if (!isSurrogate(unit)) {
                rebuilt += unit;
            } else if (isHighSurrogate(unit) && i + 1 < units && isLowSurrogate(text[i + 1])) {
                rebuilt += unit;
                rebuilt += text[++i];
            } else {
                // An unpaired surrogate is kept as its two bytes in file order, whatever the byte
                // order. For little-endian 41 00 00 D8, the text becomes "A", then raw units for
                // 00 and D8, and raw is 2.
                rebuilt += rawByteUnit(p[2 * i]);
                rebuilt += rawByteUnit(p[2 * i + 1]);
                raw += 2;
            }
        }
        text = std::move(rebuilt);
    }
    if (bytes.size() % 2 != 0) {
        text += rawByteUnit(p[bytes.size() - 1]);
        ++raw;
    }
    // The count is added to, not set, so a caller can total several calls.
    if (rawBytes != nullptr) *rawBytes += raw;
    return text;
}

std::string utf16BytesFromText(std::u16string_view text, bool bigEndian, RawBytes raw, std::size_t* substituted) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    std::size_t count = 0;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const char16_t unit = text[i];
        if (!isSurrogate(unit)) {
            putUnit(bytes, unit, bigEndian);
            ++i;
            continue;
        }
        if (isHighSurrogate(unit) && i + 1 < n && isLowSurrogate(text[i + 1])) {
            putUnit(bytes, unit, bigEndian);
            putUnit(bytes, text[i + 1], bigEndian);
            i += 2;
            continue;
        }
        // Any surrogate that reaches this point is unpaired; it becomes "?" unless it is a
        // raw-byte unit and the mode writes raw bytes.
        if (!isRawByteUnit(unit) || raw == RawBytes::Substitute) {
            putUnit(bytes, u'?', bigEndian);
            ++count;
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < n && isRawByteUnit(text[end])) ++end;
        std::size_t written = end;
        // An odd run that more text follows loses its last byte to "?". Three raw units before "A"
        // write two bytes, then "?", then "A". A run that ends the text is written whole.
        if ((end - i) % 2 != 0 && end < n) --written;
        for (std::size_t k = i; k < written; ++k) bytes += static_cast<char>(rawByteOf(text[k]));
        if (written != end) {
            putUnit(bytes, u'?', bigEndian);
            ++count;
        }
        i = end;
    }
    if (substituted != nullptr) *substituted += count;
    return bytes;
}

std::string utf8BytesFromText(std::u16string_view text, RawBytes raw, std::size_t* substituted) {
    // The positions of the unpaired surrogates UTF-8 cannot write; when
    // there are any, a copy with "?" in their place is converted.
    std::vector<std::size_t> unwritable;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t unit = text[i];
        if (!isSurrogate(unit)) continue;
        if (isHighSurrogate(unit) && i + 1 < n && isLowSurrogate(text[i + 1])) {
            ++i;
        } else if (!(isRawByteUnit(unit) && raw == RawBytes::Write)) {
            unwritable.push_back(i);
        }
    }
    if (substituted != nullptr) *substituted += unwritable.size();
    // The text is copied only when some position must become "?"; otherwise it is converted as it
    // stands.
    if (unwritable.empty()) return utf8FromUtf16(text, Utf8Form::Bytes);
    std::u16string copy(text);
    for (std::size_t i : unwritable) copy[i] = u'?';
    return utf8FromUtf16(copy, Utf8Form::Bytes);
}

std::size_t rawByteUnitCount(std::u16string_view text) {
    std::size_t count = 0;
    for (char16_t unit : text) count += isRawByteUnit(unit) ? 1 : 0;
    return count;
}

}  // namespace yunjian
