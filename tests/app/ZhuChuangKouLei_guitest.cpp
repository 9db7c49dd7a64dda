// The real main window driven through its operations, its tab strip and key
// events sent to the documents' editors, over a configuration file in a
// temporary folder and with scripted message boxes and file dialogs.
#include "platform/gui/QtText.h"
#include "app/CommandIds.h"
#include "app/gui/StatusColumnsBar.h"
#include "app/gui/YouJiBiaoQianCaiChanLei.h"
#include "app/gui/ZhuChuangKouLei.h"
#include "documents/gui/JiShiBenWenDang.h"
#include "documents/gui/QiYunXuanZeGa2.h"
#include "editor/gui/QiYunHuoHuaBianJiKuang1.h"
#include "platform/DisplayScale.h"
#include "settings/AppConfig.h"
#include "app/MainWindowTestSupport.h"
#include "support/ScriptedModalUi.h"
#include "support/TestSupport.h"
#include "util/TextUtil.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QUrl>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace yunjian {
namespace {

namespace fs = std::filesystem;
using test::hexBytes;
using test::readAll;
using test::AsUnprivileged;
using test::flush;
using test::key;
using test::typeText;
using test::u16;

// Sends a left-button press and release at (3, 3) straight to the widget, without moving a real
// pointer. The tab buttons switch the current document on this pair of events.
void click(QWidget* w) {
    const QPoint at(3, 3);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Adds helpers over the shared fixture, whose dir_, modal_, configFile_ and start() the tests use
// for the temporary folder, the scripted dialogs, the configuration file and new windows.
class MainWindowTest : public test::MainWindowFixture {
protected:
    // Writes the bytes to a file of that name in the temporary folder and returns its path as
    // UTF-16, the form the window's open calls take.
    std::u16string write(const std::string& name, const std::string& bytes) { return u16(dir_.write(name, bytes)); }

    // Returns null when the window has no current document, so callers that dereference it rely on
    // a document being shown.
    static QiYunHuoHuaBianJiKuang1* editorOf(ZhuChuangKouLei& w) {
        JiShiBenWenDang* doc = w.currentDocument();
        return doc ? doc->editor() : nullptr;
    }
    // Status columns by index: 0 position, 1 state, 2 line breaks, 3 size, 4 lines, 5 encoding and
    // 6 other, following the main column definition.
    static QString column(ZhuChuangKouLei& w, int i) { return w.statusBar().columnText(i); }
    static QString caption(ZhuChuangKouLei& w, int i) { return w.tabStrip().tabCaption(i); }
};

// Each case starts a fresh window with the given command-line paths. A folder is skipped. A path
// with no file behind it still gets a tab named after it.
TEST_F(MainWindowTest, StartsWithANewPageTheGivenFilesOrNothing) {
    const std::u16string a = write("a.txt", "alpha");
    const std::u16string b = write("b.ini", "beta");
    const std::u16string folder = u16(dir_.path());
    const std::u16string missing = u16(dir_.file("missing.txt"));
    struct Case {
        const char* name;
        std::vector<std::u16string> files;
        std::vector<QString> captions;
        int current;
        const char16_t* text;  // of the current document
    };
    const Case cases[] = {
        {"no arguments", {}, {"新页1"}, 0, u""},
        {"two files", {a, b}, {"a.txt", "b.ini"}, 0, u"alpha"},
        {"a folder only: the new page", {folder}, {"新页1"}, 0, u""},
        {"a name where no file is yet: a page for it", {missing}, {"missing.txt"}, 0, u""},
        {"a folder first: the first file opened is shown", {folder, b}, {"b.ini"}, 0, u"beta"},
    };
    // A folder followed by b.ini opens no page for the folder, so b.ini takes index 0 and no new
    // page is added beside it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = start(c.files);
        ASSERT_EQ(w->documents().size(), c.captions.size());
        ASSERT_EQ(w->tabStrip().tabCount(), static_cast<int>(c.captions.size()));
        for (size_t i = 0; i < c.captions.size(); ++i) EXPECT_EQ(caption(*w, static_cast<int>(i)), c.captions[i]);
        EXPECT_EQ(w->currentIndex(), c.current);
        if (c.text) {
            EXPECT_EQ(editorOf(*w)->getText(), c.text);
            EXPECT_TRUE(editorOf(*w)->isVisible());
            // The shown first document is read at start, so it is Clean rather than NotLoaded.
            EXPECT_EQ(w->currentDocument()->state(), JiShiBenWenDang::Clean);
        }
        EXPECT_EQ(w->windowTitle(), QStringLiteral("栖云·云笺 v1.9.0.0"));
    }
}

TEST_F(MainWindowTest, DocumentCommandsWithoutADocumentTouchNothing) {
    // Every start shows a document; before the window-created sequence
    // there is none.
    const ZhuChuangKouLei::Folders folders{u16(dir_.path()) + u"/", configFile_};
    // Built directly rather than through start(), so the window has no documents and the current
    // index is -1.
    auto w = std::make_unique<ZhuChuangKouLei>(std::vector<std::u16string>{}, folders);
    ASSERT_TRUE(w->documents().empty());
    // Each document command is dispatched on the empty window. None of them may create a document,
    // move the index, show a message or ask for a save name.
    for (int id : {cmd::Close, cmd::CloseLeft, cmd::CloseRight, cmd::CloseOthers, cmd::Save, cmd::SaveAs,
                   cmd::Reread, cmd::RereadAnsi, cmd::RereadUtf8, cmd::RereadUtf16Le, cmd::RereadUtf16Be,
                   cmd::WordWrap, cmd::CopyPath, cmd::CountCharacters, cmd::EncodingUtf8Bom, cmd::LineBreakUnix,
                   cmd::InsertDate, cmd::EvaluateSelection, cmd::ViewInBrowser}) {
        SCOPED_TRACE(id);
        w->dispatchCommand(id);
        EXPECT_TRUE(w->documents().empty());
        EXPECT_EQ(w->currentIndex(), -1);
    }
    EXPECT_TRUE(modal_.ui().messages.empty());
    EXPECT_TRUE(modal_.ui().saveRequests.empty());
    // The application menu's commands still work.
    w->dispatchCommand(cmd::NewPage);
    ASSERT_EQ(w->documents().size(), 1u);
    // The first page of a window is numbered 1.
    EXPECT_EQ(caption(*w, 0), QStringLiteral("新页1"));
}

TEST_F(MainWindowTest, DroppedPathsOpenTheirFiles) {
    const std::u16string a = write("a.txt", "alpha");
    const std::u16string b = write("b.htm", "beta");
    const std::u16string folder = u16(dir_.path());
    const std::u16string pipe = u16(dir_.file("pipe"));
    // Creates a named pipe. The drop cases expect it and /dev/zero to be skipped like a folder, so
    // only a.txt opens from that drop.
    ASSERT_EQ(::mkfifo(dir_.file("pipe").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::vector<std::u16string> dropped;
        std::vector<QString> captions;
        QString current;
        bool pathsAsText = false;  // file managers add the paths as plain text
    };
    // The first dropped file takes over the untouched new page only when it is the first entry
    // dropped. After a folder, pipe or device, the new page stays, the files open in new tabs and
    // the current tab does not change.
    const Case cases[] = {
        {"two files then a folder: the first takes the untouched page and is shown", {a, b, folder},
         {"a.txt", "b.htm"}, "a.txt"},
        {"a folder first: the files open, the current tab stays", {folder, a, b}, {"新页1", "a.txt", "b.htm"},
         "新页1"},
        {"only a folder opens nothing", {folder}, {"新页1"}, "新页1"},
        {"paths also given as text", {a}, {"a.txt"}, "a.txt", true},
        {"a pipe and a device are skipped like folders", {pipe, u"/dev/zero", a}, {"新页1", "a.txt"}, "新页1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = start({});
        QMimeData mime;
        QList<QUrl> urls;
        // Each path becomes a local-file URL, which is how a file manager's drag carries it.
        for (const std::u16string& path : c.dropped) urls.push_back(QUrl::fromLocalFile(qStringFromU16(path)));
        mime.setUrls(urls);
        if (c.pathsAsText) mime.setText(qStringFromU16(a));
        // As the window system delivers a drop: the drag enters the widget
        // under the pointer, the editor, and the drop goes to whoever
        // accepted the drag.
        QWidget* under = editorOf(*w)->viewport();
        // The enter event has to be accepted, since a drag that is not accepted on entering never
        // gets its drop.
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(under, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(under, &drop);
        ASSERT_EQ(w->tabStrip().tabCount(), static_cast<int>(c.captions.size()));
        for (size_t i = 0; i < c.captions.size(); ++i) EXPECT_EQ(caption(*w, static_cast<int>(i)), c.captions[i]);
        EXPECT_EQ(caption(*w, w->currentIndex()), c.current);
        EXPECT_TRUE(editorOf(*w)->isVisible());
        EXPECT_EQ(editorOf(*w)->getText().find(u"/"), std::u16string::npos) << "no path went into the text";
    }

    // Dragged text still goes into the editor.
    auto w = start({});
    // Text without URLs goes through the editor's own drop handling: it is inserted and no
    // document opens.
    QMimeData text;
    text.setText(QStringLiteral("dragged"));
    QWidget* under = editorOf(*w)->viewport();
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(under, &enter);
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(under, &drop);
    EXPECT_EQ(editorOf(*w)->getText(), u"dragged");
    EXPECT_EQ(w->documents().size(), 1u);
}

TEST_F(MainWindowTest, OpeningAnOpenFileAgain) {
    const fs::path file = dir_.write("a.txt", "v1");
    const std::u16string a = u16(file);
    auto w = start({a});
    JiShiBenWenDang& doc = *w->currentDocument();

    // Clean: read again from disk, no second tab.
    dir_.write("a.txt", "v2");
    // Opening a path that is already open reuses its tab and reads the file from disk again.
    w->openPathList({a});
    ASSERT_EQ(w->documents().size(), 1u);
    EXPECT_EQ(doc.editor()->getText(), u"v2");

    // Modified without automatic saving: the edits are dropped.
    typeText(doc.editor(), "x");
    w->openPathList({a});
    EXPECT_EQ(doc.editor()->getText(), u"v2");
    EXPECT_EQ(caption(*w, 0), QStringLiteral("a.txt"));
    EXPECT_EQ(readAll(file), "v2");

    // Modified with automatic saving: the edits are written first.
    w->dispatchCommand(cmd::AutoSaveOnReopen);
    typeText(doc.editor(), "y");
    w->openPathList({a});
    // The caret is at the start after the re-read, so y lands before v2. The save writes yv2
    // before the file is read back.
    EXPECT_EQ(readAll(file), "yv2");
    EXPECT_EQ(doc.editor()->getText(), u"yv2");
    EXPECT_EQ(caption(*w, 0), QStringLiteral("a.txt"));
    EXPECT_EQ(doc.state(), JiShiBenWenDang::Clean);

    // A touched new page is not taken over.
    w->dispatchCommand(cmd::NewPage);
    typeText(editorOf(*w), "z");
    const std::u16string b = write("b.txt", "b");
    w->openPathList({b});
    ASSERT_EQ(w->documents().size(), 3u);
    EXPECT_EQ(caption(*w, 1), QStringLiteral("*新页2"));
    EXPECT_EQ(caption(*w, 2), QStringLiteral("b.txt"));
    // The newly opened b.txt becomes current, after the marked page.
    EXPECT_EQ(w->currentIndex(), 2);
}

TEST_F(MainWindowTest, DocumentMenuCommandsActOnTheCurrentDocument) {
    // These are the bytes of the GBK case in StatusBarDescribesEncodingAndLineBreaks, whose text
    // is 中文\r\nab. Its 6 characters count the line break as two.
    const std::u16string a = write("a.txt", hexBytes("D6 D0 CE C4 0D 0A 61 62"));
    const std::u16string b = write("b.txt", "b");
    auto w = start({a, b});
    auto& ui = modal_.ui();

    w->dispatchCommand(cmd::CountCharacters);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, QStringLiteral("全文字数：6"));
    EXPECT_EQ(ui.messages[0].caption, QStringLiteral("信息:"));

    w->dispatchCommand(cmd::CopyPath);
    // CopyPath puts the current document's full path on the clipboard.
    EXPECT_EQ(QApplication::clipboard()->text(), qStringFromU16(a));

    // Wrapping belongs to each editor; the check mark follows the tab shown.
    ASSERT_TRUE(w->menu().isTicked(cmd::WordWrap));
    w->dispatchCommand(cmd::WordWrap);
    EXPECT_FALSE(w->menu().isTicked(cmd::WordWrap));
    // wrapMode uses Scintilla's values: 0 for no wrapping and 2 for wrapping at any character.
    EXPECT_EQ(static_cast<int>(editorOf(*w)->wrapMode()), 0);
    // Switching to b.txt shows its editor, which still wraps, and the menu's tick follows it.
    click(w->tabStrip().tabButton(1));
    EXPECT_TRUE(w->menu().isTicked(cmd::WordWrap));
    EXPECT_EQ(static_cast<int>(editorOf(*w)->wrapMode()), 2);
    click(w->tabStrip().tabButton(0));
    EXPECT_FALSE(w->menu().isTicked(cmd::WordWrap));
}

// Wrapping a very long text at any character would make its first display
// very slow, so loading switches it off above 10485760 characters.
TEST_F(MainWindowTest, VeryLongTextsLoadWithoutWrapping) {
    struct Case {
        const char* name;
        size_t characters;
        bool wraps;
    };
    const Case cases[] = {
        {"exactly the limit", 10485760, true},
        {"one character more", 10485761, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        text.reserve(c.characters);
        while (text.size() + 100 <= c.characters) text.append(std::string(99, 'a')).push_back('\n');
        text.append(c.characters - text.size(), 'b');
        const std::u16string path = write("long.txt", text);
        auto w = start({path});
        ASSERT_EQ(w->documents().size(), 1u);
        EXPECT_EQ(editorOf(*w)->getTextLength(), static_cast<long>(c.characters));
        EXPECT_EQ(static_cast<int>(editorOf(*w)->wrapMode()), c.wraps ? 2 : 0);
        // The menu's tick mirrors the wrap mode chosen at load.
        EXPECT_EQ(w->menu().isTicked(cmd::WordWrap), c.wraps);
    }
}

TEST_F(MainWindowTest, ATabNeverShownIsNeverRead) {
    const std::u16string a = write("a.txt", "first");
    const std::u16string b = write("b.txt", "as opened");
    auto w = start({a, b});
    JiShiBenWenDang& second = *w->documents()[1];
    EXPECT_EQ(second.state(), JiShiBenWenDang::NotLoaded);
    // readMillis stays -1 until the file has been read.
    EXPECT_EQ(second.readMillis(), -1);
    EXPECT_EQ(second.editor()->getTextLength(), 0);
    EXPECT_FALSE(second.editor()->isVisible());

    // The file is read when its tab is first clicked, so a change made on
    // disk in between is what the tab shows.
    dir_.write("b.txt", "changed on disk");
    click(w->tabStrip().tabButton(1));
    flush(*w);
    EXPECT_EQ(w->currentIndex(), 1);
    EXPECT_EQ(second.state(), JiShiBenWenDang::Clean);
    EXPECT_GE(second.readMillis(), 0);
    EXPECT_EQ(second.editor()->getText(), u"changed on disk");
    EXPECT_TRUE(second.editor()->isVisible());
    // Only the current document's editor is visible, so switching tabs hides the first one's
    // editor.
    EXPECT_FALSE(w->documents()[0]->editor()->isVisible());

    // Showing it again does not read it again.
    dir_.write("b.txt", "third version");
    click(w->tabStrip().tabButton(0));
    click(w->tabStrip().tabButton(1));
    EXPECT_EQ(second.editor()->getText(), u"changed on disk");
}

TEST_F(MainWindowTest, TypingMarksTheTabAndStatusModifiedAndUndoClearsBoth) {
    const std::u16string a = write("a.txt", "abc");
    auto w = start({a});
    QiYunHuoHuaBianJiKuang1* editor = editorOf(*w);
    EXPECT_EQ(caption(*w, 0), QStringLiteral("a.txt"));
    EXPECT_EQ(column(*w, 1), QStringLiteral("未修改"));

    typeText(editor, "x");
    flush(*w);
    EXPECT_EQ(editor->getText(), u"xabc");
    EXPECT_EQ(caption(*w, 0), QStringLiteral("*a.txt"));
    EXPECT_EQ(column(*w, 1), QStringLiteral("已修改"));
    // The caret sits after x, at offset 1, which is column 1 of the first line.
    EXPECT_EQ(column(*w, 0), QStringLiteral("位置1, 列位置1"));
    EXPECT_EQ(w->currentDocument()->state(), JiShiBenWenDang::Modified);

    // Ctrl+Z is sent with its control character, as a keyboard delivers it. Undoing back to the
    // saved text clears both the tab's mark and the state column.
    key(editor, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1A"));
    flush(*w);
    EXPECT_EQ(editor->getText(), u"abc");
    EXPECT_EQ(caption(*w, 0), QStringLiteral("a.txt"));
    EXPECT_EQ(column(*w, 1), QStringLiteral("未修改"));
    EXPECT_EQ(w->currentDocument()->state(), JiShiBenWenDang::Clean);
}

// However narrow the window, the line-break and encoding columns stay whole;
// the path gives way first, then size, lines, position and state.
TEST_F(MainWindowTest, NarrowWindowsKeepTheLineBreakAndEncodingColumns) {
    // A deep folder makes the path long enough that the other column cannot fit at the smaller
    // widths.
    const fs::path folder = dir_.path() / "a folder with a long name" / "and another one below it";
    fs::create_directories(folder);
    const std::u16string path = u16(folder / "file.txt");
    // A UTF-16 little-endian file with a BOM, so the encoding column reads UTF-16 BOM, a longer
    // text than most.
    std::ofstream(utf8FromUtf16(path), std::ios::binary) << hexBytes("FF FE 61 00 0D 00 0A 00");
    auto w = start({path});
    StatusColumnsBar& bar = w->statusBar();
    ASSERT_EQ(column(*w, 5), QStringLiteral("UTF-16 BOM"));
    // A column counts as whole when its rectangle is non-empty, lies inside the bar and is at
    // least as wide as its text in the bar's font.
    const auto whole = [&](int i) {
        const QRect r = bar.columnGeometry(i);
        return !r.isEmpty() && r.left() >= 0 && r.right() < bar.width() &&
               r.width() >= bar.fontMetrics().horizontalAdvance(column(*w, i));
    };
    struct Case {
        int width;
        std::vector<int> shown;  // the columns whose text is whole
        std::vector<int> gone;
    };
    // At 500, position, size and lines no longer need to be whole. At the narrowest, only line
    // breaks and encoding must be.
    const Case cases[] = {
        {1400, {0, 1, 2, 3, 4, 5}, {}},
        {800, {0, 1, 2, 3, 4, 5}, {6}},
        {500, {1, 2, 5}, {6}},
        {0, {2, 5}, {}},  // as narrow as the window goes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        w->resize(c.width, 600);
        flush(*w);
        // The window will not shrink to 0, so the narrowest case checks only that some width
        // remains.
        if (c.width == 0) {
            EXPECT_GT(w->width(), 0);
        } else {
            EXPECT_EQ(w->width(), c.width);
        }
        EXPECT_EQ(bar.width(), w->width());
        for (int i : c.shown) EXPECT_TRUE(whole(i)) << "column " << i;
        for (int i : c.gone) EXPECT_TRUE(bar.columnGeometry(i).isEmpty()) << "column " << i;
        // Typing still reaches the editor and the state column follows.
        typeText(editorOf(*w), "x");
        flush(*w);
        EXPECT_EQ(column(*w, 1), QStringLiteral("已修改"));
        // Turning the state into modified must not push line breaks or encoding out of the narrow
        // bar.
        EXPECT_TRUE(whole(2));
        EXPECT_TRUE(whole(5));
    }
}

TEST_F(MainWindowTest, StatusBarDescribesEncodingAndLineBreaks) {
    struct Case {
        const char* name;
        std::string bytes;
        QString lineBreaks;
        int eolMode;  // Scintilla's: 0 CR LF, 1 CR, 2 LF
        QString size;
        QString lines;
        QString encoding;
        int encodingItem;
        std::u16string text;
    };
    // Size counts the loaded text in UTF-8, not the file. 中文\r\nab takes 3 + 3 + 1 + 1 + 1 + 1 =
    // 10 bytes from an 8-byte file, and a\rb takes 3 from 8 bytes of UTF-16. A single CR LF gives
    // Win even after an LF, a text with no break is Win, and plain ASCII is reported as the ANSI
    // encoding gbk.
    const Case cases[] = {
        {"GBK, Win", hexBytes("D6 D0 CE C4 0D 0A 61 62"), "Win(\\r\\n)", 0, "10字节", "共2行", "gbk",
         cmd::EncodingAnsi, u"中文\r\nab"},
        {"UTF-8 with BOM, Unix", hexBytes("EF BB BF E4 B8 AD 0A"), "Unix(\\n)", 2, "4字节", "共2行", "UTF-8 BOM",
         cmd::EncodingUtf8Bom, u"中\n"},
        {"UTF-16LE with BOM, Mac", hexBytes("FF FE 61 00 0D 00 62 00"), "Mac(\\r)", 1, "3字节", "共2行",
         "UTF-16 BOM", cmd::EncodingUtf16LeBom, u"a\rb"},
        {"UTF-16LE without BOM", hexBytes("61 00 0D 00 0A 00 2D 4E"), "Win(\\r\\n)", 0, "6字节", "共2行", "UTF-16",
         cmd::EncodingUtf16Le, u"a\r\n中"},
        {"UTF-16BE with BOM", hexBytes("FE FF 00 61 00 0A"), "Unix(\\n)", 2, "2字节", "共2行", "UTF-16BE BOM",
         cmd::EncodingUtf16BeBom, u"a\n"},
        {"UTF-16BE without BOM, no line break", hexBytes("00 61 00 62"), "Win(\\r\\n)", 0, "2字节", "共1行",
         "UTF-16BE", cmd::EncodingUtf16Be, u"ab"},
        {"ASCII is ANSI; mixed with one CR LF", "a\nb\r\nc", "Win(\\r\\n)", 0, "6字节", "共3行", "gbk",
         cmd::EncodingAnsi, u"a\nb\r\nc"},
        {"UTF-8, LF and CR", "\xE4\xB8\xAD\nb\rc", "Unix(\\n)", 2, "7字节", "共3行", "UTF-8",
         cmd::EncodingUtf8, u"中\nb\rc"},
    };
    // n gives each case its own file name.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string path = write("f" + std::to_string(n++) + ".txt", c.bytes);
        auto w = start({path});
        QiYunHuoHuaBianJiKuang1* editor = editorOf(*w);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->getText(), c.text);
        EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_GETEOLMODE), c.eolMode);
        EXPECT_EQ(column(*w, 0), QStringLiteral("位置0, 列位置0"));
        EXPECT_EQ(column(*w, 1), QStringLiteral("未修改"));
        EXPECT_EQ(column(*w, 2), c.lineBreaks);
        EXPECT_EQ(column(*w, 3), c.size);
        EXPECT_EQ(column(*w, 4), c.lines);
        EXPECT_EQ(column(*w, 5), c.encoding);
        // The read and display times change from run to run, so only the column's frame and the
        // trailing path are checked.
        const QString other = column(*w, 6);
        EXPECT_TRUE(other.startsWith(QStringLiteral("读入 "))) << other.toStdString();
        EXPECT_TRUE(other.contains(QStringLiteral(", 显示 "))) << other.toStdString();
        EXPECT_TRUE(other.endsWith(QStringLiteral(", ") + qStringFromU16(path))) << other.toStdString();
        // The document menu's encoding and line-break items follow the file.
        for (int id : {cmd::EncodingAnsi, cmd::EncodingUtf8, cmd::EncodingUtf8Bom, cmd::EncodingUtf16Le,
                       cmd::EncodingUtf16LeBom, cmd::EncodingUtf16Be, cmd::EncodingUtf16BeBom})
            EXPECT_EQ(w->menu().isTicked(id), id == c.encodingItem) << id;
        // Maps Scintilla's end-of-line mode to the menu item that should be the only ticked one.
        const int styleItem = c.eolMode == 0 ? cmd::LineBreakWin : c.eolMode == 2 ? cmd::LineBreakUnix
                                                                                   : cmd::LineBreakMac;
        for (int id : {cmd::LineBreakWin, cmd::LineBreakUnix, cmd::LineBreakMac})
            EXPECT_EQ(w->menu().isTicked(id), id == styleItem) << id;
    }
}

TEST_F(MainWindowTest, NewPageShowsItsNameWithoutTimings) {
    auto w = start({});
    EXPECT_EQ(column(*w, 6), QStringLiteral("新页1"));
    // A new page starts as UTF-8, with an empty text that counts as one line.
    EXPECT_EQ(column(*w, 5), QStringLiteral("UTF-8"));
    EXPECT_EQ(column(*w, 3), QStringLiteral("0字节"));
    EXPECT_EQ(column(*w, 4), QStringLiteral("共1行"));
}

TEST_F(MainWindowTest, RereadInAnotherEncoding) {
    const std::u16string path = write("gbk.txt", hexBytes("D6 D0 CE C4"));
    auto w = start({path});
    JiShiBenWenDang& doc = *w->currentDocument();
    ASSERT_EQ(doc.encodingName(), u"gbk");
    struct Step {
        int command;
        const char16_t* name;
        QString column;
        int checkedItem;
    };
    // Reread detects the encoding again and reports gbk, while RereadAnsi names the ANSI code page
    // GBK. Both tick the ANSI item.
    const Step steps[] = {
        {cmd::RereadUtf8, u"UTF-8", "UTF-8", cmd::EncodingUtf8},
        {cmd::Reread, u"gbk", "gbk", cmd::EncodingAnsi},
        {cmd::RereadAnsi, u"GBK", "GBK", cmd::EncodingAnsi},
        {cmd::RereadUtf16Le, u"UTF-16LE", "UTF-16LE", cmd::EncodingUtf16Le},
        {cmd::RereadUtf16Be, u"UTF-16BE", "UTF-16BE", cmd::EncodingUtf16Be},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.command);
        typeText(doc.editor(), "x");  // a re-read drops unsaved edits
        ASSERT_EQ(doc.state(), JiShiBenWenDang::Modified);
        w->dispatchCommand(s.command);
        EXPECT_EQ(doc.encodingName(), s.name);
        EXPECT_EQ(column(*w, 5), s.column);
        EXPECT_TRUE(w->menu().isTicked(s.checkedItem));
        EXPECT_EQ(doc.state(), JiShiBenWenDang::Clean);
        EXPECT_EQ(caption(*w, 0), QStringLiteral("gbk.txt"));
        // The text is checked only for the ANSI readings, whose decoding matches the bytes on
        // disk.
        if (s.checkedItem == cmd::EncodingAnsi) {
            EXPECT_EQ(doc.editor()->getText(), u"中文");
        }
        EXPECT_FALSE(doc.editor()->SendScintilla(QsciScintillaBase::SCI_CANUNDO)) << "the undo history is emptied";
    }
    EXPECT_EQ(readAll(dir_.file("gbk.txt")), hexBytes("D6 D0 CE C4")) << "re-reading never writes";
}

