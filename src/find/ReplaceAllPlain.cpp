#include "find/ReplaceAllPlain.h"

#include "find/QiYunKuaiSuXinZhaoWenBenLei.h"

#include <cstring>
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

    // The text is rewritten in place below; a find or replacement text that
    // is a view into it is copied first.
    const auto inside = [&text](std::u16string_view v) {
        return !v.empty() && v.data() >= text.data() && v.data() < text.data() + text.size();
    };
    std::u16string findCopy, replacementCopy;
    if (inside(find)) find = findCopy.assign(find);
    if (inside(replacement)) replacement = replacementCopy.assign(replacement);

    QiYunKuaiSuXinZhaoWenBenLei finder;
    finder.Prepare(text, matchCase ? 0 : 1);
    const int64_t first = finder.FindFrom(find, 0);
    if (first < 0) return result;

    const int64_t findBytes = hasCaret ? utf8Length(find) : 0;
    const int64_t replacementBytes = hasCaret ? utf8Length(replacement) : 0;
    const int64_t delta = replacementBytes - findBytes;

    // The caret is worked out before the text changes: the matches in front
    // of it move it by the difference in length, and a caret inside a match
    // goes just after that match's replacement rather than into whatever
    // text moved there.
    if (hasCaret) {
        size_t counted = 0;
        int64_t countedBytes = 0;
        for (int64_t at = first; at >= 0; at = finder.FindFrom(find, at + static_cast<int64_t>(find.size()))) {
            countedBytes += utf8Bytes(text, counted, static_cast<size_t>(at));
            counted = static_cast<size_t>(at);
            if (countedBytes >= caret) break;
            if (countedBytes + findBytes > caret) {
                result = countedBytes + (result - caret) + replacementBytes;
                break;
            }
            result += delta;
        }
    }

    const size_t m = find.size();
    const size_t r = replacement.size();
    if (r <= m) {
        // The text does not grow: compact it in place. Writing never
        // overtakes reading, so the part still to be searched is untouched.
        char16_t* data = text.data();
        size_t write = static_cast<size_t>(first);
        size_t read = write;
        for (int64_t at = first; at >= 0; at = finder.FindFrom(find, at + static_cast<int64_t>(m))) {
            const size_t start = static_cast<size_t>(at);
            if (write != read) std::memmove(data + write, data + read, (start - read) * sizeof(char16_t));
            write += start - read;
            if (r != 0) std::memcpy(data + write, replacement.data(), r * sizeof(char16_t));
            write += r;
            read = start + m;
        }
        if (write != read) std::memmove(data + write, data + read, (text.size() - read) * sizeof(char16_t));
        text.resize(write + (text.size() - read));
        return result;
    }

    // The text grows: find the matches first, so the new text is allocated
    // once at its final size. Their starts are kept (up to a bound on the
    // memory this takes) so that the copying pass need not search again.
    constexpr size_t kKeptStarts = size_t{1} << 20;
    std::vector<size_t> starts;
    size_t matches = 0;
    for (int64_t at = first; at >= 0; at = finder.FindFrom(find, at + static_cast<int64_t>(m))) {
        if (starts.size() < kKeptStarts) starts.push_back(static_cast<size_t>(at));
        ++matches;
    }
    std::u16string out;
    out.reserve(text.size() + matches * (r - m));
    size_t copied = 0;
    auto emit = [&](size_t start) {
        out.append(text, copied, start - copied);
        out.append(replacement);
        copied = start + m;
    };
    for (size_t start : starts) emit(start);
    if (matches > starts.size())
        for (int64_t at = finder.FindFrom(find, static_cast<int64_t>(copied)); at >= 0;
             at = finder.FindFrom(find, at + static_cast<int64_t>(m)))
            emit(static_cast<size_t>(at));
    out.append(text, copied, std::u16string::npos);
    text.swap(out);
    return result;
}

}  // namespace yunjian
