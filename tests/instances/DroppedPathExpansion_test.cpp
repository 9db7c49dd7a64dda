// Folders in a drop: the listing of one folder by patterns, and the
// expansion of a dropped list in each of the three ways of reading folders.
#include "instances/DroppedPathExpansion.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace yunjian {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::u16;

// The cases show that case is ignored only for ASCII letters (A.TXT matches *.txt, but É does not
// match é). A trailing ".*" also matches a name with no dot, as with README under *.* and a under
// a.*. And ? stands for exactly one unit.
TEST(FolderListing, NamePatterns) {
    struct Case {
        std::u16string name;
        std::u16string pattern;
        bool matches;
    };
    const Case cases[] = {
        {u"a.txt", u"*.*", true},        {u"README", u"*.*", true},        {u"a.txt", u"*.txt", true},
        {u"A.TXT", u"*.txt", true},      {u"a.txt.bak", u"*.txt", false},  {u"a.txt", u"?.txt", true},
        {u"ab.txt", u"?.txt", false},    {u"README", u"READ*", true},      {u"a", u"a.*", true},
        {u"文档.md", u"*.MD", true},     {u"x.tar.gz", u"*.tar.*", true},  {u"", u"*", true},
        {u"abc", u"a*b*c*d", false},     {u"aXbXc", u"a*b*c", true},       {u"é.txt", u"É.txt", false},
    };
    for (const Case& c : cases) {
        // Narrowing each char16_t to char drops its high byte, so the name goes through
        // test::hexOf rather than being printed as text.
        SCOPED_TRACE(test::hexOf(std::string(c.name.begin(), c.name.end())) + " / " +
                     std::string(c.pattern.begin(), c.pattern.end()));
        EXPECT_EQ(nameMatchesPattern(c.name, c.pattern), c.matches);
    }
    // Many stars over a long name that never matches still ends at once.
    EXPECT_FALSE(nameMatchesPattern(std::u16string(5000, u'a'), u"*a*a*a*a*a*a*a*a*b"));
}

// The tree also holds .hidden-folder/h.txt, which no expected listing or expansion contains, so
// dot-named folders are left out just as dot-named files are.
class FolderTree : public ::testing::Test {
protected:
    // root/  b.txt  a.txt  C.MD  .hidden  notes
    //        sub1/  x.txt  deep/ y.txt
    //        sub2/  z.txt
    //        link-to-sub2 -> sub2   dangling -> nowhere
    void SetUp() override {
        root_ = dir_.file("root");
        // The empty name makes root_ / "" the root itself, so the root is made by the same loop.
        // create_directories also makes any missing parents.
        for (const char* folder : {"", "sub1", "sub1/deep", "sub2", ".hidden-folder"})
            fs::create_directories(root_ / folder);
        for (const char* file : {"b.txt", "a.txt", "C.MD", ".hidden", "notes", "sub1/x.txt", "sub1/deep/y.txt",
                                 "sub2/z.txt", ".hidden-folder/h.txt"})
            dir_.write("root/" + std::string(file), "x");
        fs::create_directory_symlink(root_ / "sub2", root_ / "link-to-sub2");
        // root_/nowhere is never created; the expectations list this link among the files, not
        // among the folders.
        fs::create_symlink(root_ / "nowhere", root_ / "dangling");
    }
    // Paths are built from root_ the way the code under test builds them, so whole vectors and
    // strings can be compared exactly.
    std::u16string at(const std::string& relative) const { return u16(root_ / relative); }
    std::vector<std::u16string> at(std::initializer_list<const char*> relatives) const {
        std::vector<std::u16string> paths;
        for (const char* r : relatives) paths.push_back(at(r));
        return paths;
    }

    TempDir dir_;
    fs::path root_;
};

