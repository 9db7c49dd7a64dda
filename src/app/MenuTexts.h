// 菜单定义文本 (menu definition texts): the definitions of the main window's
// menu (document menu and application menu) and of the two edit boxes'
// context menus.
#pragma once

#include <string>

namespace yunjian {

// Version 2: pop-up 0 "顶级菜单" (document menu, 20023) and pop-up 1
// "顶级菜单2" (application menu, 20029).
const std::u16string& mainWindowMenuDefinition();
// Version 2: the editor's context menu, pop-up "顶级菜单" 8000.
const std::u16string& editorMenuDefinition();
// Version 1: the rich-edit box's context menu, pop-up "顶级菜单" 9000.
const std::u16string& richEditMenuDefinition();

}  // namespace yunjian
