// The directory tree box and the folder browser window on screen: delete
// to the trash (and never for good), favourites with and without Ctrl,
// the jump to the clipboard's path, keys and renaming in place, and the
// window's answers for OK, Cancel, typed paths, new folders and drops.
#include "folderchooser/QiYunMuLuShuKuangCaiChanLei.h"
#include "folderchooser/gui/FolderTreeList.h"
#include "folderchooser/gui/QiYunLiuLanWenJianGaLei.h"
#include "folderchooser/gui/QiYunMuLuShuKuang1.h"
#include "platform/gui/QtText.h"
#include "settings/QiYunPeiZhiLei.h"
#include "support/ScriptedModalUi.h"
#include "support/TestSupport.h"
#include "util/Utf.h"
#include "widgets/gui/QiYunAnNiu1.h"
#include "widgets/gui/QiYunCaiChanLei.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace yunjian {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;
using test::u16;

// Sends a press and then a release straight to the widget with sendEvent, so the key is handled
// before this returns and no event loop has to run; the text is left empty unless given, as for
// Delete, F2, Return and Esc here.
void key(QWidget* target, int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, qtKey, mods, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, mods, text);
    QApplication::sendEvent(target, &release);
}

// Clicks the middle of the button, for example at (40, 15) on an 80 by 30 button, by sending a
// left-button press and then a release; the release reports no buttons held, since none stays down
// after it.
void press(QWidget* button) {
    const QPointF at(button->width() / 2.0, button->height() / 2.0);
    QMouseEvent down(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(button, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(button, &up);
}

// Sends only a press, with no release, to the list's viewport, where a scroll area's mouse events
// arrive. The point is four row heights in from the row's left edge and level with its centre, so
// a row height of 20 hits 80 pixels in. An empty rectangle fails the test and leaves this helper
// before any event is sent.
void clickRow(FolderTreeList* list, int row) {
    const QRect r = list->rowRect(row);
    ASSERT_FALSE(r.isEmpty());
    const QPointF at(r.left() + list->rowHeight() * 4, r.center().y());
    QMouseEvent down(QEvent::MouseButtonPress, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &down);
}

// A home folder in a temporary tree, with the XDG folders below it, so the
// trash and the user's places are the test's own.
class FolderChooserTest : public ::testing::Test {
protected:
    // Every path in places_ is built with slash(), so each ends in "/", as the box's paths do. The
    // single volume is the root. The modifier source is swapped for one that reads held_, so a
    // test sets Ctrl by assigning held_; the old source is kept for TearDown.
    void SetUp() override {
        for (const char* folder : {"home/Desktop/projects/yunjian", "home/Documents/letters", "home/.local/share",
                                   "home/.config", "program"})
            fs::create_directories(dir_.file(folder));
        places_.desktop = slash("home/Desktop");
        places_.documents = slash("home/Documents");
        places_.volumes = {{u"", u"/", true}};
        places_.programFolder = slash("program");
        modifiers_ = QiYunMuLuShuKuang1::setModifierSource([this] { return held_; });
    }
    // Puts back the source saved in SetUp, so no later code calls a lambda that captures this
    // finished fixture.
    void TearDown() override { QiYunMuLuShuKuang1::setModifierSource(modifiers_); }
    // For example "home/Desktop" becomes the temporary directory's "home/Desktop/" as UTF-16, with
    // the trailing slash added.
    std::u16string slash(const std::string& name) const { return u16(dir_.file(name)) + u"/"; }
    // The places callback returns the fixture's places_ each time it runs, so the box sees the
    // test's folders. Showing the box and processing events gives it a real size and laid-out rows
    // before the test sends keys or clicks.
    std::unique_ptr<QiYunMuLuShuKuang1> makeBox() {
        auto box = std::make_unique<QiYunMuLuShuKuang1>(config_, [this] { return places_; });
        box->resize(500, 400);
        box->show();
        QApplication::processEvents();
        return box;
    }
    // The trash lives under XDG_DATA_HOME, which the fixture points inside the temporary tree, so
    // a folder sent to the trash shows up here.
    fs::path trashed(const std::string& name) const { return dir_.file("home/.local/share/Trash/files") / name; }

    TempDir dir_;
    // These members are declared after dir_, so they are built after it and torn down before it,
    // and each restores the variable's earlier value when the fixture ends.
    ScopedEnv home_{"HOME", dir_.file("home").c_str()};
    ScopedEnv data_{"XDG_DATA_HOME", dir_.file("home/.local/share").c_str()};
    ScopedEnv config_home_{"XDG_CONFIG_HOME", dir_.file("home/.config").c_str()};
    FolderPlaces places_;
    QiYunPeiZhiLei config_;
    Qt::KeyboardModifiers held_ = Qt::NoModifier;
    QiYunMuLuShuKuang1::ModifierSource modifiers_;
    // The tests queue answers in ui().messageAnswers and read the messages shown from
    // ui().messages, so no real dialog blocks the run.
    test::ScriptedModalUiGuard modal_;
};

// currentFolderPlaces reads the environment set by the fixture, so index 5 of the system folders
// is the XDG data folder, and every mount point is expected to end in "/".
TEST_F(FolderChooserTest, UserPlacesComeFromTheHomeFolder) {
    const FolderPlaces places = currentFolderPlaces();
    EXPECT_EQ(places.desktop, slash("home/Desktop"));
    EXPECT_EQ(places.documents, slash("home/Documents"));
    EXPECT_EQ(places.systemFolders[5], slash("home/.local/share"));
    ASSERT_FALSE(places.volumes.empty());
    EXPECT_EQ(places.volumes.front().mountPoint, u"/");
    EXPECT_TRUE(places.volumes.front().holdsRoot);
    for (const VolumePlace& volume : places.volumes) EXPECT_EQ(volume.mountPoint.back(), u'/');
}

TEST_F(FolderChooserTest, DeleteSendsTheFolderToTheTrashAfterAsking) {
    auto box = makeBox();
    ASSERT_TRUE(box->goToPath(places_.desktop + u"projects"));
    const std::u16string path = box->currentPath();
    auto& ui = modal_.ui();
    // The answers are used in order: Cancel for the menu command, which must leave the folder in
    // place, then OK for the Delete key below.
    ui.messageAnswers = {MessageAnswer::Cancel, MessageAnswer::Ok};

    box->runTreeCommand(treecmd::Delete);
    EXPECT_TRUE(fs::is_directory(dir_.file("home/Desktop/projects/yunjian")));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, QStringLiteral("确定要删除到回收站吗？") + qStringFromU16(path));
    EXPECT_EQ(ui.messages[0].caption, QStringLiteral("信息:"));
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::OkCancel);

    // The Delete key on the list runs the same command.
    key(box->list(), Qt::Key_Delete);
    // After the delete the whole folder, with its subfolder, sits in the trash, no row is current
    // (-1), and no row is left for it.
    EXPECT_FALSE(fs::exists(dir_.file("home/Desktop/projects")));
    EXPECT_TRUE(fs::is_directory(trashed("projects") / "yunjian"));
    EXPECT_EQ(box->tree().currentRow(), -1);
    for (const FolderTreeRow& row : box->tree().rows()) EXPECT_NE(row.text, u"projects");
}

