// The encoding, line-break and save commands on the real window: what each
// choice writes to disk, byte for byte, the question before characters the
// encoding cannot hold are lost, saving new pages and several tabs, and
// saves that cannot write.
#include "platform/gui/QtText.h"
#include "app/CommandIds.h"
#include "app/gui/StatusColumnsBar.h"
#include "app/gui/YouJiBiaoQianCaiChanLei.h"
#include "app/gui/ZhuChuangKouLei.h"
#include "documents/gui/JiShiBenWenDang.h"
#include "documents/gui/QiYunXuanZeGa2.h"
#include "editor/gui/QiYunHuoHuaBianJiKuang1.h"
#include "platform/DisplayScale.h"
#include "platform/FileSystem.h"
#include "platform/WriteFileBytes.h"
#include "settings/AppConfig.h"
#include "app/MainWindowTestSupport.h"
#include "support/ScriptedModalUi.h"
#include "support/TestSupport.h"
#include "util/TextUtil.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace yunjian {
namespace {

namespace fs = std::filesystem;
using test::hexBytes;
using test::readAll;
using test::AsUnprivileged;
using test::flush;
using test::typeText;
using test::u16;

constexpr int kEncodingIds[] = {cmd::EncodingAnsi,       cmd::EncodingUtf8,    cmd::EncodingUtf8Bom,
                                cmd::EncodingUtf16Le,    cmd::EncodingUtf16LeBom, cmd::EncodingUtf16Be,
                                cmd::EncodingUtf16BeBom};

// Fixture for the save tests: each test starts a real main window through start(), drives it by
// command ids, and answers its dialogs through modal_.ui(), whose queued answers are taken one per
// question and whose recorded requests are checked afterwards. Files live in the temporary folder
// dir_.
class SaveCommandsTest : public test::MainWindowFixture {
protected:
    // Puts bytes in the file as though the document had read them there,
    // so a save that writes nothing visibly leaves them, and no other
    // program's change is seen.
    void putUnderDocument(JiShiBenWenDang& doc, const fs::path& file, std::string_view bytes) {
        // Only the file name is used, so the helper expects a file directly in dir_. Writing first
        // and then recording the identity makes the document treat these bytes as what it read, so
        // the save raises no question about another program's change.
        dir_.write(file.filename().string(), bytes);
        FileIdentity identity;
        // The test expects queryIdentity to return 0 for an existing file; a failed ASSERT here
        // leaves only this helper, and the calling test goes on.
        ASSERT_EQ(queryIdentity(file.string(), identity), 0);
        doc.rememberFileIdentity(identity);
    }
    // Requires a current document; the window always has one in these tests because start() opens
    // a file or a new page.
    static QiYunHuoHuaBianJiKuang1& editorOf(ZhuChuangKouLei& w) { return *w.currentDocument()->editor(); }
    // Collects the ticked encoding items in the order of kEncodingIds, so comparing with a
    // one-element vector also proves that exactly one item is ticked.
    static std::vector<int> tickedEncodings(ZhuChuangKouLei& w) {
        std::vector<int> ticked;
        for (int id : kEncodingIds)
            if (w.menu().isTicked(id)) ticked.push_back(id);
        return ticked;
    }
};

// Runs all seven encoding items on the same two-line file and checks the exact bytes each save
// writes, the name the document reports afterwards and the menu tick.
TEST_F(SaveCommandsTest, EachEncodingChoiceWritesItsBytes) {
    // "a" CR LF "中文" read as UTF-8 without BOM; the tests run on code page 936.
    const std::string original = "a\r\n\xE4\xB8\xAD\xE6\x96\x87";
    // One encoding item, the bytes its save must write, and the encoding name the document reports
    // after that save.
    struct Case {
        int id;
        std::string bytes;
        const char16_t* nameAfterSave;
    };
    // The UTF-16 rows pass an explicit length because their bytes contain NULs, which would end a
    // plain C string early: for example, three 2-byte units for a, CR and LF plus two 2-byte units
    // for the Chinese text make 10 bytes, and the BOM adds 2, giving 12.
    const Case cases[] = {
        {cmd::EncodingAnsi, "a\r\n\xD6\xD0\xCE\xC4", u"GBK"},
        {cmd::EncodingUtf8, original, u"UTF-8"},
        {cmd::EncodingUtf8Bom, "\xEF\xBB\xBF" + original, u"UTF-8"},
        {cmd::EncodingUtf16Le, std::string("a\0\r\0\n\0\x2D\x4E\x87\x65", 10), u"UTF-16LE"},
        {cmd::EncodingUtf16LeBom, std::string("\xFF\xFE" "a\0\r\0\n\0\x2D\x4E\x87\x65", 12), u"UTF-16LE"},
        {cmd::EncodingUtf16Be, std::string("\0a\0\r\0\n\x4E\x2D\x65\x87", 10), u"UTF-16BE"},
        {cmd::EncodingUtf16BeBom, std::string("\xFE\xFF\0a\0\r\0\n\x4E\x2D\x65\x87", 12), u"UTF-16BE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The previous pass rewrote this file in another encoding, so each pass writes the UTF-8
        // original again before opening a fresh window.
        const fs::path file = dir_.write("enc.txt", original);
        auto w = start({u16(file)});
        JiShiBenWenDang& doc = *w->currentDocument();
        ASSERT_EQ(doc.state(), JiShiBenWenDang::Clean);
        // The ANSI items name the system code page in lower case, while after a save the document
        // reports it as GBK in upper case.
        EXPECT_EQ(w->menu().caption(cmd::EncodingAnsi), u"ANSI (gbk)");
        EXPECT_EQ(w->menu().caption(cmd::RereadAnsi), u"重新读入按 ANSI (gbk)");

        // The choice marks the document, on its tab as in the status bar;
        // the text and the file stay as they were until the save.
        w->dispatchCommand(c.id);
        // Choosing an encoding is an edit of its own: the file is only rewritten by Save, so the
        // document must be Modified to keep that choice from being dropped on close.
        EXPECT_EQ(doc.state(), JiShiBenWenDang::Modified) << "even when the choice equals the current encoding";
        EXPECT_EQ(tickedEncodings(*w), std::vector<int>{c.id});
        // A leading asterisk on the tab caption marks an unsaved document; status column 1 shows
        // the same state in words.
        EXPECT_EQ(w->tabStrip().tabCaption(0), QStringLiteral("*enc.txt"));
        EXPECT_EQ(w->statusBar().columnText(1), QStringLiteral("已修改"));
        EXPECT_EQ(readAll(file), original);

        w->dispatchCommand(cmd::Save);
        // flush lets the window handle the events queued by the save before the tab caption and
        // state are read.
        flush(*w);
        EXPECT_BYTES_EQ(readAll(file), c.bytes);
        EXPECT_EQ(doc.state(), JiShiBenWenDang::Clean);
        EXPECT_EQ(w->tabStrip().tabCaption(0), QStringLiteral("enc.txt"));
        // Both BOM and no-BOM items report the same name, so whether a BOM is written is held
        // apart from the encoding name.
        EXPECT_EQ(doc.encodingName(), c.nameAfterSave);
        EXPECT_EQ(tickedEncodings(*w), std::vector<int>{c.id}) << "the ANSI item stays ticked for GBK";
        // Every character of the text fits every listed encoding, so no question about lost
        // characters may appear.
        EXPECT_TRUE(modal_.ui().messages.empty());
        // The window is destroyed before the next pass writes enc.txt again and opens a new one.
        w.reset();
    }
}

// The encoding choice is not part of the editor's undo history, so undoing back to the editor's
// save point must not make the document Clean.
TEST_F(SaveCommandsTest, UndoingAnEditKeepsAnUnsavedEncodingChoice) {
    const fs::path file = dir_.write("u.txt", "ab");
    auto w = start({u16(file)});
    JiShiBenWenDang& doc = *w->currentDocument();
    w->dispatchCommand(cmd::EncodingUtf16BeBom);
    typeText(&editorOf(*w), "x");
    flush(*w);
    editorOf(*w).undo();
    flush(*w);
    EXPECT_EQ(doc.state(), JiShiBenWenDang::Modified) << "back at the save point, the choice is still unsaved";
    w->dispatchCommand(cmd::Save);
    flush(*w);
    // The BOM FE FF and then a and b as big-endian 2-byte units, 6 bytes in all; the explicit
    // length keeps the NULs.
    EXPECT_BYTES_EQ(readAll(file), std::string("\xFE\xFF\0a\0b", 6));
    EXPECT_EQ(doc.state(), JiShiBenWenDang::Clean);
    EXPECT_EQ(w->tabStrip().tabCaption(0), QStringLiteral("u.txt"));

    // After the save, returning to the save point makes it clean again.
    typeText(&editorOf(*w), "y");
    // Now both the text and the encoding choice are saved, so the editor's save point alone
    // decides the state.
    flush(*w);
    editorOf(*w).undo();
    flush(*w);
    EXPECT_EQ(doc.state(), JiShiBenWenDang::Clean);
}

// Text of plain ASCII characters has the same bytes in the code page as in UTF-8, so saving it as
// GBK or ANSI changes no byte; the name reported afterwards depends on how the encoding was
// chosen.
TEST_F(SaveCommandsTest, AsciiTextInTheCodePageIsWrittenAsItIs) {
    // Read as GBK, and chosen as ANSI: the bytes stay the same.
    const std::string ascii = "x\ty\r\n~z";
    struct Case {
        const char* name;
        const char16_t* encoding;
        // A zero command skips the menu, so the encoding set by chooseEncoding stays as it is.
        int command;  // 0: keep the encoding
        const char16_t* nameAfterSave;
    };
    const Case cases[] = {
        {"kept gbk", u"gbk", 0, u"gbk"},
        {"chosen ANSI", u"UTF-8", cmd::EncodingAnsi, u"GBK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir_.write("ascii.txt", ascii);
        auto w = start({u16(file)});
        JiShiBenWenDang& doc = *w->currentDocument();
        // Sets the document's encoding directly, without the menu and without a tick.
        doc.chooseEncoding({c.encoding, false});
        if (c.command) w->dispatchCommand(c.command);
        // Replaces the file with other bytes so that a save that wrote nothing would show as a
        // failure of the byte check below.
        putUnderDocument(doc, file, "old");
        // Across this file saveDocument returns 1 when the file was written, 2 when the user
        // cancelled or declined, and 0 when writing failed.
        EXPECT_EQ(w->saveDocument(doc, false, false, {}), 1);
        EXPECT_BYTES_EQ(readAll(file), ascii);
        // Kept lower-case gbk stays as given; the ANSI item reports GBK.
        EXPECT_EQ(doc.encodingName(), c.nameAfterSave);
    }
}

TEST_F(SaveCommandsTest, LineBreakChoicesConvertTheTextAndAreSaved) {
    struct Case {
        const char* name;
        std::string original;
        int id;
        // Besides the empty case, the expected bytes are the original with every break converted
        // to the chosen style.
        std::string saved;  // empty: nothing happens
    };
    const Case cases[] = {
        {"Win to Unix", "a\r\nb\r\nc", cmd::LineBreakUnix, "a\nb\nc"},
        {"Win to Mac", "a\r\nb\r\nc", cmd::LineBreakMac, "a\rb\rc"},
        {"Unix to Win", "a\nb\nc", cmd::LineBreakWin, "a\r\nb\r\nc"},
        {"Mac to Unix", "a\rb\rc", cmd::LineBreakUnix, "a\nb\nc"},
        {"same style, all breaks already of it", "a\nb\nc\n", cmd::LineBreakUnix, ""},
        // The style shown names one kind of a text's mixed breaks: choosing
        // it converts the others.
        {"same style, mixed breaks converted", "a\r\nb\nc\r\n", cmd::LineBreakWin, "a\r\nb\r\nc\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir_.write("lb.txt", c.original);
        auto w = start({u16(file)});
        JiShiBenWenDang& doc = *w->currentDocument();
        w->dispatchCommand(c.id);
        flush(*w);
        // In every case, including the one that changes nothing, exactly the chosen item is
        // ticked.
        for (int id : {cmd::LineBreakWin, cmd::LineBreakUnix, cmd::LineBreakMac})
            EXPECT_EQ(w->menu().isTicked(id), id == c.id) << id;
        // All breaks already in the chosen style: no edit is made, so the document stays Clean and
        // the editor text is the original.
        if (c.saved.empty()) {
            EXPECT_EQ(doc.state(), JiShiBenWenDang::Clean);
            EXPECT_EQ(utf8FromUtf16(editorOf(*w).getText()), c.original);
            continue;
        }
        EXPECT_EQ(doc.state(), JiShiBenWenDang::Modified);
        EXPECT_EQ(w->tabStrip().tabCaption(0), QStringLiteral("*lb.txt"));
        // The expectation uses the enum value as an offset from the Win item, so the three
        // line-break ids must follow the enum order, e.g. the Mac item is two above the Win item.
        EXPECT_EQ(static_cast<int>(doc.lineBreakStyle()), c.id - cmd::LineBreakWin);
        EXPECT_EQ(editorOf(*w).lineBreakStyle(), doc.lineBreakStyle());
        w->dispatchCommand(cmd::Save);
        flush(*w);
        EXPECT_BYTES_EQ(readAll(file), c.saved);
        EXPECT_EQ(doc.state(), JiShiBenWenDang::Clean);
        EXPECT_EQ(w->tabStrip().tabCaption(0), QStringLiteral("lb.txt"));
    }
}

// A document whose file could not be read holds an empty editor; marking it modified would let a
// later save write that empty text over the file.
TEST_F(SaveCommandsTest, UnreadDocumentIgnoresEncodingAndLineBreakChoices) {
    const fs::path file = dir_.write("locked.txt", "keep me");
    // Removing all permissions makes the file unreadable, and the folder is opened to others for
    // traversal only, so an unprivileged user can reach the file but not read it.
    fs::permissions(file, fs::perms::none);
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::others_exec);
    auto w = start({});
    {
        // Privileges are dropped only inside this block; a process that keeps them can read any
        // file, so the test is skipped.
        AsUnprivileged nobody;
        if (!nobody.unprivileged()) GTEST_SKIP() << "cannot drop privileges, so the file stays readable";
        // Ok answers the message about the failed read.
        modal_.ui().messageAnswers = {MessageAnswer::Ok};
        w->openPathList({u16(file)});
    }
    JiShiBenWenDang& doc = *w->currentDocument();
    ASSERT_EQ(doc.state(), JiShiBenWenDang::NotLoaded);
    // Marked modified, the empty editor would be written over the file.
    for (int id : {cmd::EncodingUtf16Le, cmd::LineBreakUnix}) w->dispatchCommand(id);
    EXPECT_EQ(doc.state(), JiShiBenWenDang::NotLoaded);
    w->dispatchCommand(cmd::SaveAll);
    w->dispatchCommand(cmd::Save);
    // Read permission is given back so readAll can check the file.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readAll(file), "keep me");
}

// Charsets other than the listed encoding items keep their names and are encoded through their own
// converters.
TEST_F(SaveCommandsTest, OtherCharsetsAreWrittenThroughTheirConverter) {
    struct Case {
        const char16_t* charset;
        std::string utf8;
        std::string bytes;
    };
    const Case cases[] = {
        {u"koi8-r", "\xD0\x9F\xD1\x80\xD0\xB8\n", "\xF0\xD2\xC9\n"},     // "При"
        {u"big5", "\xE4\xB8\xAD\xE6\x96\x87\n", "\xA4\xA4\xA4\xE5\n"},  // "中文"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8FromUtf16(c.charset));
        const fs::path file = dir_.write("cs.txt", c.utf8);
        auto w = start({u16(file)});
        JiShiBenWenDang& doc = *w->currentDocument();
        // As a detection of that charset would have left it.
        doc.chooseEncoding({c.charset, false});
        // No flush follows, so the bytes are expected on disk as soon as the Save command returns.
        w->dispatchCommand(cmd::Save);
        EXPECT_BYTES_EQ(readAll(file), c.bytes);
        EXPECT_EQ(doc.encodingName(), c.charset);
        EXPECT_TRUE(modal_.ui().messages.empty());
    }
}

TEST_F(SaveCommandsTest, CharactersTheEncodingCannotHoldAreWrittenOnlyAfterAsking) {
    // "a" LF "b😀c" LF "😀": the first emoji is on line 2; GBK has none.
    const std::string original = "a\nb\xF0\x9F\x98\x80" "c\n\xF0\x9F\x98\x80";
    struct Case {
        const char* name;
        MessageAnswer answer;
        std::string bytes;
        const char16_t* encoding;
        int state;
    };
    // Yes replaces each emoji by a question mark and keeps GBK; No switches to UTF-8 and writes
    // the original; Cancel writes nothing and the document still reports ANSI.
    const Case cases[] = {
        // The file lacks what the edit box still holds: the tab stays
        // modified, so no close lets the characters go unasked.
        {"yes writes question marks", MessageAnswer::Yes, "a\nb?c\n?", u"GBK", JiShiBenWenDang::Modified},
        {"no writes UTF-8", MessageAnswer::No, original, u"UTF-8", JiShiBenWenDang::Clean},
        {"cancel writes nothing", MessageAnswer::Cancel, "old", u"ANSI", JiShiBenWenDang::Modified},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir_.write("emoji.txt", original);
        auto w = start({u16(file)});
        JiShiBenWenDang& doc = *w->currentDocument();
        // Puts "old" under the document so that each outcome is visible: Cancel leaves "old", the
        // other answers replace it.
        putUnderDocument(doc, file, "old");
        auto& ui = modal_.ui();
        ui.messages.clear();
        ui.messageAnswers = {c.answer};
        // While the question is asked, the file still holds what it held.
        ui.onMessage = [&](const MessageRequest&) { EXPECT_BYTES_EQ(readAll(file), "old"); };
        w->dispatchCommand(cmd::EncodingAnsi);
        // Cancel returns 2 and both other answers return 1.
        EXPECT_EQ(w->saveDocument(doc, false, false, {}), c.answer == MessageAnswer::Cancel ? 2 : 1);
        // Cleared before flush so the check runs only for the question of this save.
        ui.onMessage = nullptr;
        flush(*w);
        // No temporary file of the save is left beside the file.
        std::vector<std::string> leftovers;
        // Scans the folder for any entry whose name starts with ".emoji.txt"; the save must leave
        // none, whatever the answer.
        for (const fs::directory_entry& e : fs::directory_iterator(file.parent_path())) {
            const std::string name = e.path().filename().string();
            if (name.starts_with(".emoji.txt")) leftovers.push_back(name);
        }
        EXPECT_EQ(leftovers, std::vector<std::string>{});
        ASSERT_EQ(ui.messages.size(), 1u);
        const MessageRequest& m = ui.messages[0];
        EXPECT_EQ(m.caption, QStringLiteral("信息:"));
        EXPECT_EQ(m.buttons, MessageButtons::YesNoCancel);
        // With Cancel as the default, pressing Enter keeps the file as it was.
        EXPECT_EQ(m.defaultAnswer, MessageAnswer::Cancel) << "Enter writes nothing";
        EXPECT_TRUE(m.text.contains(QStringLiteral("2 个字符"))) << m.text.toStdString();
        EXPECT_TRUE(m.text.contains(QStringLiteral("GBK"))) << m.text.toStdString();
        EXPECT_TRUE(m.text.contains(QStringLiteral("第 2 行的“😀”（U+1F600）"))) << m.text.toStdString();
        EXPECT_BYTES_EQ(readAll(file), c.bytes);
        EXPECT_EQ(doc.encodingName(), c.encoding);
        EXPECT_EQ(doc.state(), c.state);
        EXPECT_EQ(w->tabStrip().tabCaption(0),
                  c.state == JiShiBenWenDang::Modified ? QStringLiteral("*emoji.txt") : QStringLiteral("emoji.txt"));
        // Every answer leaves the emojis in the editor; only the file differs.
        EXPECT_EQ(doc.editor()->getText(), u"a\nb😀c\n😀");
        // After Yes the editor is at its save point, yet the document is Modified, so Close must
        // ask; Cancel then keeps the tab open.
        if (c.answer == MessageAnswer::Yes) {
            // The edit box is at its save point, yet closing asks.
            ui.messageAnswers = {MessageAnswer::Cancel};
            w->dispatchCommand(cmd::Close);
            ASSERT_EQ(ui.messages.size(), 2u);
            EXPECT_EQ(ui.messages[1].caption, QStringLiteral("关闭文档"));
            EXPECT_EQ(w->documents().size(), 1u);
            EXPECT_EQ(doc.state(), JiShiBenWenDang::Modified);
        }
        if (c.answer == MessageAnswer::No) {
            // After No, the UTF-8 item without BOM is the one ticked.
            EXPECT_EQ(tickedEncodings(*w), std::vector<int>{cmd::EncodingUtf8});
            EXPECT_FALSE(doc.hasBom());
        }
    }
}

// With the auto-save option on, opening the path of a modified tab again saves it first, and the
// emoji question can stop that save.
TEST_F(SaveCommandsTest, ReopeningWithAutoSaveKeepsTheEditsWhenTheSaveIsDeclined) {
    const fs::path file = dir_.write("re.txt", "ab");
    auto w = start({u16(file)});
    w->dispatchCommand(cmd::AutoSaveOnReopen);
    ASSERT_TRUE(w->optionTicked(cmd::AutoSaveOnReopen));
    JiShiBenWenDang& doc = *w->currentDocument();
    // ASCII-only bytes are read in the code page, so the inserted emoji cannot be held by the
    // document's encoding.
    ASSERT_EQ(doc.encodingName(), u"gbk") << "ASCII is read in the system code page";
    // Inserted at the caret, which is at the start, so the text becomes the emoji followed by
    // "ab".
    editorOf(*w).insertText(u"\U0001F600");
    flush(*w);
    ASSERT_EQ(doc.state(), JiShiBenWenDang::Modified);

    // Cancel at the question about the emoji: nothing is written or lost.
    modal_.ui().messageAnswers = {MessageAnswer::Cancel};
    // Opening the same path again starts the auto-save, which asks about the emoji; Cancel keeps
    // both the file and the edit.
    w->openPathList({u16(file)});
    flush(*w);
    ASSERT_EQ(modal_.ui().messages.size(), 1u);
    EXPECT_EQ(doc.state(), JiShiBenWenDang::Modified);
    EXPECT_EQ(editorOf(*w).getText(), u"\U0001F600ab");
    EXPECT_EQ(w->tabStrip().tabCaption(0), QStringLiteral("*re.txt"));
    EXPECT_BYTES_EQ(readAll(file), "ab");

    // Yes writes it with a stand-in; the document keeps the emoji the file
    // lacks and stays modified.
    modal_.ui().messageAnswers = {MessageAnswer::Yes};
    w->openPathList({u16(file)});
    flush(*w);
    EXPECT_BYTES_EQ(readAll(file), "?ab");
    EXPECT_EQ(editorOf(*w).getText(), u"\U0001F600ab");
    EXPECT_EQ(doc.state(), JiShiBenWenDang::Modified);
    EXPECT_EQ(w->tabStrip().tabCaption(0), QStringLiteral("*re.txt"));
}

// A tab in the background saved with stand-ins gets its "*" back; the status
// bar goes on describing the tab on screen.
TEST_F(SaveCommandsTest, BackgroundTabSavedWithStandInsStaysMarked) {
    // Tab 0 is shown while tab 1 holds the emoji, so the save happens to a tab that is not on
    // screen.
    const fs::path shown = dir_.write("shown.txt", "on screen\r\n");
    const fs::path behind = dir_.write("behind.txt", "ab");
    auto w = start({u16(shown), u16(behind)});
    // The background tab is shown only to put the emoji into its editor, then tab 0 is shown
    // again.
    w->showDocument(1, true);
    flush(*w);
    editorOf(*w).insertText(u"\U0001F600");
    flush(*w);
    w->showDocument(0, true);
    flush(*w);
    // Status columns 1 to 3 describe the tab on screen; the snapshot is compared after the save.
    const QStringList statusBefore = {w->statusBar().columnText(1), w->statusBar().columnText(2),
                                      w->statusBar().columnText(3)};

    modal_.ui().messageAnswers = {MessageAnswer::Yes};
    // Save all saves the background tab and asks the one emoji question; the shown tab is
    // unmodified and is not written.
    w->dispatchCommand(cmd::SaveAll);
    flush(*w);
    ASSERT_EQ(modal_.ui().messages.size(), 1u);
    EXPECT_BYTES_EQ(readAll(behind), "?ab");
    JiShiBenWenDang& doc = *w->documents()[1];
    EXPECT_EQ(doc.state(), JiShiBenWenDang::Modified);
    EXPECT_EQ(doc.editor()->getText(), u"\U0001F600ab");
    EXPECT_EQ(w->tabStrip().tabCaption(1), QStringLiteral("*behind.txt"));
    EXPECT_EQ(w->tabStrip().tabCaption(0), QStringLiteral("shown.txt"));
    // Save all leaves tab 0 current.
    EXPECT_EQ(w->currentIndex(), 0);
    const QStringList statusAfter = {w->statusBar().columnText(1), w->statusBar().columnText(2),
                                     w->statusBar().columnText(3)};
    EXPECT_EQ(statusAfter, statusBefore);
}

// The search for the first character the encoding cannot hold must go on past the first block and
// report the true line.
TEST_F(SaveCommandsTest, FirstUnwritableCharacterIsFoundPastLongRepresentableText) {
    // Chinese in windows-1252, after more text than one encoding block.
    std::string text(5000, 'x');
    text += "\n\xC3\xA9\n\n\xE4\xB8\xAD";  // é, then 中 on line 4
    const fs::path file = dir_.write("w.txt", text);
    auto w = start({u16(file)});
    JiShiBenWenDang& doc = *w->currentDocument();
    doc.chooseEncoding({u"windows-1252", false});
    auto& ui = modal_.ui();
    ui.messageAnswers = {MessageAnswer::Yes};
    EXPECT_EQ(w->saveDocument(doc, false, false, {}), 1);
    ASSERT_EQ(ui.messages.size(), 1u);
    // Only 中 is lost, so the count is 1.
    EXPECT_TRUE(ui.messages[0].text.contains(QStringLiteral("1 个字符"))) << ui.messages[0].text.toStdString();
    EXPECT_TRUE(ui.messages[0].text.contains(QStringLiteral("第 4 行的“中”（U+4E2D）"))) << ui.messages[0].text.toStdString();
    // é is written as its single windows-1252 byte and 中 as a question mark.
    EXPECT_BYTES_EQ(readAll(file), std::string(5000, 'x') + "\n\xE9\n\n?");
}

// A new page has no file, so each save goes through the save dialog; an empty answer queue makes
// the dialog return nothing, which cancels.
TEST_F(SaveCommandsTest, NewPageIsSavedThroughTheSaveDialog) {
    auto w = start({});
    typeText(&editorOf(*w), "hi");
    auto& ui = modal_.ui();

    // Cancelled: nothing changes.
    EXPECT_EQ(w->saveDocument(*w->currentDocument(), false, false, {}), 2);
    ASSERT_EQ(ui.saveRequests.size(), 1u);
    EXPECT_EQ(ui.saveRequests[0].title, QStringLiteral("保存文档：新页1"));
    EXPECT_EQ(ui.saveRequests[0].initialPath, QStringLiteral("新页1"));
    // The filter lists pairs of label and pattern, separated by bars.
    EXPECT_EQ(ui.saveRequests[0].filter, QStringLiteral("txt文件|*.txt|html文件|*.html|全部文件|*.*"));
    EXPECT_EQ(ui.saveRequests[0].defaultSuffix, QStringLiteral("txt"));
    EXPECT_EQ(w->currentDocument()->path(), u"新页1");
    EXPECT_EQ(w->currentDocument()->state(), JiShiBenWenDang::Modified);

    // Chosen: written under the new name, which becomes the caption and a recent file.
    const std::u16string target = u16(dir_.file("sub/dir/new.txt"));
    ui.saveAnswers = {qStringFromU16(target)};
    w->dispatchCommand(cmd::Save);
    flush(*w);
    EXPECT_BYTES_EQ(readAll(dir_.file("sub/dir/new.txt")), "hi");
    EXPECT_EQ(w->currentDocument()->path(), target);
    EXPECT_EQ(w->currentDocument()->state(), JiShiBenWenDang::Clean);
    EXPECT_EQ(w->tabStrip().tabCaption(0), QStringLiteral("new.txt"));
    ASSERT_FALSE(w->recentFiles().empty());
    // The saved path is added at the end of the recent files.
    EXPECT_EQ(w->recentFiles().back(), target);

    // Save as asks again, titled "另存为", and writes the new file only.
    const std::u16string copy = u16(dir_.file("copy.txt"));
    ui.saveAnswers = {qStringFromU16(copy)};
    typeText(&editorOf(*w), "!");
    // Save as shows a third dialog, after the cancelled one and the one that named new.txt, titled
    // with the current name and starting at the current path.
    w->dispatchCommand(cmd::SaveAs);
    ASSERT_EQ(ui.saveRequests.size(), 3u);
    EXPECT_EQ(ui.saveRequests[2].title, QStringLiteral("另存为文档：new.txt"));
    EXPECT_EQ(ui.saveRequests[2].initialPath, qStringFromU16(target));
    // The "!" typed after the save goes only into copy.txt; new.txt keeps the earlier bytes.
    EXPECT_BYTES_EQ(readAll(dir_.file("copy.txt")), "hi!");
    EXPECT_BYTES_EQ(readAll(dir_.file("sub/dir/new.txt")), "hi");
}

// Tab b is never shown, so its file is unread; a save as must read it before writing, or it would
// write an empty editor.
TEST_F(SaveCommandsTest, SaveAsOfATabNeverShownReadsItFirst) {
    const fs::path a = dir_.write("a.txt", "alpha");
    // The bytes are a UTF-16LE BOM and the two characters b and e, 6 bytes with NULs, hence the
    // explicit length.
    const fs::path b = dir_.write("b.txt", std::string_view("\xFF\xFE" "b\0e\0", 6));
    auto w = start({u16(a), u16(b)});
    JiShiBenWenDang& never = *w->documents()[1];
    ASSERT_EQ(never.state(), JiShiBenWenDang::NotLoaded);
    modal_.ui().saveAnswers = {qStringFromU16(u16(dir_.file("b2.txt")))};
    // With the second argument true the save dialog is asked as in save as, even though the
    // document has a path.
    EXPECT_EQ(w->saveDocument(never, true, false, {}), 1);
    EXPECT_EQ(w->currentDocument(), &never) << "the dialog is shown over its tab";
    // The copy is written byte for byte as read, BOM included, because the encoding read from b is
    // kept.
    EXPECT_BYTES_EQ(readAll(dir_.file("b2.txt")), std::string("\xFF\xFE" "b\0e\0", 6));
}

// Runs once with every dialog answered and once with the new page's dialog cancelled, to show that
// tabs before the dialog are saved and tabs after it are not.
TEST_F(SaveCommandsTest, SaveAllWritesEveryModifiedTabInOrderAndStopsAtACancel) {
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled at the new page" : "all saved");
        const fs::path a = dir_.write("a.txt", "A");
        const fs::path b = dir_.write("b.txt", "B");
        const fs::path c = dir_.write("c.txt", "C");
        auto w = start({u16(a), u16(b)});
        // The new page is inserted after b, so the tab order is a, b, new page, c.
        w->dispatchCommand(cmd::NewPage);  // 新页3, between b and c
        typeText(&editorOf(*w), "n");
        // Opening c and typing at its start makes its text "cC"; typing in a makes "aA".
        w->openPathList({u16(c)});
        typeText(&editorOf(*w), "c");
        w->showDocument(0, true);
        typeText(&editorOf(*w), "a");
        // b was never shown, so it is neither loaded nor modified and Save all must not write it.
        ASSERT_EQ(w->documents()[1]->state(), JiShiBenWenDang::NotLoaded) << "b is never shown";

        auto& ui = modal_.ui();
        ui.saveRequests.clear();
        // In the cancelled pass the queue stays empty, so the new page's dialog returns nothing.
        if (!cancel) ui.saveAnswers = {qStringFromU16(u16(dir_.file("n.txt")))};
        w->dispatchCommand(cmd::SaveAll);
        flush(*w);
        EXPECT_BYTES_EQ(readAll(a), "aA");
        EXPECT_BYTES_EQ(readAll(b), "B");
        // Only the new page needs a dialog, so exactly one request is made in both passes.
        ASSERT_EQ(ui.saveRequests.size(), 1u);
        EXPECT_EQ(ui.saveRequests[0].title, QStringLiteral("保存文档：新页3"));
        // a comes before the new page, so it is saved in both passes.
        EXPECT_EQ(w->documents()[0]->state(), JiShiBenWenDang::Clean);
        EXPECT_EQ(w->tabStrip().tabCaption(0), QStringLiteral("a.txt"));
        if (cancel) {
            // The cancel stops Save all, so c after the new page keeps its old bytes and its
            // asterisk.
            EXPECT_BYTES_EQ(readAll(c), "C");
            EXPECT_EQ(w->documents()[3]->state(), JiShiBenWenDang::Modified);
            EXPECT_EQ(w->tabStrip().tabCaption(3), QStringLiteral("*c.txt"));
        } else {
            EXPECT_BYTES_EQ(readAll(dir_.file("n.txt")), "n");
            EXPECT_BYTES_EQ(readAll(c), "cC");
            EXPECT_EQ(w->documents()[3]->state(), JiShiBenWenDang::Clean);
            EXPECT_EQ(w->tabStrip().tabCaption(2), QStringLiteral("n.txt"));
            EXPECT_EQ(w->tabStrip().tabCaption(3), QStringLiteral("c.txt"));
        }
        w.reset();
        // n.txt is removed so the next pass starts with no file of that name.
        fs::remove(dir_.file("n.txt"));
    }
}

// Neither a replacing write into the folder nor a write over the file itself is allowed, so the
// save must fail with one message and lose nothing.
TEST_F(SaveCommandsTest, UnwritableTargetKeepsTheFileAndTheEdits) {
    // A read-only file in a read-only folder: neither a replacement nor an
    // in-place write is allowed.
    const fs::path folder = dir_.file("ro");
    fs::create_directory(folder);
    const fs::path file = folder / "keep.txt";
    dir_.write("ro/keep.txt", "original");
    auto w = start({u16(file)});
    typeText(&editorOf(*w), "edit ");
    // The temporary folder is opened to others for traversal so the unprivileged user can reach
    // the ro folder.
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::others_exec);
    ::chmod(file.c_str(), 0444);
    ::chmod(folder.c_str(), 0555);
    auto& ui = modal_.ui();
    // Ok answers the failure message.
    ui.messageAnswers = {MessageAnswer::Ok};
    {
        AsUnprivileged nobody;
        if (!nobody.unprivileged()) GTEST_SKIP() << "cannot drop privileges, so the folder stays writable";
        // A failed write returns 0.
        EXPECT_EQ(w->saveDocument(*w->currentDocument(), false, false, {}), 0);
    }
    ::chmod(folder.c_str(), 0755);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.startsWith(QStringLiteral("保存失败：") + qStringFromU16(u16(file))))
        << ui.messages[0].text.toStdString();
    EXPECT_EQ(ui.messages[0].caption, QStringLiteral("信息:"));
    EXPECT_EQ(w->currentDocument()->state(), JiShiBenWenDang::Modified);
    EXPECT_EQ(w->tabStrip().tabCaption(0), QStringLiteral("*keep.txt"));
    // The typed text went in at the caret at the start, ahead of the file's text.
    EXPECT_EQ(editorOf(*w).getText(), u"edit original");
    EXPECT_BYTES_EQ(readAll(file), "original");
}

