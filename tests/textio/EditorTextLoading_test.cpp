#include "textio/EditorTextLoading.h"

#include "platform/ActiveCodePage.h"
#include "support/TestSupport.h"
#include "textio/LineBreakStyle.h"
#include "util/TextUtil.h"

#include <random>

namespace yunjian {
namespace {

using test::hexBytes;

class EditorTextLoadingTest : public ::testing::Test {
protected:
    void SetUp() override { setActiveCodePage(936); }
    void TearDown() override { setActiveCodePage(0); }
    test::TempDir dir;
};

TEST_F(EditorTextLoadingTest, DecodesEachKindOfFileToTheEditorsText) {
    struct Case {
        const char* name;
        std::string fileBytes;
        std::u16string requested;
        std::string utf8;
        std::u16string encoding;
        bool bom;
        int style;
    };
    const Case cases[] = {
        {"utf8 plain", "a\xE4\xB8\xAD\r\nb", u"", "a\xE4\xB8\xAD\r\nb", u"UTF-8", false, 0},
        {"utf8 with mark", hexBytes("EF BB BF 61 0A"), u"", "a\n", u"UTF-8", true, 1},
        {"emoji stays utf8", "x\xF0\x9F\x98\x80", u"", "x\xF0\x9F\x98\x80", u"UTF-8", false, 0},
        {"gbk chinese", hexBytes("D6 D0 CE C4 0D"), u"", "\xE4\xB8\xAD\xE6\x96\x87\r", u"gbk", false, 2},
        {"pure ascii is the code page", "plain\r\n", u"", "plain\r\n", u"gbk", false, 0},
        {"utf16le mark", hexBytes("FF FE 41 00 2D 4E"), u"", "A\xE4\xB8\xAD", u"UTF-16", true, 0},
        {"utf16be without mark", hexBytes("00 41 00 0A"), u"", "A\n", u"UTF-16BE", false, 1},
        {"zero bytes kept", std::string("ab\0c", 4), u"", std::string("ab\0c", 4), u"gbk", false, 0},
        {"ansi request stores GBK", "abc", u"ANSI", "abc", u"GBK", false, 0},
        {"utf8 alias", "abc", u"UTF8", "abc", u"UTF-8", false, 0},
        {"requested utf16le drops its mark", hexBytes("FF FE 41 00"), u"UTF-16LE", "A", u"UTF-16LE", true, 0},
        {"requested utf16be keeps a foreign mark", hexBytes("FF FE 00 41"), u"UTF-16BE", "\xEF\xBF\xBE" "A",
         u"UTF-16BE", false, 0},
        // Bytes that do not decode reach the edit box as they are.
        {"utf8 request on gbk bytes", hexBytes("D6 D0"), u"UTF-8", hexBytes("D6 D0"), u"UTF-8", false, 0},
        {"invalid utf8 kept", "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xFF\xC3(", u"",
         "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xFF\xC3(", u"UTF-8", false, 0},
        // In another encoding they take the edit box's form.
        {"gbk stray lead byte", hexBytes("D6 D0 81 20"), u"", "\xE4\xB8\xAD\x81 ", u"gbk", false, 0},
        {"utf16 unpaired surrogate", hexBytes("FF FE 00 D8 41 00"), u"", hexBytes("ED B0 80 D8 41"), u"UTF-16", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir.write("f.txt", c.fileBytes);
        EditorText text;
        FileReadError error;
        ASSERT_TRUE(readFileForEditor(utf16FromUtf8(path.string()), c.requested, text, error))
            << utf8FromUtf16(fileReadErrorText(error));
        EXPECT_BYTES_EQ(text.utf8, c.utf8);
        EXPECT_EQ(utf8FromUtf16(c.encoding), utf8FromUtf16(text.encodingName));
        EXPECT_EQ(c.bom, text.hasBom);
        EXPECT_EQ(c.style, static_cast<int>(text.lineBreakStyle));
        EXPECT_EQ(utf16FromUtf8(c.utf8, Utf8Form::Editor).size(), text.utf16Length);
    }
}

TEST_F(EditorTextLoadingTest, MissingFileAndUnknownCharsetFailWithAReason) {
    EditorText text;
    FileReadError error;
    EXPECT_FALSE(readFileForEditor(utf16FromUtf8(dir.file("none.txt").string()), u"", text, error));
    EXPECT_EQ(error.failure, ReadFailure::NotFound);
    EXPECT_EQ(fileReadErrorText(error), u"文件不存在");
    const auto path = dir.write("f.txt", "abc");
    EXPECT_FALSE(readFileForEditor(utf16FromUtf8(path.string()), u"no-such-charset", text, error));
    EXPECT_EQ(error.failure, ReadFailure::None);
    EXPECT_EQ(fileReadErrorText(error), u"无法转换此编码：no-such-charset");
    EXPECT_TRUE(text.utf8.empty());
}

TEST(EditorTextHelpers, Utf8ValidityAndLineBreaksAgreeWithTheTextRules) {
    struct Case {
        const char* bytes;
        bool valid;
    } cases[] = {{"", true},          {"abc", true},           {"\xC3\xA9", true},      {"\xC0\xAF", false},
                 {"\xE0\x80\x80", false}, {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false},
                 {"\xF0\x9F\x98\x80", true}, {"\xE4\xB8", false},  {"\x80", false}};
    for (const auto& c : cases) EXPECT_EQ(c.valid, isValidUtf8(c.bytes)) << c.bytes;

    // The word-at-a-time length must count as the text's own UTF-16 form does.
    const char* pieces[] = {"a", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\r", "\n"};
    std::mt19937 lengths(11);
    for (int round = 0; round < 500; ++round) {
        std::string s;
        for (int i = static_cast<int>(lengths() % 40); i > 0; --i) s += pieces[lengths() % 6];
        EXPECT_EQ(utf16FromUtf8(s).size(), utf16LengthOfUtf8(s)) << s;
    }

    // The byte scan must decide as the UTF-16 scan does on any text.
    std::mt19937 rng(7);
    const char alphabet[] = {'a', '\r', '\n', 'b'};
    for (int round = 0; round < 500; ++round) {
        std::string s;
        for (int i = static_cast<int>(rng() % 12); i > 0; --i) s.push_back(alphabet[rng() % 4]);
        EXPECT_EQ(detectLineBreakStyle(utf16FromUtf8(s)), detectLineBreakStyleUtf8(s)) << s;
    }
}

}  // namespace
}  // namespace yunjian
