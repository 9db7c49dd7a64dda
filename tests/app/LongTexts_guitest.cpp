// Files whose lines are laid out from the measuring cache once they are
// read (editor/RunStyles.h): a large wrapped text and a very long line. The
// window shows them as any other file: clean, every byte in place, wrapped
// as before, and saved back unchanged.
#include "app/MainWindowTestSupport.h"
#include "editor/RunStyles.h"

namespace yunjian::test {
namespace {

using Sci = QsciScintillaBase;

class LongTextsTest : public MainWindowFixture {};

TEST_F(LongTextsTest, LargeWrappedFilesAndLongLinesOpenIntoStyledDocuments) {
    std::string lines;
    while (lines.size() < kRunStylesBytes + 100) lines += "\xE4\xB8\xAD\xE6\x96\x87 mixed with Latin words, AVATAR To Te.\r\n";
    std::string longLine = "short\n" + std::string(kRunStylesBytes + 100, 'x') + " end\nlast\n";
    struct Case {
        const char* name;
        std::string bytes;
        bool styled;
    };
    const Case cases[] = {
        {"a small file", "alpha\r\nbeta\r\n", false},
        {"a large file, wrapped", lines, true},
        {"a file with a long line", longLine, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir_.write("text.txt", c.bytes);
        auto w = start({u16(path)});
        JiShiBenWenDang& doc = *w->currentDocument();
        QiYunHuoHuaBianJiKuang1& box = *doc.editor();
        EXPECT_EQ(c.styled, box.keepsStyles());
        EXPECT_EQ(doc.state(), JiShiBenWenDang::Clean);
        EXPECT_EQ(c.bytes, std::string(box.utf8View()));
        EXPECT_EQ(0, box.currentPos());
        EXPECT_EQ(QiYunHuoHuaBianJiKuang1::WrapMode::Character, box.wrapMode());
        // A line wider than the box wraps.
        if (c.styled && c.bytes == longLine) {
            flush(*w);
            EXPECT_GT(box.SendScintilla(Sci::SCI_WRAPCOUNT, 1), 10);
        }
        // Typing marks the document modified; saving writes the text back
        // with the typed letter.
        typeText(&box, "Q");
        flush(*w);
        EXPECT_EQ(doc.state(), JiShiBenWenDang::Modified);
        keyModifiersUpFirst(&box, Qt::Key_S, Qt::ControlModifier);
        flush(*w);
        EXPECT_EQ("Q" + c.bytes, readAll(path));
    }
}

}  // namespace
}  // namespace yunjian::test