// A 16 KiB tmpfs mounted for the lifetime of the guard, when this process may
// mount one.
class SmallDisk {
public:
    // Creates the mount point, then tries to mount a 16 KiB tmpfs there; mount needs privileges,
    // and on failure mounted_ stays false while the empty folder remains.
    explicit SmallDisk(const fs::path& at) : at_(at) {
        fs::create_directory(at_);
        mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=16k") == 0;
    }
    // Unmounts only what this guard mounted.
    ~SmallDisk() {
        if (mounted_) ::umount(at_.c_str());
    }
    bool mounted() const { return mounted_; }

private:
    fs::path at_;
    bool mounted_ = false;
};

// A write that runs out of space must leave the old file whole and the edits in the editor.
TEST_F(SaveCommandsTest, FullDiskKeepsTheFileAndTheEdits) {
    SmallDisk disk(dir_.file("disk"));
    if (!disk.mounted()) GTEST_SKIP() << "no permission to mount a small tmpfs here";
    const fs::path file = dir_.write("disk/full.txt", "original");
    auto w = start({u16(file)});
    // More text than the disk holds.
    editorOf(*w).insertText(std::u16string(64 * 1024, u'x'));
    flush(*w);
    ASSERT_EQ(w->currentDocument()->state(), JiShiBenWenDang::Modified);
    auto& ui = modal_.ui();
    ui.messageAnswers = {MessageAnswer::Ok};
    EXPECT_EQ(w->saveDocument(*w->currentDocument(), false, false, {}), 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.startsWith(QStringLiteral("保存失败：") + qStringFromU16(u16(file))))
        << ui.messages[0].text.toStdString();
    EXPECT_EQ(w->currentDocument()->state(), JiShiBenWenDang::Modified);
    // The length is the 65536 inserted characters plus the 8 of "original".
    EXPECT_EQ(editorOf(*w).getTextLength(), 64 * 1024 + 8);
    EXPECT_BYTES_EQ(readAll(file), "original");
    // The window is destroyed before the guard unmounts the disk at the end of the test.
    w.reset();
}

