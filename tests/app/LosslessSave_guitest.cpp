// Opening a file in the window and saving it without touching its text
// gives back the same bytes, whatever the bytes are; characters typed next
// to bytes that do not decode are written as characters.
#include "app/CommandIds.h"
#include "app/MainWindowTestSupport.h"
#include "textio/CodePageConversion.h"
#include "textio/EncodingSamples.h"
#include "textio/ScopedCodePage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace yunjian {
namespace {

namespace fs = std::filesystem;
using test::flush;
using test::hexBytes;
using test::readAll;
using test::u16;

class LosslessSaveTest : public test::MainWindowFixture {
protected:
    // Opens the file, saves it unchanged under a new name (a full write of
    // the edit box's text) and returns the new file's bytes.
    std::string openAndSaveAs(const std::string& bytes, int codePage = 936) {
        test::ScopedCodePage page(codePage);
        const fs::path original = dir_.write("original.txt", bytes);
        const fs::path copy = dir_.file("copy.txt");
        fs::remove(copy);
        auto w = start({u16(original)});
        EXPECT_EQ(w->currentDocument()->state(), JiShiBenWenDang::Clean);
        modal_.ui().saveAnswers.push_back(QString::fromStdString(copy.string()));
        w->dispatchCommand(cmd::SaveAs);
        flush(*w);
        EXPECT_TRUE(modal_.ui().messages.empty()) << "no question and no failure";
        modal_.ui().messages.clear();
        return readAll(copy);
    }
};

TEST_F(LosslessSaveTest, UnchangedFilesKeepEveryByte) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"invalid UTF-8 in the middle", "\xE6\x9C\x89\xE6\x95\x88 UTF-8 \xFF\xC3( \xE7\xBB\x93\xE5\xB0\xBE"},
        {"invalid UTF-8 at the end", "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xFF"},
        {"truncated sequence at the end", "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE4\xB8"},
        {"encoded surrogates", "\xE4\xB8\xAD\xE6\x96\x87\xED\xA0\x80" "A"},
        {"unpaired surrogates, UTF-16LE", hexBytes("FF FE 41 00 00 D8 42 00 00 DC")},
        {"unpaired surrogate, UTF-16BE", hexBytes("FE FF 00 41 D8 00 00 42")},
        {"odd-length UTF-16LE", hexBytes("FF FE 41 00 42")},
        {"odd-length UTF-16BE", hexBytes("FE FF 00 41 42")},
        {"invalid GBK pairs", hexBytes("D6 D0 81 20 CE C4 81 7F 0D 0A A1")},
        {"NUL bytes", std::string("ab\0c\0\r\n", 7)},
        {"UTF-8 mark only", hexBytes("EF BB BF")},
        {"UTF-16BE mark only", hexBytes("FE FF")},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_BYTES_EQ(openAndSaveAs(c.bytes), c.bytes);
    }
}

// Each table code page as the system's, with every byte from 0x80 up after
// a line of its own script: what it does not map comes back as it was.
TEST_F(LosslessSaveTest, EveryTableCodePageKeepsBytesItDoesNotMap) {
    std::string high;
    for (int b = 0x80; b <= 0xFF; ++b) high += static_cast<char>(b);
    for (const test::CharsetSample& row : test::kCharsetSamples) {
        if (row.codePage == 65001) continue;  // the UTF-8 rows above
        SCOPED_TRACE(row.charset);
        std::string bytes;
        ASSERT_TRUE(encodeFromUtf16(converterNameForCharset(row.charset), row.text, bytes));
        bytes += high + "\r\nend";
        EXPECT_BYTES_EQ(openAndSaveAs(bytes, row.codePage), bytes);
    }
}

// Typed characters are encoded; the bytes beside them stay. Saving in
// another encoding asks first, as for any character it cannot hold.
TEST_F(LosslessSaveTest, TypedTextBesideKeptBytesAndAnotherEncoding) {
    const fs::path file = dir_.write("gbk.txt", hexBytes("81 20 D6 D0"));
    auto w = start({u16(file)});
    QiYunHuoHuaBianJiKuang1& editor = *w->currentDocument()->editor();
    test::typeText(&editor, QStringLiteral("x"));
    flush(*w);
    w->dispatchCommand(cmd::Save);
    flush(*w);
    EXPECT_BYTES_EQ(readAll(file), hexBytes("78 81 20 D6 D0"));
    EXPECT_TRUE(modal_.ui().messages.empty());

    w->dispatchCommand(cmd::EncodingUtf8);
    modal_.ui().messageAnswers.push_back(MessageAnswer::Yes);
    w->dispatchCommand(cmd::Save);
    flush(*w);
    ASSERT_EQ(modal_.ui().messages.size(), 1u);
    EXPECT_TRUE(modal_.ui().messages[0].text.contains(QStringLiteral("第一个是第 1 行读入时无法识别的字节 0x81")))
        << modal_.ui().messages[0].text.toStdString();
    EXPECT_BYTES_EQ(readAll(file), "x? \xE4\xB8\xAD");
}

}  // namespace
}  // namespace yunjian
