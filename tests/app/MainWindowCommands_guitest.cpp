// The application-menu commands on the real window: closing with save
// prompts, recent files, the open dialog, insertions, printing and the
// text windows, with scripted dialogs.
#include "platform/gui/QtText.h"
#include "app/CommandIds.h"
#include "app/gui/StatusColumnsBar.h"
#include "app/gui/YouJiBiaoQianCaiChanLei.h"
#include "app/gui/ZhuChuangKouLei.h"
#include "documents/RecentFiles.h"
#include "documents/gui/JiShiBenWenDang.h"
#include "documents/gui/QiYunXuanZeGa2.h"
#include "editor/gui/QiYunHuoHuaBianJiKuang1.h"
#include "platform/DisplayScale.h"
#include "textio/Paths.h"
#include "settings/AppConfig.h"
#include "app/MainWindowTestSupport.h"
#include "app/gui/QtModalUi.h"
#include "widgets/gui/QiYunShuRuKuangLei.h"
#include "support/PopupMenus.h"
#include "support/ScriptedModalUi.h"
#include "support/TestSupport.h"
#include "util/TextUtil.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPrinter>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace yunjian {
namespace {

namespace fs = std::filesystem;
using test::readAll;
using test::flush;
using test::typeText;
using test::u16;

// Adds two helpers over a started window: opening the application menu, and reaching the current
// document's editor.
class MainWindowCommandsTest : public test::MainWindowFixture {
protected:
    // The application menu as a right press on the strip's background shows it.
    static void showApplicationMenu(ZhuChuangKouLei& w) {
        // The handler is registered before the right click because the menu opens as a popup. The
        // test reads the captions afterwards through w.menu(), so the handler does nothing with
        // it.
        test::whenPopupOpens([](QMenu*) {});
        emit w.tabStrip().tabRightClicked(-1);
        QApplication::processEvents();
    }

    // Requires a current document, since currentDocument() is dereferenced without a check.
    static QiYunHuoHuaBianJiKuang1& editorOf(ZhuChuangKouLei& w) { return *w.currentDocument()->editor(); }
};

TEST_F(MainWindowCommandsTest, WindowCloseAsksFromTheLastTabAndCancelKeepsTheRest) {
    std::vector<fs::path> files;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) files.push_back(dir_.write(name, "x"));
    auto w = start({u16(files[0]), u16(files[1]), u16(files[2])});
    for (int i = 0; i < 3; ++i) {
        w->showDocument(i, true);
        // The caret is at the start after opening, so the digit goes in front of the file's "x".
        // For example, c.txt becomes "3x", which the save check below relies on.
        typeText(&editorOf(*w), QString(QChar(u'1' + i)));
    }
    auto& ui = modal_.ui();
    // Answers are used in question order: Yes for c.txt, then Cancel for b.txt, so a.txt is never
    // asked about.
    ui.messageAnswers = {MessageAnswer::Yes, MessageAnswer::Cancel};
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(ui.messages.size(), 2u);
    const QString note = QStringLiteral("\r\n\r\n单击 [取消] 按钮的话关闭动作全部取消");
    EXPECT_EQ(ui.messages[0].text, QStringLiteral("即将关闭的文档【c.txt】已修改，是否保存？") + note);
    EXPECT_EQ(ui.messages[1].text, QStringLiteral("即将关闭的文档【b.txt】已修改，是否保存？") + note);
    EXPECT_EQ(ui.messages[1].buttons, MessageButtons::YesNoCancel);
    EXPECT_EQ(readAll(files[2]), "3x") << "Yes saved c before it closed";
    // c.txt closed after its save. The Cancel stopped the close before b.txt and a.txt, so two
    // documents remain.
    ASSERT_EQ(w->documents().size(), 2u);
    EXPECT_EQ(w->tabStrip().tabCount(), 2);
    EXPECT_EQ(w->documents()[1]->state(), JiShiBenWenDang::Modified) << "b keeps its edits";
    EXPECT_EQ(readAll(files[1]), "x");

