#include "platform/gui/ShowInExplorer.h"

#include "instances/gui/OpenAddress.h"
#include "textio/Paths.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QUrl>

namespace yunjian {

namespace {

// A file manager started by the call itself needs a moment; a missing
// service answers at once.
constexpr int kShowItemsTimeoutMillis = 5000;

bool showItemsOverDBus(const QString& fileUri) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{fileUri} << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, kShowItemsTimeoutMillis);
    return reply.type() == QDBusMessage::ReplyMessage;
}

FileManagerShow& fileManagerShow() {
    static FileManagerShow show = showItemsOverDBus;
    return show;
}

}  // namespace

bool showInExplorer(const std::u16string& path) {
    const QString file = QFileInfo(QString::fromStdU16String(path)).absoluteFilePath();
    if (fileManagerShow() && fileManagerShow()(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded))) return true;
    std::u16string folder = folderOf(file.toStdU16String());
    if (folder.empty()) folder = u"/";
    return openAddress(folder);
}

FileManagerShow setFileManagerShow(FileManagerShow show) {
    FileManagerShow previous = std::move(fileManagerShow());
    fileManagerShow() = std::move(show);
    return previous;
}

}  // namespace yunjian
