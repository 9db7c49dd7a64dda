// 键名表 (key-name table): the names of the Windows virtual-key codes that menu
// definitions use for shortcuts, and the text a menu shows for a shortcut.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace yunjian {

// Modifier flags of key events and of stored shortcuts; a shortcut keeps the
// key code in its low byte and adds these.
inline constexpr int kModCtrl = 0x2000;
inline constexpr int kModAlt = 0x4000;
inline constexpr int kModShift = 0x8000;

// Name of a virtual-key code, "" for an unnamed code or one outside 0..255.
std::u16string_view keyName(int code);

// Code of a key name, compared without regard to ASCII case; 0 when the name
// is empty or not in the table.
int keyCodeFromName(std::u16string_view name);

// "Ctrl+Shift+S", "F5", "Ctrl+Alt+Del": the modifiers in the order Ctrl,
// Shift, Alt, then the key name. Empty when the low byte names no key.
std::u16string shortcutText(int shortcut);

// The text of a menu item: the caption, then a tab and the shortcut text when
// there is one.
std::u16string menuItemText(std::u16string_view caption, int shortcut);

}  // namespace yunjian
