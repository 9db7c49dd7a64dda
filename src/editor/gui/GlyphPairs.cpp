/*
 * Decides whether two neighbouring characters are shaped independently by comparing the layout of
 * the pair with the layouts of each character alone. apart() first consults a cache: a flat
 * 256×256 byte table for Latin-1 pairs, or a hash map keyed by both code points otherwise. Only on
 * a miss does it call measureApart. measureApart takes single-character shapes from their own
 * cache and lays out the pair afresh.
 */
#include "editor/gui/GlyphPairs.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

namespace yunjian {
namespace {

// Large enough that any kerning the font has moves a glyph by a visible
// amount, whatever the hinting does to small sizes.
constexpr int kMeasuringPixels = 128;

// Points count as the same when both coordinates differ by less than 1/256 pixel, which absorbs
// floating-point noise in glyph positions.
bool samePosition(QPointF a, QPointF b) {
    constexpr qreal kTolerance = 1.0 / 256;
    return std::abs(a.x() - b.x()) < kTolerance && std::abs(a.y() - b.y()) < kTolerance;
}

QString textOf(char32_t c) { return QString::fromUcs4(&c, 1); }

}  // namespace

// The Latin-1 table starts at zero, meaning unmeasured. The pixel size is forced so every
// measurement uses the same large size, whatever size the caller's font had.
GlyphPairs::GlyphPairs(const QFont& font) : font_(font), latin1_(256 * 256, 0) {
    font_.setPixelSize(kMeasuringPixels);
}

bool GlyphPairs::apart(char32_t first, char32_t second) {
    if (first < 256 && second < 256) {
        unsigned char& known = latin1_[first * 256 + second];
        if (known == 0) known = measureApart(first, second) ? 1 : 2;
        return known == 1;
    }
    // The first code point goes in the high 32 bits and the second in the low, so (a, b) and (b,
    // a) get different keys.
    const std::uint64_t key = (static_cast<std::uint64_t>(first) << 32) | second;
    const auto found = others_.find(key);
    if (found != others_.end()) return found->second;
    const bool result = measureApart(first, second);
    others_.emplace(key, result);
    return result;
}

GlyphPairs::Shape GlyphPairs::shape(const QString& text) const {
    QTextLayout layout(text, font_);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    Shape result;
    // The cursor x after the last character is the width of the whole string; for a pair,
    // cursorToX(2) is the space both characters take.
    result.advance = line.cursorToX(static_cast<int>(text.size()));
    for (const QGlyphRun& run : layout.glyphRuns()) {
        // Glyphs are told apart by family and style as well as index, so a glyph from a fallback
        // font never matches one from the main font that has the same index.
        const QString font = run.rawFont().familyName() + QLatin1Char('/') + run.rawFont().styleName();
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i)
            result.glyphs.push_back({font, indexes[i], positions[i]});
    }
    return result;
}

const GlyphPairs::Shape& GlyphPairs::single(char32_t c) {
    auto found = singles_.find(c);
    if (found == singles_.end()) found = singles_.emplace(c, shape(textOf(c))).first;
    return found->second;
}

bool GlyphPairs::measureApart(char32_t first, char32_t second) {
    const Shape& a = single(first);
    const Shape& b = single(second);
    const Shape both = shape(textOf(first) + textOf(second));
    // A character that yields no glyph is never treated as apart.
    if (a.glyphs.empty() || b.glyphs.empty()) return false;
    // A ligature or other merge changes the glyph count, which already rules the pair out.
    if (both.glyphs.size() != a.glyphs.size() + b.glyphs.size()) return false;
    // The pair must be exactly as wide as its parts: for example, 40 plus 35 must give 75.
    if (!samePosition({both.advance, 0}, {a.advance + b.advance, 0})) return false;
    for (std::size_t i = 0; i < both.glyphs.size(); ++i) {
        const bool inFirst = i < a.glyphs.size();
        const Glyph& alone = inFirst ? a.glyphs[i] : b.glyphs[i - a.glyphs.size()];
        // The second character's glyphs must sit shifted right by the first character's advance:
        // with an advance of 40, a glyph at (3, 0) alone must be at (43, 0) in the pair.
        const QPointF expected = inFirst ? alone.position : alone.position + QPointF(a.advance, 0);
        const Glyph& together = both.glyphs[i];
        if (together.font != alone.font || together.index != alone.index ||
            !samePosition(together.position, expected))
            return false;
    }
    return true;
}

}  // namespace yunjian
