// The identity of a file as it was read or written, and what counts as a
// change by another program since then.
#include "platform/FileSystem.h"
#include "platform/WholeFileReader.h"
#include "platform/WriteFileBytes.h"

#include "support/TestSupport.h"
#include "util/TextUtil.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

namespace yunjian {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// queryIdentity returns 0 on success and fills in the identity of whatever is at the path now.
FileIdentity identityNow(const fs::path& p) {
    FileIdentity identity;
    EXPECT_EQ(queryIdentity(p.string(), identity), 0);
    return identity;
}

// The identity readWholeFile records for the file it read.
FileIdentity identityOfRead(const fs::path& p) {
    std::string bytes;
    FileIdentity identity;
    EXPECT_EQ(readWholeFile(p.string(), bytes, nullptr, &identity), ReadFailure::None);
    return identity;
}

TEST(FileIdentity, ReadsAndWritesKnowTheFileTheyTouched) {
    TempDir dir;
    const fs::path file = dir.write("a.txt", "abc");
    const FileIdentity read = identityOfRead(file);
    EXPECT_TRUE(read.known);
    EXPECT_FALSE(read.throughLink);
    EXPECT_EQ(read.size, 3u);
    // With nothing changed, the identity from a read equals a fresh query.
    EXPECT_EQ(read, identityNow(file));
    EXPECT_FALSE(fileChangedSince(file.string(), read));
    // A default identity is not known, so it never reports a change.
    EXPECT_FALSE(fileChangedSince(file.string(), FileIdentity{})) << "nothing known, nothing to compare";

    // The second hard link makes linked.txt be written in place rather than replaced, and the
    // symbolic link gives the third case an identity with throughLink set.
    fs::create_hard_link(dir.write("linked.txt", "old"), dir.file("linked-too.txt"));
    fs::create_symlink("a.txt", dir.file("link"));
    struct Case {
        const char* name;
        fs::path path;
        bool throughLink;
    };
    const Case cases[] = {
        {"replaced through a rename", file, false},
        {"written in place", dir.file("linked.txt"), false},
        {"written through a link", dir.file("link"), true},
    };
    TempDir backups;
    // In-place writes keep a copy of the old bytes in this folder. It is cleared afterwards so no
    // later write uses a folder that is deleted.
    setSafeWriteBackupFolder(utf16FromUtf8(backups.path().string()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WriteResult written = writeFileBytes(utf16FromUtf8(c.path.string()), "new bytes");
        ASSERT_TRUE(written);
        EXPECT_TRUE(written.identity.known);
        EXPECT_EQ(written.identity.throughLink, c.throughLink);
        EXPECT_EQ(written.identity, identityNow(c.path));
        // A save's identity must equal both a query and a later read, or the program's own save
        // would look like another program's change.
        EXPECT_EQ(written.identity, identityOfRead(c.path));
        EXPECT_FALSE(fileChangedSince(c.path.string(), written.identity));
    }
    setSafeWriteBackupFolder({});
}

TEST(FileIdentity, AnotherProgramsChangesAreSeen) {
    struct Case {
        const char* name;
        bool openedThroughLink;
        std::function<void(const TempDir&)> change;
        bool changed;
    };
    // Puts a symbolic link where the plain file was.
    const auto replaceByLink = [](const TempDir& dir, const char* target) {
        fs::remove(dir.file("doc.txt"));
        fs::create_symlink(target, dir.file("doc.txt"));
    };
    // A change is any of these: a different size, a newer time, another file at the name (even
    // with the same bytes), or the name turning from a file into a link or back. A deleted file,
    // or a link whose target was deleted, is not counted as changed.
    const Case cases[] = {
        {"untouched", false, [](const TempDir&) {}, false},
        {"appended", false, [](const TempDir& d) { std::ofstream(d.file("doc.txt"), std::ios::app) << "more"; }, true},
        {"same size, newer time", false,
         [](const TempDir& d) {
             std::ofstream(d.file("doc.txt"), std::ios::in | std::ios::out) << "X";
             // The time is pushed one second ahead so that a write landing in the same timestamp
             // tick still shows as newer.
             fs::last_write_time(d.file("doc.txt"), fs::last_write_time(d.file("doc.txt")) + std::chrono::seconds(1));
         },
         true},
        {"another file renamed over it", false,
         [](const TempDir& d) { fs::rename(d.write("other.txt", "original"), d.file("doc.txt")); }, true},
        {"a link to another file in its place", false, [&](const TempDir& d) { replaceByLink(d, "other.txt"); },
         true},
        {"moved away, a link to it in its place", false,
         [&](const TempDir& d) {
             // The bytes stay the same, but the name now leads through a link where a plain file
             // was, which counts as a change.
             fs::rename(d.file("doc.txt"), d.file("moved.txt"));
             fs::create_symlink("moved.txt", d.file("doc.txt"));
         },
         true},
        {"a dangling link in its place", false, [&](const TempDir& d) { replaceByLink(d, "nowhere.txt"); }, true},
        {"deleted", false, [](const TempDir& d) { fs::remove(d.file("doc.txt")); }, false},
        {"link untouched", true, [](const TempDir&) {}, false},
        {"link turned to another file", true, [&](const TempDir& d) { replaceByLink(d, "other.txt"); }, true},
        {"link replaced by a copy of its file", true,
         [](const TempDir& d) {
             fs::remove(d.file("doc.txt"));
             fs::copy_file(d.file("real.txt"), d.file("doc.txt"));
         },
         true},
        {"file behind the link deleted", true, [](const TempDir& d) { fs::remove(d.file("real.txt")); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case, so no change carries over to the next case.
        TempDir dir;
        // other.txt holds the same bytes as doc.txt, so a replacement must be caught by identity
        // and not by content.
        dir.write("other.txt", "original");
        if (c.openedThroughLink) {
            dir.write("real.txt", "original");
            fs::create_symlink("real.txt", dir.file("doc.txt"));
        } else {
            dir.write("doc.txt", "original");
        }
        const FileIdentity read = identityOfRead(dir.file("doc.txt"));
        EXPECT_EQ(read.throughLink, c.openedThroughLink);
        c.change(dir);
        EXPECT_EQ(fileChangedSince(dir.file("doc.txt").string(), read), c.changed);
    }
}

}  // namespace
}  // namespace yunjian
