/*
 * Checks the status bar's column model, which runs in three steps. parseStatusColumns reads a
 * definition made of five-line records (width, flags, image, text, tip). statusColumnRightEdges
 * turns the parsed widths into running right edges. fitStatusColumnWidths fits the widths to a bar
 * by shrinking the columns in a give-way order, each down to what its text needs, and then
 * dropping them whole. The text helpers build each column's string on their own, from plain
 * numbers and names.
 */
#include "app/StatusColumns.h"
#include "util/TextUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace yunjian {
namespace {

// The comparisons go through UTF-8, so gtest prints a mismatch as readable text rather than as
// char16_t code units.
std::string u8(std::u16string_view s) { return utf8FromUtf16(s); }

TEST(StatusColumns, MainDefinition) {
    const auto columns = parseStatusColumns(mainStatusColumnDefinition());
    ASSERT_TRUE(columns);
    ASSERT_EQ(columns->size(), 7u);
    const char16_t* texts[] = {u"位置", u"状态", u"换行类型", u"字数", u"行数", u"编码", u"其它"};
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((*columns)[i].text, texts[i]);
        EXPECT_EQ((*columns)[i].tip, u"");
        EXPECT_EQ((*columns)[i].flags, 0);
        EXPECT_EQ((*columns)[i].image, -1);
    }
    // The edges are running sums of the widths 230, 100, 150, 160, 160 and 180: 230, 330, 480,
    // 640, 800 and 980. The last column's -1 stretches it to the bar's right end.
    EXPECT_EQ(statusColumnRightEdges(*columns), (std::vector<int>{230, 330, 480, 640, 800, 980, -1}));
}

TEST(StatusColumns, NarrowBarsGiveWayPathFirstEncodingAndLineBreakLast) {
    const auto columns = parseStatusColumns(mainStatusColumnDefinition());
    ASSERT_TRUE(columns);
    // What each column's text needs: position, state, line breaks, size,
    // lines, encoding, other.
    const std::vector<int> least = {140, 55, 75, 98, 78, 60, 0};
    struct Case {
        const char* name;
        int barWidth;
        std::vector<int> widths;
    };
    // The definition's widths total 980. At 800, the 180 to lose comes from size (160 to 98) and
    // lines (160 to 78), then 36 from position (230 to 194). At 600 every listed column sits at
    // its need, and encoding takes the 600 - 446 = 154 left over. At 400 the needs total 506.
    // Dropping size still leaves 408, so lines goes too, and the remaining 400 - 330 = 70 goes to
    // the path.
    const Case cases[] = {
        {"wide: the definition, the rest to the path", 1200, {230, 100, 150, 160, 160, 180, 220}},
        {"the definition's own width: no path", 980, {230, 100, 150, 160, 160, 180, 0}},
        {"800: size, lines and position shrink to their texts", 800, {194, 100, 150, 98, 78, 180, 0}},
        {"600: every column at its text, the encoding a little wider", 600, {140, 55, 75, 98, 78, 154, 0}},
        {"400: size and lines go whole, the gap to the path", 400, {140, 55, 75, 0, 0, 60, 70}},
        {"330: line breaks and encoding still whole", 330, {140, 55, 75, 0, 0, 60, 0}},
        {"200: only state, line breaks and encoding", 200, {0, 55, 75, 0, 0, 60, 10}},
        {"no width", 0, {0, 0, 0, 0, 0, 0, 0}},
    };
    // Every case uses the same parsed columns, needs and order; only the bar width changes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fitStatusColumnWidths(*columns, least, mainStatusColumnGiveWayOrder(), c.barWidth), c.widths);
    }
    // A text wider than its column never widens it; columns not in the
    // order never give way; columns after the full-width one stay empty.
    std::vector<int> wide = least;
    // The state text now needs 500, yet at 800 the state column keeps its width of 100, the same
    // result as with its real need.
    wide[1] = 500;
    EXPECT_EQ(fitStatusColumnWidths(*columns, wide, mainStatusColumnGiveWayOrder(), 800),
              (std::vector<int>{194, 100, 150, 98, 78, 180, 0}));
    // With size as the only column allowed to give way, it goes to 0. The others keep their
    // definition widths even though their 820 passes the 800 bar.
    EXPECT_EQ(fitStatusColumnWidths(*columns, least, {3}, 800), (std::vector<int>{230, 100, 150, 0, 160, 180, 0}));
    // The widths are 10, -1 and 40, so the middle column is the one that stretches to the bar's
    // edge.
    const auto afterFiller = parseStatusColumns(u"10\n0\n-1\na\n\n-1\n0\n-1\nb\n\n40\n0\n-1\nc\n");
    ASSERT_TRUE(afterFiller);
    // With empty needs and an empty order, the widths come out as 10, then 100 - 10 = 90 for the
    // stretching column, then 0 for the column after it.
    EXPECT_EQ(fitStatusColumnWidths(*afterFiller, {}, {}, 100), (std::vector<int>{10, 90, 0}));
}

