/*
 * Tests MenuTree, which reads the menu definition text. That text is a version line followed by
 * records of one field per line: level, caption, name, id, a fifth field, a key name, Ctrl, Shift,
 * separator, ticked and disabled flags, and, in version 2 only, an image number. The reader hangs
 * each record below the nearest earlier record of lower level and refuses the whole text if any
 * rule is broken. The tests cover the main window menu, the two context menus, the reader's rules
 * and the edits made by command id.
 */
#include "widgets/MenuTree.h"

#include "app/CommandIds.h"
#include "app/MenuTexts.h"
#include "editor/EditorMenu.h"
#include "widgets/KeyNames.h"
#include "widgets/RichEditMenu.h"
#include "util/TextUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace yunjian {
namespace {

// The menu texts are compared as UTF-8 so that a failure prints readable text.
std::string u8(std::u16string_view s) { return utf8FromUtf16(s); }

// Splits on LF only, so a CR stays in its line. When no LF is left, npos is passed as the count,
// which takes the rest of the text. A text with no LF gives one line, an empty text gives one
// empty line, and a trailing LF gives a final empty line.
std::vector<std::u16string> splitLines(const std::u16string& text) {
    std::vector<std::u16string> lines;
    size_t start = 0;
    for (;;) {
        const size_t lf = text.find(u'\n', start);
        lines.push_back(text.substr(start, lf == std::u16string::npos ? lf : lf - start));
        if (lf == std::u16string::npos) return lines;
        start = lf + 1;
    }
}

// Puts an LF between lines and none at the end, so joinLines(splitLines(t)) gives back t.
std::u16string joinLines(const std::vector<std::u16string>& lines) {
    std::u16string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += u'\n';
        text += lines[i];
    }
    return text;
}

// Compares every field and recurses into children. ASSERT_EQ inside this helper returns only from
// the helper, so a size mismatch stops that branch while the caller goes on.
void expectSameTree(const std::vector<MenuItem>& a, const std::vector<MenuItem>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(u8(a[i].caption));
        EXPECT_EQ(a[i].level, b[i].level);
        EXPECT_EQ(a[i].caption, b[i].caption);
        EXPECT_EQ(a[i].name, b[i].name);
        EXPECT_EQ(a[i].id, b[i].id);
        EXPECT_EQ(a[i].tip, b[i].tip);
        EXPECT_EQ(a[i].shortcut, b[i].shortcut);
        EXPECT_EQ(a[i].state, b[i].state);
        EXPECT_EQ(a[i].image, b[i].image);
        EXPECT_EQ(a[i].popup, b[i].popup);
        expectSameTree(a[i].children, b[i].children);
    }
}

// Separators show up in the list as id 0.
std::vector<int> childIds(const MenuItem& popup) {
    std::vector<int> ids;
    for (const MenuItem& item : popup.children) ids.push_back(item.id);
    return ids;
}

