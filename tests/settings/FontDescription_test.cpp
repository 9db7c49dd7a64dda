/*
 * Checks how font text is parsed into a face, a point size, four style flags and an angle; how the
 * size becomes a pixel height for a screen DPI; and how a description is formatted back into text
 * that parses to the same values. Fields are comma-separated, and missing fields keep their
 * defaults.
 */
#include "settings/FontDescription.h"

#include <gtest/gtest.h>

#include <string>

namespace yunjian {
namespace {

// Fields are trimmed of spaces, tabs and U+3000, and a flag is set only by exactly "1". A size
// keeps its leading number and drops its sign, and a size that is not a number or is out of range
// gives 0. The angle is wrapped into 0 to 3599: -900 gives 2700, 7201 gives 1, and a value past
// int range is clamped to 2147483647, which leaves 847. The face is cut to 31 UTF-16 units without
// splitting a surrogate pair, and trailing blanks are then trimmed.
TEST(FontDescription, ParsesFieldsWithDefaultsAndTrimming) {
    struct Case {
        const char* name;
        std::u16string text;
        FontDescription expected;
    };
    const Case cases[] = {
        {"program's own", u"微软雅黑, 11, 0, 0, 0, 0, 0", {u"微软雅黑", 11}},
        {"two fields", u"Consolas,12", {u"Consolas", 12}},
        {"spaces around commas", u" 微软雅黑,11 , 1", {u"微软雅黑", 11, true}},
        {"empty text keeps every default", u"", {}},
        {"only commas", u",,,,,,", {}},
        {"all flags", u"Arial,9,1,1,1,1,900", {u"Arial", 9, true, true, true, true, 900}},
        {"flags must be exactly 1", u"Arial,9,2,01,1.0,true", {u"Arial", 9}},
        {"trimmed flags", u"Arial,9, 1 ,\t1\t,\x3000" u"1\x3000", {u"Arial", 9, true, true, true}},
        {"ideographic spaces and tabs", u"\x3000宋体\x3000\t,\t10.5", {u"宋体", 10.5}},
        {"size sign dropped", u"Arial,-12", {u"Arial", 12}},
        {"size not a number", u"Arial,abc", {u"Arial", 0}},
        {"size with trailing text", u"Arial,12pt", {u"Arial", 12}},
        {"size too large for a double", u"Arial,1e999", {u"Arial", 0}},
        {"negative angle", u"A,1,0,0,0,0,-900", {u"A", 1, false, false, false, false, 2700}},
        {"full turn", u"A,1,0,0,0,0,3600", {u"A", 1}},
        {"more than a turn", u"A,1,0,0,0,0,7201", {u"A", 1, false, false, false, false, 1}},
        {"angle beyond int", u"A,1,0,0,0,0,99999999999", {u"A", 1, false, false, false, false, 847}},
        {"angle not a number", u"A,1,0,0,0,0,x", {u"A", 1}},
        {"fields past the seventh ignored", u"A,1,1,1,1,1,5,1,junk", {u"A", 1, true, true, true, true, 5}},
        {"long face cut to 31", std::u16string(40, u'x') + u",8", {std::u16string(31, u'x'), 8}},
        {"cut keeps surrogate pairs whole", std::u16string(30, u'x') + u"\U0001F600",
         {std::u16string(30, u'x')}},
        {"cut leaves no trailing blanks", std::u16string(29, u'x') + u" \x3000yz,8", {std::u16string(29, u'x'), 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FontDescription font = parseFontDescription(c.text);
        EXPECT_TRUE(font.face == c.expected.face);
        EXPECT_EQ(font.pointSize, c.expected.pointSize);
        EXPECT_EQ(font.bold, c.expected.bold);
        EXPECT_EQ(font.italic, c.expected.italic);
        EXPECT_EQ(font.underline, c.expected.underline);
        EXPECT_EQ(font.strikeOut, c.expected.strikeOut);
        EXPECT_EQ(font.angle, c.expected.angle);
    }
    // The weight follows the bold flag: 700 when set, 400 otherwise.
    EXPECT_EQ(parseFontDescription(u"A,1,1").weight(), 700);
    EXPECT_EQ(parseFontDescription(u"A,1,0").weight(), 400);
}

// The height is points × dpi / 72, rounded: 11 × 96 / 72 = 14.67 gives 15, and 0.4 gives 0.53,
// which rounds to 1. Zero, a size no screen could show, and a dpi of 0 all give 0.
TEST(FontDescription, PixelHeightForScreenDpi) {
    struct Case {
        double points;
        int dpi;
        int height;
    };
    const Case cases[] = {
        {11, 96, 15},    // 14.67 rounds up
        {10.5, 96, 14},  // 14.0
        {9, 120, 15},
        {0.3, 96, 0},    // 0.4 rounds to no height: default size
        {0.4, 96, 1},
        {0, 96, 0},
        {1e300, 96, 0},  // no screen has it: default size
        {12, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << "pt at " << c.dpi);
        FontDescription font;
        font.pointSize = c.points;
        EXPECT_EQ(font.pixelHeight(c.dpi), c.height);
    }
}

TEST(FontDescription, FormatsBackToText) {
    EXPECT_EQ(formatFontDescription(parseFontDescription(u"微软雅黑, 11, 0, 0, 0, 0, 0")), u"微软雅黑, 11, 0, 0, 0, 0, 0");
    EXPECT_EQ(formatFontDescription({}), u", 0, 0, 0, 0, 0, 0");
    const FontDescription fonts[] = {
        {u"Consolas", 12.5, true, false, true, false, 2700},
        {u"宋体", 0.25, false, true, false, true, 1},
        {},
        // Sizes that fifteen significant digits do not give back.
        {u"Mono", 0.1 + 0.2, false, false, false, false, 0},
        {u"Mono", 10.000000000000002, false, false, false, false, 0},
        {u"Mono", 1.0 / 3.0, false, false, false, false, 0},
    };
    for (const FontDescription& font : fonts) {
        SCOPED_TRACE(testing::Message() << font.pointSize);
        EXPECT_EQ(parseFontDescription(formatFontDescription(font)), font);
    }
    // Only such sizes take more digits.
    EXPECT_EQ(formatFontDescription({u"Mono", 0.1 + 0.2, false, false, false, false, 0}),
              u"Mono, 0.30000000000000004, 0, 0, 0, 0, 0");
    EXPECT_EQ(formatFontDescription({u"Mono", 10.5, false, false, false, false, 0}), u"Mono, 10.5, 0, 0, 0, 0, 0");
    // A parsed description writes a text that parses to it again, even when
    // its face was cut.
    const FontDescription cut = parseFontDescription(std::u16string(30, u'x') + u" yz, 9");
    EXPECT_EQ(parseFontDescription(formatFontDescription(cut)), cut);
}

}  // namespace
}  // namespace yunjian
