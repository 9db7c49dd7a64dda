// The safe writer against real failures: a full disk, a read-only mount, an
// immutable file, a user without permission, a process killed mid-save.
// Cases the machine does not allow (no mount permission, not root) skip
// with the reason.
#include "platform/WriteFileBytes.h"

#include "support/TestSupport.h"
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

#include <cerrno>
#include <chrono>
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

std::u16string u16(const fs::path& p) {
    return utf16FromUtf8(p.string());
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
        std::string reason;
        ASSERT_TRUE(writeFileBytes(u16(file), c.bytes, &reason)) << reason;
        EXPECT_BYTES_EQ(c.bytes, readAll(file));
        EXPECT_EQ(strayEntries(dir.path(), {"target.txt"}), std::vector<std::string>{});
    }
}

TEST_F(SafeWrite, CreatesMissingFoldersAndNamesFailures) {
    const fs::path deep = dir.file("新/deeper/deepest/a.txt");
    std::string reason;
    ASSERT_TRUE(writeFileBytes(u16(deep), "abc", &reason)) << reason;
    EXPECT_EQ(readAll(deep), "abc");

    dir.write("plain", "keep");
    struct Case {
        const char* name;
        std::u16string path;
    };
    const Case failures[] = {
        {"empty path", u""},
        {"a folder", u16(dir.path())},
        {"a file where a folder must be", u16(dir.file("plain/sub/a.txt"))},
        {"a name that ends in a separator", u16(dir.file("newfolder")) + u"/"},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.name);
        reason.clear();
        EXPECT_FALSE(writeFileBytes(c.path, "x", &reason));
        EXPECT_FALSE(reason.empty());
    }
    EXPECT_EQ(readAll(dir.file("plain")), "keep");
}

TEST_F(SafeWrite, KeepsModeOwnerAndGroup) {
    const fs::path file = dir.write("script.sh", "old");
    ASSERT_EQ(::chmod(file.c_str(), 02751), 0);
    if (::geteuid() == 0) ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    const struct stat before = statOf(file);
    std::string reason;
    ASSERT_TRUE(writeFileBytes(u16(file), "new", &reason)) << reason;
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

    std::string reason;
    ASSERT_TRUE(writeFileBytes(u16(dir.file("link2")), "through links", &reason)) << reason;
    EXPECT_TRUE(fs::is_symlink(dir.file("link1")));
    EXPECT_TRUE(fs::is_symlink(dir.file("link2")));
    EXPECT_EQ(readAll(target), "through links");
    EXPECT_EQ(strayEntries(dir.path(), {"real", "link1", "link2", "dangling"}), std::vector<std::string>{});

    ASSERT_TRUE(writeFileBytes(u16(dir.file("dangling")), "created", &reason)) << reason;
    EXPECT_TRUE(fs::is_symlink(dir.file("dangling")));
    EXPECT_EQ(readAll(dir.file("real/made-by-save.txt")), "created");

    fs::create_symlink("loop-b", dir.file("loop-a"));
    fs::create_symlink("loop-a", dir.file("loop-b"));
    EXPECT_FALSE(writeFileBytes(u16(dir.file("loop-a")), "x", &reason));
    EXPECT_TRUE(fs::is_symlink(dir.file("loop-a")));
}

TEST_F(SafeWrite, KeepsHardLinks) {
    const fs::path first = dir.write("first.txt", pattern(10000, 3));
    fs::create_hard_link(first, dir.file("second.txt"));
    const ino_t inode = statOf(first).st_ino;
    for (const std::string& bytes : {pattern(50000, 4), std::string("short")}) {
        std::string reason;
        ASSERT_TRUE(writeFileBytes(u16(first), bytes, &reason)) << reason;
        EXPECT_EQ(statOf(first).st_ino, inode);
        EXPECT_EQ(statOf(first).st_nlink, 2u);
        EXPECT_BYTES_EQ(bytes, readAll(dir.file("second.txt")));
    }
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
    std::string reason;
    ASSERT_TRUE(writeFileBytes(u16(file), "new", &reason)) << reason;
    EXPECT_EQ(readAll(file), "new");
    EXPECT_EQ(statOf(file).st_nlink, 1u);
}

TEST_F(SafeWrite, DevicesAreWrittenThrough) {
    std::string reason;
    EXPECT_TRUE(writeFileBytes(u"/dev/null", "gone", &reason)) << reason;
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "/dev/full is missing";
    EXPECT_FALSE(writeFileBytes(u"/dev/full", pattern(100000, 5), &reason));
    EXPECT_EQ(reason, "磁盘空间不足");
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
    const std::string why = disk.tmpfs("size=64k");
    if (!why.empty()) GTEST_SKIP() << "no tmpfs for a full disk: " << why;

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
        SCOPED_TRACE(c.name);
        std::string reason;
        EXPECT_FALSE(writeFileBytes(u16(c.path), pattern(40000, 7), &reason));
        EXPECT_EQ(reason, "磁盘空间不足");
        EXPECT_BYTES_EQ(old, readAll(c.path));
    }
    EXPECT_EQ(strayEntries(dir.file("small"), {"doc.txt", "linked.txt", "linked-too.txt", "filler", "lost+found"}),
              std::vector<std::string>{});

    // Once there is room again the same save goes through.
    fs::remove(dir.file("small/filler"));
    std::string reason;
    EXPECT_TRUE(writeFileBytes(u16(file), pattern(40000, 7), &reason)) << reason;
}

