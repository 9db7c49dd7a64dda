#include "textio/LineBreakCounts.h"

#include <cstring>

namespace yunjian {

LineBreakCounts countLineBreaks(std::initializer_list<std::string_view> pieces) {
    LineBreakCounts counts;
    bool pendingCr = false;  // the last byte seen was a CR
    for (std::string_view piece : pieces) {
        const char* p = piece.data();
        const char* const end = p + piece.size();
        const char* lf = nullptr;  // the first LF at or after p, or end; found again once passed
        while (p < end) {
            // Most bytes are neither CR nor LF: jump to the next of either.
            if (!pendingCr) {
                if (!lf || lf < p) {
                    const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
                    lf = found ? static_cast<const char*>(found) : end;
                }
                const void* cr = std::memchr(p, '\r', static_cast<std::size_t>(lf - p));
                p = cr ? static_cast<const char*>(cr) : lf;
                if (p == end) break;
            }
            const char c = *p++;
            if (pendingCr) {
                pendingCr = false;
                if (c == '\n') {
                    ++counts.win;
                    continue;
                }
                ++counts.mac;
                if (c != '\r') continue;
            }
            if (c == '\r') pendingCr = true;
            else if (c == '\n') ++counts.unix;
        }
    }
    if (pendingCr) ++counts.mac;
    return counts;
}

}  // namespace yunjian
