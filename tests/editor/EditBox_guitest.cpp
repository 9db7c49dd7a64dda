/*
 * Tests the Scintilla-based edit box through real key and mouse events, Scintilla messages and its
 * own methods. The fixture shows the box at a fixed scale so that margin widths are predictable,
 * and `flush` forces the paint that carries Scintilla's update notifications. The tests cover
 * which keys edit and which are unbound, text and position conversions, whole-text replacement and
 * staged loading with their undo and save-point rules, the insert check that lets the document
 * change typed text, key and mouse signals, and the reference that empties when its box is
 * deleted.
 */
#include "editor/gui/QiYunHuoHuaBianJiKuang1.h"
#include "editor/gui/QiYunHuoHuaBianJiKuangCanKaoLei.h"
#include "platform/DisplayScale.h"
#include "support/PopupMenus.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace yunjian {
namespace {

using Sci = QsciScintillaBase;

// A shown edit box whose pending paints (and with them Scintilla's update
// notifications) can be flushed on demand.
class EditBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A scale of 1.0 gives the one-digit margin width of 9 plus 5, that is 14, that the tests
        // expect.
        setAppScaleFactor(1.0);
        box.resize(400, 300);
        box.show();
        flush();
    }

    // Scintilla raises its update notifications during painting, so the events must be handled and
    // a paint forced before those signals can be counted.
    void flush() {
        QApplication::processEvents();
        box.viewport()->repaint();
    }

    // Sends the press and the matching release, so that release handling and key-state tracking
    // see a whole keystroke.
    void typeKey(int key, Qt::KeyboardModifiers mods, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(&box, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods, text);
        QApplication::sendEvent(&box, &release);
    }

    // The document's control-character rule, as the document installs it.
    void installControlFilter() {
        QObject::connect(&box, &QiYunHuoHuaBianJiKuang1::insertCheck, &box,
                         [this](long, long length, const std::string& utf8) {
                             // A single byte below 0x20 other than CR or LF becomes a space. The
                             // `>= 0` test keeps out bytes of multi-byte characters, which are
                             // negative where char is signed.
                             if (length == 1 && utf8.size() == 1 && utf8[0] >= 0 && utf8[0] < 0x20 &&
                                 utf8[0] != '\r' && utf8[0] != '\n')
                                 box.changeInsertion(u" ");
                         });
    }

    long sci(unsigned int message, unsigned long w = 0, long l = 0) {
        return box.SendScintilla(message, w, l);
    }

    QiYunHuoHuaBianJiKuang1 box;
};

TEST_F(EditBoxTest, InitialSettingsReadBack) {
    struct Setting {
        const char* name;
        unsigned int message;
        unsigned long wParam;
        long expected;
    };
    // Style 32 is Scintilla's default style and 33 its line-number style. Code page 65001 is
    // UTF-8, and EOL mode 0 is CR LF.
    const Setting settings[] = {
        {"code page", Sci::SCI_GETCODEPAGE, 0, 65001},
        {"margin 1 type", Sci::SCI_GETMARGINTYPEN, 1, Sci::SC_MARGIN_NUMBER},
        {"margin 1 back", Sci::SCI_GETMARGINBACKN, 1, 0x808080},
        {"margin 1 mask", Sci::SCI_GETMARGINMASKN, 1, 1},
        {"line number back", Sci::SCI_STYLEGETBACK, 33, 0x808080},
        {"line number fore", Sci::SCI_STYLEGETFORE, 33, 0x00FFFF},
        {"line number size", Sci::SCI_STYLEGETSIZE, 33, 11},
        {"default size", Sci::SCI_STYLEGETSIZE, 32, 11},
        {"caret line visible", Sci::SCI_GETCARETLINEVISIBLE, 0, 1},
        {"caret line back", Sci::SCI_GETCARETLINEBACK, 0, 0xECECEC},
        {"caret line always", Sci::SCI_GETCARETLINEVISIBLEALWAYS, 0, 1},
        {"scroll width tracking", Sci::SCI_GETSCROLLWIDTHTRACKING, 0, 1},
        {"margin 1 width", Sci::SCI_GETMARGINWIDTHN, 1, 14},
        {"line breaks CR LF", Sci::SCI_GETEOLMODE, 0, 0},
    };
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.expected, sci(s.message, s.wParam));
    }
    for (int style : {32, 33}) {
        char face[64] = {};
        box.SendScintilla(Sci::SCI_STYLEGETFONT, style, static_cast<void*>(face));
        EXPECT_STREQ("微软雅黑", face) << "style " << style;
    }
}

TEST_F(EditBoxTest, ProgramShortcutsAreNotScintillaCommands) {
    // Ctrl+S, Ctrl+N and Ctrl+F must reach the program; Scintilla binds
    // nothing to them, and Ctrl+Enter breaks the line.
    box.setText(u"ab");
    // Caret and anchor are both put at 1, so Ctrl+Enter breaks "ab" between its letters.
    box.setCurrentPos(1);
    box.setSelectionStart(1);
    typeKey(Qt::Key_Return, Qt::ControlModifier, "\r");
    EXPECT_EQ(u"a\r\nb", box.getText());
    typeKey(Qt::Key_S, Qt::ControlModifier, "\x13");
    typeKey(Qt::Key_B, Qt::ControlModifier, "\x02");
    // Ctrl+S and Ctrl+B arrive with control-character text, and neither may be inserted.
    EXPECT_EQ(u"a\r\nb", box.getText()) << "a control character typed leaves the text alone";
}