TEST_F(MainWindowTest, F5ReadsTheFileAgainAndKeepsTheCaret) {
    const std::u16string path = write("lines.txt", "line1\nline2\nline3");
    auto w = start({path});
    QiYunHuoHuaBianJiKuang1* editor = editorOf(*w);
    // Offset 8 is on the second line, after li, since line1 and its newline take 6. Typing x moves
    // the caret to 9.
    editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 8);
    typeText(editor, "x");
    ASSERT_EQ(caption(*w, 0), QStringLiteral("*lines.txt"));
    dir_.write("lines.txt", "LINE1\nLINE2\nLINE3");

    key(editor, Qt::Key_F5);
    flush(*w);
    EXPECT_EQ(editor->getText(), u"LINE1\nLINE2\nLINE3");
    // The caret keeps offset 9 across the re-read. On LINE1\nLINE2 that is column 9 - 6 = 3 of the
    // second line, as the position column shows.
    EXPECT_EQ(editor->currentPos(), 9);
    EXPECT_TRUE(editor->selectionEmpty());
    EXPECT_EQ(caption(*w, 0), QStringLiteral("lines.txt"));
    EXPECT_EQ(column(*w, 1), QStringLiteral("未修改"));
    EXPECT_EQ(column(*w, 0), QStringLiteral("位置9, 列位置3"));
}

