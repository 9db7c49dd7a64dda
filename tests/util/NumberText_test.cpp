/*
 * Tests the number-to-text helpers: rounding to a number of decimals, fixed-point text, text with
 * fifteen significant digits, and durations and counts written with Chinese units. The tables pin
 * the boundaries, where rounding pushes a value up to the next unit's threshold without switching
 * units. They also pin how tiny, huge, infinite and NaN values are handled.
 */
#include "util/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace yunjian {
namespace {

TEST(RoundDecimals, RoundsHalfAwayFromZeroAndKeepsTinyAndHugeValues) {
    const double inf = std::numeric_limits<double>::infinity();
    // Values no larger than 0.000001 in size come back unchanged, as do values whose scaling by
    // the power of ten would overflow, and infinities; NaN stays NaN.
    struct Case {
        double value;
        int decimals;
        double expected;
    } cases[] = {
        {3.3333333333333, 2, 3.33},
        {2.675, 2, 2.68},            // stored just below 2.675; the 0.000001 nudge rounds it up
        {-2.675, 2, -2.68},
        {0.125, 2, 0.13},
        {59.999, 2, 60},
        {1.0 / 3, 10, 0.3333333333},
        {0.000001, 2, 0.000001},     // at most 0.000001: unchanged
        {-0.0000005, 0, -0.0000005},
        {0.0000011, 2, 0},
        {1e300, 10, 1e300},          // scaling overflows: unchanged, not infinity
        {123456789012345.67, 2, 123456789012345.67},
        {inf, 2, inf},
        {-inf, 2, -inf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " to " << c.decimals);
        EXPECT_DOUBLE_EQ(c.expected, RoundDecimals(c.value, c.decimals));
    }
    EXPECT_TRUE(std::isnan(RoundDecimals(std::nan(""), 2)));
}

TEST(FormatNumber, WritesFixedNotationWithoutTrailingZeros) {
    // Fixed notation never switches to an exponent, so 1e20 prints in full and the largest double
    // takes 309 characters. Values too small for the printed precision, negative zero included,
    // print as 0.
    struct Case {
        double value;
        const char16_t* expected;
    } cases[] = {
        {3, u"3"},
        {0.1 + 0.2, u"0.3"},
        {-5, u"-5"},
        {1.5, u"1.5"},
        {3.3333333333, u"3.3333333333"},
        {1e20, u"100000000000000000000"},
        {1e-20, u"0"},
        {-1e-20, u"0"},
        {-0.0, u"0"},
        {0.000000000000001, u"0.000000000000001"},
        {std::nan(""), u"NaN"},
        {std::numeric_limits<double>::infinity(), u"Infinity"},
        {-std::numeric_limits<double>::infinity(), u"-Infinity"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value);
        EXPECT_EQ(std::u16string(c.expected), FormatNumber(c.value));
    }
    EXPECT_EQ(309u, FormatNumber(std::numeric_limits<double>::max()).size());
}

TEST(NumberText, WritesFifteenSignificantDigits) {
    // Values up to 0.000001 in size print as 0. Smaller values above that, and values from 1e15
    // up, use exponent form with a sign and two digits, and infinity prints as INF.
    struct Case {
        double value;
        const char16_t* expected;
    } cases[] = {
        {0, u"0"},
        {0.000001, u"0"},
        {-0.000001, u"0"},
        {0.0000011, u"1.1E-06"},
        {12.35, u"12.35"},
        {9999, u"9999"},
        {0.1 + 0.2, u"0.3"},
        {123456789012345, u"123456789012345"},
        {1e15, u"1E+15"},
        {-2.5, u"-2.5"},
        {std::numeric_limits<double>::infinity(), u"INF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value);
        EXPECT_EQ(std::u16string(c.expected), NumberText(c.value));
    }
}

TEST(DurationText, PicksTheUnitAtEachBoundary) {
    // Milliseconds per minute, hour and day; the month and year cases build on day.
    const std::int64_t minute = 60000, hour = 60 * minute, day = 24 * hour;
    // Each unit is used while the value is below the next unit's size and is shown rounded to two
    // decimals with trailing zeros dropped, so 59999 ms is 60 秒 rather than 1 分.
    struct Case {
        std::int64_t ms;
        const char16_t* expected;
    } cases[] = {
        {0, u"0 毫秒"},
        {850, u"850 毫秒"},
        {999, u"999 毫秒"},
        {1000, u"1 秒"},
        {1500, u"1.5 秒"},
        {59999, u"60 秒"},  // still below a minute, rounded up
        {60000, u"1 分"},
        {90000, u"1.5 分"},
        {hour - 1, u"60 分"},
        {hour, u"1 时"},
        {day - 1, u"24 时"},
        {day, u"1 天"},
        {36 * hour, u"1.5 天"},
        {30 * day - 1, u"30 天"},
        {30 * day, u"1 月"},       // a month is 30 days
        {360 * day - 1, u"12 月"},
        {360 * day, u"1 年"},      // a year is 12 such months
        {365 * day, u"1.01 年"},
        {INT64_MAX, u"296533308.8 年"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(std::u16string(c.expected), DurationText(c.ms));
    }
}

TEST(CountText, UsesTenThousandsAndHundredMillions) {
    // From 10000 up, counts are shown in 万, and from 10^8 up in 亿, rounded to two decimals, so
    // 123456 becomes 12.35 万.
    struct Case {
        std::int64_t n;
        const char16_t* expected;
    } cases[] = {
        {0, u"0"},
        {9999, u"9999"},
        {10000, u"1 万"},
        {123456, u"12.35 万"},
        {99999999, u"10000 万"},  // below 10^8, so still in 万, rounded up
        {100000000, u"1 亿"},
        {123456789012, u"1234.57 亿"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(std::u16string(c.expected), CountText(c.n));
    }
}

}  // namespace
}  // namespace yunjian
