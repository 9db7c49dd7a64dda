// 设置字段 (setting fields): the small text rules shared by the comma-
// separated setting values (font descriptions, window positions): trimming a
// field, reading a leading number the lenient way, and writing a number in a
// form that does not depend on the process locale (the front end's toolkit
// may switch the C locale to one with a decimal comma, which would break
// both the comma-separated values and the keys that contain a number).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace yunjian {

// True for the characters a field is trimmed of: codes up to 32 and U+3000
// (ideographic space).
bool isSettingBlank(char16_t c);
std::u16string_view trimSettingField(std::u16string_view field);

// Splits at ",", trimming each item. With dropEmpty, items that are empty
// after trimming are left out.
std::vector<std::u16string_view> splitSettingFields(std::u16string_view text, bool dropEmpty);

// Leading blanks, an optional sign and decimal digits; anything after is
// ignored and a text without digits gives 0. A value outside the int range
// is clamped to it.
int leadingInt(std::u16string_view text);

// Leading blanks, an optional sign, digits with an optional "." fraction and
// an optional exponent; anything after is ignored. No number gives 0; a
// number too large for a double gives infinity of its sign.
double leadingNumber(std::u16string_view text);

// Like printf "%.15G" in the C locale: at most 15 significant digits,
// trailing zeros dropped, "." as the decimal point.
std::u16string formatNumberG15(double value);

// The same text when it reads back (leadingNumber) as the same value;
// otherwise 16 or 17 significant digits, as few as give the value back.
std::u16string formatNumberExact(double value);

}  // namespace yunjian