TEST_F(MainWindowTest, CommandKeysReleasedInTheEditor) {
    const std::u16string a = write("a.txt", "aaa");
    const std::u16string b = write("b.txt", "bbb");
    auto w = start({a, b});
    struct Row {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        std::optional<bool> handled;  // unset: the editor is gone afterwards
        int documentsAfter;
        QString currentCaption;
        const char16_t* currentText;
    };
    const Row rows[] = {
        {"Ctrl+N opens a new page", Qt::Key_N, Qt::ControlModifier, "\x0E", true, 3, "新页3", u""},
        {"Ctrl+F4 closes the current document", Qt::Key_F4, Qt::ControlModifier, "", std::nullopt, 2, "b.txt",
         u"bbb"},
        {"F4 is find previous", Qt::Key_F4, Qt::NoModifier, "", true, 2, "b.txt", u"bbb"},
        {"Shift+F4 is find previous too", Qt::Key_F4, Qt::ShiftModifier, "", true, 2, "b.txt", u"bbb"},
        {"Ctrl+Q runs nothing and is handled", Qt::Key_Q, Qt::ControlModifier, "\x11", true, 2, "b.txt", u"bbb"},
        {"Q is not handled", Qt::Key_Q, Qt::NoModifier, "q", false, 2, "*b.txt", u"qbbb"},
        {"Ctrl+Shift+N opens ten pages", Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier, "", true, 12, "新页3",
         u""},
    };
    // The rows run in order on one window, each starting where the previous left it. Ctrl+N adds
    // 新页3 beside a.txt and b.txt. Ctrl+F4 closes it so b.txt is current. q lands in b.txt.
    // Ctrl+Shift+N then raises the count from 2 to 12.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QiYunHuoHuaBianJiKuang1* editor = editorOf(*w);
        ASSERT_NE(editor, nullptr);
        std::optional<bool> handled;
        // Connected after the document's own handler, so it sees its answer.
        const auto connection = QObject::connect(editor, &QiYunHuoHuaBianJiKuang1::keyReleased,
                                                 [&handled](int, int, bool* h) { handled = *h; });
        key(editor, r.key, r.mods, r.text);
        flush(*w);
        // The slot captures this iteration's handled by reference, so it is disconnected before
        // that variable goes out of scope.
        QObject::disconnect(connection);
        // The Ctrl+F4 row leaves handled unchecked, because its editor is closed by the time the
        // release arrives.
        if (r.handled) {
            EXPECT_EQ(handled, r.handled);
        }
        EXPECT_EQ(w->documents().size(), static_cast<size_t>(r.documentsAfter));
        EXPECT_EQ(caption(*w, w->currentIndex()), r.currentCaption);
        EXPECT_EQ(editorOf(*w)->getText(), r.currentText);
    }
}

