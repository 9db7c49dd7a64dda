// The main window's commands that hand things to the desktop, run on the
// real window with a recording xdg-open, a stubbed file manager and scripted
// message boxes.
#include "platform/gui/QtText.h"
#include "app/CommandIds.h"
#include "app/HelpTexts.h"
#include "app/gui/ShellCommands.h"
#include "app/gui/ZhuChuangKouLei.h"
#include "documents/gui/JiShiBenWenDang.h"
#include "platform/DisplayScale.h"
#include "platform/gui/ShowInExplorer.h"
#include "settings/AppConfig.h"
#include "app/MainWindowTestSupport.h"
#include "support/FakeXdgOpen.h"
#include "support/ScriptedModalUi.h"
#include "support/TestSupport.h"
#include "util/TextUtil.h"

#include <QApplication>
#include <QCoreApplication>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace yunjian {
namespace {

namespace fs = std::filesystem;
using test::FakeXdgOpen;
using test::hexBytes;
using test::readAll;
using test::ScriptedModalUiGuard;
using test::TempDir;

using test::u16;

// Each test swaps in its own file manager hook: every URI the window asks to show is kept in
// shown_, and the hook answers with fileManagerAnswer_, so one fixture can act as a desktop with a
// file manager service and as one without.
class ShellCommandsTest : public test::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // setFileManagerShow hands back the hook it replaced; keeping it lets TearDown put that
        // hook back, so no later test calls a lambda that still holds this destroyed fixture.
        previousShow_ = setFileManagerShow([this](const QString& uri) {
            shown_.push_back(uri);
            return fileManagerAnswer_;
        });
    }
    void TearDown() override { setFileManagerShow(previousShow_); }

    FileManagerShow previousShow_;
    std::vector<QString> shown_;
    // True means the file manager took the request; a test sets it to false to make OpenFolder
    // fall back to xdg-open on the folder.
    bool fileManagerAnswer_ = true;
};

TEST_F(ShellCommandsTest, OpenFolderAsksToSaveANeverSavedPage) {
    FakeXdgOpen opener(0);
    // With no files the window starts on a new page, which has never been saved and has no folder
    // to open.
    auto w = start({});
    ASSERT_NE(w->currentDocument(), nullptr);
    // runShellCommand returns true because OpenFolder is one of its commands, even though nothing
    // is opened here; the false case is the last check of HomePageNotesAndCalculatorHelp.
    EXPECT_TRUE(runShellCommand(*w, cmd::OpenFolder));
    ASSERT_EQ(modal_.ui().messages.size(), 1u);
    const MessageRequest& m = modal_.ui().messages[0];
    EXPECT_EQ(m.text, QStringLiteral("请先保存文件再打开所在文件夹！"));
    EXPECT_EQ(m.caption, QStringLiteral("信息:"));
    EXPECT_EQ(m.icon, MessageIcon::Information);
    EXPECT_EQ(m.owner, nullptr);
    EXPECT_TRUE(shown_.empty());
    EXPECT_TRUE(opener.arguments().empty());
}

TEST_F(ShellCommandsTest, OpenFolderShowsTheFileOrOpensItsFolder) {
    FakeXdgOpen opener(0);
    const fs::path file = dir_.write("中文 a.txt", "text");
    auto w = start({u16(file)});

    EXPECT_TRUE(runShellCommand(*w, cmd::OpenFolder));
    ASSERT_EQ(shown_.size(), 1u);
    // The file manager gets a file URL; turning it back into a local path shows that the space and
    // the Chinese characters in the name survive the round trip.
    EXPECT_EQ(QUrl(shown_[0]).toLocalFile().toStdString(), file.string());
    EXPECT_TRUE(opener.arguments().empty());

    // Without a file manager service the folder itself opens.
    fileManagerAnswer_ = false;
    EXPECT_TRUE(runShellCommand(*w, cmd::OpenFolder));
    // The fallback opens the folder that holds the file, dir_, and not the file itself.
    EXPECT_EQ(opener.arguments(), std::vector<std::string>{dir_.path().string()});
    EXPECT_TRUE(modal_.ui().messages.empty());
}

TEST_F(ShellCommandsTest, ViewInBrowserWritesTheTextInTheDocumentsEncoding) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"GBK", hexBytes("D6 D0 CE C4 0D 0A 61")},
        {"UTF-8 with BOM", hexBytes("EF BB BF E4 B8 AD 0A 61")},
        {"UTF-8", hexBytes("E4 B8 AD 0D 0A 61")},
        {"UTF-16LE with BOM", hexBytes("FF FE 2D 4E 0D 00 0A 00")},
        {"UTF-16BE with BOM", hexBytes("FE FF 4E 2D 00 61")},
    };
    // The page is written beside the settings file, whose folder is dir_ in this fixture;
    // ViewInBrowserThatCannotWriteOpensNothing shows this through the path it names.
    const fs::path page = dir_.file("浏览器查看.html");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeXdgOpen opener(0);
        // Each case rewrites doc.txt and starts a fresh window, so the page left by the previous
        // case is overwritten.
        const fs::path file = dir_.write("doc.txt", c.bytes);
        auto w = start({u16(file)});
        EXPECT_TRUE(runShellCommand(*w, cmd::ViewInBrowser));
        // The page holds the document's bytes unchanged: BOM, byte order and CRLF all stay as they
        // were read.
        EXPECT_BYTES_EQ(readAll(page), c.bytes);
        EXPECT_EQ(opener.arguments(), std::vector<std::string>{page.string()});
        EXPECT_TRUE(modal_.ui().messages.empty());
    }
}

