// Qt 文本转换 (Qt text conversion): the program's UTF-16 texts and Qt's
// QString hold the same code units, so these copies convert nothing.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace yunjian {

inline QString qStringFromU16(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::u16string u16FromQString(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

}  // namespace yunjian