TEST_F(MainWindowTest, ControlCharactersDoNotChangeACleanDocument) {
    auto w = start({});
    QiYunHuoHuaBianJiKuang1* editor = editorOf(*w);
    // A control character that arrives while a key is down, as a Ctrl
    // combination's character does: the key goes down, the character is
    // committed, the key comes up.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier, QStringLiteral("\x02"));
    QApplication::sendEvent(editor, &press);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("\x02"));
    QApplication::sendEvent(editor, &commit);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_B, Qt::ControlModifier, QStringLiteral("\x02"));
    QApplication::sendEvent(editor, &release);
    flush(*w);
    // The control character is not inserted, and the page stays clean with an unmarked caption.
    EXPECT_EQ(editor->getText(), u"");
    EXPECT_EQ(w->currentDocument()->state(), JiShiBenWenDang::Clean);
    EXPECT_EQ(caption(*w, 0), QStringLiteral("新页1"));

    // A tab on its own becomes one space, and that is an edit.
    key(editor, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    flush(*w);
    EXPECT_EQ(editor->getText(), u" ");
    EXPECT_EQ(w->currentDocument()->state(), JiShiBenWenDang::Modified);
    EXPECT_EQ(caption(*w, 0), QStringLiteral("*新页1"));
}

TEST_F(MainWindowTest, MoreRowsOfTabsMoveTheEditorDownAndBackUp) {
    auto w = start({});
    // The strip's height with one row of tabs is the base the later heights are compared to.
    const int oneRow = w->tabStrip().stripHeight();
    ASSERT_GT(oneRow, 0);
    // The editor fills the full window width between the tab strip and the status bar, so it must
    // follow every change in the strip's height.
    auto expectEditorUnderStrip = [&] {
        const QRect r = editorOf(*w)->geometry();
        EXPECT_EQ(r.top(), w->tabStrip().stripHeight());
        EXPECT_EQ(r.width(), w->width());
        EXPECT_EQ(r.bottom() + 1, w->height() - w->statusBar().height());
    };
    expectEditorUnderStrip();

    // Two rounds of TenNewPages add 20 pages to the first, 21 in all.
    w->dispatchCommand(cmd::TenNewPages);
    w->dispatchCommand(cmd::TenNewPages);
    flush(*w);
    ASSERT_EQ(w->documents().size(), 21u);
    EXPECT_GE(w->tabStrip().stripHeight(), oneRow + 27) << "21 tabs do not fit into one row";
    expectEditorUnderStrip();

    // CloseAll leaves one fresh page, numbered 1 again, and the strip returns to one row.
    w->dispatchCommand(cmd::CloseAll);
    flush(*w);
    ASSERT_EQ(w->documents().size(), 1u);
    EXPECT_EQ(caption(*w, 0), QStringLiteral("新页1"));
    EXPECT_EQ(w->tabStrip().stripHeight(), oneRow);
    expectEditorUnderStrip();
}

