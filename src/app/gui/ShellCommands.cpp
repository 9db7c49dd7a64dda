/*
 * Carries out the main window's commands that go outside the editor. Each command reads what it
 * needs from the window (the current document, the folders, or an option's tick) and then does one
 * of three things: hands a path or address to the desktop, writes a copy for the browser, or shows
 * a fixed text in the modal text window. runShellCommand dispatches on the identifier and tells
 * the caller whether it was one of these commands. The other functions also work on their own.
 */
#include "app/gui/ShellCommands.h"
#include "platform/gui/QtText.h"

#include "app/CommandIds.h"
#include "app/HelpTexts.h"
#include "app/gui/ZhuChuangKouLei.h"
#include "documents/gui/JiShiBenWenDang.h"
#include "editor/gui/QiYunHuoHuaBianJiKuang1.h"
#include "instances/gui/OpenAddress.h"
#include "platform/FileFailureText.h"
#include "platform/TextFileAssociation.h"
#include "platform/gui/ModalUi.h"
#include "platform/gui/ShowInExplorer.h"
#include "textio/Paths.h"
#include "textio/TextFileWriting.h"

#include <QCoreApplication>

namespace yunjian {

namespace {


void information(QWidget* owner, const QString& text) { showInformation(owner, text); }

// Every fixed text uses this request with the 信息： prompt, and modalUi() supplies the dialog that
// shows it.
void showTextWindow(QWidget* owner, const QString& title, const QString& text) {
    TextWindowRequest request;
    request.owner = owner;
    request.title = title;
    request.prompt = QStringLiteral("信息：");
    request.text = text;
    modalUi().showText(request);
}

}  // namespace

bool openDocumentFolder(const std::u16string& path) {
    // A path that does not exist gets a prompt instead of a folder window, and the call returns
    // false.
    if (!pathExists(path)) {
        information(nullptr, QStringLiteral("请先保存文件再打开所在文件夹！"));
        return false;
    }
    // The lambda gives showInExplorer a way to open a folder through openAddress.
    return showInExplorer(path, [](const std::u16string& folder) { return openAddress(folder); });
}

bool viewInBrowser(QWidget* owner, const JiShiBenWenDang& document, const std::u16string& configFile) {
    // The page is written next to the configuration file with the platform's separator, and each
    // run overwrites that same file.
    std::u16string page = folderOf(configFile);
    page += kNativePathStyle.separator;
    page += u"浏览器查看.html";
    // The document keeps its own encoding name; only the copy is normalised.
    std::u16string encodingName = document.encodingName().empty() ? u"ANSI" : document.encodingName();
    TextWriteReport report;
    if (!writeTextFile(document.editor()->getText(), page, encodingName, document.hasBom(), {}, &report)) {
        // Opening the page anyway would show an older text as if it were this one.
        const QString reason = report.written ? QString::fromStdString(report.reason)
                                              : qStringFromU16(writeFailureText(report.written));
        information(owner, QStringLiteral("保存失败：") + qStringForDisplay(page) + QStringLiteral("\n") + reason);
        return false;
    }
    return openAddress(page);
}

bool openHomePage(const std::u16string& programFolder) { return openAddress(homePagePath(programFolder)); }

void showNotes(QWidget* owner, const std::u16string& configFile) {
    showTextWindow(owner, QStringLiteral("疑点说明"), qStringFromU16(notesText(configFile)));
}

void showCalculatorHelp(QWidget* owner) {
    showTextWindow(owner, QStringLiteral("什么是运算数值表达式？"), qStringFromU16(calculatorHelpText()));
}

bool applyTextAssociationOption(bool ticked) {
    // The association points at the path of the running executable.
    return applyTextFileAssociation(ticked, QCoreApplication::applicationFilePath().toStdU16String());
}

bool runShellCommand(ZhuChuangKouLei& window, int id) {
    switch (id) {
    case cmd::OpenFolder:
        // The command counts as handled even with no current document, so it is never passed on to
        // another handler.
        if (JiShiBenWenDang* doc = window.currentDocument()) openDocumentFolder(doc->path());
        return true;
    case cmd::ViewInBrowser:
        if (JiShiBenWenDang* doc = window.currentDocument()) viewInBrowser(&window, *doc, window.folders().configFile);
        return true;
    case cmd::HomePage: openHomePage(window.folders().programFolder); return true;
    case cmd::Notes: showNotes(&window, window.folders().configFile); return true;
    case cmd::CalculatorHelp: showCalculatorHelp(&window); return true;
    // The tick is read at the moment of the call, which is why this must run after the option has
    // been toggled.
    case cmd::DefaultForTxt: applyTextAssociationOption(window.optionTicked(cmd::DefaultForTxt)); return true;
    default: return false;
    }
}

}  // namespace yunjian