TEST_F(FolderChooserTest, DeletingAFavouriteTrashesItsFolderOnlyWithCtrlAndNeverForGood) {
    struct Case {
        const char* name;
        bool ctrl;
        bool trashAvailable;
        bool favouriteGone;
        bool folderGone;
    };
    const Case cases[] = {
        {"without Ctrl the folder stays", false, true, true, false},
        {"with Ctrl the folder goes to the trash", true, true, true, true},
        {"with Ctrl and no trash both stay", true, false, false, false},
    };
    // A plain file named "blocked" means "blocked/share" can never be a directory, so pointing
    // XDG_DATA_HOME there leaves no usable trash for the third case.
    dir_.write("blocked", "a file where the data folder would be");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made again each round because the Ctrl round sends the folder to the trash.
        fs::create_directories(dir_.file("home/Desktop/kept/inner"));
        std::optional<ScopedEnv> noTrash;
        // The override lives in the optional, so it ends with this loop round and the next round
        // gets the fixture's data folder back.
        if (!c.trashAvailable) noTrash.emplace("XDG_DATA_HOME", dir_.file("blocked/share").c_str());
        auto box = makeBox();
        ASSERT_TRUE(box->goToPath(places_.desktop + u"kept"));
        box->runTreeCommand(treecmd::AddFavourite);
        // AddFavourite appends the favourite row and a placeholder row after it, so the favourite
        // sits second from the end.
        const int favourite = box->tree().rowCount() - 2;  // the row, then its placeholder
        ASSERT_EQ(box->tree().kindOf(favourite), TreeRowKind::Favourite);
        box->tree().setCurrentRow(favourite);

        auto& ui = modal_.ui();
        ui.messages.clear();
        // Two OKs: one for the confirmation and one for the failure message that appears only when
        // there is no trash.
        ui.messageAnswers = {MessageAnswer::Ok, MessageAnswer::Ok};
        held_ = c.ctrl ? Qt::ControlModifier : Qt::NoModifier;
        box->runTreeCommand(treecmd::Delete);
        ASSERT_GE(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text,
                  QStringLiteral("确定要删除收藏项吗？kept\r\n(如果需要连同收藏指向的文件夹一起删除，请按下Ctrl键再点击确定按钮)"));
        // One favourite list entry remains in every case, so the count drops from two to one only
        // when the "kept" favourite is removed.
        EXPECT_EQ(box->tree().favouritePaths().size(), c.favouriteGone ? 1u : 2u);
        EXPECT_EQ(fs::exists(dir_.file("home/Desktop/kept/inner")), !c.folderGone);
        EXPECT_EQ(fs::exists(trashed("kept")), c.folderGone);
        EXPECT_EQ(ui.messages.size(), c.trashAvailable ? 1u : 2u);
        if (!c.trashAvailable) {
            EXPECT_TRUE(ui.messages[1].text.startsWith(QStringLiteral("无法移到回收站，文件夹和收藏项都已保留：")));
        }
        // Later rounds start from a fresh configuration and a fresh trash.
        config_ = QiYunPeiZhiLei();
        fs::remove_all(dir_.file("home/.local/share/Trash"));
    }
}