TEST_F(EditBoxTest, ChordsTypeNothingAndScintillasOtherKeysAreUnbound) {
    // Each chord on "one two", CR LF, "three" with the caret before "two"
    // and "CLIP" on the clipboard: the text, the caret, the clipboard, the
    // zoom, overtype and the selection mode all stay as they were.
    struct Row {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        // Control letters carry their control code as text, just as a platform delivers them, so
        // that an accidental insertion would show up.
        QString text;  // as the platform delivers it with the key
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const Row rows[] = {
        {"Ctrl+=", Qt::Key_Equal, ctrl, "="},
        {"Ctrl+-", Qt::Key_Minus, ctrl, "-"},
        {"Ctrl+0", Qt::Key_0, ctrl, "0"},
        {"Ctrl+1", Qt::Key_1, ctrl, "1"},
        {"Ctrl+;", Qt::Key_Semicolon, ctrl, ";"},
        {"Ctrl+,", Qt::Key_Comma, ctrl, ","},
        {"Ctrl+.", Qt::Key_Period, ctrl, "."},
        {"Ctrl+'", Qt::Key_Apostrophe, ctrl, "'"},
        {"Ctrl+Shift+1", Qt::Key_Exclam, ctrlShift, "!"},
        {"Ctrl+Space", Qt::Key_Space, ctrl, " "},
        {"Alt+x", Qt::Key_X, Qt::AltModifier, "x"},
        {"Alt+Shift+x", Qt::Key_X, Qt::AltModifier | Qt::ShiftModifier, "X"},
        {"Ctrl+L cuts no line", Qt::Key_L, ctrl, "\x0c"},
        {"Ctrl+Shift+L deletes no line", Qt::Key_L, ctrlShift, "\x0c"},
        {"Ctrl+Shift+T copies no line", Qt::Key_T, ctrlShift, "\x14"},
        {"Ctrl+D duplicates nothing", Qt::Key_D, ctrl, "\x04"},
        {"Ctrl+T swaps no lines", Qt::Key_T, ctrl, "\x14"},
        {"Ctrl+U changes no case", Qt::Key_U, ctrl, "\x15"},
        {"Ctrl+Shift+U changes no case", Qt::Key_U, ctrlShift, "\x15"},
        {"Ctrl+keypad + does not zoom", Qt::Key_Plus, ctrl | Qt::KeypadModifier, "+"},
        {"Ctrl+keypad - does not zoom", Qt::Key_Minus, ctrl | Qt::KeypadModifier, "-"},
        {"Ctrl+[ does not move by paragraph", Qt::Key_BracketLeft, ctrl, "\x1b"},
        {"Ctrl+/ does not move by word part", Qt::Key_Slash, ctrl, "\x1f"},
        {"Alt+Backspace undoes nothing", Qt::Key_Backspace, Qt::AltModifier, "\x08"},
        {"Ctrl+Shift+Backspace deletes nothing", Qt::Key_Backspace, ctrlShift, "\x08"},
        {"Ctrl+Shift+Delete deletes nothing", Qt::Key_Delete, ctrlShift, "\x7f"},
        {"Alt+Shift+Down starts no column selection", Qt::Key_Down, Qt::AltModifier | Qt::ShiftModifier, ""},
        {"Insert turns on no overtype", Qt::Key_Insert, Qt::NoModifier, ""},
        {"Shift+Tab removes no indentation", Qt::Key_Backtab, Qt::ShiftModifier, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        box.setText(u"    one two\r\nthree");
        // Offset 8 is just before "two": four spaces plus "one ".
        box.selectRange(8, 8);
        QApplication::clipboard()->setText(QStringLiteral("CLIP"));
        typeKey(r.key, r.mods, r.text);
        EXPECT_EQ(u"    one two\r\nthree", box.getText());
        EXPECT_EQ(8, box.selectionStart());
        EXPECT_EQ(8, box.selectionEnd());
        EXPECT_EQ(QStringLiteral("CLIP"), QApplication::clipboard()->text());
        // Zoom 0, overtype off and stream selection prove that no chord changed these modes
        // silently.
        EXPECT_EQ(0, sci(Sci::SCI_GETZOOM));
        EXPECT_EQ(0, sci(Sci::SCI_GETOVERTYPE));
        EXPECT_EQ(Sci::SC_SEL_STREAM, sci(Sci::SCI_GETSELECTIONMODE));
        // Plain typing after it still inserts, and never over the next character.
        typeKey(Qt::Key_X, Qt::NoModifier, "x");
        EXPECT_EQ(u"    one xtwo\r\nthree", box.getText());
    }
}

TEST_F(EditBoxTest, PlainEditingKeysStillAct) {
    // Each key on "one two" with the caret before "two" and "CLIP" on the
    // clipboard.
    struct Row {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        std::u16string expected;
        long selectionStart;
        long selectionEnd;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    // Start and end are reported in order, so Ctrl+Shift+Left from 4 gives 0 to 4. Enter inserts
    // CR LF under the default line-break mode, which puts the caret at 6.
    const Row rows[] = {
        {"Left", Qt::Key_Left, Qt::NoModifier, "", u"one two", 3, 3},
        {"Shift+Right selects", Qt::Key_Right, shift, "", u"one two", 4, 5},
        {"Ctrl+Right goes by word", Qt::Key_Right, ctrl, "", u"one two", 7, 7},
        {"Ctrl+Shift+Left selects a word", Qt::Key_Left, ctrl | shift, "", u"one two", 0, 4},
        {"Home", Qt::Key_Home, Qt::NoModifier, "", u"one two", 0, 0},
        {"Shift+End selects to the line end", Qt::Key_End, shift, "", u"one two", 4, 7},
        {"Ctrl+End", Qt::Key_End, ctrl, "", u"one two", 7, 7},
        {"Ctrl+A", Qt::Key_A, ctrl, "\x01", u"one two", 0, 7},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, "\x08", u"onetwo", 3, 3},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, "\x7f", u"one wo", 4, 4},
        {"Ctrl+Backspace deletes the word before", Qt::Key_Backspace, ctrl, "\x08", u"two", 0, 0},
        {"Ctrl+Delete deletes the word after", Qt::Key_Delete, ctrl, "\x7f", u"one ", 4, 4},
        {"Ctrl+V pastes", Qt::Key_V, ctrl, "\x16", u"one CLIPtwo", 8, 8},
        {"Shift+Insert pastes", Qt::Key_Insert, shift, "", u"one CLIPtwo", 8, 8},
        {"Enter", Qt::Key_Return, Qt::NoModifier, "\r", u"one \r\ntwo", 6, 6},
        {"Shift+Enter", Qt::Key_Return, shift, "\r", u"one \r\ntwo", 6, 6},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, "\t", u"one \ttwo", 5, 5},
        {"a shifted letter", Qt::Key_T, shift, "T", u"one Ttwo", 5, 5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        box.setText(u"one two");
        box.selectRange(4, 4);
        QApplication::clipboard()->setText(QStringLiteral("CLIP"));
        typeKey(r.key, r.mods, r.text);
        EXPECT_EQ(r.expected, box.getText());
        EXPECT_EQ(r.selectionStart, box.selectionStart());
        EXPECT_EQ(r.selectionEnd, box.selectionEnd());
    }

    // The clipboard keys and undo and redo, one after the other.
    box.setTextForLoad("one two");
    box.selectRange(4, 7);
    typeKey(Qt::Key_C, ctrl, "\x03");
    EXPECT_EQ(QStringLiteral("two"), QApplication::clipboard()->text());
    typeKey(Qt::Key_X, ctrl, "\x18");
    EXPECT_EQ(u"one ", box.getText());
    typeKey(Qt::Key_Z, ctrl, "\x1a");
    EXPECT_EQ(u"one two", box.getText());
    typeKey(Qt::Key_Y, ctrl, "\x19");
    EXPECT_EQ(u"one ", box.getText());
    typeKey(Qt::Key_Z, ctrl, "\x1a");
    box.selectRange(0, 3);
    // Ctrl+Insert copies and Shift+Delete cuts, just like Ctrl+C and Ctrl+X.
    typeKey(Qt::Key_Insert, ctrl, "");
    EXPECT_EQ(QStringLiteral("one"), QApplication::clipboard()->text());
    box.selectRange(4, 7);
    typeKey(Qt::Key_Delete, shift, "\x7f");
    EXPECT_EQ(u"one ", box.getText());
    EXPECT_EQ(QStringLiteral("two"), QApplication::clipboard()->text());
}

TEST_F(EditBoxTest, MarginGrowsWithLineCount) {
    struct Case {
        int lines;
        int width;
    };
    // 1 and 9 lines need one digit (14), 10 and 99 need two (23), and 100 needs three (32). Going
    // back to 5 lines shows that the margin shrinks too.
    const Case cases[] = {{1, 14}, {9, 14}, {10, 23}, {99, 23}, {100, 32}, {5, 14}};
    for (bool bulkLoad : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.lines << (bulkLoad ? " loaded" : " set"));
            std::u16string text;
            // c.lines - 1 newlines give c.lines lines, counting the empty last line.
            for (int i = 1; i < c.lines; ++i) text += u"x\n";
            if (bulkLoad)
                box.setTextForLoad(std::string(text.begin(), text.end()));
            else
                box.setText(text);
            flush();
            EXPECT_EQ(c.lines, box.getLineCount());
            EXPECT_EQ(c.width, sci(Sci::SCI_GETMARGINWIDTHN, 1));
        }
    }
}