TEST(MainMenuDefinition, EveryCommandIsPresentWithItsTextAndMarks) {
    std::string reason;
    // read gives a result that tests false on failure and fills reason with the cause.
    const auto tree = MenuTree::read(mainWindowMenuDefinition(), &reason);
    ASSERT_TRUE(tree) << reason;
    EXPECT_EQ(tree->version(), 2);
    ASSERT_EQ(tree->topRow().size(), 2u);
    EXPECT_EQ(tree->topRow()[0].id, cmd::DocumentMenu);
    EXPECT_EQ(tree->topRow()[0].caption, u"顶级菜单");
    EXPECT_EQ(tree->topRow()[1].id, cmd::ApplicationMenu);
    EXPECT_EQ(tree->topRow()[1].caption, u"顶级菜单2");

    struct Row {
        int id;
        const char16_t* text;  // caption, tab, shortcut as the menu shows it
        const char16_t* name;
        int state;
        int parent;
    };
    // Short names for the state flags used in the table below.
    const int T = kMenuTicked, G = kMenuDisabled;
    const int D = cmd::DocumentMenu, A = cmd::ApplicationMenu;
    // The text column is menuItemText(caption, shortcut), so a tab and key text encode the
    // shortcut. Names drop spaces, dots and some punctuation ("打开.." becomes "打开"). 20025 shares
    // its caption with its parent 20006 but has a different name.
    const Row rows[] = {
        {20013, u"关闭\tCtrl+F4", u"关闭", 0, D},
        {20014, u"关闭左边", u"关闭左边", 0, D},
        {20015, u"关闭右边", u"关闭右边", 0, D},
        {20016, u"关闭其他", u"关闭其他", 0, D},
        {20017, u"关闭全部", u"关闭全部", 0, D},
        {20018, u"保存\tCtrl+S", u"保存", 0, D},
        {20019, u"保存全部", u"保存全部", 0, D},
        {20021, u"另存为\tCtrl+Shift+S", u"另存为", 0, D},
        {20022, u"另存为全部", u"另存为全部", 0, D},
        {20001, u"ANSI", u"ANSI", 0, D},
        {20002, u"UTF-8", u"UTF8", 0, D},
        {20003, u"UTF-8 BOM", u"UTF8BOM", 0, D},
        {20026, u"UTF-16LE", u"UTF16LE", 0, D},
        {20004, u"UTF-16LE BOM", u"UTF16LEBOM", 0, D},
        {20027, u"UTF-16BE", u"UTF16BE", 0, D},
        {20005, u"UTF-16BE BOM", u"UTF16BEBOM", 0, D},
        {21400, u"其他编码", u"其他编码", 0, D},
        {20006, u"重新读入", u"重新读入", 0, D},
        {20025, u"重新读入\tF5", u"重新读入按原编码", 0, 20006},
        {20007, u"重新读入按 ANSI", u"重新读入按ANSI", 0, 20006},
        {20008, u"重新读入按 UTF-8", u"重新读入按UTF8", 0, 20006},
        {20010, u"重新读入按 UTF-16LE", u"重新读入按UTF16LE", 0, 20006},
        {20011, u"重新读入按 UTF-16BE", u"重新读入按UTF16BE", 0, 20006},
        {21100, u"按其他编码", u"按其他编码", 0, 20006},
        {20067, u"换行符格式", u"换行符格式", 0, D},
        {20068, u"Win(\\r\\n)", u"Winrn", 0, 20067},
        {20069, u"Unix(\\n)", u"Unixn", 0, 20067},
        {20070, u"Mac(\\r)", u"Macr", 0, 20067},
        {20028, u"自动换行", u"自动换行", T, D},
        {60007, u"复制路径", u"复制路径", 0, D},
        {20074, u"打开文件夹", u"打开文件夹", 0, D},
        {60001, u"浏览器查看\tF6", u"浏览器查看", 0, D},
        {60008, u"统计字数", u"统计字数", 0, D},
        {20032, u"新建新页\tCtrl+N", u"新建新页", 0, A},
        {20031, u"新建十个新页\tCtrl+Shift+N", u"新建十个新页", 0, A},
        {20058, u"打开..", u"打开", 0, A},
        {20036, u"查找..\tCtrl+F", u"查找", 0, A},
        {20071, u"替换..\tCtrl+H", u"替换", 0, A},
        {20072, u"打开/关闭查找替换面板\tCtrl+G", u"打开关闭查找替换面板", 0, A},
        {20037, u"查找下一个\tF3", u"查找下一个", 0, A},
        {20038, u"查找上一个\tF4", u"查找上一个", 0, A},
        {20034, u"总在最前", u"总在最前", 0, A},
        {20062, u"运算数值表达式", u"运算数值表达式", 0, A},
        {20065, u"运算选中文本\tF2", u"运算选中文本", 0, 20062},
        {20060, u"等号运算", u"等号运算", T, 20062},
        {20040, u"回车运算", u"回车运算", T, 20062},
        {20059, u"行尾回车禁止换行", u"行尾回车禁止换行", 0, 20062},
        {20061, u"Ctrl键回车禁止运算", u"Ctrl键回车禁止运算", T, 20062},
        {20064, u"什么是运算数值表达式？", u"什么是运算数值表达式", 0, 20062},
        {20030, u"关闭时询问是否保存", u"关闭时询问是否保存", T, A},
        {20033, u"重复打开时自动保存", u"重复打开时自动保存", 0, A},
        {20076, u"启动时恢复上次打开的文件", u"启动时恢复上次打开的文件", 0, A},
        {20043, u"插入内容", u"插入内容", 0, A},
        {20050, u"日期", u"日期", 0, 20043},
        {20051, u"时间", u"时间", 0, 20043},
        {20052, u"日期时间", u"日期时间", 0, 20043},
        {20053, u"图片代码", u"图片代码", 0, 20043},
        {20054, u"超链接代码", u"超链接代码", 0, 20043},
        {20055, u"段落代码", u"段落代码", 0, 20043},
        {20056, u"换行代码", u"换行代码", 0, 20043},
        {20049, u"最近文件", u"最近文件", 0, A},
        {60000, u"无", u"无", G, 20049},
        {21000, u"ANSI 代码页", u"ANSI代码页", 0, A},
        {20045, u"更多", u"更多", 0, A},
        {20047, u"打印..", u"打印", 0, 20045},
        {20073, u"默认打开TXT文件", u"默认打开TXT文件", 0, 20045},
        {60003, u"软件主页..", u"软件主页", 0, 20045},
        {60004, u"疑点说明..", u"疑点说明", 0, 20045},
    };
    size_t items = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        // find searches the whole tree, because nested items such as 20025 are found as well as
        // top-row items.
        const MenuItem* item = tree->find(row.id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(u8(menuItemText(item->caption, item->shortcut)), u8(row.text));
        EXPECT_EQ(item->name, row.name);
        EXPECT_EQ(item->state, row.state);
        EXPECT_EQ(item->tip, u"");
        EXPECT_EQ(item->image, -1);
        // The parent must be looked up and must list this id among its own children, so the row
        // checks where the item sits and not only that it exists.
        const std::vector<int> siblings = childIds(*tree->find(row.parent));
        EXPECT_NE(std::find(siblings.begin(), siblings.end(), row.id), siblings.end());
        ++items;
    }

    // Separators sit where the menu groups its items.
    EXPECT_EQ(childIds(*tree->find(cmd::DocumentMenu)),
              (std::vector<int>{20013, 20014, 20015, 20016, 20017, 0, 20018, 20019, 20021, 20022, 0,
                                20001, 20002, 20003, 20026, 20004, 20027, 20005, 21400, 0, 20006, 20067, 20028,
                                0, 60007, 20074, 60001, 60008}));
    // A 0 in these lists is a separator, so the lists fix both the order of the items and where
    // the groups break.
    EXPECT_EQ(childIds(*tree->find(cmd::ApplicationMenu)),
              (std::vector<int>{20032, 20031, 20058, 0, 20036, 20071, 20072, 0, 20037, 20038, 0, 20034,
                                20062, 20030, 20033, 20076, 0, 20043, 20049, 21000, 20045}));
    EXPECT_EQ(childIds(*tree->find(cmd::CalculatorMenu)),
              (std::vector<int>{20065, 0, 20060, 20040, 20059, 20061, 0, 20064}));
    EXPECT_EQ(childIds(*tree->find(cmd::MoreMenu)), (std::vector<int>{20047, 0, 20073, 0, 60003, 60004}));
    // Only the direct children of each top-row pop-up are checked here. Every separator among them
    // has no caption and shortcut 0.
    for (const MenuItem& top : tree->topRow())
        for (const MenuItem& item : top.children)
            if (item.separator()) {
                EXPECT_EQ(item.caption, u"");
                EXPECT_EQ(item.shortcut, 0);
            }
    // An ASSERT failure above ends the test before this line. So this line fixes the table at 68
    // rows, and any row taken out of it is noticed.
    EXPECT_EQ(items, 68u);
}