TEST_F(FolderChooserTest, JumpToTheClipboardPath) {
    dir_.write("home/Documents/letters/a.txt", "x");
    auto box = makeBox();
    int chosen = 0;
    QObject::connect(box.get(), &QiYunMuLuShuKuang1::folderChosen, [&](int) { ++chosen; });
    QGuiApplication::clipboard()->setText(qStringFromU16(places_.documents + u"letters/a.txt"));
    // A path to a file lands on the folder that holds it, shown with its trailing slash, and
    // folderChosen fires once.
    box->runTreeCommand(treecmd::JumpToClipboardPath);
    EXPECT_EQ(box->currentPath(), places_.documents + u"letters/");
    EXPECT_EQ(chosen, 1);

    const QString missing = qStringFromU16(places_.documents + u"missing");
    QGuiApplication::clipboard()->setText(missing);
    // A path that does not exist brings one message naming the clipboard text and leaves the
    // current folder as it was.
    box->runTreeCommand(treecmd::JumpToClipboardPath);
    ASSERT_EQ(modal_.ui().messages.size(), 1u);
    EXPECT_EQ(modal_.ui().messages[0].text, QStringLiteral("剪贴板中的路径不存在：") + missing);
    EXPECT_EQ(box->currentPath(), places_.documents + u"letters/");

    // Copy path gives the folder with its "/".
    box->runTreeCommand(treecmd::CopyPath);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), qStringFromU16(places_.documents + u"letters/"));
}

TEST_F(FolderChooserTest, KeysRunOnlyEnabledCommandsAndF2RenamesInPlace) {
    auto box = makeBox();
    // The volume row: Delete is disabled there, so nothing is asked.
    int volume = -1;
    // The loop keeps the last volume row it finds; the fixture gives only the root volume.
    for (int i = 0; i < box->tree().rowCount(); ++i)
        if (box->tree().kindOf(i) == TreeRowKind::Volume) volume = i;
    ASSERT_GE(volume, 0);
    box->tree().setCurrentRow(volume);
    key(box->list(), Qt::Key_Delete);
    EXPECT_TRUE(modal_.ui().messages.empty());
    // Menu states are refreshed first, so isDisabled reflects the volume row now current.
    box->updateMenuStates();
    EXPECT_TRUE(box->menu().isDisabled(treecmd::Delete));
    EXPECT_FALSE(box->menu().isDisabled(treecmd::Rename));

    ASSERT_TRUE(box->goToPath(places_.desktop + u"projects"));
    // F2 opens an editor holding the current folder's name; Return renames the folder on disk,
    // closes the editor and moves the current path to the new name, with the subfolder carried
    // along.
    key(box->list(), Qt::Key_F2);
    QLineEdit* editor = box->list()->editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("projects"));
    editor->setText(QStringLiteral("项目"));
    key(editor, Qt::Key_Return);
    EXPECT_EQ(box->list()->editor(), nullptr);
    EXPECT_TRUE(fs::is_directory(dir_.file("home/Desktop/项目/yunjian")));
    EXPECT_EQ(box->currentPath(), places_.desktop + u"项目/");

    // Esc leaves the name as it was.
    key(box->list(), Qt::Key_F2);
    ASSERT_NE(box->list()->editor(), nullptr);
    box->list()->editor()->setText(QStringLiteral("other"));
    // Esc closes the editor without renaming, so the folder keeps the name given above.
    key(box->list()->editor(), Qt::Key_Escape);
    EXPECT_TRUE(fs::is_directory(dir_.file("home/Desktop/项目")));
}

class FolderBrowserTest : public FolderChooserTest {
protected:
    // Runs the window modally; `act` runs once it is on screen.
    QString choose(const QString& start, std::function<void(QiYunLiuLanWenJianGaLei&)> act) {
        QiYunLiuLanWenJianGaLei window(new QiYunMuLuShuKuang1(config_, [this] { return places_; }), nullptr);
        // The zero-delay timer fires only once an event loop runs, here the one inside
        // chooseFolder, and being tied to the window it cannot fire after the window has gone.
        QTimer::singleShot(0, &window, [&] { act(window); });
        return window.chooseFolder(QStringLiteral("另存为全部文件到共同文件夹："), start);
    }
};

