// The safe writer against real failures: a full disk, a read-only mount, an
// immutable file, a user without permission, a write stopped part of the
// way, a process killed mid-save. Cases the machine does not allow (no
// mount permission, not root) skip with the reason.
//
// YUNJIAN_KILL_ROUNDS sets how many saves the kill tests interrupt (a few by
// default; scripts/kill-saves.sh runs hundreds).
#include "platform/WriteFileBytes.h"

#include "platform/FileFailureText.h"
#include "support/TestSupport.h"
#include "util/Sha1.h"
#include "util/TextUtil.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace yunjian {
namespace {

namespace fs = std::filesystem;
using test::readAll;
using test::TempDir;

using test::u16;

fs::path pathOf(const std::u16string& p) {
    return fs::path(utf8FromUtf16(p));
}

// The reason the user would read, for failure messages of the tests.
std::string why(const WriteResult& result) {
    return utf8FromUtf16(writeFailureText(result));
}

// Every byte value and a long run, so a cut or a mix shows.
std::string pattern(size_t size, unsigned seed) {
    std::string out(size, '\0');
    std::mt19937 engine(seed);
    for (char& c : out) c = static_cast<char>(engine());
    return out;
}

// Entries of a folder other than the ones named; a leftover temporary file
// shows up here.
std::vector<std::string> strayEntries(const fs::path& folder, std::initializer_list<std::string> expected) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::find(expected.begin(), expected.end(), name) == expected.end()) out.push_back(name);
    }
    return out;
}

struct stat statOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st;
}

// The bytes handed to a SafeFileWriter in pieces of `piece` bytes.
WriteResult writeInPieces(const fs::path& file, std::string_view bytes, size_t piece, std::uint64_t expectedSize = 0) {
    SafeFileWriter writer(u16(file), expectedSize);
    for (size_t at = 0; at < bytes.size(); at += piece) writer.write(bytes.substr(at, piece));
    return writer.commit();
}

// The backup folder of the in-place writes is a fresh folder per test, so a
// copy left behind is seen.
class SafeWrite : public ::testing::Test {
protected:
    void SetUp() override { setSafeWriteBackupFolder(u16(backups.path())); }
    void TearDown() override {
        EXPECT_TRUE(fs::is_empty(backups.path())) << "a copy of the old bytes was left behind";
        setSafeWriteBackupFolder({});
    }
    TempDir dir;
    TempDir backups;
};

