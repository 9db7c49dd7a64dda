/*
 * Checks that typed text and boolean values kept in a section survive a save and a fresh open, and
 * that one persist routine both stores control state in kWrite mode and restores it in kRead mode.
 * Stored keys are a fixed prefix plus the control's given key or caption: a check box "区分大小写"
 * becomes "栖云选中框区分大小写". Window positions also carry the display scale in the key. currentSection
 * must be set before each typed call, because those calls look keys up only in that section.
 */
#include "settings/QiYunMFCZuJianPeiZhiLei.h"

#include "settings/SettingsTestUtil.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace yunjian {
namespace {

using test::programPath;
using test::TempDir;

// Each case writes the text, checks its stored form, saves, then reads it through a new object.
// Only CR LF pairs become U+001E, so a lone CR or LF round-trips unchanged. In "\r\r\n" the first
// CR stays as it is.
TEST(ConfigTyped, TextsKeepLineBreaksThroughTheFile) {
    struct Case {
        const char* name;
        std::u16string text;
        std::u16string stored;
    };
    const Case cases[] = {
        {"CR LF pairs", u"a\r\nb\r\n", u"a\x1E" u"b\x1E"},
        {"lone LF and CR stay", u"a\nb\rc", u"a\nb\rc"},
        {"CR CR LF", u"\r\r\n", u"\r\x1E"},
        {"empty", u"", u""},
    };
    TempDir dir;
    const auto file = programPath(dir.file("c.ini"));
    // All cases share one file. Each case overwrites the same key before reading, so an earlier
    // case's value never reaches a later read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QiYunPeiZhiLei config;
        config.Open(file);
        config.currentSection = u"查找替换面板";
        EXPECT_TRUE(config.WriteText(u"编辑框查找内容", c.text));
        EXPECT_EQ(config.GetValue(u"查找替换面板", u"编辑框查找内容"), c.stored);
        ASSERT_TRUE(config.Save());

        QiYunPeiZhiLei again;
        again.Open(file);
        again.currentSection = u"查找替换面板";
        EXPECT_EQ(again.ReadText(u"编辑框查找内容", u"default"), c.text);
    }
}

// ReadText converts the default as well, so "d\x1E" comes back as "d\r\n". ReadBool treats only
// the exact stored text "真" as true.
TEST(ConfigTyped, StoredValueBeatsDefaultAndOnlyTrueReadsTrue) {
    QiYunPeiZhiLei config;
    config.currentSection = u"主界面";
    EXPECT_EQ(config.ReadText(u"k", u"d\x1E"), u"d\r\n");
    EXPECT_TRUE(config.ReadBool(u"b", true));
    EXPECT_FALSE(config.ReadBool(u"b", false));

    config.WriteBool(u"b", true);
    EXPECT_EQ(config.GetValue(u"主界面", u"b"), u"真");
    EXPECT_TRUE(config.ReadBool(u"b", false));
    config.WriteBool(u"b", false);
    EXPECT_EQ(config.GetValue(u"主界面", u"b"), u"假");
    EXPECT_FALSE(config.ReadBool(u"b", true));
    // Any other stored text reads as false rather than as the default, including "1", "true", a
    // trailing space and the empty string.
    for (const char16_t* other : {u"1", u"true", u"真 ", u""}) {
        config.SetValue(u"主界面", u"b", other);
        EXPECT_FALSE(config.ReadBool(u"b", true));
    }

    // Another section does not see the value.
    config.currentSection = u"查找替换面板";
    EXPECT_TRUE(config.ReadBool(u"b", true));
}

// One routine for both directions, as a window would write it.
struct PanelState {
    std::u16string searchText;
    bool matchCase = false;
    bool menuOnTop = false;
    WindowPosition position;
};

// The mode decides the direction. kWrite stores each field, while kRead overwrites a field only
// when its key exists. The returned WindowRestore tells the caller how to place the window.
WindowRestore persistPanel(QiYunMFCZuJianPeiZhiLei& config, PanelState& s, bool ctrlHeld = false) {
    config.currentSection = u"查找替换面板";
    config.PersistEditBox(1, u"", u"查找内容", s.searchText);
    config.PersistCheckBox(2, u"", u"区分大小写", s.matchCase);
    config.PersistMenuCheck(20034, u"", u"总在最前", s.menuOnTop);
    // The given key "主窗口" wins over the caption, so the stored key is "窗口位置<DPI1.25>主窗口".
    return config.PersistWindowPosition(3, u"主窗口", u"栖云·云笺", s.position, ctrlHeld);
}