TEST_F(MainWindowTest, OptionsAreWrittenAtOnceAndReadAtTheNextStart) {
    // Reads the key straight from the configuration file each time, so each check shows the option
    // was written as soon as it changed, not at exit.
    auto stored = [&](const char16_t* key) {
        QiYunPeiZhiLei file;
        file.Open(configFile_);
        return file.GetValue(u"主界面", key);
    };
    {
        auto w = start({});
        YouJiBiaoQianCaiChanLei& menu = w->menu();
        EXPECT_TRUE(menu.isTicked(cmd::EvaluateOnEnter));
        EXPECT_FALSE(menu.isDisabled(cmd::EnterAtLineEndNoBreak));
        EXPECT_FALSE(menu.isDisabled(cmd::CtrlEnterNoEvaluate));

        // Switching evaluate-on-Enter off disables the two Enter options that depend on it, and
        // the stored value follows at once.
        w->dispatchCommand(cmd::EvaluateOnEnter);
        EXPECT_FALSE(menu.isTicked(cmd::EvaluateOnEnter));
        EXPECT_TRUE(menu.isDisabled(cmd::EnterAtLineEndNoBreak));
        EXPECT_TRUE(menu.isDisabled(cmd::CtrlEnterNoEvaluate));
        EXPECT_EQ(stored(u"菜单回车运算"), u"假");

        w->dispatchCommand(cmd::AlwaysOnTop);
        // Changing the stays-on-top flag must leave the window shown.
        EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(stored(u"菜单总在最前"), u"真");

        w->dispatchCommand(cmd::AutoSaveOnReopen);
        w->dispatchCommand(cmd::AskSaveOnClose);
        EXPECT_EQ(stored(u"菜单重复打开时自动保存"), u"真");
        EXPECT_EQ(stored(u"菜单关闭时询问是否保存"), u"假");

        // The window's size is saved by the time it closes and is restored at the next start.
        w->resize(900, 600);
        w->close();
    }

    // Reopening the shared configuration makes the next window read what the first one wrote.
    appConfig().Open(configFile_);
    auto w = start({});
    YouJiBiaoQianCaiChanLei& menu = w->menu();
    EXPECT_TRUE(menu.isTicked(cmd::AlwaysOnTop));
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(menu.isTicked(cmd::EvaluateOnEnter));
    EXPECT_TRUE(menu.isDisabled(cmd::EnterAtLineEndNoBreak));
    EXPECT_TRUE(menu.isDisabled(cmd::CtrlEnterNoEvaluate));
    EXPECT_TRUE(menu.isTicked(cmd::AutoSaveOnReopen));
    EXPECT_FALSE(menu.isTicked(cmd::AskSaveOnClose));
    EXPECT_TRUE(menu.isTicked(cmd::EvaluateOnEquals)) << "untouched options keep their defaults";
    EXPECT_EQ(w->size(), QSize(900, 600));

    // Switching always-on-top off again takes the window off the top.
    w->dispatchCommand(cmd::AlwaysOnTop);
    EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(stored(u"菜单总在最前"), u"假");
}

