// 栖云配置类 (configuration class): the configuration set with a current
// section and the typed accessors every caller uses. Texts are stored with
// each CR LF as U+001E, so a multi-line text stays on one line of the file;
// yes/no values are stored as "真" and "假".
#pragma once

#include "settings/QiYunNeiCunPeiZhiJiLei.h"

#include <string>
#include <string_view>

namespace yunjian {

class QiYunPeiZhiLei : public QiYunNeiCunPeiZhiJiLei {
public:
    // The section that ReadText, WriteText, ReadBool and WriteBool use; the
    // caller sets it before use.
    std::u16string currentSection;

    // The stored text with every U+001E turned back into CR LF.
    std::u16string ReadText(std::u16string_view key, std::u16string_view defaultText = {}) const;
    // Stores text with every CR LF as U+001E. Always true.
    bool WriteText(std::u16string_view key, std::u16string_view text);
    // True exactly when the stored value, or without one the default, is "真".
    bool ReadBool(std::u16string_view key, bool defaultValue) const;
    void WriteBool(std::u16string_view key, bool value);
};

// The stored forms of yes and no.
inline constexpr std::u16string_view kStoredTrue = u"真";
inline constexpr std::u16string_view kStoredFalse = u"假";

}  // namespace yunjian
