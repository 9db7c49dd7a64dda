// 描述字体 (font from description): turns a font description text such as
// "微软雅黑, 11, 0, 0, 0, 0, 0" into a Qt font for the owner-drawn widgets.
// The character height is taken at 96 DPI times the display scale, so fonts
// grow with the same factor as every other design size. Qt draws widget text
// unrotated, so the angle field has no effect on screen.
#pragma once

#include <QFont>
#include <QString>

#include <string_view>

namespace yunjian {

// Starts from the application's default font; missing or unusable fields
// keep its face and size.
QFont fontFromDescription(std::u16string_view description);
inline QFont fontFromDescription(const QString& description) {
    return fontFromDescription(std::u16string_view(reinterpret_cast<const char16_t*>(description.utf16()),
                                                   static_cast<std::size_t>(description.size())));
}

}  // namespace yunjian