TEST(EditMenuDefinitions, ItemsInDisplayOrder) {
    struct Case {
        const char* name;
        const std::u16string& text;
        int version;
        int popup;
        std::vector<int> ids;
        std::vector<std::u16string> captions;
    };
    const Case cases[] = {
        {"editor", editormenu::definition(), 2, editormenu::Menu,
         {8003, 8004, 0, 8002, 8005, 8001, 8006, 0, 8007, 8008},
         {u"复制(&O)", u"粘贴(&P)", u"", u"剪切(&C)", u"删除(&D)", u"撤销(&U)", u"全选(&A)", u"", u"复制全部",
          u"粘贴全部"}},
        {"rich edit", richeditmenu::definition(), 1, richeditmenu::Menu,
         {9001, 0, 9002, 9003, 9004, 9005, 0, 9006},
         {u"撤销(&U)", u"", u"剪切(&C)", u"复制(&O)", u"粘贴(&P)", u"删除(&D)", u"", u"全选(&A)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first line of each definition is its version number.
        EXPECT_EQ(splitLines(c.text)[0], c.version == 1 ? u"1" : u"2");
        const auto tree = MenuTree::read(c.text);
        ASSERT_TRUE(tree);
        EXPECT_EQ(tree->version(), c.version);
        ASSERT_EQ(tree->topRow().size(), 1u);
        const MenuItem& popup = tree->topRow()[0];
        EXPECT_EQ(popup.id, c.popup);
        EXPECT_EQ(popup.caption, u"顶级菜单");
        EXPECT_EQ(childIds(popup), c.ids);
        for (size_t i = 0; i < popup.children.size(); ++i) {
            const MenuItem& item = popup.children[i];
            EXPECT_EQ(u8(item.caption), u8(c.captions[i]));
            EXPECT_EQ(item.shortcut, 0);
            // A separator's state is exactly kMenuSeparator, and every other item's state is 0, so
            // no context-menu item starts ticked or disabled.
            EXPECT_EQ(item.state, item.id == 0 ? kMenuSeparator : 0);
        }
    }
}

TEST(MenuDefinitionReader, VersionOneReadsAsVersionTwoWithoutImages) {
    std::vector<std::u16string> lines = splitLines(mainWindowMenuDefinition());
    std::vector<std::u16string> v1 = {u"1"};
    for (size_t i = 1; i < lines.size(); ++i) {
        if (i % 12 == 0) {
            EXPECT_EQ(lines[i], u"-1");
            continue;
        }
        v1.push_back(lines[i]);
    }
    const auto one = MenuTree::read(joinLines(v1));
    const auto two = MenuTree::read(mainWindowMenuDefinition());
    ASSERT_TRUE(one);
    ASSERT_TRUE(two);
    EXPECT_EQ(one->version(), 1);
    expectSameTree(one->topRow(), two->topRow());
}

// One valid version-2 record: a pop-up with one item below it.
std::vector<std::u16string> twoRecords() {
    // A top pop-up (level 0, id 100) with one item (level 1, id 101) that has key F4, Ctrl 1,
    // Shift 1, separator 0, ticked 1, disabled 1 and image -1.
    return {u"2",
            u"0", u"菜单", u"m", u"100", u"", u"", u"0", u"0", u"0", u"0", u"0", u"-1",
            u"1", u"项", u"i", u"101", u"", u"F4", u"1", u"1", u"0", u"1", u"1", u"-1"};
}
// Line index of field f (0-based) of the second record.
constexpr size_t second(size_t f) { return 13 + f; }

TEST(MenuDefinitionReader, EveryBrokenRuleMakesTheWholeTextInvalid) {
    struct Case {
        const char* name;
        size_t line;
        const char16_t* value;
    };
    // Each case changes one line of an otherwise valid text. Flags must be exactly "0" or "1". An
    // item's id must be from 1 to 65535. The image must be -1 or more. The key must be a name from
    // the key table, matched with no trimming, and written neither as a code nor with blanks.
    const Case cases[] = {
        {"version 3", 0, u"3"},
        {"version 0", 0, u"0"},
        {"version empty", 0, u""},
        {"version not a number", 0, u"v2"},
        {"version with a space", 0, u"2 "},
        {"version with CR", 0, u"2\r"},
        {"negative level", second(0), u"-1"},
        {"level not a number", second(0), u"one"},
        {"level empty", second(0), u""},
        {"id above 65535", second(3), u"65536"},
        {"id far above the int range", second(3), u"99999999999999999999"},
        {"negative id", second(3), u"-5"},
        {"id not a number", second(3), u"10x"},
        {"Ctrl not boolean", second(6), u"2"},
        {"Shift not boolean", second(7), u"yes"},
        {"separator flag empty", second(8), u""},
        {"ticked not boolean", second(9), u"true"},
        {"disabled not boolean", second(10), u"-1"},
        {"image below -1", second(11), u"-2"},
        {"image not a number", second(11), u""},
        {"item without caption", second(1), u""},
        {"item with id 0", second(3), u"0"},
        {"key not in the table", second(5), u"F25"},
        {"key written as its code", second(5), u"0x73"},
        {"key with blanks", second(5), u" F4"},
    };
    // The unchanged text must read correctly, so that each failure below is caused by its one
    // changed line.
    ASSERT_TRUE(MenuTree::read(joinLines(twoRecords())));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::u16string> lines = twoRecords();
        lines[c.line] = c.value;
        std::string reason;
        EXPECT_FALSE(MenuTree::read(joinLines(lines), &reason));
        EXPECT_FALSE(reason.empty());
    }
    std::string reason;
    // An empty text has no version line and is refused.
    EXPECT_FALSE(MenuTree::read(u"", &reason));
    EXPECT_FALSE(reason.empty());
}

TEST(MenuDefinitionReader, AcceptedVariations) {
    struct Case {
        const char* name;
        size_t line;
        const char16_t* value;
        int shortcut;  // of the second record
    };
    // Key names match in any ASCII case. An empty key gives shortcut 0 even with Ctrl and Shift
    // set, and setting the separator flag drops the shortcut. With F4, Ctrl and Shift the shortcut
    // is 0x73 | kModCtrl | kModShift.
    const Case cases[] = {
        {"as written", 0, u"2", 0x73 | kModCtrl | kModShift},
        {"key name in other case", second(5), u"f4", 0x73 | kModCtrl | kModShift},
        {"key name upper case", second(5), u"OEM_clear", 0xFE | kModCtrl | kModShift},
        {"backslash key", second(5), u"\\", 0xDC | kModCtrl | kModShift},
        {"no key: modifiers alone are no shortcut", second(5), u"", 0},
        {"largest id", second(3), u"65535", 0x73 | kModCtrl | kModShift},
        {"separator drops its shortcut", second(8), u"1", 0},
        {"image 7", second(11), u"7", 0x73 | kModCtrl | kModShift},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::u16string> lines = twoRecords();
        lines[c.line] = c.value;
        std::string reason;
        const auto tree = MenuTree::read(joinLines(lines), &reason);
        ASSERT_TRUE(tree) << reason;
        ASSERT_EQ(tree->topRow().size(), 1u);
        ASSERT_EQ(tree->topRow()[0].children.size(), 1u);
        EXPECT_EQ(tree->topRow()[0].children[0].shortcut, c.shortcut);
    }

    // A separator needs neither caption nor id; lines after the last whole
    // record are ignored, and a text holding only the version has no menu.
    std::vector<std::u16string> lines = twoRecords();
    // The record becomes a separator with an empty caption and id 0, which a normal item may not
    // have.
    lines[second(1)] = u"";
    lines[second(3)] = u"0";
    lines[second(8)] = u"1";
    // The three extra lines are the start of a record that never finishes, so the reader ignores
    // them.
    lines.insert(lines.end(), {u"0", u"broken", u"x"});
    const auto tree = MenuTree::read(joinLines(lines));
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->topRow()[0].children.size(), 1u);
    EXPECT_TRUE(tree->topRow()[0].children[0].separator());
    // A separator keeps its ticked and disabled flags even though it loses its shortcut.
    EXPECT_TRUE(tree->topRow()[0].children[0].ticked());
    EXPECT_TRUE(tree->topRow()[0].children[0].disabled());
    const auto empty = MenuTree::read(u"1");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->topRow().empty());
}

