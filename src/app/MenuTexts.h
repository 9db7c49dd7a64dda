// 菜单定义文本 (menu definition texts): the definition of the main window's
// menu (document menu and application menu).
#pragma once

#include <string>

namespace yunjian {

// Version 2: pop-up 0 "顶级菜单" (document menu, 20023) and pop-up 1
// "顶级菜单2" (application menu, 20029).
const std::u16string& mainWindowMenuDefinition();

}  // namespace yunjian