TEST(EditBoxMargin, WidthRuleAtScales) {
    struct Case {
        long lines;
        double scale;
        int width;
    };
    // d * trunc(9s) + trunc(5s)
    const Case cases[] = {{1, 1.0, 14}, {10, 1.0, 23}, {999, 1.0, 32}, {1000, 1.0, 41},
                          {1, 1.25, 11 + 6}, {100, 1.5, 3 * 13 + 7}, {10, 2.0, 2 * 18 + 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines at " << c.scale);
        EXPECT_EQ(c.width, QiYunHuoHuaBianJiKuang1::lineNumberMarginWidth(c.lines, c.scale));
    }
}

TEST_F(EditBoxTest, UpdateEventsFollowTheUpdatedFlags) {
    int content = 0, caret = 0;
    std::vector<char> order;
    QObject::connect(&box, &QiYunHuoHuaBianJiKuang1::contentUpdated, [&] { ++content; order.push_back('c'); });
    QObject::connect(&box, &QiYunHuoHuaBianJiKuang1::caretUpdated, [&] { ++caret; order.push_back('k'); });
    struct Case {
        int updated;
        int content;
        int caret;
    };
    // A selection change raises only the caret signal, and one scroll direction alone raises
    // neither signal. Content, or both scroll bits together, raises both.
    const Case cases[] = {{Sci::SC_UPDATE_SELECTION, 0, 1}, {Sci::SC_UPDATE_V_SCROLL, 0, 0},
                          {Sci::SC_UPDATE_H_SCROLL, 0, 0}, {Sci::SC_UPDATE_CONTENT, 1, 1},
                          {Sci::SC_UPDATE_V_SCROLL | Sci::SC_UPDATE_H_SCROLL, 1, 1},
                          {Sci::SC_UPDATE_CONTENT | Sci::SC_UPDATE_SELECTION, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.updated);
        content = caret = 0;
        order.clear();
        // The notification is emitted directly, so no paint is needed for these cases.
        emit box.SCN_UPDATEUI(c.updated);
        EXPECT_EQ(c.content, content);
        EXPECT_EQ(c.caret, caret);
        if (c.content) {
            // When both signals fire, the content signal always comes first.
            EXPECT_EQ((std::vector<char>{'c', 'k'}), order);
        }
    }
    // A real edit raises both after the next paint.
    content = caret = 0;
    box.insertText(u"q");
    flush();
    EXPECT_GE(content, 1);
    EXPECT_GE(caret, 1);
}

TEST_F(EditBoxTest, TextRoundTripKeepsEveryCharacter) {
    // Covers the empty text, a character outside the BMP that takes two UTF-16 units, and NUL
    // characters at the start and in the middle of a text.
    const std::u16string texts[] = {
        u"",
        u"纯文本 ASCII",
        u"汉字\r\n😀 emoji\n",
        std::u16string(u"前\0后", 3),
        std::u16string(u"\0", 1),
    };
    for (const std::u16string& text : texts) {
        SCOPED_TRACE(testing::Message() << text.size() << " units");
        box.setText(text);
        EXPECT_EQ(text, box.getText());
        // The text length is counted in UTF-8 bytes, not in UTF-16 units.
        EXPECT_EQ(static_cast<long>(box.utf8View().size()), box.getTextLength());
        EXPECT_EQ(0, box.currentPos());
        // Loading the box's own bytes back must reproduce the same UTF-16 text, NULs included.
        ASSERT_TRUE(box.setTextForLoad(std::string(box.utf8View())));
        EXPECT_EQ(text, box.getText());
    }
}

// The text in the two parts around the buffer's gap, wherever an edit left
// the gap (inside a character's bytes too), without moving it.
TEST_F(EditBoxTest, Utf8PartsAreTheTextAroundTheGapLeftWhereItIs) {
    EXPECT_EQ(box.utf8Parts()[0].size() + box.utf8Parts()[1].size(), 0u);
    box.setText(u"ab\u4E2Dcd\U0001F600ef");
    const std::string whole(box.utf8View());
    // Every byte offset is visited, including offsets inside the 3-byte and 4-byte characters.
    for (long at = 0; at <= static_cast<long>(whole.size()); ++at) {
        SCOPED_TRACE(at);
        // An insertion and its removal leave the text as it was and the gap
        // at the place of the edit.
        box.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(at), "x");
        // Inserting and then deleting one byte leaves Scintilla's buffer gap at `at`.
        box.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(at), 1L);
        const long gap = box.SendScintilla(QsciScintillaBase::SCI_GETGAPPOSITION);
        const auto parts = box.utf8Parts();
        EXPECT_EQ(std::string(parts[0]) + std::string(parts[1]), whole);
        // Reading the parts must not move the gap, because moving it would copy buffer contents.
        EXPECT_EQ(box.SendScintilla(QsciScintillaBase::SCI_GETGAPPOSITION), gap);
    }
}

