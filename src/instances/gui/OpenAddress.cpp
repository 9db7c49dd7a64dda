#include "instances/gui/OpenAddress.h"
#include "platform/gui/QtText.h"

#include "platform/DetachedLaunch.h"
#include "platform/gui/ModalUi.h"
#include "textio/Paths.h"
#include "util/Utf.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

#include <string>
#include <vector>

namespace yunjian {

namespace {

WebOpener& webOpener() {
    static WebOpener opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return opener;
}

// xdg-open hands the work to the desktop's opener and ends at once; in a
// session without one it runs the application itself and keeps running.
// Either way a failure (no application, nothing to open) shows well within
// this time.
int openerWaitMillis = 1500;


// Arguments go to the program as the bytes of the program's texts, so a
// path keeps the bytes of a name that is not UTF-8.
bool launch(const std::u16string& program, const std::vector<std::u16string>& arguments, int waitMillis) {
    std::vector<std::string> args;
    args.reserve(arguments.size());
    for (const std::u16string& a : arguments) args.push_back(utf8FromUtf16(a, Utf8Form::Bytes));
    return launchDetached(utf8FromUtf16(program, Utf8Form::Bytes), args, waitMillis).succeeded();
}

std::u16string xdgOpen() { return u16FromQString(QStandardPaths::findExecutable(QStringLiteral("xdg-open"))); }

bool openWeb(const QString& address) {
    if (webOpener() && webOpener()(QUrl(address, QUrl::TolerantMode))) return true;
    // The desktop service could not take it: try xdg-open directly. A
    // leading "-" would read as one of its options.
    const std::u16string opener = xdgOpen();
    if (!opener.empty() && !address.startsWith(u'-')) launch(opener, {u16FromQString(address)}, 0);
    return true;
}

bool openPath(const std::u16string& address) {
    if (!pathExists(address)) return false;
    const std::u16string opener = xdgOpen();
    if (opener.empty()) return false;
    // An absolute path never reads as an option or as an address with a
    // scheme, whatever the file is called.
    return launch(opener, {absolutePath(address, currentFolderPath())}, openerWaitMillis);
}

bool runProgram(const std::u16string& address, const std::u16string& parameters) {
    std::u16string program = address;
    if (program.find(u'/') == std::u16string::npos)
        program = u16FromQString(QStandardPaths::findExecutable(qStringFromU16(program)));
    else
        program = absolutePath(program, currentFolderPath());
    if (program.empty()) return false;
    std::vector<std::u16string> arguments;
    for (const QString& a : QProcess::splitCommand(qStringFromU16(parameters))) arguments.push_back(u16FromQString(a));
    return launch(program, arguments, openerWaitMillis);
}

}  // namespace

bool openAddress(const std::u16string& address, const std::u16string& parameters) {
    const QString text = qStringFromU16(address);
    if (text.contains(QStringLiteral("://"))) return openWeb(text);
    const bool opened = parameters.empty() ? openPath(address) : runProgram(address, parameters);
    if (opened) return true;

    const QString shown = qStringForDisplay(address);
    QGuiApplication::clipboard()->setText(shown);
    MessageRequest request;
    request.owner = nullptr;
    request.text = QStringLiteral("打开失败：") + shown + QStringLiteral("\r\n\r\n已将该地址复制，请手动到") +
                   QStringLiteral("我的电脑") + QStringLiteral("粘贴打开！");
    request.caption = QStringLiteral("信息:");
    request.icon = MessageIcon::Information;
    request.buttons = MessageButtons::Ok;
    modalUi().message(request);
    return false;
}

WebOpener setWebOpener(WebOpener opener) {
    WebOpener previous = std::move(webOpener());
    webOpener() = std::move(opener);
    return previous;
}

int setOpenerWaitMillis(int millis) {
    const int previous = openerWaitMillis;
    openerWaitMillis = millis;
    return previous;
}

}  // namespace yunjian
