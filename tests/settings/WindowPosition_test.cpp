#include "settings/WindowPosition.h"

#include "settings/SettingFields.h"
#include "util/TextUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace yunjian {
namespace {

TEST(WindowPosition, ParsesStoredValues) {
    struct Case {
        const char* name;
        std::u16string value;
        std::optional<WindowPosition> expected;
    };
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

TEST(WindowPosition, FormatsAndRoundTrips) {
    const WindowPosition positions[] = {
        {10, 20, 800, 600, 0}, {-5, -6, 1, 1, 3}, {INT_MIN, INT_MAX, 0, 0, 2}};
    EXPECT_EQ(formatWindowPosition(positions[0]), u"10,20,800,600,0");
    EXPECT_EQ(formatWindowPosition(positions[1]), u"-5,-6,1,1,3");
    for (const WindowPosition& p : positions) EXPECT_EQ(parseWindowPosition(formatWindowPosition(p)), p);
}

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
    EXPECT_EQ(windowPositionKey(1.25, u"主窗口"), u"窗口位置<DPI1.25>主窗口");
}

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
    std::u16string huge = u"1" + std::u16string(400, u'0');
    EXPECT_EQ(leadingNumber(huge), INFINITY);
}

}  // namespace
}  // namespace yunjian
