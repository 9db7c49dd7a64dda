// Paths reaching the real main window from the command line and from drops:
// relative names, names that are not UTF-8, and paths that are not files.
#include "app/CommandIds.h"
#include "app/MainWindowTestSupport.h"
#include "app/gui/StatusColumnsBar.h"
#include "documents/RecentFiles.h"
#include "documents/gui/QiYunXuanZeGa2.h"
#include "textio/Paths.h"

#include <QDropEvent>
#include <QMimeData>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace yunjian {
namespace {

namespace fs = std::filesystem;
using test::readAll;
using test::typeText;
using test::u16;

// Runs its scope in another current folder, as a user starting the program
// from a terminal there.
class InFolder {
public:
    explicit InFolder(const fs::path& folder) : before_(fs::current_path()) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(before_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    fs::path before_;
};

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// A drop as a file manager offers it: a URI list with the names' bytes
// percent-encoded.
void dropUriList(ZhuChuangKouLei& w, const QByteArray& uriList) {
    QMimeData mime;
    mime.setData(QStringLiteral("text/uri-list"), uriList);
    QWidget* under = w.currentDocument() ? w.currentDocument()->editor()->viewport() : static_cast<QWidget*>(&w);
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(under, &enter);
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(under, &drop);
}

class OpeningPathsTest : public test::MainWindowFixture {
protected:
    static QString caption(ZhuChuangKouLei& w, int i) { return w.tabStrip().tabCaption(i); }
};

TEST_F(OpeningPathsTest, OneFileByAnyNameIsOneTabUnderItsAbsolutePath) {
    dir_.write("a.txt", "alpha");
    fs::create_directory(dir_.file("sub"));
    const std::u16string full = u16(dir_.file("a.txt"));
    std::unique_ptr<ZhuChuangKouLei> w;
    {
        InFolder here(dir_.path());
        w = start({u"a.txt"});
        w->openPathList({u"./a.txt"});
        w->openPathList({full});
        w->openPathList({u"sub/../a.txt"});
    }
    ASSERT_EQ(w->documents().size(), 1u);
    EXPECT_EQ(w->documents()[0]->path(), full);
    EXPECT_EQ(caption(*w, 0), QStringLiteral("a.txt"));
    EXPECT_EQ(w->documents()[0]->editor()->getText(), u"alpha");
    // The recent list names the file, so a start from another folder opens it.
    EXPECT_EQ(w->recentFiles(), std::vector<std::u16string>(4, full));
    EXPECT_EQ(appConfig().GetValue(kRecentFilesSection, kRecentFilesKey), full);
}

// A tab whose file is gone is not an untouched new page: it keeps its place
// and its text when the next file opens.
TEST_F(OpeningPathsTest, ACleanTabWhoseFileWasDeletedIsNotReplaced) {
    dir_.write("a.txt", "alpha");
    dir_.write("b.txt", "beta");
    InFolder here(dir_.path());
    auto w = start({u"a.txt"});
    fs::remove(dir_.file("a.txt"));
    w->openPathList({u"b.txt"});
    ASSERT_EQ(w->documents().size(), 2u);
    EXPECT_EQ(caption(*w, 0), QStringLiteral("a.txt"));
    EXPECT_EQ(w->documents()[0]->editor()->getText(), u"alpha");
    EXPECT_EQ(w->documents()[0]->path(), u16(dir_.file("a.txt")));
    EXPECT_EQ(w->currentIndex(), 1);
    EXPECT_EQ(w->currentDocument()->editor()->getText(), u"beta");
}

TEST_F(OpeningPathsTest, NamesThatAreNotUtf8OpenShowAndSaveUnderTheSameName) {
    struct Case {
        const char* name;
        std::string fileName;    // bytes
        QByteArray encodedName;  // as a URI list carries it
        QString shown;           // tab caption
    };
    const Case cases[] = {
        {"Latin-1", "caf\xE9.txt", "caf%E9.txt", QStringLiteral("caf\uFFFD.txt")},
        {"bytes that begin no character", "\xFF\xFE.txt", "%FF%FE.txt", QStringLiteral("\uFFFD\uFFFD.txt")},
        {"GBK", "\xD6\xD0\xCE\xC4.txt", "%D6%D0%CE%C4.txt", QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD.txt")},
        {"an encoded surrogate", "\xED\xA0\x80x.txt", "%ED%A0%80x.txt", QStringLiteral("\uFFFD\uFFFD\uFFFDx.txt")},
    };
    for (const Case& c : cases) {
        for (const bool dropped : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (dropped ? ", dropped" : ", on the command line"));
            test::TempDir files;
            const fs::path file = files.write(c.fileName, "old");
            const std::u16string path = u16(file);
            std::unique_ptr<ZhuChuangKouLei> w;
            if (dropped) {
                w = start({});
                dropUriList(*w, "file://" + QByteArray::fromStdString(files.path().string()) + "/" + c.encodedName +
                                    "\r\n");
            } else {
                w = start({path});
            }
            ASSERT_EQ(w->documents().size(), 1u);
            JiShiBenWenDang& doc = *w->currentDocument();
            EXPECT_EQ(doc.path(), path);
            EXPECT_EQ(doc.editor()->getText(), u"old");
            EXPECT_EQ(doc.state(), JiShiBenWenDang::Clean);
            EXPECT_EQ(caption(*w, 0), c.shown);
            EXPECT_TRUE(w->statusBar().columnText(6).endsWith(QString::fromStdString(files.path().string()) +
                                                               QStringLiteral("/") + c.shown));

            typeText(doc.editor(), "new ");
            EXPECT_EQ(caption(*w, 0), QStringLiteral("*") + c.shown);
            w->dispatchCommand(cmd::Save);
            EXPECT_EQ(doc.state(), JiShiBenWenDang::Clean);
            EXPECT_EQ(caption(*w, 0), c.shown);
            EXPECT_EQ(readAll(file), "new old");
            EXPECT_EQ(namesIn(files.path()), std::set<std::string>{c.fileName}) << "no other file was written";
            EXPECT_TRUE(modal_.ui().messages.empty());
            EXPECT_TRUE(modal_.ui().saveRequests.empty());
            w->close();
        }
    }
}

TEST_F(OpeningPathsTest, WithoutACurrentTabTheFirstFileOpenedIsShown) {
    const std::u16string a = u16(dir_.write("a.txt", "alpha"));
    const std::u16string b = u16(dir_.write("b.txt", "beta"));
    const std::u16string folder = u16(dir_.path());
    const std::u16string missing = u16(dir_.file("missing.txt"));
    struct Case {
        const char* name;
        std::vector<std::u16string> files;
        std::vector<std::u16string> later;  // opened afterwards, as a drop
        int current;
        const char16_t* text;
    };
    const Case cases[] = {
        {"a folder first", {folder, b}, {}, 0, u"beta"},
        {"a name where no file is yet, first: its page", {missing, a, b}, {}, 0, u""},
        {"a folder only, then a drop with a folder first: the new page stays", {folder}, {folder, b, a}, 0, u""},
        {"a file first, then a drop with a folder first: the tab stays", {a}, {folder, b}, 0, u"alpha"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = start(c.files);
        if (!c.later.empty()) w->openPathList(c.later);
        ASSERT_EQ(w->currentIndex(), c.current);
        EXPECT_EQ(w->tabStrip().selectedIndex(), c.current);
        JiShiBenWenDang& doc = *w->currentDocument();
        EXPECT_EQ(doc.editor()->getText(), c.text);
        EXPECT_TRUE(doc.editor()->isVisible());
        EXPECT_EQ(doc.state(), JiShiBenWenDang::Clean);
        EXPECT_TRUE(w->statusBar().columnText(6).endsWith(qStringFromU16(doc.path())));
    }
}

// Folders dropped on the window are skipped, files open as tabs; the current
// tab changes only when the drop's first path is a file.
TEST_F(OpeningPathsTest, DroppedFoldersAreSkippedAndOnlyAFirstFileBecomesCurrent) {
    dir_.write("open.txt", "open");
    dir_.write("a.txt", "alpha");
    dir_.write("b.txt", "beta");
    fs::create_directory(dir_.file("folder"));
    fs::create_directory(dir_.file("folder2"));
    const auto uri = [&](const char* name) { return "file://" + QByteArray::fromStdString(dir_.file(name).string()) + "\r\n"; };
    struct Case {
        const char* name;
        QByteArray dropped;
        std::vector<QString> tabs;
        int current;
    };
    const Case cases[] = {
        {"a folder, then two files", uri("folder") + uri("a.txt") + uri("b.txt"),
         {QStringLiteral("open.txt"), QStringLiteral("a.txt"), QStringLiteral("b.txt")}, 0},
        {"two files, then a folder", uri("a.txt") + uri("b.txt") + uri("folder"),
         {QStringLiteral("open.txt"), QStringLiteral("a.txt"), QStringLiteral("b.txt")}, 1},
        {"only folders", uri("folder") + uri("folder2"), {QStringLiteral("open.txt")}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = start({u16(dir_.file("open.txt"))});
        dropUriList(*w, c.dropped);
        test::flush(*w);
        std::vector<QString> tabs;
        for (int i = 0; i < w->tabStrip().tabCount(); ++i) tabs.push_back(caption(*w, i));
        EXPECT_EQ(tabs, c.tabs);
        EXPECT_EQ(w->currentIndex(), c.current);
    }
}

TEST_F(OpeningPathsTest, CommandLinePathsThatDoNotOpenAreNamedOnStderr) {
    const std::u16string a = u16(dir_.write("a.txt", "alpha"));
    const fs::path pipe = dir_.file("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string folder = dir_.path().string();
    const std::string missing = dir_.file("caf\xE9-missing.txt").string();

    ::testing::internal::CaptureStderr();
    auto w = start({u16(dir_.path()), u16(pipe), a, u16(missing)});
    const std::string err = ::testing::internal::GetCapturedStderr();

    const std::string lines[] = {
        folder + ": 是文件夹，不是文件 (a folder, not a file)，未打开 (not opened)\n",
        pipe.string() + ": 不是普通文件，可能是管道或设备 (not a regular file: a pipe or a device)，未打开 (not opened)\n",
    };
    size_t at = 0;
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        const size_t found = err.find(line, at);
        ASSERT_NE(found, std::string::npos) << err;
        at = found + line.size();
    }
    // A name where no file is yet opens, as a page for that file.
    EXPECT_EQ(err.find(missing), std::string::npos) << err;
    ASSERT_EQ(w->documents().size(), 2u);
    EXPECT_EQ(w->documents()[1]->path(), u16(missing));
    EXPECT_EQ(w->currentDocument()->editor()->getText(), u"alpha");

    // Drops and the open dialog say nothing on the terminal.
    ::testing::internal::CaptureStderr();
    w->openPathList({u16(dir_.path())});
    EXPECT_EQ(::testing::internal::GetCapturedStderr().find(folder + ":"), std::string::npos);
}

// A start whose files all failed to open shows the new page a start
// without files shows: a tab, an editor that takes keys, a status bar.
TEST_F(OpeningPathsTest, AStartWithNothingOpenedShowsTheNewPage) {
    const fs::path pipe = dir_.file("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::vector<std::u16string> files;
    };
    const Case cases[] = {
        {"no files", {}},
        {"a folder", {u16(dir_.path())}},
        {"a pipe and a folder", {u16(pipe), u16(dir_.path())}},
        {"an empty argument", {u""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStderr();
        auto w = start(c.files);
        ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(w->documents().size(), 1u);
        ASSERT_EQ(w->currentIndex(), 0);
        EXPECT_EQ(caption(*w, 0), QStringLiteral("新页1"));
        JiShiBenWenDang& doc = *w->currentDocument();
        EXPECT_TRUE(doc.editor()->isVisible());
        typeText(doc.editor(), "typed");
        test::flush(*w);
        EXPECT_EQ(doc.editor()->getText(), u"typed");
        EXPECT_EQ(caption(*w, 0), QStringLiteral("*新页1"));
        EXPECT_EQ(w->statusBar().columnText(1), QStringLiteral("已修改"));
    }
}

// `yunjian 新文件.txt` where no such file is: a page named after it, whose
// first save writes that file without a dialog; where its folder is missing
// too, the save asks for a name as for any new page.
TEST_F(OpeningPathsTest, ANameWhereNoFileIsOpensAsAPageItsFirstSaveCreates) {
    const fs::path file = dir_.file("新文件.txt");
    const fs::path nested = dir_.file("no-such-folder") / "x.html";
    const fs::path chosen = dir_.file("chosen.txt");
    auto& ui = modal_.ui();
    InFolder here(dir_.path());
    // Named twice, relative and absolute: one page.
    auto w = start({u"新文件.txt", u16(file), u16(nested)});
    ASSERT_EQ(w->documents().size(), 2u);
    EXPECT_EQ(w->currentIndex(), 0);
    EXPECT_EQ(caption(*w, 0), QStringLiteral("新文件.txt"));
    EXPECT_EQ(caption(*w, 1), QStringLiteral("x.html"));
    JiShiBenWenDang& doc = *w->currentDocument();
    EXPECT_EQ(doc.path(), u16(file));
    EXPECT_EQ(doc.state(), JiShiBenWenDang::Clean);
    EXPECT_TRUE(w->statusBar().columnText(6).endsWith(qStringFromU16(u16(file))));
    EXPECT_FALSE(fs::exists(file)) << "opening creates nothing";

    typeText(doc.editor(), "hello");
    test::flush(*w);
    EXPECT_EQ(caption(*w, 0), QStringLiteral("*新文件.txt"));
    test::key(doc.editor(), Qt::Key_S, Qt::ControlModifier, QStringLiteral("\x13"));
    test::flush(*w);
    EXPECT_TRUE(ui.saveRequests.empty());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_BYTES_EQ(readAll(file), "hello");
    EXPECT_EQ(doc.state(), JiShiBenWenDang::Clean);
    EXPECT_EQ(caption(*w, 0), QStringLiteral("新文件.txt"));
    EXPECT_EQ(w->recentFiles().back(), u16(file));
    // From now on it is a file like any other.
    typeText(doc.editor(), "!");
    test::key(doc.editor(), Qt::Key_S, Qt::ControlModifier, QStringLiteral("\x13"));
    EXPECT_BYTES_EQ(readAll(file), "hello!");
    EXPECT_TRUE(ui.saveRequests.empty());

    // Its folder is missing: the save dialog, starting at the name given.
    w->showDocument(1, true);
    JiShiBenWenDang& other = *w->currentDocument();
    typeText(other.editor(), "<p>");
    ui.saveAnswers = {qStringFromU16(u16(chosen))};
    test::key(other.editor(), Qt::Key_S, Qt::ControlModifier, QStringLiteral("\x13"));
    ASSERT_EQ(ui.saveRequests.size(), 1u);
    EXPECT_EQ(ui.saveRequests[0].initialPath, qStringFromU16(u16(nested)));
    EXPECT_BYTES_EQ(readAll(chosen), "<p>");
    EXPECT_FALSE(fs::exists(nested.parent_path()));
}

// Another program makes the file after the page opened: the save asks
// before writing over it, and No keeps both that file and the edits.
TEST_F(OpeningPathsTest, AFileMadeMeanwhileAtANewPagesNameIsNotWrittenOverUnasked) {
    const fs::path file = dir_.file("later.txt");
    auto w = start({u16(file)});
    JiShiBenWenDang& doc = *w->currentDocument();
    typeText(doc.editor(), "mine");
    dir_.write("later.txt", "theirs");
    auto& ui = modal_.ui();
    ui.messageAnswers = {MessageAnswer::No};
    EXPECT_EQ(w->saveDocument(doc, false, false, {}), 2);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_BYTES_EQ(readAll(file), "theirs");
    EXPECT_EQ(doc.state(), JiShiBenWenDang::Modified);
    ui.messageAnswers = {MessageAnswer::Yes};
    EXPECT_EQ(w->saveDocument(doc, false, false, {}), 1);
    EXPECT_BYTES_EQ(readAll(file), "mine");
    EXPECT_TRUE(ui.saveRequests.empty());
}

}  // namespace
}  // namespace yunjian
