/*
 * Turns doubles and integer counts into display texts. Every output comes from std::to_chars,
 * which ignores the C locale. withUnit rounds a value to 2 decimals with RoundDecimals, writes it
 * with NumberText and appends a unit; the duration and count texts are built on it. FormatNumber
 * and NumberText are two separate styles.
 */
#include "util/NumberText.h"

#include <charconv>
#include <cmath>

namespace yunjian {

namespace {

// Magnitudes up to this count as zero, and it is also the nudge added before rounding so that a
// value stored just under a half still rounds up.
constexpr double kNegligible = 0.000001;

std::u16string widen(const char* first, const char* last) {
    return std::u16string(first, last);
}

// Rounding first keeps NumberText to at most 2 decimals: 1.23456 becomes "1.23" followed by the
// unit.
std::u16string withUnit(double value, const char16_t* unit) {
    return NumberText(RoundDecimals(value, 2)) + unit;
}

}  // namespace

double RoundDecimals(double value, int decimals) {
    const double magnitude = std::fabs(value);
    // The negated comparison also returns NaN unchanged, since every comparison with NaN is false.
    if (!(magnitude > kNegligible) || !std::isfinite(magnitude)) return value;
    const double scale = std::pow(10.0, decimals);
    const double scaled = magnitude * scale + kNegligible;
    // From 2^52 on a double holds no fraction, and scaling may even have
    // overflowed: rounding has nothing to do there.
    if (!std::isfinite(scaled) || scaled >= 4503599627370496.0) return value;
    double whole = 0;
    const double fraction = std::modf(scaled, &whole);
    // 0.125 with 2 decimals: scaled is 12.5 + 0.000001, the fraction is 0.500001, whole becomes 13
    // and the result is 0.13.
    if (fraction >= 0.5) whole += 1;
    const double rounded = whole / scale;
    return value < 0 ? -rounded : rounded;
}

std::u16string FormatNumber(double value) {
    if (std::isnan(value)) return u"NaN";
    if (std::isinf(value)) return value < 0 ? u"-Infinity" : u"Infinity";
    // The largest double has 309 integer digits.
    char buffer[400];
    // 0.1 comes out as "0.100000000000000", and the trimming below makes it "0.1". -1e-20 gives
    // "-0.000000000000000", which trims to "-0" and is then written as "0".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 15);
    const char* end = result.ptr;
    while (end > buffer && end[-1] == '0') --end;
    if (end > buffer && end[-1] == '.') --end;
    if (end - buffer == 2 && buffer[0] == '-' && buffer[1] == '0') return u"0";
    return widen(buffer, end);
}

std::u16string NumberText(double value) {
    if (std::fabs(value) <= kNegligible) return u"0";
    if (std::isnan(value)) return u"NAN";
    if (std::isinf(value)) return value < 0 ? u"-INF" : u"INF";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    for (char* p = buffer; p != result.ptr; ++p) {
        // to_chars writes a lower-case exponent; upper case matches "%.15G".
        if (*p == 'e') *p = 'E';
    }
    return widen(buffer, result.ptr);
}

std::u16string DurationText(std::int64_t milliseconds) {
    if (milliseconds < 1000) return withUnit(static_cast<double>(milliseconds), u" 毫秒");
    const double seconds = static_cast<double>(milliseconds) / 1000;
    // 90000 ms is 90 seconds, which is not below 60, so the text is in minutes: "1.5 分".
    if (seconds < 60) return withUnit(seconds, u" 秒");
    const double minutes = seconds / 60;
    if (minutes < 60) return withUnit(minutes, u" 分");
    const double hours = minutes / 60;
    if (hours < 24) return withUnit(hours, u" 时");
    const double days = hours / 24;
    if (days < 30) return withUnit(days, u" 天");
    const double months = days / 30;
    if (months < 12) return withUnit(months, u" 月");
    return withUnit(months / 12, u" 年");
}

std::u16string CountText(std::int64_t count) {
    if (count < 10000) return NumberText(static_cast<double>(count));
    const double tenThousands = static_cast<double>(count) / 10000;
    // 250000000 is 25000 ten-thousands, which is not below 10000, so it becomes "2.5 亿".
    if (tenThousands < 10000) return withUnit(tenThousands, u" 万");
    return withUnit(static_cast<double>(count) / 100000000, u" 亿");
}

}  // namespace yunjian
