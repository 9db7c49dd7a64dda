// 日期时间文本 (date/time texts): conversion between OLE automation dates
// (days since 30 December 1899, the time of day as the fraction) and calendar
// fields, and the filling of the templates that the date and time insert
// commands use ("[年]/[月]/[日]", "[时]:[分]:[秒]").
#pragma once

#include <string>
#include <string_view>

namespace yunjian {

// Calendar fields of a point in time; -1 marks a field that is unknown.
struct DateTimeFields {
    int year = -1;
    int month = -1;
    int day = -1;
    int hour = -1;
    int minute = -1;
    int second = -1;
};

// Splits an OLE date into fields, rounded to the nearest second. Dates before
// 1 January 100 or after 31 December 9999, NaN and infinities give all fields
// unknown; a negative date counts its fraction as the time of that day, as OLE
// dates do.
DateTimeFields fieldsFromOleDate(double oleDate);

// The OLE date of the given fields (all known, month 1 to 12).
double oleDateFromFields(const DateTimeFields& fields);

// The current local time as an OLE date.
double currentOleDate();

// The template with every "[年]", "[月]", "[日]", "[时]", "[分]" and "[秒]"
// replaced by its field of `time`: unknown as "x", 0 to 9 with a leading zero,
// larger values in full. A time below 1 stands for `now`.
std::u16string FillDateTemplate(std::u16string_view templateText, double time, double now);
// As above with the current local time for `now`.
std::u16string FillDateTemplate(std::u16string_view templateText, double time);

}  // namespace yunjian
