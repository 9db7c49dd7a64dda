/*
 * Unit tests for the charset menu functions, run without a window. They cover the legacy code-page
 * choices, their menu with its tick and greying, and the other-charset pop-ups with guesses before
 * the script sub-menus. They also cover mapping command ids back to pages and charsets, parsing a
 * stored page, and the status-bar tip texts. Menus come from the main window's menu definition and
 * are rebuilt in place, so the tests check that a second build replaces the first and does not
 * append to it.
 */
#include "app/CharsetMenus.h"
#include "app/CommandIds.h"
#include "app/MenuTexts.h"
#include "platform/ActiveCodePage.h"
#include "textio/CharsetCatalogue.h"
#include "util/Utf.h"
#include "widgets/MenuTree.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace yunjian {
namespace {

// Sets the active code page for one test and restores the previous one at scope exit, so no test's
// page leaks into the next.
class ScopedCodePage {
public:
    explicit ScopedCodePage(int codePage) : previous_(activeCodePage()) { setActiveCodePage(codePage); }
    ~ScopedCodePage() { setActiveCodePage(previous_); }

private:
    int previous_;
};

// Searches direct children only and returns the first match, or nullptr; used to find a script
// sub-menu by its title.
const MenuItem* childWithCaption(const MenuItem& popup, std::u16string_view caption) {
    for (const MenuItem& item : popup.children)
        if (item.caption == caption) return &item;
    return nullptr;
}

TEST(CharsetMenus, CodePageChoicesAreTheTableWithoutAutomaticAndUtf8) {
    const std::vector<CodePageChoice>& choices = legacyCodePageChoices();
    ASSERT_EQ(choices.size(), 29u) << "31 rows less 50932 and 65001";
    // The set catches a page listed twice, because its size must equal the number of choices.
    std::set<int> pages;
    for (const CodePageChoice& choice : choices) {
        pages.insert(choice.codePage);
        EXPECT_FALSE(choice.charset.empty());
        EXPECT_FALSE(choice.description.empty());
        EXPECT_NE(choice.description.back(), u' ');
    }
    EXPECT_EQ(pages.size(), choices.size());
    for (int page : {936, 950, 932, 949, 1251, 1252, 20866, 708, 38598}) EXPECT_TRUE(pages.count(page)) << page;
    for (int page : {50932, 65001}) EXPECT_FALSE(pages.count(page)) << page;
    // The first entry is pinned, so any reordering of the table fails here.
    EXPECT_EQ(choices.front().codePage, 708);
    EXPECT_EQ(choices.front().charset, u"ASMO-708");
}

TEST(CharsetMenus, StoredCodePage) {
    struct Case {
        const char16_t* stored;
        int codePage;
    };
    // Only the exact decimal of a listed page is accepted. Empty text, 0, the excluded 65001 and
    // 50932, unlisted pages such as 1 or 9360, a leading space, trailing letters, a sign and a
    // value past int range all give 0.
    const Case cases[] = {
        {u"936", 936}, {u"20866", 20866}, {u"", 0},      {u"0", 0},         {u"65001", 0}, {u"50932", 0},
        {u"1", 0},     {u"9360", 0},      {u" 936", 0}, {u"936x", 0},      {u"-936", 0},  {u"99999999999", 0},
    };
    for (const Case& c : cases) {
        // Converted so the case shows readably in gtest's failure output.
        SCOPED_TRACE(utf8FromUtf16(c.stored));
        EXPECT_EQ(codePageFromStoredText(c.stored), c.codePage);
    }
}

TEST(CharsetMenus, CodePageMenuTicksTheCurrentPageAndGreysWhenFixed) {
    auto menu = MenuTree::read(mainWindowMenuDefinition());
    ASSERT_TRUE(menu);
    for (bool fixed : {false, true}) {
        SCOPED_TRACE(fixed);
        // Page 950 gets the tick, and fixed greys every item.
        buildCodePageMenu(*menu, 950, fixed);
        buildCodePageMenu(*menu, 950, fixed);  // built again: nothing doubles
        const MenuItem* popup = menu->find(cmd::CodePageMenu);
        ASSERT_TRUE(popup);
        // One item per legacy choice proves that the second build replaced the first.
        ASSERT_EQ(popup->children.size(), legacyCodePageChoices().size());
        int ticked = 0;
        for (const MenuItem& item : popup->children) {
            const int page = codePageOfCommand(item.id);
            // Every item's id maps back to a page, so the ids cover the whole choice table.
            ASSERT_NE(page, 0) << item.id;
            EXPECT_EQ(item.ticked(), page == 950);
            ticked += item.ticked();
            EXPECT_EQ(item.disabled(), fixed);
        }
        EXPECT_EQ(ticked, 1);
        // Ids are CodePageFirst plus the choice index; index 9 is page 950. Its caption is the
        // page, the lower-case charset and the description, separated by two spaces.
        const MenuItem* big5 = menu->find(cmd::CodePageFirst + 9);
        ASSERT_TRUE(big5);
        EXPECT_EQ(big5->caption, u"950  big5  繁体中文 (Big5)");
    }
    // Zero comes back for the pop-up itself, for the id one past the 29 choices and for an
    // unrelated command.
    EXPECT_EQ(codePageOfCommand(cmd::CodePageMenu), 0);
    EXPECT_EQ(codePageOfCommand(cmd::CodePageFirst + 29), 0);
    EXPECT_EQ(codePageOfCommand(cmd::RecentFirst), 0);
}

TEST(CharsetMenus, OtherCharsetPopupsListGuessesThenScripts) {
    auto menu = MenuTree::read(mainWindowMenuDefinition());
    ASSERT_TRUE(menu);
    const std::vector<CharsetGuess> guesses = {{u"Big5", 94}, {u"GBK", 40}};
    for (int popupId : {cmd::RereadOtherMenu, cmd::SaveOtherMenu}) {
        SCOPED_TRACE(popupId);
        // A first build with other guesses and no tick; the next build must replace all of it.
        buildOtherCharsetMenu(*menu, popupId, {{u"EUC-JP", 10}}, {});
        buildOtherCharsetMenu(*menu, popupId, guesses, u"shift_jis");
        const MenuItem* popup = menu->find(popupId);
        ASSERT_TRUE(popup);
        const size_t groups = charsetGroups().size();
        // Layout: one item per guess, a separator, then one sub-menu per script group of the
        // catalogue.
        ASSERT_EQ(popup->children.size(), guesses.size() + 1 + groups);
        // A guess caption is the charset followed by its confidence as a percentage.
        EXPECT_EQ(popup->children[0].caption, u"Big5（把握 94%）");
        EXPECT_EQ(popup->children[1].caption, u"GBK（把握 40%）");
        EXPECT_TRUE(popup->children[2].separator());
        for (size_t g = 0; g < groups; ++g) {
            const MenuItem& script = popup->children[3 + g];
            EXPECT_EQ(script.caption, charsetGroups()[g].title);
            ASSERT_EQ(script.children.size(), charsetGroups()[g].charsets.size());
            EXPECT_FALSE(otherCharsetOfCommand(script.id, guesses)) << "a script pop-up chooses nothing";
        }
        // Every charset item names its catalogue charset; exactly the one
        // given is ticked.
        int ticked = 0;
        for (size_t g = 0; g < groups; ++g) {
            const MenuItem& script = popup->children[3 + g];
            for (size_t i = 0; i < script.children.size(); ++i) {
                const MenuItem& item = script.children[i];
                const CatalogueCharset& charset = charsetGroups()[g].charsets[i];
                EXPECT_EQ(item.caption, charset.label);
                const auto command = otherCharsetOfCommand(item.id, guesses);
                ASSERT_TRUE(command) << item.id;
                EXPECT_EQ(command->charset, charset.name);
                // The same catalogue charset maps to a re-read command under the re-read pop-up
                // and to a save command under the save pop-up.
                EXPECT_EQ(command->reread, popupId == cmd::RereadOtherMenu);
                ticked += item.ticked();
                // The tick was given as "shift_jis" and lands on the catalogue's "Shift_JIS", so
                // the match ignores case.
                EXPECT_EQ(item.ticked(), charset.name == std::u16string_view(u"Shift_JIS"));
            }
        }
        EXPECT_EQ(ticked, 1);
        const auto first = otherCharsetOfCommand(popup->children[0].id, guesses);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->charset, u"Big5");
        // Guess commands are the pop-up id plus kOtherGuessOffset plus the guess index; index 2 is
        // past the two guesses, so it maps to nothing.
        EXPECT_FALSE(otherCharsetOfCommand(popupId + cmd::kOtherGuessOffset + 2, guesses)) << "no third guess";
        const MenuItem* korean = childWithCaption(*popup, u"韩文");
        ASSERT_TRUE(korean);
        // A script's items show the catalogue label, which can differ from the charset name.
        EXPECT_EQ(korean->children.at(0).caption, u"EUC-KR/UHC");

        // Without guesses the scripts come first, without a separator.
        buildOtherCharsetMenu(*menu, popupId, {}, {});
        ASSERT_EQ(popup->children.size(), groups);
        EXPECT_EQ(popup->children[0].caption, u"简体中文");
    }
    // Ids outside the pop-ups' item ranges give no charset, including the pop-up itself and the
    // plain re-read and code-page commands.
    EXPECT_FALSE(otherCharsetOfCommand(cmd::RereadOtherMenu, guesses));
    EXPECT_FALSE(otherCharsetOfCommand(cmd::Reread, guesses));
    EXPECT_FALSE(otherCharsetOfCommand(cmd::CodePageFirst, guesses));
}