TEST_F(ShellCommandsTest, ViewInBrowserThatCannotWriteOpensNothing) {
    FakeXdgOpen opener(0);
    auto w = start({});
    // A plain file used as the settings folder makes blocker/浏览器查看.html impossible to create, so
    // the save fails before xdg-open is ever called.
    const fs::path blocker = dir_.write("not-a-folder", "x");
    const std::u16string config = u16(blocker / "软件配置.ini");
    EXPECT_FALSE(viewInBrowser(w.get(), *w->currentDocument(), config));
    ASSERT_EQ(modal_.ui().messages.size(), 1u);
    EXPECT_TRUE(modal_.ui().messages[0].text.startsWith(QStringLiteral("保存失败：") +
                                                         qStringFromU16(u16(blocker / "浏览器查看.html")) + QStringLiteral("\n")))
        << modal_.ui().messages[0].text.toStdString();
    EXPECT_EQ(modal_.ui().messages[0].caption, QStringLiteral("信息:"));
    EXPECT_TRUE(opener.arguments().empty());
}

TEST_F(ShellCommandsTest, HomePageNotesAndCalculatorHelp) {
    FakeXdgOpen opener(0);
    auto w = start({});
    EXPECT_TRUE(runShellCommand(*w, cmd::HomePage));

    // A program in <prefix>/bin whose README is not there: the path looked for is named.
    const std::u16string programFolder = u16(dir_.path() / "bin") + u"/";
    const QString installed = qStringFromU16(u16(dir_.path() / "share/doc/yunjian/README.md"));
    modal_.ui().messages.clear();
    EXPECT_FALSE(openHomePage(programFolder));
    ASSERT_EQ(modal_.ui().messages.size(), 1u);
    EXPECT_TRUE(modal_.ui().messages[0].text.startsWith(QStringLiteral("打开失败：") + installed + QStringLiteral("\r\n")));
    const fs::path readme = dir_.write("README.md", "# yunjian\n");
    // The HomePage command above may already have called xdg-open, so only the one argument added
    // by this call is compared.
    std::vector<std::string> before = opener.arguments();
    EXPECT_TRUE(openHomePage(programFolder));
    before.push_back(readme.string());
    EXPECT_EQ(opener.arguments(), before);

    modal_.ui().messages.clear();
    EXPECT_TRUE(runShellCommand(*w, cmd::Notes));
    EXPECT_TRUE(runShellCommand(*w, cmd::CalculatorHelp));
    ASSERT_EQ(modal_.ui().textWindows.size(), 2u);
    const TextWindowRequest& notes = modal_.ui().textWindows[0];
    EXPECT_EQ(notes.title, QStringLiteral("疑点说明"));
    EXPECT_EQ(notes.prompt, QStringLiteral("信息："));
    EXPECT_EQ(notes.owner, w.get());
    // The notes name the settings file in use, here the fixture's configFile_.
    EXPECT_TRUE(notes.text.contains(qStringFromU16(configFile_)));
    const TextWindowRequest& help = modal_.ui().textWindows[1];
    EXPECT_EQ(help.title, QStringLiteral("什么是运算数值表达式？"));
    EXPECT_EQ(help.text, qStringFromU16(calculatorHelpText()));
    EXPECT_TRUE(modal_.ui().messages.empty());

    // CountCharacters belongs to another handler, so runShellCommand declines it and reports
    // false.
    EXPECT_FALSE(runShellCommand(*w, cmd::CountCharacters)) << "not one of these commands";
}

TEST_F(ShellCommandsTest, AssociationOptionWritesThisProgramAsTheDefault) {
    const fs::path data = dir_.path() / "xdg-data";
    const fs::path config = dir_.path() / "xdg-config";
    // Both XDG variables point into the temporary folder, so the association files are written
    // there and nowhere else.
    test::ScopedEnv dataHome("XDG_DATA_HOME", data.c_str());
    test::ScopedEnv configHome("XDG_CONFIG_HOME", config.c_str());
    // Ticking writes a desktop entry and a text/plain default in mimeapps.list; unticking keeps
    // the [Default Applications] group but removes that line.
    const bool ticked = applyTextAssociationOption(true);
    const std::string entry = readAll(data / "applications/yunjian.desktop");
    const std::string listTicked = readAll(config / "mimeapps.list");
    const bool unticked = applyTextAssociationOption(false);
    const std::string listUnticked = readAll(config / "mimeapps.list");

    EXPECT_TRUE(ticked);
    EXPECT_TRUE(unticked);
    const std::string program = QCoreApplication::applicationFilePath().toStdString();
    // Exec quotes the program path and ends with %F, the desktop-entry code for a list of files.
    EXPECT_NE(entry.find("\nExec=\"" + program + "\" %F\n"), std::string::npos) << entry;
    EXPECT_EQ(listTicked, "[Default Applications]\ntext/plain=yunjian.desktop;\n");
    EXPECT_EQ(listUnticked, "[Default Applications]\n");
}

}  // namespace
}  // namespace yunjian
