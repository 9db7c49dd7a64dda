// The paths of dropped files: the bytes of each name reach the program's
// path, also where they are not UTF-8.
#include "instances/gui/DroppedPaths.h"
#include "platform/gui/QtText.h"
#include "support/TestSupport.h"
#include "util/Utf.h"

#include <QMimeData>

#include <gtest/gtest.h>

namespace yunjian {
namespace {

using test::rawUnits;

TEST(DroppedPaths, UrlsGiveTheNamesBytes) {
    struct Case {
        const char* name;
        QUrl url;
        std::u16string path;
    };
    const Case cases[] = {
        {"a plain name", QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")), u"/tmp/a.txt"},
        {"Chinese and the characters a URL escapes", QUrl::fromLocalFile(QStringLiteral("/tmp/文档 #1?%.txt")),
         u"/tmp/文档 #1?%.txt"},
        {"Latin-1", QUrl::fromEncoded("file:///tmp/caf%E9.txt"), u"/tmp/caf" + rawUnits("E9") + u".txt"},
        {"bytes that begin no character", QUrl::fromEncoded("file:///tmp/%FF%FE.txt"),
         u"/tmp/" + rawUnits("FF FE") + u".txt"},
        {"localhost is this machine", QUrl::fromEncoded("file://localhost/tmp/x%E9"), u"/tmp/x" + rawUnits("E9")},
        {"another host", QUrl::fromEncoded("file://server/share/a.txt"), u"//server/share/a.txt"},
        {"not a file", QUrl(QStringLiteral("https://example.org/a.txt")), u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(localPathOfUrl(c.url), c.path);
    }
    // What Qt's own decoding makes of the same URL names another file.
    EXPECT_NE(u16FromQString(QUrl::fromEncoded("file:///tmp/caf%E9.txt").toLocalFile()),
              u"/tmp/caf" + rawUnits("E9") + u".txt");
}

TEST(DroppedPaths, AFileManagersUriListKeepsOrderAndSkipsOtherUrls) {
    // As a file manager offers a drop: one URL a line, percent-encoded bytes.
    QMimeData mime;
    mime.setData(QStringLiteral("text/uri-list"),
                 "file:///old/caf%E9.txt\r\nhttps://example.org/\r\nfile:///tmp/b%20c.txt\r\n");
    const std::vector<std::u16string> paths = localPathsOfUrls(mime.urls());
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_BYTES_EQ(utf8FromUtf16(paths[0]), "/old/caf\xE9.txt");
    EXPECT_EQ(paths[1], u"/tmp/b c.txt");
}

}  // namespace
}  // namespace yunjian