// A file that exists but cannot be read must not become an empty page that
// a save would write over the file.
TEST_F(MainWindowTest, UnreadableFileStaysNotLoadedBehindAReadOnlyEditor) {
    const fs::path file = dir_.write("secret.txt", "keep me");
    // The file loses all its rights while the folder keeps execute for others, so an unprivileged
    // process can reach the file but not read it.
    fs::permissions(file, fs::perms::none);
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::others_exec);
    // The settings stay writable for the unprivileged user, so the only
    // message is about the file.
    test::TempDir settings;
    fs::permissions(settings.path(), fs::perms::all);
    appConfig().Open(u16(settings.file("软件配置.ini")));
    const std::u16string path = u16(file);
    auto w = start({});
    {
        // The guard drops the process's rights only for the open. A process that cannot drop them,
        // and so could still read the file, skips the test.
        AsUnprivileged guard;
        if (!guard.unprivileged()) {
            GTEST_SKIP() << "cannot take the rights away from this process";
        }
        w->openPathList({path});
    }
    JiShiBenWenDang& doc = *w->currentDocument();
    EXPECT_EQ(doc.path(), path);
    // A failed read leaves the document NotLoaded with its path kept, so the tab still stands for
    // the file.
    EXPECT_EQ(doc.state(), JiShiBenWenDang::NotLoaded);
    ASSERT_EQ(modal_.ui().messages.size(), 1u);
    const MessageRequest& shown = modal_.ui().messages[0];
    EXPECT_TRUE(shown.text.startsWith(QStringLiteral("读取失败：") + qStringFromU16(path))) << shown.text.toStdString();
    EXPECT_GT(shown.text.size(), QStringLiteral("读取失败：").size() + qStringFromU16(path).size()) << "a reason follows";
    EXPECT_EQ(shown.caption, QStringLiteral("信息:"));
    EXPECT_EQ(column(*w, 1), QStringLiteral("未加载"));

    QiYunHuoHuaBianJiKuang1* editor = doc.editor();
    // The editor is read-only, so typing changes nothing and the state stays NotLoaded.
    EXPECT_TRUE(editor->readOnly());
    typeText(editor, "oops");
    EXPECT_EQ(editor->getText(), u"");
    EXPECT_EQ(doc.state(), JiShiBenWenDang::NotLoaded);
    // Neither the Save command nor Ctrl+S asks for a file name for a NotLoaded document.
    w->dispatchCommand(cmd::Save);
    key(editor, Qt::Key_S, Qt::ControlModifier, QStringLiteral("\x13"));
    EXPECT_TRUE(modal_.ui().saveRequests.empty());

    // Closing the window asks nothing and leaves the file alone.
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(modal_.ui().messages.size(), 1u);
    // The owner's rights come back before the file is read back to check its contents.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readAll(file), "keep me");
}

