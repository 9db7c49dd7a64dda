#include "editor/LongLineStyles.h"

#include <algorithm>

namespace yunjian {
namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The character at the start of `bytes`: its code point and byte count. A
// byte that does not begin a well-formed sequence stands for itself (the
// edit box shows it as a byte of its own).
struct Decoded {
    char32_t codePoint;
    std::size_t length;
};

Decoded decodeAt(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t codePoint = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
    } else {
        return {lead, 1};
    }
    if (bytes.size() < length) return {lead, 1};
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (!isContinuation(byte)) return {lead, 1};
        codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    return {codePoint, length};
}

}  // namespace

bool startsLongLineRun(char32_t c) {
    if (c < 0x80) return true;                        // ASCII, controls included
    if (c < 0xA0) return false;                       // C1 controls
    if (c < 0x0300) return true;                      // Latin-1, Latin Extended, IPA, spacing modifiers
    if (c < 0x0370) return false;                     // combining diacritical marks
    if (c < 0x0483) return true;                      // Greek, Cyrillic
    if (c < 0x048A) return false;                     // Cyrillic combining marks
    if (c < 0x0530) return true;                      // rest of Cyrillic
    if (c >= 0x2010 && c < 0x2028) return true;       // dashes, quotes, bullets
    if (c >= 0x2030 && c < 0x205F) return true;       // per mille, primes, more punctuation
    if (c >= 0x3000 && c < 0x302A) return true;       // CJK symbols and punctuation
    if (c >= 0x3030 && c < 0x3099) return true;       // more CJK symbols, hiragana
    if (c >= 0x309B && c < 0x3100) return true;       // katakana
    if (c >= 0x3400 && c < 0x4DC0) return true;       // CJK extension A
    if (c >= 0x4E00 && c < 0xA000) return true;       // CJK unified ideographs
    if (c >= 0xAC00 && c < 0xD7A4) return true;       // Hangul syllables
    if (c >= 0xF900 && c < 0xFB00) return true;       // CJK compatibility ideographs
    if (c >= 0xFE30 && c < 0xFE50) return true;       // CJK compatibility forms
    if (c >= 0xFF01 && c < 0xFF9E) return true;       // full- and half-width forms
    return false;
}

unsigned char longLineStyles(std::string_view bytes, unsigned char before, unsigned char* styles) {
    unsigned char style = before;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const Decoded character = decodeAt(bytes.substr(at));
        if (style == kNoStyleBefore || startsLongLineRun(character.codePoint)) {
            unsigned char next = static_cast<unsigned char>(character.codePoint % kLongLineStyleCount);
            if (next == style) next = static_cast<unsigned char>((next + 1) % kLongLineStyleCount);
            style = next;
        }
        std::fill(styles + at, styles + at + character.length, style);
        at += character.length;
    }
    return style;
}

}  // namespace yunjian
