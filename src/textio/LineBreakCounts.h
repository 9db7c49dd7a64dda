// 换行计数 (line-break counts): how many line breaks of each kind a text
// holds, for texts with mixed breaks. CR LF counts once, as Win.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace yunjian {

struct LineBreakCounts {
    std::uint64_t win = 0;   // CR LF
    std::uint64_t unix = 0;  // LF alone
    std::uint64_t mac = 0;   // CR alone

    // How many kinds occur: 2 or 3 for mixed breaks.
    int kinds() const { return (win > 0) + (unix > 0) + (mac > 0); }
    bool operator==(const LineBreakCounts&) const = default;
};

// Counts the breaks of a text given in consecutive pieces (a CR at the end
// of one piece and an LF at the start of the next are one CR LF). Works on
// UTF-8 or any ASCII-compatible bytes.
LineBreakCounts countLineBreaks(std::initializer_list<std::string_view> pieces);

}  // namespace yunjian
