// The default-application list edits, the desktop entry's Exec quoting and
// the whole tick/untick cycle over a scripted home folder.
#include "platform/TextFileAssociation.h"

#include "support/TestSupport.h"
#include "util/TextUtil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

namespace yunjian {
namespace {

namespace fs = std::filesystem;
using test::readAll;
using test::TempDir;

// Each case runs three steps: adding the entry to the case's text, adding it again to that result,
// which must change nothing, and then removing it. Removal starts from the added text, not from
// the original, so a list the add rewrote keeps that form. For example,
// "gedit.desktop;kate.desktop" becomes "yunjian.desktop;gedit.desktop;kate.desktop;", and removal
// leaves "gedit.desktop;kate.desktop;" with the new final semicolon.
TEST(TextFileAssociation, MakesDefaultAndRemovesAgain) {
    // before is the file's text, withUs is what adding the entry must produce, and afterRemoval is
    // what removing it from withUs must produce.
    struct Case {
        const char* name;
        std::string_view before;
        std::string_view withUs;
        std::string_view afterRemoval;
    };
    // The cases show the rules. An empty file gains the group and keeps its header after removal.
    // A missing final line end is added, with a blank line before the new group. Spaces around '='
    // are kept. Commented lines and longer keys such as text/plainer are not matched. A CR LF file
    // gets CR LF lines.
    const Case cases[] = {
        {"empty file", "", "[Default Applications]\ntext/plain=yunjian.desktop;\n",
         "[Default Applications]\n"},
        {"other groups only, no final line end", "[Added Associations]\ntext/plain=gedit.desktop;",
         "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\ntext/plain=yunjian.desktop;\n",
         "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"},
        {"previous default stays behind us",
         "[Default Applications]\ntext/html=firefox.desktop\ntext/plain=gedit.desktop;kate.desktop\n",
         "[Default Applications]\ntext/html=firefox.desktop\ntext/plain=yunjian.desktop;gedit.desktop;kate.desktop;\n",
         "[Default Applications]\ntext/html=firefox.desktop\ntext/plain=gedit.desktop;kate.desktop;\n"},
        {"already listed later moves to the front",
         "[Default Applications]\ntext/plain = gedit.desktop; yunjian.desktop\n",
         "[Default Applications]\ntext/plain = yunjian.desktop;gedit.desktop;\n",
         "[Default Applications]\ntext/plain = gedit.desktop;\n"},
        {"key added after the group's last entry, blank lines and other groups kept",
         "# mine\n[Default Applications]\nimage/png=eog.desktop;\n\n[Added Associations]\ntext/plain=a.desktop;\n",
         "# mine\n[Default Applications]\nimage/png=eog.desktop;\ntext/plain=yunjian.desktop;\n\n"
         "[Added Associations]\ntext/plain=a.desktop;\n",
         "# mine\n[Default Applications]\nimage/png=eog.desktop;\n\n[Added Associations]\ntext/plain=a.desktop;\n"},
        {"similar keys and comments are not ours",
         "[Default Applications]\n#text/plain=x.desktop\ntext/plainer=y.desktop\n",
         "[Default Applications]\n#text/plain=x.desktop\ntext/plainer=y.desktop\ntext/plain=yunjian.desktop;\n",
         "[Default Applications]\n#text/plain=x.desktop\ntext/plainer=y.desktop\n"},
        {"CR LF file gets CR LF lines", "[Default Applications]\r\nimage/png=eog.desktop\r\n",
         "[Default Applications]\r\nimage/png=eog.desktop\r\ntext/plain=yunjian.desktop;\r\n",
         "[Default Applications]\r\nimage/png=eog.desktop\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected texts show that these constants give the key text/plain and the entry
        // yunjian.desktop.
        const std::string withUs = withDefaultApplication(c.before, kPlainTextMimeType, kDesktopEntryId);
        EXPECT_BYTES_EQ(withUs, c.withUs);
        // Adding is idempotent: an entry already at the front of the list leaves the text
        // byte-for-byte the same.
        EXPECT_BYTES_EQ(withDefaultApplication(withUs, kPlainTextMimeType, kDesktopEntryId), withUs);
        EXPECT_BYTES_EQ(withoutDefaultApplication(withUs, kPlainTextMimeType, kDesktopEntryId), c.afterRemoval);
    }
}

// A text that does not list the entry under [Default Applications] must come back unchanged. This
// includes a missing final line end, trailing spaces before CR LF, a name that only ends in
// yunjian.desktop, and the entry listed under another group.
TEST(TextFileAssociation, RemovalLeavesListsWithoutUsByteForByte) {
    const std::string_view texts[] = {
        "",
        "[Default Applications]\ntext/plain=gedit.desktop",
        "[Added Associations]\ntext/plain=yunjian.desktop;\n",  // not the defaults group
        "[Default Applications]\ntext/plain=notyunjian.desktop;  \r\n",
    };
    for (std::string_view text : texts) {
        SCOPED_TRACE(text);
        EXPECT_BYTES_EQ(withoutDefaultApplication(text, kPlainTextMimeType, kDesktopEntryId), text);
    }
}

// The path is put in double quotes. A quote, dollar or backtick gets a backslash, and then every
// backslash is doubled: a quote becomes \\" and one backslash becomes four. A newline becomes the
// two characters \n and a tab becomes \t. Percent signs are doubled, so "%f" in a path cannot pass
// for the %F the Exec line adds. Spaces, non-ASCII text and ; ' & | are left as they are.
TEST(TextFileAssociation, ExecArgumentQuoting) {
    struct Case {
        std::string_view path;
        std::string_view written;
    };
    const Case cases[] = {
        {"/usr/bin/yunjian", R"("/usr/bin/yunjian")"},
        {"/opt/my apps/yunjian", R"("/opt/my apps/yunjian")"},
        {"/home/用户/yunjian", R"("/home/用户/yunjian")"},
        {R"(/a"b)", R"("/a\\"b")"},
        {R"(/a\b)", R"("/a\\\\b")"},
        {"/a$HOME`id`", R"("/a\\$HOME\\`id\\`")"},
        {"/100%/x %f", R"("/100%%/x %%f")"},
        {"/a\nb\tc", R"("/a\nb\tc")"},
        {"/a;b'c&d|e", R"("/a;b'c&d|e")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(std::string(c.written), desktopExecArgument(c.path));
    }
    // The entry must start with its group header, run the quoted path with %F, and list text/plain
    // as its MIME type.
    const std::string entry = desktopEntryText(u"/opt/my apps/yunjian");
    EXPECT_NE(entry.find("\nExec=\"/opt/my apps/yunjian\" %F\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nMimeType=text/plain;\n"), std::string::npos) << entry;
    // rfind with position 0 can only match at the start, so this is a prefix check.
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
}

// Builds an environment from a fixed map. The lambda captures the map by value, so the environment
// stays valid after the caller's map is gone. A name that is absent gives nullopt, while a name
// that is present gives its value even when that value is empty.
ConfigEnvironment scriptedEnvironment(std::map<std::string, std::u16string> vars, std::u16string accountHome = {}) {
    ConfigEnvironment env;
    env.variable = [vars](std::string_view name) -> std::optional<std::u16string> {
        auto it = vars.find(std::string(name));
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
    // An empty accountHome stands for an account without a home folder.
    env.accountHome = [accountHome] { return accountHome; };
    return env;
}

using test::u16;

// The locations come from XDG_DATA_HOME and XDG_CONFIG_HOME when they are absolute. Empty or
// relative values fall back to HOME/.local/share and HOME/.config, and an unset HOME falls back to
// the account home. With no home at all there are no files.
TEST(TextFileAssociation, FileLocations) {
    struct Case {
        const char* name;
        std::map<std::string, std::u16string> vars;
        std::u16string accountHome;
        std::u16string desktop;  // empty: no files
        std::u16string list;
    };
    const Case cases[] = {
        {"home only", {{"HOME", u"/home/u"}}, {}, u"/home/u/.local/share/applications/yunjian.desktop",
         u"/home/u/.config/mimeapps.list"},
        {"XDG folders", {{"HOME", u"/home/u"}, {"XDG_DATA_HOME", u"/d"}, {"XDG_CONFIG_HOME", u"/c"}}, {},
         u"/d/applications/yunjian.desktop", u"/c/mimeapps.list"},
        {"relative XDG folders are ignored", {{"HOME", u"/h"}, {"XDG_DATA_HOME", u"d"}, {"XDG_CONFIG_HOME", u""}},
         {}, u"/h/.local/share/applications/yunjian.desktop", u"/h/.config/mimeapps.list"},
        {"account home when HOME is unset", {}, u"/acct", u"/acct/.local/share/applications/yunjian.desktop",
         u"/acct/.config/mimeapps.list"},
        {"no home at all", {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto files = associationFiles(scriptedEnvironment(c.vars, c.accountHome));
        // An empty expected desktop path marks the case where no files may be returned.
        ASSERT_EQ(files.has_value(), !c.desktop.empty());
        if (!files) continue;
        EXPECT_EQ(utf8FromUtf16(files->desktopEntry), utf8FromUtf16(c.desktop));
        EXPECT_EQ(utf8FromUtf16(files->mimeAppsList), utf8FromUtf16(c.list));
    }
    // Without any home folder, applying the association fails instead of writing anywhere.
    EXPECT_FALSE(applyTextFileAssociation(true, u"/usr/bin/yunjian", scriptedEnvironment({})));
}

// The XDG variables point into the temporary folder, so the real home is never touched; the HOME
// given there is never created.
TEST(TextFileAssociation, TickAndUntickWriteTheUsersFiles) {
    TempDir dir;
    const fs::path data = dir.path() / "data";
    const fs::path config = dir.path() / "config";
    const auto env = scriptedEnvironment(
        {{"HOME", u16(dir.path() / "home")}, {"XDG_DATA_HOME", u16(data)}, {"XDG_CONFIG_HOME", u16(config)}});
    const fs::path desktop = data / "applications" / "yunjian.desktop";
    const fs::path list = config / "mimeapps.list";

    // Neither folder exists yet.
    ASSERT_TRUE(applyTextFileAssociation(true, u"/opt/云笺/yunjian", env));
    EXPECT_BYTES_EQ(readAll(desktop), desktopEntryText(u"/opt/云笺/yunjian"));
    EXPECT_BYTES_EQ(readAll(list), "[Default Applications]\ntext/plain=yunjian.desktop;\n");

    // An existing default list keeps its other lines and order; only the text/plain line changes,
    // with the entry put first.
    dir.write("config/mimeapps.list", "[Default Applications]\ntext/plain=gedit.desktop;\nimage/png=eog.desktop;\n");
    ASSERT_TRUE(applyTextFileAssociation(true, u"/opt/云笺/yunjian", env));
    EXPECT_BYTES_EQ(readAll(list),
                    "[Default Applications]\ntext/plain=yunjian.desktop;gedit.desktop;\nimage/png=eog.desktop;\n");
    // Unticking removes only the list entry; the desktop file is left in place.
    ASSERT_TRUE(applyTextFileAssociation(false, u"/opt/云笺/yunjian", env));
    EXPECT_BYTES_EQ(readAll(list), "[Default Applications]\ntext/plain=gedit.desktop;\nimage/png=eog.desktop;\n");
    EXPECT_TRUE(fs::exists(desktop)) << "the entry keeps the program in the open-with choices";

    // Unticking without a list creates none.
    fs::remove(list);
    // Unticking when no list exists counts as success and writes nothing.
    EXPECT_TRUE(applyTextFileAssociation(false, u"/opt/云笺/yunjian", env));
    EXPECT_FALSE(fs::exists(list));
}

// When the list cannot be read, both tick and untick must fail and leave whatever is at the list's
// path as it was.
TEST(TextFileAssociation, UnreadableListIsNeverReplaced) {
    TempDir dir;
    const auto env = scriptedEnvironment({{"XDG_DATA_HOME", u16(dir.path() / "data")},
                                          {"XDG_CONFIG_HOME", u16(dir.path() / "config")}});
    // A folder where the list should be: the read fails, nothing is written.
    fs::create_directories(dir.path() / "config" / "mimeapps.list");
    EXPECT_FALSE(applyTextFileAssociation(true, u"/usr/bin/yunjian", env));
    EXPECT_FALSE(applyTextFileAssociation(false, u"/usr/bin/yunjian", env));
    EXPECT_TRUE(fs::is_directory(dir.path() / "config" / "mimeapps.list"));

    // A list without read permission; root reads anything, so the check
    // runs as the unprivileged "nobody" then.
    fs::remove(dir.path() / "config" / "mimeapps.list");
    const fs::path list = dir.write("config/mimeapps.list", "[Default Applications]\ntext/plain=gedit.desktop;\n");
    // Writable but not readable by whoever runs the check.
    chmod(list.c_str(), 0200);
    // As root the mode bits would not stop the read, so the file is given to uid and gid 65534,
    // the account that the check below switches to.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(list.c_str(), 65534, 65534), 0);
    }
    // Folders anyone may write to, so only the read guards the list.
    fs::create_directories(dir.path() / "data");
    // 0755 lets the switched account reach the folders inside; 0777 on data and config makes sure
    // folder permissions are not what stops a write.
    chmod(dir.path().c_str(), 0755);
    chmod((dir.path() / "data").c_str(), 0777);
    chmod((dir.path() / "config").c_str(), 0777);
    // The group is dropped before the user, because once the effective uid is no longer root,
    // setegid could not change the group. When the test is not run as root, asNobody is false and
    // mode 0200 alone blocks the read.
    const bool asNobody = geteuid() == 0 && setegid(65534) == 0 && seteuid(65534) == 0;
    EXPECT_FALSE(applyTextFileAssociation(true, u"/usr/bin/yunjian", env));
    if (asNobody) {
        // The uid is restored first, because setegid(0) needs root privileges again.
        [[maybe_unused]] const int u = seteuid(0);
        [[maybe_unused]] const int g = setegid(0);
    }
    // Read permission is given back so the test can check the bytes; unchanged content shows that
    // nothing was written.
    chmod(list.c_str(), 0600);
    EXPECT_BYTES_EQ(readAll(list), "[Default Applications]\ntext/plain=gedit.desktop;\n");
}

}  // namespace
}  // namespace yunjian
