/*
 * Parses a definition text in three steps. It splits the text into lines and checks the version,
 * reads each fixed-size record into a flat list while validating its fields, then links each
 * record to its parent by level and moves the list into a tree. Every edit finds its item by
 * command identifier through a depth-first search in record order. writeMenuDefinition goes the
 * other way, writing one record per item.
 */
#include "widgets/MenuTree.h"

#include "util/DecimalField.h"
#include "widgets/KeyNames.h"
#include "util/TextUtil.h"

#include <algorithm>

namespace yunjian {

namespace {

// Always returns at least one line, even for empty text, so read can look at lines[0] without a
// size check. A trailing LF gives a final empty line.
std::vector<std::u16string_view> splitLines(std::u16string_view text) {
    std::vector<std::u16string_view> lines;
    size_t start = 0;
    for (;;) {
        const size_t lf = text.find(u'\n', start);
        if (lf == std::u16string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, lf - start));
        start = lf + 1;
    }
}

// Accepts exactly "1" or "0". Anything else, such as " 1" or "true", fails and leaves out
// unchanged.
bool readBool(std::u16string_view s, bool& out) {
    if (s == u"1") out = true;
    else if (s == u"0") out = false;
    else return false;
    return true;
}

// Searches depth-first, checking a parent before its entries, so the first match is the first item
// in record order.
MenuItem* findIn(std::vector<MenuItem>& items, int id) {
    for (MenuItem& item : items) {
        if (item.id == id) return &item;
        if (MenuItem* inner = findIn(item.children, id)) return inner;
    }
    return nullptr;
}

// Returns straight after erase, so the invalidated iterator is never advanced; the erased item's
// children are removed with it.
bool removeFrom(std::vector<MenuItem>& items, int id) {
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (it->id == id) {
            items.erase(it);
            return true;
        }
        if (removeFrom(it->children, id)) return true;
    }
    return false;
}

// Lets read record the reason and fail in one statement. Records are numbered from 1 in the
// message, so r = 0 gives "record 1: ...".
struct Failure {
    std::string* reason;
    std::nullopt_t operator()(size_t record, const char* what) const {
        if (reason) *reason = "record " + std::to_string(record + 1) + ": " + what;
        return std::nullopt;
    }
};

}  // namespace

std::optional<MenuTree> MenuTree::read(std::u16string_view text, std::string* reason) {
    const std::vector<std::u16string_view> lines = splitLines(text);
    int version = 0;
    if (!readDecimalField(lines[0], version) || (version != 1 && version != 2)) {
        if (reason) *reason = "the first line is not the format version 1 or 2";
        return std::nullopt;
    }
    const size_t perRecord = version == 1 ? 11 : 12;
    // Integer division drops a partial record; for example, 23 lines in version 1 give (23 - 1) /
    // 11 = 2 records.
    const size_t recordCount = (lines.size() - 1) / perRecord;
    const Failure fail{reason};

    std::vector<MenuItem> flat;
    flat.reserve(recordCount);
    for (size_t r = 0; r < recordCount; ++r) {
        // f points at the first of this record's lines; f[0]..f[10] (or f[11]) follow the field
        // order of the format.
        const std::u16string_view* f = &lines[1 + r * perRecord];
        MenuItem item;
        if (!readDecimalField(f[0], item.level) || item.level < 0)
            return fail(r, "the level is not a number of 0 or more");
        item.caption = f[1];
        item.name = f[2];
        if (!readDecimalField(f[3], item.id) || item.id < 0 || item.id > 65535)
            return fail(r, "the id is not a number from 0 to 65535");
        item.tip = f[4];
        int keyCode = 0;
        // An empty key line means no shortcut, but a non-empty name missing from the table rejects
        // the record.
        if (!f[5].empty()) {
            keyCode = keyCodeFromName(f[5]);
            if (keyCode == 0) return fail(r, "the key name is not in the key-name table");
        }
        bool ctrl = false, shift = false, separator = false, ticked = false, disabled = false;
        if (!readBool(f[6], ctrl) || !readBool(f[7], shift) || !readBool(f[8], separator) ||
            !readBool(f[9], ticked) || !readBool(f[10], disabled))
            return fail(r, "a flag line is not 0 or 1");
        if (version == 2) {
            if (!readDecimalField(f[11], item.image) || item.image < -1)
                return fail(r, "the image is not a number of -1 or more");
        }
        // Only separators may have an empty caption or id 0.
        if (!separator && (item.caption.empty() || item.id == 0))
            return fail(r, "an item that is not a separator needs a caption and an id");
        item.state = (separator ? kMenuSeparator : 0) | (ticked ? kMenuTicked : 0) |
                     (disabled ? kMenuDisabled : 0);
        // A separator line has no shortcut, whatever its key lines say.
        if (!separator && keyCode != 0)
            item.shortcut = keyCode | (ctrl ? kModCtrl : 0) | (shift ? kModShift : 0);
        flat.push_back(std::move(item));
    }

    // Each record hangs below the nearest earlier record of a lower level, or
    // in the top row when there is none.
    std::vector<int> parent(flat.size(), -1);
    std::vector<int> depth(flat.size(), 0);
    std::vector<int> open;
    // open holds the chain of records that can still take children. Popping every open record of
    // equal or higher level leaves the nearest earlier lower-level record on top. For example,
    // with levels 0,1,1,2,0, records 1 and 2 hang under record 0, record 3 hangs under record 2,
    // and record 4 goes to the top row.
    for (size_t r = 0; r < flat.size(); ++r) {
        while (!open.empty() && flat[static_cast<size_t>(open.back())].level >= flat[r].level) open.pop_back();
        if (!open.empty()) {
            parent[r] = open.back();
            depth[r] = depth[static_cast<size_t>(open.back())] + 1;
            // Depth counts from 0 in the top row, so at most 32 levels (depths 0..31) are
            // accepted.
            if (depth[r] >= kMaxDepth) return fail(r, "the menu is nested too deeply");
            // Any record that has a deeper record below it becomes a pop-up, even when that record
            // is a separator.
            flat[static_cast<size_t>(open.back())].popup = true;
        }
        open.push_back(static_cast<int>(r));
    }
    // Walking backwards, every record's children are in place (in reverse
    // order) before the record itself moves into its parent's list.
    MenuTree tree;
    tree.version_ = version;
    // Children always follow their parent in the flat list, so walking backwards finishes every
    // child before its parent moves. Each children list is therefore filled back to front and
    // reversed once.
    for (size_t r = flat.size(); r-- > 0;) {
        std::reverse(flat[r].children.begin(), flat[r].children.end());
        std::vector<MenuItem>& siblings =
            parent[r] < 0 ? tree.topRow_ : flat[static_cast<size_t>(parent[r])].children;
        siblings.push_back(std::move(flat[r]));
    }
    // The top row was also filled back to front.
    std::reverse(tree.topRow_.begin(), tree.topRow_.end());
    return tree;
}

