// Deelx匹配结果类 (regular-expression match result class): the text of one
// whole match and the texts of its groups 1 to n.
#pragma once

#include <string>
#include <vector>

namespace yunjian {

struct DeelxPiPeiJieGuoLei {
    std::u16string text;
    // groups[0] is group 1; a group that took no part in the match is empty.
    std::vector<std::u16string> groups;
};

}  // namespace yunjian
