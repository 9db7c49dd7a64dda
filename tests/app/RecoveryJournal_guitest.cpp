// Unsaved edits survive a run that ends without closing: the real window
// keeps a journal per modified document, and the next start over the same
// settings folder brings the documents back.

#include "app/MainWindowTestSupport.h"
#include "app/CommandIds.h"
#include "documents/RecoveryJournal.h"
#include "documents/gui/DocumentJournal.h"

#include <filesystem>
#include <fstream>
#include <QElapsedTimer>

#include <functional>
#include <map>

namespace yunjian::test {
namespace {

namespace fs = std::filesystem;

// Each test starts real windows over the fixture's temp folder with a "journal" subfolder, so a
// second start in the same test reads whatever journals the first window left behind.
class RecoveryJournalTest : public MainWindowFixture {
protected:
    fs::path journalFolder() const { return dir_.file("journal"); }

    std::unique_ptr<ZhuChuangKouLei> startWithJournals(std::vector<std::u16string> files = {}) {
        // The same three folders are passed on every start; keeping the journal folder the same
        // between starts is what lets a later window find an earlier window's journals.
        ZhuChuangKouLei::Folders folders{u16(dir_.path()) + u"/", configFile_, u16(journalFolder())};
        auto w = std::make_unique<ZhuChuangKouLei>(std::move(files), folders);
        // The window is created, shown and its pending events flushed before it is returned, so
        // the test sees it as it is after start-up.
        w->windowCreated();
        w->show();
        flush(*w);
        return w;
    }

    // The files in the journal folder, by name, with their bytes.
    std::map<std::string, std::string> journalFiles() const {
        std::map<std::string, std::string> files;
        // A missing folder yields an empty map, because directory_iterator would throw on a path
        // that does not exist.
        if (!fs::exists(journalFolder())) return files;
        for (const auto& e : fs::directory_iterator(journalFolder()))
            files[e.path().filename().string()] = readAll(e.path());
        return files;
    }

    // Ends the window as a kill would: whatever its journals hold on disk
    // at this moment stays there.
    void killWindow(std::unique_ptr<ZhuChuangKouLei>& w) {
        // Each journal is flushed first so that its latest records are on disk before the snapshot
        // is taken.
        for (JiShiBenWenDang* doc : w->documents())
            if (doc->journal()) doc->journal()->flush();
        const auto files = journalFiles();
        // Destroying the window may delete or change journals, as an orderly end does; rewriting
        // the snapshot afterwards leaves the folder as a killed process would have left it.
        w.reset();
        for (const auto& [name, bytes] : files) {
            std::ofstream out(journalFolder() / name, std::ios::binary);
            out << bytes;
        }
    }

