/*
 * Checks the code-page charset lookups: the raw table text, lookup by number, the charset of the
 * active code page, the byte order mark chosen for a name and flag, and exact membership of a name
 * in a separated list. Each test runs fixed cases. The lookup test also walks kCharsetSamples, so
 * each sample's code page must map to the charset recorded beside it.
 */
#include "textio/EncodingNames.h"

#include "support/TestSupport.h"
#include "textio/EncodingSamples.h"
#include "textio/ScopedCodePage.h"
#include "util/TextUtil.h"

#include <gtest/gtest.h>

namespace yunjian {
namespace {

using test::ScopedCodePage;

TEST(CodePageCharsetTable, HoldsThirtyOneRowsEachAfterCrLf) {
    const std::u16string_view table = codePageCharsetTable();
    ASSERT_EQ(table.substr(0, 2), u"\r\n");
    size_t rows = 0;
    // Rows are counted by their leading CR LF, and the last row has no trailing one, so 31
    // separators mean 31 rows.
    for (size_t at = table.find(u"\r\n"); at != std::u16string_view::npos; at = table.find(u"\r\n", at + 2)) ++rows;
    EXPECT_EQ(rows, 31u);
    EXPECT_TRUE(table.ends_with(u"\r\n65001,utf-8,Unicode (UTF-8) "));
    EXPECT_NE(table.find(u"\r\n1252,iso-8859-1,西欧字符\r\n"), std::u16string_view::npos);
}

TEST(CodePageCharsetTable, LooksUpWholeNumbers) {
    struct Case {
        int codePage;
        std::u16string_view charset;
    };
    // Zero, a negative page and pages without a row all give an empty name; -936 shows that the
    // sign is not dropped.
    const Case cases[] = {
        {936, u"gbk"},           {52936, u"hz-gb-2312"}, {437, u""},         {0, u""},
        {-936, u""},             {1252, u"iso-8859-1"},  {1254, u"iso-8859-9"}, {65001, u"utf-8"},
        {866, u"cp866"},         {86, u""},              {708, u"ASMO-708"}, {50932, u"_autodetect"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        EXPECT_EQ(codePageCharsetName(c.codePage), c.charset);
    }
    for (const test::CharsetSample& row : test::kCharsetSamples) {
        SCOPED_TRACE(row.codePage);
        EXPECT_EQ(codePageCharsetName(row.codePage), u16FromAscii(row.charset));
    }
}

// Each ScopedCodePage restores the earlier page when its block closes, so the three checks stay
// apart.
TEST(SystemCharset, FollowsTheActiveCodePage) {
    {
        ScopedCodePage page(936);
        EXPECT_EQ(systemCharset(), u"gbk");
    }
    {
        ScopedCodePage page(1251);
        EXPECT_EQ(systemCharset(), u"windows-1251");
    }
    ScopedCodePage page(437);
    EXPECT_EQ(systemCharset(), u"");
}

TEST(ByteOrderMark, ByNameAndFlag) {
    struct Case {
        std::u16string_view name;
        bool wanted;
        const char* hex;
    };
    // Only hyphenated UTF-8 and UTF-16 names get a mark, with case ignored, and plain UTF-16 takes
    // FF FE. A false wanted flag gives no bytes.
    const Case cases[] = {
        {u"UTF-8", true, "EF BB BF"},   {u"utf-8", true, "EF BB BF"},   {u"UTF8", true, ""},
        {u"UTF-16", true, "FF FE"},     {u"UTF-16LE", true, "FF FE"},   {u"utf-16le", true, "FF FE"},
        {u"UTF-16BE", true, "FE FF"},   {u"Utf-16Be", true, "FE FF"},   {u"UTF-8", false, ""},
        {u"UTF-16BE", false, ""},       {u"gbk", true, ""},             {u"ANSI", true, ""},
        {u"", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8FromUtf16(c.name));
        EXPECT_BYTES_EQ(byteOrderMark(c.name, c.wanted), test::hexBytes(c.hex));
    }
}

TEST(IsNameInList, SplitsAtTheSeparatorAndComparesExactly) {
    struct Case {
        std::u16string_view name, list, separator;
        bool expected;
    };
    // Each item must equal the name exactly. An empty name matches an empty item, and an empty
    // separator keeps the list as one item.
    const Case cases[] = {
        {u"UTF-8", u"UTF-8|UTF-16|UTF-16LE|UTF-16BE", u"|", true},
        {u"UTF-16BE", u"UTF-8|UTF-16|UTF-16LE|UTF-16BE", u"|", true},
        {u"utf-8", u"UTF-8|UTF-16", u"|", false},
        {u"UTF", u"UTF-8|UTF-16", u"|", false},
        {u"", u"|UTF-8", u"|", true},
        {u"", u"GBK|UTF-8", u"|", false},
        {u"", u"", u"|", true},
        {u"b", u"a, b, c", u", ", true},
        {u"a|b", u"a|b", u"", true},
        {u"gbk", u"GBK|UTF-8", u"|", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8FromUtf16(c.name) + " in " + utf8FromUtf16(c.list));
        EXPECT_EQ(isNameInList(c.name, c.list, c.separator), c.expected);
    }
}


}  // namespace
}  // namespace yunjian
