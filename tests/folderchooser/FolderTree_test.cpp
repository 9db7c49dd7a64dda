// The directory tree without a window: its roots and system folders, the
// default favourite, lazy listing, the way down to a path, the commands a
// row allows, renaming in place (never over an existing entry) and new
// folders.
#include "folderchooser/FolderTree.h"
#include "folderchooser/QiYunMuLuShuKuangCaiChanLei.h"
#include "platform/FileSystem.h"
#include "settings/QiYunPeiZhiLei.h"
#include "support/TestSupport.h"
#include "util/Utf.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace yunjian {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::u16;

// Narrows UTF-16 to UTF-8 so that traces, filesystem calls and the byte-order sort check in the
// new-folder test can all use std::string.
std::string utf8(std::u16string_view text) { return utf8FromUtf16(text); }

// A computer in a temporary folder: a desktop, documents, a root volume
// "/" and a volume mounted at <tmp>/mnt, the system folders and the
// program's folder.
class FolderTreeTest : public ::testing::Test {
protected:
    // Only the fields of places_ are set here; the tree reads them through the lambda in makeTree,
    // so a test may change places_ before building and the change is seen.
    void SetUp() override {
        // Only sys0 is created on disk, so the other system folder paths name folders that do not
        // exist, and the system-row checks compare paths only.
        for (const char* folder : {"home/Desktop/projects/yunjian", "home/Documents/letters", "mnt/disk/photos",
                                   "sys0", "program"})
            fs::create_directories(dir_.file(folder));
        places_.desktop = slash("home/Desktop");
        places_.documents = slash("home/Documents");
        // Expected captions are the label, a blank and the path in brackets without its last
        // slash: " (/)" for the root and "Data (<tmp>/mnt)" for the second volume. The root
        // volume, the one with true, is expected with kTreeIconRootDrive.
        places_.volumes = {{u"", u"/", true}, {u"Data", slash("mnt"), false}};
        for (size_t i = 0; i < places_.systemFolders.size(); ++i) places_.systemFolders[i] = slash("sys" + std::to_string(i));
        places_.programFolder = slash("program");
    }
    // Tree paths of real folders end with "/", so every expected path is built in this form.
    std::u16string slash(const std::string& name) const { return u16(dir_.file(name)) + u"/"; }
    // The places and the clock are read through lambdas on each build, so moving now_ or editing
    // places_ later takes effect on the next buildTree. config_ outlives each tree, so a second
    // tree in one test reads what the first stored.
    FolderTree makeTree() {
        FolderTree tree(config_, [this] { return places_; }, [this] { return now_; });
        tree.buildTree();
        return tree;
    }
    // Scans every row, shown or not, and returns the first exact match. A caption with no row
    // gives -1, which the calls taking a row then receive.
    static int rowWithText(const FolderTree& tree, std::u16string_view text) {
        for (int i = 0; i < tree.rowCount(); ++i)
            if (tree.row(i).text == text) return i;
        return -1;
    }

    TempDir dir_;
    FolderPlaces places_;
    QiYunPeiZhiLei config_;
    // Fixed clock. The favourites written on a fresh configuration take it as their key prefix, as
    // in "1700000000名称".
    std::int64_t now_ = 1700000000;
};