// Builds a bare record whose caption and name are both the id written in decimal. The digits are
// ASCII, so u16FromAscii is enough.
MenuItem record(int level, int id) {
    MenuItem item;
    item.level = level;
    item.id = id;
    item.caption = u16FromAscii(std::to_string(id));
    item.name = item.caption;
    return item;
}

// Trace of the records: id 1 at level 2 has no earlier lower level, so it goes in the top row; 2
// at level 0 goes in the top row; 3 at level 3 goes below 2; 4 at level 5 goes below 3; 5 at level
// 1 skips 3 (level 3) and goes below 2; 6 at level 0 goes in the top row.
TEST(MenuDefinitionReader, ARecordHangsBelowTheNearestEarlierLowerLevel) {
    // Levels need not step by one: 1 after 0 and 3 goes below the 0.
    const std::vector<MenuItem> records = {record(2, 1), record(0, 2), record(3, 3), record(5, 4),
                                           record(1, 5), record(0, 6)};
    const auto tree = MenuTree::read(writeMenuDefinition(records, 2));
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->topRow().size(), 3u);
    EXPECT_EQ(tree->topRow()[0].id, 1);
    // popup is set only on items that have children, so item 1 is a plain item and items 2 and 3
    // are pop-ups.
    EXPECT_FALSE(tree->topRow()[0].popup);
    const MenuItem& two = tree->topRow()[1];
    EXPECT_TRUE(two.popup);
    EXPECT_EQ(childIds(two), (std::vector<int>{3, 5}));
    EXPECT_EQ(childIds(two.children[0]), (std::vector<int>{4}));
    EXPECT_EQ(tree->topRow()[2].id, 6);
}