// Name order is by the names' bytes, so "C.MD" comes before "a.txt" because 'C' is 0x43 and 'a' is
// 0x61.
TEST_F(FolderTree, ListsTheEntriesOfOneKindByPatternsInNameOrder) {
    struct Case {
        const char* name;
        std::u16string patterns;
        bool folders;
        std::vector<std::u16string> expected;
    };
    // Patterns are separated by '|', with blanks around each one trimmed and empty pieces skipped.
    // " | " therefore holds no pattern and lists nothing, and an entry matched by several patterns
    // still appears once.
    const Case cases[] = {
        {"every file, no dot-files, by the names' bytes", u"*.*", false, at({"C.MD", "a.txt", "b.txt", "dangling", "notes"})},
        {"folders, a link to one included", u"*.*", true, at({"link-to-sub2", "sub1", "sub2"})},
        {"one pattern", u"*.txt", false, at({"a.txt", "b.txt"})},
        {"pattern by pattern, each entry once", u" *.md | *.txt |*.*|", false,
         at({"C.MD", "a.txt", "b.txt", "dangling", "notes"})},
        {"no pattern at all", u" | ", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The leftover entry must be gone afterwards, which shows that the list is replaced rather
        // than appended to, and that the count returned is the list's new size.
        std::vector<std::u16string> out{u"left over"};
        EXPECT_EQ(listFolderEntries(u16(root_), c.patterns, out, c.folders), c.expected.size());
        EXPECT_EQ(out, c.expected);
    }
    // With or without a closing separator.
    std::vector<std::u16string> out;
    // A closing '/' on the folder gives the same paths, without a doubled separator.
    listFolderEntries(u16(root_) + u"/", u"*.txt", out, false);
    EXPECT_EQ(out, at({"a.txt", "b.txt"}));
}

TEST_F(FolderTree, AFolderThatCannotBeListedGivesNothing) {
    std::vector<std::u16string> out{u"left over"};
    EXPECT_EQ(listFolderEntries(at("missing"), u"*.*", out, false), 0u);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(listFolderEntries(at("a.txt"), u"*.*", out, false), 0u);
    // root can list a folder of mode 0, so the check runs only for other users. Mode 0700 is given
    // back so the tree can be read and removed again.
    if (::geteuid() != 0) {
        ::chmod(root_.c_str(), 0);
        EXPECT_EQ(listFolderEntries(u16(root_), u"*.*", out, false), 0u);
        ::chmod(root_.c_str(), 0700);
    }
}

// Counts the calls to askMode and keeps, in order, each folder passed to readingSubFolders.
struct Recorded {
    int questions = 0;
    std::vector<std::u16string> hints;
};

// Both hooks capture `recorded` by reference, so it must outlive every call made through the
// returned hooks.
DropExpansionHooks scripted(int answer, Recorded& recorded) {
    DropExpansionHooks hooks;
    hooks.askMode = [answer, &recorded] {
        ++recorded.questions;
        return answer;
    };
    hooks.readingSubFolders = [&recorded](const std::u16string& folder) { recorded.hints.push_back(folder); };
    return hooks;
}

// CR LF goes only between paths. For example, {p, q} gives "p\r\nq", and an empty list gives "".
std::u16string lines(const std::vector<std::u16string>& paths) {
    std::u16string text;
    for (const std::u16string& p : paths) text += (text.empty() ? u"" : u"\r\n") + p;
    return text;
}

TEST_F(FolderTree, EachAnswerReadsFoldersItsWay) {
    struct Case {
        const char* name;
        std::vector<std::u16string> dropped;
        int answer;  // 1 Yes, 2 No, 3 Cancel (or anything else)
        bool baseNames;
        std::u16string expected;
        std::vector<std::u16string> hints;
        int questions;
    };
    const std::vector<std::u16string> folderThenFiles{at("sub1"), at("a.txt"), at("b.txt")};
    // The link to sub2 comes first in name order, so sub2 is read through it
    // and not again under its own name; a dangling link gives nothing.
    const Case cases[] = {
        {"Yes: the folder's own files, in drop order", folderThenFiles, 1, false,
         lines(at({"sub1/x.txt", "a.txt", "b.txt"})), {}, 1},
        {"No: own files first, then each sub-folder depth first, every folder once", {u16(root_)}, 2, false,
         lines(at({"C.MD", "a.txt", "b.txt", "notes", "link-to-sub2/z.txt", "sub1/x.txt", "sub1/deep/y.txt"})),
         {u16(root_), at("link-to-sub2"), at("sub1"), at("sub1/deep")}, 1},
        {"Cancel: folders ignored", folderThenFiles, 3, false, lines(at({"a.txt", "b.txt"})), {}, 1},
        {"an answer that is none of them ignores folders", folderThenFiles, 0, false, lines(at({"a.txt", "b.txt"})),
         {}, 1},
        {"base names only", {at("sub1"), at("C.MD")}, 2, true, u"x\r\ny\r\nC", at({"sub1", "sub1/deep"}), 1},
        {"files only: nobody is asked", at({"a.txt", "notes"}), 1, false, lines(at({"a.txt", "notes"})), {}, 0},
        {"a missing path is an empty folder", {at("gone"), at("a.txt")}, 2, false, lines(at({"a.txt"})), {}, 1},
    };
    // Each case starts from kDropModeNotAsked with a fresh Recorded. A drop of files alone asks
    // nothing. A missing path counts as a folder, so it is asked about, but it gives no path and
    // no hint. Base names lose their folder and extension, so C.MD becomes C. With answer 2, a
    // hint is given for every folder entered, the dropped one included.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorded recorded;
        int mode = kDropModeNotAsked;
        std::u16string out;
        expandDroppedPaths(mode, c.dropped, out, u"*.*", c.baseNames, scripted(c.answer, recorded));
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(recorded.hints, c.hints);
        EXPECT_EQ(recorded.questions, c.questions);
    }
}

