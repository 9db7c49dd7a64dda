/*
 * Rewrites each line break of a UTF-16 text as the one CR or LF of its mode; other modes return an
 * unchanged copy.
 */
#include "find/ConvertLineBreaks.h"

namespace yunjian {

std::u16string ConvertLineBreaks(std::u16string_view text, int eolMode) {
    if (eolMode != 1 && eolMode != 2) return std::u16string(text);
    const char16_t lineEnd = eolMode == 1 ? u'\r' : u'\n';
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A CR LF pair counts as one break, so in mode 2 "a\r\nb" becomes "a\nb", not two LFs.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            out.push_back(lineEnd);
            ++i;
        } else if (c == u'\r' || c == u'\n') {
            out.push_back(lineEnd);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace yunjian