TEST_F(FolderTreeTest, RootsVolumesAndSystemFoldersInOrder) {
    FolderTree tree = makeTree();
    std::vector<std::pair<std::u16string, int>> shown;
    // visibleRows keeps only rows whose ancestors are all open. The expected list therefore shows
    // 我的电脑 opened on its two volumes, and the system and favourites roots closed.
    for (int i : visibleRows(tree.rows())) shown.emplace_back(tree.row(i).text, tree.row(i).icon);
    const std::vector<std::pair<std::u16string, int>> expected = {
        {u"桌面", kTreeIconDesktop},
        {u"我的文档", kTreeIconDocuments},
        {u"我的电脑", kTreeIconComputer},
        {u" (/)", kTreeIconRootDrive},
        {u"Data (" + u16(dir_.file("mnt")) + u")", kTreeIconDrive},
        {u"系统夹", kTreeIconSystemRoot},
        {u"收藏夹", kTreeIconFavouritesRoot},
    };
    EXPECT_EQ(shown, expected);

    // Paths by kind: real folders end with "/", the virtual roots are their caption.
    EXPECT_EQ(tree.pathOfRow(rowWithText(tree, u"桌面")), places_.desktop);
    EXPECT_EQ(tree.pathOfRow(rowWithText(tree, u"我的文档")), places_.documents);
    EXPECT_EQ(tree.pathOfRow(rowWithText(tree, u"我的电脑")), u"我的电脑");
    EXPECT_EQ(tree.pathOfRow(rowWithText(tree, u"系统夹")), u"系统夹");
    EXPECT_EQ(tree.pathOfRow(rowWithText(tree, u"收藏夹")), u"收藏夹");
    // The root volume's path is "/" itself, with no second slash added.
    EXPECT_EQ(tree.pathOfRow(rowWithText(tree, u" (/)")), u"/");
    // A row before the first or past the last gives an empty path rather than failing.
    EXPECT_EQ(tree.pathOfRow(-1), u"");
    EXPECT_EQ(tree.pathOfRow(tree.rowCount()), u"");

    const int systemRoot = rowWithText(tree, u"系统夹");
    int child = firstChildOf(tree.rows(), systemRoot);
    for (size_t i = 0; i < kSystemFolderCaptions.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_GE(child, 0);
        EXPECT_EQ(tree.row(child).text, kSystemFolderCaptions[i]);
        EXPECT_EQ(tree.kindOf(child), TreeRowKind::SystemFolder);
        EXPECT_EQ(tree.pathOfRow(child), places_.systemFolders[i]);
        child = nextSiblingOf(tree.rows(), child);
    }
    EXPECT_EQ(child, -1);
}

