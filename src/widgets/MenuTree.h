// 菜单树 (menu tree): a menu read from a menu definition text, before any
// window builds it, and the changes the program makes to it by command
// identifier (check marks, greying, captions, the recent-file items).
//
// Definition text: LF-separated lines; line 1 is the format version "1" or
// "2"; then records of 11 lines (version 1) or 12 lines (version 2): level,
// caption, name, id, tip, key name, Ctrl, Shift, separator, ticked, disabled
// and, in version 2, image. Lines after the last whole record are ignored.
#pragma once

#include "widgets/MenuItem.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yunjian {

class MenuTree {
public:
    // Nesting deeper than this makes a definition invalid: a menu that deep
    // is unusable, and the limit keeps reading and building bounded.
    static constexpr int kMaxDepth = 32;

    // Reads a definition text. Any broken rule makes the whole text invalid:
    // the result is empty and reason (when given) says which record broke
    // which rule.
    static std::optional<MenuTree> read(std::u16string_view text, std::string* reason = nullptr);

    int version() const { return version_; }
    // Level-0 records in record order: pop-up 0 first.
    const std::vector<MenuItem>& topRow() const { return topRow_; }

    // The first item in record order with this command identifier; separators
    // (identifier 0) are never found.
    const MenuItem* find(int id) const;
    MenuItem* find(int id);

    // State flags by command identifier; false when no item has the id.
    bool setState(int id, int flags);
    bool clearState(int id, int flags);
    bool hasState(int id, int flag) const;
    bool isTicked(int id) const { return hasState(id, kMenuTicked); }

    bool setCaption(int id, std::u16string caption);
    // Appends item as the last entry of the pop-up popupId.
    bool appendItem(int popupId, MenuItem item);
    // Removes the first item with this id, with any entries below it.
    bool removeItem(int id);

private:
    int version_ = 2;
    std::vector<MenuItem> topRow_;
};

// Writes items as a definition text of the given version (1 or 2). Each item
// is one record at its own level; children are not visited. Alt has no line
// in the format and is dropped; version 1 drops the image.
std::u16string writeMenuDefinition(const std::vector<MenuItem>& records, int version);

}  // namespace yunjian