TEST_F(FolderBrowserTest, OpensAtTheStartFolderAndAnswersOkAndCancel) {
    dir_.write("home/Documents/letters/a.txt", "x");
    const QString letters = qStringFromU16(places_.documents + u"letters");
    struct Case {
        const char* name;
        std::function<void(QiYunLiuLanWenJianGaLei&)> act;
        QString expected;
    };
    const Case cases[] = {
        // The tree opens at the start folder, but nothing is chosen until
        // the user picks or types a folder.
        {"OK at once", [](QiYunLiuLanWenJianGaLei& w) { press(w.okButton()); }, QString()},
        {"Enter in the path box at once", [](QiYunLiuLanWenJianGaLei& w) { key(w.pathBox(), Qt::Key_Return); },
         QString()},
        {"Cancel", [](QiYunLiuLanWenJianGaLei& w) { press(w.cancelButton()); }, QString()},
        {"closing the window", [](QiYunLiuLanWenJianGaLei& w) { w.close(); }, QString()},
        {"a typed file path, as typed",
         [&](QiYunLiuLanWenJianGaLei& w) {
             w.pathBox()->setText(letters + QStringLiteral("/a.txt"));
             press(w.okButton());
         },
         letters + QStringLiteral("/a.txt")},
        {"a typed folder without its slash",
         [&](QiYunLiuLanWenJianGaLei& w) {
             w.pathBox()->setText(letters);
             press(w.okButton());
         },
         letters},
        {"a typed path that does not exist",
         [&](QiYunLiuLanWenJianGaLei& w) {
             w.pathBox()->setText(letters + QStringLiteral("/missing"));
             press(w.okButton());
         },
         QString()},
        {"a clicked row",
         [&](QiYunLiuLanWenJianGaLei& w) {
             int desktop = 0;
             // Row 0 is the desktop, and a clicked row comes back with its trailing slash.
             clickRow(w.tree()->list(), desktop);
             press(w.okButton());
         },
         qStringFromU16(places_.desktop)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString shownAtStart;
        std::u16string treeAtStart;
        // Each round opens a fresh window. The path box is read before the action: it starts empty
        // while the tree already sits on the start folder with its slash, so OK, Enter, Cancel and
        // closing all return an empty string. A typed path comes back exactly as typed, with or
        // without its slash, and a missing one gives an empty answer.
        const QString answer = choose(letters, [&](QiYunLiuLanWenJianGaLei& w) {
            EXPECT_EQ(w.windowTitle(), QStringLiteral("选择文件夹"));
            EXPECT_EQ(w.promptLabel()->text(), QStringLiteral("另存为全部文件到共同文件夹："));
            shownAtStart = w.pathBox()->text();
            treeAtStart = w.tree()->currentPath();
            c.act(w);
        });
        EXPECT_EQ(shownAtStart, QString());
        EXPECT_EQ(qStringFromU16(treeAtStart), letters + u'/');
        EXPECT_EQ(answer, c.expected);
    }
}

TEST_F(FolderBrowserTest, NewFolderIsNamedInPlaceAndChosen) {
    const QString answer = choose(qStringFromU16(places_.desktop), [&](QiYunLiuLanWenJianGaLei& w) {
        // The New button makes a folder and opens the editor on a default name; Return gives it
        // the typed name, and OK returns the new folder with its slash.
        press(w.newButton());
        QLineEdit* editor = w.tree()->list()->editor();
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->text().startsWith(QStringLiteral("新文件夹")));
        editor->setText(QStringLiteral("输出"));
        key(editor, Qt::Key_Return);
        press(w.okButton());
    });
    EXPECT_EQ(answer, qStringFromU16(places_.desktop + u"输出/"));
    EXPECT_TRUE(fs::is_directory(dir_.file("home/Desktop/输出")));
}

TEST_F(FolderBrowserTest, DroppingAFolderChoosesTheFolderThatHoldsIt) {
    const QString answer = choose({}, [&](QiYunLiuLanWenJianGaLei& w) {
        // With no start folder no row is current until the drop.
        EXPECT_EQ(w.tree()->tree().currentRow(), -1);
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir_.file("home/Desktop/projects/yunjian").string()))});
        QWidget* target = w.tree()->list()->viewport();
        // The drag-enter goes first, as in a real drag, and then the drop; dropping the subfolder
        // chooses "projects/", the folder that holds it.
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        press(w.okButton());
    });
    EXPECT_EQ(answer, qStringFromU16(places_.desktop + u"projects/"));
}

}  // namespace
}  // namespace yunjian
