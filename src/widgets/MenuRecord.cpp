/*
 * Turns compact records into MenuItems and passes them to writeMenuDefinition, so menus written in
 * source go through the same writer as any other definition.
 */
#include "widgets/MenuRecord.h"

#include "widgets/KeyNames.h"
#include "widgets/MenuTree.h"

#include <vector>

namespace yunjian {

std::u16string menuDefinitionFrom(std::initializer_list<MenuRecord> records, int version) {
    std::vector<MenuItem> items;
    items.reserve(records.size());
    for (const MenuRecord& r : records) {
        MenuItem item;
        item.level = r.level;
        // A null caption makes a separator; the record's other fields are not read.
        if (!r.caption) {
            item.state = kMenuSeparator;
        } else {
            item.caption = r.caption;
            item.name = r.name;
            item.id = r.id;
            item.state = r.marks;
            // For example, key u"S" with kModCtrl gives 0x53 | 0x2000 = 0x2053.
            if (r.key) item.shortcut = keyCodeFromName(r.key) | r.modifiers;
        }
        items.push_back(std::move(item));
    }
    return writeMenuDefinition(items, version);
}

}  // namespace yunjian