TEST_F(EditBoxTest, SetTextIsOneUndoStep) {
    box.setText(u"first");
    // Clearing the undo history first means one undo can only reach "first" if the second
    // `setText` formed a single step.
    box.emptyUndoBuffer();
    box.setText(u"second");
    box.undo();
    EXPECT_EQ(u"first", box.getText());
}

// Replace-all hands the edit box a whole new text: one step to undo, the
// document leaves its save point, a read-only box refuses it, and the text
// goes in as it is (the insert check that filters typed control characters
// is not asked about a whole text).
TEST_F(EditBoxTest, ReplaceWholeText) {
    installControlFilter();
    int left = 0;
    QObject::connect(&box, &QiYunHuoHuaBianJiKuang1::savePointLeft, &box, [&] { ++left; });
    box.setText(u"first");
    box.emptyUndoBuffer();
    // The box starts at its save point, so that leaving it can be counted exactly once.
    box.setSavePoint();
    left = 0;
    box.selectRange(2, 3);
    std::vector<std::string> pieces{"\t"};
    EXPECT_TRUE(box.replaceWholeText(pieces));
    // The box takes over each piece's contents and leaves the caller's strings empty.
    EXPECT_TRUE(pieces[0].empty()) << "a piece is let go once the box holds it";
    EXPECT_EQ(box.getText(), u"\t");
    // The caret goes to the start, not to where the old selection was.
    EXPECT_EQ(box.currentPos(), 0);
    EXPECT_EQ(left, 1);
    box.undo();
    EXPECT_EQ(box.getText(), u"first");
    box.setReadOnly(true);
    pieces = {"other"};
    EXPECT_FALSE(box.replaceWholeText(pieces));
    EXPECT_EQ(box.getText(), u"first");
    box.setReadOnly(false);
    // An empty piece among the others adds nothing: 3,000,000 bytes plus "\r\ny" gives 3,000,003
    // bytes on 2 lines.
    pieces = {std::string(3'000'000, 'x'), "", "\r\ny"};
    EXPECT_TRUE(box.replaceWholeText(pieces));
    EXPECT_EQ(box.getTextLength(), 3'000'003);
    EXPECT_EQ(box.getLineCount(), 2);
}

// A whole-text change that is not kept (a regular-expression replace that
// stopped part of the way, memory that ran out) leaves the text, the save
// point and the undo history as they were, with nothing half-made to redo.
TEST_F(EditBoxTest, WholeTextNotKeptLeavesNothingBehind) {
    box.setText(u"first");
    box.emptyUndoBuffer();
    box.setText(u"second");
    box.setSavePoint();
    // The partial text is shown as it is appended, as "half" below, and is removed again if not
    // kept.
    box.beginWholeText(16);
    std::string piece = "half";
    EXPECT_TRUE(box.appendToWholeText(piece));
    EXPECT_TRUE(piece.empty());
    EXPECT_EQ(box.getText(), u"half");
    EXPECT_FALSE(box.finishWholeText(false));
    EXPECT_EQ(box.getText(), u"second");
    EXPECT_EQ(box.SendScintilla(Sci::SCI_GETMODIFY), 0) << "still at the save point";
    box.SendScintilla(Sci::SCI_REDO);
    EXPECT_EQ(box.getText(), u"second") << "nothing half-made to redo";
    // Only one step, "first" to "second", exists, because the buffer was emptied after "first".
    box.undo();
    box.undo();
    EXPECT_EQ(box.getText(), u"first") << "the earlier steps are still there";
    // A read-only box takes nothing and keeps its text.
    box.setReadOnly(true);
    // In a read-only box the append and the finish both return false, even when finishing with
    // true.
    box.beginWholeText(16);
    piece = "other";
    EXPECT_FALSE(box.appendToWholeText(piece));
    EXPECT_FALSE(box.finishWholeText(true));
    EXPECT_EQ(box.getText(), u"first");
}

