/*
 * Checks how the settings file's path is chosen. The file goes beside the program when a write
 * probe says it can be created there, and otherwise into a yunjian folder under the user's config
 * folder. Also checks the probe and lookups of the real system environment.
 */
#include "platform/ConfigFileLocation.h"

#include "settings/SettingsTestUtil.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace yunjian {
namespace {

using test::programPath;
using test::TempDir;

// The order is: a writable program folder, whatever the variables say; then an absolute
// XDG_CONFIG_HOME; then HOME/.config; then the account home. With none of these, the path falls
// back to the program folder even though the probe said it is not writable. A trailing slash is
// not doubled: "/x/" gives "/x/yunjian".
TEST(ConfigFileLocation, BesideTheProgramWhenWritableElseUserConfigFolder) {
    struct Case {
        const char* name;
        bool programFolderWritable;
        std::map<std::string, std::u16string> variables;
        std::u16string accountHome;
        std::u16string expected;
    };
    const Case cases[] = {
        {"writable program folder", true, {{"XDG_CONFIG_HOME", u"/x"}}, u"/acct", u"/opt/云笺/软件配置.ini"},
        {"XDG_CONFIG_HOME", false, {{"XDG_CONFIG_HOME", u"/x/cfg"}, {"HOME", u"/home/u"}}, u"/acct",
         u"/x/cfg/yunjian/软件配置.ini"},
        {"XDG_CONFIG_HOME with slash", false, {{"XDG_CONFIG_HOME", u"/x/"}}, u"", u"/x/yunjian/软件配置.ini"},
        {"HOME when XDG unset", false, {{"HOME", u"/home/u"}}, u"/acct", u"/home/u/.config/yunjian/软件配置.ini"},
        {"empty XDG ignored", false, {{"XDG_CONFIG_HOME", u""}, {"HOME", u"/home/u"}}, u"",
         u"/home/u/.config/yunjian/软件配置.ini"},
        {"relative XDG ignored", false, {{"XDG_CONFIG_HOME", u"cfg"}, {"HOME", u"/home/u"}}, u"",
         u"/home/u/.config/yunjian/软件配置.ini"},
        {"account home when HOME unset", false, {}, u"/acct", u"/acct/.config/yunjian/软件配置.ini"},
        {"no home at all", false, {{"HOME", u""}}, u"", u"/opt/云笺/软件配置.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigEnvironment env;
        env.variable = [&](std::string_view name) -> std::optional<std::u16string> {
            const auto found = c.variables.find(std::string(name));
            if (found == c.variables.end()) return std::nullopt;
            return found->second;
        };
        env.accountHome = [&] { return c.accountHome; };
        std::u16string asked;
        // Records the path that was probed. It must be the program folder's file whether or not
        // the folder was given with a trailing separator.
        env.canWriteFile = [&](const std::u16string& path) {
            asked = path;
            return c.programFolderWritable;
        };
        EXPECT_EQ(chooseConfigFilePath(u"/opt/云笺/", env), c.expected);
        EXPECT_EQ(asked, u"/opt/云笺/软件配置.ini");
        // The same without the trailing separator.
        EXPECT_EQ(chooseConfigFilePath(u"/opt/云笺", env), c.expected);
    }
}

// The real probe must return true for a writable folder and leave no file behind. It must return
// false when the parent is a plain file or does not exist.
TEST(ConfigFileLocation, SystemProbeTriesARealWrite) {
    const ConfigEnvironment env = systemConfigEnvironment();
    TempDir dir;
    EXPECT_TRUE(env.canWriteFile(programPath(dir.file("软件配置.ini"))));
    // Nothing is left behind by the probe.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    dir.write("file", "x");
    EXPECT_FALSE(env.canWriteFile(programPath(dir.file("file") / "软件配置.ini")));
    EXPECT_FALSE(env.canWriteFile(programPath(dir.file("missing") / "软件配置.ini")));

    // The account home comes from the running system, so the test only requires that one is found.
    EXPECT_FALSE(env.accountHome().empty());
    {
        // The variable must be visible while the scoped override is active and read as nullopt
        // once it is undone.
        test::ScopedEnv set("YUNJIAN_TEST_VARIABLE", "值");
        EXPECT_EQ(env.variable("YUNJIAN_TEST_VARIABLE"), u"值");
    }
    EXPECT_EQ(env.variable("YUNJIAN_TEST_VARIABLE"), std::nullopt);
}

}  // namespace
}  // namespace yunjian
