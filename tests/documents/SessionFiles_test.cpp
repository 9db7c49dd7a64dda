/*
 * Tests the single-string form a session is stored in: items are joined by '|', each is a number,
 * ':' and a path, and the current item is marked with a leading '*'. Paths that would not read
 * back are left out when writing, and damaged items are skipped when reading.
 */
#include "documents/SessionFiles.h"

#include <gtest/gtest.h>

namespace yunjian {
namespace {

TEST(SessionFiles, StoredTextReadsBack) {
    const struct Row {
        const char* name;
        Session session;
        // The path is split at its first colon only, so "c:d.txt" keeps its own colon.
        std::u16string text;
    } rows[] = {
        {"none", {}, u""},
        {"two files, the second current", {{{u"/a/甲.txt", 0}, {u"/b/c:d.txt", 1234}}, 1}, u"0:/a/甲.txt|*1234:/b/c:d.txt"},
        {"no current tab", {{{u"/x", 5}}, -1}, u"5:/x"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(sessionStoredText(row.session), row.text);
        EXPECT_EQ(sessionFromStoredText(row.text), row.session);
    }
}

TEST(SessionFiles, PathsThatWouldNotReadBackAreLeftOut) {
    // A path holding '|' or with leading or trailing space is dropped; "/ok" stays marked current
    // though it is now the only item.
    const Session session{{{u"/a|b", 1}, {u" /lead", 2}, {u"/ok", 3}, {u"/trail ", 4}}, 2};
    EXPECT_EQ(sessionStoredText(session), u"*3:/ok");
}

TEST(SessionFiles, DamagedItemsAreDropped) {
    // Dropped: a non-numeric number, an empty number, an item with no colon, an empty item, a
    // number too large, and an empty path, leaving "/d" alone as current index 0.
    const Session read = sessionFromStoredText(u"x:/a|:/b|12/c|*7:/d||99999999999999999999:/e|3:");
    ASSERT_EQ(read.files.size(), 1u);
    EXPECT_EQ(read.files[0], (SessionFile{u"/d", 7}));
    EXPECT_EQ(read.current, 0);
}

}  // namespace
}  // namespace yunjian