    // Close all with No to both drops the edits and leaves a new page.
    ui.messageAnswers = {MessageAnswer::No, MessageAnswer::No};
    w->dispatchCommand(cmd::CloseAll);
    // The log keeps the two earlier questions, so the new ones are the third and fourth, naming
    // b.txt then a.txt.
    ASSERT_EQ(ui.messages.size(), 4u);
    EXPECT_TRUE(ui.messages[2].text.contains(QStringLiteral("【b.txt】")));
    EXPECT_TRUE(ui.messages[3].text.contains(QStringLiteral("【a.txt】")));
    ASSERT_EQ(w->documents().size(), 1u);
    EXPECT_EQ(w->tabStrip().tabCaption(0), QStringLiteral("新页1"));
    EXPECT_EQ(readAll(files[0]), "x");
    EXPECT_EQ(readAll(files[1]), "x");
}

// What the window shows: the current document, whether its editor is the
// one editor on screen, whether its tab is the selected one, and the status
// bar's columns other than the timings.
struct Shown {
    // File name of the current document's path; it stays empty when there is no current document.
    QString document;
    bool editorShown = false;
    // Counts visible editors over all documents, so the tests can require exactly one on screen.
    int editorsShown = 0;
    bool tabSelected = false;
    QStringList status;
};

Shown shownBy(ZhuChuangKouLei& w) {
    Shown s;
    JiShiBenWenDang* doc = w.currentDocument();
    if (doc) {
        s.document = qStringFromU16(fileNameOf(doc->path()));
        s.editorShown = doc->editor()->isVisible();
        // The strip's selected index and the tab button's checked state must both agree with the
        // current index.
        s.tabSelected = w.tabStrip().selectedIndex() == w.currentIndex() &&
                        w.tabStrip().tabButton(w.currentIndex())->isChecked();
    }
    for (JiShiBenWenDang* d : w.documents()) s.editorsShown += d->editor()->isVisible() ? 1 : 0;
    // Only columns 0 to 5 are read, so two snapshots of the same document compare equal.
    for (int i = 0; i < 6; ++i) s.status << w.statusBar().columnText(i);
    return s;
}

// Every question of a group close is asked over the document it names, and
// after a Cancel the window shows a document, not an empty space.
TEST_F(MainWindowCommandsTest, EachCloseQuestionShowsItsDocument) {
    struct Case {
        const char* name;
        int currentBefore;
        int command;  // 0: the window is closed
        std::vector<QString> asked;
        QString shownAfter;
    } cases[] = {
        {"window closed on the last tab", 2, 0, {"c.txt", "b.txt"}, "b.txt"},
        {"window closed on the first tab", 0, 0, {"c.txt", "b.txt"}, "b.txt"},
        {"close all on the middle tab", 1, cmd::CloseAll, {"c.txt", "b.txt"}, "b.txt"},
        {"close all on the last tab", 2, cmd::CloseAll, {"c.txt", "b.txt"}, "b.txt"},
        {"close others on the first tab", 0, cmd::CloseOthers, {"c.txt", "b.txt"}, "a.txt"},
        {"close left on the last tab", 2, cmd::CloseLeft, {"b.txt", "a.txt"}, "c.txt"},
        {"close right on the first tab", 0, cmd::CloseRight, {"c.txt", "b.txt"}, "a.txt"},
    };
    // Each case writes the files again and starts a new window, so edits and closes from earlier
    // cases do not carry over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Texts of different lengths and line counts, so that each document
        // has status columns of its own.
        std::vector<std::u16string> paths;
        const char* texts[] = {"a", "bb\nbb", "ccc\nccc\nccc"};
        const char* names[] = {"a.txt", "b.txt", "c.txt"};
        for (int i = 0; i < 3; ++i) paths.push_back(u16(dir_.write(names[i], texts[i])));
        auto w = start(paths);
        std::map<QString, QStringList> statusOf;
        for (int i = 0; i < 3; ++i) {
            w->showDocument(i, true);
            // Document i gets i+1 typed x's. This makes every document Modified and gives each a
            // different length, so its status columns identify it. The snapshot is taken after
            // flush, once the editor has reported its updates.
            typeText(&editorOf(*w), QString(i + 1, QChar(u'x')));
            flush(*w);
            statusOf[QString::fromLatin1(names[i])] = shownBy(*w).status;
        }
        w->showDocument(c.currentBefore, true);
        flush(*w);

        auto& ui = modal_.ui();
        ui.messages.clear();
        // No closes the first document asked about without saving it. Cancel on the second stops
        // the group close with two documents left.
        ui.messageAnswers = {MessageAnswer::No, MessageAnswer::Cancel};
        std::vector<Shown> atQuestion;
        // Records what the window shows while each question is up. It is cleared right after the
        // close because it captures this case's window by reference.
        ui.onMessage = [&](const MessageRequest&) { atQuestion.push_back(shownBy(*w)); };
        if (c.command == 0) {
            EXPECT_FALSE(w->close());
        }
        else w->dispatchCommand(c.command);
        ui.onMessage = nullptr;

        // atQuestion has one entry per message, so the counts must match before it is indexed.
        ASSERT_EQ(ui.messages.size(), c.asked.size());
        for (size_t i = 0; i < c.asked.size(); ++i) {
            SCOPED_TRACE(i);
            const Shown& s = atQuestion[i];
            EXPECT_TRUE(ui.messages[i].text.contains(QStringLiteral("【") + c.asked[i] + QStringLiteral("】")));
            EXPECT_EQ(s.document, c.asked[i]);
            EXPECT_TRUE(s.editorShown);
            EXPECT_EQ(s.editorsShown, 1);
            EXPECT_TRUE(s.tabSelected);
            // Matching the status captured earlier for that document shows the bar was refreshed
            // for the document asked about, not left over from the one before.
            EXPECT_EQ(s.status, statusOf[c.asked[i]]);
        }
        flush(*w);
        const Shown after = shownBy(*w);
        // After Cancel, the window shows b.txt when the window or CloseAll was closing. For
        // CloseOthers, CloseLeft and CloseRight it shows the tab the command was run from.
        EXPECT_EQ(after.document, c.shownAfter);
        EXPECT_TRUE(after.editorShown);
        EXPECT_EQ(after.editorsShown, 1);
        EXPECT_TRUE(after.tabSelected);
        EXPECT_EQ(after.status, statusOf[c.shownAfter]);
        EXPECT_EQ(w->documents().size(), 2u);
        EXPECT_EQ(w->tabStrip().tabCount(), 2);
        w->hide();
    }
}