TEST(ComponentState, OneRoutineStoresAndRestores) {
    TempDir dir;
    const auto file = programPath(dir.file("软件配置.ini"));
    {
        QiYunMFCZuJianPeiZhiLei config;
        config.Open(file);
        // The scale 1.25 becomes "<DPI1.25>" in the position key. A later read at 1.0 looks for
        // "<DPI1>" and finds nothing.
        config.displayScale = 1.25;
        config.mode = QiYunMFCZuJianPeiZhiLei::kWrite;
        PanelState s{u"第一行\r\n第二行", true, true, {10, 20, 800, 600, WindowPosition::kNormal}};
        // Writing restores nothing. The position is stored as "x,y,w,h,state", here
        // "10,20,800,600,0".
        EXPECT_EQ(persistPanel(config, s), WindowRestore::Nothing);
        ASSERT_TRUE(config.Save());
        EXPECT_EQ(config.GetValue(u"查找替换面板", u"栖云选中框区分大小写"), u"真");
        EXPECT_EQ(config.GetValue(u"查找替换面板", u"编辑框查找内容"), u"第一行\x1E第二行");
        EXPECT_EQ(config.GetValue(u"查找替换面板", u"菜单总在最前"), u"真");
        EXPECT_EQ(config.GetValue(u"查找替换面板", u"窗口位置<DPI1.25>主窗口"), u"10,20,800,600,0");
    }
    QiYunMFCZuJianPeiZhiLei config;
    config.Open(file);
    config.mode = QiYunMFCZuJianPeiZhiLei::kRead;

    config.displayScale = 1.25;
    PanelState s;
    EXPECT_EQ(persistPanel(config, s), WindowRestore::Place);
    EXPECT_EQ(s.searchText, u"第一行\r\n第二行");
    EXPECT_TRUE(s.matchCase);
    EXPECT_TRUE(s.menuOnTop);
    EXPECT_EQ(s.position, (WindowPosition{10, 20, 800, 600, 0}));

    // Holding Ctrl keeps the default placement; another scale has none saved.
    for (const auto& [scale, ctrl] : {std::pair{1.25, true}, std::pair{1.0, false}}) {
        SCOPED_TRACE(scale);
        config.displayScale = scale;
        PanelState fresh;
        // Holding Ctrl, or a scale with no saved key, returns Nothing and leaves the default
        // position.
        EXPECT_EQ(persistPanel(config, fresh, ctrl), WindowRestore::Nothing);
        EXPECT_EQ(fresh.position, WindowPosition{});
    }
}

// With nothing stored, a read leaves every field as the caller set it.
TEST(ComponentState, MissingKeysKeepTheControlsAsTheyAre) {
    QiYunMFCZuJianPeiZhiLei config;
    config.mode = QiYunMFCZuJianPeiZhiLei::kRead;
    PanelState s{u"初始", true, false, {1, 2, 3, 4, 0}};
    EXPECT_EQ(persistPanel(config, s), WindowRestore::Nothing);
    EXPECT_EQ(s.searchText, u"初始");
    EXPECT_TRUE(s.matchCase);
    EXPECT_FALSE(s.menuOnTop);
    EXPECT_EQ(s.position, (WindowPosition{1, 2, 3, 4, 0}));

    bool checked = true;
    config.SetValue(u"查找替换面板", u"栖云选中框区分大小写", u"假");
    // PersistCheckBox returns true only when it found a stored value and applied it.
    EXPECT_TRUE(config.PersistCheckBox(2, u"", u"区分大小写", checked));
    EXPECT_FALSE(checked);
    EXPECT_FALSE(config.PersistCheckBox(2, u"", u"区分大小写", checked));
}

// Mode is left unset here, yet the call reads. The last number is the state: 3 maximizes and
// copies the position, 2 restores nothing and leaves p alone, and 1 places it. Empty values or
// values of only commas leave p untouched. Missing trailing items read as 0, so "5" gives
// {5,0,0,0,0}.
TEST(ComponentState, WindowStatesOnLoad) {
    struct Case {
        const char* name;
        std::u16string stored;
        WindowRestore restore;
        WindowPosition position;  // after the call; starts as {7,7,7,7,0}
    };
    const Case cases[] = {
        {"maximized", u"10,20,800,600,3", WindowRestore::Maximize, {10, 20, 800, 600, 3}},
        {"minimized restores nothing", u"10,20,800,600,2", WindowRestore::Nothing, {7, 7, 7, 7, 0}},
        {"pending state places", u"10,20,800,600,1", WindowRestore::Place, {10, 20, 800, 600, 1}},
        {"empty value", u"", WindowRestore::Nothing, {7, 7, 7, 7, 0}},
        {"only commas", u" , ,", WindowRestore::Nothing, {7, 7, 7, 7, 0}},
        {"missing items are 0", u"5", WindowRestore::Place, {5, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QiYunMFCZuJianPeiZhiLei config;
        config.currentSection = u"主界面";
        config.SetValue(u"主界面", u"窗口位置<DPI1>主窗口", c.stored);
        WindowPosition p{7, 7, 7, 7, 0};
        EXPECT_EQ(config.PersistWindowPosition(9, u"主窗口", u"", p, false), c.restore);
        EXPECT_EQ(p, c.position);
    }
}

// The key derived for control 42 is fixed at its first call. The second call, captioned "新标题",
// still writes under "旧标题".
TEST(ComponentState, DerivedKeyIsFixedAtFirstUse) {
    QiYunMFCZuJianPeiZhiLei config;
    config.currentSection = u"s";
    config.mode = QiYunMFCZuJianPeiZhiLei::kWrite;
    bool on = true;
    config.PersistCheckBox(42, u"", u"旧标题", on);
    on = false;
    config.PersistCheckBox(42, u"", u"新标题", on);
    EXPECT_EQ(config.GetValue(u"s", u"栖云选中框旧标题"), u"假");
    EXPECT_EQ(config.GetValue(u"s", u"栖云选中框新标题", u"none"), u"none");

    // A given key wins over the derived one; the same number as a menu
    // command is a different control.
    config.PersistCheckBox(42, u"明确", u"旧标题", on);
    EXPECT_EQ(config.GetValue(u"s", u"栖云选中框明确"), u"假");
    config.PersistMenuCheck(42, u"", u"菜单项", on);
    EXPECT_EQ(config.GetValue(u"s", u"菜单菜单项"), u"假");

    std::u16string text = u"x";
    config.PersistEditBox(7, u"", u"查找内容", text);
    WindowPosition p{1, 2, 3, 4, 0};
    config.PersistWindowPosition(8, u"", u"窗口标题", p, false);
    EXPECT_EQ(config.GetValue(u"s", u"编辑框查找内容"), u"x");
    EXPECT_EQ(config.GetValue(u"s", u"窗口位置<DPI1>窗口标题"), u"1,2,3,4,0");
}

}  // namespace
}  // namespace yunjian
