/*
 * Tests the rich edit box's right-click menu. The fixture shows the box and clears the clipboard.
 * prepare fills the box with "alpha beta", either typed, which leaves undo history, or set, which
 * leaves none, and can make it read-only with a chosen selection. The tests check which actions
 * are enabled when the menu opens, what runCommand does on writable and read-only boxes, and that
 * pasted HTML arrives without its formatting.
 */
#include "widgets/RichEditMenu.h"
#include "support/PopupMenus.h"
#include "widgets/gui/ChaoJiBianJiKuangYouJianCaiChanLei.h"
#include "widgets/gui/QiYunChaoJiBianJiKuang1.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <map>

namespace yunjian {
namespace {

class RichEditBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        box.setGeometry(60, 60, 400, 300);
        box.show();
        box.activateWindow();
        QApplication::processEvents();
        // Clears the clipboard so no content left from earlier runs can enable Paste.
        QGuiApplication::clipboard()->clear();
    }

    // "alpha beta" with undo history (typed) or without (set), optionally
    // read-only, with [start, end) selected.
    void prepare(bool typed, bool readOnly, int start, int end) {
        // Read-only is turned off first so the text can be replaced; setPlainText also drops undo
        // history, so only the typed form leaves a step to undo.
        box.setReadOnly(false);
        box.setPlainText(typed ? QString() : QStringLiteral("alpha beta"));
        if (typed) box.insertPlainText(QStringLiteral("alpha beta"));
        box.setReadOnly(readOnly);
        QTextCursor cursor = box.textCursor();
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        box.setTextCursor(cursor);
    }

    // Mouse events go to the viewport, where the box receives its mouse input.
    void rightPress(QPoint at) {
        const QPoint global = box.viewport()->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(box.viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::RightButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(box.viewport(), &release);
    }

    QiYunChaoJiBianJiKuang1 box;
};

TEST_F(RichEditBoxTest, MenuItemStatesWhenOpened) {
    struct Case {
        const char* name;
        bool typed, readOnly;
        int start, end;
        const char* clipboard;  // null: empty clipboard
        bool undo, cut, copy, paste, del;
    } cases[] = {
        {"typed, no selection", true, false, 3, 3, "x", true, false, false, true, false},
        {"set text, selection, empty clipboard", false, false, 0, 5, nullptr, false, true, true, false, true},
        {"read-only with history and selection", true, true, 0, 5, "x", false, false, true, false, false},
        {"read-only, no selection", false, true, 2, 2, "x", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare(c.typed, c.readOnly, c.start, c.end);
        if (c.clipboard)
            QGuiApplication::clipboard()->setText(QString::fromUtf8(c.clipboard));
        else
            QGuiApplication::clipboard()->clear();

        std::map<int, bool> enabled;
        QPoint shownAt;
        bool focused = false;
        // Reads the action states while the menu is actually open, after the box has updated them
        // for the current selection and clipboard.
        test::whenPopupOpens([&](QMenu* menu) {
            shownAt = menu->pos();
            focused = box.window()->focusWidget() == &box;
            // Walks every id from Undo up to SelectAll.
            for (int id = richeditmenu::Undo; id <= richeditmenu::SelectAll; ++id)
                enabled[id] = box.contextMenu()->action(id)->isEnabled();
        });
        const QPoint at(200, 150);
        rightPress(at);
        // The menu must open at the click point moved by (3,3) in global coordinates.
        EXPECT_EQ(box.viewport()->mapToGlobal(at) + QPoint(3, 3), shownAt);
        EXPECT_TRUE(focused);
        EXPECT_EQ(c.undo, enabled[richeditmenu::Undo]);
        EXPECT_EQ(c.cut, enabled[richeditmenu::Cut]);
        EXPECT_EQ(c.copy, enabled[richeditmenu::Copy]);
        EXPECT_EQ(c.paste, enabled[richeditmenu::Paste]);
        EXPECT_EQ(c.del, enabled[richeditmenu::Delete]);
        EXPECT_TRUE(enabled[richeditmenu::SelectAll]);
    }
}

TEST_F(RichEditBoxTest, CommandsEditOnlyAWritableBox) {
    struct Case {
        int id;
        bool readOnly;
        const char* text;       // after the command
        const char* clipboard;  // after the command
        int selectedLength;
    } cases[] = {
        {richeditmenu::Cut, false, " beta", "alpha", 0},
        {richeditmenu::Cut, true, "alpha beta", "clip", 5},
        {richeditmenu::Copy, true, "alpha beta", "alpha", 5},
        {richeditmenu::Paste, false, "clip beta", "clip", 0},
        {richeditmenu::Paste, true, "alpha beta", "clip", 5},
        {richeditmenu::Delete, false, " beta", "clip", 0},
        {richeditmenu::Delete, true, "alpha beta", "clip", 5},
        {richeditmenu::Undo, false, "", "clip", 0},
        {richeditmenu::Undo, true, "alpha beta", "clip", 5},
        {richeditmenu::SelectAll, true, "alpha beta", "clip", 10},
        {8006, false, "alpha beta", "clip", 5},  // another menu's command
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        SCOPED_TRACE(c.readOnly ? "read-only" : "writable");
        // Every case starts from typed text with "alpha" (positions 0 to 5) selected and "clip" on
        // the clipboard. For example, Cut on a writable box leaves " beta", puts "alpha" on the
        // clipboard and clears the selection.
        prepare(true, c.readOnly, 0, 5);
        QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
        // runCommand returns true only for the ids of this menu; 8006 is not one of them and must
        // change nothing.
        EXPECT_EQ(c.id != 8006, box.contextMenu()->runCommand(c.id));
        EXPECT_EQ(QString::fromUtf8(c.text), box.toPlainText());
        EXPECT_EQ(QString::fromUtf8(c.clipboard), QGuiApplication::clipboard()->text());
        EXPECT_EQ(c.selectedLength, box.textCursor().selectedText().size());
    }
}

TEST_F(RichEditBoxTest, PastedFormattingIsDropped) {
    prepare(false, false, 0, 10);
    // QClipboard takes ownership of the mime data, so it is not deleted here.
    auto* data = new QMimeData;
    data->setHtml(QStringLiteral("<b>粗体</b>"));
    data->setText(QStringLiteral("粗体"));
    QGuiApplication::clipboard()->setMimeData(data);
    box.contextMenu()->runCommand(richeditmenu::Paste);
    EXPECT_EQ(QStringLiteral("粗体"), box.toPlainText());
    // The cursor sits after the first pasted character, whose format must not be bold.
    QTextCursor cursor(box.document());
    cursor.setPosition(1);
    EXPECT_NE(QFont::Bold, cursor.charFormat().fontWeight());
}

}  // namespace
}  // namespace yunjian
