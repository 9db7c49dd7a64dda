/*
 * Tests for the stored window position and its settings key: reading and writing the
 * "x,y,width,height,state" text, fitting a stored window and its frame into a screen's free area,
 * the key that carries the display scale, and the lenient number reader the parsing relies on.
 * Each test is a table of cases, with SCOPED_TRACE naming the failing row.
 */
#include "settings/WindowPosition.h"

#include "settings/SettingFields.h"
#include "util/TextUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace yunjian {
namespace {

// Fewer than five numbers are filled with zeros, blank items are skipped, and a text with no items
// at all gives nullopt, not a zero position.
TEST(WindowPosition, ParsesStoredValues) {
    struct Case {
        const char* name;
        std::u16string value;
        std::optional<WindowPosition> expected;
    };
    // An item is read by its leading number, so "12px" gives 12 and "abc" gives 0, and values
    // beyond the int range clamp to INT_MAX or INT_MIN.
    const Case cases[] = {
        {"five numbers", u"10,20,800,600,0", WindowPosition{10, 20, 800, 600, 0}},
        {"trimmed items", u" 10 ,\t20,800 ,600,\x3000" u"3 ", WindowPosition{10, 20, 800, 600, 3}},
        {"negative corner", u"-1920,-8,800,600,0", WindowPosition{-1920, -8, 800, 600, 0}},
        {"empty items dropped", u"1,,2", WindowPosition{1, 2, 0, 0, 0}},
        {"unparsable parts are 0", u"abc,12px,800", WindowPosition{0, 12, 800, 0, 0}},
        {"clamped to int", u"99999999999,-99999999999,0,0,0", WindowPosition{INT_MAX, INT_MIN, 0, 0, 0}},
        {"extra items ignored", u"1,2,3,4,2,9", WindowPosition{1, 2, 3, 4, 2}},
        {"empty", u"", std::nullopt},
        {"blanks and commas only", u" ,\t, ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseWindowPosition(c.value), c.expected);
    }
}

// Worked case for "exactly filling": x = 0 + 4 of frame, y = 40 + 30 of title bar = 70, width =
// 1600 - 4 - 4 = 1592, height = 960 - 30 - 4 = 926.
TEST(WindowPosition, FitsFrameAndAllIntoTheScreensFreeArea) {
    // A 1600 x 1000 screen with a 40-pixel panel at the top; a frame of 4
    // pixels with a 30-pixel title bar.
    const DesktopRect area{0, 40, 1600, 960};
    // The frame reads as left, top, right and bottom, with the title bar as the top.
    const FrameMargins frame{4, 30, 4, 4};
    struct Case {
        const char* name;
        DesktopRect client;
        DesktopRect fitted;
    };
    // A window off the bottom keeps its size and moves up until its lower frame touches the area:
    // 40 + 960 - 4 - 600 = 396; off the right edge the same, 1600 - 4 - 800 = 796.
    const Case cases[] = {
        {"inside: unchanged", {100, 200, 800, 600}, {100, 200, 800, 600}},
        {"exactly filling the area: unchanged", {4, 70, 1592, 926}, {4, 70, 1592, 926}},
        {"larger than the screen, centred (a stored 2x window)", {-400, -182, 2400, 1440}, {4, 70, 1592, 926}},
        {"title bar under the panel", {300, 50, 800, 600}, {300, 70, 800, 600}},
        {"title bar above the screen", {300, -500, 800, 600}, {300, 70, 800, 600}},
        {"stored on a monitor to the left that is gone", {-1800, 100, 800, 600}, {4, 100, 800, 600}},
        {"stored on a monitor to the right that is gone", {2000, 100, 800, 600}, {796, 100, 800, 600}},
        {"below the screen", {100, 5000, 800, 600}, {100, 396, 800, 600}},
        {"too wide only: shrunk, moved in", {-10, 100, 3000, 400}, {4, 100, 1592, 400}},
        {"extreme stored values", {INT_MIN, INT_MAX, INT_MAX, INT_MAX}, {4, 70, 1592, 926}},
        {"no size", {100, 200, 0, -5}, {100, 200, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fitIntoArea(c.client, area, frame), c.fitted);
    }
    // An area that cannot hold even the frame: the least window at its corner.
    EXPECT_EQ(fitIntoArea({500, 500, 800, 600}, {10, 20, 5, 5}, frame), (DesktopRect{14, 50, 1, 1}));
    // A screen that does not start at the origin (the right of two monitors).
    EXPECT_EQ(fitIntoArea({1000, 0, 800, 600}, {1920, 0, 1280, 1024}, frame), (DesktopRect{1924, 30, 800, 600}));
}

// Output is plain comma-separated decimals, and parsing it back gives the same position, including
// at INT_MIN and INT_MAX.
TEST(WindowPosition, FormatsAndRoundTrips) {
    const WindowPosition positions[] = {
        {10, 20, 800, 600, 0}, {-5, -6, 1, 1, 3}, {INT_MIN, INT_MAX, 0, 0, 2}};
    EXPECT_EQ(formatWindowPosition(positions[0]), u"10,20,800,600,0");
    EXPECT_EQ(formatWindowPosition(positions[1]), u"-5,-6,1,1,3");
    for (const WindowPosition& p : positions) EXPECT_EQ(parseWindowPosition(formatWindowPosition(p)), p);
}

// The scale is written with up to 15 significant digits, large values in exponent form, and values
// near zero of either sign as "0".
TEST(WindowPosition, KeyCarriesTheDisplayScale) {
    struct Case {
        double scale;
        const char16_t* text;
    };
    const Case cases[] = {
        {1, u"1"}, {1.25, u"1.25"}, {1.5, u"1.5"}, {2, u"2"}, {1.1, u"1.1"},
        {1.0 / 3, u"0.333333333333333"}, {1e20, u"1E+20"}, {0, u"0"}, {0.000001, u"0"}, {-0.0000005, u"0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(displayScaleText(c.scale), c.text);
    }
    // The key is the fixed prefix, the scale in angle brackets after DPI, then the window's name.
    EXPECT_EQ(windowPositionKey(1.25, u"主窗口"), u"窗口位置<DPI1.25>主窗口");
}

// Only the longest numeric prefix counts: an exponent with no digits ("2e", "2e+") is left off, no
// digits at all gives 0, overflow gives signed infinity and underflow gives 0.
TEST(SettingFields, LeadingNumbers) {
    struct Case {
        const char16_t* text;
        double value;
    };
    const Case cases[] = {
        {u"12", 12}, {u" -1.5x", -1.5}, {u"+.5", 0.5}, {u"3.", 3}, {u"2e3", 2000}, {u"2e", 2}, {u"2e+", 2},
        {u".", 0}, {u"-", 0}, {u"abc", 0}, {u"1e-999", 0}, {u"1e999", INFINITY}, {u"-1e999", -INFINITY},
        {u"0.0000000001e-400", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8FromUtf16(c.text));
        EXPECT_EQ(leadingNumber(c.text), c.value);
    }
    // A 401-digit integer with no exponent still overflows to infinity rather than failing.
    std::u16string huge = u"1" + std::u16string(400, u'0');
    EXPECT_EQ(leadingNumber(huge), INFINITY);
}

}  // namespace
}  // namespace yunjian