TEST_F(SafeWrite, WritesTheWholeBufferInEveryShape) {
    struct Case {
        const char* name;
        std::string old;  // empty: no file before
        bool hadFile;
        std::string bytes;
    };
    const Case cases[] = {
        {"new file", "", false, "hello\r\n世界"},
        {"longer over shorter", "short", true, pattern(300000, 1)},
        {"shorter over longer", pattern(300000, 2), true, "tiny"},
        {"empty buffer", "something", true, ""},
        {"empty new file", "", false, ""},
        {"zero bytes kept", "x", true, std::string("a\0b\0\0c", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.file("target.txt");
        fs::remove(file);
        if (c.hadFile) dir.write("target.txt", c.old);
        const WriteResult written = writeFileBytes(u16(file), c.bytes);
        ASSERT_TRUE(written) << why(written);
        EXPECT_BYTES_EQ(readAll(file), c.bytes);
        EXPECT_EQ(strayEntries(dir.path(), {"target.txt"}), std::vector<std::string>{});
    }
}

TEST_F(SafeWrite, CreatesMissingFoldersAndNamesFailures) {
    const fs::path deep = dir.file("新/deeper/deepest/a.txt");
    const WriteResult written = writeFileBytes(u16(deep), "abc");
    ASSERT_TRUE(written) << why(written);
    EXPECT_EQ(readAll(deep), "abc");

    dir.write("plain", "keep");
    struct Case {
        const char* name;
        std::u16string path;
        WriteFailure failure;
    };
    const Case failures[] = {
        {"empty path", u"", WriteFailure::NoPath},
        {"a folder", u16(dir.path()), WriteFailure::IsFolder},
        {"a file where a folder must be", u16(dir.file("plain/sub/a.txt")), WriteFailure::FolderNotCreated},
        {"a name that ends in a separator", u16(dir.file("newfolder")) + u"/", WriteFailure::IsFolder},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(writeFileBytes(c.path, "x").failure, c.failure);
    }
    EXPECT_EQ(readAll(dir.file("plain")), "keep");
    EXPECT_FALSE(fs::exists(dir.file("newfolder")));
}

TEST_F(SafeWrite, KeepsModeOwnerAndGroup) {
    const fs::path file = dir.write("script.sh", "old");
    ASSERT_EQ(::chmod(file.c_str(), 02751), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    }
    const struct stat before = statOf(file);
    const WriteResult written = writeFileBytes(u16(file), "new");
    ASSERT_TRUE(written) << why(written);
    const struct stat after = statOf(file);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(readAll(file), "new");

    // A new file gets the usual permissions, not the private ones of a
    // temporary file.
    const mode_t old = ::umask(022);
    ASSERT_TRUE(writeFileBytes(u16(dir.file("fresh.txt")), "x"));
    ::umask(old);
    EXPECT_EQ(statOf(dir.file("fresh.txt")).st_mode & 07777, 0644u);
}

TEST_F(SafeWrite, FollowsSymbolicLinksAndKeepsThem) {
    fs::create_directory(dir.file("real"));
    const fs::path target = dir.write("real/target.txt", "old");
    fs::create_symlink("real/target.txt", dir.file("link1"));  // relative
    fs::create_symlink(dir.file("link1"), dir.file("link2"));  // a chain
    fs::create_symlink("real/made-by-save.txt", dir.file("dangling"));

    WriteResult written = writeFileBytes(u16(dir.file("link2")), "through links");
    ASSERT_TRUE(written) << why(written);
    EXPECT_TRUE(fs::is_symlink(dir.file("link1")));
    EXPECT_TRUE(fs::is_symlink(dir.file("link2")));
    EXPECT_EQ(readAll(target), "through links");
    EXPECT_EQ(strayEntries(dir.path(), {"real", "link1", "link2", "dangling"}), std::vector<std::string>{});

    written = writeFileBytes(u16(dir.file("dangling")), "created");
    ASSERT_TRUE(written) << why(written);
    EXPECT_TRUE(fs::is_symlink(dir.file("dangling")));
    EXPECT_EQ(readAll(dir.file("real/made-by-save.txt")), "created");

    fs::create_symlink("loop-b", dir.file("loop-a"));
    fs::create_symlink("loop-a", dir.file("loop-b"));
    EXPECT_EQ(writeFileBytes(u16(dir.file("loop-a")), "x").error, ELOOP);
    EXPECT_TRUE(fs::is_symlink(dir.file("loop-a")));
}

TEST_F(SafeWrite, KeepsHardLinks) {
    const fs::path first = dir.write("first.txt", pattern(10000, 3));
    fs::create_hard_link(first, dir.file("second.txt"));
    const ino_t inode = statOf(first).st_ino;
    for (const std::string& bytes : {pattern(50000, 4), std::string("short")}) {
        const WriteResult written = writeFileBytes(u16(first), bytes);
        ASSERT_TRUE(written) << why(written);
        EXPECT_EQ(statOf(first).st_ino, inode);
        EXPECT_EQ(statOf(first).st_nlink, 2u);
        EXPECT_BYTES_EQ(readAll(dir.file("second.txt")), bytes);
    }
}

// Pieces reach the file only at commit(): before it the old bytes (or no
// file) are there, after it exactly the pieces, in every shape of write.
TEST_F(SafeWrite, PiecesReachTheFileOnlyAtCommit) {
    struct Case {
        const char* name;
        std::string old;  // empty: no file before
        bool hardLinked;
        std::string bytes;
    };
    const Case cases[] = {
        {"new file", "", false, pattern(70000, 20)},
        {"replaced", "old bytes", false, pattern(70000, 21)},
        {"hard-linked, in place", pattern(90000, 22), true, pattern(70000, 23)},
        {"nothing written", "old bytes", false, ""},
        {"in a folder still to be made", "", false, pattern(70000, 28)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        const bool missingFolder = std::string_view(c.name) == "in a folder still to be made";
        const fs::path folder = missingFolder ? root.file("new/deeper") : root.path();
        const fs::path file = folder / "doc.txt";
        if (!c.old.empty()) root.write("doc.txt", c.old);
        if (c.hardLinked) fs::create_hard_link(file, folder / "link.txt");
        {
            SafeFileWriter writer(u16(file));
            ASSERT_TRUE(writer.ok());
            for (size_t at = 0; at < c.bytes.size(); at += 30000) {
                ASSERT_TRUE(writer.write(std::string_view(c.bytes).substr(at, 30000)));
                if (c.old.empty()) {
                    EXPECT_FALSE(fs::exists(missingFolder ? root.file("new") : file));
                } else {
                    EXPECT_BYTES_EQ(readAll(file), c.old);
                }
            }
            const WriteResult written = writer.commit();
            ASSERT_TRUE(written) << why(written);
            EXPECT_TRUE(written.identity.known);
        }
        EXPECT_BYTES_EQ(readAll(file), c.bytes);
        if (c.hardLinked) {
            EXPECT_BYTES_EQ(readAll(folder / "link.txt"), c.bytes);
        }
        EXPECT_EQ(strayEntries(folder, {"doc.txt", "link.txt"}), std::vector<std::string>{});
    }
}

// A large file: written back to the disk while it is written, and the old
// one let go off the save's path once replaced.
TEST_F(SafeWrite, LargeFileIsReplacedWhole) {
    const std::string old = pattern(20u << 20, 29);
    const fs::path file = dir.write("large.txt", old);
    const ino_t inode = statOf(file).st_ino;
    const std::string bytes = pattern(18u << 20, 30);
    const WriteResult written = writeInPieces(file, bytes, 1u << 20);
    ASSERT_TRUE(written) << why(written);
    EXPECT_NE(statOf(file).st_ino, inode);
    EXPECT_TRUE(readAll(file) == bytes) << "the new bytes differ";
    EXPECT_EQ(strayEntries(dir.path(), {"large.txt"}), std::vector<std::string>{});
}

// A writer told to expect a large content writes past the system's cache
// in aligned blocks, the last one cut back: whatever the size, the file
// holds exactly the bytes.
TEST_F(SafeWrite, WritesPastTheCacheKeepTheExactBytes) {
    const fs::path file = dir.write("direct.txt", "old");
    const std::uint64_t large = std::uint64_t{1} << 30;
    const size_t sizes[] = {0, 1, 4095, 4096, 8u << 20, (8u << 20) + 5000, (24u << 20) + 1};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        const std::string bytes = pattern(size, static_cast<unsigned>(size));
        const WriteResult written = writeInPieces(file, bytes, 777777, large);
        ASSERT_TRUE(written) << why(written);
        EXPECT_EQ(fs::file_size(file), size);
        EXPECT_TRUE(readAll(file) == bytes) << "the bytes differ";
        EXPECT_EQ(strayEntries(dir.path(), {"direct.txt"}), std::vector<std::string>{});
    }
}

// A writer given up, or dropped before commit(), leaves no trace: the old
// file as it was, no new file, no temporary file, no copy.
TEST_F(SafeWrite, AbandonedWriterLeavesTheFileAsItWas) {
    const std::string old = pattern(20000, 24);
    const fs::path single = dir.write("single.txt", old);
    const fs::path linked = dir.write("linked.txt", old);
    fs::create_hard_link(linked, dir.file("linked-too.txt"));
    const fs::path fresh = dir.file("fresh.txt");
    const fs::path deep = dir.file("new/fresh.txt");
    for (const fs::path& file : {single, linked, fresh, deep}) {
        for (const bool dropped : {false, true}) {
            SCOPED_TRACE(file.filename().string() + (dropped ? ", dropped" : ", abandoned"));
            {
                SafeFileWriter writer(u16(file));
                ASSERT_TRUE(writer.write(pattern(50000, 25)));
                if (!dropped) {
                    writer.abandon();
                    EXPECT_FALSE(writer.write("more"));
                }
            }
            if (file == fresh || file == deep) {
                EXPECT_FALSE(fs::exists(file));
            } else {
                EXPECT_BYTES_EQ(readAll(file), old);
            }
            EXPECT_EQ(strayEntries(dir.path(), {"single.txt", "linked.txt", "linked-too.txt"}),
                      std::vector<std::string>{});
        }
    }
    // A failure found before the first piece is kept for commit().
    SafeFileWriter writer(u16(dir.path()));
    EXPECT_FALSE(writer.ok());
    EXPECT_FALSE(writer.write("x"));
    EXPECT_EQ(writer.commit().failure, WriteFailure::IsFolder);
}

TEST_F(SafeWrite, RemovesOnlyThisFilesAbandonedTemporaryFiles) {
    dir.write("a.txt", "old");
    dir.write(".a.txt.yunjian-save-Ab12Cd", "half a save");
    dir.write(".a.txt.yunjian-save-Busy00", "a save still running");
    dir.write(".b.txt.yunjian-save-Ab12Cd", "another file's");
    dir.write(".a.txt.yunjian-save-toolong", "not ours");
    // A save in progress holds a lock on its temporary file.
    const int busy = ::open(dir.file(".a.txt.yunjian-save-Busy00").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);

    ASSERT_TRUE(writeFileBytes(u16(dir.file("a.txt")), "new"));
    ::close(busy);
    EXPECT_EQ(readAll(dir.file("a.txt")), "new");
    EXPECT_FALSE(fs::exists(dir.file(".a.txt.yunjian-save-Ab12Cd")));
    EXPECT_TRUE(fs::exists(dir.file(".a.txt.yunjian-save-Busy00")));
    EXPECT_TRUE(fs::exists(dir.file(".b.txt.yunjian-save-Ab12Cd")));
    EXPECT_TRUE(fs::exists(dir.file(".a.txt.yunjian-save-toolong")));
}

TEST_F(SafeWrite, LongNamesStillGetATemporaryFile) {
    const std::string name = std::string(240, 'n') + "中文.txt";  // 250 bytes
    const fs::path file = dir.write(name, "old");
    const WriteResult written = writeFileBytes(u16(file), "new");
    ASSERT_TRUE(written) << why(written);
    EXPECT_EQ(readAll(file), "new");
    EXPECT_EQ(statOf(file).st_nlink, 1u);
}

TEST_F(SafeWrite, DevicesAreWrittenThrough) {
    const WriteResult written = writeFileBytes(u"/dev/null", "gone");
    EXPECT_TRUE(written) << why(written);
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "/dev/full is missing";
    EXPECT_EQ(writeFileBytes(u"/dev/full", pattern(100000, 5)).failure, WriteFailure::NoSpace);
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// ---- Real failures of the machine --------------------------------------

// A file system mounted for one test and detached at its end.
class ScopedMount {
public:
    explicit ScopedMount(fs::path where) : where_(std::move(where)) {}
    ~ScopedMount() {
        if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
    }
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;

    // Empty on success, else why it could not be mounted.
    std::string tmpfs(const std::string& options) {
        return finish(::mount("tmpfs", where_.c_str(), "tmpfs", 0, options.c_str()));
    }
    std::string bind(const fs::path& source) {
        return finish(::mount(source.c_str(), where_.c_str(), nullptr, MS_BIND, nullptr));
    }
    std::string readOnlyBind(const fs::path& source) {
        std::string why = finish(::mount(source.c_str(), where_.c_str(), nullptr, MS_BIND, nullptr));
        if (!why.empty()) return why;
        if (::mount(nullptr, where_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            return std::string("read-only remount: ") + std::strerror(errno);
        return {};
    }
    std::string loopImage(const fs::path& image) {
        const std::string command = "mount -o loop '" + image.string() + "' '" + where_.string() + "' 2>&1";
        if (std::system(command.c_str()) != 0) return "cannot loop-mount an ext4 image";
        mounted_ = true;
        return {};
    }

private:
    std::string finish(int rc) {
        if (rc != 0) return std::string("mount: ") + std::strerror(errno);
        mounted_ = true;
        return {};
    }
    fs::path where_;
    bool mounted_ = false;
};

// Fills the file system that holds folder, so the next write finds no room.
void fillDisk(const fs::path& folder) {
    const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
}

TEST_F(SafeWrite, FullDiskKeepsTheOldFile) {
    fs::create_directory(dir.file("small"));
    ScopedMount disk(dir.file("small"));
    const std::string whyNot = disk.tmpfs("size=64k");
    if (!whyNot.empty()) GTEST_SKIP() << "no tmpfs for a full disk: " << whyNot;

    const std::string old = pattern(12000, 6);
    const fs::path file = dir.write("small/doc.txt", old);
    const fs::path linked = dir.write("small/linked.txt", old);
    fs::create_hard_link(linked, dir.file("small/linked-too.txt"));
    fillDisk(dir.file("small"));
    // Leave less room than the new bytes need, so the write is accepted in
    // part before the disk is full.
    fs::resize_file(dir.file("small/filler"), fs::file_size(dir.file("small/filler")) - 16384);

    struct Case {
        const char* name;
        fs::path path;
    };
    // The first is replaced through a temporary file, the second written in
    // place because of its second link.
    const Case cases[] = {{"single link", file}, {"hard-linked", linked}};
    for (const Case& c : cases) {
        for (const bool inPieces : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (inPieces ? ", in pieces" : ", whole"));
            const std::string bytes = pattern(40000, 7);
            const WriteResult written =
                inPieces ? writeInPieces(c.path, bytes, 4096) : writeFileBytes(u16(c.path), bytes);
            EXPECT_EQ(written.failure, WriteFailure::NoSpace);
            EXPECT_EQ(written.backupPath, u"");
            EXPECT_BYTES_EQ(readAll(c.path), old);
        }
    }
    EXPECT_EQ(strayEntries(dir.file("small"), {"doc.txt", "linked.txt", "linked-too.txt", "filler", "lost+found"}),
              std::vector<std::string>{});

    // Once there is room again the same save goes through.
    fs::remove(dir.file("small/filler"));
    const WriteResult written = writeFileBytes(u16(file), pattern(40000, 7));
    EXPECT_TRUE(written) << why(written);
}

TEST_F(SafeWrite, ReadOnlyMountKeepsTheOldFile) {
    fs::create_directory(dir.file("source"));
    fs::create_directory(dir.file("view"));
    dir.write("source/doc.txt", "old");
    ScopedMount view(dir.file("view"));
    const std::string why = view.readOnlyBind(dir.file("source"));
    if (!why.empty()) GTEST_SKIP() << "no read-only bind mount: " << why;

    struct Case {
        fs::path path;
        WriteFailure failure;
    };
    const Case cases[] = {
        {dir.file("view/doc.txt"), WriteFailure::ReadOnlyFileSystem},
        {dir.file("view/new.txt"), WriteFailure::ReadOnlyFileSystem},
        {dir.file("view/sub/new.txt"), WriteFailure::FolderNotCreated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        const WriteResult written = writeFileBytes(u16(c.path), "new");
        EXPECT_EQ(written.failure, c.failure);
        EXPECT_EQ(written.error, EROFS);
    }
    EXPECT_EQ(readAll(dir.file("source/doc.txt")), "old");
    EXPECT_EQ(strayEntries(dir.file("source"), {"doc.txt"}), std::vector<std::string>{});
}

// A file mounted over the target cannot be replaced by a rename (EBUSY):
// the bytes already in the temporary file are written in place instead.
TEST_F(SafeWrite, TargetThatCannotBeRenamedOverIsWrittenInPlace) {
    const fs::path real = dir.write("real.txt", pattern(30000, 26));
    const fs::path target = dir.write("target.txt", "placeholder");
    ScopedMount over(target);
    const std::string whyNot = over.bind(real);
    if (!whyNot.empty()) GTEST_SKIP() << "no bind mount: " << whyNot;
    for (const bool inPieces : {false, true}) {
        SCOPED_TRACE(inPieces ? "in pieces" : "whole");
        const std::string bytes = pattern(inPieces ? 50000 : 10000, 27);
        const WriteResult written = inPieces ? writeInPieces(target, bytes, 7000) : writeFileBytes(u16(target), bytes);
        ASSERT_TRUE(written) << why(written);
        EXPECT_BYTES_EQ(readAll(real), bytes);
        EXPECT_EQ(strayEntries(dir.path(), {"real.txt", "target.txt"}), std::vector<std::string>{});
    }
}

// Sets or clears the immutable flag; 0 or the error.
int setImmutable(const fs::path& file, bool on) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    int flags = 0;
    int rc = ::ioctl(fd, FS_IOC_GETFLAGS, &flags);
    if (rc == 0) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        rc = ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    const int error = rc == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

TEST_F(SafeWrite, ImmutableFileKeepsItsBytes) {
    fs::path folder = dir.path();
    dir.write("probe", "x");
    std::optional<ScopedMount> image;
    if (setImmutable(dir.file("probe"), true) == 0) {
        setImmutable(dir.file("probe"), false);
    } else {
        // The temporary folder's file system has no such flag: use ext4.
        const fs::path img = dir.file("ext4.img");
        { std::ofstream(img).close(); }
        fs::resize_file(img, 8 << 20);
        const std::string mkfs = "mkfs.ext4 -q -F '" + img.string() + "' >/dev/null 2>&1";
        if (std::system(mkfs.c_str()) != 0) GTEST_SKIP() << "no mkfs.ext4 for an immutable file";
        folder = dir.file("mnt");
        fs::create_directory(folder);
        image.emplace(folder);
        const std::string why = image->loopImage(img);
        if (!why.empty()) GTEST_SKIP() << why;
    }
    const fs::path file = folder / "locked.txt";
    { std::ofstream(file) << "old"; }
    fs::create_hard_link(file, folder / "locked-link.txt");
    const fs::path single = folder / "single.txt";
    { std::ofstream(single) << "old"; }
    for (const fs::path& p : {file, single}) {
        const int error = setImmutable(p, true);
        if (error != 0) GTEST_SKIP() << "cannot set the immutable flag: " << std::strerror(error);
    }
    struct Clear {
        std::vector<fs::path> files;
        ~Clear() {
            for (const auto& f : files) setImmutable(f, false);
        }
    } clear{{file, single}};

    for (const fs::path& p : {file, single}) {
        SCOPED_TRACE(p.string());
        EXPECT_EQ(writeFileBytes(u16(p), "new").failure, WriteFailure::Locked);
        EXPECT_EQ(readAll(p), "old");
    }
}

// ---- The copy of the old bytes -----------------------------------------

// The record beside a copy names the file the copy belongs to.
fs::path recordOf(const std::u16string& backupPath) {
    return fs::path(utf8FromUtf16(backupPath) + ".target");
}

// A sparse file on a full tmpfs: its holes need room when they are written,
// so an in-place write that claims no room ahead (the new bytes are shorter)
// runs out of room after overwriting part of the file. So does the restore,
// but only where the failed write never reached.
TEST_F(SafeWrite, InPlaceWriteOnAFullDiskPutsTheOldBytesBack) {
    fs::create_directory(dir.file("small"));
    ScopedMount disk(dir.file("small"));
    const std::string whyNot = disk.tmpfs("size=64k");
    if (!whyNot.empty()) GTEST_SKIP() << "no tmpfs for a full disk: " << whyNot;

    const fs::path file = dir.file("small/sparse.txt");
    {
        std::ofstream out(file, std::ios::binary);
        out.seekp(256 * 1024);
        out << "tail";
    }
    fs::create_hard_link(file, dir.file("small/sparse-link.txt"));
    const std::string old = readAll(file);
    fillDisk(dir.file("small"));
    // Room for two pages of the new bytes, then the disk is full again.
    fs::resize_file(dir.file("small/filler"), fs::file_size(dir.file("small/filler")) - 8192);

    const WriteResult written = writeFileBytes(u16(file), pattern(100 * 1024, 14));
    EXPECT_EQ(written.failure, WriteFailure::NoSpace);
    EXPECT_EQ(written.backupPath, u"");
    EXPECT_BYTES_EQ(readAll(file), old);
    EXPECT_TRUE(findLeftoverBackups().empty());
}

// A file system that cannot claim room ahead (ext2 here, like NFS or many
// FUSE file systems): the in-place write overwrites the old bytes and then
// finds the disk full.
TEST_F(SafeWrite, InPlaceWriteWithoutRoomClaimedAheadPutsTheOldBytesBack) {
    const fs::path image = dir.file("ext2.img");
    { std::ofstream(image).close(); }
    fs::resize_file(image, 1 << 20);
    const std::string mkfs = "mkfs.ext2 -q -F -b 1024 '" + image.string() + "' >/dev/null 2>&1";
    if (std::system(mkfs.c_str()) != 0) GTEST_SKIP() << "no mkfs.ext2";
    fs::create_directory(dir.file("mnt"));
    ScopedMount disk(dir.file("mnt"));
    const std::string whyNot = disk.loopImage(image);
    if (!whyNot.empty()) GTEST_SKIP() << whyNot;

    const std::string old = pattern(12000, 15);
    const fs::path file = dir.write("mnt/doc.txt", old);
    fs::create_hard_link(file, dir.file("mnt/doc-link.txt"));
    fillDisk(dir.file("mnt"));

    const WriteResult written = writeFileBytes(u16(file), pattern(40000, 16));
    EXPECT_EQ(written.failure, WriteFailure::NoSpace);
    EXPECT_EQ(written.backupPath, u"");
    EXPECT_BYTES_EQ(readAll(file), old);
    EXPECT_BYTES_EQ(readAll(dir.file("mnt/doc-link.txt")), old);
    EXPECT_TRUE(findLeftoverBackups().empty());
}

// What an in-place save records before it makes its copy: the file, and the
// size and digest of its old and new bytes.
std::string recordFor(const fs::path& target, std::string_view oldBytes, std::string_view newBytes) {
    return "yunjian-backup-record 2\nold " + std::to_string(oldBytes.size()) + " " + Sha1::hexDigest(oldBytes) +
           "\nnew " + std::to_string(newBytes.size()) + " " + Sha1::hexDigest(newBytes) + "\n" + target.string();
}

// What a save killed at each of its steps leaves: only a copy whose file
// holds neither its old nor its new bytes is listed; whatever else the
// save left is removed when the leftovers are looked for.
TEST_F(SafeWrite, LeftoverCopiesAreListedOnlyWhileTheirFileNeedsThem) {
    const fs::path folder = backups.path();
    const std::string oldBytes = "old bytes of the file";
    const std::string newBytes = "the new bytes, longer than the old";
    struct Case {
        const char* name;
        bool record;
        const char* copy;  // the copy's content, or null for no copy
        std::string file;  // what the file holds
        bool listed;
    };
    const Case cases[] = {
        {"killed before its record: an empty copy", false, "", oldBytes, false},
        {"killed while the copy was made", true, "old bytes", oldBytes, false},
        {"killed before the file was written", true, "old bytes of the file", oldBytes, false},
        {"killed after the file was written", true, "old bytes of the file", newBytes, false},
        {"killed while the file was written", true, "old bytes of the file", "the new bytes, lthe file", true},
        {"the file changed since", true, "old bytes of the file", "someone else's bytes", true},
        {"the file is gone", true, "old bytes of the file", "", true},
        {"killed after the copy was removed", true, nullptr, newBytes, false},
    };
    std::vector<LeftoverBackup> expected;
    std::vector<std::string> kept;
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "yunjian-backup-doc" + std::to_string(n) + ".txt-Abcd0" + std::to_string(n);
        const fs::path file = dir.file("doc" + std::to_string(n++) + ".txt");
        if (!c.file.empty()) std::ofstream(file, std::ios::binary) << c.file;
        if (c.record) std::ofstream(folder / (name + ".target"), std::ios::binary) << recordFor(file, oldBytes, newBytes);
        if (c.copy) std::ofstream(folder / name, std::ios::binary) << c.copy;
        if (c.listed) {
            expected.push_back({u16(folder / name), u16(file)});
            kept.push_back(name);
            kept.push_back(name + ".target");
        }
    }
    EXPECT_EQ(findLeftoverBackups(), expected);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(left, kept);
    fs::remove_all(folder);
    fs::create_directory(folder);
}

TEST_F(SafeWrite, LeftoverCopiesAreListedUnlessASaveHoldsThem) {
    const fs::path folder = backups.path();
    const auto leave = [&](const std::string& name, const std::string& target) {
        std::ofstream(folder / name, std::ios::binary) << "old bytes of " << target;
        if (!target.empty()) std::ofstream(folder / (name + ".target"), std::ios::binary) << target;
        return folder / name;
    };
    const fs::path interrupted = leave("yunjian-backup-a.txt-Ab12Cd", "/home/u/a.txt");
    const fs::path inUse = leave("yunjian-backup-b.txt-Busy00", "/home/u/b.txt");
    const fs::path abandoned = leave("yunjian-backup-c.txt-Zz99Yy", "");  // no record: the copy was unfinished
    std::ofstream(folder / "yunjian-backup-d.txt-Gone00.target") << "/home/u/d.txt";  // its copy is gone
    leave("yunjian-backup-e.txt-toolong", "/home/u/e.txt");                       // not a copy's name
    // A record cut off while it was written, and its copy.
    const fs::path cutOff = leave("yunjian-backup-f.txt-Part00", "");
    std::ofstream(folder / "yunjian-backup-f.txt-Part00.target-part") << "/home/u/f";
    // A save in progress holds the lock of its copy.
    const int busy = ::open(inUse.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);

    const std::vector<LeftoverBackup> expected{{u16(interrupted), u"/home/u/a.txt"}};
    EXPECT_EQ(findLeftoverBackups(), expected);

    // The next in-place write clears the unfinished copy and touches
    // nothing that belongs to the user or to another save.
    const fs::path file = dir.write("linked.txt", "old");
    fs::create_hard_link(file, dir.file("linked-too.txt"));
    const WriteResult written = writeFileBytes(u16(file), "new");
    ASSERT_TRUE(written) << why(written);
    ::close(busy);
    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_FALSE(fs::exists(cutOff));
    EXPECT_FALSE(fs::exists(folder / "yunjian-backup-f.txt-Part00.target-part"));
    EXPECT_TRUE(fs::exists(interrupted));
    EXPECT_TRUE(fs::exists(inUse));
    const std::vector<LeftoverBackup> both{{u16(interrupted), u"/home/u/a.txt"}, {u16(inUse), u"/home/u/b.txt"}};
    EXPECT_EQ(findLeftoverBackups(), both);
    fs::remove_all(folder);
    fs::create_directory(folder);
}

// ---- A save in a child process ------------------------------------------

struct ChildResult {
    WriteFailure failure = WriteFailure::None;
    int error = 0;
    std::u16string backupPath;
    bool ok() const { return failure == WriteFailure::None; }
};

// Runs one save in a child process that first applies `prepare` (which
// returns false when it cannot).
template <typename Prepare>
std::optional<ChildResult> saveInChild(const fs::path& path, std::string_view bytes, Prepare prepare) {
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (!prepare()) ::_exit(3);
        const WriteResult written = writeFileBytes(u16(path), bytes);
        const std::string message = std::to_string(static_cast<int>(written.failure)) + " " +
                                    std::to_string(written.error) + " " + utf8FromUtf16(written.backupPath);
        if (::write(fds[1], message.data(), message.size()) < 0) ::_exit(4);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string message;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) message.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || message.empty()) return std::nullopt;
    ChildResult result;
    int failure = 0;
    int consumed = 0;
    if (std::sscanf(message.c_str(), "%d %d %n", &failure, &result.error, &consumed) < 2) return std::nullopt;
    result.failure = static_cast<WriteFailure>(failure);
    result.backupPath = utf16FromUtf8(message.substr(static_cast<size_t>(consumed)));
    return result;
}

// Root ignores file permissions, so permission cases run as nobody.
std::optional<ChildResult> saveAsNobody(const fs::path& path, std::string_view bytes) {
    return saveInChild(path, bytes, [] {
        return ::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
               ::setresuid(65534, 65534, 65534) == 0;
    });
}

// A file-size limit stops a write part of the way, after room was claimed:
// the in-place write has then overwritten part of the old bytes.
TEST_F(SafeWrite, WriteStoppedMidwayPutsTheOldBytesBack) {
    const std::string old = pattern(20000, 10);
    const fs::path single = dir.write("single.txt", old);
    const fs::path linked = dir.write("linked.txt", old);
    fs::create_hard_link(linked, dir.file("linked-too.txt"));
    for (const fs::path& file : {single, linked}) {
        SCOPED_TRACE(file.filename().string());
        const auto result = saveInChild(file, pattern(60000, 11), [] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{30000, 30000};
            return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        });
        ASSERT_TRUE(result) << "the child could not limit its file size";
        EXPECT_EQ(result->failure, WriteFailure::TooLarge);
        EXPECT_EQ(result->backupPath, u"");
        EXPECT_BYTES_EQ(readAll(file), old);
    }
    EXPECT_EQ(strayEntries(dir.path(), {"single.txt", "linked.txt", "linked-too.txt"}),
              std::vector<std::string>{});
}

// The limit drops further once the write hits it, below the old size: the
// restore then stops part of the way too. The failure names the copy, which
// stays with its record and is listed.
void lowerTheLimitAgain(int) {
    const rlimit limit{10000, 10000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

TEST_F(SafeWrite, RestoreThatCannotFinishNamesTheCopy) {
    const std::string old = pattern(20000, 17);
    const fs::path file = dir.write("linked.txt", old);
    fs::create_hard_link(file, dir.file("linked-too.txt"));
    const auto result = saveInChild(file, pattern(60000, 18), [] {
        ::signal(SIGXFSZ, lowerTheLimitAgain);
        const rlimit limit{30000, 30000};
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    });
    ASSERT_TRUE(result) << "the child could not limit its file size";
    EXPECT_EQ(result->failure, WriteFailure::TooLarge);
    ASSERT_NE(result->backupPath, u"");
    EXPECT_NE(readAll(file), old) << "the restore was expected to stop part of the way";
    EXPECT_BYTES_EQ(readAll(pathOf(result->backupPath)), old);
    EXPECT_EQ(readAll(recordOf(result->backupPath)), recordFor(file, old, pattern(60000, 18)));
    const std::vector<LeftoverBackup> expected{{result->backupPath, u16(file)}};
    EXPECT_EQ(findLeftoverBackups(), expected);

    WriteResult asReported;
    asReported.failure = result->failure;
    asReported.error = result->error;
    asReported.backupPath = result->backupPath;
    EXPECT_EQ(writeFailureText(asReported),
              u"文件过大\r\n文件只写入了一部分，原内容的备份在：" + result->backupPath);

    // The user puts the old bytes back and removes the copy.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << readAll(pathOf(result->backupPath));
    fs::remove(pathOf(result->backupPath));
    fs::remove(recordOf(result->backupPath));
    EXPECT_BYTES_EQ(readAll(dir.file("linked-too.txt")), old);
}

class SafeWriteAsNobody : public SafeWrite {
protected:
    void SetUp() override {
        SafeWrite::SetUp();
        if (::geteuid() != 0) GTEST_SKIP() << "switching to the user nobody needs root";
        // The test folders are private to root; nobody must reach them.
        fs::permissions(dir.path(), fs::perms::all);
        fs::permissions(backups.path(), fs::perms::all);
    }
};

TEST_F(SafeWriteAsNobody, PermissionCases) {
    struct Case {
        const char* name;
        fs::perms folder;
        fs::perms file;
        bool nobodyOwnsFile;
        WriteFailure failure;
    };
    using P = fs::perms;
    const P open = P::all;
    const P readOnly = P::owner_read | P::group_read | P::others_read;
    const P shut = readOnly | P::owner_exec | P::group_exec | P::others_exec;
    const Case cases[] = {
        // Written through a temporary file; root keeps owning the file.
        {"writable file, open folder", open, open, false, WriteFailure::None},
        // No temporary file can be made: written in place behind a copy.
        {"writable file, closed folder", shut, open, false, WriteFailure::None},
        {"own file, closed folder", shut, P::owner_read | P::owner_write, true, WriteFailure::None},
        {"read-only file, open folder", open, readOnly, false, WriteFailure::NotPermitted},
        {"own read-only file, open folder", open, readOnly, true, WriteFailure::NotPermitted},
        {"read-only file, closed folder", shut, readOnly, false, WriteFailure::NotPermitted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir.file("case");
        fs::remove_all(folder);
        fs::create_directory(folder);
        const fs::path file = dir.write("case/doc.txt", "old");
        if (c.nobodyOwnsFile) {
            ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
        }
        fs::permissions(file, c.file);
        fs::permissions(folder, c.folder);
        const struct stat before = statOf(file);

        const auto result = saveAsNobody(file, "new");
        ASSERT_TRUE(result) << "the child could not run as nobody";
        EXPECT_EQ(result->failure, c.failure);
        const bool saved = c.failure == WriteFailure::None;
        EXPECT_EQ(readAll(file), saved ? "new" : "old");
        const struct stat after = statOf(file);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_mode, before.st_mode);
        fs::permissions(folder, open);
        EXPECT_EQ(strayEntries(folder, {"doc.txt"}), std::vector<std::string>{});
    }
}

TEST_F(SafeWriteAsNobody, NewFileInClosedFolderFails) {
    fs::create_directory(dir.file("closed"));
    fs::permissions(dir.file("closed"), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const auto result = saveAsNobody(dir.file("closed/new.txt"), "new");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->failure, WriteFailure::NotPermitted);
    EXPECT_FALSE(fs::exists(dir.file("closed/new.txt")));
}

TEST_F(SafeWriteAsNobody, NoRoomForTheCopyLeavesTheFileAlone) {
    fs::create_directory(dir.file("closed"));
    const fs::path file = dir.write("closed/doc.txt", "old");
    fs::permissions(file, fs::perms::all);
    fs::permissions(dir.file("closed"), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(backups.path(), fs::perms::owner_all);  // nobody cannot keep a copy there

    const auto result = saveAsNobody(file, "new");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->failure, WriteFailure::BackupFailed);
    EXPECT_EQ(result->error, EACCES);
    EXPECT_EQ(readAll(file), "old");
}

// ---- A save that is killed ---------------------------------------------

int killRounds(int fallback) {
    const char* rounds = std::getenv("YUNJIAN_KILL_ROUNDS");
    return rounds && std::atoi(rounds) > 0 ? std::atoi(rounds) : fallback;
}

// Starts a child that saves a and b by turns into file until it is killed
// after a random moment; false when the child stopped by itself.
bool killASave(const fs::path& file, const std::string& a, const std::string& b, std::mt19937& engine,
               std::chrono::microseconds longest) {
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        for (int i = 0;; ++i) {
            if (!writeFileBytes(u16(file), i % 2 ? a : b)) ::_exit(1);
        }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(1000 + engine() % longest.count()));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status);
}

TEST_F(SafeWrite, KilledSaveLeavesOldOrNewBytesNeverAMix) {
    const std::string a = pattern(4 << 20, 8);
    const std::string b = pattern(3 << 20, 9);
    const fs::path file = dir.write("doc.txt", a);
    std::mt19937 engine(42);
    const int rounds = killRounds(12);
    int sawB = 0;
    int mixed = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(killASave(file, a, b, engine, std::chrono::milliseconds(60)))
            << "the saving child stopped by itself";
        const std::string now = readAll(file);
        EXPECT_TRUE(now == a || now == b) << "the file holds " << now.size() << " bytes of neither save";
        if (now != a && now != b) {
            ++mixed;
            std::ofstream(file, std::ios::binary | std::ios::trunc) << a;
        }
        sawB += now == b;
    }
    std::printf("killed normal saves: %d, mixed files: %d, ending with the first bytes: %d, with the second: %d\n",
                rounds, mixed, rounds - sawB - mixed, sawB);
    // The next save clears what the killed ones left.
    const WriteResult written = writeFileBytes(u16(file), "after");
    ASSERT_TRUE(written) << why(written);
    EXPECT_EQ(strayEntries(dir.path(), {"doc.txt"}), std::vector<std::string>{});
    EXPECT_EQ(readAll(file), "after");
}

