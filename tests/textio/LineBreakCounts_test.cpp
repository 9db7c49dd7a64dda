/*
 * Checks that countLineBreaks tallies Windows, Unix and lone-CR breaks over text given in two
 * pieces. Each row's expected counts are compared field by field, with the row's name attached to
 * any failure.
 */
#include "textio/LineBreakCounts.h"

#include <gtest/gtest.h>

#include <string>

namespace yunjian {
namespace {

TEST(LineBreakCounts, CountsEachKindAcrossPieces) {
    struct Case {
        const char* name;
        std::string first;
        std::string second;
        LineBreakCounts expected;
    };
    // A CR that ends the first piece pairs with a LF that starts the second. For example, "a\r"
    // then "\nb" gives one Windows break and no lone CR.
    const Case cases[] = {
        {"empty", "", "", {}},
        {"no break", "abc", "", {}},
        {"one of each", "a\r\nb\nc\rd", "", {1, 1, 1}},
        {"CR CR LF is Mac then Win", "\r\r\n", "", {1, 0, 1}},
        {"LF CR is Unix then Mac", "\n\r", "", {0, 1, 1}},
        {"CR at the very end", "a\r", "", {0, 0, 1}},
        {"CR LF split between pieces", "a\r", "\nb", {1, 0, 0}},
        {"CR ending the first piece, text after", "a\r", "b", {0, 0, 1}},
        {"CR ending the first piece, CR starting the second", "\r", "\r", {0, 0, 2}},
        {"only CRs", std::string(1000, '\r'), "", {0, 0, 1000}},
        {"only LFs", std::string(1000, '\n'), std::string(3, '\n'), {0, 1003, 0}},
        {"UTF-8 text between", "\xE4\xB8\xAD\r\n\xE6\x96\x87\n", "\xE6\x96\x87\r\n", {2, 1, 0}},
    };
    for (const Case& c : cases) {
        // The name tags each failure, so a failing row can be told apart inside the loop.
        SCOPED_TRACE(c.name);
        const LineBreakCounts counts = countLineBreaks({c.first, c.second});
        EXPECT_EQ(counts.win, c.expected.win);
        EXPECT_EQ(counts.unix, c.expected.unix);
        EXPECT_EQ(counts.mac, c.expected.mac);
    }
}

}  // namespace
}  // namespace yunjian
