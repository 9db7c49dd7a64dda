/*
 * Turns the file: URLs of a drop into program paths, decoding the percent-encoded bytes itself so
 * bytes that are not UTF-8 survive as raw-byte units; localPathsOfUrls applies this to each URL
 * and skips those that are not local.
 */
#include "instances/gui/DroppedPaths.h"

#include "util/Utf.h"

#include <QByteArray>

namespace yunjian {

std::u16string localPathOfUrl(const QUrl& url) {
    if (!url.isLocalFile()) return {};
    // Fully encoded, the path keeps every byte that is not UTF-8 as "%XX".
    QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) {
        QByteArray prefix = "//" + host.toUtf8();
        if (!bytes.startsWith('/')) prefix += '/';
        bytes.prepend(prefix);
    }
    // Bytes form keeps each invalid byte as its own raw unit.
    return utf16FromUtf8(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), Utf8Form::Bytes);
}

std::vector<std::u16string> localPathsOfUrls(const QList<QUrl>& urls) {
    std::vector<std::u16string> paths;
    for (const QUrl& url : urls) {
        std::u16string path = localPathOfUrl(url);
        if (!path.empty()) paths.push_back(std::move(path));
    }
    return paths;
}

}  // namespace yunjian