const MenuItem* MenuTree::find(int id) const {
    return const_cast<MenuTree*>(this)->find(id);
}

MenuItem* MenuTree::find(int id) {
    // Id 0 belongs to separators, which must never be found, so it is refused before searching.
    if (id == 0) return nullptr;
    return findIn(topRow_, id);
}

bool MenuTree::setState(int id, int flags) {
    MenuItem* item = find(id);
    if (!item) return false;
    // Adds the given bits and keeps the others; clearState removes only the bits it is given.
    item->state |= flags;
    return true;
}

bool MenuTree::clearState(int id, int flags) {
    MenuItem* item = find(id);
    if (!item) return false;
    item->state &= ~flags;
    return true;
}

bool MenuTree::hasState(int id, int flag) const {
    const MenuItem* item = find(id);
    // Every bit of flag must be set, so passing combined flags asks for all of them at once.
    return item && (item->state & flag) == flag;
}

bool MenuTree::setCaption(int id, std::u16string caption) {
    MenuItem* item = find(id);
    if (!item) return false;
    item->caption = std::move(caption);
    return true;
}

bool MenuTree::appendItem(int popupId, MenuItem item) {
    MenuItem* popup = find(popupId);
    if (!popup) return false;
    // The level follows the pop-up, so a later write puts the item one level below it. The pop-up
    // is marked as one even if it had no entries before.
    item.level = popup->level + 1;
    popup->popup = true;
    popup->children.push_back(std::move(item));
    return true;
}

bool MenuTree::removeItem(int id) {
    if (id == 0) return false;
    return removeFrom(topRow_, id);
}

std::u16string writeMenuDefinition(const std::vector<MenuItem>& records, int version) {
    // Numbers are written in ASCII decimal and flags as "1" or "0", the forms read accepts.
    const auto number = [](int n) { return u16FromAscii(std::to_string(n)); };
    const auto flag = [](bool b) { return std::u16string(b ? u"1" : u"0"); };
    std::u16string text = number(version);
    for (const MenuItem& item : records) {
        const std::u16string lines[] = {
            number(item.level), item.caption, item.name, number(item.id), item.tip,
            std::u16string(keyName(item.shortcut & 0xFF)),
            flag(item.shortcut & kModCtrl), flag(item.shortcut & kModShift),
            flag(item.separator()), flag(item.ticked()), flag(item.disabled()),
        };
        for (const std::u16string& line : lines) {
            text += u'\n';
            text += line;
        }
        // Only version 1 leaves out the image line, so each record is 11 or 12 lines, as read
        // expects.
        if (version != 1) {
            text += u'\n';
            text += number(item.image);
        }
    }
    return text;
}

}  // namespace yunjian
