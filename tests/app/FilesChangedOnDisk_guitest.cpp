// Open files that another program changes, replaces or deletes, in the real
// window: a clean document follows its file, a modified one is left alone
// and says so, and the window's own saves pass unnoticed.

#include "app/MainWindowTestSupport.h"
#include "app/StatusColumns.h"
#include "app/gui/StatusColumnsBar.h"
#include "documents/gui/QiYunXuanZeGa2.h"

#include <QElapsedTimer>

#include <cstdio>
#include <filesystem>
#include <functional>

namespace yunjian::test {
namespace {

namespace fs = std::filesystem;

class FilesChangedOnDiskTest : public MainWindowFixture {
protected:
    // Runs the event loop until `done` holds or a few seconds pass.
    static bool waitFor(const std::function<bool()>& done, int millis = 4000) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < millis) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        return done();
    }
    // Runs the event loop for a while, for what must not happen.
    static void settle(int millis = 300) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < millis) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    static QString otherColumn(ZhuChuangKouLei& w) {
        return w.statusBar().columnText(static_cast<int>(MainStatusColumn::Other));
    }
    static std::string text(const JiShiBenWenDang& doc) { return std::string(doc.editor()->utf8View()); }
    // Replaces the file as editors and tools do: a new file renamed over it.
    void replaceFile(const fs::path& file, const std::string& bytes) {
        const fs::path temporary = file.string() + ".new";
        dir_.write(temporary.filename().string(), bytes);
        fs::rename(temporary, file);
    }
};

TEST_F(FilesChangedOnDiskTest, CleanDocumentFollowsItsFileWithTheCaretKept) {
    struct Row {
        const char* name;
        bool byRename;
    };
    const std::vector<Row> rows = {{"written in place", false}, {"replaced by a rename", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path file = dir_.write("watched.txt", "line one\nline two\n");
        auto w = start({u16(file)});
        JiShiBenWenDang& doc = *w->currentDocument();
        doc.editor()->setSelectionStart(12);
        doc.editor()->setSelectionEnd(12);
        if (row.byRename) replaceFile(file, "line one\nline TWO\nthree\n");
        else dir_.write("watched.txt", "line one\nline TWO\nthree\n");
        ASSERT_TRUE(waitFor([&] { return text(doc) == "line one\nline TWO\nthree\n"; }));
        EXPECT_EQ(doc.state(), JiShiBenWenDang::Clean);
        EXPECT_EQ(doc.editor()->currentPos(), 12);
        EXPECT_EQ(otherColumn(*w), QStringLiteral("文件已被其他程序修改，已重新读取"));
        EXPECT_EQ(w->tabStrip().tabCaption(0), QStringLiteral("watched.txt"));
        // A change after that is followed too, though no sooner than a
        // second after the last re-read.
        dir_.write("watched.txt", "again\n");
        ASSERT_TRUE(waitFor([&] { return text(doc) == "again\n"; }));
    }
}

TEST_F(FilesChangedOnDiskTest, ModifiedDocumentIsLeftAloneAndMarked) {
    const fs::path file = dir_.write("edited.txt", "original\n");
    auto w = start({u16(file)});
    JiShiBenWenDang& doc = *w->currentDocument();
    typeText(doc.editor(), QStringLiteral("typed "));
    flush(*w);
    const std::string edited = text(doc);
    dir_.write("edited.txt", "changed by another program\n");
    ASSERT_TRUE(waitFor([&] { return doc.diskChange() == JiShiBenWenDang::DiskChange::Changed; }));
    EXPECT_EQ(text(doc), edited);
    EXPECT_EQ(doc.state(), JiShiBenWenDang::Modified);
    EXPECT_EQ(w->tabStrip().tabCaption(0), QStringLiteral("*edited.txt △"));
    EXPECT_EQ(otherColumn(*w), QStringLiteral("文件已被其他程序修改"));
    // Undoing every edit does not make it clean: the file is not its text.
    doc.editor()->undo();
    flush(*w);
    EXPECT_EQ(doc.state(), JiShiBenWenDang::Modified);
    EXPECT_EQ(readAll(file), "changed by another program\n");
}

TEST_F(FilesChangedOnDiskTest, DeletedFileKeepsTheDocumentModified) {
    const fs::path file = dir_.write("gone.txt", "keep me\n");
    auto w = start({u16(file)});
    JiShiBenWenDang& doc = *w->currentDocument();
    fs::remove(file);
    ASSERT_TRUE(waitFor([&] { return doc.diskChange() == JiShiBenWenDang::DiskChange::Deleted; }));
    EXPECT_EQ(doc.state(), JiShiBenWenDang::Modified);
    EXPECT_EQ(text(doc), "keep me\n");
    EXPECT_EQ(otherColumn(*w), QStringLiteral("文件已被删除"));
    EXPECT_EQ(w->tabStrip().tabCaption(0), QStringLiteral("*gone.txt △"));
    // A save writes it back and ends the notice.
    EXPECT_EQ(w->saveDocument(doc, false, false, {}), 1);
    EXPECT_EQ(readAll(file), "keep me\n");
    EXPECT_EQ(doc.diskChange(), JiShiBenWenDang::DiskChange::None);
    settle();
    EXPECT_EQ(doc.diskChange(), JiShiBenWenDang::DiskChange::None);
}

TEST_F(FilesChangedOnDiskTest, OwnSavesPassUnnoticed) {
    const fs::path file = dir_.write("mine.txt", "mine\n");
    auto w = start({u16(file)});
    JiShiBenWenDang& doc = *w->currentDocument();
    for (int i = 0; i < 3; ++i) {
        typeText(doc.editor(), QStringLiteral("x"));
        flush(*w);
        ASSERT_EQ(w->saveDocument(doc, false, false, {}), 1);
        typeText(doc.editor(), QStringLiteral("y"));  // modified again at once
        settle(200);
        EXPECT_EQ(doc.diskChange(), JiShiBenWenDang::DiskChange::None);
        EXPECT_EQ(doc.state(), JiShiBenWenDang::Modified);
        EXPECT_TRUE(modal_.ui().messages.empty());
    }
}

}  // namespace
}  // namespace yunjian::test
