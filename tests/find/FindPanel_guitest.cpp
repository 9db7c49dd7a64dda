// The find and replace panel on the real main window: opening and closing
// it, its options and key rules, find, replace and regular-expression
// replace, and where its settings are kept.
#include "app/CommandIds.h"
#include "app/MainWindowTestSupport.h"
#include "app/gui/StatusColumnsBar.h"
#include "documents/gui/QiYunXuanZeGa2.h"
#include "editor/gui/ChaZhaoTiHuanMianBanLei.h"
#include "settings/QiYunMFCZuJianPeiZhiLei.h"
#include "widgets/gui/QiYunAnNiu1.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPalette>
#include <QPlainTextEdit>

#include <optional>
#include <string>
#include <vector>

namespace yunjian {
namespace {

namespace fs = std::filesystem;
using Panel = ChaZhaoTiHuanMianBanLei;
using test::flush;
using test::key;
using test::keyAtFocus;
using test::keyModifiersUpFirst;
using test::releaseOnly;
using test::typeText;
using test::u16;

// The texts the boxes hold before anything is typed. A first start, and any run that only hid the
// panel, leave them in place; several tests compare against them.
const QString kFindHint = QStringLiteral("要查找的内容，支持多行内容，按下Ctrl+回车键开始查找。");
const QString kReplaceHint = QStringLiteral("查找到后替换成的内容");

// Sends a synthetic event straight to the widget. A release reports no held buttons, while a press
// or double-click reports the one button as held, as Qt does for a real click.
void mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint pos) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A press and release at the widget's centre, so the click lands inside whatever the button's
// bounds are.
void click(QWidget* w, Qt::MouseButton button = Qt::LeftButton) {
    const QPoint centre(w->width() / 2, w->height() / 2);
    mouse(w, QEvent::MouseButtonPress, button, centre);
    mouse(w, QEvent::MouseButtonRelease, button, centre);
}

class FindPanelTest : public test::MainWindowFixture {
protected:
    // Writes the bytes to a file in the fixture's temporary folder and starts a main window with
    // that file open.
    std::unique_ptr<ZhuChuangKouLei> openText(std::string_view bytes, const char* name = "a.txt") {
        return start({u16(dir_.write(name, bytes))});
    }
    static QiYunHuoHuaBianJiKuang1& editorOf(ZhuChuangKouLei& w) { return *w.currentDocument()->editor(); }
    // Ctrl+F in the editor, as the user opens the panel.
    static Panel& openPanel(ZhuChuangKouLei& w) {
        key(&editorOf(w), Qt::Key_F, Qt::ControlModifier);
        flush(w);
        return *w.findPanel();
    }
    // Equal start and end give an empty selection, which the panel treats as a bare caret.
    static void setCaret(QiYunHuoHuaBianJiKuang1& e, long position) {
        e.setSelectionStart(position);
        e.setSelectionEnd(position);
    }
    static std::pair<long, long> selection(QiYunHuoHuaBianJiKuang1& e) { return {e.selectionStart(), e.selectionEnd()}; }
    static void setOption(Panel& panel, int id, bool on) {
        // A click toggles, so it is sent only when the state differs. The assertion catches a
        // disabled box that ignores the click, such as the word-class box while regex find is
        // unchecked.
        if (panel.button(id)->isChecked() != on) click(panel.button(id));
        ASSERT_EQ(panel.button(id)->isChecked(), on);
    }
    // The panel opened over the window's document with these options and texts.
    static Panel& openPanelWith(ZhuChuangKouLei& w, const std::vector<int>& options, std::u16string_view find,
                                std::u16string_view replacement = u"") {
        // Options are set before the texts, because changing an option or the text resets the
        // search anchor.
        Panel& panel = openPanel(w);
        for (int id : options) setOption(panel, id, true);
        panel.setFindText(find);
        panel.setReplacementText(replacement);
        return panel;
    }
    // No message was shown, or this one alone, as the panel shows its messages.
    void expectOnlyMessage(const QString& text, const Panel& panel) {
        if (text.isEmpty()) {
            EXPECT_TRUE(modal_.ui().messages.empty());
            return;
        }
        ASSERT_EQ(modal_.ui().messages.size(), 1u);
        const MessageRequest& m = modal_.ui().messages[0];
        EXPECT_EQ(m.text, text);
        EXPECT_EQ(m.caption, QStringLiteral("信息:"));
        EXPECT_EQ(m.icon, MessageIcon::Warning);
        EXPECT_EQ(m.owner, &panel);
    }
    // Used where only part of a message is fixed and the rest depends on which bound the engine
    // meets.
    std::vector<QString> messageTexts() {
        std::vector<QString> texts;
        for (const MessageRequest& m : modal_.ui().messages) texts.push_back(m.text);
        return texts;
    }
    // The configuration as stored on disk.
    std::u16string storedInFile(std::u16string_view key) {
        // A separate configuration object reads the file itself, so the check sees what was
        // written to disk rather than what the running window holds in memory.
        QiYunMFCZuJianPeiZhiLei onDisk;
        onDisk.Open(configFile_);
        onDisk.currentSection = u"查找替换面板";
        return onDisk.ReadText(key);
    }
};

TEST_F(FindPanelTest, FirstStartShowsTheHintsAndTakesItsPlaceAboveTheStatusBar) {
    auto w = openText("abc");
    QiYunHuoHuaBianJiKuang1& editor = editorOf(*w);
    const int editorHeight = editor.height();
    // The panel is built on first use, so a window that never opened it has none.
    EXPECT_EQ(w->findPanel(), nullptr) << "made on first use only";
    Panel& panel = openPanel(*w);

    EXPECT_EQ(panel.findBox()->toPlainText(), kFindHint);
    EXPECT_EQ(panel.findBox()->toolTip(), kFindHint);
    EXPECT_EQ(panel.replaceBox()->toPlainText(), kReplaceHint);
    for (const int id : {Panel::MatchCaseBox, Panel::WholeMatchBox, Panel::RegexFindBox, Panel::AsciiWordClassBox})
        EXPECT_FALSE(panel.button(id)->isChecked()) << id;
    // The word-class box stays disabled until regex find is checked.
    EXPECT_EQ(panel.button(Panel::AsciiWordClassBox)->visualState(), QiYunAnNiu1::Disabled);
    EXPECT_EQ(panel.button(Panel::RegexFindBox)->tooltip(), QStringLiteral("使用PCRE2正则"));
    // The hint is selected so that typing replaces it instead of appending to it.
    EXPECT_EQ(panel.findBox()->textCursor().selectedText(), kFindHint) << "the find box's text is selected";
    EXPECT_EQ(QApplication::focusWidget(), panel.findBox());

    // Under the editor, over the whole width, above the status bar.
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.height(), Panel::kDesignHeight);
    EXPECT_EQ(panel.width(), w->width());
    // The panel's bottom edge meets the status bar's top edge, and the editor gives up exactly the
    // panel's height.
    EXPECT_EQ(panel.y() + panel.height(), w->statusBar().y());
    EXPECT_EQ(editor.height(), editorHeight - panel.height());
    // The close button sits flush against the panel's right edge.
    EXPECT_EQ(panel.button(Panel::CloseButton)->x() + panel.button(Panel::CloseButton)->width(), panel.width());