TEST_F(MainWindowTest, AFileReadableAgainLoadsAtTheNextTry) {
    const fs::path file = dir_.write("later.txt", "readable now");
    fs::permissions(file, fs::perms::none);
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::others_exec);
    auto w = start({});
    {
        AsUnprivileged guard;
        if (!guard.unprivileged()) {
            GTEST_SKIP() << "cannot take the rights away from this process";
        }
        w->openPathList({u16(file)});
    }
    JiShiBenWenDang& doc = *w->currentDocument();
    ASSERT_EQ(doc.state(), JiShiBenWenDang::NotLoaded);
    // Restoring read access is enough. F5 reads the file, lifts read-only and lets the next edit
    // mark the document modified.
    fs::permissions(file, fs::perms::owner_read | fs::perms::others_read);
    key(doc.editor(), Qt::Key_F5);
    EXPECT_EQ(doc.state(), JiShiBenWenDang::Clean);
    EXPECT_EQ(doc.editor()->getText(), u"readable now");
    EXPECT_FALSE(doc.editor()->readOnly());
    EXPECT_EQ(column(*w, 1), QStringLiteral("未修改"));
    typeText(doc.editor(), "x");
    EXPECT_EQ(doc.state(), JiShiBenWenDang::Modified);
}

// A re-read that cannot read the file keeps what the editor holds.
TEST_F(MainWindowTest, FailedRereadKeepsTheEditsAndTheState) {
    const fs::path file = dir_.write("notes.txt", "on disk");
    // The folder keeps execute for others so the unprivileged process can reach the file. Only the
    // file's own rights are taken away, and only after it has been read and edited.
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::others_exec);
    auto w = start({u16(file)});
    JiShiBenWenDang& doc = *w->currentDocument();
    const std::u16string encoding = doc.encodingName();
    typeText(doc.editor(), "my ");
    ASSERT_EQ(doc.state(), JiShiBenWenDang::Modified);
    fs::permissions(file, fs::perms::none);
    {
        AsUnprivileged guard;
        if (!guard.unprivileged()) {
            GTEST_SKIP() << "cannot take the rights away from this process";
        }
        key(doc.editor(), Qt::Key_F5);
    }
    ASSERT_EQ(modal_.ui().messages.size(), 1u);
    EXPECT_TRUE(modal_.ui().messages[0].text.startsWith(QStringLiteral("读取失败：")));
    // The editor still holds my before the old contents, and the state, encoding and marked
    // caption are unchanged.
    EXPECT_EQ(doc.editor()->getText(), u"my on disk");
    EXPECT_EQ(doc.state(), JiShiBenWenDang::Modified);
    EXPECT_EQ(doc.encodingName(), encoding);
    EXPECT_FALSE(doc.editor()->readOnly());
    EXPECT_EQ(caption(*w, 0), QStringLiteral("*notes.txt"));
    EXPECT_EQ(column(*w, 1), QStringLiteral("已修改"));
}