// ---- The file changed on disk since it was read ---------------------------

TEST_F(SaveCommandsTest, FileChangedOnDiskIsOverwrittenOnlyAfterAsking) {
    using Change = std::function<void(const fs::path& file, const fs::path& other)>;
    struct Case {
        const char* name;
        Change change;  // what another program does after the file was read
        bool asked;
        MessageAnswer answer;
    };
    // Appending changes the file's contents behind the document.
    const Change appended = [](const fs::path& file, const fs::path&) {
        std::ofstream(file, std::ios::binary | std::ios::app) << " and more";
    };
    // Replacing the file by a symbolic link to other.txt changes the file the path names.
    const Change linkedAway = [](const fs::path& file, const fs::path& other) {
        fs::remove(file);
        fs::create_symlink(other, file);
    };
    // Every changed case asks; No and Cancel keep the file and the edits, Yes overwrites, and the
    // unchanged file is saved without a question.
    const Case cases[] = {
        {"appended, kept", appended, true, MessageAnswer::No},
        {"appended, kept by Escape or the close button", appended, true, MessageAnswer::Cancel},
        {"appended, overwritten", appended, true, MessageAnswer::Yes},
        {"replaced by a link to another file, kept", linkedAway, true, MessageAnswer::No},
        {"replaced by a link to another file, overwritten", linkedAway, true, MessageAnswer::Yes},
        {"unchanged", [](const fs::path&, const fs::path&) {}, false, MessageAnswer::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last pass may have left doc.txt as a link to other.txt; writing through that link
        // would change other.txt, so the path is removed first.
        fs::remove(dir_.file("doc.txt"));
        const fs::path file = dir_.write("doc.txt", "original");
        const fs::path other = dir_.write("other.txt", "someone else's");
        auto w = start({u16(file)});
        JiShiBenWenDang& doc = *w->currentDocument();
        typeText(&editorOf(*w), "edit ");
        flush(*w);
        c.change(file, other);
        // Read after the change, and through the link where there is one, so it holds exactly what
        // the kept cases must leave in place.
        const std::string fileBefore = readAll(file);
        auto& ui = modal_.ui();
        ui.messages.clear();
        ui.messageAnswers = {c.answer};

        const int result = w->saveDocument(doc, false, false, {});
        flush(*w);
        if (c.asked) {
            ASSERT_EQ(ui.messages.size(), 1u);
            const MessageRequest& m = ui.messages[0];
            EXPECT_EQ(m.text, QStringLiteral("该文件在打开后已被其他程序修改：") + qStringFromU16(u16(file)) +
                                  QStringLiteral("\r\n\r\n是否覆盖保存？"));
            EXPECT_EQ(m.caption, QStringLiteral("信息:"));
            EXPECT_EQ(m.icon, MessageIcon::Warning);
            EXPECT_EQ(m.buttons, MessageButtons::YesNo);
            // With No as the default, pressing Enter overwrites nothing.
            EXPECT_EQ(m.defaultAnswer, MessageAnswer::No) << "Enter overwrites nothing";
        } else {
            EXPECT_TRUE(ui.messages.empty());
        }
        if (c.answer == MessageAnswer::No || c.answer == MessageAnswer::Cancel) {
            // Nothing written, nothing lost: the edits wait for another save.
            EXPECT_EQ(result, 2);
            EXPECT_EQ(doc.state(), JiShiBenWenDang::Modified);
            EXPECT_EQ(w->tabStrip().tabCaption(0), QStringLiteral("*doc.txt"));
            EXPECT_BYTES_EQ(readAll(file), fileBefore);
            // A declined save must not write through the link into other.txt.
            EXPECT_BYTES_EQ(readAll(other), "someone else's");
            EXPECT_EQ(editorOf(*w).getText(), u"edit original");
            continue;
        }
        EXPECT_EQ(result, 1);
        EXPECT_EQ(doc.state(), JiShiBenWenDang::Clean);
        EXPECT_BYTES_EQ(readAll(file), "edit original");

        // The document now knows the file as it wrote it: the next save
        // asks nothing.
        typeText(&editorOf(*w), "again ");
        flush(*w);
        ui.messages.clear();
        // The identity recorded by the overwriting save matches the file now, so this save asks
        // nothing.
        EXPECT_EQ(w->saveDocument(doc, false, false, {}), 1);
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_BYTES_EQ(readAll(file), "edit again original");
    }
}

// Answering Yes to saving on close and then No to the overwrite question must keep the tab, its
// edits and the changed file.
TEST_F(SaveCommandsTest, DeclinedOverwriteKeepsTheTabOpen) {
    const fs::path file = dir_.write("doc.txt", "original");
    auto w = start({u16(file)});
    typeText(&editorOf(*w), "edit ");
    flush(*w);
    std::ofstream(file, std::ios::binary | std::ios::app) << " and more";
    auto& ui = modal_.ui();
    // Yes to saving on close, No to overwriting the other program's change.
    ui.messageAnswers = {MessageAnswer::Yes, MessageAnswer::No};
    // -1 is returned when the close does not happen.
    EXPECT_EQ(w->closeDocument(0, false, false, true, false), -1);
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].caption, QStringLiteral("关闭文档"));
    EXPECT_EQ(ui.messages[1].caption, QStringLiteral("信息:"));
    ASSERT_EQ(w->documents().size(), 1u);
    EXPECT_EQ(w->currentDocument()->state(), JiShiBenWenDang::Modified);
    EXPECT_EQ(editorOf(*w).getText(), u"edit original");
    EXPECT_BYTES_EQ(readAll(file), "original and more");
}