TEST_F(EditBoxTest, LinesAndPositions) {
    box.setText(u"ab\r\n中文\r\nlast");
    EXPECT_EQ(3, box.getLineCount());
    EXPECT_EQ(u"ab\r\n", box.getLine(0));
    EXPECT_EQ(u"中文\r\n", box.getLine(1));
    EXPECT_EQ(u"last", box.getLine(2));
    // Line numbers past the end or below zero give an empty string.
    EXPECT_EQ(u"", box.getLine(3));
    EXPECT_EQ(u"", box.getLine(-1));
    box.setText(std::u16string(u"a\0b\nc", 5));
    // A NUL inside a line does not cut the line short.
    EXPECT_EQ(std::u16string(u"a\0b\n", 4), box.getLine(0));
    box.setText(u"ab\r\n中文\r\nlast");
    EXPECT_EQ(4, box.positionFromLine(1));
    EXPECT_EQ(10, box.lineEndPosition(1));  // two 3-byte characters
    box.setCurrentPos(12);
    box.setSelectionStart(12);
    EXPECT_EQ(2, box.currentLine());
    EXPECT_EQ(0, box.getColumn(12));
    EXPECT_EQ(4, box.getColumn(16));
}

TEST_F(EditBoxTest, SelectRange) {
    std::u16string text;
    for (int i = 0; i < 300; ++i) text += u"line\n";
    box.setText(text);
    flush();

    // A start and end of 0 are treated as "select everything", leaving the caret at the text's
    // end.
    box.selectRange(0, 0);  // the whole text, without scrolling
    EXPECT_EQ(0, box.selectionStart());
    EXPECT_EQ(box.getTextLength(), box.currentPos());
    EXPECT_EQ(0, sci(Sci::SCI_GETFIRSTVISIBLELINE));

    // Equal nonzero ends give only a caret, with no selection.
    box.selectRange(5, 5);
    EXPECT_FALSE(box.hasSelection());
    EXPECT_TRUE(box.selectionEmpty());
    EXPECT_EQ(5, box.currentPos());

    const long far = box.positionFromLine(250);
    box.selectRange(far, far + 4);
    EXPECT_EQ(u"line", box.selectedText());
    EXPECT_GT(sci(Sci::SCI_GETFIRSTVISIBLELINE), 100) << "the selection is scrolled into view";
}

TEST_F(EditBoxTest, SelectedTextOfCjkAndNul) {
    box.setText(std::u16string(u"x汉\0字y", 5));
    // Bytes 1 to 8 cover 汉 (3), the NUL (1) and 字 (3).
    box.selectRange(1, 8);
    EXPECT_TRUE(box.hasSelection());
    EXPECT_EQ(std::u16string(u"汉\0字", 3), box.selectedText());
    EXPECT_EQ(std::u16string(u"汉\0字", 3), box.selectedTextOrEmpty());
    box.selectRange(3, 3);
    EXPECT_EQ(u"", box.selectedTextOrEmpty());
}

