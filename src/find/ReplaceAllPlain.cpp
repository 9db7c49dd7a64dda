#include "find/ReplaceAllPlain.h"

#include "find/QiYunKuaiSuXinZhaoWenBenLei.h"

#include <vector>

namespace yunjian {

namespace {

inline bool isHigh(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
inline bool isLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// UTF-8 bytes of the code units [from, to) of text. Each unit's share
// depends only on its neighbours (a unit of a surrogate pair counts 2, a lone
// surrogate 3), so counts over adjacent ranges add up even when a range
// boundary falls inside a pair.
int64_t utf8Bytes(std::u16string_view text, size_t from, size_t to) {
    int64_t bytes = 0;
    for (size_t i = from; i < to; ++i) {
        const char16_t c = text[i];
        if (c < 0x80) bytes += 1;
        else if (c < 0x800) bytes += 2;
        else if (isHigh(c)) bytes += (i + 1 < text.size() && isLow(text[i + 1])) ? 2 : 3;
        else if (isLow(c)) bytes += (i > 0 && isHigh(text[i - 1])) ? 2 : 3;
        else bytes += 3;
    }
    return bytes;
}

}  // namespace

int64_t utf8Length(std::u16string_view text) { return utf8Bytes(text, 0, text.size()); }

int64_t ReplaceAllPlain(std::u16string& text, std::u16string_view find, std::u16string_view replacement,
                        bool matchCase, int64_t caret) {
    const bool hasCaret = caret != -1;
    int64_t result = hasCaret ? caret : 0;
    if (find.empty()) return result;

    QiYunKuaiSuXinZhaoWenBenLei finder;
    finder.Prepare(text, matchCase ? 0 : 1);
    const int64_t first = finder.FindFrom(find, 0);
    if (first < 0) return result;

    const int64_t findBytes = hasCaret ? utf8Length(find) : 0;
    const int64_t replacementBytes = hasCaret ? utf8Length(replacement) : 0;
    const int64_t delta = replacementBytes - findBytes;

    std::u16string out;
    out.reserve(text.size() + (replacement.size() > find.size() ? (replacement.size() - find.size()) * 16 : 0));
    // Caret bookkeeping: bytes of the old text in front of `counted`, and the
    // caret is settled once a match no longer starts in front of it.
    size_t counted = 0;
    int64_t countedBytes = 0;
    bool caretSettled = !hasCaret;

    size_t copied = 0;
    for (int64_t at = first; at >= 0; at = finder.FindFrom(find, at + static_cast<int64_t>(find.size()))) {
        const size_t start = static_cast<size_t>(at);
        if (!caretSettled) {
            countedBytes += utf8Bytes(text, counted, start);
            counted = start;
            const int64_t startBytes = countedBytes;
            if (startBytes >= caret) {
                caretSettled = true;
            } else if (startBytes + findBytes > caret) {
                // The caret stood inside this match: it goes just after the
                // replacement rather than into whatever text moved there.
                result = startBytes + (result - caret) + replacementBytes;
                caretSettled = true;
            } else {
                result += delta;
            }
        }
        out.append(text, copied, start - copied);
        out.append(replacement);
        copied = start + find.size();
    }
    out.append(text, copied, std::u16string::npos);
    text.swap(out);
    return result;
}

}  // namespace yunjian