// A missing file and a first save onto a file chosen in the dialog are neither of them a change by
// another program, so neither asks the question.
TEST_F(SaveCommandsTest, DeletedFileAndNewPageAreNotAskedAbout) {
    const fs::path file = dir_.write("doc.txt", "original");
    auto w = start({u16(file)});
    typeText(&editorOf(*w), "edit ");
    flush(*w);
    fs::remove(file);
    auto& ui = modal_.ui();
    // A deleted file is saved as a file that does not exist: through the
    // save dialog, without the question about another program's change.
    ui.saveAnswers = {qStringFromU16(u16(file))};
    // The removed file is saved through the dialog, which returns the same path.
    EXPECT_EQ(w->saveDocument(*w->currentDocument(), false, false, {}), 1);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_BYTES_EQ(readAll(file), "edit original");

    // A page saved for the first time, onto an existing file the dialog
    // chose, then saved again.
    w->dispatchCommand(cmd::NewPage);
    typeText(&editorOf(*w), "new");
    // target.txt exists with other bytes before the page is saved onto it; the dialog's choice
    // overwrites it without the question.
    const fs::path target = dir_.write("target.txt", "old");
    ui.saveAnswers = {qStringFromU16(u16(target))};
    EXPECT_EQ(w->saveDocument(*w->currentDocument(), false, false, {}), 1);
    typeText(&editorOf(*w), "!");
    // The first save recorded target.txt as written, so the second save asks nothing either.
    EXPECT_EQ(w->saveDocument(*w->currentDocument(), false, false, {}), 1);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_BYTES_EQ(readAll(target), "new!");
}

