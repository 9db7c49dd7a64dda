// Drops that reach widgets other than the main window's tab area: the input
// box's text area, which lists the dropped files after asking how folders
// are read, with the progress in the main window's title; and the drop
// registration any widget can take.
#include "instances/gui/DropExpansionUi.h"
#include "instances/gui/QiYunWenJianTuoFangLei.h"
#include "platform/gui/QtText.h"
#include "support/ScriptedModalUi.h"
#include "support/TestSupport.h"
#include "widgets/gui/QiYunChaoJiBianJiKuang1.h"
#include "widgets/gui/QiYunShuRuKuangLei.h"

#include <QApplication>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace yunjian {
namespace {

namespace fs = std::filesystem;
using test::u16;

// A drop as a file manager offers it: a URI list with the names' bytes
// percent-encoded. True when the widget took it.
bool dropFiles(QWidget* target, const std::vector<fs::path>& paths, Qt::KeyboardModifiers modifiers = {}) {
    // toPercentEncoding("/") keeps the slashes and encodes every other byte it must, including
    // bytes of a name that is not UTF-8.
    QByteArray uriList;
    for (const fs::path& p : paths)
        uriList += "file://" + QByteArray::fromStdString(p.string()).toPercentEncoding("/") + "\r\n";
    QMimeData mime;
    mime.setData(QStringLiteral("text/uri-list"), uriList);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &enter);
    // As in a real drag, a refused enter means no drop is sent at all.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

class InputBoxDropTest : public ::testing::Test {
protected:
    // root/  a.txt  b.md  .hidden
    //        one/  x.txt  deep/  y.txt
    //        two/  z.txt
    void SetUp() override {
        // The drop handling is installed before any box exists. The title window is registered so
        // reading progress has a title to change.
        root_ = dir_.file("root");
        for (const char* f : {"one/deep", "two"}) fs::create_directories(root_ / f);
        for (const char* f : {"a.txt", "b.md", ".hidden", "one/x.txt", "one/deep/y.txt", "two/z.txt"})
            dir_.write("root/" + std::string(f), "x");
        installInputBoxDrops();
        titleWindow_.setWindowTitle(QStringLiteral("栖云·云笺 v1.9.0.0"));
        setTitleHintWindow(&titleWindow_);
    }
    // Clears both settings so that a later test sees neither this window nor the drop handler.
    void TearDown() override {
        setTitleHintWindow(nullptr);
        QiYunShuRuKuangLei::setFileDropHandler({});
    }
    QString line(const char* relative) const { return qStringFromU16(u16(root_ / relative)); }