TEST(MenuDefinitionReader, NestingIsBounded) {
    std::vector<MenuItem> records;
    // Levels 0 to kMaxDepth-1 form one chain, each record one deeper than the last. That depth is
    // accepted, and adding one more level is refused with a reason that mentions nesting.
    for (int level = 0; level < MenuTree::kMaxDepth; ++level) records.push_back(record(level, level + 1));
    EXPECT_TRUE(MenuTree::read(writeMenuDefinition(records, 2)));
    records.push_back(record(MenuTree::kMaxDepth, 999));
    std::string reason;
    EXPECT_FALSE(MenuTree::read(writeMenuDefinition(records, 2), &reason));
    EXPECT_NE(reason.find("nested"), std::string::npos);

    // Breadth has no such bound; siblings keep their record order.
    std::vector<MenuItem> flat;
    // None of these records has an earlier record of lower level, so all 2000 land in the top row.
    // They are written as version 1, with no image lines.
    for (int id = 1; id <= 2000; ++id) flat.push_back(record(1, id));
    const auto wide = MenuTree::read(writeMenuDefinition(flat, 1));
    ASSERT_TRUE(wide);
    ASSERT_EQ(wide->topRow().size(), 2000u);
    EXPECT_EQ(wide->topRow().front().id, 1);
    EXPECT_EQ(wide->topRow().back().id, 2000);
}