TEST_F(SafeWrite, ReadOnlyMountKeepsTheOldFile) {
    fs::create_directory(dir.file("source"));
    fs::create_directory(dir.file("view"));
    dir.write("source/doc.txt", "old");
    ScopedMount view(dir.file("view"));
    const std::string why = view.readOnlyBind(dir.file("source"));
    if (!why.empty()) GTEST_SKIP() << "no read-only bind mount: " << why;

    const fs::path cases[] = {dir.file("view/doc.txt"), dir.file("view/new.txt"), dir.file("view/sub/new.txt")};
    for (const fs::path& path : cases) {
        SCOPED_TRACE(path.string());
        std::string reason;
        EXPECT_FALSE(writeFileBytes(u16(path), "new", &reason));
        EXPECT_NE(reason.find("只读"), std::string::npos) << reason;
    }
    EXPECT_EQ(readAll(dir.file("source/doc.txt")), "old");
    EXPECT_EQ(strayEntries(dir.file("source"), {"doc.txt"}), std::vector<std::string>{});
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
        std::string reason;
        EXPECT_FALSE(writeFileBytes(u16(p), "new", &reason));
        EXPECT_EQ(reason, "文件被锁定或只读");
        EXPECT_EQ(readAll(p), "old");
    }
}

// ---- Another user ------------------------------------------------------

struct ChildResult {
    bool ok = false;
    std::string reason;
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
        std::string reason;
        const bool ok = writeFileBytes(u16(path), bytes, &reason);
        const std::string message = (ok ? "1" : "0") + reason;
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
    return ChildResult{message[0] == '1', message.substr(1)};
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
        EXPECT_FALSE(result->ok);
        EXPECT_EQ(result->reason, "文件过大");
        EXPECT_BYTES_EQ(old, readAll(file));
    }
    EXPECT_EQ(strayEntries(dir.path(), {"single.txt", "linked.txt", "linked-too.txt"}),
              std::vector<std::string>{});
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
        bool saved;
        const char* reason;
    };
    using P = fs::perms;
    const P open = P::all;
    const P readOnly = P::owner_read | P::group_read | P::others_read;
    const P shut = readOnly | P::owner_exec | P::group_exec | P::others_exec;
    const Case cases[] = {
        // Written through a temporary file; root keeps owning the file.
        {"writable file, open folder", open, open, false, true, ""},
        // No temporary file can be made: written in place behind a copy.
        {"writable file, closed folder", shut, open, false, true, ""},
        {"own file, closed folder", shut, P::owner_read | P::owner_write, true, true, ""},
        {"read-only file, open folder", open, readOnly, false, false, "没有写入权限"},
        {"own read-only file, open folder", open, readOnly, true, false, "没有写入权限"},
        {"read-only file, closed folder", shut, readOnly, false, false, "没有写入权限"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir.file("case");
        fs::remove_all(folder);
        fs::create_directory(folder);
        const fs::path file = dir.write("case/doc.txt", "old");
        if (c.nobodyOwnsFile) ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
        fs::permissions(file, c.file);
        fs::permissions(folder, c.folder);
        const struct stat before = statOf(file);

        const auto result = saveAsNobody(file, "new");
        ASSERT_TRUE(result) << "the child could not run as nobody";
        EXPECT_EQ(result->ok, c.saved) << result->reason;
        EXPECT_EQ(result->reason, c.reason);
        EXPECT_EQ(readAll(file), c.saved ? "new" : "old");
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
    EXPECT_FALSE(result->ok);
    EXPECT_EQ(result->reason, "没有写入权限");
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
    EXPECT_FALSE(result->ok);
    EXPECT_EQ(result->reason, "无法备份原文件：没有写入权限");
    EXPECT_EQ(readAll(file), "old");
}

// ---- A save that is killed ---------------------------------------------

TEST_F(SafeWrite, KilledSaveLeavesOldOrNewBytesNeverAMix) {
    const std::string a = pattern(4 << 20, 8);
    const std::string b = pattern(3 << 20, 9);
    const fs::path file = dir.write("doc.txt", a);
    std::mt19937 engine(42);
    int sawB = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0;; ++i) {
                if (!writeFileBytes(u16(file), i % 2 ? a : b)) ::_exit(1);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + engine() % 60));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself";
        const std::string now = readAll(file);
        ASSERT_TRUE(now == a || now == b) << "the file holds " << now.size() << " bytes of neither save";
        sawB += now == b;
    }
    RecordProperty("roundsEndingWithTheSecondBuffer", sawB);
    // The next save clears what the killed ones left.
    std::string reason;
    ASSERT_TRUE(writeFileBytes(u16(file), "after", &reason)) << reason;
    EXPECT_EQ(strayEntries(dir.path(), {"doc.txt"}), std::vector<std::string>{});
    EXPECT_EQ(readAll(file), "after");
}

}  // namespace
}  // namespace yunjian