TEST(CharsetMenus, OtherCharsetIsACatalogueCharsetBesidesTheLegacyOne) {
    // With 936 active, GBK in any case and ANSI count as the legacy charset and not as another
    // one. GB18030 and the other catalogue charsets are others, while UTF-8, UTF-16LE and unknown
    // names are not.
    ScopedCodePage page(936);
    struct Case {
        const char16_t* name;
        bool other;
    };
    const Case cases[] = {
        {u"Big5", true},   {u"Shift_JIS", true}, {u"windows-1251", true}, {u"GB18030", true},
        {u"GBK", false},   {u"gbk", false},      {u"ANSI", false},        {u"UTF-8", false},
        {u"UTF-16LE", false}, {u"x-unknown", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8FromUtf16(c.name));
        EXPECT_EQ(isOtherCharset(c.name), c.other);
    }
}

TEST(CharsetMenus, UndecodableBytesTip) {
    struct Case {
        const char* name;
        std::uint64_t bytes;
        std::uint64_t line;
        const char16_t* readIn;
        std::vector<CharsetGuess> guesses;
        const char16_t* tip;
    };
    // A tip appears only when some bytes failed. Only the first guess is considered, and it is
    // added only when it names another charset with a confidence above 0. Big5 counts as the same
    // charset as windows-950, and a guess is shown by its catalogue label.
    const Case cases[] = {
        {"every byte decoded", 0, 0, u"gbk", {{u"Big5", 94}}, u""},
        {"another charset guessed", 12, 3, u"gbk", {{u"Big5", 94}},
         u"有 12 个字节无法按 gbk 识别，第一个在第 3 行；可能是 Big5（把握 94%）"},
        {"best guess is the charset read in", 2, 1, u"gbk", {{u"GBK", 60}, {u"Big5", 30}},
         u"有 2 个字节无法按 gbk 识别，第一个在第 1 行"},
        {"a guess without confidence", 1, 7, u"gbk", {{u"EUC-JP", 0}}, u"有 1 个字节无法按 gbk 识别，第一个在第 7 行"},
        {"no guess", 1, 7, u"UTF-8", {}, u"有 1 个字节无法按 UTF-8 识别，第一个在第 7 行"},
        {"guess by its converter's name", 5, 2, u"windows-950", {{u"Big5", 80}},
         u"有 5 个字节无法按 windows-950 识别，第一个在第 2 行"},
        {"label of the catalogue", 4, 2, u"gbk", {{u"EUC-KR", 77}},
         u"有 4 个字节无法按 gbk 识别，第一个在第 2 行；可能是 EUC-KR/UHC（把握 77%）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(undecodableBytesTip(c.bytes, c.line, c.readIn, c.guesses), c.tip);
    }
}

TEST(CharsetMenus, LineBreakCountsTip) {
    // Counts are listed in Win, Unix, Mac order; an empty count set gives zeros.
    EXPECT_EQ(lineBreakCountsTip({1200, 3, 0}), u"Win 1200 · Unix 3 · Mac 0");
    EXPECT_EQ(lineBreakCountsTip({}), u"Win 0 · Unix 0 · Mac 0");
}

}  // namespace
}  // namespace yunjian
