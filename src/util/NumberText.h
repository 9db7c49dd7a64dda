// 数值文本 (number texts): the rounding and number-to-text rules shared by the
// line calculator and the status bar, and the duration and count texts with
// their Chinese units. Free functions without state; every text is written
// independently of the C locale, so a GUI that sets a locale with a decimal
// comma does not change them.
#pragma once

#include <cstdint>
#include <string>

namespace yunjian {

// Rounds half away from zero to `decimals` places after adding 0.000001 to the
// scaled magnitude, so 2.675 (stored as 2.67499999...) still rounds up.
// Magnitudes of at most 0.000001, NaN, infinities and values too large to
// carry a fraction come back unchanged.
double RoundDecimals(double value, int decimals);

// Fixed notation with 15 digits after the point, trailing zeros and a
// trailing point removed: 3 gives "3", 1e20 gives a 1 and 20 zeros. "-0"
// is written "0"; NaN is "NaN" and the infinities "Infinity" and "-Infinity".
std::u16string FormatNumber(double value);

// Up to 15 significant digits in the style of printf's "%.15G" ("1.5",
// "1E+20", "INF", "NAN"); a magnitude of at most 0.000001 is "0".
std::u16string NumberText(double value);

// A duration in milliseconds with the largest unit that keeps the number
// below its next unit, rounded to 2 decimals: " 毫秒", " 秒", " 分", " 时",
// " 天", " 月" (30 days), " 年" (12 such months). 1500 gives "1.5 秒".
std::u16string DurationText(std::int64_t milliseconds);

// A count below 10000 as it is, else in units of 万 (10^4) or 亿 (10^8)
// rounded to 2 decimals: 123456 gives "12.35 万".
std::u16string CountText(std::int64_t count);

}  // namespace yunjian