TEST(MenuTreeChanges, ByCommandIdentifier) {
    // Each edit looks an item up by its command id and returns false when none is found.
    auto tree = MenuTree::read(mainWindowMenuDefinition());
    ASSERT_TRUE(tree);
    EXPECT_TRUE(tree->isTicked(cmd::EvaluateOnEnter));
    EXPECT_TRUE(tree->clearState(cmd::EvaluateOnEnter, kMenuTicked));
    EXPECT_FALSE(tree->isTicked(cmd::EvaluateOnEnter));
    // setState adds a flag without clearing others, so CtrlEnterNoEvaluate stays ticked when it is
    // also disabled.
    EXPECT_TRUE(tree->setState(cmd::CtrlEnterNoEvaluate, kMenuDisabled));
    EXPECT_TRUE(tree->hasState(cmd::CtrlEnterNoEvaluate, kMenuDisabled));
    EXPECT_TRUE(tree->isTicked(cmd::CtrlEnterNoEvaluate));

    EXPECT_TRUE(tree->setCaption(cmd::EncodingAnsi, u"ANSI (GBK)"));
    EXPECT_EQ(tree->find(cmd::EncodingAnsi)->caption, u"ANSI (GBK)");

    MenuItem extra;
    extra.id = 60101;
    extra.caption = u"/tmp/a.txt";
    // The item goes after the existing 60000 entry, and its level comes out as 2 without the test
    // setting extra.level.
    EXPECT_TRUE(tree->appendItem(cmd::RecentMenu, extra));
    EXPECT_EQ(childIds(*tree->find(cmd::RecentMenu)), (std::vector<int>{60000, 60101}));
    EXPECT_EQ(tree->find(60101)->level, 2);
    EXPECT_TRUE(tree->removeItem(60101));
    // Removing the same id twice fails the second time, because it is already gone.
    EXPECT_FALSE(tree->removeItem(60101));
    EXPECT_EQ(tree->find(60101), nullptr);

    // Unknown identifiers and separators change nothing.
    EXPECT_FALSE(tree->setState(12345, kMenuTicked));
    EXPECT_FALSE(tree->isTicked(12345));
    // Id 0 belongs to separators, so setCaption, removeItem and find never reach an item through
    // it.
    EXPECT_FALSE(tree->setCaption(0, u"x"));
    EXPECT_FALSE(tree->removeItem(0));
    EXPECT_FALSE(tree->appendItem(12345, extra));
    EXPECT_EQ(tree->find(0), nullptr);
}

}  // namespace
}  // namespace yunjian
