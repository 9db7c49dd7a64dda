#include "app/StatusColumns.h"
#include "util/TextUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace yunjian {
namespace {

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
    EXPECT_EQ(statusColumnRightEdges(*columns), (std::vector<int>{230, 330, 480, 640, 800, 980, -1}));
}

TEST(StatusColumns, DefinitionEdgeCases) {
    struct Case {
        const char* name;
        std::u16string text;
        bool valid;
        std::vector<int> edges;
    };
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
        if (columns) EXPECT_EQ(statusColumnRightEdges(*columns), c.edges);
    }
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
