/*
 * Reads and writes texts and yes/no values in currentSection, turning each CR LF into U+001E and
 * back, and each boolean into its stored form.
 */
#include "settings/QiYunPeiZhiLei.h"

namespace yunjian {

std::u16string QiYunPeiZhiLei::ReadText(std::u16string_view key, std::u16string_view defaultText) const {
    const std::u16string stored = GetValue(currentSection, key, defaultText);
    std::u16string text;
    text.reserve(stored.size());
    for (char16_t c : stored) {
        if (c == u'\x1E') text += u"\r\n";
        else text.push_back(c);
    }
    return text;
}

bool QiYunPeiZhiLei::WriteText(std::u16string_view key, std::u16string_view text) {
    std::u16string stored;
    stored.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly followed by LF becomes one U+001E; a lone CR or LF is kept as it is.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            stored.push_back(u'\x1E');
            ++i;
        } else {
            stored.push_back(text[i]);
        }
    }
    SetValue(currentSection, key, stored);
    return true;
}

bool QiYunPeiZhiLei::ReadBool(std::u16string_view key, bool defaultValue) const {
    // The default goes in as its stored form, so a missing key gives it back; any stored value
    // other than the true form, such as "1", reads false.
    return GetValue(currentSection, key, defaultValue ? kStoredTrue : kStoredFalse) == kStoredTrue;
}

void QiYunPeiZhiLei::WriteBool(std::u16string_view key, bool value) {
    SetValue(currentSection, key, value ? kStoredTrue : kStoredFalse);
}

}  // namespace yunjian