TEST_F(EditBoxTest, InsertTextAndReplaceSelection) {
    struct Case {
        const char* name;
        long selStart, selEnd;
        std::u16string insert;
        std::u16string expected;
        long caret;
    };
    // With no selection the caret stays where it was, before the inserted text. A selection is
    // replaced and the caret lands after the new text: "XY" at 1 puts it at 3.
    const Case cases[] = {
        {"at caret, caret stays", 2, 2, u"新", u"ab新cd", 2},
        {"replaces selection", 1, 3, u"XY", u"aXYd", 3},
        {"keeps a zero at caret", 2, 2, std::u16string(u"\0!", 2), std::u16string(u"ab\0!cd", 6), 2},
        {"keeps a zero in selection", 0, 4, std::u16string(u"1\0" u"2", 3), std::u16string(u"1\0" u"2", 3), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box.setText(u"abcd");
        box.selectRange(c.selStart, c.selEnd);
        box.insertText(c.insert);
        EXPECT_EQ(c.expected, box.getText());
        EXPECT_EQ(c.caret, box.currentPos());
    }

    box.setText(u"abcd");
    box.selectRange(1, 3);
    box.replaceSelection(u"中");
    EXPECT_EQ(u"a中d", box.getText());
    // 中 is 3 bytes, inserted at 1, so the caret is at 4.
    EXPECT_EQ(4, box.currentPos()) << "caret after the inserted text";
}

TEST_F(EditBoxTest, FindText) {
    // Byte layout: "abc " 0-4, 汉 4-7, 字 7-10, space, "ABC" 11-14, space, then "a\0b" 15-18.
    box.setText(std::u16string(u"abc 汉字 ABC a\0b", 14));
    struct Case {
        const char* name;
        int flags;
        long start, end;
        std::u16string needle;
        long found, matchEnd;
    };
    const long len = box.getTextLength();
    // Without the match-case flag, "ABC" matches "abc". A search from len back to 0 returns the
    // match nearest the end, and a miss gives -1 for both values.
    const Case cases[] = {
        {"plain", 0, 0, len, u"abc", 0, 3},
        {"from later start", 0, 1, len, u"abc", 11, 14},
        {"match case", Sci::SCFIND_MATCHCASE, 1, len, u"abc", -1, -1},
        {"backwards", 0, len, 0, u"abc", 11, 14},
        {"cjk", 0, 0, len, u"字", 7, 10},
        {"missing", 0, 0, len, u"zzz", -1, -1},
        {"with a zero", 0, 0, len, std::u16string(u"a\0b", 3), 15, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at -2 so that the test can tell the end was written, even on a miss.
        long matchEnd = -2;
        EXPECT_EQ(c.found, box.findText(c.flags, c.start, c.end, c.needle, &matchEnd));
        EXPECT_EQ(c.matchEnd, matchEnd);
    }
}

TEST_F(EditBoxTest, ModesAndReadOnly) {
    // Each style, its Scintilla mode and the text a conversion gives.
    using W = QiYunHuoHuaBianJiKuang1::WrapMode;
    struct Case {
        LineBreakStyle style;
        int eolMode;
        std::u16string converted;
    };
    const Case cases[] = {
        {LineBreakStyle::Mac, Sci::SC_EOL_CR, u"a\rb\rc\rd"},
        {LineBreakStyle::Win, Sci::SC_EOL_CRLF, u"a\r\nb\r\nc\r\nd"},
        {LineBreakStyle::Unix, Sci::SC_EOL_LF, u"a\nb\nc\nd"},
    };
    for (const Case& c : cases) {
        // Mixed CR LF, LF and CR line breaks become the chosen style's breaks only after
        // `convertLineBreaks`, not merely after the style is set.
        box.setText(u"a\r\nb\nc\rd");
        box.setLineBreakStyle(c.style);
        EXPECT_EQ(c.style, box.lineBreakStyle());
        EXPECT_EQ(c.eolMode, sci(Sci::SCI_GETEOLMODE));
        box.convertLineBreaks();
        EXPECT_EQ(c.converted, box.getText());
    }
    box.setWrapMode(W::Character);
    EXPECT_EQ(W::Character, box.wrapMode());
    EXPECT_EQ(Sci::SC_WRAP_CHAR, sci(Sci::SCI_GETWRAPMODE));
    box.setWrapMode(W::None);
    EXPECT_EQ(W::None, box.wrapMode());
    box.setPasteConvertEndings(true);
    EXPECT_EQ(1, sci(Sci::SCI_GETPASTECONVERTENDINGS));

    box.setReadOnly(true);
    EXPECT_TRUE(box.readOnly());
    // A load is refused in read-only mode, and the typed insertion is ignored too.
    EXPECT_FALSE(box.setTextForLoad("new"));
    box.insertText(u"x");
    // The text is still the Unix conversion from the last loop pass.
    EXPECT_EQ(u"a\nb\nc\nd", box.getText());
    box.setReadOnly(false);
    EXPECT_TRUE(box.setTextForLoad("new"));
    EXPECT_EQ(u"new", box.getText());
}

TEST_F(EditBoxTest, BulkLoadLeavesCleanStateAndRaisesNoInsertCheck) {
    int checks = 0;
    QObject::connect(&box, &QiYunHuoHuaBianJiKuang1::insertCheck, [&] { ++checks; });
    installControlFilter();
    box.setText(u"typed before");

    // The load switches the modification event mask itself, and it must put the mask back as it
    // was.
    const long maskBefore = sci(Sci::SCI_GETMODEVENTMASK);
    checks = 0;
    // A file of one control character must load as it is.
    ASSERT_TRUE(box.setTextForLoad("\t"));
    EXPECT_EQ(u"\t", box.getText());
    EXPECT_EQ(0, checks);
    EXPECT_EQ(0, sci(Sci::SCI_CANUNDO));
    EXPECT_EQ(0, sci(Sci::SCI_GETMODIFY));
    // Undo collection is switched back on after the load, which is why the later insertion becomes
    // undoable.
    EXPECT_EQ(1, sci(Sci::SCI_GETUNDOCOLLECTION));
    EXPECT_EQ(maskBefore, sci(Sci::SCI_GETMODEVENTMASK));

    // Editing afterwards is undoable again and back to the save point.
    box.insertText(u"z");
    EXPECT_EQ(1, sci(Sci::SCI_CANUNDO));
    EXPECT_EQ(1, sci(Sci::SCI_GETMODIFY));
    box.undo();
    EXPECT_EQ(0, sci(Sci::SCI_GETMODIFY));
}

// A file's text handed over in pieces: shown in one step with the effects
// of a bulk load (no insert check, no undo, save point, the document's
// settings kept); a load given up leaves the text, the caret and the view as
// they were; a read-only box refuses to show it.
TEST_F(EditBoxTest, TextLoadedInPiecesReplacesTheTextOnlyWhenShown) {
    int checks = 0;
    QObject::connect(&box, &QiYunHuoHuaBianJiKuang1::insertCheck, [&] { ++checks; });
    installControlFilter();
    std::u16string old;
    for (int line = 0; line < 200; ++line) old += u"old line\n";
    box.setText(old);
    box.setLineBreakStyle(LineBreakStyle::Unix);
    box.selectRange(12, 14);
    sci(Sci::SCI_SETFIRSTVISIBLELINE, 50);
    flush();
    // Captured so that a completed load can be shown to keep the document's options as they were.
    const long documentOptions = sci(Sci::SCI_GETDOCUMENTOPTIONS);
    {
        // Destroyed without `show`, so this load is given up.
        QiYunHuoHuaBianJiKuang1::TextLoad load(box);
        ASSERT_TRUE(load.start(100));
        ASSERT_TRUE(load.append("abandoned\n"));
    }
    flush();
    EXPECT_EQ(old, box.getText());
    EXPECT_EQ(12, box.selectionStart());
    EXPECT_EQ(14, box.selectionEnd());
    EXPECT_EQ(50, sci(Sci::SCI_GETFIRSTVISIBLELINE));
    // 200 lines, each ending in '\n', give 201 lines.
    EXPECT_EQ(201, box.getLineCount());
    // The earlier `setText` step can still be undone, so a load that is given up leaves the undo
    // history too.
    EXPECT_EQ(1, sci(Sci::SCI_CANUNDO));

    checks = 0;
    {
        QiYunHuoHuaBianJiKuang1::TextLoad load(box);
        // 10 bytes are announced, but 18 are sent in total. 中 is split as E4 B8 and AD across two
        // appends, and the CR LF too.
        ASSERT_TRUE(load.start(10));
        // More than announced, a control character and a CR LF cut in two.
        ASSERT_TRUE(load.append("\t\xE4\xB8"));
        ASSERT_TRUE(load.append("\xADnew text\r"));
        ASSERT_TRUE(load.append("\nlast"));
        // The old text stays visible until `show` is called.
        EXPECT_EQ(old, box.getText());
        ASSERT_TRUE(load.show());
    }
    flush();
    EXPECT_EQ(u"\t\u4E2Dnew text\r\nlast", box.getText());
    EXPECT_EQ(2, box.getLineCount());
    EXPECT_EQ(0, checks);
    EXPECT_EQ(0, sci(Sci::SCI_CANUNDO));
    EXPECT_EQ(0, sci(Sci::SCI_GETMODIFY));
    EXPECT_EQ(1, sci(Sci::SCI_GETUNDOCOLLECTION));
    // The line-break style set before the load stays Unix, although the loaded text uses CR LF.
    EXPECT_EQ(LineBreakStyle::Unix, box.lineBreakStyle());
    EXPECT_EQ(documentOptions, sci(Sci::SCI_GETDOCUMENTOPTIONS));
    EXPECT_EQ(Sci::SC_CP_UTF8, sci(Sci::SCI_GETCODEPAGE));
    box.insertText(u"x");
    EXPECT_EQ(1, sci(Sci::SCI_CANUNDO));

    box.setReadOnly(true);
    QiYunHuoHuaBianJiKuang1::TextLoad refused(box);
    ASSERT_TRUE(refused.start(3));
    ASSERT_TRUE(refused.append("new"));
    // `start` and `append` succeed in read-only mode, and only `show` refuses.
    EXPECT_FALSE(refused.show());
    // The caret was at 0, so the earlier x stands before the loaded text.
    EXPECT_EQ(u"x\t\u4E2Dnew text\r\nlast", box.getText());
}

TEST_F(EditBoxTest, InsertCheckReportsTheBytesBeingInserted) {
    std::vector<std::pair<long, std::string>> seen;
    QObject::connect(&box, &QiYunHuoHuaBianJiKuang1::insertCheck,
                     [&](long position, long length, const std::string& utf8) {
                         EXPECT_EQ(length, static_cast<long>(utf8.size()));
                         seen.emplace_back(position, utf8);
                     });
    // `setText` itself raises the check, with the whole text at 0.
    box.setText(u"ab");
    box.setCurrentPos(1);
    box.setSelectionStart(1);
    typeKey(Qt::Key_A, Qt::ShiftModifier, "A");
    typeKey(Qt::Key_Return, Qt::NoModifier, "\r");
    box.insertText(u"中");
    // Enter is reported as a single check for CR LF at 2, and insertText at the caret, which is 4
    // after "aA\r\n".
    ASSERT_EQ(4u, seen.size());
    EXPECT_EQ(std::make_pair(0L, std::string("ab")), seen[0]);
    EXPECT_EQ(std::make_pair(1L, std::string("A")), seen[1]);
    EXPECT_EQ(std::make_pair(2L, std::string("\r\n")), seen[2]);
    EXPECT_EQ(std::make_pair(4L, std::string("中")), seen[3]);
}

TEST_F(EditBoxTest, InsertCheckHandlerTurnsALoneControlCharacterIntoASpace) {
    installControlFilter();
    struct Case {
        const char* name;
        std::function<void()> act;
        std::u16string expected;
    };
    const Case cases[] = {
        {"tab key", [&] { typeKey(Qt::Key_Tab, Qt::NoModifier, "\t"); }, u"a b"},
        {"inserted control", [&] { box.insertText(u"\x02"); }, u"a b"},
        {"pasted control", [&] {
             QApplication::clipboard()->setText(QString(QChar(0x01)));
             box.paste();
         }, u"a b"},
        {"enter stays", [&] { typeKey(Qt::Key_Return, Qt::NoModifier, "\r"); }, u"a\r\nb"},
        {"longer text stays", [&] { box.insertText(u"\x02\x03"); }, u"a\x02\x03" u"b"},
        {"printable stays", [&] { typeKey(Qt::Key_X, Qt::NoModifier, "x"); }, u"axb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box.setText(u"ab");
        box.selectRange(1, 1);
        c.act();
        EXPECT_EQ(c.expected, box.getText());
    }
}

TEST_F(EditBoxTest, SavePointEventsOnTypingAndUndo) {
    std::vector<char> events;
    QObject::connect(&box, &QiYunHuoHuaBianJiKuang1::savePointLeft, [&] { events.push_back('L'); });
    QObject::connect(&box, &QiYunHuoHuaBianJiKuang1::savePointReached, [&] { events.push_back('R'); });
    std::vector<int> chars;
    QObject::connect(&box, &QiYunHuoHuaBianJiKuang1::charAdded, [&](int ch) { chars.push_back(ch); });
    // The load sets the save point, so typing leaves it.
    box.setTextForLoad("text");
    events.clear();

    typeKey(Qt::Key_X, Qt::NoModifier, "x");
    EXPECT_EQ((std::vector<char>{'L'}), events);
    EXPECT_EQ((std::vector<int>{'x'}), chars);
    typeKey(Qt::Key_Y, Qt::NoModifier, "y");
    // A second edit away from the save point raises nothing more.
    EXPECT_EQ((std::vector<char>{'L'}), events) << "leaving once";
    box.undo();
    box.undo();
    // Two undos return to the loaded text, which raises the reached signal once.
    EXPECT_EQ((std::vector<char>{'L', 'R'}), events);
    EXPECT_EQ(u"text", box.getText());
}

TEST_F(EditBoxTest, KeyEventsCarryVirtualKeysAndModifiers) {
    std::vector<std::pair<int, int>> pressed, released;
    QObject::connect(&box, &QiYunHuoHuaBianJiKuang1::keyPressed,
                     [&](int vk, int mods) { pressed.emplace_back(vk, mods); });
    // Claims only the key 0x53 as handled, which lets the test compare acceptance for S and Q
    // below.
    QObject::connect(&box, &QiYunHuoHuaBianJiKuang1::keyReleased, [&](int vk, int mods, bool* handled) {
        released.emplace_back(vk, mods);
        *handled = vk == 0x53;
    });
    // keyPressed comes before Scintilla handles the key.
    long posAtPress = -1;
    QObject::connect(&box, &QiYunHuoHuaBianJiKuang1::keyPressed, [&] { posAtPress = box.currentPos(); });

    // Ctrl+Shift+S and Ctrl+S are reported as 0xA000 and 0x2000. Keypad 5 reports the same key as
    // the top-row 5 with no modifier value.
    typeKey(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, "\x13");
    typeKey(Qt::Key_5, Qt::KeypadModifier, "5");
    // Both presses are signalled while the caret is still at 0, before the 5 is inserted.
    EXPECT_EQ(0, posAtPress);
    EXPECT_EQ(1, box.currentPos());
    // The final argument marks an auto-repeat release.
    QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_F4, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(&box, &repeat);

    const std::vector<std::pair<int, int>> expected = {{0x53, 0xA000}, {0x35, 0}};
    EXPECT_EQ(expected, pressed);
    EXPECT_EQ(expected, released) << "auto-repeat releases are not reported";

    QKeyEvent handledPress(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, "\x13");
    QApplication::sendEvent(&box, &handledPress);
    QKeyEvent handledRelease(QEvent::KeyRelease, Qt::Key_S, Qt::ControlModifier, "\x13");
    // Marked ignored before sending, so acceptance can only come from the handler's answer.
    handledRelease.ignore();
    QApplication::sendEvent(&box, &handledRelease);
    EXPECT_TRUE(handledRelease.isAccepted());
    QKeyEvent unhandledPress(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, "q");
    QApplication::sendEvent(&box, &unhandledPress);
    QKeyEvent unhandledRelease(QEvent::KeyRelease, Qt::Key_Q, Qt::NoModifier, "q");
    QApplication::sendEvent(&box, &unhandledRelease);
    // A release the handler does not claim stays unaccepted and can propagate further.
    EXPECT_FALSE(unhandledRelease.isAccepted());

    // Ctrl let go before the letter: the release still counts as Ctrl+S.
    // A release whose press the box did not see (it went to a dialog that
    // closed on it, or to a widget that moved the focus here) is not
    // reported, nor the release of a key held while the focus left.
    released.clear();
    QKeyEvent ctrlDown(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QApplication::sendEvent(&box, &ctrlDown);
    QKeyEvent sDown(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, "\x13");
    QApplication::sendEvent(&box, &sDown);
    // The Ctrl key press and release themselves add nothing to the list of reported releases.
    QKeyEvent ctrlUp(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(&box, &ctrlUp);
    // Reported with the modifier value of its press (Ctrl), not with the release's lack of
    // modifiers.
    QKeyEvent upAfterCtrl(QEvent::KeyRelease, Qt::Key_S, Qt::NoModifier, "s");
    QApplication::sendEvent(&box, &upAfterCtrl);
    // A second S release with no press before it is not reported.
    QKeyEvent strayUp(QEvent::KeyRelease, Qt::Key_S, Qt::NoModifier, "s");
    QApplication::sendEvent(&box, &strayUp);
    QKeyEvent f3Down(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    QApplication::sendEvent(&box, &f3Down);
    // Losing focus forgets the held F3, so its later release is not reported.
    QFocusEvent focusOut(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(&box, &focusOut);
    QKeyEvent f3Up(QEvent::KeyRelease, Qt::Key_F3, Qt::NoModifier);
    QApplication::sendEvent(&box, &f3Up);
    const std::vector<std::pair<int, int>> reported = {{0x53, 0x2000}};
    EXPECT_EQ(reported, released);
}

TEST_F(EditBoxTest, RightButtonIsReportedAfterTheCaretMoved) {
    box.setText(u"one\ntwo\nthree");
    flush();
    long caretAtSignal = -1;
    int count = 0;
    QObject::connect(&box, &QiYunHuoHuaBianJiKuang1::rightButtonPressed, [&] {
        ++count;
        caretAtSignal = box.currentPos();
    });
    const long target = box.positionFromLine(2);
    const QPoint at(static_cast<int>(box.SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0, target)) + 1,
                    static_cast<int>(box.SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0, target)) + 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, box.viewport()->mapToGlobal(at), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    // Registered before the press, because a context menu follows the right button.
    test::whenPopupOpens([](QMenu*) {});  // the context menu that follows
    QApplication::sendEvent(box.viewport(), &press);
    EXPECT_EQ(1, count);
    // The signal comes after the click has moved the caret to where it was pressed.
    EXPECT_EQ(target, caretAtSignal);
}

TEST(EditBoxReference, EmptiesWhenTheBoxIsDestroyed) {
    QiYunHuoHuaBianJiKuangCanKaoLei reference;
    EXPECT_FALSE(reference);
    auto* box = new QiYunHuoHuaBianJiKuang1;
    reference.set(box);
    ASSERT_TRUE(reference);
    reference->setText(u"x");
    EXPECT_EQ(u"x", reference.get()->getText());
    // Deleting the box alone, with no call on the reference, must empty the reference.
    delete box;  // a closed tab
    EXPECT_FALSE(reference);
    EXPECT_EQ(nullptr, reference.get());
}

}  // namespace
}  // namespace yunjian