// A temporary folder in memory where the system has one.
std::unique_ptr<TempDir> folderInMemory() {
    if (!fs::is_directory("/dev/shm")) return std::make_unique<TempDir>();
    test::ScopedEnv inMemory("TMPDIR", "/dev/shm");
    return std::make_unique<TempDir>();
}

// An in-place write killed part of the way leaves a mixed file, but never
// without a listed copy of the old bytes. A kill keeps what reached the
// page cache, so the file system does not change what it leaves; in memory
// the write itself takes a larger share of each save, and more kills land in
// its middle than on a disk, where flushing takes most of the time.
TEST_F(SafeWrite, KilledInPlaceSaveLeavesOldOrNewBytesOrAListedCopy) {
    const std::unique_ptr<TempDir> memory = folderInMemory();
    fs::create_directory(memory->file("backup"));
    setSafeWriteBackupFolder(u16(memory->file("backup")));
    const std::string a = pattern(2 << 20, 19);
    const std::string b = pattern(3 << 20, 20);
    const fs::path file = memory->write("doc.txt", a);
    fs::create_hard_link(file, memory->file("doc-link.txt"));
    // Kills spread over about three whole saves.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(writeFileBytes(u16(file), a));
    const auto longest = std::max(std::chrono::microseconds(2000),
                                  3 * std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now() - started));
    std::mt19937 engine(44);
    const int rounds = killRounds(8);
    int intact = 0;
    int intactWithCopy = 0;
    int mixedWithCopy = 0;
    int unrecoverable = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(killASave(file, a, b, engine, longest)) << "the saving child stopped by itself";
        const std::string now = readAll(file);
        const std::vector<LeftoverBackup> left = findLeftoverBackups();
        ASSERT_LE(left.size(), 1u);
        // Nothing in the backup folder goes unlisted.
        std::vector<std::string> listed;
        for (const LeftoverBackup& backup : left) {
            listed.push_back(pathOf(backup.backupPath).filename().string());
            listed.push_back(recordOf(backup.backupPath).filename().string());
        }
        std::vector<std::string> present;
        for (const auto& entry : fs::directory_iterator(memory->file("backup")))
            present.push_back(entry.path().filename().string());
        std::sort(present.begin(), present.end());
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(present, listed) << "a copy or record left that start-up does not name";
        const bool whole = now == a || now == b;
        std::string copy;
        if (!left.empty()) {
            EXPECT_EQ(left[0].targetPath, u16(file));
            copy = readAll(pathOf(left[0].backupPath));
            EXPECT_TRUE(copy == a || copy == b) << "the copy holds " << copy.size() << " bytes of neither";
        }
        if (whole) {
            ++(left.empty() ? intact : intactWithCopy);
        } else if (copy == a || copy == b) {
            ++mixedWithCopy;
            // The user puts the old bytes back from the copy.
            std::ofstream(file, std::ios::binary | std::ios::trunc) << copy;
        } else {
            ++unrecoverable;
            ADD_FAILURE() << "a mixed file of " << now.size() << " bytes without a listed copy";
            std::ofstream(file, std::ios::binary | std::ios::trunc) << a;
        }
        for (const LeftoverBackup& backup : left) {
            fs::remove(pathOf(backup.backupPath));
            fs::remove(recordOf(backup.backupPath));
        }
    }
    std::printf("killed in-place saves: %d, intact without a copy: %d, intact with a listed copy: %d, "
                "mixed with a listed copy: %d, mixed without one: %d\n",
                rounds, intact, intactWithCopy, mixedWithCopy, unrecoverable);
    EXPECT_EQ(intactWithCopy, 0) << "a copy was named for a file that holds its old or new bytes";
    // The next save also clears copies that were cut off before they were whole.
    const WriteResult written = writeFileBytes(u16(file), "after");
    ASSERT_TRUE(written) << why(written);
    EXPECT_EQ(readAll(memory->file("doc-link.txt")), "after");
    EXPECT_EQ(strayEntries(memory->path(), {"doc.txt", "doc-link.txt", "backup"}), std::vector<std::string>{});
    EXPECT_EQ(strayEntries(memory->file("backup"), {}), std::vector<std::string>{});
    setSafeWriteBackupFolder(u16(backups.path()));
}

