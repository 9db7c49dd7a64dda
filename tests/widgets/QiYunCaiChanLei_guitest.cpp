/*
 * Checks the menu class that builds pop-up menus from a version-2 text definition. record and
 * sampleDefinition put that definition together, and the tests then inspect the QMenu actions
 * built from it, change item state by id, pick an item through the pop-up test hooks, and give it
 * a definition the class must reject.
 */
#include "platform/gui/QtText.h"
#include "widgets/KeyNames.h"
#include "widgets/MenuTree.h"
#include "support/PopupMenus.h"
#include "widgets/gui/QiYunCaiChanLei.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace yunjian {
namespace {

// One version-2 record: level, caption, name, id, tip, key, Ctrl, Shift,
// separator, ticked, disabled, image.
std::u16string record(int level, std::u16string caption, int id, std::u16string key = u"", bool ctrl = false,
                      bool separator = false, bool ticked = false, bool disabled = false) {
    // Converts an int to UTF-16 by widening each ASCII digit.
    auto n = [](int v) {
        const std::string s = std::to_string(v);
        return std::u16string(s.begin(), s.end());
    };
    auto b = [](bool v) { return std::u16string(v ? u"1" : u"0"); };
    // Every record starts with a newline. The name field is always "name", the tip is empty, Shift
    // is always 0 and the image field is always -1.
    return u"\n" + n(level) + u"\n" + caption + u"\nname\n" + n(id) + u"\n\n" + key + u"\n" + b(ctrl) + u"\n0\n" +
           b(separator) + u"\n" + b(ticked) + u"\n" + b(disabled) + u"\n-1";
}

// Two top-level items, 100 and 200. Item 100 holds a Ctrl shortcut item, a separator, a ticked
// item and submenu 103 with the greyed item 104; item 200 holds 201. firstKey can be swapped so a
// test can put in a key name the class rejects.
std::u16string sampleDefinition(std::u16string firstKey = u"F4") {
    return u"2" + record(0, u"文件", 100) + record(1, u"关闭", 101, firstKey, true) +
           record(1, u"", 0, u"", false, true) + record(1, u"选项", 102, u"", false, false, true) +
           record(1, u"更多", 103) + record(2, u"灰项", 104, u"", false, false, false, true) +
           record(0, u"第二", 200) + record(1, u"新建", 201);
}


TEST(MenuClass, BuildsPopupsWithShortcutsChecksGreyingAndNesting) {
    QiYunCaiChanLei menu(sampleDefinition());
    ASSERT_TRUE(menu.valid());
    QMenu* first = menu.popupMenu(0);
    ASSERT_NE(nullptr, first);
    const QList<QAction*> items = first->actions();
    // The separator counts as one of the four actions.
    ASSERT_EQ(4, items.size());
    EXPECT_EQ(qStringFromU16(u"关闭\tCtrl+F4"), items[0]->text());
    EXPECT_FALSE(items[0]->isCheckable());
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_TRUE(items[2]->isChecked());
    ASSERT_NE(nullptr, items[3]->menu());
    EXPECT_EQ(qStringFromU16(u"更多"), items[3]->text());
    ASSERT_EQ(1, items[3]->menu()->actions().size());
    EXPECT_FALSE(items[3]->menu()->actions()[0]->isEnabled());
    ASSERT_NE(nullptr, menu.popupMenu(1));
    EXPECT_EQ(qStringFromU16(u"新建"), menu.popupMenu(1)->actions().value(0)->text());
    // Indices past the last top-level item, and negative ones, give null.
    EXPECT_EQ(nullptr, menu.popupMenu(2));
    EXPECT_EQ(nullptr, menu.popupMenu(-1));
}

TEST(MenuClass, StateChangesByIdReachTheBuiltMenu) {
    QiYunCaiChanLei menu(sampleDefinition());
    QAction* close = menu.action(101);
    QAction* option = menu.action(102);
    ASSERT_TRUE(close && option);

    menu.setTicked(101, true);
    menu.setTicked(102, false);
    menu.setDisabled(103, true);
    menu.setCaption(101, u"关闭此页");
    EXPECT_TRUE(menu.isTicked(101));
    EXPECT_TRUE(close->isChecked());
    EXPECT_FALSE(menu.isTicked(102));
    EXPECT_FALSE(option->isChecked());
    EXPECT_TRUE(menu.isDisabled(103));
    EXPECT_FALSE(menu.action(103)->isEnabled()) << "a greyed pop-up";
    EXPECT_EQ(qStringFromU16(u"关闭此页\tCtrl+F4"), close->text()) << "the shortcut text stays";
    EXPECT_EQ(u"关闭此页", menu.caption(101));

    menu.setDisabled(104, false);
    EXPECT_TRUE(menu.action(104)->isEnabled());
    // Unknown ids change nothing and read as plain items.
    menu.setTicked(999, true);
    EXPECT_FALSE(menu.isTicked(999));
    EXPECT_EQ(nullptr, menu.action(999));

    // Items added to the tree appear once the menu is built again.
    MenuItem added;
    added.level = 1;
    added.caption = u"最近";
    added.id = 202;
    ASSERT_TRUE(menu.tree()->appendItem(200, added));
    // Changing the tree has no effect on the built QMenus until treeChanged rebuilds them.
    menu.treeChanged();
    ASSERT_EQ(2, menu.popupMenu(1)->actions().size());
    EXPECT_EQ(qStringFromU16(u"最近"), menu.action(202)->text());
}

TEST(MenuClass, ReportsTheChosenItem) {
    QiYunCaiChanLei menu(sampleDefinition());
    std::vector<int> chosen;
    QObject::connect(&menu, &QiYunCaiChanLei::commandChosen, [&](int id) { chosen.push_back(id); });
    // The hook runs when the pop-up opens: the first opening clicks item 102, and the second
    // closes without a choice, so only 102 is reported.
    test::whenPopupOpens([&](QMenu* open) { test::clickMenuItem(open, menu.action(102)); });
    menu.showPopup(0, {100, 100});
    test::whenPopupOpens([](QMenu*) {});  // closed without a choice
    menu.showPopup(0, {100, 100});
    EXPECT_EQ(std::vector<int>{102}, chosen);
}

TEST(MenuClass, AnInvalidDefinitionBuildsNothing) {
    // With "F25" as the key the definition is expected to be invalid, so no tree or menus are
    // built.
    QiYunCaiChanLei menu(sampleDefinition(u"F25"));
    EXPECT_FALSE(menu.valid());
    EXPECT_EQ(nullptr, menu.tree());
    EXPECT_EQ(nullptr, menu.popupMenu(0));
    EXPECT_EQ(nullptr, menu.action(101));
    // Setters on an invalid menu change nothing, and getters return false or an empty caption.
    menu.setTicked(102, true);
    EXPECT_FALSE(menu.isTicked(102));
    EXPECT_FALSE(menu.isDisabled(104));
    EXPECT_EQ(u"", menu.caption(101));
    menu.showPopup(0, {10, 10});  // returns at once: nothing to show
}

}  // namespace
}  // namespace yunjian
