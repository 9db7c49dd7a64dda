// 超级编辑框右键菜单 (the rich-edit box's context menu): its command
// identifiers and its definition text.
#pragma once

#include <string>

namespace yunjian::richeditmenu {

inline constexpr int Menu = 9000;
inline constexpr int Undo = 9001;
inline constexpr int Cut = 9002;
inline constexpr int Copy = 9003;
inline constexpr int Paste = 9004;
inline constexpr int Delete = 9005;
inline constexpr int SelectAll = 9006;

// Version 1: the pop-up "顶级菜单" 9000.
const std::u16string& definition();

}  // namespace yunjian::richeditmenu
