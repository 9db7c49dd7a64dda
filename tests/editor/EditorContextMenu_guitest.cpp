/*
 * Tests the edit box's right-click menu through the GUI. The fixture shows a
 * QiYunHuoHuaBianJiKuang1 at a fixed scale. It turns text positions into global points and sends
 * real right-button press and release pairs to the viewport. test::whenPopupOpens hooks the popup
 * so a test can read item states or click an item while the menu is open. Other tests call the
 * menu object's copyAll and runCommand directly, then check the text, clipboard, selection, undo
 * and save-point signal.
 */
#include "platform/gui/QtText.h"
#include "editor/EditorMenu.h"
#include "editor/gui/HuoHuaBianJiKuangYouJianCaiChanLei.h"
#include "editor/gui/QiYunHuoHuaBianJiKuang1.h"
#include "platform/DisplayScale.h"
#include "support/PopupMenus.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace yunjian {
namespace {

using Sci = QsciScintillaBase;


class EditorContextMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A scale factor of 1.0 keeps the pixel positions compared below, such as the menu's (3,
        // 3) offset from the press, in plain pixels.
        setAppScaleFactor(1.0);
        box.setGeometry(50, 50, 400, 300);
        box.show();
        box.activateWindow();
        // Lets show and activation take effect before any test sends events to the box.
        QApplication::processEvents();
        // Each test starts with an empty clipboard, so an earlier test's content cannot decide
        // whether Paste is enabled.
        QGuiApplication::clipboard()->clear();
    }

    // The global position of a text position inside the box.
    QPoint globalAt(long position) {
        // The +1 and +2 move the point off the left edge and top of the character cell, so the
        // press falls inside it; an edge point of (10, 20) becomes (11, 22).
        const QPoint at(static_cast<int>(box.SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0, position)) + 1,
                        static_cast<int>(box.SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0, position)) + 2);
        return box.viewport()->mapToGlobal(at);
    }

    // A right button press at a text position, as the user gives it.
    void rightPress(long position) {
        const QPoint global = globalAt(position);
        // Mapping back from the global point gives both event coordinates for the same spot.
        const QPoint local = box.viewport()->mapFromGlobal(global);
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        // The events go to the viewport, because that is where the box takes mouse input; the
        // release carries NoButton as the button state after it.
        QApplication::sendEvent(box.viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::RightButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(box.viewport(), &release);
    }

    std::u16string clipboardText() {
        const QString t = QGuiApplication::clipboard()->text();
        // The QString's UTF-16 buffer is copied as is; size() counts UTF-16 units, which matches
        // the char16_t count.
        return {reinterpret_cast<const char16_t*>(t.utf16()), static_cast<size_t>(t.size())};
    }

    // A member, so each test gets a fresh box that SetUp shows.
    QiYunHuoHuaBianJiKuang1 box;
};