TEST_F(MainWindowCommandsTest, RecentFilesKeepTheNewestThirtyExistingPaths) {
    std::vector<std::u16string> paths;
    for (int i = 0; i < 35; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%02d.txt", i);
        paths.push_back(u16(dir_.write(name, name)));
    }
    auto w = start({});
    // Opening one path at a time makes each the newest entry in turn. With 35 paths and thirty
    // kept, paths[0] to paths[4] fall off.
    for (const auto& path : paths) w->openPathList({path});

    showApplicationMenu(*w);
    EXPECT_EQ(w->menu().caption(cmd::RecentFirst), paths[34]);
    EXPECT_FALSE(w->menu().isDisabled(cmd::RecentFirst));
    // The RecentMore items follow RecentFirst newest first, from paths[33] down to paths[5].
    for (int i = 0; i < 29; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w->menu().caption(cmd::RecentMoreFirst + i), paths[33 - i]);
    }
    // The stored list holds the same thirty, oldest first.
    const auto stored = recentFilesFromStoredText(appConfig().GetValue(kRecentFilesSection, kRecentFilesKey));
    // Stored order is the menu's order reversed, paths[5] through paths[34].
    EXPECT_EQ(stored, std::vector<std::u16string>(paths.begin() + 5, paths.end()));

    // An item opens its file; a deleted file leaves the list.
    w->dispatchCommand(cmd::RecentMoreFirst + 4);
    EXPECT_EQ(w->currentDocument()->path(), paths[29]);
    fs::remove(utf8FromUtf16(paths[34]));
    // RecentFirst still names paths[34], whose file is now gone, so choosing it opens nothing and
    // paths[29] stays current.
    w->dispatchCommand(cmd::RecentFirst);
    EXPECT_EQ(w->currentDocument()->path(), paths[29]) << "the deleted file is not opened";
    showApplicationMenu(*w);
    EXPECT_EQ(w->menu().caption(cmd::RecentFirst), paths[29]) << "the reopened file is now the newest";
    // paths[29] moved to the front and the deleted paths[34] left the list, so the former second
    // entry, paths[33], follows.
    EXPECT_EQ(w->menu().caption(cmd::RecentMoreFirst), paths[33]);
}