    // The editor's text is returned as its UTF-8 bytes, which is the form the expected strings in
    // these tests use.
    static std::string text(const JiShiBenWenDang& doc) { return std::string(doc.editor()->utf8View()); }
    ScriptedModalUi& ui() { return modal_.ui(); }
};

TEST_F(RecoveryJournalTest, TypedNewPageComesBackAfterAKill) {
    auto w = startWithJournals();
    JiShiBenWenDang& page = *w->currentDocument();
    typeText(page.editor(), QStringLiteral("hello"));
    page.editor()->replaceSelection(u"，世界\r\nline two");
    // Caret and anchor both go to 3, an empty selection, so after recovery currentPos() must come
    // back as 3 from the journal.
    page.editor()->setCurrentPos(3);
    page.editor()->setSelectionStart(3);
    flush(*w);
    // There is one journal for the one modified page.
    ASSERT_EQ(journalFiles().size(), 1u);
    killWindow(w);

    // No files are given on this start, so the only way a document can appear is through recovery
    // from the journal.
    w = startWithJournals();
    ASSERT_EQ(w->documents().size(), 1u);
    JiShiBenWenDang& back = *w->currentDocument();
    EXPECT_EQ(text(back), "hello，世界\r\nline two");
    EXPECT_EQ(back.path(), u"新页1");
    EXPECT_EQ(back.state(), JiShiBenWenDang::Modified);
    EXPECT_EQ(ZhuChuangKouLei::tabCaption(back), QStringLiteral("*新页1"));
    EXPECT_EQ(back.editor()->currentPos(), 3);
    // The user is told about the recovery in a single message that names the recovered page.
    ASSERT_EQ(ui().messages.size(), 1u);
    EXPECT_EQ(ui().messages[0].caption, QStringLiteral("信息:"));
    EXPECT_TRUE(ui().messages[0].text.contains(QStringLiteral("新页1"))) << ui().messages[0].text.toStdString();
    // The recovered page is journaled anew; the old journal is gone.
    ASSERT_EQ(journalFiles().size(), 1u);

    // Undo goes back to the empty page the text was typed on.
    back.editor()->undo();
    EXPECT_EQ(text(back), "");
}

TEST_F(RecoveryJournalTest, FileEditsReplayOnTheSameBytesInTheirEncoding) {
    // GB18030 bytes with CR LF, read in that encoding: positions count the
    // edit box's UTF-8 bytes, not the file's.
    const std::string gb = "\xd6\xd0\xce\xc4\r\nabc\r\n";
    const fs::path file = dir_.write("笔记.txt", gb);
    auto w = startWithJournals({u16(file)});
    JiShiBenWenDang& doc = *w->currentDocument();
    // The encoding is recorded before any edits so that it can be compared with the encoding of
    // the recovered document.
    const std::u16string encoding = doc.encodingName();
    doc.editor()->setCurrentPos(6);  // after "中文"
    doc.editor()->setSelectionStart(6);
    doc.editor()->replaceSelection(u"！");
    // The +3 on each end accounts for the three UTF-8 bytes of the full-width mark inserted just
    // before, which shifts every later position.
    doc.editor()->selectRange(8 + 3, 10 + 3);  // "bc" after the line break
    doc.editor()->replaceSelection(u"");
    flush(*w);
    const std::string edited = text(doc);
    // The expected text is taken before the kill, because after the kill the old document no
    // longer exists.
    killWindow(w);

    w = startWithJournals();
    ASSERT_EQ(w->documents().size(), 1u);
    JiShiBenWenDang& back = *w->currentDocument();
    EXPECT_EQ(back.path(), u16(file));
    EXPECT_EQ(back.encodingName(), encoding);
    // The Win style comes from the file's CR LF line breaks, read again at recovery.
    EXPECT_EQ(back.lineBreakStyle(), LineBreakStyle::Win);
    EXPECT_EQ(text(back), edited);
    EXPECT_EQ(back.state(), JiShiBenWenDang::Modified);
    // Nothing was written over the file.
    EXPECT_EQ(readAll(file), gb);
}

TEST_F(RecoveryJournalTest, AFileChangedUnderItsJournalComesBackAsANewPage) {
    const fs::path file = dir_.write("报告.txt", "first\n");
    auto w = startWithJournals({u16(file)});
    JiShiBenWenDang& doc = *w->currentDocument();
    doc.editor()->setCurrentPos(5);
    doc.editor()->setSelectionStart(5);
    doc.editor()->replaceSelection(u" edited");
    flush(*w);
    killWindow(w);
    // After the kill the file gets new contents, so it no longer holds the bytes the journal's
    // edits were made against.
    dir_.write("报告.txt", "another program wrote this\n");

    w = startWithJournals();
    ASSERT_EQ(w->documents().size(), 1u);
    JiShiBenWenDang& back = *w->currentDocument();
    // Because the file changed, the edits are not replayed on it; they come back in a new page
    // whose name marks it as recovered, and the file is left as the other program wrote it.
    EXPECT_EQ(back.path(), u"恢复：报告.txt");
    EXPECT_EQ(text(back), "first edited\n");
    EXPECT_EQ(back.state(), JiShiBenWenDang::Modified);
    EXPECT_EQ(readAll(file), "another program wrote this\n");
    ASSERT_EQ(ui().messages.size(), 1u);
    EXPECT_TRUE(ui().messages[0].text.contains(QStringLiteral("恢复：报告.txt")));
}

TEST_F(RecoveryJournalTest, WholeTextAndEncodingChoicesComeBack) {
    auto w = startWithJournals();
    JiShiBenWenDang& page = *w->currentDocument();
    typeText(page.editor(), QStringLiteral("abc"));
    std::vector<std::string> pieces = {"replaced ", "whole"};
    ASSERT_TRUE(page.editor()->replaceWholeText(pieces));
    // The second member is the BOM flag, checked through hasBom() after recovery.
    page.chooseEncoding({u"UTF-16LE", true});
    page.chooseLineBreakStyle(LineBreakStyle::Unix);
    // Typing after the encoding and line-break choices checks that later edits are journaled on
    // top of those choices.
    typeText(page.editor(), QStringLiteral("!"));
    flush(*w);
    const std::string edited = text(page);
    killWindow(w);

    w = startWithJournals();
    JiShiBenWenDang& back = *w->currentDocument();
    EXPECT_EQ(text(back), edited);
    EXPECT_EQ(back.encodingName(), u"UTF-16LE");
    EXPECT_TRUE(back.hasBom());
    EXPECT_EQ(back.lineBreakStyle(), LineBreakStyle::Unix);
    EXPECT_EQ(back.state(), JiShiBenWenDang::Modified);
}

TEST_F(RecoveryJournalTest, JournalsGoWhenTheUserDecides) {
    const fs::path file = dir_.write("a.txt", "a\n");
    struct Row {
        const char* name;
        std::function<void(ZhuChuangKouLei&, ScriptedModalUi&)> act;
    };
    // Saving and answering No both end the user's decision, so in either case the journal must go
    // while the window still runs and must stay gone after it closes.
    const std::vector<Row> rows = {
        {"save", [](ZhuChuangKouLei& w, ScriptedModalUi&) { w.saveDocument(*w.currentDocument(), false, false, {}); }},
        {"No at the close question",
         [](ZhuChuangKouLei& w, ScriptedModalUi& ui) {
             ui.messageAnswers = {MessageAnswer::No};
             w.closeDocument(w.currentIndex(), false, false, true, false);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto w = startWithJournals({u16(file)});
        typeText(w->currentDocument()->editor(), QStringLiteral("x"));
        flush(*w);
        ASSERT_EQ(journalFiles().size(), 1u);
        row.act(*w, ui());
        flush(*w);
        EXPECT_TRUE(journalFiles().empty());
        // A plain reset, not killWindow, so nothing is written back after the window is destroyed.
        w.reset();
        EXPECT_TRUE(journalFiles().empty());
        // A save writes the edit into a.txt; putting back "a\n" gives the next row the same
        // starting file.
        dir_.write("a.txt", "a\n");
    }
    // Cancel at the close question keeps both the document and its journal.
    auto w = startWithJournals({u16(file)});
    typeText(w->currentDocument()->editor(), QStringLiteral("y"));
    flush(*w);
    ui().messageAnswers = {MessageAnswer::Cancel};
    // closeDocument returns -1 when the user answers Cancel, and the document keeps its journal.
    EXPECT_EQ(w->closeDocument(0, false, false, true, false), -1);
    EXPECT_EQ(journalFiles().size(), 1u);
}

TEST_F(RecoveryJournalTest, DamagedJournalIsKeptAsideAndNamed) {
    auto w = startWithJournals();
    typeText(w->currentDocument()->editor(), QStringLiteral("kept"));
    flush(*w);
    killWindow(w);
    auto files = journalFiles();
    ASSERT_EQ(files.size(), 1u);
    const std::string name = files.begin()->first;
    const std::string bytes = files.begin()->second;
    // Cut inside the last record (the caret, written at the last flush):
    // what was whole before still comes back.
    dir_.write("journal/" + name, bytes.substr(0, bytes.size() - 2));
    // The file carries the journal suffix but not journal contents, so it must be set aside rather
    // than replayed.
    dir_.write("journal/zz" + std::string(kJournalSuffix), "garbage that is no journal");

    w = startWithJournals();
    ASSERT_EQ(ui().messages.size(), 1u);
    const QString message = ui().messages[0].text;
    EXPECT_TRUE(message.contains(QStringLiteral("新页1"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral(".damaged"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("zz."))) << message.toStdString();
    ASSERT_EQ(w->documents().size(), 1u);
    EXPECT_EQ(text(*w->currentDocument()), "kept");
    // The cut record held the caret, so the caret stays at 0 while the text before that record
    // comes back.
    EXPECT_EQ(w->currentDocument()->editor()->currentPos(), 0);
    // Both are kept aside, with their bytes; only the new page's own journal is in use.
    int aside = 0, inUse = 0;
    for (const auto& [file, content] : journalFiles()) {
        if (file.ends_with(".damaged")) {
            ++aside;
            EXPECT_TRUE(content == bytes.substr(0, bytes.size() - 2) || content == "garbage that is no journal");
        } else if (file.ends_with(kJournalSuffix)) {
            ++inUse;
        }
    }
    // Both bad files are renamed with ".damaged" instead of being deleted, and only the recovered
    // page's new journal is left in use.
    EXPECT_EQ(aside, 2);
    EXPECT_EQ(inUse, 1);
}

TEST_F(RecoveryJournalTest, FlushesFollowTyping) {
    auto w = startWithJournals();
    JiShiBenWenDang& page = *w->currentDocument();
    typeText(page.editor(), QStringLiteral("a"));
    QApplication::processEvents();
    // Handed to the system at once, synced within a second of the pause.
    const std::string path = page.journal()->path();
    ASSERT_FALSE(path.empty());
    // Replaying the steps into an empty string rebuilds "a", which shows the typed key reached the
    // file before any sync.
    JournalContents c = readJournal(readAll(path));
    std::string t;
    ASSERT_TRUE(replaySteps(t, c.steps));
    EXPECT_EQ(t, "a");
    EXPECT_EQ(c.caret, 1u);
    EXPECT_TRUE(page.journal()->needsSync());
    QElapsedTimer clock;
    clock.start();
    while (page.journal()->needsSync() && clock.elapsed() < 5000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_FALSE(page.journal()->needsSync());
}

}  // namespace
}  // namespace yunjian::test