// ---- Copies left by an interrupted in-place save --------------------------

TEST_F(SaveCommandsTest, CopyLeftByAnInterruptedSaveIsNamedAtStartUp) {
    // A copy in the backup folder with a sibling named like it plus ".target", holding the path of
    // the file it belongs to, is what start-up looks for.
    const fs::path folder = fs::path(utf8FromUtf16(backupFolder()));
    fs::create_directories(folder);
    const fs::path file = dir_.write("doc.txt", "half new, half old");
    const fs::path copy = folder / "yunjian-backup-doc.txt-Ab12Cd";
    std::ofstream(copy, std::ios::binary) << "the old bytes";
    std::ofstream(folder / "yunjian-backup-doc.txt-Ab12Cd.target", std::ios::binary) << file.string();

    // Start-up reports the leftover in one message naming both the file and the copy.
    auto w = start({});
    auto& ui = modal_.ui();
    ASSERT_EQ(ui.messages.size(), 1u);
    const MessageRequest& m = ui.messages[0];
    EXPECT_EQ(m.caption, QStringLiteral("信息:"));
    EXPECT_TRUE(m.text.contains(QStringLiteral("文件：") + qStringFromU16(u16(file)))) << m.text.toStdString();
    EXPECT_TRUE(m.text.contains(QStringLiteral("备份：") + qStringFromU16(u16(copy)))) << m.text.toStdString();
    // Nothing is put back or removed on the user's behalf.
    EXPECT_BYTES_EQ(readAll(file), "half new, half old");
    EXPECT_BYTES_EQ(readAll(copy), "the old bytes");

    // Without leftovers the start is silent.
    w.reset();
    fs::remove(copy);
    ui.messages.clear();
    w = start({});
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace yunjian
