/*
 * Asks the desktop's file manager over the session D-Bus to show a file selected, and otherwise
 * opens its folder through the caller's opener; the D-Bus call sits in a replaceable static so
 * tests can swap it.
 */
#include "platform/gui/ShowInExplorer.h"

#include "util/Utf.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>

namespace yunjian {

namespace {

// A file manager started by the call itself needs a moment; a missing
// service answers at once.
constexpr int kShowItemsTimeoutMillis = 5000;

bool showItemsOverDBus(const QString& fileUri) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus the call fails at once, so the caller moves on to the folder opener.
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{fileUri} << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, kShowItemsTimeoutMillis);
    // Only a method reply counts; an error reply or a timeout gives false.
    return reply.type() == QDBusMessage::ReplyMessage;
}

FileManagerShow& fileManagerShow() {
    static FileManagerShow show = showItemsOverDBus;
    return show;
}

}  // namespace

QString fileUriOf(const std::u16string& path) {
    const QByteArray bytes = QByteArray::fromStdString(utf8FromUtf16(path));
    return QStringLiteral("file://") + QString::fromLatin1(bytes.toPercentEncoding("/"));
}

bool showInExplorer(const std::u16string& path, const FolderOpener& openFolder) {
    if (fileManagerShow() && fileManagerShow()(fileUriOf(path))) return true;
    const std::size_t slash = path.rfind(u'/');
    // The folder keeps its trailing slash, so "/home/u/a.txt" gives "/home/u/"; a path with no
    // slash, or one right under the root such as "/x", gives "/".
    const std::u16string folder = slash == std::u16string::npos || slash == 0 ? u"/" : path.substr(0, slash + 1);
    // An empty opener counts as a failure.
    return openFolder && openFolder(folder);
}

FileManagerShow setFileManagerShow(FileManagerShow show) {
    FileManagerShow previous = std::move(fileManagerShow());
    fileManagerShow() = std::move(show);
    return previous;
}

}  // namespace yunjian
