/*
 * Trims and splits comma-separated setting fields, reads a leading integer or decimal number
 * leniently, and writes doubles as text that does not depend on the locale. Reading and writing
 * meet in formatNumberExact, which checks each candidate text by reading it back with
 * leadingNumber. leadingNumber's out-of-range path uses leadingInt to read the exponent. Every
 * parser works on UTF-16 views, so split fields point into the caller's string.
 */
#include "settings/SettingFields.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

namespace yunjian {

// Codes up to 32 cover every C0 control character as well as the space, so tab, CR and LF are
// trimmed too.
bool isSettingBlank(char16_t c) { return c <= 32 || c == u'\x3000'; }

std::u16string_view trimSettingField(std::u16string_view field) {
    while (!field.empty() && isSettingBlank(field.front())) field.remove_prefix(1);
    while (!field.empty() && isSettingBlank(field.back())) field.remove_suffix(1);
    return field;
}

// Each returned view points into text, which must outlive the vector. Without dropEmpty, "a,,b "
// gives "a", "" and "b", and an empty text gives one empty field. With dropEmpty, the empty middle
// item is left out.
std::vector<std::u16string_view> splitSettingFields(std::u16string_view text, bool dropEmpty) {
    std::vector<std::u16string_view> fields;
    while (true) {
        const std::size_t comma = text.find(u',');
        const std::u16string_view field = trimSettingField(text.substr(0, comma));
        if (!(dropEmpty && field.empty())) fields.push_back(field);
        // The field after the last comma, or the whole text when there is no comma, has been added
        // by now, so a trailing comma yields a final empty field.
        if (comma == std::u16string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return fields;
}

namespace {

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

std::u16string_view skipLeadingBlanks(std::u16string_view text) {
    while (!text.empty() && isSettingBlank(text.front())) text.remove_prefix(1);
    return text;
}

}  // namespace

int leadingInt(std::u16string_view text) {
    text = skipLeadingBlanks(text);
    bool negative = false;
    // The sign must come right before the digits: "- 5" and a lone "+" both give 0.
    if (!text.empty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text.remove_prefix(1);
    }
    long long value = 0;
    for (char16_t c : text) {
        if (!isDigit(c)) break;
        value = value * 10 + (c - u'0');
        // Capping at INT_MAX + 1 keeps the long long from overflowing however many digits follow,
        // yet "-2147483648" still reaches INT_MIN exactly; "99999999999" caps here and then clamps
        // to INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

double leadingNumber(std::u16string_view text) {
    text = skipLeadingBlanks(text);
    // Collect the number's characters as ASCII for from_chars, which reads
    // "." as the decimal point whatever the locale.
    std::string ascii;
    std::size_t i = 0;
    // A "+" is dropped because from_chars does not accept one.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-') ascii.push_back('-');
        ++i;
    }
    std::size_t digits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i, ++digits) ascii.push_back(static_cast<char>(text[i]));
    if (i < text.size() && text[i] == u'.') {
        ascii.push_back('.');
        for (++i; i < text.size() && isDigit(text[i]); ++i, ++digits) ascii.push_back(static_cast<char>(text[i]));
    }
    // digits counts integer and fraction digits together, so ".5" is read, but "." or "-e3" give
    // 0.
    if (digits == 0) return 0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-')) exponent.push_back(static_cast<char>(text[j++]));
        const std::size_t exponentStart = j;
        for (; j < text.size() && isDigit(text[j]); ++j) exponent.push_back(static_cast<char>(text[j]));
        // An exponent without digits, as in "2e" or "2e+", is left off, and the mantissa alone is
        // read.
        if (j > exponentStart) ascii += exponent;
    }
    double value = 0;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Out of range is either too large (infinity) or too small (zero):
        // the decimal magnitude of the first non-zero digit tells which.
        const bool negative = ascii.front() == '-';
        const std::size_t ePos = ascii.find('e');
        const std::string mantissa = ascii.substr(negative ? 1 : 0, ePos == std::string::npos ? std::string::npos
                                                                                              : ePos - (negative ? 1 : 0));
        const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
        const std::size_t firstNonZero = mantissa.find_first_of("123456789");
        // Worked: "1e400" has mantissa "1", point 1 and first non-zero 0, so magnitude 1 + 400 =
        // 401, which gives infinity. "0.001e-400" has point 1 and first non-zero 4, so magnitude
        // -3 + 1 - 400 = -402, which gives zero.
        long long magnitude = static_cast<long long>(point) - static_cast<long long>(firstNonZero);
        if (firstNonZero > point) ++magnitude;
        // leadingInt clamps an exponent too long for int, so the sign of the magnitude still comes
        // out right.
        if (ePos != std::string::npos) magnitude += leadingInt(std::u16string(ascii.begin() + ePos + 1, ascii.end()));
        const double limit = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        return negative ? -limit : limit;
    }
    return value;
}

namespace {

std::u16string formatNumberDigits(double value, int digits) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    std::u16string text;
    for (const char* p = buffer; p != result.ptr; ++p) {
        const char c = *p;
        // Letters are upper-cased to match %G: "1e+20" becomes "1E+20" and "inf" becomes "INF".
        text.push_back(static_cast<char16_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
    }
    return text;
}

}  // namespace

std::u16string formatNumberG15(double value) { return formatNumberDigits(value, 15); }

std::u16string formatNumberExact(double value) {
    // Seventeen significant digits always give a double back exactly.
    for (int digits = 15; digits < 17; ++digits) {
        // Worked: 0.1 comes back from "0.1" at 15 digits. 0.1 + 0.2 gives "0.3" at 15 and at 16
        // digits, and only "0.30000000000000004" at 17. NaN and the infinities never read back
        // equal, so they take the 17-digit text.
        std::u16string text = formatNumberDigits(value, digits);
        if (leadingNumber(text) == value) return text;
    }
    return formatNumberDigits(value, 17);
}

}  // namespace yunjian