    // Ctrl+G hides it and gives the height back; Ctrl+G shows it again.
    key(&editor, Qt::Key_G, Qt::ControlModifier);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(editor.height(), editorHeight);
    key(&editor, Qt::Key_G, Qt::ControlModifier);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(w->findPanel(), &panel) << "one panel, shown and hidden";
}

TEST_F(FindPanelTest, CtrlFTakesTheSelectionAndCtrlHFocusesTheReplaceBox) {
    auto w = openText("one two\r\nthree");
    QiYunHuoHuaBianJiKuang1& editor = editorOf(*w);
    // In one two\r\nthree, offsets 4 to 12 cover t, w, o, CR, LF, t, h, r. The find text therefore
    // becomes two\r\nthr.
    editor.setSelectionStart(4);
    editor.setSelectionEnd(12);
    Panel& panel = openPanel(*w);
    EXPECT_EQ(panel.findText(), u"two\r\nthr") << "the box's text carries CR LF";
    setCaret(editor, 0);
    key(&editor, Qt::Key_H, Qt::ControlModifier);
    // Ctrl+H with only a caret keeps the earlier find text and moves the focus to the replace box.
    EXPECT_EQ(panel.findText(), u"two\r\nthr") << "an empty selection leaves the text";
    EXPECT_EQ(QApplication::focusWidget(), panel.replaceBox());
}

TEST_F(FindPanelTest, TheExclusivePairAndTheWordClassBox) {
    auto w = openText("x");
    Panel& panel = openPanel(*w);
    QiYunAnNiu1* whole = panel.button(Panel::WholeMatchBox);
    QiYunAnNiu1* regex = panel.button(Panel::RegexFindBox);
    QiYunAnNiu1* word = panel.button(Panel::AsciiWordClassBox);
    click(whole);
    EXPECT_TRUE(whole->isChecked());
    // Whole match and regex find exclude each other: checking one unchecks the other. The
    // word-class box is usable only while regex find is checked.
    click(regex);
    EXPECT_TRUE(regex->isChecked());
    EXPECT_FALSE(whole->isChecked());
    EXPECT_EQ(word->visualState(), QiYunAnNiu1::Normal);
    click(word);
    EXPECT_TRUE(word->isChecked());
    // Checking whole match unchecks regex find and disables the word-class box, but the box keeps
    // its checked state.
    click(whole);
    EXPECT_FALSE(regex->isChecked());
    EXPECT_EQ(word->visualState(), QiYunAnNiu1::Disabled);
    click(word);
    EXPECT_TRUE(word->isChecked()) << "a disabled box does not change";
    click(whole);
    EXPECT_FALSE(whole->isChecked());
    EXPECT_FALSE(regex->isChecked()) << "unchecking leaves both unchecked";
}

