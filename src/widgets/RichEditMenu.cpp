/*
 * Builds the context menu's definition once, on the first call: the pop-up 9000 with undo, cut,
 * copy, paste, delete and select all, split by two separators, written in format version 1.
 */
#include "widgets/RichEditMenu.h"

#include "widgets/MenuRecord.h"

namespace yunjian::richeditmenu {

const std::u16string& definition() {
    static const std::u16string text = menuDefinitionFrom({
        {0, u"顶级菜单", u"顶级菜单", Menu, nullptr, 0, 0},
        {1, u"撤销(&U)", u"撤销", Undo, nullptr, 0, 0},
        menuSeparator(1),
        {1, u"剪切(&C)", u"剪切", Cut, nullptr, 0, 0},
        {1, u"复制(&O)", u"复制", Copy, nullptr, 0, 0},
        {1, u"粘贴(&P)", u"粘贴", Paste, nullptr, 0, 0},
        {1, u"删除(&D)", u"删除", Delete, nullptr, 0, 0},
        menuSeparator(1),
        {1, u"全选(&A)", u"全选", SelectAll, nullptr, 0, 0},
    }, 1);
    return text;
}

}  // namespace yunjian::richeditmenu
