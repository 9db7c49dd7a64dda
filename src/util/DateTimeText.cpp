/*
 * Converts OLE dates to calendar fields and back, and fills date templates from those fields. The
 * OLE day number is shifted by kOleEpoch to a count of days from 1970-01-01, which civilFromDays
 * and daysFromCivil map to a proleptic Gregorian date and back. The time of day is the fraction,
 * with its sign mirrored for negative dates. Fields of dates outside the covered years come back
 * as -1 and print as "x".
 */
#include "util/DateTimeText.h"

#include <cmath>
#include <cstdint>
#include <ctime>

namespace yunjian {

namespace {

// Days from 1970-01-01 to a proleptic Gregorian date, and back; exact for
// every date the OLE range holds.
std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
    // Years are counted from March so the leap day falls last. Tracing 1970-01-01: y becomes 1969,
    // era 4, yoe 369, doy 306, doe 135080, and 4 × 146097 + 135080 − 719468 gives 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse, using the same March-based 400-year eras: z = 0 gives year 1970, month 1, day 1.
void civilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

const std::int64_t kOleEpoch = daysFromCivil(1899, 12, 30);
// 1 January 100 and the day after 31 December 9999, the range OLE dates cover.
const double kOleFirst = static_cast<double>(daysFromCivil(100, 1, 1) - kOleEpoch);
const double kOleEnd = static_cast<double>(daysFromCivil(10000, 1, 1) - kOleEpoch);

// For example, 7 gives "07", 2024 gives "2024", and -1 (unknown) gives "x".
std::u16string fieldText(int value) {
    if (value < 0) return u"x";
    std::u16string text;
    if (value < 10) text.push_back(u'0');
    for (char c : std::to_string(value)) text.push_back(static_cast<char16_t>(c));
    return text;
}

// The search resumes after the inserted value, so a value holding the placeholder is never
// replaced again.
void replaceAll(std::u16string& text, std::u16string_view placeholder, const std::u16string& value) {
    for (std::size_t at = text.find(placeholder); at != std::u16string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
}

}  // namespace

DateTimeFields fieldsFromOleDate(double oleDate) {
    DateTimeFields fields;
    // The comparisons are negated so NaN fails them. The lower bound is one below the first day
    // because a negative date truncates toward zero, so any date above that bound still has the
    // first day as its day number.
    if (!(oleDate > kOleFirst - 1) || !(oleDate < kOleEnd)) return fields;
    // A negative OLE date runs backwards in days but forwards in the time of
    // day: -1.25 is 29 December 1899 06:00.
    double dayNumber = std::trunc(oleDate);
    double fraction = std::fabs(oleDate - dayNumber);
    // Rounding can reach a whole day of seconds: 0.999999 gives 86400, which becomes 00:00 of the
    // next day number in the date's direction.
    auto seconds = static_cast<std::int64_t>(std::llround(fraction * 86400.0));
    if (seconds >= 86400) {
        seconds -= 86400;
        dayNumber += oleDate < 0 ? -1 : 1;
    }
    // A date that rounds up past 31 December 9999 is out of range again.
    if (dayNumber >= kOleEnd) return fields;
    civilFromDays(static_cast<std::int64_t>(dayNumber) + kOleEpoch, fields.year, fields.month, fields.day);
    fields.hour = static_cast<int>(seconds / 3600);
    fields.minute = static_cast<int>(seconds / 60 % 60);
    fields.second = static_cast<int>(seconds % 60);
    return fields;
}

double oleDateFromFields(const DateTimeFields& f) {
    const double days = static_cast<double>(daysFromCivil(f.year, f.month, f.day) - kOleEpoch);
    const double time = (f.hour * 3600.0 + f.minute * 60.0 + f.second) / 86400.0;
    // Negative days subtract the time, matching fieldsFromOleDate: 29 December 1899 06:00 is day
    // -1 with 0.25, giving -1.25.
    return days < 0 ? days - time : days + time;
}

double currentOleDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    DateTimeFields f;
    f.year = local.tm_year + 1900;
    f.month = local.tm_mon + 1;
    f.day = local.tm_mday;
    f.hour = local.tm_hour;
    f.minute = local.tm_min;
    // A leap second, 60, is held at 59 so the time stays within the day.
    f.second = local.tm_sec > 59 ? 59 : local.tm_sec;
    return oleDateFromFields(f);
}

std::u16string FillDateTemplate(std::u16string_view templateText, double time, double now) {
    const DateTimeFields f = fieldsFromOleDate(time < 1 ? now : time);
    std::u16string text(templateText);
    replaceAll(text, u"[年]", fieldText(f.year));
    replaceAll(text, u"[月]", fieldText(f.month));
    replaceAll(text, u"[日]", fieldText(f.day));
    replaceAll(text, u"[时]", fieldText(f.hour));
    replaceAll(text, u"[分]", fieldText(f.minute));
    replaceAll(text, u"[秒]", fieldText(f.second));
    return text;
}

std::u16string FillDateTemplate(std::u16string_view templateText, double time) {
    // The clock is read only when the time stands for now.
    return FillDateTemplate(templateText, time, time < 1 ? currentOleDate() : time);
}

}  // namespace yunjian
