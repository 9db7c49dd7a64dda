/*
 * Tests the conversion between day numbers and calendar fields, and the template filler built on
 * it. A day number counts whole days, with the fraction as the time of day. The cases pin the
 * early-1900 edges, leap years, rounding to whole seconds, and out-of-range values turning into -1
 * fields. FillDateTemplate replaces bracketed placeholders from the given time, or from a now
 * value when the time is below 1.
 */
#include "util/DateTimeText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace yunjian {
namespace {

// Shorthand that builds a day number from calendar fields, with the time parts defaulting to
// midnight.
double ole(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return oleDateFromFields(DateTimeFields{y, mo, d, h, mi, s});
}

TEST(OleDate, SplitsKnownDatesIntoFields) {
    // The fraction is the time of day, so .5 gives noon. 2958465.5 is the largest value tested
    // that still converts, since 2958466 is out of range below.
    struct Case {
        double date;
        DateTimeFields expected;
    } cases[] = {
        {1, {1899, 12, 31, 0, 0, 0}},
        {2, {1900, 1, 1, 0, 0, 0}},
        {60, {1900, 2, 28, 0, 0, 0}},           // no 29 February 1900
        {61, {1900, 3, 1, 0, 0, 0}},
        {36526.5, {2000, 1, 1, 12, 0, 0}},
        {36585, {2000, 2, 29, 0, 0, 0}},        // 2000 is a leap year
        {45358 + (9 * 3600 + 5 * 60 + 3) / 86400.0, {2024, 3, 7, 9, 5, 3}},
        {45358 + 0.9999999, {2024, 3, 8, 0, 0, 0}},  // rounds to the next day
        {-1.25, {1899, 12, 29, 6, 0, 0}},       // negative dates count time forwards
        {2958465.5, {9999, 12, 31, 12, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        const DateTimeFields f = fieldsFromOleDate(c.date);
        EXPECT_EQ(c.expected.year, f.year);
        EXPECT_EQ(c.expected.month, f.month);
        EXPECT_EQ(c.expected.day, f.day);
        EXPECT_EQ(c.expected.hour, f.hour);
        EXPECT_EQ(c.expected.minute, f.minute);
        EXPECT_EQ(c.expected.second, f.second);
    }
}

TEST(OleDate, FieldsRoundTripAndOutOfRangeIsUnknown) {
    for (double d : {1.0, 45358.25, 2958465.0, 12345.678}) {
        SCOPED_TRACE(d);
        // A round trip must land within half a second, the size of the rounding to whole seconds.
        EXPECT_NEAR(d, oleDateFromFields(fieldsFromOleDate(d)), 0.5 / 86400);
    }
    // Values past the last convertible day, infinities and NaN all give -1 fields instead of a
    // date.
    for (double bad : {2958466.0, 1e300, -1e300, std::nan(""), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(-1, fieldsFromOleDate(bad).year);
        EXPECT_EQ(-1, fieldsFromOleDate(bad).second);
    }
}

TEST(FillDateTemplate, FillsEveryPlaceholder) {
    const double morning = ole(2024, 3, 7, 9, 5, 3);
    // A fixed now value makes the below-1 case checkable.
    const double now = ole(2031, 12, 25, 23, 59, 58);
    // Only exact bracketed placeholders are replaced, as often as they appear. Month, day, hour,
    // minute and second are padded to two digits, and the fields of an out-of-range time print as
    // x.
    struct Case {
        const char* name;
        const char16_t* templ;
        double time;
        const char16_t* expected;
    } cases[] = {
        {"date", u"[年]/[月]/[日]", morning, u"2024/03/07"},
        {"time", u"[时]:[分]:[秒]", morning, u"09:05:03"},
        {"date and time", u"[年]/[月]/[日] [时]:[分]:[秒]", morning, u"2024/03/07 09:05:03"},
        {"below 1 is now", u"[年]/[月]/[日] [时]:[分]:[秒]", 0, u"2031/12/25 23:59:58"},
        {"no placeholders", u"[年 月]/日", morning, u"[年 月]/日"},
        {"repeated", u"[日][日]-[年][年]", morning, u"0707-20242024"},
        {"unknown fields", u"[年]-[秒]", 1e9, u"x-x"},
        {"empty", u"", morning, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::u16string(c.expected), FillDateTemplate(c.templ, c.time, now));
    }
}

TEST(FillDateTemplate, NowIsTheLocalTime) {
    const double before = currentOleDate();
    const std::u16string year = FillDateTemplate(u"[年]", 0);
    const double after = currentOleDate();
    // The year is sampled on both sides of the call, so the filled year must match one of the two
    // even if the call crosses a new year.
    const std::u16string y1 = FillDateTemplate(u"[年]", before), y2 = FillDateTemplate(u"[年]", after);
    EXPECT_TRUE(year == y1 || year == y2);
    EXPECT_GE(fieldsFromOleDate(before).year, 2024);
}

}  // namespace
}  // namespace yunjian
