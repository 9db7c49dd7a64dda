// 菜单记录 (menu records): a compact way to write a menu definition text in
// the program's source, one record per item, as the menus of the main window
// and of the edit boxes are written.
#pragma once

#include "widgets/MenuItem.h"

#include <initializer_list>
#include <string>

namespace yunjian {

// One record; a null caption is a separator line.
struct MenuRecord {
    int level;
    const char16_t* caption;
    const char16_t* name;
    int id;
    const char16_t* key;  // key name (see KeyNames.h), null for none
    int modifiers;        // kModCtrl, kModShift added to the key
    int marks;            // kMenuTicked, kMenuDisabled
};

constexpr MenuRecord menuSeparator(int level) { return {level, nullptr, nullptr, 0, nullptr, 0, 0}; }

// The definition text of the records in the given format version (1 or 2).
std::u16string menuDefinitionFrom(std::initializer_list<MenuRecord> records, int version);

}  // namespace yunjian