// ---- Texts for the user ------------------------------------------------

TEST(FileFailureTexts, SayWhatHappenedInChinese) {
    struct Case {
        WriteFailure failure;
        int error;
        std::u16string text;
    };
    const Case cases[] = {
        {WriteFailure::NoSpace, ENOSPC, u"磁盘空间不足"},
        {WriteFailure::NotPermitted, EACCES, u"没有写入权限"},
        {WriteFailure::ReadOnlyFileSystem, EROFS, u"磁盘或文件夹是只读的"},
        {WriteFailure::FolderNotCreated, EACCES, u"无法创建文件夹：没有写入权限"},
        {WriteFailure::BackupFailed, ENOSPC, u"无法备份原文件：磁盘空间不足"},
        {WriteFailure::OriginalUnreadable, EACCES, u"无法读取原文件以备份：没有读取权限"},
        {WriteFailure::Io, ELOOP, u"符号链接层数过多"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8FromUtf16(c.text));
        WriteResult result;
        result.failure = c.failure;
        result.error = c.error;
        EXPECT_EQ(writeFailureText(result), c.text);
    }
    EXPECT_EQ(writeFailureText(WriteResult{}), u"");

    WriteResult unsynced;
    EXPECT_EQ(writeWarningText(unsynced), u"");
    unsynced.warning = WriteWarning::FolderNotSynced;
    unsynced.warningError = EIO;
    EXPECT_EQ(writeWarningText(unsynced), u"文件已保存，但所在文件夹未能写入磁盘（磁盘读写出错），断电后这次保存可能丢失。");

    EXPECT_EQ(readFailureText(ReadFailure::NotFound, ENOENT), u"文件不存在");
    EXPECT_EQ(readFailureText(ReadFailure::TooLarge, ENOMEM), u"文件太大，内存不足");
    EXPECT_EQ(readFailureText(ReadFailure::IoError, EIO), u"读取出错：磁盘读写出错");
}

}  // namespace
}  // namespace yunjian