TEST_F(MainWindowCommandsTest, OpenDialogOpensEveryChosenFile) {
    const std::u16string a = u16(dir_.write("a.txt", "A"));
    const std::u16string b = u16(dir_.write("b.ini", "B"));
    auto w = start({});
    auto& ui = modal_.ui();

    // No answer is queued, so the scripted dialog returns no files. The request is still recorded,
    // so its title, filter and multiple-selection flag can be checked.
    w->dispatchCommand(cmd::Open);  // cancelled
    ASSERT_EQ(ui.openRequests.size(), 1u);
    EXPECT_EQ(ui.openRequests[0].title, QStringLiteral("打开文件，可选多个："));
    EXPECT_TRUE(ui.openRequests[0].filter.startsWith(QStringLiteral("常见文件(*.htm;*.html;*.txt;*.ini;*.css;*.js)|")));
    EXPECT_TRUE(ui.openRequests[0].multiple);
    EXPECT_EQ(w->documents().size(), 1u);

    ui.openAnswers = {QStringList{qStringFromU16(a), qStringFromU16(b)}};
    w->dispatchCommand(cmd::Open);
    ASSERT_EQ(w->documents().size(), 2u) << "the untouched new page takes the first file";
    EXPECT_EQ(w->currentDocument()->path(), a);
    EXPECT_EQ(editorOf(*w).getText(), u"A");
    EXPECT_EQ(w->documents()[1]->path(), b);
}

TEST_F(MainWindowCommandsTest, InsertionsReplaceTheSelectionOrGoInFrontOfTheCaret) {
    struct Case {
        int id;
        bool select;  // "hello" selected, else the caret after "he"
        QString pattern;
    };
    const Case cases[] = {
        {cmd::InsertImageCode, true, QStringLiteral("^<img src=\"hello\"  alt=\"\"  title=\"\">$")},
        {cmd::InsertImageCode, false, QStringLiteral("^he<img src=\"\"  alt=\"\"  title=\"\">llo$")},
        {cmd::InsertLinkCode, true, QStringLiteral("^<a href=\"\"  target=\"_blank\">hello</a>$")},
        {cmd::InsertParagraphCode, false, QStringLiteral("^he<p></p>llo$")},
        {cmd::InsertLineBreakCode, true, QStringLiteral("^<br>$")},
        {cmd::InsertDate, false, QStringLiteral("^he\\d{4}/\\d\\d/\\d\\dllo$")},
        {cmd::InsertTime, true, QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")},
        {cmd::InsertDateTime, false, QStringLiteral("^he\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\dllo$")},
    };
    const std::u16string file = u16(dir_.write("ins.txt", "hello"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern.toStdString());
        auto w = start({file});
        QiYunHuoHuaBianJiKuang1& editor = editorOf(*w);
        // selectRange(0, 5) selects all of "hello"; selectRange(2, 2) is an empty selection with
        // the caret after "he".
        if (c.select) editor.selectRange(0, 5);
        else editor.selectRange(2, 2);
        w->dispatchCommand(c.id);
        flush(*w);
        const QString text = qStringFromU16(editor.getText());
        EXPECT_TRUE(QRegularExpression(c.pattern).match(text).hasMatch()) << text.toStdString();
        if (!c.select) {
            EXPECT_EQ(editor.currentPos(), 2) << "the caret stays in front of the insertion";
        }
        EXPECT_EQ(w->currentDocument()->state(), JiShiBenWenDang::Modified);
    }
}

TEST_F(MainWindowCommandsTest, PrintWritesTheWholeTextThroughThePrintDialog) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "第" + std::to_string(i) + "行 line\r\n";
    auto w = start({u16(dir_.write("p.txt", text))});
    auto& ui = modal_.ui();
    const fs::path pdf = dir_.file("out.pdf");

    // No printAnswer is set yet, so the scripted print dialog is cancelled and nothing is written.
    w->dispatchCommand(cmd::Print);  // cancelled
    EXPECT_FALSE(fs::exists(pdf));

    // Sends the print to a PDF file so the output can be read back.
    ui.printAnswer = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
    };
    w->dispatchCommand(cmd::Print);
    ASSERT_TRUE(fs::exists(pdf));
    const std::string bytes = readAll(pdf);
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    // Two hundred lines in an 11-point font need several pages.
    const auto pages = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()))
                           .count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]")));
    EXPECT_GT(pages, 2);
    EXPECT_TRUE(ui.messages.empty());

    // A printer that cannot print is reported, not taken for success.
    ui.printAnswer = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The folders in this path do not exist, so the PDF cannot be written. The failure is
        // reported with the file name and answered with the queued Ok.
        printer.setOutputFileName(QString::fromStdString((dir_.path() / "missing/folder/out.pdf").string()));
    };
    ui.messageAnswers = {MessageAnswer::Ok};
    w->dispatchCommand(cmd::Print);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, QStringLiteral("打印失败：p.txt"));
}

