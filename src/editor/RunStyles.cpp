#include "editor/RunStyles.h"

#include <unicode/uscript.h>

#include <algorithm>

namespace yunjian {
namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

struct Decoded {
    char32_t codePoint;
    std::size_t length;
};

// The character at the start of `bytes` (not empty). A byte that does not
// begin a well-formed sequence stands for itself, as it does in the edit
// box: an overlong form, an encoded surrogate (the form raw bytes of other
// encodings take) or a sequence cut short is a run of single bytes.
Decoded decodeAt(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t codePoint = 0;
    unsigned char low = 0x80;   // the range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {lead, 1};
    }
    if (bytes.size() < length) return {lead, 1};
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (i == 1 ? byte < low || byte > high : !isContinuation(byte)) return {lead, 1};
        codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    return {codePoint, length};
}

bool isLineBreak(char32_t c) { return c == '\r' || c == '\n'; }

}  // namespace

bool isSimpleCharacter(char32_t c) {
    if (c < 0x80) return c >= 0x20 && c != 0x7F;      // printable ASCII
    if (c < 0xA0) return false;                       // C1 controls
    if (c < 0x0300) return c != 0xAD;                 // Latin-1, Latin Extended, IPA, modifiers (not the soft hyphen)
    if (c < 0x0370) return false;                     // combining diacritical marks
    if (c < 0x0483) return true;                      // Greek, Cyrillic
    if (c < 0x048A) return false;                     // Cyrillic combining marks
    if (c < 0x0530) return true;                      // rest of Cyrillic
    if (c >= 0x2010 && c < 0x2028) return true;       // dashes, quotes, bullets
    if (c >= 0x2030 && c < 0x205F) return true;       // per mille, primes, more punctuation
    if (c >= 0x3000 && c < 0x302A) return true;       // CJK symbols and punctuation
    if (c >= 0x3030 && c < 0x3099) return true;       // more CJK symbols, hiragana
    if (c >= 0x309B && c < 0x3100) return true;       // katakana
    if (isSolidCharacter(c)) return true;
    if (c >= 0xFE30 && c < 0xFE50) return true;       // CJK compatibility forms
    if (c >= 0xFF01 && c < 0xFF9E) return true;       // full- and half-width forms
    return false;
}

bool isLetter(char32_t c) {
    if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    if (isSolidCharacter(c)) return true;
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(static_cast<UChar32>(c), &status);
    return U_SUCCESS(status) && script != USCRIPT_COMMON && script != USCRIPT_INHERITED && script != USCRIPT_UNKNOWN;
}

bool isSolidCharacter(char32_t c) {
    return (c >= 0x3400 && c < 0x4DC0) ||   // CJK extension A
           (c >= 0x4E00 && c < 0xA000) ||   // CJK unified ideographs
           (c >= 0xAC00 && c < 0xD7A4) ||   // Hangul syllables
           (c >= 0xF900 && c < 0xFB00);     // CJK compatibility ideographs
}

RunState runStateAfter(std::string_view before, unsigned char style) {
    RunState state;
    for (std::size_t at = 0; at < before.size();) {
        const Decoded character = decodeAt(before.substr(at));
        const char32_t c = character.codePoint;
        state = isLineBreak(c) ? RunState{} : RunState{style, c, state.letterSeen || isLetter(c)};
        at += character.length;
    }
    return state;
}

std::size_t runStylesToRewrite(std::string_view text, const unsigned char* fresh, const unsigned char* stored) {
    bool letterPassed = false;
    for (std::size_t at = 0; at < text.size();) {
        const Decoded character = decodeAt(text.substr(at));
        if (letterPassed && fresh[at] == stored[at]) return at;
        letterPassed = letterPassed || isLetter(character.codePoint);
        at += character.length;
    }
    return text.size();
}

RunState runStyles(std::string_view bytes, RunState state, RunBreaks& breaks, unsigned char* styles) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const Decoded character = decodeAt(bytes.substr(at));
        const char32_t c = character.codePoint;
        unsigned char style = state.style;
        if (isLineBreak(c)) {
            style = 0;
        } else {
            bool alone = state.style == RunState::kLineStart;
            if (!alone && state.letterSeen && isSimpleCharacter(c) && isSimpleCharacter(state.last) && isLetter(c))
                alone = isSolidCharacter(c) || isSolidCharacter(state.last) || breaks.apart(state.last, c);
            if (alone) {
                style = static_cast<unsigned char>(c % kRunStyleCount);
                if (style == state.style) style = static_cast<unsigned char>((style + 1) % kRunStyleCount);
            }
        }
        std::fill(styles + at, styles + at + character.length, style);
        state = isLineBreak(c) ? RunState{} : RunState{style, c, state.letterSeen || isLetter(c)};
        at += character.length;
    }
    return state;
}

}  // namespace yunjian
