/*
 * Tests for the recent-files helpers. The menu list is newest first, has no duplicates, keeps only
 * paths the existence check accepts, and holds at most 30 entries. The stored text lists the same
 * files oldest first, joined by "|", and leaves out paths that could not read back unchanged.
 * Parsing trims blanks and drops empty items. Storing and loading go through section key/value
 * pairs, and building the menu assigns command ids and records a command-to-path map that a later
 * menu choice resolves. A Disk struct stands in for the file system through an existence callback.
 */
#include "app/CommandIds.h"
#include "app/MainMenuRules.h"
#include "app/MenuTexts.h"
#include "widgets/MenuTree.h"
#include "documents/RecentFiles.h"
#include "util/TextUtil.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace yunjian {
namespace {

using Paths = std::vector<std::u16string>;

// For example, path(7) gives "/data/f7.txt".
std::u16string path(int n) { return u"/data/f" + u16FromAscii(std::to_string(n)) + u".txt"; }

// The files that exist, as a set the test can change.
struct Disk {
    std::set<std::u16string> files;
    // The callback captures this rather than a copy of files, so later inserts and erases are
    // seen. The Disk must outlive every use of the returned function.
    PathExistsFn exists() const {
        return [this](const std::u16string& p) { return files.count(p) > 0; };
    }
};

std::vector<int> recentIds(const MenuTree& menu) {
    std::vector<int> ids;
    for (const MenuItem& item : menu.find(cmd::RecentMenu)->children) ids.push_back(item.id);
    return ids;
}

// The menu keeps the first position, newest first, at which each file last appears. The stored
// text keeps each file at its last position in oldest-first order, so "/a" follows "/b".
TEST(RecentFiles, SameFileThreeTimes) {
    Disk disk{{u"/a.txt", u"/b.txt"}};
    const Paths recent = {u"/a.txt", u"/b.txt", u"/a.txt", u"/a.txt"};
    EXPECT_EQ(recentMenuEntries(recent, disk.exists()), (Paths{u"/a.txt", u"/b.txt"}));
    EXPECT_EQ(recentFilesStoredText(recent, disk.exists()), u"/b.txt|/a.txt");
}

// The 30 newest are f35 down to f6. The stored text holds those same 30 oldest first, which equals
// the list minus its first 5.
TEST(RecentFiles, ThirtyFiveFilesKeepTheThirtyNewest) {
    Disk disk;
    Paths recent;
    for (int i = 1; i <= 35; ++i) {
        disk.files.insert(path(i));
        recent.push_back(path(i));
    }
    const Paths entries = recentMenuEntries(recent, disk.exists());
    ASSERT_EQ(entries.size(), 30u);
    EXPECT_EQ(entries.front(), path(35));
    EXPECT_EQ(entries.back(), path(6));

    const Paths stored = recentFilesFromStoredText(recentFilesStoredText(recent, disk.exists()));
    EXPECT_EQ(stored, Paths(recent.begin() + 5, recent.end()));
    EXPECT_EQ(recent.size(), 35u) << "storing does not shorten the list in memory";
}

// Each loop pass pushes path(i) and then path(40) again. The distinct existing files are the 20
// even ones, and f40 is newest. The next newest is f38, since f39 is missing. Repeats and deleted
// files therefore take none of the 30 places.
TEST(RecentFiles, DeletedAndDuplicateEntriesDoNotCountTowardsTheLimit) {
    Disk disk;
    Paths recent;
    for (int i = 1; i <= 40; ++i) {
        recent.push_back(path(i));
        if (i % 2 == 0) disk.files.insert(path(i));  // odd ones were deleted
        recent.push_back(path(40));                 // reopened again and again
    }
    const Paths entries = recentMenuEntries(recent, disk.exists());
    ASSERT_EQ(entries.size(), 20u);
    EXPECT_EQ(entries[0], path(40));
    EXPECT_EQ(entries[1], path(38));
    EXPECT_EQ(entries.back(), path(2));
}

// The same list is stored oldest first but shown newest first, and removing the middle file leaves
// the other two in their order.
TEST(RecentFiles, DeletedFileLeavesTheOthersInOrder) {
    Disk disk{{u"/a", u"/b", u"/c"}};
    const Paths recent = {u"/a", u"/b", u"/c"};
    EXPECT_EQ(recentFilesStoredText(recent, disk.exists()), u"/a|/b|/c");
    disk.files.erase(u"/b");
    EXPECT_EQ(recentFilesStoredText(recent, disk.exists()), u"/a|/c");
    EXPECT_EQ(recentMenuEntries(recent, disk.exists()), (Paths{u"/c", u"/a"}));
}

// Trimming covers spaces, tabs, the ideographic space U+3000 and CR/LF at each item's ends. Blanks
// inside a path stay, empty items vanish and duplicates are kept.
TEST(RecentFiles, StoredTextReadsBackClean) {
    struct Case {
        const char* name;
        std::u16string text;
        Paths paths;
    };
    const Case cases[] = {
        {"missing or empty", u"", {}},
        {"spaces around the bars", u" /a.txt | /b c.txt\t|\u3000/d.txt\u3000", {u"/a.txt", u"/b c.txt", u"/d.txt"}},
        {"empty items between bars", u"|/a||  |/b|", {u"/a", u"/b"}},
        {"duplicates kept", u"/a|/a", {u"/a", u"/a"}},
        {"line breaks are blanks at the ends", u"\r\n/a\r\n", {u"/a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(recentFilesFromStoredText(c.text), c.paths);
    }
}

TEST(RecentFiles, PathsTheStoredFormCannotCarryAreLeftOut) {
    // "|" separates the stored paths and blanks at their ends are trimmed;
    // storing such a path would read back as different files.
    Disk disk{{u"/a|b.txt", u"/c.txt", u"/d.txt ", u"/e.txt"}};
    const Paths recent = {u"/a|b.txt", u"/c.txt", u"/d.txt ", u"/e.txt"};
    const std::u16string text = recentFilesStoredText(recent, disk.exists());
    EXPECT_EQ(text, u"/c.txt|/e.txt");
    for (const std::u16string& p : recentFilesFromStoredText(text)) EXPECT_TRUE(disk.files.count(p));
    // The menu still shows them.
    EXPECT_EQ(recentMenuEntries(recent, disk.exists()).size(), 4u);
}

// A missing key is appended after the existing pair, and a second store overwrites it. Loading
// appends the parsed paths to what is already in memory, and a section without the key adds
// nothing.
TEST(RecentFiles, StoreAndLoadThroughTheSectionValues) {
    Disk disk{{u"/a", u"/b"}};
    SectionValues section = {{u"菜单总在最前", u"假"}};
    storeRecentFiles({u"/a", u"/gone", u"/b"}, disk.exists(), section);
    ASSERT_EQ(section.size(), 2u);
    EXPECT_EQ(section[1].first, u"最近打开文件");
    EXPECT_EQ(section[1].second, u"/a|/b");
    storeRecentFiles({u"/b"}, disk.exists(), section);
    ASSERT_EQ(section.size(), 2u) << "the key is replaced, not added twice";
    EXPECT_EQ(section[1].second, u"/b");

    Paths recent = {u"/x"};
    loadRecentFiles({{u"最近打开文件", u"/a | /gone|"}}, recent);
    EXPECT_EQ(recent, (Paths{u"/x", u"/a", u"/gone"})) << "loading does not test existence";
    loadRecentFiles({{u"其他", u"/c"}}, recent);
    EXPECT_EQ(recent.size(), 3u);
}

// With no existing file, the menu holds only a disabled placeholder under RecentFirst. With files,
// RecentFirst holds the newest, and later items take ids from 60101 upward.
TEST(RecentMenu, BuildsNewestFirstAndRebuilds) {
    auto menu = MenuTree::read(mainWindowMenuDefinition());
    ASSERT_TRUE(menu);
    std::map<int, std::u16string> menuPaths;
    Disk disk;

    // No recent file: the greyed placeholder alone.
    buildRecentMenu(*menu, {u"/gone"}, menuPaths, disk.exists());
    EXPECT_EQ(recentIds(*menu), (std::vector<int>{cmd::RecentFirst}));
    EXPECT_EQ(menu->find(cmd::RecentFirst)->caption, u"无");
    EXPECT_TRUE(menu->find(cmd::RecentFirst)->disabled());
    EXPECT_TRUE(menuPaths.empty());

    Paths recent;
    for (int i = 1; i <= 35; ++i) {
        disk.files.insert(path(i));
        recent.push_back(path(i));
    }
    buildRecentMenu(*menu, recent, menuPaths, disk.exists());
    std::vector<int> ids = recentIds(*menu);
    ASSERT_EQ(ids.size(), 30u);
    EXPECT_EQ(ids[0], cmd::RecentFirst);
    EXPECT_EQ(ids[1], 60101);
    EXPECT_EQ(ids[29], 60129);
    EXPECT_FALSE(menu->find(cmd::RecentFirst)->disabled());
    EXPECT_EQ(menu->find(cmd::RecentFirst)->caption, path(35));
    EXPECT_EQ(menu->find(60129)->caption, path(6));
    EXPECT_EQ(menuPaths[60101], path(34));

    // Rebuilt with fewer files: the extra items go, the map keeps old entries.
    disk.files.erase(path(35));
    // Of this list, f35 is now gone and "/data/a&b.txt" is not on disk yet, so only f2 and f1
    // remain, newest first. The map still holds the stale 60129 entry.
    buildRecentMenu(*menu, {path(1), path(35), path(2), u"/data/a&b.txt"}, menuPaths, disk.exists());
    EXPECT_EQ(recentIds(*menu), (std::vector<int>{cmd::RecentFirst, 60101}));
    EXPECT_EQ(menu->find(cmd::RecentFirst)->caption, path(2));
    EXPECT_EQ(menuPaths[60129], path(6));

    // An "&" in a path is shown as itself, not as a mnemonic mark.
    disk.files.insert(u"/data/a&b.txt");
    buildRecentMenu(*menu, {u"/data/a&b.txt"}, menuPaths, disk.exists());
    // The caption doubles the "&" while the map keeps the real path.
    EXPECT_EQ(menu->find(cmd::RecentFirst)->caption, u"/data/a&&b.txt");
    EXPECT_EQ(menuPaths[cmd::RecentFirst], u"/data/a&b.txt");
    EXPECT_EQ(recentIds(*menu), (std::vector<int>{cmd::RecentFirst}));
}

// A command resolves only if the map holds its id and the path still exists. Otherwise the result
// is nullopt, both for an unknown id and for a vanished file.
TEST(RecentMenu, ChoosingAnItemOpensOnlyAnExistingPath) {
    Disk disk{{u"/a"}};
    const std::map<int, std::u16string> menuPaths = {{60000, u"/a"}, {60101, u"/gone"}};
    EXPECT_EQ(recentFileForCommand(menuPaths, 60000, disk.exists()), std::u16string(u"/a"));
    EXPECT_EQ(recentFileForCommand(menuPaths, 60101, disk.exists()), std::nullopt);
    EXPECT_EQ(recentFileForCommand(menuPaths, 60102, disk.exists()), std::nullopt);
}

}  // namespace
}  // namespace yunjian
