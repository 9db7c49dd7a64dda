/*
 * Checks the path helpers that work on text alone and those that ask the file system. Splitting,
 * trimming, the root test and absolutePath run under an explicit Windows or POSIX style, with
 * cases that show which separator each style honors. pathExists, pathStatus, currentFolderPath,
 * createFolderTree and absolutePath with a real folder run against temporary folders holding
 * files, links, a pipe and a self-referring link. Tests that change the process's current folder
 * put it back before they end.
 */
#include "textio/Paths.h"

#include "support/TestSupport.h"
#include "util/TextUtil.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace yunjian {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using test::u16;

// One path and the four pieces the split helpers must return for it under a given style.
struct SplitCase {
    std::u16string_view path;
    std::u16string_view folder, fileName, baseName, extension;
};

// Runs all four split helpers on each case, so one table checks that they agree on where the
// folder ends and where the extension starts.
void checkSplits(const SplitCase* cases, size_t count, PathStyle style) {
    for (size_t i = 0; i < count; ++i) {
        const SplitCase& c = cases[i];
        SCOPED_TRACE(utf8FromUtf16(c.path));
        EXPECT_EQ(folderOf(c.path, style), c.folder);
        EXPECT_EQ(fileNameOf(c.path, style), c.fileName);
        EXPECT_EQ(baseNameOf(c.path, style), c.baseName);
        EXPECT_EQ(extensionOf(c.path, style), c.extension);
    }
}

TEST(PathSplit, WindowsPaths) {
    // The folder keeps the drive but not its separator, so C:\b.txt has folder C:. A trailing dot
    // gives an empty extension, a name that starts with a dot such as .profile has an empty base
    // with the rest as its extension, and only the last dot splits archive.tar.gz.
    const SplitCase cases[] = {
        {u"C:\\a\\b.txt", u"C:\\a", u"b.txt", u"b", u"txt"},
        {u"C:\\b.txt", u"C:", u"b.txt", u"b", u"txt"},
        {u"readme", u"", u"readme", u"readme", u""},
        {u"C:\\a.b\\c", u"C:\\a.b", u"c", u"c", u""},
        {u"C:\\x\\archive.tar.gz", u"C:\\x", u"archive.tar.gz", u"archive.tar", u"gz"},
        {u"C:\\a\\", u"C:\\a", u"", u"", u""},
        {u"D:\\新建文件夹\\笔记.", u"D:\\新建文件夹", u"笔记.", u"笔记", u""},
        {u"\\\\server\\share\\.profile", u"\\\\server\\share", u".profile", u"", u"profile"},
        // A slash is an ordinary character to the backslash rules.
        {u"C:\\a/b.txt", u"C:", u"a/b.txt", u"a/b", u"txt"},
        {u"", u"", u"", u"", u""},
    };
    checkSplits(cases, std::size(cases), kWindowsPathStyle);
}

TEST(PathSplit, PosixPaths) {
    // A file directly under / has an empty folder, and a backslash is an ordinary character here,
    // so /a\b.txt is a single name.
    const SplitCase cases[] = {
        {u"/a/b.txt", u"/a", u"b.txt", u"b", u"txt"},
        {u"/b.txt", u"", u"b.txt", u"b", u"txt"},
        {u"readme", u"", u"readme", u"readme", u""},
        {u"/a.b/c", u"/a.b", u"c", u"c", u""},
        {u"/x/archive.tar.gz", u"/x", u"archive.tar.gz", u"archive.tar", u"gz"},
        {u"/a/", u"/a", u"", u"", u""},
        {u"docs/新页3", u"docs", u"新页3", u"新页3", u""},
        {u"/a\\b.txt", u"", u"a\\b.txt", u"a\\b", u"txt"},
    };
    checkSplits(cases, std::size(cases), kPosixPathStyle);
}

TEST(PathSplit, TrailingSeparatorAndRoots) {
    struct Case {
        std::u16string_view path;
        PathStyle style;
        std::u16string_view trimmed;
        bool root;
    };
    const Case cases[] = {
        {u"C:\\Windows\\", kWindowsPathStyle, u"C:\\Windows", false},
        {u"C:\\", kWindowsPathStyle, u"C:\\", true},
        {u"C:", kWindowsPathStyle, u"C:", true},
        {u"\\", kWindowsPathStyle, u"\\", true},
        {u"", kWindowsPathStyle, u"", true},
        {u"CD:\\", kWindowsPathStyle, u"CD:\\", false},
        {u"C:\\a", kWindowsPathStyle, u"C:\\a", false},
        {u"/tmp/", kPosixPathStyle, u"/tmp", false},
        {u"/", kPosixPathStyle, u"/", true},
        {u"", kPosixPathStyle, u"", true},
        // Drive rules do not apply to slash paths: "C:" is a plain name.
        {u"C:/", kPosixPathStyle, u"C:", false},
        {u"C:", kPosixPathStyle, u"C:", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8FromUtf16(c.path));
        EXPECT_EQ(withoutTrailingSeparator(c.path, c.style), c.trimmed);
        EXPECT_EQ(isFolderRoot(c.path, c.style), c.root);
    }
}

