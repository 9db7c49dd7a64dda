#include "settings/FontDescription.h"

#include "settings/SettingFields.h"

#include <climits>
#include <cmath>

namespace yunjian {

int FontDescription::pixelHeight(int logPixelsY) const {
    const double height = std::trunc(static_cast<double>(logPixelsY) * pointSize / 72.0 + 0.5);
    // Not-a-number compares false as well, so it keeps the default too.
    if (!(height >= 1 && height <= static_cast<double>(INT_MAX))) return 0;
    return static_cast<int>(height);
}

FontDescription parseFontDescription(std::u16string_view text) {
    FontDescription font;
    const auto fields = splitSettingFields(text, false);
    const auto field = [&](std::size_t i) { return i < fields.size() ? fields[i] : std::u16string_view{}; };

    std::u16string_view face = field(0);
    if (face.size() > FontDescription::kMaxFaceLength) {
        face = face.substr(0, FontDescription::kMaxFaceLength);
        // Cutting between the two halves of a surrogate pair would leave half
        // a character; drop the lone high half instead.
        if (face.back() >= 0xD800 && face.back() <= 0xDBFF) face.remove_suffix(1);
        // The cut may end the face in blanks, which the next reading of the
        // written description would trim: trim them now, so the description
        // reads back as it was parsed.
        face = trimSettingField(face);
    }
    font.face = face;

    const double size = std::fabs(leadingNumber(field(1)));
    font.pointSize = std::isfinite(size) ? size : 0;
    font.bold = field(2) == u"1";
    font.italic = field(3) == u"1";
    font.underline = field(4) == u"1";
    font.strikeOut = field(5) == u"1";
    int angle = leadingInt(field(6)) % 3600;
    if (angle < 0) angle += 3600;
    font.angle = angle;
    return font;
}

std::u16string formatFontDescription(const FontDescription& font) {
    const auto flag = [](bool on) { return on ? std::u16string(u"1") : std::u16string(u"0"); };
    std::u16string text = font.face;
    text += u", " + formatNumberExact(font.pointSize);
    text += u", " + flag(font.bold);
    text += u", " + flag(font.italic);
    text += u", " + flag(font.underline);
    text += u", " + flag(font.strikeOut);
    text += u", " + formatNumberG15(font.angle);
    return text;
}

}  // namespace yunjian