// The states the user sees when the menu opens, for the situations that
// decide them: selection, read-only editor, clipboard content.
TEST_F(EditorContextMenuTest, ItemStatesFollowSelectionReadOnlyAndClipboard) {
    // One situation that decides the menu: selection range, read-only flag, clipboard text and the
    // expected enabled state of Copy, Cut, Delete and Paste.
    struct Case {
        const char* name;
        long selStart, selEnd;
        bool readOnly;
        const char16_t* clipboard;  // null: empty clipboard
        bool copy, cut, del, paste;
    } cases[] = {
        {"no selection", 3, 3, false, u"x", false, false, false, true},
        {"selection", 1, 4, false, u"x", true, true, true, true},
        {"selection, read-only", 1, 4, true, u"x", true, false, false, true},
        {"no selection, read-only", 2, 2, true, u"x", false, false, false, true},
        {"empty clipboard", 1, 4, false, nullptr, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The box is made writable first so the text can be set afresh for each case; only then is
        // the case's read-only state applied.
        box.setReadOnly(false);
        box.setText(u"line one\nline two");
        box.setReadOnly(c.readOnly);
        box.selectRange(c.selStart, c.selEnd);
        if (c.clipboard)
            QGuiApplication::clipboard()->setText(qStringFromU16(c.clipboard));
        else
            QGuiApplication::clipboard()->clear();

        std::map<int, bool> enabled;
        bool opened = false;
        // Runs while the menu is open and records every id from Undo to PasteAll, so those ids
        // must be contiguous.
        test::whenPopupOpens([&](QMenu*) {
            opened = true;
            for (int id = editormenu::Undo; id <= editormenu::PasteAll; ++id)
                enabled[id] = box.contextMenu()->action(id)->isEnabled();
        });
        // With a selection of more than one character, the press lands one past its start and so
        // inside it; for example, 1..4 is pressed at 2. An empty selection at 3 is pressed at 3.
        rightPress(c.selStart + 1 < c.selEnd ? c.selStart + 1 : c.selStart);
        ASSERT_TRUE(opened);
        EXPECT_EQ(c.selStart, box.selectionStart()) << "a press inside the selection keeps it";
        EXPECT_EQ(c.copy, enabled[editormenu::Copy]);
        EXPECT_EQ(c.cut, enabled[editormenu::Cut]);
        EXPECT_EQ(c.del, enabled[editormenu::Delete]);
        EXPECT_EQ(c.paste, enabled[editormenu::Paste]);
        // Undo, Select All, Copy All and Paste All are expected enabled in every case, including
        // read-only and an empty clipboard.
        EXPECT_TRUE(enabled[editormenu::Undo]);
        EXPECT_TRUE(enabled[editormenu::SelectAll]);
        EXPECT_TRUE(enabled[editormenu::CopyAll]);
        EXPECT_TRUE(enabled[editormenu::PasteAll]);
    }
}

TEST_F(EditorContextMenuTest, OpensBesideTheCursorWithTheFocusAndRunsTheChosenItem) {
    box.setText(u"甲乙丙\r\n第二行");
    const QPoint cursor = globalAt(3);
    QPoint shownAt;
    bool focused = false;
    // Clicking Copy All inside the callback runs the item before rightPress returns, so the
    // clipboard can be checked right after.
    test::whenPopupOpens([&](QMenu* menu) {
        shownAt = menu->pos();
        focused = box.window()->focusWidget() == &box;
        test::clickMenuItem(menu, box.contextMenu()->action(editormenu::CopyAll));
    });
    rightPress(3);
    // The menu opens 3 pixels right of and below the pressed point.
    EXPECT_EQ(cursor + QPoint(3, 3), shownAt);
    EXPECT_TRUE(focused);
    EXPECT_EQ(u"甲乙丙\r\n第二行", clipboardText()) << "the chosen item ran";
    // Copy All puts the text on the clipboard without selecting it.
    EXPECT_TRUE(box.selectionEmpty()) << "copy all leaves the selection alone";
}

TEST_F(EditorContextMenuTest, MenuKeyOpensItAtTheCaret) {
    box.setText(u"abc");
    box.setCurrentPos(2);
    const QPoint caret = globalAt(2);
    QPoint shownAt;
    test::whenPopupOpens([&](QMenu* menu) { shownAt = menu->pos(); });
    // A Keyboard-reason event at the caret, as the menu key gives it; the same (3, 3) offset
    // applies as for the mouse.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, box.viewport()->mapFromGlobal(caret), caret);
    QApplication::sendEvent(box.viewport(), &event);
    EXPECT_EQ(caret + QPoint(3, 3), shownAt);
}

TEST_F(EditorContextMenuTest, CopyAllPutsTheWholeTextAndNothingForAnEmptyText) {
    // The menu's methods are called directly here, without opening a popup.
    HuoHuaBianJiKuangYouJianCaiChanLei& menu = *box.contextMenu();
    const std::u16string text = u"first\r\n第二\tline\r\n";
    box.setText(text);
    box.selectRange(2, 4);
    menu.copyAll();
    EXPECT_EQ(text, clipboardText());
    // The selection 2..4 is left in place.
    EXPECT_EQ(2, box.selectionStart());

    box.setText(u"");
    menu.copyAll();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // An empty text clears the clipboard rather than putting an empty string on it, so its mime
    // data may be null or have no formats.
    EXPECT_TRUE(data == nullptr || data->formats().isEmpty()) << "the old content is gone too";
}

TEST_F(EditorContextMenuTest, PasteAllReplacesTheTextWithLineBreaksOfTheEolMode) {
    // The expected texts show that only lone line breaks take the editor's style. In an LF editor
    // "\r\r中\r" becomes "\n\n中\n", while a CR LF pair stays unchanged in LF and CR editors.
    struct Case {
        const char* name;
        LineBreakStyle style;
        const char16_t* clipboard;  // null: empty clipboard
        bool readOnly;
        std::u16string expected;
    } cases[] = {
        {"CR LF editor", LineBreakStyle::Win, u"a\nb\r\nc", false, u"a\r\nb\r\nc"},
        {"LF editor keeps the CR LF", LineBreakStyle::Unix, u"a\nb\r\nc", false, u"a\nb\r\nc"},
        {"CR editor", LineBreakStyle::Mac, u"a\nb\r\nc\r", false, u"a\rb\r\nc\r"},
        {"lone CRs in an LF editor", LineBreakStyle::Unix, u"\r\r中\r", false, u"\n\n中\n"},
        {"empty clipboard empties", LineBreakStyle::Win, nullptr, false, u""},
        {"read-only editor keeps its text", LineBreakStyle::Win, u"x\ny", true, u"old\r\ntext"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box.setReadOnly(false);
        box.setText(u"old\r\ntext");
        box.setLineBreakStyle(c.style);
        // The save point is set after the style change, so the paste is the only edit measured
        // from it.
        box.setSavePoint();
        box.setReadOnly(c.readOnly);
        if (c.clipboard)
            QGuiApplication::clipboard()->setText(qStringFromU16(c.clipboard));
        else
            QGuiApplication::clipboard()->clear();
        int left = 0;
        // The lambda captures left, which ends with this iteration; the disconnect below must run
        // before any continue so the connection never outlives it.
        auto connection = QObject::connect(&box, &QiYunHuoHuaBianJiKuang1::savePointLeft, [&] { ++left; });

        // runCommand returns true for a menu command even when a read-only editor leaves its text
        // unchanged.
        EXPECT_TRUE(box.contextMenu()->runCommand(editormenu::PasteAll));
        EXPECT_EQ(c.expected, box.getText());
        QObject::disconnect(connection);
        if (c.readOnly) {
            EXPECT_EQ(0, left);
            continue;
        }
        EXPECT_EQ(1, left) << "an ordinary edit leaves the save point";
        box.undo();
        EXPECT_EQ(u"old\r\ntext", box.getText()) << "one undo brings the old text back";
    }
}

TEST_F(EditorContextMenuTest, EditingCommandsActOnTheSelection) {
    struct Case {
        int id;
        bool readOnly;
        std::u16string text;       // after the command
        std::u16string clipboard;  // after the command
        // A selection of -1 marks read-only cases where the selection is not checked.
        long selStart, selEnd;  // -1: not checked
    } cases[] = {
        {editormenu::Copy, false, u"abcdef", u"cd", 2, 4},
        {editormenu::Cut, false, u"abef", u"cd", 2, 2},
        {editormenu::Delete, false, u"abef", u"clip", 2, 2},
        {editormenu::Paste, false, u"abclipef", u"clip", 6, 6},
        {editormenu::SelectAll, false, u"abcdef", u"clip", 0, 6},
        {editormenu::Undo, false, u"abcdef", u"clip", 2, 2},  // undoes the inserted "X"
        {7999, false, u"abXcdef", u"clip", 3, 3},            // not a menu command
        // A read-only editor (a file that could not be read) stays as it is.
        {editormenu::Copy, true, u"abcdef", u"cd", 2, 4},
        {editormenu::Cut, true, u"abcdef", u"clip", -1, -1},
        {editormenu::Delete, true, u"abcdef", u"clip", -1, -1},
        {editormenu::Paste, true, u"abcdef", u"clip", -1, -1},
        {editormenu::Undo, true, u"abXcdef", u"clip", 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        SCOPED_TRACE(c.readOnly ? "read-only" : "writable");
        box.setReadOnly(false);
        box.setText(u"abcdef");
        QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
        // The Undo and unknown-id cases first insert "X" at 2 to create an undo step, leaving
        // "abXcdef" with the caret at 3. Undo brings back "abcdef" with the caret at 2, while id
        // 7999 changes nothing.
        if (c.id == editormenu::Undo || c.id == 7999) {
            box.setCurrentPos(2);
            box.setSelectionStart(2);
            box.setSelectionEnd(2);
            box.insertText(u"X");
            box.setCurrentPos(3);
            box.setSelectionStart(3);
        } else {
            box.selectRange(2, 4);
        }
        box.setReadOnly(c.readOnly);
        // runCommand returns false only for an id that is not a menu command.
        EXPECT_EQ(c.id != 7999, box.contextMenu()->runCommand(c.id));
        EXPECT_EQ(c.text, box.getText());
        EXPECT_EQ(c.clipboard, clipboardText());
        if (c.selStart < 0) continue;
        EXPECT_EQ(c.selStart, box.selectionStart());
        // The selection end is read with the raw Scintilla message.
        EXPECT_EQ(c.selEnd, box.SendScintilla(Sci::SCI_GETSELECTIONEND));
    }
}

}  // namespace
}  // namespace yunjian
