// 编辑框右键菜单 (the edit box's context menu): its command identifiers and
// its definition text.
#pragma once

#include <string>

namespace yunjian::editormenu {

inline constexpr int Menu = 8000;
inline constexpr int Undo = 8001;
inline constexpr int Cut = 8002;
inline constexpr int Copy = 8003;
inline constexpr int Paste = 8004;
inline constexpr int Delete = 8005;
inline constexpr int SelectAll = 8006;
inline constexpr int CopyAll = 8007;
inline constexpr int PasteAll = 8008;

// Version 2: the pop-up "顶级菜单" 8000.
const std::u16string& definition();

}  // namespace yunjian::editormenu
