/*
 * Writes and reads the handle text, and converts a path list to and from the passing text.
 * joinPassingText uses the plain CR LF form only when every path would come back unchanged through
 * splitPassingText's splitting and trimming. Otherwise it uses the U+0000-tagged form.
 * splitPassingText tells the two forms apart by the first unit.
 */
#include "instances/HandOffText.h"

#include "util/TextUtil.h"

#include <string>

namespace yunjian {

namespace {

bool isBlank(char16_t c) { return c <= 32 || c == u'\u3000'; }

std::u16string_view trimBlanks(std::u16string_view s) {
    size_t begin = 0;
    size_t end = s.size();
    while (begin < end && isBlank(s[begin])) ++begin;
    while (end > begin && isBlank(s[end - 1])) --end;
    return s.substr(begin, end - begin);
}

bool survivesPlainForm(std::u16string_view path) {
    if (path.find_first_of(u"\r\n") != std::u16string_view::npos) return false;
    // A path survives only with no CR or LF and no blank at either end; " a" would come back as
    // "a".
    return trimBlanks(path).size() == path.size();
}

constexpr char16_t kTag = u'\0';

}  // namespace

std::u16string formatHandleText(int32_t handle) {
    return u16FromAscii(std::to_string(handle));
}

int32_t parseHandleText(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] <= 32) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // The writer only ever writes 32-bit values, so a longer number is not a
    // handle of ours; reading its low bits would name some unrelated window.
    int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        // The +1 leaves room for INT32_MIN's magnitude: "-2147483648" passes here and at the range
        // check below. A longer digit run gives 0 at once.
        if (value > int64_t{INT32_MAX} + 1) return 0;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return 0;
    return static_cast<int32_t>(value);
}

std::u16string joinPassingText(const std::vector<std::u16string>& paths) {
    bool plain = true;
    // A single unfit path switches the whole list to the tagged form.
    for (const std::u16string& path : paths) plain = plain && survivesPlainForm(path);
    std::u16string text;
    if (plain) {
        for (size_t i = 0; i < paths.size(); ++i) {
            if (i > 0) text += u"\r\n";
            text += paths[i];
        }
        return text;
    }
    // For example, {"a\nb", "c"} becomes U+0000, "a\nb", U+0000, "c", U+0000.
    text += kTag;
    for (const std::u16string& path : paths) {
        text += path;
        text += kTag;
    }
    return text;
}

std::vector<std::u16string> splitPassingText(std::u16string_view text) {
    std::vector<std::u16string> paths;
    const bool tagged = !text.empty() && text[0] == kTag;
    const std::u16string_view separators = tagged ? std::u16string_view(&kTag, 1) : u"\r\n";
    size_t start = tagged ? 1 : 0;
    // The `<=` lets the piece after the last separator be read. In the tagged form that piece is
    // empty and is dropped.
    while (start <= text.size()) {
        size_t end = text.find_first_of(separators, start);
        if (end == std::u16string_view::npos) end = text.size();
        std::u16string_view piece = text.substr(start, end - start);
        if (!tagged) piece = trimBlanks(piece);
        if (!piece.empty()) paths.emplace_back(piece);
        start = end + 1;
    }
    return paths;
}

}  // namespace yunjian