TEST(SystemFolders, FromTheEnvironment) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        bool bookmarksExist;
        // Entries 3, 6, 7 and 8 never depend on HOME in these cases; the others are built below
        // HOME or the XDG folders.
        std::array<std::u16string, 9> expected;
    };
    const Case cases[] = {
        {"defaults below home, bookmarks folder present",
         {{"HOME", "/h"}},
         true,
         {u"/h/.config/gtk-3.0/", u"/h/.local/share/fonts/", u"/h/.local/share/applications/",
          u"/usr/share/applications/", u"/h/.config/autostart/", u"/h/.local/share/", u"/usr/", u"/usr/bin/",
          u"/tmp/"}},
        {"XDG folders and TMPDIR; no bookmarks folder",
         {{"HOME", "/h/"}, {"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "/c/"}, {"TMPDIR", "/var/t"}},
         false,
         {u"/h/.local/share/", u"/d/fonts/", u"/d/applications/", u"/usr/share/applications/", u"/c/autostart/",
          u"/d/", u"/usr/", u"/usr/bin/", u"/var/t/"}},
        {"relative XDG folders and TMPDIR count for nothing",
         {{"HOME", "/h"}, {"XDG_DATA_HOME", "d"}, {"XDG_CONFIG_HOME", "c"}, {"TMPDIR", "t"}},
         true,
         {u"/h/.config/gtk-3.0/", u"/h/.local/share/fonts/", u"/h/.local/share/applications/",
          u"/usr/share/applications/", u"/h/.config/autostart/", u"/h/.local/share/", u"/usr/", u"/usr/bin/",
          u"/tmp/"}},
        {"no home: the folders below it are unknown",
         {},
         false,
         {u"", u"", u"", u"/usr/share/applications/", u"", u"", u"/usr/", u"/usr/bin/", u"/tmp/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Looks each name up in the case's map and gives nullptr for an unset name, as getenv
        // does.
        const auto getenv = [&](const char* name) -> const char* {
            const auto found = c.env.find(name);
            return found == c.env.end() ? nullptr : found->second.c_str();
        };
        // The predicate's path argument is ignored; each case alone decides whether the bookmarks
        // folder exists. With it present the first entry is "<home>/.config/gtk-3.0/", without it
        // "<home>/.local/share/". HOME given with or without a last slash yields the same paths.
        EXPECT_EQ(systemFolderPaths(getenv, [&](std::u16string_view) { return c.bookmarksExist; }), c.expected);
    }
}

TEST_F(FolderTreeTest, FreshConfigurationGetsTheProgramFolderAsFavourite) {
    FolderTree tree = makeTree();
    std::vector<std::u16string> keys;
    config_.ListKeys(keys, {}, {}, kFavouritesSection);
    // On a fresh configuration one buildTree writes one favourite: a name key and a path key, both
    // prefixed with the clock value.
    EXPECT_EQ(keys, (std::vector<std::u16string>{u"1700000000名称", u"1700000000路径"}));
    EXPECT_EQ(config_.GetValue(kFavouritesSection, u"1700000000名称"), u"本软件所在目录");
    EXPECT_EQ(config_.GetValue(kFavouritesSection, u"1700000000路径"), places_.programFolder);

    const int favourite = rowWithText(tree, u"本软件所在目录");
    ASSERT_GE(favourite, 0);
    EXPECT_EQ(tree.kindOf(favourite), TreeRowKind::Favourite);
    // The favourite row's data holds the numeric key shared by its two configuration entries.
    EXPECT_EQ(tree.row(favourite).data, 1700000000);
    EXPECT_EQ(tree.pathOfRow(favourite), places_.programFolder);

    // Built again, later: the stored favourite is read, none is added.
    now_ += 100;
    tree.buildTree();
    config_.ListKeys(keys, {}, {}, kFavouritesSection);
    EXPECT_EQ(keys.size(), 2u);
}

TEST_F(FolderTreeTest, SubFoldersAreListedWhenOpenedAndHiddenOnesNever) {
    fs::create_directories(dir_.file("home/Desktop/only-hidden/.git/objects"));
    fs::create_directories(dir_.file("home/Desktop/.cache"));
    fs::create_directories(dir_.file("home/Desktop/files-only"));
    dir_.write("home/Desktop/files-only/a.txt", "");
    fs::create_directories(dir_.file("home/Desktop/b-empty"));
    dir_.write("home/Desktop/notes.txt", "");
    FolderTree tree = makeTree();
    const int desktop = rowWithText(tree, u"桌面");
    // Nothing below the desktop is listed yet: one placeholder stands for it.
    ASSERT_EQ(firstChildOf(tree.rows(), desktop), desktop + 1);
    EXPECT_TRUE(tree.row(desktop + 1).isPlaceholder());
    EXPECT_EQ(nextSiblingOf(tree.rows(), desktop + 1), -1);

    // Toggling lists the real sub-folders in name order. Names starting with "." are left out, so
    // .cache is missing. only-hidden gets no child row because its one sub-folder is hidden, and
    // files-only gets none because it holds only a file.
    tree.toggleRow(desktop);
    std::vector<std::pair<std::u16string, bool>> children;
    for (int c = firstChildOf(tree.rows(), desktop); c >= 0; c = nextSiblingOf(tree.rows(), c))
        children.emplace_back(tree.row(c).text, hasChildRows(tree.rows(), c));
    const std::vector<std::pair<std::u16string, bool>> expected = {
        {u"b-empty", false}, {u"files-only", false}, {u"only-hidden", false}, {u"projects", true}};
    EXPECT_EQ(children, expected);
    EXPECT_EQ(tree.row(desktop).expanded, 2);
    const int projects = rowWithText(tree, u"projects");
    EXPECT_EQ(tree.kindOf(projects), TreeRowKind::Folder);
    EXPECT_EQ(tree.row(projects).secondIcon, kTreeIconFolderSecond);
    EXPECT_EQ(tree.pathOfRow(projects), places_.desktop + u"projects/");

    // A folder that went away is not listed: its placeholder stays.
    fs::remove_all(dir_.file("home/Desktop/projects"));
    // Listing a folder that no longer exists fails and leaves its placeholder in place, so the row
    // still looks openable.
    EXPECT_FALSE(tree.expandRow(projects, false));
    EXPECT_TRUE(tree.row(projects + 1).isPlaceholder());
}

TEST_F(FolderTreeTest, GoToPathOpensTheWayDown) {
    // On a case-sensitive filesystem "home/desktop" is a second folder beside "home/Desktop",
    // reached only through the root volume.
    fs::create_directories(dir_.file("home/desktop/lower"));
    fs::create_directories(dir_.file("mnt/disk/photos/2024"));
    FolderTree tree = makeTree();
    struct Case {
        const char* name;
        std::u16string path;
        std::u16string startRoot;  // the level-0 or volume row the way starts at
        std::u16string selected;   // empty: the way fails
    };
    const std::u16string desktop = places_.desktop;
    const Case cases[] = {
        {"the desktop itself", desktop, u"桌面", u"桌面"},
        {"below the desktop, without the last slash", desktop + u"projects/yunjian", u"桌面", u"yunjian"},
        {"below the documents", places_.documents + u"letters/", u"我的文档", u"letters"},
        {"the deepest volume on the way", slash("mnt") + u"disk/photos/2024", u"Data (" + u16(dir_.file("mnt")) + u")",
         u"2024"},
        // Names are case-sensitive here: "desktop" is another folder, reached
        // through the volume that holds it.
        {"other letter case for the first part", slash("home/desktop") + u"lower", u" (/)", u"lower"},
        {"blanks around it and .. inside", u"  " + desktop + u"projects/../projects/yunjian  ", u"桌面", u"yunjian"},
        {"other letter case for a name below: no such folder", desktop + u"Projects", u"", u""},
        {"a missing path", desktop + u"missing", u"", u""},
        {"not absolute", u"home/Desktop", u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tree is rebuilt for each case so that rows opened by an earlier case do not help a
        // later one.
        tree.buildTree();
        const bool found = tree.goToPath(c.path);
        EXPECT_EQ(found, !c.selected.empty());
        if (!found) {
            // A failed lookup leaves no current row at all, not the last one reached.
            EXPECT_EQ(tree.currentRow(), -1);
            continue;
        }
        const int current = tree.currentRow();
        EXPECT_EQ(tree.row(current).text, c.selected);
        int start = current;
        while (tree.row(start).isFolder()) start = parentRowOf(tree.rows(), start);
        EXPECT_EQ(tree.row(start).text, c.startRoot);
        // Every row on the way is open, so the selection is shown.
        const std::vector<int> shown = visibleRows(tree.rows());
        EXPECT_NE(std::find(shown.begin(), shown.end(), current), shown.end());
    }
}

TEST_F(FolderTreeTest, GoToPathRebuildsForAFolderMadeSinceItsParentWasListed) {
    FolderTree tree = makeTree();
    ASSERT_TRUE(tree.goToPath(places_.desktop + u"projects"));
    fs::create_directories(dir_.file("home/Desktop/projects/later"));
    // projects was listed before "later" existed; the lookup still finds it, and the current path
    // gains its last slash although the argument had none.
    EXPECT_TRUE(tree.goToPath(places_.desktop + u"projects/later"));
    EXPECT_EQ(tree.currentPath(), places_.desktop + u"projects/later/");
}

TEST_F(FolderTreeTest, CommandsEnabledPerRowKind) {
    using namespace treecmd;
    struct Case {
        TreeRowKind kind;
        std::vector<int> disabled;
    };
    const Case cases[] = {
        {TreeRowKind::None, {Rename, Delete, AddFavourite}},
        {TreeRowKind::Desktop, {Rename, Delete, AddFavourite}},
        {TreeRowKind::Documents, {Rename, Delete, AddFavourite}},
        {TreeRowKind::Computer, {Open, Rename, Delete, NewFolder, CopyPath, Refresh, AddFavourite}},
        {TreeRowKind::SystemRoot, {Open, Rename, Delete, NewFolder, CopyPath, Refresh, AddFavourite}},
        {TreeRowKind::FavouritesRoot, {Open, Rename, Delete, NewFolder, CopyPath, Refresh, AddFavourite}},
        {TreeRowKind::Volume, {Delete, AddFavourite}},
        {TreeRowKind::SystemFolder, {Rename, Delete, AddFavourite}},
        {TreeRowKind::Favourite, {AddFavourite}},
        {TreeRowKind::Folder, {}},
    };
    const int all[] = {ReadIn, Open, Rename, Delete, NewFolder, CopyName, CopyPath, JumpToClipboardPath,
                       BatchSelect, Refresh, AddFavourite, Rebuild};
    // Disabled ids are gathered in the order of all, so each expected list must keep that order.
    // Folder rows allow every command, and the three virtual roots refuse the most.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        std::vector<int> disabled;
        for (int id : all)
            if (!treeCommandEnabled(id, c.kind)) disabled.push_back(id);
        EXPECT_EQ(disabled, c.disabled);
    }
}

TEST(TreeMenuKeys, KeysRunTheirCommands) {
    using namespace treecmd;
    EXPECT_EQ(treeCommandForKey(0x2E, 0), Delete);
    EXPECT_EQ(treeCommandForKey(0x72, 0), Open);
    EXPECT_EQ(treeCommandForKey(0x74, 0), ReadIn);
    EXPECT_EQ(treeCommandForKey(0x76, 0), AddFavourite);
    EXPECT_EQ(treeCommandForKey('C', 0x2000), CopyPath);
    // The second flag added to the first turns CopyPath into CopyName, while 'C' without any flag
    // maps to no command (0).
    EXPECT_EQ(treeCommandForKey('C', 0x2000 | 0x8000), CopyName);
    EXPECT_EQ(treeCommandForKey('C', 0), 0);
    EXPECT_EQ(treeCommandForKey(0x71, 0), 0);  // F2 is the list's own
}

TEST_F(FolderTreeTest, RenameInPlaceNeverReplacesAnEntry) {
    fs::create_directories(dir_.file("home/Desktop/work/inner"));
    fs::create_directories(dir_.file("home/Desktop/empty"));
    dir_.write("home/Desktop/file.txt", "keep");
    struct Case {
        const char* name;
        std::u16string newText;
        bool renamed;
        int error;
    };
    // Each case starts from a fresh tree on "work". A name holding "/" fails with EINVAL whether
    // it climbs out or goes down. An existing target fails with EEXIST even when it is an empty
    // folder, which a plain POSIX rename would replace.
    const Case cases[] = {
        {"the same name does nothing", u"work", false, 0},
        {"an empty name keeps the old one", u"", false, 0},
        {"an existing empty folder is not replaced", u"empty", false, EEXIST},
        {"an existing file is not replaced", u"file.txt", false, EEXIST},
        {"a name with / would move the folder", u"../moved", false, EINVAL},
        {"a name with / into a sub-folder", u"empty/work", false, EINVAL},
        {"a new name", u"renamed", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FolderTree tree = makeTree();
        ASSERT_TRUE(tree.goToPath(places_.desktop + u"work"));
        const int row = tree.currentRow();
        std::u16string editable;
        ASSERT_TRUE(tree.beginRename(row, editable));
        EXPECT_EQ(editable, u"work");
        const RenameOutcome outcome = tree.endRename(row, c.newText);
        EXPECT_EQ(outcome.keepNewText, c.renamed);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(tree.row(row).text, c.renamed ? c.newText : u"work");
        // inner stays below work unless the rename happened; the next two checks prove the
        // existing folder and file were untouched.
        EXPECT_EQ(fs::is_directory(dir_.file("home/Desktop/work/inner")), !c.renamed);
        EXPECT_TRUE(fs::is_directory(dir_.file("home/Desktop/empty")));
        EXPECT_EQ(test::readAll(dir_.file("home/Desktop/file.txt")), "keep");
        if (c.renamed) {
            EXPECT_TRUE(fs::is_directory(dir_.file("home/Desktop/renamed/inner")));
            EXPECT_EQ(tree.currentPath(), places_.desktop + u"renamed/");
            // Puts the folder back under its old name, so each case starts with the same folders.
            fs::rename(dir_.file("home/Desktop/renamed"), dir_.file("home/Desktop/work"));
        }
    }
}

TEST_F(FolderTreeTest, RenameOfFavouritesVolumesAndOtherRows) {
    places_.volumes[1].label = u"Data";
    FolderTree tree = makeTree();
    const int favourite = rowWithText(tree, u"本软件所在目录");
    std::u16string editable;
    ASSERT_TRUE(tree.beginRename(favourite, editable));
    EXPECT_TRUE(tree.endRename(favourite, u"程序").keepNewText);
    // A favourite's rename changes only its name entry, under the same clock-based key.
    EXPECT_EQ(config_.GetValue(kFavouritesSection, u"1700000000名称"), u"程序");
    EXPECT_EQ(tree.row(favourite).text, u"程序");

    // A volume edits its label alone, and its label is not changed here.
    const int volume = rowWithText(tree, u"Data (" + u16(dir_.file("mnt")) + u")");
    ASSERT_TRUE(tree.beginRename(volume, editable));
    // A volume offers its label alone for editing, and ending the edit keeps the old caption.
    EXPECT_EQ(editable, u"Data");
    EXPECT_FALSE(tree.endRename(volume, u"Backup").keepNewText);
    EXPECT_EQ(tree.row(volume).text, u"Data (" + u16(dir_.file("mnt")) + u")");

    for (const char16_t* root : {u"桌面", u"我的电脑", u"系统夹", u"收藏夹", u"我的收藏夹"}) {
        SCOPED_TRACE(utf8(root));
        // A caption matching no row gives -1 here, which beginRename must refuse as well.
        EXPECT_FALSE(tree.beginRename(rowWithText(tree, root), editable));
    }
}

TEST(RenameNoReplace, RefusesEveryExistingTarget) {
    TempDir dir;
    fs::create_directories(dir.file("from/inner"));
    fs::create_directories(dir.file("emptyFolder"));
    dir.write("file", "x");
    // The link points at nothing, yet it still counts as an existing target and is refused; so are
    // the empty folder and the file. The source stays in place each time.
    fs::create_symlink(dir.file("nowhere"), dir.file("danglingLink"));
    for (const char* target : {"emptyFolder", "file", "danglingLink"}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(renameNoReplace(dir.file("from").string(), dir.file(target).string()), EEXIST);
        EXPECT_TRUE(fs::is_directory(dir.file("from/inner")));
    }
    EXPECT_TRUE(fs::is_directory(dir.file("emptyFolder")));
    EXPECT_EQ(test::readAll(dir.file("file")), "x");
    EXPECT_EQ(renameNoReplace(dir.file("from").string(), dir.file("to").string()), 0);
    EXPECT_TRUE(fs::is_directory(dir.file("to/inner")));
    // The result is an errno value: 0 on success, ENOENT for a missing source.
    EXPECT_EQ(renameNoReplace(dir.file("missing").string(), dir.file("other").string()), ENOENT);
}

TEST_F(FolderTreeTest, NewFolderUnderAnOpenedAndAnUnopenedFolder) {
    // The name is the prefix, then the seconds, then the number: 1700000000 and 123 give
    // "新文件夹1700000000123".
    EXPECT_EQ(FolderTree::newFolderName(1700000000, 123), u"新文件夹1700000000123");
    for (int i = 0; i < 200; ++i) {
        const int n = newFolderNumber();
        ASSERT_GE(n, 100);
        ASSERT_LE(n, 999);
    }

    FolderTree tree = makeTree();
    // Never opened: the desktop is listed first, then the new folder chosen.
    tree.setCurrentRow(rowWithText(tree, u"桌面"));
    const FolderTree::NewFolder first = tree.createSubFolder();
    ASSERT_TRUE(first.attempted);
    ASSERT_EQ(first.error, 0);
    // first.path has no last slash, as the currentPath check below shows.
    EXPECT_TRUE(fs::is_directory(utf8(first.path)));
    EXPECT_EQ(first.row, tree.currentRow());
    EXPECT_EQ(tree.currentPath(), first.path + u"/");
    const int desktop = rowWithText(tree, u"桌面");
    // projects stays first because the new name starts with a non-ASCII character, whose UTF-8
    // bytes sort after ASCII letters.
    EXPECT_EQ(tree.row(firstChildOf(tree.rows(), desktop)).text, u"projects");
    EXPECT_EQ(parentRowOf(tree.rows(), first.row), desktop);

    // Already open: the row is added among the listed ones, in listing order.
    tree.setCurrentRow(desktop);
    const FolderTree::NewFolder second = tree.createSubFolder();
    ASSERT_EQ(second.error, 0);
    EXPECT_EQ(tree.currentRow(), second.row);
    std::vector<std::u16string> names;
    for (int c = firstChildOf(tree.rows(), desktop); c >= 0; c = nextSiblingOf(tree.rows(), c))
        names.push_back(tree.row(c).text);
    std::vector<std::u16string> sorted = names;
    // Sorting by UTF-8 bytes checks that the row added to the open desktop lands where a fresh
    // listing would put it; the three children are projects and the two new folders.
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return utf8(a) < utf8(b); });
    EXPECT_EQ(names, sorted);
    EXPECT_EQ(names.size(), 3u);

    // No folder below the virtual roots.
    tree.setCurrentRow(rowWithText(tree, u"我的电脑"));
    // attempted is false, so nothing is made below a virtual root.
    EXPECT_FALSE(tree.createSubFolder().attempted);
}

TEST_F(FolderTreeTest, FavouritesAddedInOneSecondKeepTheirOwnKeys) {
    FolderTree tree = makeTree();
    ASSERT_TRUE(tree.goToPath(places_.desktop + u"projects"));
    const int a = tree.addFavourite();
    ASSERT_TRUE(tree.goToPath(places_.documents + u"letters"));
    const int b = tree.addFavourite();
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(tree.kindOf(b), TreeRowKind::Favourite);
    // Both favourites were added at the same clock value, yet their keys differ.
    EXPECT_NE(tree.row(a).data, tree.row(b).data);
    EXPECT_EQ(tree.pathOfRow(rowWithText(tree, u"projects")), places_.desktop + u"projects/");
    EXPECT_EQ(tree.pathOfRow(rowWithText(tree, u"letters")), places_.documents + u"letters/");
    EXPECT_TRUE(hasChildRows(tree.rows(), rowWithText(tree, u"projects")));

    // Read back from the configuration by a fresh tree.
    FolderTree again = makeTree();
    // The fresh tree reads the program folder and the two added favourites back from config_.
    EXPECT_EQ(again.favouritePaths().size(), 3u);
    again.removeFavourite(rowWithText(again, u"letters"));
    std::vector<std::u16string> keys;
    config_.ListKeys(keys, {}, {}, kFavouritesSection);
    // Removing one favourite leaves two in the configuration, each with a name and a path key.
    EXPECT_EQ(keys.size(), 4u);
    EXPECT_EQ(rowWithText(again, u"letters"), -1);
}

}  // namespace
}  // namespace yunjian