TEST(StatusColumns, DefinitionEdgeCases) {
    struct Case {
        const char* name;
        std::u16string text;
        bool valid;
        std::vector<int> edges;
    };
    // A record that is cut short is dropped without making the definition invalid. In the
    // remainder case this leaves edges of 10 and 10 + 20 = 30. A field that does not parse as a
    // number, or overflows int, makes the whole definition invalid.
    const Case cases[] = {
        {"empty text: single-part mode", u"", true, {}},
        {"fewer than five lines", u"10\n0\n-1\na", true, {}},
        {"remainder ignored", u"10\n0\n-1\na\n\n20\n1\n-1\nb\ntip\n30\nbroken", true, {10, 30}},
        {"negative width reaches the edge, later columns get 0",
         u"10\n0\n-1\na\n\n-1\n0\n-1\nb\n\n40\n0\n-1\nc\n", true, {10, -1, 0}},
        {"width not a number", u"wide\n0\n-1\na\n", false, {}},
        {"flags empty", u"10\n\n-1\na\n", false, {}},
        {"image not a number", u"10\n0\nnone\na\n", false, {}},
        {"width beyond int", u"99999999999\n0\n-1\na\n", false, {}},
        {"huge widths do not overflow the edges",
         u"2147483647\n0\n-1\na\n\n2147483647\n0\n-1\nb\n", true, {2147483647, 2147483647}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto columns = parseStatusColumns(c.text);
        ASSERT_EQ(columns.has_value(), c.valid);
        if (columns) {
            // The running sums stop at INT_MAX instead of wrapping, so two widths of 2147483647
            // give two edges of 2147483647.
            EXPECT_EQ(statusColumnRightEdges(*columns), c.edges);
        }
    }
    // The second record sets flags 1, image 3 and a tip, which shows which line of a record feeds
    // which field.
    const auto two = parseStatusColumns(u"10\n0\n-1\na\n\n20\n1\n3\nb\ntip\n30\nbroken");
    ASSERT_TRUE(two);
    EXPECT_EQ((*two)[1].flags, 1);
    EXPECT_EQ((*two)[1].image, 3);
    EXPECT_EQ((*two)[1].text, u"b");
    EXPECT_EQ((*two)[1].tip, u"tip");
}

TEST(StatusColumns, ColumnTexts) {
    struct Case {
        const char* name;
        std::u16string got;
        const char16_t* expected;
    };
    // A size of 9999 stays in bytes, 123456 is shown in 万 with two decimals (12.3456 rounds to
    // 12.35), and 100000000 is shown in 亿. Times change unit: 1500 ms becomes 1.5 秒 and 90000 ms
    // becomes 1.5 分. A display time is shown only after a read time. An empty path still leaves
    // the trailing separator.
    const Case cases[] = {
        {"position", positionColumnText(1234, 7), u"位置1234, 列位置7"},
        {"position at start", positionColumnText(0, 0), u"位置0, 列位置0"},
        {"not loaded", stateColumnText(0), u"未加载"},
        {"clean", stateColumnText(1), u"未修改"},
        {"modified", stateColumnText(2), u"已修改"},
        {"unknown state", stateColumnText(3), u""},
        {"Win", lineBreakColumnText(LineBreakStyle::Win), u"Win(\\r\\n)"},
        {"Unix", lineBreakColumnText(LineBreakStyle::Unix), u"Unix(\\n)"},
        {"Mac", lineBreakColumnText(LineBreakStyle::Mac), u"Mac(\\r)"},
        {"small size", sizeColumnText(9999), u"9999字节"},
        {"empty", sizeColumnText(0), u"0字节"},
        {"size in ten-thousands", sizeColumnText(123456), u"12.35 万字节"},
        {"size in hundred-millions", sizeColumnText(100000000), u"1 亿字节"},
        {"lines", lineCountColumnText(1), u"共1行"},
        {"encoding with BOM", encodingColumnText(u"UTF-8", true, u"GBK"), u"UTF-8 BOM"},
        {"encoding without BOM", encodingColumnText(u"gb18030", false, u"GBK"), u"gb18030"},
        {"empty encoding shows the ANSI name", encodingColumnText(u"", true, u"GBK"), u"GBK"},
        {"never saved page", otherColumnText(-1, -1, u"新页1"), u"新页1"},
        {"read time only", otherColumnText(850, -1, u"/tmp/a.txt"), u"读入 850 毫秒, /tmp/a.txt"},
        {"read and display", otherColumnText(1500, 90000, u"/tmp/a.txt"), u"读入 1.5 秒, 显示 1.5 分, /tmp/a.txt"},
        {"display time alone is not shown", otherColumnText(-1, 5, u"/tmp/a.txt"), u"/tmp/a.txt"},
        {"times without a path", otherColumnText(0, 0, u""), u"读入 0 毫秒, 显示 0 毫秒, "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(u8(c.got), u8(c.expected));
    }
}

}  // namespace
}  // namespace yunjian