// The question is asked once for the whole drop, and the mode it set is the
// caller's afterwards.
TEST_F(FolderTree, TheQuestionIsAskedOncePerDrop) {
    Recorded recorded;
    int mode = kDropModeNotAsked;
    std::u16string out;
    // One answer of 3 covers the whole drop, so both sub1 and sub2 are skipped and only a.txt
    // remains, with no separator.
    expandDroppedPaths(mode, at({"sub1", "a.txt", "sub2"}), out, u"*.*", false, scripted(3, recorded));
    EXPECT_EQ(recorded.questions, 1);
    EXPECT_EQ(mode, kDropModeIgnoreFolders);
    EXPECT_EQ(out, at("a.txt"));

    // A mode set before is not asked again.
    out.clear();
    // A mode already set is used as it is. Answer 2 would have read sub-folders, but it is never
    // asked, so the count stays at 1 from before, and only sub2's own file comes out.
    mode = kDropModeFolderFiles;
    expandDroppedPaths(mode, at({"sub2"}), out, u"*.txt", false, scripted(2, recorded));
    EXPECT_EQ(recorded.questions, 1);
    EXPECT_EQ(out, at("sub2/z.txt"));
}

// Links that lead back to a folder above end after one round: every real
// folder is read once, however many names lead to it.
TEST_F(FolderTree, LinksInACircleEnd) {
    fs::create_directory_symlink(root_, root_ / "sub1" / "deep" / "back-to-root");
    // Two circles: deep leads back to root, and sub2 leads to sub1.
    fs::create_directory_symlink(root_ / "sub1", root_ / "sub2" / "to-sub1");
    Recorded recorded;
    int mode = kDropModeNotAsked;
    std::u16string out;
    // sub1 is first reached through link-to-sub2/to-sub1, because link-to-sub2 comes first by
    // name. After that, sub1 under its own name, the dropped sub1 and back-to-root add nothing,
    // since those real folders were already read.
    expandDroppedPaths(mode, {u16(root_), at("sub1")}, out, u"*.*", false, scripted(2, recorded));
    EXPECT_EQ(out, lines(at({"C.MD", "a.txt", "b.txt", "notes", "link-to-sub2/z.txt", "link-to-sub2/to-sub1/x.txt",
                             "link-to-sub2/to-sub1/deep/y.txt"})));
    EXPECT_EQ(recorded.hints, (std::vector<std::u16string>{u16(root_), at("link-to-sub2"), at("link-to-sub2/to-sub1"),
                                                           at("link-to-sub2/to-sub1/deep")}));
}

}  // namespace
}  // namespace yunjian
