/*
 * Tests the key-name table, which maps key codes 0 to 255 to names and back. It also checks how a
 * shortcut (a key code ORed with the kMod flags) is turned into text and joined onto a menu
 * caption, and it checks the table in commandForKey that maps a key, its modifiers and whether the
 * find panel is shown to a KeyCommand. Codes without a name give empty text, and keyCodeFromName
 * answers 0 for any name it does not know.
 */
#include "app/CommandIds.h"
#include "app/CommandKeys.h"
#include "widgets/KeyNames.h"
#include "util/TextUtil.h"

#include <gtest/gtest.h>

namespace yunjian {
namespace {

TEST(KeyNames, NamesAndCodes) {
    struct Case {
        int code;
        const char16_t* name;
    };
    // Named codes are listed first, then codes that have no name. These include -1 and 256, which
    // are outside the table and also give an empty name.
    const Case cases[] = {
        {0x03, u"Break"}, {0x0C, u"PadCenter"}, {0x1B, u"ESC"}, {0x2E, u"Del"}, {0x30, u"0"},
        {0x5A, u"Z"}, {0x5F, u"Sleep"}, {0x6B, u"PadPlus"}, {0x70, u"F1"}, {0x87, u"F24"},
        {0xA5, u"RightMenu"}, {0xBA, u";"}, {0xC0, u"`"}, {0xDC, u"\\"}, {0xDE, u"'"},
        {0xE1, u"OEM_AX"}, {0xE9, u"OEM_RESET"}, {0xFE, u"OEM_CLEAR"},
        // Unnamed codes.
        {0x00, u""}, {0x07, u""}, {0x0A, u""}, {0x3A, u""}, {0x5E, u""}, {0x6C, u""}, {0x88, u""},
        {0xE8, u""}, {0xFF, u""}, {-1, u""}, {256, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(keyName(c.code), c.name);
    }
    int named = 0;
    // Every named code has to map back to itself, which proves that no two codes share a name. The
    // total of 177 fixes the size of the table, so a name added or removed shows up here.
    for (int code = 0; code < 256; ++code) {
        if (keyName(code).empty()) continue;
        ++named;
        EXPECT_EQ(keyCodeFromName(keyName(code)), code) << "names must be unique";
    }
    EXPECT_EQ(named, 177);

    // Lookup ignores ASCII letter case ("pageDOWN" gives 0x22). An unknown or empty name gives 0,
    // and code 0 has no name itself.
    EXPECT_EQ(keyCodeFromName(u"esc"), 0x1B);
    EXPECT_EQ(keyCodeFromName(u"pageDOWN"), 0x22);
    EXPECT_EQ(keyCodeFromName(u"f12"), 0x7B);
    EXPECT_EQ(keyCodeFromName(u"F25"), 0);
    EXPECT_EQ(keyCodeFromName(u""), 0);
    // Case folding is ASCII only, so the full-width letter is not matched to F.
    EXPECT_EQ(keyCodeFromName(u"Ｆ"), 0);  // full-width letters are not folded
}

TEST(KeyNames, ShortcutText) {
    struct Case {
        int shortcut;
        const char* text;
    };
    // The modifiers always appear in the order Ctrl, Shift, Alt, whatever order the flags were
    // ORed in. Code 0, a modifier on its own, or an unnamed code such as 0x07 give empty text even
    // when modifier flags are set.
    const Case cases[] = {
        {0x73 | kModCtrl, "Ctrl+F4"},
        {'S' | kModCtrl | kModShift, "Ctrl+Shift+S"},
        {0x73 | kModShift, "Shift+F4"},
        {0x73 | kModAlt, "Alt+F4"},
        {0x2E | kModCtrl | kModAlt, "Ctrl+Alt+Del"},
        {'X' | kModShift | kModAlt, "Shift+Alt+X"},
        {'A' | kModCtrl | kModShift | kModAlt, "Ctrl+Shift+Alt+A"},
        {0x74, "F5"},
        {0xBB | kModCtrl, "Ctrl+="},
        {0, ""},
        {kModCtrl, ""},
        {0x07 | kModCtrl, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(utf8FromUtf16(shortcutText(c.shortcut)), c.text);
    }
    // A tab joins the caption and the shortcut text; shortcut 0 leaves the caption unchanged.
    EXPECT_EQ(menuItemText(u"关闭", 0x73 | kModCtrl), u"关闭\tCtrl+F4");
    EXPECT_EQ(menuItemText(u"关闭左边", 0), u"关闭左边");
}

TEST(CommandKeys, Table) {
    // Local names keep the table short. The key codes used here are those that keyName maps to F2
    // through F7 and ESC.
    constexpr int Ctrl = kModCtrl, Shift = kModShift, Alt = kModAlt, None = 0;
    constexpr int F2 = 0x71, F3 = 0x72, F4 = 0x73, F5 = 0x74, F6 = 0x75, F7 = 0x76, Esc = 0x1B;
    struct Case {
        const char* name;
        int key;
        int modifiers;
        bool panel;
        KeyCommand expected;
    };
    // Each expected result is {handled, command, focusEditor}. handled with command 0 means the
    // key is taken but runs nothing (Ctrl+Q, Ctrl+Shift+F4). handled false means the key is not
    // taken at all. F4 finds the previous match unless Ctrl alone is held, which closes instead.
    // Esc runs the toggle and sets focusEditor only when the panel is shown. Shift+F6 still opens
    // the browser view.
    const Case cases[] = {
        {"F4 finds the previous match", F4, None, false, {true, cmd::FindPrevious, false}},
        {"Ctrl+F4 closes", F4, Ctrl, false, {true, cmd::Close, false}},
        {"Shift+F4 finds the previous match", F4, Shift, false, {true, cmd::FindPrevious, false}},
        {"Ctrl+Alt+F4 is another combination", F4, Ctrl | Alt, false, {true, cmd::FindPrevious, false}},
        {"Ctrl+Shift+F4 is swallowed", F4, Ctrl | Shift, false, {true, 0, false}},
        {"Ctrl+Q swallowed", 'Q', Ctrl, false, {true, 0, false}},
        {"Q alone not handled", 'Q', None, false, {false, 0, false}},
        {"Ctrl+F", 'F', Ctrl, false, {true, cmd::Find, false}},
        {"Ctrl+H", 'H', Ctrl, true, {true, cmd::Replace, false}},
        {"Ctrl+G", 'G', Ctrl, false, {true, cmd::ToggleFindPanel, false}},
        {"Ctrl+S", 'S', Ctrl, false, {true, cmd::Save, false}},
        {"Ctrl+N", 'N', Ctrl, false, {true, cmd::NewPage, false}},
        {"Ctrl+Shift+S", 'S', Ctrl | Shift, false, {true, cmd::SaveAs, false}},
        {"Ctrl+Shift+N", 'N', Ctrl | Shift, false, {true, cmd::TenNewPages, false}},
        {"Ctrl+Shift+F swallowed", 'F', Ctrl | Shift, false, {true, 0, false}},
        {"Alt+S not handled", 'S', Alt, false, {false, 0, false}},
        {"Shift+S not handled", 'S', Shift, false, {false, 0, false}},
        {"Ctrl+Alt+S not handled", 'S', Ctrl | Alt, false, {false, 0, false}},
        {"F2", F2, None, false, {true, cmd::EvaluateSelection, false}},
        {"F3", F3, None, false, {true, cmd::FindNext, false}},
        {"Alt+F3", F3, Alt, false, {true, cmd::FindNext, false}},
        {"F5", F5, None, false, {true, cmd::Reread, false}},
        {"F6", F6, Shift, false, {true, cmd::ViewInBrowser, false}},
        {"F7 not handled", F7, None, false, {false, 0, false}},
        {"Esc with the panel shown closes it", Esc, None, true, {true, cmd::ToggleFindPanel, true}},
        {"Esc with the panel hidden is only taken", Esc, None, false, {true, 0, false}},
        {"Ctrl+Esc swallowed", Esc, Ctrl, true, {true, 0, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KeyCommand got = commandForKey(c.key, c.modifiers, c.panel);
        EXPECT_EQ(got.handled, c.expected.handled);
        EXPECT_EQ(got.command, c.expected.command);
        EXPECT_EQ(got.focusEditor, c.expected.focusEditor);
    }
}

}  // namespace
}  // namespace yunjian
