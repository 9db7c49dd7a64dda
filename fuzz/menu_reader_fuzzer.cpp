// Reading a menu definition text of arbitrary content.
//
// Input: byte 0 bit 0 set takes the rest as UTF-16LE units, clear reads it
// as UTF-8. A definition that reads must write back (record by record) to a
// text that reads to the same tree; the changes the program makes by command
// identifier are then applied to every item.

#include "FuzzSupport.h"

#include "widgets/MenuTree.h"

#include <vector>

using namespace yunjian;
using namespace yunjian::fuzz;

namespace {

// The records in definition order, each without its entries.
void flatten(const std::vector<MenuItem>& items, std::vector<MenuItem>& records, std::vector<int>& ids) {
    for (const MenuItem& item : items) {
        MenuItem record = item;
        record.children.clear();
        records.push_back(std::move(record));
        ids.push_back(item.id);
        flatten(item.children, records, ids);
    }
}

bool sameItems(const std::vector<MenuItem>& a, const std::vector<MenuItem>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const MenuItem& x = a[i];
        const MenuItem& y = b[i];
        if (x.level != y.level || x.caption != y.caption || x.name != y.name || x.id != y.id || x.tip != y.tip ||
            x.shortcut != y.shortcut || x.state != y.state || x.image != y.image || x.popup != y.popup ||
            !sameItems(x.children, y.children))
            return false;
    }
    return true;
}

std::size_t depth(const std::vector<MenuItem>& items) {
    std::size_t deepest = 0;
    for (const MenuItem& item : items) deepest = std::max(deepest, 1 + depth(item.children));
    return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    const bool asUnits = (input.byte() & 1) != 0;
    const std::u16string text = textOf(input.rest(), asUnits);

    std::string reason;
    std::optional<MenuTree> tree = MenuTree::read(text, &reason);
    if (!tree) {
        check(!reason.empty(), "a definition that does not read gives no reason");
        return 0;
    }
    check(tree->version() == 1 || tree->version() == 2, "a tree of an unknown version");
    check(depth(tree->topRow()) <= static_cast<std::size_t>(MenuTree::kMaxDepth), "a tree nested deeper than allowed");

    std::vector<MenuItem> records;
    std::vector<int> ids;
    flatten(tree->topRow(), records, ids);
    const std::u16string written = writeMenuDefinition(records, tree->version());
    std::optional<MenuTree> again = MenuTree::read(written, &reason);
    if (!again) {
        std::fprintf(stderr, "written definition does not read: %s\n", reason.c_str());
        fail("a definition written from a tree does not read");
    }
    check(again->version() == tree->version(), "a written definition reads as another version");
    check(sameItems(again->topRow(), tree->topRow()), "a written definition reads to another tree");

    // The program's changes by command identifier.
    for (int id : ids) {
        MenuItem* item = tree->find(id);
        check((item != nullptr) == (id != 0), "an item is not found by its identifier");
        if (!item) continue;
        check(item->id == id, "find gave an item with another identifier");
        tree->setState(id, kMenuTicked | kMenuDisabled);
        check(tree->isTicked(id) && tree->hasState(id, kMenuDisabled), "a state set is not there");
        tree->clearState(id, kMenuTicked);
        check(!tree->isTicked(id), "a state cleared is still there");
        tree->setCaption(id, u"&X");
        MenuItem child;
        child.caption = u"Y";
        child.id = 65535;
        check(tree->appendItem(id, child), "an item could not take an entry");
    }
    for (int id : ids) tree->removeItem(id);
    for (const MenuItem& item : tree->topRow()) check(item.id == 0, "an item is left after removing every identifier");
    return 0;
}