TEST_F(MainWindowTest, ClosingAModifiedDocumentAsks) {
    const QString prompt = QStringLiteral("即将关闭的文档【a.txt】已修改，是否保存？");
    const QString cancelNote = QStringLiteral("\r\n\r\n单击 [取消] 按钮的话关闭动作全部取消");
    const fs::path file = dir_.write("a.txt", "abc");
    auto w = start({u16(file)});
    auto& ui = modal_.ui();

    // Closing the window: Cancel keeps the window and the document.
    typeText(editorOf(*w), "1");
    ui.messageAnswers = {MessageAnswer::Cancel};
    // close() returns false when the close is refused.
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, prompt + cancelNote);
    EXPECT_EQ(ui.messages[0].caption, QStringLiteral("关闭文档"));
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNoCancel);
    EXPECT_EQ(ui.messages[0].defaultAnswer, MessageAnswer::Yes);
    ASSERT_EQ(w->documents().size(), 1u);
    EXPECT_EQ(w->currentDocument()->state(), JiShiBenWenDang::Modified);
    EXPECT_EQ(readAll(file), "abc");

    // The close command asks Yes or No. Escape or the close button (Cancel)
    // answers neither: the tab stays, edits and all.
    ui.messageAnswers = {MessageAnswer::Cancel};
    w->dispatchCommand(cmd::Close);
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[1].text, prompt);
    EXPECT_EQ(ui.messages[1].buttons, MessageButtons::YesNo);
    EXPECT_EQ(ui.messages[1].defaultAnswer, MessageAnswer::Yes);
    ASSERT_EQ(w->documents().size(), 1u);
    EXPECT_EQ(editorOf(*w)->getText(), u"1abc");
    EXPECT_EQ(caption(*w, 0), QStringLiteral("*a.txt"));
    EXPECT_EQ(readAll(file), "abc");

    // No drops the edits.
    ui.messageAnswers = {MessageAnswer::No};
    w->dispatchCommand(cmd::Close);
    ASSERT_EQ(ui.messages.size(), 3u);
    ASSERT_EQ(w->documents().size(), 1u);
    // No closes the only tab without writing it, and a fresh new page takes its place.
    EXPECT_EQ(caption(*w, 0), QStringLiteral("新页1"));
    EXPECT_EQ(readAll(file), "abc");

    // Yes saves before the window closes.
    w->openPathList({u16(file)});
    typeText(editorOf(*w), "2");
    ui.messageAnswers = {MessageAnswer::Yes};
    EXPECT_TRUE(w->close());
    EXPECT_FALSE(w->isVisible());
    // Yes writes the edited text before close() returns true.
    EXPECT_EQ(readAll(file), "2abc");
}

TEST_F(MainWindowTest, ASaveThatFailsKeepsTheDocumentOpen) {
    auto w = start({});
    typeText(editorOf(*w), "unsaved");
    auto& ui = modal_.ui();
    // The chosen name is a folder: the save cannot write there.
    fs::create_directory(dir_.file("taken.txt"));
    // Yes answers the close prompt and Ok answers the failure message. The save dialog answers
    // with the folder's path.
    ui.messageAnswers = {MessageAnswer::Yes, MessageAnswer::Ok};
    ui.saveAnswers = {qStringFromU16(u16(dir_.file("taken.txt")))};
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(ui.saveRequests.size(), 1u);
    ASSERT_EQ(ui.messages.size(), 2u);
    // The failure message comes second, after the close prompt.
    EXPECT_TRUE(ui.messages[1].text.startsWith(QStringLiteral("保存失败："))) << ui.messages[1].text.toStdString();
    ASSERT_EQ(w->documents().size(), 1u);
    EXPECT_EQ(editorOf(*w)->getText(), u"unsaved");
    EXPECT_EQ(w->currentDocument()->state(), JiShiBenWenDang::Modified);

    // A cancelled save dialog keeps it open too.
    ui.messageAnswers = {MessageAnswer::Yes};
    // Only Yes is queued this time, and the save dialog gets no name. The tab stays, with its
    // text.
    w->dispatchCommand(cmd::Close);
    ASSERT_EQ(w->documents().size(), 1u);
    EXPECT_EQ(editorOf(*w)->getText(), u"unsaved");
}

}  // namespace
}  // namespace yunjian
