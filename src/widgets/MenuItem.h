// 菜单项 (menu item): one entry of a menu built from a menu definition text,
// with the pop-up's own entries below it.
#pragma once

#include <string>
#include <vector>

namespace yunjian {

// The three state flags an item keeps; they combine.
inline constexpr int kMenuSeparator = 1;
inline constexpr int kMenuTicked = 2;
inline constexpr int kMenuDisabled = 4;

struct MenuItem {
    // The level written in the definition; the tree, not this number, says
    // where the item sits.
    int level = 0;
    std::u16string caption;  // "&" marks the mnemonic
    std::u16string name;     // identifier of the record, never shown
    int id = 0;              // command identifier 0..65535, 0 for a separator
    std::u16string tip;
    // Virtual-key code in the low byte plus kModCtrl / kModShift; 0 for none.
    int shortcut = 0;
    int state = 0;   // kMenuSeparator | kMenuTicked | kMenuDisabled
    int image = -1;  // -1 = no image
    // True once a deeper record followed this one; stays a pop-up even when
    // its entries are removed later.
    bool popup = false;
    std::vector<MenuItem> children;

    bool separator() const { return (state & kMenuSeparator) != 0; }
    bool ticked() const { return (state & kMenuTicked) != 0; }
    bool disabled() const { return (state & kMenuDisabled) != 0; }
};

}  // namespace yunjian
