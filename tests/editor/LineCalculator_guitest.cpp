// The line calculator in the real window: typing "=" or Enter under each of
// its menu options, and F2 over a selection.
#include "app/CommandIds.h"
#include "app/MainWindowTestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace yunjian {
namespace {

namespace fs = std::filesystem;
using test::key;
using test::typeText;
using test::u16;

class LineCalculatorTest : public test::MainWindowFixture {
protected:
    // A window over a fresh configuration, with one new page or the given file.
    std::unique_ptr<ZhuChuangKouLei> startClean(const char* file) {
        fs::remove(fs::path(configFile_));
        appConfig().Open(configFile_);
        if (!file) return start({});
        return start({u16(dir_.write("calc.txt", file))});
    }
    static QiYunHuoHuaBianJiKuang1& editorOf(ZhuChuangKouLei& w) { return *w.currentDocument()->editor(); }
};

// A key sequence: text to type, or one of the named keys.
struct Keys {
    enum Kind { Text, Enter, CtrlEnter, Home, Left } kind;
    QString text;
};
Keys typed(const char* utf8) { return {Keys::Text, QString::fromUtf8(utf8)}; }

TEST_F(LineCalculatorTest, TypingEqualsOrEnterUnderEachOption) {
    const Keys enter{Keys::Enter, {}};
    const Keys ctrlEnter{Keys::CtrlEnter, {}};
    const Keys home{Keys::Home, {}};
    const Keys left{Keys::Left, {}};
    struct Row {
        const char* what;
        const char* file;            // null: a new page (CR LF)
        std::vector<int> toggled;    // options chosen from the menu first
        std::vector<Keys> keys;
        std::u16string expected;
    };
    const std::vector<Row> rows = {
        {"equals", nullptr, {}, {typed("1+2=")}, u"1+2=3"},
        {"spaces go", nullptr, {}, {typed("1 + 2 =")}, u"1+2=3"},
        {"rounded result with the full value", nullptr, {}, {typed("1/3=")}, u"1/3=0.33(0.3333333333)"},
        {"full-width forms", nullptr, {}, {typed("１＋２×３=")}, u"1+2*3=7"},
        {"what stood behind the equals sign goes", nullptr, {}, {typed("1+2=99"), left, left, typed("=")},
         u"1+2=3"},
        {"letters are no expression", nullptr, {}, {typed("abc=")}, u"abc="},
        {"Enter at the end of the line", nullptr, {}, {typed("10/3"), enter}, u"10/3=3.33(3.3333333333)\r\n"},
        {"Enter in the middle joins the line again", nullptr, {}, {typed("12+3"), left, left, left, enter},
         u"12+3=15"},
        {"Enter at the start of a line never calculates", nullptr, {}, {typed("2*3"), home, enter}, u"\r\n2*3"},
        {"Enter in a line of letters only splits it", nullptr, {}, {typed("abcd"), left, left, enter}, u"ab\r\ncd"},
        {"Enter in a Unix document", "\n", {}, {typed("2*3"), enter}, u"2*3=6\n\n"},
        {"Enter in a Mac document", "\r", {}, {typed("2*3"), enter}, u"2*3=6\r\r"},
        {"equals sign option off", nullptr, {cmd::EvaluateOnEquals}, {typed("1+2=")}, u"1+2="},
        {"Enter option off", nullptr, {cmd::EvaluateOnEnter}, {typed("2*3"), enter}, u"2*3\r\n"},
        {"no line break at the end of a line", nullptr, {cmd::EnterAtLineEndNoBreak}, {typed("2*3"), enter},
         u"2*3=6"},
        {"Ctrl+Enter does not calculate", nullptr, {}, {typed("2*3"), ctrlEnter}, u"2*3\r\n"},
        {"Ctrl+Enter calculates when allowed", nullptr, {cmd::CtrlEnterNoEvaluate}, {typed("2*3"), ctrlEnter},
         u"2*3=6\r\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        auto w = startClean(r.file);
        for (int id : r.toggled) w->dispatchCommand(id);
        QiYunHuoHuaBianJiKuang1& editor = editorOf(*w);
        editor.setFocus();
        for (const Keys& k : r.keys) {
            switch (k.kind) {
            case Keys::Text: typeText(&editor, k.text); break;
            case Keys::Enter: key(&editor, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")); break;
            case Keys::CtrlEnter: key(&editor, Qt::Key_Return, Qt::ControlModifier, QStringLiteral("\r")); break;
            case Keys::Home: key(&editor, Qt::Key_Home); break;
            case Keys::Left: key(&editor, Qt::Key_Left); break;
            }
        }
        EXPECT_EQ(editor.getText(), r.expected);
    }
}

TEST_F(LineCalculatorTest, F2CalculatesTheSelectionOrTheCaretsLine) {
    auto w = startClean("1+1\r\nabc\r\n2 * 3\r\n5个");
    QiYunHuoHuaBianJiKuang1& editor = editorOf(*w);
    editor.setSelectionStart(0);
    editor.setSelectionEnd(editor.getTextLength());
    key(&editor, Qt::Key_F2);
    const std::u16string all = u"1+1=2\r\nabc\r\n2*3=6\r\n5个";
    EXPECT_EQ(editor.getText(), all) << "lines that are no expression stay as they were";
    EXPECT_EQ(editor.selectionStart(), 0);
    EXPECT_EQ(editor.selectionEnd(), editor.getTextLength()) << "the calculated text stays selected";

    // Without a selection, only the caret's line.
    editor.setText(u"1+1\r\n7*6");
    editor.setSelectionStart(6);
    editor.setSelectionEnd(6);
    w->dispatchCommand(cmd::EvaluateSelection);
    EXPECT_EQ(editor.getText(), u"1+1\r\n7*6=42");
}

}  // namespace
}  // namespace yunjian