// Each row opens its text, optionally searches once first (so that the next
// search starts at the selection or the caret), sets the caret or the
// selection, and searches.
TEST_F(FindPanelTest, FindNextAndPrevious) {
    // The ways a search is started: function keys in the editor, Ctrl+Enter in the find box (with
    // Ctrl released either after or before Enter), or the two panel buttons.
    enum Key { F3, F4, CtrlEnterInFindBox, CtrlUpBeforeEnterInFindBox, NextButton, PreviousButton };
    struct Row {
        const char* what;
        std::string file;
        std::u16string find;
        std::vector<int> options;
        bool primed;  // a search ran before, so the anchor is set
        long selStart, selEnd;
        Key action;
        // Editor positions count UTF-8 bytes; the rows show this with 中文 spanning 0 to 6.
        std::pair<long, long> expected;  // {-1, -1}: nothing found
        QString message;
    };
    const std::pair<long, long> none{-1, -1};
    // For example, the caret at 7 in ab ab ab has no match after it, so F3 wraps quietly to 0..2.
    // In x\na\nb\n, the find text a\r\nb matches a\nb at 2..5, because its CR LF matches the
    // document's own line break.
    const std::vector<Row> rows = {
        {"after typing, from the start although the caret is below", "ab ab ab", u"ab", {}, false, 7, 7, F3, {0, 2}, {}},
        {"with a selection, down from its end", "ab ab ab", u"ab", {}, true, 0, 2, F3, {3, 5}, {}},
        {"with a selection, up from its start", "ab ab ab", u"ab", {}, true, 3, 5, F4, {0, 2}, {}},
        {"without a selection, down from the caret", "ab ab ab", u"ab", {}, true, 4, 4, NextButton, {6, 8}, {}},
        {"without a selection, up from the caret", "ab ab ab", u"ab", {}, true, 4, 4, PreviousButton, {0, 2}, {}},
        {"wraps down without a message", "ab ab ab", u"ab", {}, true, 7, 7, F3, {0, 2}, {}},
        {"wraps up without a message", "ab ab ab", u"ab", {}, true, 1, 1, F4, {6, 8}, {}},
        {"not found", "ab", u"zz", {}, false, 0, 0, F3, none, QStringLiteral("找不到：zz")},
        {"not found upward", "ab", u"zz", {}, false, 0, 0, F4, none, QStringLiteral("向上找不到：zz")},
        {"case folded", "ABC abc", u"abc", {}, false, 0, 0, F3, {0, 3}, {}},
        {"case kept", "ABC abc", u"abc", {Panel::MatchCaseBox}, false, 0, 0, F3, {4, 7}, {}},
        {"whole word", "abc ab", u"ab", {Panel::WholeMatchBox}, false, 0, 0, F3, {4, 6}, {}},
        {"regex \\w takes Chinese", "中文 abc_1", u"\\w+", {Panel::RegexFindBox}, false, 0, 0, F3, {0, 6}, {}},
        {"\\w box makes \\w ASCII", "中文 abc_1", u"\\w+", {Panel::RegexFindBox, Panel::AsciiWordClassBox}, false,
         0, 0, F3, {7, 12}, {}},
        {"multi-line text against LF line ends", "x\na\nb\n", u"a\r\nb", {}, false, 0, 0, F3, {2, 5}, {}},
        {"multi-line text against CR line ends", "x\ra\rb\r", u"a\r\nb", {}, false, 0, 0, F3, {2, 5}, {}},
        {"Ctrl+Enter in the find box", "xyz xyz", u"yz", {}, true, 3, 3, CtrlEnterInFindBox, {5, 7}, {}},
        {"Ctrl let go before Enter", "xyz xyz", u"yz", {}, true, 3, 3, CtrlUpBeforeEnterInFindBox, {5, 7}, {}},
        {"a pattern that does not compile says why", "(ab", u"(ab", {Panel::RegexFindBox}, false, 0, 0, F3,
         none, QStringLiteral("查找失败：缺少右括号（第 3 个字符之后）")},
        {"its place counted in characters", "中文(ab", u"中文(ab", {Panel::RegexFindBox}, false, 0, 0, F4, none,
         QStringLiteral("查找失败：缺少右括号（第 5 个字符之后）")},
        {"an empty match is selected empty", "ab", u"x*", {Panel::RegexFindBox}, true, 1, 1, F3, {1, 1}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The fixture's message recorder keeps messages across rows, so each row clears it before
        // counting.
        modal_.ui().messages.clear();
        auto w = openText(r.file);
        QiYunHuoHuaBianJiKuang1& editor = editorOf(*w);
        Panel& panel = openPanelWith(*w, r.options, r.find);
        // One search run through the panel sets the anchor. Its selection is then overwritten by
        // the row's own selection below.
        if (r.primed) panel.FindInDirection(false, true);
        editor.setSelectionStart(r.selStart);
        editor.setSelectionEnd(r.selEnd);
        switch (r.action) {
        case F3: key(&editor, Qt::Key_F3); break;
        case F4: key(&editor, Qt::Key_F4); break;
        case CtrlEnterInFindBox: key(panel.findBox(), Qt::Key_Return, Qt::ControlModifier); break;
        case CtrlUpBeforeEnterInFindBox:
            keyModifiersUpFirst(panel.findBox(), Qt::Key_Return, Qt::ControlModifier);
            break;
        case NextButton: click(panel.button(Panel::FindNextButton)); break;
        case PreviousButton: click(panel.button(Panel::FindPreviousButton)); break;
        }
        // Rows where nothing is found leave the selection unchecked and test only the anchor and
        // the message.
        if (r.expected != none) {
            EXPECT_EQ(selection(editor), r.expected);
        }
        // The anchor is the start of the match just found, or -1 when nothing was found.
        EXPECT_EQ(panel.searchAnchor(), r.expected.first) << "the anchor is the match's start";
        expectOnlyMessage(r.message, panel);
        EXPECT_EQ(panel.findText(), r.find) << "the box keeps its text";
    }
}

TEST_F(FindPanelTest, TypingInTheFindBoxStartsTheNextSearchAtTheTop) {
    auto w = openText("ab ab ab");
    QiYunHuoHuaBianJiKuang1& editor = editorOf(*w);
    Panel& panel = openPanel(*w);
    panel.setFindText(u"a");
    // A first search sets the anchor. The edit that follows must clear it again.
    panel.FindInDirection(false, true);
    setCaret(editor, 7);
    panel.findBox()->selectAll();
    // Typing resets the anchor to -1, so the next search starts at the top even though the caret
    // sits at 7.
    typeText(panel.findBox(), QStringLiteral("ab"));
    EXPECT_EQ(panel.findText(), u"ab");
    EXPECT_EQ(panel.searchAnchor(), -1);
    key(panel.findBox(), Qt::Key_F3);
    EXPECT_EQ(selection(editor), std::make_pair(0L, 2L));
    key(panel.findBox(), Qt::Key_F3);
    EXPECT_EQ(selection(editor), std::make_pair(3L, 5L)) << "the next one continues after the match";
    // An option change does the same.
    click(panel.button(Panel::MatchCaseBox));
    EXPECT_EQ(panel.searchAnchor(), -1);
}

TEST_F(FindPanelTest, KeysInTheBoxes) {
    auto w = openText("xyz xyz");
    QiYunHuoHuaBianJiKuang1& editor = editorOf(*w);
    Panel& panel = openPanel(*w);
    panel.setFindText(u"xyz");
    panel.setReplacementText(u"R");

    // Ctrl+Enter in the find box searches and breaks no line.
    key(panel.findBox(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(panel.findText(), u"xyz");
    EXPECT_EQ(selection(editor), std::make_pair(0L, 3L));
    // In the replace box it breaks no line and searches nothing.
    key(panel.replaceBox(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(panel.replacementText(), u"R");
    EXPECT_EQ(selection(editor), std::make_pair(0L, 3L));
    EXPECT_FALSE(panel.replaceBox()->isReadOnly());
    // Ctrl+H deletes nothing in either box, and Ctrl+F types nothing.
    for (QPlainTextEdit* box : {panel.findBox(), panel.replaceBox()}) {
        box->moveCursor(QTextCursor::End);
        // Each key press also carries the control character a real press would produce. A box that
        // inserted the event text would change, and the check after the loop would fail.
        key(box, Qt::Key_H, Qt::ControlModifier, QStringLiteral("\x08"));
        key(box, Qt::Key_F, Qt::ControlModifier, QStringLiteral("\x06"));
    }
    EXPECT_EQ(panel.findText(), u"xyz");
    EXPECT_EQ(panel.replacementText(), u"R");
    // Plain Enter breaks the line; the shortcuts of the window work in the box.
    panel.findBox()->moveCursor(QTextCursor::End);
    // Enter in the box gives a CR LF line break in findText, however the box stores it.
    key(panel.findBox(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(panel.findText(), u"xyz\r\n");
    // Removing the line break is an edit too, so the next F3 starts again from the top.
    key(panel.findBox(), Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\x08"));
    key(panel.findBox(), Qt::Key_F3);
    EXPECT_EQ(selection(editor), std::make_pair(0L, 3L)) << "typed: from the start again";
    key(panel.findBox(), Qt::Key_F3);
    EXPECT_EQ(selection(editor), std::make_pair(4L, 7L));
    // The box's own editing keys stay its own.
    panel.findBox()->selectAll();
    // Ctrl+C with the box's text selected stays with the box and copies to the clipboard.
    key(panel.findBox(), Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("xyz"));

    // Esc hides the panel and gives the editor the focus; nothing is saved.
    key(panel.findBox(), Qt::Key_Escape);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), &editor);
    // Hiding with Esc stores nothing, so the find text on disk is still empty.
    EXPECT_EQ(storedInFile(u"编辑框查找内容"), u"");
}

TEST_F(FindPanelTest, CommandKeysActOnceWhereverTheFocusIs) {
    enum Focus { Editor, FindBox, ReplaceBox, NextButton };
    struct Row {
        const char* what;
        Focus from;
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        // Ctrl+N opens one document; the row shows Ctrl+Shift+N opening 10.
        size_t newPages;
        bool panelVisible;
        Focus focusAfter;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Row rows[] = {
        {"Ctrl+N in the find box", FindBox, Qt::Key_N, ctrl, "\x0e", 1, true, Editor},
        {"Ctrl+N in the replace box", ReplaceBox, Qt::Key_N, ctrl, "\x0e", 1, true, Editor},
        {"Ctrl+N on a panel button", NextButton, Qt::Key_N, ctrl, "\x0e", 1, true, Editor},
        {"Ctrl+Shift+N in the find box", FindBox, Qt::Key_N, ctrl | Qt::ShiftModifier, "\x0e", 10, true, Editor},
        {"Ctrl+N in the editor", Editor, Qt::Key_N, ctrl, "\x0e", 1, true, Editor},
        {"Ctrl+G in the find box hides the panel", FindBox, Qt::Key_G, ctrl, "\x07", 0, false, Editor},
        {"Esc in the replace box hides the panel", ReplaceBox, Qt::Key_Escape, Qt::NoModifier, "\x1b", 0, false,
         Editor},
        {"Ctrl+H in the find box goes to the replace box", FindBox, Qt::Key_H, ctrl, "\x08", 0, true, ReplaceBox},
        {"Ctrl+F in the replace box goes to the find box", ReplaceBox, Qt::Key_F, ctrl, "\x06", 0, true, FindBox},
        {"Ctrl+H in the editor", Editor, Qt::Key_H, ctrl, "\x08", 0, true, ReplaceBox},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        auto w = openText("abc abc");
        Panel& panel = openPanel(*w);
        panel.setFindText(u"typed");
        panel.setReplacementText(u"with");
        QiYunHuoHuaBianJiKuang1& editor = editorOf(*w);
        editor.selectRange(4, 7);
        // The array is indexed by the Focus enum, so its order must match the enum's order.
        QWidget* const widgets[] = {&editor, panel.findBox(), panel.replaceBox(),
                                    panel.button(Panel::FindNextButton)};
        widgets[r.from]->setFocus();
        flush(*w);
        ASSERT_EQ(QApplication::focusWidget(), widgets[r.from]);
        // The document count is taken after focus is set, so only the key under test is counted.
        const size_t before = w->documents().size();

        keyAtFocus(r.key, r.mods, r.text);
        flush(*w);

        EXPECT_EQ(w->documents().size(), before + r.newPages);
        EXPECT_EQ(panel.isVisible(), r.panelVisible);
        // The editor is looked up again because Ctrl+N switches to a new document, and that
        // document's editor takes the focus.
        QWidget* const expectedFocus = r.focusAfter == Editor ? static_cast<QWidget*>(&editorOf(*w))
                                                              : widgets[r.focusAfter];
        EXPECT_EQ(QApplication::focusWidget(), expectedFocus);
        // Only rows that start inside the panel check the find text. From the editor, a command
        // may load the selection into it.
        if (r.from != Editor) {
            EXPECT_EQ(panel.findText(), u"typed") << "keys within the panel keep the text being typed";
        }
        EXPECT_EQ(panel.replacementText(), u"with");
        // No command key may leave its control character in the document.
        EXPECT_EQ(editor.getText(), u"abc abc");
        EXPECT_TRUE(modal_.ui().messages.empty());
    }
}

// The release of a key whose press went to a dialog, closing it (Esc or
// Enter on "找不到"), reaches the window the dialog leaves: it runs nothing.
TEST_F(FindPanelTest, AReleaseWithoutItsPressRunsNothing) {
    auto w = openText("xyz xyz");
    QiYunHuoHuaBianJiKuang1& editor = editorOf(*w);
    Panel& panel = openPanel(*w);
    panel.setFindText(u"yz");
    setCaret(editor, 0);

    // releaseOnly sends a key release with no press before it. None of these releases may act.
    releaseOnly(&editor, Qt::Key_Escape);
    EXPECT_TRUE(panel.isVisible()) << "Esc";
    releaseOnly(&editor, Qt::Key_F3);
    releaseOnly(panel.findBox(), Qt::Key_Return, Qt::ControlModifier, QStringLiteral("\r"));
    EXPECT_EQ(selection(editor), std::make_pair(0L, 0L)) << "F3 and Ctrl+Enter searched nothing";
    releaseOnly(&editor, Qt::Key_N, Qt::ControlModifier, QStringLiteral("\x0e"));
    EXPECT_EQ(w->documents().size(), 1u) << "Ctrl+N";
    EXPECT_TRUE(modal_.ui().messages.empty());

    // Pressed and released in place, the same keys act.
    key(panel.findBox(), Qt::Key_Return, Qt::ControlModifier, QStringLiteral("\r"));
    EXPECT_EQ(selection(editor), std::make_pair(1L, 3L));
    key(&editor, Qt::Key_F3);
    EXPECT_EQ(selection(editor), std::make_pair(5L, 7L));
}

// With no document open nothing in the window holds the focus; the window
// takes the command keys itself. Every start shows a document, so the window
// is shown here before its start-up sequence, when it has none.
TEST_F(FindPanelTest, CommandKeysWorkWithNoDocumentOpen) {
    // The window is built directly instead of through start, so it has no document and the window
    // itself keeps the focus.
    const ZhuChuangKouLei::Folders folders{u16(dir_.path()) + u"/", configFile_};
    auto w = std::make_unique<ZhuChuangKouLei>(std::vector<std::u16string>{}, folders);
    w->show();
    flush(*w);
    ASSERT_TRUE(w->documents().empty());
    w->activateWindow();
    w->setFocus();
    flush(*w);
    // The key goes to the window, since no child widget holds the focus.
    key(w.get(), Qt::Key_N, Qt::ControlModifier, QStringLiteral("\x0e"));
    flush(*w);
    EXPECT_EQ(w->documents().size(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), &editorOf(*w));
}

// F3 and F4 before the panel was ever shown would search for a text nobody
// can see: the hint, or what the last run left in the box. They open the
// panel as Ctrl+F does.
TEST_F(FindPanelTest, FindNextBeforeThePanelWasShownOpensIt) {
    enum How { F3, F4, ShiftF4, MenuFindNext, MenuFindPrevious };
    const struct {
        const char* what;
        How how;
        bool lastRunsText;  // else a first start, with the hint in the box
        bool selection;     // the editor's selection is "abc"
    } rows[] = {
        {"F3 on a first start", F3, false, false},
        {"F4 with the last run's text", F4, true, false},
        {"Shift+F4 with a selection", ShiftF4, false, true},
        {"查找下一个 from the menu", MenuFindNext, true, true},
        {"查找上一个 from the menu", MenuFindPrevious, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Removing the configuration file and reopening it makes every row a first start unless
        // lastRunsText stores a text first.
        fs::remove(fs::path(configFile_));
        appConfig().Open(configFile_);
        if (r.lastRunsText) {
            auto before = openText("abc");
            Panel& panel = openPanel(*before);
            panel.setFindText(u"abc");
            // Closing the panel, unlike hiding it, stores the find text for the next window to
            // load.
            panel.ClosePanel();
        }
        modal_.ui().messages.clear();
        auto w = openText("abc abc");
        QiYunHuoHuaBianJiKuang1& editor = editorOf(*w);
        if (r.selection) editor.selectRange(4, 7);
        else setCaret(editor, 1);
        const auto selectedBefore = selection(editor);
        switch (r.how) {
        case F3: key(&editor, Qt::Key_F3); break;
        case F4: key(&editor, Qt::Key_F4); break;
        case ShiftF4: key(&editor, Qt::Key_F4, Qt::ShiftModifier); break;
        case MenuFindNext: w->dispatchCommand(cmd::FindNext); break;
        case MenuFindPrevious: w->dispatchCommand(cmd::FindPrevious); break;
        }
        flush(*w);
        ASSERT_NE(w->findPanel(), nullptr);
        Panel& panel = *w->findPanel();
        EXPECT_TRUE(panel.isVisible());
        EXPECT_EQ(QApplication::focusWidget(), panel.findBox());
        // A selection takes precedence; otherwise the box shows the last run's stored text, or the
        // hint on a first start.
        const std::u16string expected = r.selection ? u"abc" : r.lastRunsText ? u"abc" : u16FromQString(kFindHint);
        EXPECT_EQ(panel.findText(), expected);
        // The whole find text is selected, so the user can type over it at once.
        EXPECT_EQ(panel.findBox()->textCursor().selectedText(), qStringFromU16(expected));
        // The key only opened the panel; the editor's selection is left unchanged.
        EXPECT_EQ(selection(editor), selectedBefore) << "nothing was searched";
        EXPECT_TRUE(modal_.ui().messages.empty());

        // Now that the text can be seen, F3 searches, also once the panel is hidden again.
        panel.setFindText(u"abc");
        key(&editor, Qt::Key_G, Qt::ControlModifier);
        ASSERT_FALSE(panel.isVisible());
        setCaret(editor, 1);
        key(&editor, Qt::Key_F3);
        EXPECT_EQ(selection(editor), std::make_pair(0L, 3L));
        EXPECT_FALSE(panel.isVisible());
    }
}

TEST_F(FindPanelTest, TheBoxesKeepTheirLightColoursOnADarkDesktop) {
    struct DarkDesktop {
        // The desktop palette is restored in the destructor, so a failed assertion cannot leave
        // the dark palette for later tests.
        QPalette before = QApplication::palette();
        // A dark window colour gives black bases and white text.
        DarkDesktop() { QApplication::setPalette(QPalette(QColor(60, 60, 60), QColor(32, 32, 32))); }
        ~DarkDesktop() { QApplication::setPalette(before); }
    } dark;
    // A precondition: the dark palette really gives black bases. Without it, the white check below
    // would prove nothing.
    ASSERT_EQ(QApplication::palette().color(QPalette::Base), QColor(Qt::black));
    auto w = openText("abc");
    Panel& panel = openPanel(*w);
    panel.setFindText(u"a");
    panel.setReplacementText(u"b");
    for (QPlainTextEdit* box : {panel.findBox(), panel.replaceBox()}) {
        SCOPED_TRACE(box->objectName().toStdString());
        box->moveCursor(QTextCursor::End);
        const QImage shown = box->viewport()->grab().toImage();
        // The pixel is taken near the bottom-right corner, away from the text. It must be the
        // box's own white rather than the desktop's black.
        EXPECT_EQ(shown.pixelColor(shown.width() - 3, shown.height() - 3), QColor(Qt::white)) << "a white box";
        EXPECT_EQ(box->palette().color(QPalette::Text), QColor(Qt::black));
    }
}

TEST_F(FindPanelTest, ReplaceOnceStepsThroughTheMatches) {
    auto w = openText("a a");
    QiYunHuoHuaBianJiKuang1& editor = editorOf(*w);
    Panel& panel = openPanel(*w);
    panel.setFindText(u"a");
    panel.setReplacementText(u"bb");
    setCaret(editor, 0);
    QiYunAnNiu1* once = panel.button(Panel::ReplaceOnceButton);
    struct Step {
        std::u16string text;
        std::pair<long, long> selected;
    };
    // Worked steps for a a with find a and replacement bb. First there is no selection, so the
    // click only selects 0..1. The second click replaces it, giving bb a, and selects 3..4. The
    // third gives bb bb and leaves the caret at 5.
    const Step steps[] = {
        {u"a a", {0, 1}},     // nothing selected: only finds
        {u"bb a", {3, 4}},    // replaces and selects the next
        {u"bb bb", {5, 5}},   // replaces; nothing more, and no message
    };
    for (const Step& s : steps) {
        click(once);
        EXPECT_EQ(editor.getText(), s.text);
        EXPECT_EQ(selection(editor), s.selected);
    }
    EXPECT_TRUE(modal_.ui().messages.empty());
}

TEST_F(FindPanelTest, RightClickReplacesAndSelectsTheMatchAbove) {
    auto w = openText("x1\nx2\nx3\n");
    QiYunHuoHuaBianJiKuang1& editor = editorOf(*w);
    Panel& panel = openPanel(*w);
    panel.setFindText(u"x");
    // The replacement's CR LF is written with the document's LF line ends, so y\r\nz goes in as
    // y\nz.
    panel.setReplacementText(u"y\r\nz");
    panel.FindInDirection(false, true);
    // Selects the x at 6..7 on the third line; a right click replaces it and then searches upward.
    editor.setSelectionStart(6);
    editor.setSelectionEnd(7);
    QiYunAnNiu1* once = panel.button(Panel::ReplaceOnceButton);
    click(once, Qt::RightButton);
    EXPECT_EQ(editor.getText(), u"x1\nx2\ny\nz3\n") << "the replacement takes the document's line breaks";
    EXPECT_EQ(selection(editor), std::make_pair(3L, 4L)) << "the match above is selected";
    click(once, Qt::RightButton);
    // After the second replacement, the match above is the x at 0..1 on the first line.
    EXPECT_EQ(editor.getText(), u"x1\ny\nz2\ny\nz3\n");
    EXPECT_EQ(selection(editor), std::make_pair(0L, 1L));
    EXPECT_TRUE(modal_.ui().messages.empty()) << "a replacing search is quiet";
    // The other buttons take no right click.
    click(panel.button(Panel::ReplaceAllButton), Qt::RightButton);
    EXPECT_EQ(editor.getText(), u"x1\ny\nz2\ny\nz3\n");
}

TEST_F(FindPanelTest, ReplaceAll) {
    struct Row {
        const char* what;
        std::string file;
        std::u16string find, replacement;
        bool matchCase;
        long caret;
        std::u16string expected;
        long expectedCaret;
    };
    // For example, in 中a中b each 中 is three bytes, so the end caret is 8. Both matches lie before
    // it, and each replacement x is one byte, so the caret moves to 4.
    const std::vector<Row> rows = {
        {"matches do not overlap", "aaa", u"aa", u"b", false, 0, u"ba", 0},
        {"case folded", "Abc abc", u"abc", u"x", false, 0, u"x x", 0},
        {"case kept", "Abc abc", u"abc", u"x", true, 0, u"Abc x", 0},
        {"the caret moves with the matches in front", "中a中b", u"中", u"x", false, 8, u"xaxb", 4},
        {"a caret at 0 stays", "中a中b", u"中", u"x", false, 0, u"xaxb", 0},
        {"an empty find text changes nothing", "abc", u"", u"x", false, 2, u"abc", 2},
        {"a multi-line text against LF line ends", "a\nb\na\nb", u"a\r\nb", u"c", false, 0, u"c\nc", 0},
        {"the replacement takes the line breaks", "a-b\n", u"-", u"\r\n", false, 0, u"a\nb\n", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        auto w = openText(r.file);
        QiYunHuoHuaBianJiKuang1& editor = editorOf(*w);
        Panel& panel = openPanelWith(*w, {}, r.find, r.replacement);
        setOption(panel, Panel::MatchCaseBox, r.matchCase);
        setCaret(editor, r.caret);
        click(panel.button(Panel::ReplaceAllButton));
        EXPECT_EQ(editor.getText(), r.expected);
        // After replace all, nothing is selected and the caret sits at the expected position.
        EXPECT_EQ(selection(editor), std::make_pair(r.expectedCaret, r.expectedCaret)) << "nothing selected";
        EXPECT_EQ(editor.currentPos(), r.expectedCaret);
        // One step to undo.
        editor.undo();
        EXPECT_EQ(utf8FromUtf16(editor.getText()), r.file);
    }
}

TEST_F(FindPanelTest, RegexReplaceAll) {
    struct Row {
        const char* what;
        std::string file;
        std::u16string find, replacement;
        std::vector<int> options;
        std::u16string expected;
        QString message;
    };
    const std::string longLine = [] {
        // A four-million-character line of alternating a and b. The pattern (a|b)*[cd] cannot
        // match it and backtracks until the engine's memory bound stops it.
        std::string s(4'000'000, 'a');
        for (size_t i = 1; i < s.size(); i += 2) s[i] = 'b';
        return s;
    }();
    std::string numbers;
    // About six megabytes of lines such as 5-5, followed by the long line. Many replacements are
    // built before the search fails on the long line.
    for (int i = 0; numbers.size() < 6'000'000; ++i) numbers += std::to_string(i) + "-" + std::to_string(i % 97) + " \n";
    const std::vector<Row> rows = {
        {"group references", "12-34 5-6", uR"((\d+)-(\d+))", u"$2-$1", {}, u"34-12 6-5", {}},
        {"ignores case while 正则查找 is unchecked", "ABC abc", u"abc", u"x", {}, u"x x", {}},
        {"keeps case when asked", "ABC abc", u"abc", u"x", {Panel::MatchCaseBox}, u"ABC x", {}},
        {"multi-line anchors", "a\nb", u"^", u">", {}, u">a\n>b", {}},
        {"a pattern that does not compile", "12-34", u"(\\d+", u"x", {}, u"12-34",
         QStringLiteral("正则替换失败：缺少右括号（第 4 个字符之后）")},
        {"a pattern that backtracks without end", longLine, u"(a|b)*[cd]", u"x", {}, {},
         QStringLiteral("正则替换失败：匹配所需的回溯内存超过上限，表达式的回溯太多")},
        // Several mebibytes of the new text are made before the search stops.
        {"a pattern that stops part of the way", numbers + longLine, uR"((\d+)-(\d+)|(a|b)*[cd])", u"$2-$1", {},
         {}, QStringLiteral("正则替换失败：匹配所需的回溯内存超过上限，表达式的回溯太多")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        modal_.ui().messages.clear();
        auto w = openText(r.file);
        QiYunHuoHuaBianJiKuang1& editor = editorOf(*w);
        Panel& panel = openPanelWith(*w, r.options, r.find, r.replacement);
        click(panel.button(Panel::RegexReplaceAllButton));
        // An empty expected text means the document must keep the file's exact bytes.
        if (r.expected.empty())
            EXPECT_TRUE(utf8FromUtf16(editor.getText()) == r.file) << "the text stays";
        else
            EXPECT_EQ(editor.getText(), r.expected);
        expectOnlyMessage(r.message, panel);
        if (!r.message.isEmpty()) {
            // After a failure the document stays clean, so no partly built text was applied, not
            // even in the row that stopped part of the way.
            EXPECT_EQ(w->currentDocument()->state(), JiShiBenWenDang::Clean) << "nothing was changed";
        }
    }
}

// A file that could not be read sits behind an empty read-only editor; no
// replacement may give it a text that a save would write over the file.
TEST_F(FindPanelTest, ReplacingChangesNothingInADocumentThatCouldNotBeRead) {
    const fs::path file = dir_.write("secret.txt", "keep me");
    // The file loses all permissions, while the folder stays listable, so the file can be found
    // but not read.
    fs::permissions(file, fs::perms::none);
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::others_exec);
    // Settings go to a separate folder open to everyone, so they can still be written after the
    // process gives up its rights.
    test::TempDir settings;
    fs::permissions(settings.path(), fs::perms::all);
    appConfig().Open(u16(settings.file("软件配置.ini")));
    auto w = start({});
    {
        test::AsUnprivileged guard;
        // A process that keeps its rights could read the file anyway, and the test would prove
        // nothing.
        if (!guard.unprivileged()) GTEST_SKIP() << "cannot take the rights away from this process";
        // The file is opened while the rights are dropped, so loading fails and the document stays
        // NotLoaded.
        w->openPathList({u16(file)});
    }
    JiShiBenWenDang& doc = *w->currentDocument();
    ASSERT_EQ(doc.state(), JiShiBenWenDang::NotLoaded);
    Panel& panel = openPanel(*w);
    // ^ would match at the start of even an empty text and insert x, so this case exercises the
    // guard.
    panel.setFindText(u"^");
    panel.setReplacementText(u"x");
    click(panel.button(Panel::RegexReplaceAllButton));
    // An empty find text is tried as well, with both replace all and replace once.
    panel.setFindText(u"");
    click(panel.button(Panel::ReplaceAllButton));
    click(panel.button(Panel::ReplaceOnceButton));
    EXPECT_EQ(doc.editor()->getText(), u"");
    EXPECT_EQ(doc.state(), JiShiBenWenDang::NotLoaded);
    // Read permission is given back only to check that the file still holds its original bytes.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(test::readAll(file), "keep me");
}

TEST_F(FindPanelTest, RegularExpressionFindNeverCrashesOnALongLine) {
    // The editor's own standard-library regular expressions recurse once per
    // character and crash on lines far shorter than this one.
    std::string line(10'000'000, 'a');
    for (size_t i = 1; i < line.size(); i += 2) line[i] = 'b';
    auto w = openText(line);
    QiYunHuoHuaBianJiKuang1& editor = editorOf(*w);
    Panel& panel = openPanel(*w);
    setOption(panel, Panel::RegexFindBox, true);
    // The search stops at the engine's bounds, and says so rather than
    // "找不到"; which bound it meets first is the engine's affair.
    for (const char16_t* pattern : {u"(a|b)*c", u"(.|\\n)*x", u"((a|b)*)*c"}) {
        SCOPED_TRACE(qStringFromU16(pattern).toStdString());
        modal_.ui().messages.clear();
        panel.setFindText(pattern);
        key(&editor, Qt::Key_F3);
        const std::vector<QString> texts = messageTexts();
        ASSERT_EQ(texts.size(), 1u);
        // Only the fixed prefix and the words about a bound being exceeded are checked, since
        // which bound trips first may vary.
        EXPECT_TRUE(texts[0].startsWith(QStringLiteral("查找失败：")) && texts[0].contains(QStringLiteral("超过上限")))
            << texts[0].toStdString();
    }
    // Compile errors give an exact message, naming where in the pattern the error was found.
    const std::pair<const char16_t*, QString> compileErrors[] = {
        {u"[", QStringLiteral("查找失败：字符类缺少结尾的 ]（第 1 个字符之后）")},
        {u"(?<=a+)b", QStringLiteral("查找失败：向后断言的长度不固定（表达式开头）")},
    };
    for (const auto& [pattern, message] : compileErrors) {
        modal_.ui().messages.clear();
        panel.setFindText(pattern);
        key(&editor, Qt::Key_F3);
        EXPECT_EQ(messageTexts(), std::vector<QString>{message});
    }
    // A greedy class anchored at the end matches the whole line without running into a bound,
    // selecting 0 to 10,000,000.
    panel.setFindText(u"[ab]+$");
    key(&editor, Qt::Key_F3);
    EXPECT_EQ(selection(editor), std::make_pair(0L, static_cast<long>(line.size())));
}

TEST_F(FindPanelTest, FindFollowsTheActiveTab) {
    const fs::path a = dir_.write("a.txt", "one needle");
    const fs::path b = dir_.write("b.txt", "needle two");
    auto w = start({u16(a), u16(b)});
    // The find box text is set after the first tab is shown, and it carries over to the second
    // tab.
    w->showDocument(0, true);
    Panel& panel = openPanel(*w);
    panel.setFindText(u"needle");
    key(&editorOf(*w), Qt::Key_F3);
    EXPECT_EQ(selection(editorOf(*w)), std::make_pair(4L, 10L));
    w->showDocument(1, true);
    // F3 searches the active tab's editor, and the panel's current editor follows the tab switch.
    key(&editorOf(*w), Qt::Key_F3);
    EXPECT_EQ(w->currentIndex(), 1);
    EXPECT_EQ(selection(editorOf(*w)), std::make_pair(0L, 6L));
    EXPECT_EQ(panel.currentEditor(), &editorOf(*w));
}

TEST_F(FindPanelTest, PasteButtonsTakeTheClipboardText) {
    auto w = openText("x");
    Panel& panel = openPanel(*w);
    QGuiApplication::clipboard()->setText(QStringLiteral("粘贴\n文字"));
    click(panel.button(Panel::PasteFindButton));
    // The clipboard's LF becomes CR LF, matching how the boxes report their text.
    EXPECT_EQ(panel.findText(), u"粘贴\r\n文字");
    click(panel.button(Panel::PasteReplacementButton));
    EXPECT_EQ(panel.replacementText(), u"粘贴\r\n文字");
    QGuiApplication::clipboard()->clear();
    click(panel.button(Panel::PasteFindButton));
    // An empty clipboard clears the box instead of leaving its old text.
    EXPECT_EQ(panel.findText(), u"") << "without text on the clipboard the box becomes empty";
}

// Closing the panel (its button or a double-click) and closing the window
// keep the options and texts; hiding the panel with Ctrl+G or Esc does not.
TEST_F(FindPanelTest, SettingsAreKeptByClosingNotByHiding) {
    enum How { CtrlG, Esc, CloseButton, DoubleClick, CloseWindow };
    struct Row {
        const char* what;
        How how;
        bool kept;
    };
    const Row rows[] = {
        {"Ctrl+G", CtrlG, false},
        {"Esc", Esc, false},
        {"close button", CloseButton, true},
        {"double-click on the background", DoubleClick, true},
        {"closing the window", CloseWindow, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row starts from a fresh configuration file, so only what that row's close wrote can
        // come back.
        fs::remove(fs::path(configFile_));
        appConfig().Open(configFile_);
        {
            auto w = openText("abc");
            Panel& panel = openPanel(*w);
            panel.setFindText(u"多行\r\n查找");
            panel.setReplacementText(u"替换");
            // These options are set in order because the word-class box can be checked only after
            // regex find.
            setOption(panel, Panel::MatchCaseBox, true);
            setOption(panel, Panel::RegexFindBox, true);
            setOption(panel, Panel::AsciiWordClassBox, true);
            switch (r.how) {
            case CtrlG: key(&editorOf(*w), Qt::Key_G, Qt::ControlModifier); break;
            case Esc: key(panel.findBox(), Qt::Key_Escape); break;
            case CloseButton: click(panel.button(Panel::CloseButton)); break;
            case DoubleClick: {
                // A point near the middle of the panel's bottom edge, which the test treats as
                // empty background.
                const QPoint empty(panel.width() / 2, panel.height() - 2);
                mouse(&panel, QEvent::MouseButtonDblClick, Qt::LeftButton, empty);
                break;
            }
            // close returns true when the window accepts being closed.
            case CloseWindow: EXPECT_TRUE(w->close()); break;
            }
            EXPECT_FALSE(panel.isVisible());
            if (!r.kept) {
                EXPECT_EQ(storedInFile(u"编辑框查找内容"), u"") << "hiding wrote nothing";
            }
            // The window goes away without closing, which would store the settings.
        }
        // A new start reads what the file holds.
        appConfig().Open(configFile_);
        auto again = openText("abc");
        Panel& panel = openPanel(*again);
        EXPECT_EQ(panel.button(Panel::MatchCaseBox)->isChecked(), r.kept);
        EXPECT_EQ(panel.button(Panel::RegexFindBox)->isChecked(), r.kept);
        EXPECT_EQ(panel.button(Panel::AsciiWordClassBox)->isChecked(), r.kept);
        // A restored word-class box is enabled because regex find comes back checked as well.
        EXPECT_EQ(panel.button(Panel::AsciiWordClassBox)->visualState(),
                  r.kept ? QiYunAnNiu1::Normal : QiYunAnNiu1::Disabled);
        EXPECT_EQ(panel.findText(), r.kept ? u"多行\r\n查找" : u16FromQString(kFindHint));
        EXPECT_EQ(panel.replacementText(), r.kept ? u"替换" : u16FromQString(kReplaceHint));
        if (r.kept) {
            EXPECT_EQ(storedInFile(u"编辑框查找内容"), u"多行\r\n查找");
            // The stored booleans are the text values 真 and 假. Whole match was never checked in
            // this test, so it is stored as 假.
            EXPECT_EQ(storedInFile(u"栖云选中框区分大小写"), u"真");
            EXPECT_EQ(storedInFile(u"栖云选中框完整匹配"), u"假");
        }
        again->close();
    }
}

}  // namespace
}  // namespace yunjian