    test::TempDir dir_;
    fs::path root_;
    QWidget titleWindow_;
    // Answers each message box from messageAnswers and records the request in messages.
    test::ScriptedModalUiGuard modal_;
};

TEST_F(InputBoxDropTest, ListsTheDroppedFilesAsTheUserChose) {
    struct Case {
        const char* name;
        std::vector<fs::path> dropped;
        MessageAnswer answer;
        Qt::KeyboardModifiers modifiers;
        QStringList expected;
        int questions;
    };
    // Yes lists a folder's own files, and No adds its sub-folders depth first. Cancel drops the
    // folders and keeps the plain files. Holding Ctrl lists names without folder or extension.
    // .hidden never appears, and several folders raise one question.
    const Case cases[] = {
        {"Yes: the folder's own files", {root_ / "one", root_ / "a.txt"}, MessageAnswer::Yes, {},
         {line("one/x.txt"), line("a.txt")}, 1},
        {"No: the folder's files, then its sub-folders' depth first", {root_}, MessageAnswer::No, {},
         {line("a.txt"), line("b.md"), line("one/x.txt"), line("one/deep/y.txt"), line("two/z.txt")}, 1},
        {"Cancel: only the files, asked once for two folders", {root_ / "one", root_ / "b.md", root_ / "two"},
         MessageAnswer::Cancel, {}, {line("b.md")}, 1},
        {"Ctrl held: names without folder and extension", {root_ / "one", root_ / "b.md"}, MessageAnswer::No,
         Qt::ControlModifier, {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("b")}, 1},
        {"files only: no question", {root_ / "a.txt"}, MessageAnswer::Yes, {}, {line("a.txt")}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        modal_.ui().messages.clear();
        modal_.ui().messageAnswers = {c.answer};
        QiYunShuRuKuangLei box;
        box.setText(QStringLiteral("帮助文本"));
        ASSERT_TRUE(dropFiles(box.textBox()->viewport(), c.dropped, c.modifiers));
        // The dropped list replaces the box's earlier text, one entry per line.
        EXPECT_EQ(box.text(), c.expected.join(u'\n'));
        ASSERT_EQ(modal_.ui().messages.size(), static_cast<size_t>(c.questions));
        if (c.questions == 0) continue;
        const MessageRequest& question = modal_.ui().messages[0];
        EXPECT_EQ(question.text, QString::fromUtf16(kDropFolderQuestion));
        EXPECT_EQ(question.caption, QStringLiteral("信息:"));
        EXPECT_EQ(question.icon, MessageIcon::Question);
        EXPECT_EQ(question.buttons, MessageButtons::YesNoCancel);
        EXPECT_EQ(question.owner, &box);
    }
}

// While sub-folders are read the main window's title names each one; at the
// end it reads as before.
TEST_F(InputBoxDropTest, TheTitleNamesEachFolderWhileItIsRead) {
    struct TitleLog : QObject {
        QStringList titles;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::WindowTitleChange)
                titles.push_back(static_cast<QWidget*>(watched)->windowTitle());
            // Returning false lets the window handle the title change as usual; the filter only
            // records it.
            return false;
        }
    } log;
    titleWindow_.installEventFilter(&log);
    modal_.ui().messageAnswers = {MessageAnswer::No};
    QiYunShuRuKuangLei box;
    ASSERT_TRUE(dropFiles(box.textBox()->viewport(), {root_}));
    const QString saved = QStringLiteral("栖云·云笺 v1.9.0.0");
    const QString reading = saved + QStringLiteral(" - 正在读取子目录：");
    // Each folder is named in depth-first reading order, and the last change restores the saved
    // title.
    const QStringList expected{reading + qStringFromU16(u16(root_)), reading + line("one"), reading + line("one/deep"),
                               reading + line("two"), saved};
    EXPECT_EQ(log.titles.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    EXPECT_EQ(titleWindow_.windowTitle(), saved);
}

TEST_F(InputBoxDropTest, WithoutAHandlerTheTextAreaTakesNoDrop) {
    QiYunShuRuKuangLei::setFileDropHandler({});
    QiYunShuRuKuangLei box;
    box.setText(QStringLiteral("帮助文本"));
    // With no handler the text area refuses the drag, so no drop reaches it and the text stays as
    // it was.
    EXPECT_FALSE(dropFiles(box.textBox()->viewport(), {root_ / "a.txt"}));
    EXPECT_EQ(box.text(), QStringLiteral("帮助文本"));
}

// One fileDropped signal's arguments. The defaulted == lets EXPECT_EQ compare whole lists of them.
struct Dropped {
    int count;
    int index;
    QString path;
    QString extension;
    bool operator==(const Dropped&) const = default;
};

void PrintTo(const Dropped& d, std::ostream* out) {
    *out << d.count << " " << d.index << " " << d.path.toStdString() << " [" << d.extension.toStdString() << "]";
    // Code points above 0x7F are also printed in hex, so a change in a non-ASCII name shows in a
    // failure message.
    for (QChar c : d.path) if (c.unicode() > 0x7F) *out << " U+" << std::hex << static_cast<unsigned>(c.unicode()) << std::dec;
}

TEST(DropRegistration, ReportsEachFileOfADropInItsOrder) {
    test::TempDir dir;
    fs::create_directory(dir.file("a.b"));
    const fs::path files[] = {dir.write("one.txt", ""), dir.write("caf\xE9.md", ""), dir.file("a.b") / "README"};
    QListWidget list;
    QiYunWenJianTuoFangLei drop;
    EXPECT_EQ(drop.window(), nullptr);
    const std::size_t before = dropRegistrySize();
    registerDropWindow(drop, &list);
    registerDropWindow(drop, &list);
    // Registering the same drop object and widget twice keeps a single record.
    EXPECT_EQ(dropRegistrySize(), before + 1) << "a second registration added a record";
    EXPECT_EQ(drop.window(), list.viewport()) << "a list takes drops on its viewport";

    std::vector<Dropped> seen;
    QObject::connect(&drop, &QiYunWenJianTuoFangLei::fileDropped,
                     [&](int count, int index, const QString& path, const QString& extension) {
                         seen.push_back({count, index, path, extension});
                     });
    ASSERT_TRUE(dropFiles(list.viewport(), {files[0], files[1], files[2]}));
    const std::vector<Dropped> expected{
        {3, 0, qStringFromU16(u16(files[0])), QStringLiteral(".txt")},
        {3, 1, qStringFromU16(u16(dir.path()) + u"/caf" + test::rawUnits("E9") + u".md"), QStringLiteral(".md")},
        {3, 2, qStringFromU16(u16(files[2])), QString()},
    };
    EXPECT_EQ(seen, expected);
}

TEST(DropRegistration, AWidgetWhoseDropObjectHasGoneIsLeftAlone) {
    test::TempDir dir;
    const fs::path file = dir.write("one.txt", "");
    QWidget widget;
    {
        QiYunWenJianTuoFangLei drop;
        // The drop object ends with this scope, after which the widget takes no drop.
        registerDropWindow(drop, &widget);
    }
    EXPECT_FALSE(dropFiles(&widget, {file}));
}

}  // namespace
}  // namespace yunjian
