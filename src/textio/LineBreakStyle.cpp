/*
 * Finds a UTF-16 text's line-break style by skipping four code units at a time until a CR or LF
 * turns up, then checking one unit at a time. The first CR LF decides Win at once. Otherwise any
 * LF gives Unix, a CR alone gives Mac, and no break gives Win.
 */
#include "textio/LineBreakStyle.h"

#include <cstdint>
#include <cstring>

namespace yunjian {
namespace {

// Non-zero when one of the four 16-bit lanes of `word` is zero.
inline std::uint64_t hasZeroUnit(std::uint64_t word) {
    // Subtracting one from every lane borrows into a lane's top bit; masking with ~word keeps that
    // bit only where a lane was zero.
    return (word - 0x0001000100010001ull) & ~word & 0x8000800080008000ull;
}

constexpr std::uint64_t kLf4 = 0x000A000A000A000Aull;
constexpr std::uint64_t kCr4 = 0x000D000D000D000Dull;

}  // namespace

LineBreakStyle detectLineBreakStyle(std::u16string_view text) {
    const char16_t* const data = text.data();
    const std::size_t n = text.size();
    bool sawLf = false;
    bool sawCr = false;
    std::size_t i = 0;
    while (i < n) {
        // Skip four units at a time while none of them is CR or LF.
        while (i + 4 <= n) {
            std::uint64_t word;
            std::memcpy(&word, data + i, sizeof word);
            // XOR zeroes the lanes that hold LF (or CR). Every lane of the constants is the same,
            // so byte order does not matter.
            if (hasZeroUnit(word ^ kLf4) | hasZeroUnit(word ^ kCr4)) break;
            i += 4;
        }
        if (i >= n) break;
        const char16_t unit = data[i];
        if (unit == u'\n') {
            // This reads the previous unit directly, so a CR at the end of a skipped block still
            // pairs with this LF.
            if (i > 0 && data[i - 1] == u'\r') return LineBreakStyle::Win;
            sawLf = true;
        } else if (unit == u'\r') {
            sawCr = true;
        }
        ++i;
    }
    // Lone LF wins over lone CR: "a\rb\nc" is Unix.
    if (sawLf) return LineBreakStyle::Unix;
    if (sawCr) return LineBreakStyle::Mac;
    return LineBreakStyle::Win;
}

std::u16string_view lineBreakOf(LineBreakStyle style) {
    switch (style) {
    case LineBreakStyle::Unix: return u"\n";
    case LineBreakStyle::Mac: return u"\r";
    case LineBreakStyle::Win: break;
    }
    return u"\r\n";
}

std::u16string_view lineBreakStyleText(LineBreakStyle style) {
    switch (style) {
    case LineBreakStyle::Unix: return u"Unix(\\n)";
    case LineBreakStyle::Mac: return u"Mac(\\r)";
    case LineBreakStyle::Win: break;
    }
    return u"Win(\\r\\n)";
}

}  // namespace yunjian