TEST_F(MainWindowCommandsTest, NotesAndCalculatorHelpOpenTextWindows) {
    auto w = start({});
    w->dispatchCommand(cmd::Notes);
    w->dispatchCommand(cmd::CalculatorHelp);
    const auto& windows = modal_.ui().textWindows;
    // Each command records one text window in order: the notes first, with their title, then the
    // calculator help, with non-empty text.
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].title, QStringLiteral("疑点说明"));
    EXPECT_FALSE(windows[1].text.isEmpty());
}

// The real text window: Esc closes it, and the main window can be closed
// while it is open.
TEST_F(MainWindowCommandsTest, TheNotesWindowClosesOnEscAndHoldsNoWindow) {
    auto w = start({});
    // Swaps in the real QtModalUi so the notes window is actually shown. The scripted one is kept
    // and put back once the command has returned.
    std::unique_ptr<ModalUi> scripted = setModalUi(std::make_unique<QtModalUi>());
    struct Seen {
        bool shown = false;
        bool modal = true;
        bool mainWindowClosed = false;
        bool closedByEsc = false;
    } seen;
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    // The checks run from a timer that fires while the notes window is up. It polls every
    // millisecond until it finds a visible window of that class.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QiYunShuRuKuangLei* notes = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<QiYunShuRuKuangLei*>(top); t && t->isVisible()) notes = t;
        // Stops polling after five seconds without a window; seen.shown then stays false and the
        // expectations below fail.
        if (!notes && clock.elapsed() < 5000) return;
        poll.stop();
        if (!notes) return;
        seen.shown = true;
        // Counts as modal if the window itself is modal or if any modal widget is active.
        seen.modal = notes->isModal() || QApplication::activeModalWidget() != nullptr;
        EXPECT_EQ(notes->windowTitle(), QStringLiteral("疑点说明"));
        seen.mainWindowClosed = w->close();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
        // Esc goes to the notes window's focus widget, as a real key press would.
        QApplication::sendEvent(notes->focusWidget(), &esc);
        seen.closedByEsc = !notes->isVisible();
        // If Esc left the window open, reject() closes it so it does not outlast the case.
        if (notes->isVisible()) notes->reject();
    });
    poll.start(1);
    w->dispatchCommand(cmd::Notes);
    setModalUi(std::move(scripted));
    EXPECT_TRUE(seen.shown);
    EXPECT_FALSE(seen.modal);
    EXPECT_TRUE(seen.mainWindowClosed);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(seen.closedByEsc);
}

TEST_F(MainWindowCommandsTest, AssociationOptionIsAppliedAfterItsToggle) {
    const fs::path data = dir_.path() / "xdg-data";
    const fs::path config = dir_.path() / "xdg-config";
    // Points both XDG folders into the test folder, so the association is written to a
    // mimeapps.list there and not in the user's own configuration.
    test::ScopedEnv dataHome("XDG_DATA_HOME", data.c_str());
    test::ScopedEnv configHome("XDG_CONFIG_HOME", config.c_str());
    auto w = start({});
    // The first toggle ticks the option and writes the text/plain default. The second toggle
    // unticks it and leaves only the section header.
    w->dispatchCommand(cmd::DefaultForTxt);
    const bool tickedAfterFirst = w->optionTicked(cmd::DefaultForTxt);
    const std::string listTicked = readAll(config / "mimeapps.list");
    w->dispatchCommand(cmd::DefaultForTxt);
    const std::string listUnticked = readAll(config / "mimeapps.list");
    EXPECT_TRUE(tickedAfterFirst);
    EXPECT_FALSE(w->optionTicked(cmd::DefaultForTxt));
    EXPECT_EQ(listTicked, "[Default Applications]\ntext/plain=yunjian.desktop;\n");
    EXPECT_EQ(listUnticked, "[Default Applications]\n");
}

}  // namespace
}  // namespace yunjian
