/*
 * Parses an optional "-" followed by one or more ASCII digits as an int. It rejects anything else,
 * including empty text or a lone "-", and leaves value unchanged on failure.
 */
#include "util/DecimalField.h"

#include <climits>
#include <cstdint>

namespace yunjian {

bool readDecimalField(std::u16string_view line, int& value) {
    const bool negative = !line.empty() && line[0] == u'-';
    size_t i = negative ? 1 : 0;
    if (i == line.size()) return false;
    int64_t v = 0;
    for (; i < line.size(); ++i) {
        if (line[i] < u'0' || line[i] > u'9') return false;
        v = v * 10 + (line[i] - u'0');
        // INT_MAX + 1 passes here only so INT_MIN can be read; without the sign, it fails the
        // range check.
        if (v > int64_t{INT_MAX} + 1) return false;
    }
    if (negative) v = -v;
    if (v > INT_MAX || v < INT_MIN) return false;
    value = static_cast<int>(v);
    return true;
}

}  // namespace yunjian
