/*
 * Builds a Qt font from a parsed description, starting from the application default. The pixel
 * height is computed at 96 DPI times the display scale, and a height of 0 or less keeps the
 * default size.
 */
#include "widgets/gui/FontFromDescription.h"

#include "platform/DisplayScale.h"
#include "settings/FontDescription.h"

#include <QApplication>

namespace yunjian {

QFont fontFromDescription(std::u16string_view description) {
    const FontDescription parsed = parseFontDescription(description);
    QFont font = QApplication::font();
    if (!parsed.face.empty()) font.setFamily(QString::fromStdU16String(parsed.face));
    const int pixels = parsed.pixelHeight(scaledRound(96));
    if (pixels > 0) font.setPixelSize(pixels);
    font.setWeight(parsed.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(parsed.italic);
    font.setUnderline(parsed.underline);
    font.setStrikeOut(parsed.strikeOut);
    return font;
}

}  // namespace yunjian
