#include "instances/gui/OpenAddress.h"
#include "platform/gui/QtText.h"

#include "platform/DetachedLaunch.h"
#include "platform/gui/ModalUi.h"
#include "textio/Paths.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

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


bool launch(const QString& program, const QStringList& arguments, int waitMillis) {
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(arguments.size()));
    for (const QString& a : arguments) args.push_back(QFile::encodeName(a).toStdString());
    return launchDetached(QFile::encodeName(program).toStdString(), args, waitMillis).succeeded();
}

QString xdgOpen() { return QStandardPaths::findExecutable(QStringLiteral("xdg-open")); }

bool openWeb(const QString& address) {
    if (webOpener() && webOpener()(QUrl(address, QUrl::TolerantMode))) return true;
    // The desktop service could not take it: try xdg-open directly. A
    // leading "-" would read as one of its options.
    const QString opener = xdgOpen();
    if (!opener.isEmpty() && !address.startsWith(u'-')) launch(opener, {address}, 0);
    return true;
}

bool openPath(const QString& address) {
    if (address.isEmpty() || !pathExists(address.toStdU16String())) return false;
    const QString opener = xdgOpen();
    if (opener.isEmpty()) return false;
    // An absolute path never reads as an option or as an address with a
    // scheme, whatever the file is called.
    return launch(opener, {QFileInfo(address).absoluteFilePath()}, openerWaitMillis);
}

bool runProgram(const QString& address, const QString& parameters) {
    QString program = address;
    if (!program.contains(u'/')) program = QStandardPaths::findExecutable(program);
    else program = QFileInfo(program).absoluteFilePath();
    if (program.isEmpty()) return false;
    return launch(program, QProcess::splitCommand(parameters), openerWaitMillis);
}

}  // namespace

bool openAddress(const std::u16string& address, const std::u16string& parameters) {
    const QString text = qStringFromU16(address);
    if (text.contains(QStringLiteral("://"))) return openWeb(text);
    const bool opened = parameters.empty() ? openPath(text) : runProgram(text, qStringFromU16(parameters));
    if (opened) return true;

    QGuiApplication::clipboard()->setText(text);
    MessageRequest request;
    request.owner = nullptr;
    request.text = QStringLiteral("打开失败：") + text + QStringLiteral("\r\n\r\n已将该地址复制，请手动到") +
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
