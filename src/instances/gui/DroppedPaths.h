// 拖放的路径 (dropped paths): the local files of a drop as the program's
// paths. A drop names its files as file: URLs, whose percent-encoding
// carries the bytes of each name. QUrl::toLocalFile decodes those bytes as
// UTF-8 and turns each byte that is not into U+FFFD, a name no file has;
// here they become raw-byte units (util/Utf.h), so a file named on an old
// disk or in an archive reaches the file system by its own bytes.
#pragma once

#include <QList>
#include <QUrl>

#include <string>
#include <vector>

namespace yunjian {

// The path of a file: URL ("file:///a/b", "file://localhost/a/b"); a URL on
// another host gives "//host/path" as QUrl::toLocalFile does. Empty for a
// URL that is not a local file.
std::u16string localPathOfUrl(const QUrl& url);

// The paths of the local files among the URLs, in their order.
std::vector<std::u16string> localPathsOfUrls(const QList<QUrl>& urls);

}  // namespace yunjian
