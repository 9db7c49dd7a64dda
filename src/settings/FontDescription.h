// 字体描述 (font description): the text with which the program names every
// font it uses, "face, size in points, bold, italic, underline, strike-out,
// angle", for example "微软雅黑, 11, 0, 0, 0, 0, 0". Fields are separated by
// ",", trimmed of blanks (codes up to 32 and U+3000); missing fields keep the
// defaults and fields past the seventh are ignored. The front end turns the
// parsed value into a font, starting from the system's default GUI font.
#pragma once

#include <string>
#include <string_view>

namespace yunjian {

struct FontDescription {
    // At most kMaxFaceLength code units; empty keeps the default face.
    std::u16string face;
    // Size in points, without sign; one that gives no positive pixel height
    // (0 included) keeps the default size.
    double pointSize = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    // Escapement and orientation in tenths of a degree, 0 to 3599.
    int angle = 0;

    static constexpr std::size_t kMaxFaceLength = 31;

    int weight() const { return bold ? 700 : 400; }
    // The character height in device pixels for a screen of the given
    // vertical DPI, round(dpi * size / 72); 0 when the size keeps the default
    // (no positive height, or one too large for any screen).
    int pixelHeight(int logPixelsY) const;

    bool operator==(const FontDescription&) const = default;
};

FontDescription parseFontDescription(std::u16string_view text);
// The seven-field text that parses back to the same description, with ", "
// between the fields, as the program's own descriptions are written.
std::u16string formatFontDescription(const FontDescription& font);

}  // namespace yunjian