TEST(PathExists, FilesFoldersAndLinks) {
    TempDir dir;
    const fs::path file = dir.write("有.txt", "x");
    // One link whose target never exists and one link to the real file; pathExists follows links,
    // so only the second counts as existing.
    fs::create_symlink(dir.file("nowhere"), dir.file("dangling"));
    fs::create_symlink(file, dir.file("link"));
    struct Case {
        std::u16string path;
        bool exists;
    };
    // A trailing slash after the file still counts as existing, while a path below a missing
    // folder does not.
    const Case cases[] = {
        {u"", false},
        {u"/", true},
        {u16(dir.path()), true},
        {u16(dir.path()) + u"/", true},
        {u16(file), true},
        {u16(file) + u"/", true},
        {u16(dir.file("missing.txt")), false},
        {u16(dir.file("missing")) + u"/x", false},
        {u16(dir.file("link")), true},
        {u16(dir.file("dangling")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8FromUtf16(c.path));
        EXPECT_EQ(pathExists(c.path), c.exists);
    }
}

TEST(AbsolutePath, JoinsTheCurrentFolderAndTidiesByTheTextAlone) {
    struct Case {
        const char* name;
        std::u16string path;
        std::u16string_view current;
        PathStyle style;
        std::u16string absolute;
    };
    // Tidying works on the text alone: . parts drop, .. removes the previous part but never climbs
    // past the root, doubled and trailing separators collapse, and an absolute path ignores the
    // current folder. Without a current folder the result can stay relative and keep leading ..
    // parts. On Windows, .. does not remove a drive root or a share's server and share names.
    const Case cases[] = {
        {"a plain name", u"a.txt", u"/home/u", kPosixPathStyle, u"/home/u/a.txt"},
        {"dot slash", u"./a.txt", u"/home/u", kPosixPathStyle, u"/home/u/a.txt"},
        {"dot dot", u"../a.txt", u"/home/u", kPosixPathStyle, u"/home/a.txt"},
        {"down and up again", u"docs/../a.txt", u"/home/u", kPosixPathStyle, u"/home/u/a.txt"},
        {"doubled and trailing separators", u"docs//notes/", u"/home/u/", kPosixPathStyle, u"/home/u/docs/notes"},
        {"an absolute path ignores the folder", u"/etc/./hosts", u"/home/u", kPosixPathStyle, u"/etc/hosts"},
        {"no climbing above the root", u"../../../a.txt", u"/home", kPosixPathStyle, u"/a.txt"},
        {"the root itself", u"..", u"/", kPosixPathStyle, u"/"},
        {"the current folder", u".", u"/home/u", kPosixPathStyle, u"/home/u"},
        {"a name of dots is a name", u"...", u"/h", kPosixPathStyle, u"/h/..."},
        {"bytes that are not UTF-8 stay as they are", u"caf" + test::rawUnits("E9") + u".txt", u"/h",
         kPosixPathStyle, u"/h/caf" + test::rawUnits("E9") + u".txt"},
        {"the empty path stays empty", u"", u"/h", kPosixPathStyle, u""},
        {"without a current folder only the parts are tidied", u"./a/../../b", u"", kPosixPathStyle, u"../b"},
        {"a drive path", u"..\\b.txt", u"C:\\Users\\u", kWindowsPathStyle, u"C:\\Users\\b.txt"},
        {"a drive root holds", u"C:\\..\\a", u"D:\\x", kWindowsPathStyle, u"C:\\a"},
        {"a share's names hold", u"\\\\srv\\share\\..\\..\\a", u"C:\\", kWindowsPathStyle,
         u"\\\\srv\\share\\a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(absolutePath(c.path, c.current, c.style), c.absolute);
    }
}

TEST(AbsolutePath, RelativeNamesOfOneFileMeetAtOnePathThatNamesIt) {
    TempDir dir;
    fs::create_directory(dir.file("sub"));
    dir.write("a.txt", "x");
    const std::u16string here = u16(dir.file("sub"));
    const std::u16string expected = u16(dir.file("a.txt"));
    // Four spellings of the same file seen from sub, the absolute one included, must all give the
    // one path that names it.
    for (const char16_t* name : {u"../a.txt", u"./../a.txt", u"../sub/../a.txt", expected.c_str()}) {
        SCOPED_TRACE(utf8FromUtf16(name));
        EXPECT_EQ(absolutePath(name, here), expected);
    }
    EXPECT_TRUE(pathExists(expected));

    // The current folder is changed for this check and put back at once, so later tests see the
    // original.
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    EXPECT_EQ(currentFolderPath(), u16(fs::current_path()));
    fs::current_path(before);
}

TEST(PathStatus, SaysWhatAPathNames) {
    TempDir dir;
    const fs::path file = dir.write("有.txt", "x");
    // The name holds a byte that is not valid UTF-8; the case table reaches it through rawUnits,
    // which shows that such bytes survive the trip to a system path.
    const fs::path latin1 = dir.write("caf\xE9.txt", "x");
    fs::create_symlink(file, dir.file("link"));
    fs::create_symlink(dir.file("nowhere"), dir.file("dangling"));
    // A link to itself cannot be resolved, so it must be reported as Unreadable with an error
    // rather than as Missing.
    fs::create_symlink(dir.file("loop"), dir.file("loop"));
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    struct Case {
        std::u16string path;
        PathKind kind;
    };
    // The error must be nonzero exactly for Unreadable, and pathExists must be true only for File,
    // Folder and Other, so a pipe or a device exists while a dangling link does not.
    const Case cases[] = {
        {u"", PathKind::Missing},
        {u16(dir.file("missing.txt")), PathKind::Missing},
        {u16(file) + u"/below", PathKind::Missing},
        {u16(dir.file("dangling")), PathKind::Missing},
        {u16(file), PathKind::File},
        {u16(dir.file("link")), PathKind::File},
        {u16(dir.path()) + u"/caf" + test::rawUnits("E9") + u".txt", PathKind::File},
        {u16(dir.path()), PathKind::Folder},
        {u"/", PathKind::Folder},
        {u16(dir.file("pipe")), PathKind::Other},
        {u"/dev/null", PathKind::Other},
        {u16(dir.file("loop")), PathKind::Unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8FromUtf16(c.path));
        const PathStatus status = pathStatus(c.path);
        EXPECT_EQ(status.kind, c.kind);
        EXPECT_EQ(status.error != 0, c.kind == PathKind::Unreadable);
        EXPECT_EQ(pathExists(c.path), c.kind != PathKind::Missing && c.kind != PathKind::Unreadable);
    }
    // Checks through the standard library, without going through pathStatus, that the byte-named
    // file is present.
    EXPECT_TRUE(fs::exists(latin1));
}

TEST(CreateFolderTree, CreatesEveryMissingParent) {
    TempDir dir;
    // Three new levels, the last with a non-ASCII name, and the first call adds a trailing
    // separator.
    const std::u16string deepest = u16(dir.path()) + u"/new/deeper/最深";
    std::string reason;
    ASSERT_TRUE(createFolderTree(deepest + u"/", &reason)) << reason;
    EXPECT_TRUE(fs::is_directory(dir.file("new/deeper/最深")));
    // Existing folders are success, again and through a trailing separator.
    EXPECT_TRUE(createFolderTree(deepest));
    EXPECT_TRUE(createFolderTree(u16(dir.path()) + u"/new/"));
}

TEST(CreateFolderTree, FailsWithReasonWhenAFileIsInTheWay) {
    TempDir dir;
    dir.write("plain", "old");
    struct Case {
        std::string relative;
    };
    // The file itself and paths one and two levels below it must all fail with a reason, and the
    // file's content must stay as it was.
    const Case cases[] = {{"plain"}, {"plain/sub"}, {"plain/sub/deeper"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        std::string reason;
        EXPECT_FALSE(createFolderTree(u16(dir.file(c.relative)), &reason));
        EXPECT_FALSE(reason.empty());
    }
    EXPECT_EQ(test::readAll(dir.file("plain")), "old");
}

TEST(CreateFolderTree, RootsAndDrivesNeedNoAction) {
    TempDir dir;
    const fs::path before = fs::current_path();
    // With the empty temporary folder as the current folder, a drive name wrongly created as a
    // relative folder would show up there and fail the emptiness check at the end.
    fs::current_path(dir.path());
    const std::u16string roots[] = {u"", u"\\", u"C:", u"C:\\"};
    for (const std::u16string& root : roots) {
        SCOPED_TRACE(utf8FromUtf16(root));
        // Windows-style roots are tried through the Windows rules; each must succeed without
        // creating anything.
        EXPECT_TRUE(createFolderTree(root, nullptr, kWindowsPathStyle));
    }
    EXPECT_TRUE(createFolderTree(u"/"));
    fs::current_path(before);
    EXPECT_TRUE(fs::is_empty(dir.path())) << "a drive name was created as a folder";
}

}  // namespace
}  // namespace yunjian
