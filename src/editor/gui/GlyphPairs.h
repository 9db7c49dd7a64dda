// Which neighbouring characters a font draws exactly as it draws them one
// by one: no kerning between them, no ligature, no other shaping. Each pair
// is shaped once, in the font at a large size (so that kerning too small to
// show at the text's own size still counts), and the answer is kept.
#pragma once

#include "editor/RunStyles.h"

#include <QFont>
#include <QPointF>
#include <QString>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace yunjian {

class GlyphPairs final : public RunBreaks {
public:
    // `font` is the font the text is drawn in; its size does not matter.
    explicit GlyphPairs(const QFont& font);

    bool apart(char32_t first, char32_t second) override;

private:
    struct Glyph {
        QString font;
        quint32 index;
        QPointF position;
    };
    struct Shape {
        std::vector<Glyph> glyphs;
        qreal advance = 0;
    };

    Shape shape(const QString& text) const;
    const Shape& single(char32_t c);
    bool measureApart(char32_t first, char32_t second);

    QFont font_;
    // Pairs of Latin-1 characters: 0 not yet measured, 1 apart, 2 together.
    std::vector<unsigned char> latin1_;
    std::unordered_map<std::uint64_t, bool> others_;
    std::unordered_map<char32_t, Shape> singles_;
};

}  // namespace yunjian
