/*
 * Reads the main window's menu definition into a MenuTree and checks each menu rule on that tree
 * without a window. Turning EvaluateOnEnter off greys its two sub-options but keeps their ticks.
 * toggleOption flips only option items. ANSI captions take the code page's name. Recent-file
 * identifiers and inserted code texts follow fixed patterns.
 */
#include "app/CommandIds.h"
#include "app/MainMenuRules.h"
#include "app/MenuTexts.h"
#include "widgets/MenuTree.h"
#include "util/TextUtil.h"

#include <gtest/gtest.h>

namespace yunjian {
namespace {

TEST(MainMenuRules, OptionsToggleAndCalculatorSubOptionsFollowEnter) {
    auto menu = MenuTree::read(mainWindowMenuDefinition());
    ASSERT_TRUE(menu);
    // Greying changes only when updateOptionGreying runs, so each toggle below is followed by a
    // call to it. With the definition's starting ticks, neither sub-option is grey.
    updateOptionGreying(*menu);
    EXPECT_FALSE(menu->find(cmd::EnterAtLineEndNoBreak)->disabled());
    EXPECT_FALSE(menu->find(cmd::CtrlEnterNoEvaluate)->disabled());

    // The first toggle unticks EvaluateOnEnter, so the definition starts with it ticked.
    // toggleOption returns true only for items it treats as options.
    ASSERT_TRUE(toggleOption(*menu, cmd::EvaluateOnEnter));
    EXPECT_FALSE(menu->isTicked(cmd::EvaluateOnEnter));
    updateOptionGreying(*menu);
    EXPECT_TRUE(menu->find(cmd::EnterAtLineEndNoBreak)->disabled());
    EXPECT_TRUE(menu->find(cmd::CtrlEnterNoEvaluate)->disabled());
    EXPECT_TRUE(menu->isTicked(cmd::CtrlEnterNoEvaluate)) << "greying keeps the check mark";

    ASSERT_TRUE(toggleOption(*menu, cmd::EvaluateOnEnter));
    updateOptionGreying(*menu);
    EXPECT_FALSE(menu->find(cmd::CtrlEnterNoEvaluate)->disabled());

    // Only the eight option items toggle.
    int options = 0;
    // Each identifier is flipped exactly once and must change its tick, whatever its starting
    // state.
    for (int id : {20034, 20040, 20060, 20059, 20061, 20030, 20033, 20073}) {
        SCOPED_TRACE(id);
        const bool before = menu->isTicked(id);
        EXPECT_TRUE(toggleOption(*menu, id));
        EXPECT_NE(menu->isTicked(id), before);
        ++options;
    }
    EXPECT_EQ(options, 8);
    // WordWrap is ticked but is not an option item: toggleOption refuses it and leaves the tick as
    // it was.
    EXPECT_FALSE(toggleOption(*menu, cmd::WordWrap));
    EXPECT_TRUE(menu->isTicked(cmd::WordWrap));
}

TEST(MainMenuRules, AnsiCaptions) {
    auto menu = MenuTree::read(mainWindowMenuDefinition());
    ASSERT_TRUE(menu);
    applyAnsiCaptions(*menu, u"GBK");
    EXPECT_EQ(menu->find(cmd::EncodingAnsi)->caption, u"ANSI (GBK)");
    EXPECT_EQ(menu->find(cmd::RereadAnsi)->caption, u"重新读入按 ANSI (GBK)");
}

TEST(MainMenuRules, RecentFileIdentifiers) {
    struct Case {
        int id;
        bool recent;
    };
    // Sampled boundaries: 60000 and 60002 are recent items, 60001, 60003 to 60008 and 59999 are
    // not, 60101, 60129 and 65535 are, and 65536 is not.
    const Case cases[] = {{60000, true},  {60001, false}, {60002, true},  {60003, false}, {60004, false},
                          {60007, false}, {60008, false}, {60101, true},  {60129, true},  {59999, false},
                          {20049, false}, {65535, true},  {65536, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(isRecentFileCommand(c.id), c.recent);
    }
}

TEST(MainMenuRules, CommandTexts) {
    // The image code puts the text in src. Both codes separate their attributes with two spaces,
    // and an empty text leaves the link's href and content empty.
    EXPECT_EQ(utf8FromUtf16(insertedCodeText(cmd::InsertImageCode, u"a.png")),
              "<img src=\"a.png\"  alt=\"\"  title=\"\">");
    EXPECT_EQ(utf8FromUtf16(insertedCodeText(cmd::InsertLinkCode, u"")), "<a href=\"\"  target=\"_blank\"></a>");
    EXPECT_EQ(insertedCodeText(cmd::InsertParagraphCode, u"段"), u"<p>段</p>");
    EXPECT_EQ(insertedCodeText(cmd::InsertLineBreakCode, u"ignored"), u"<br>");
    // insertedCodeText gives InsertDate an empty string, while the window's InsertDate command
    // still inserts a date, as the insertion test checks.
    EXPECT_EQ(insertedCodeText(cmd::InsertDate, u"x"), u"");
    EXPECT_EQ(characterCountMessage(123), u"全文字数：123");
}

}  // namespace
}  // namespace yunjian
