/*
 * Works out the tree's shape from the rows' levels alone: a row's parent is the nearest earlier
 * row with a smaller level, and its subtree is the run of following rows with a greater level, so
 * each lookup is a linear scan.
 */
#include "folderchooser/FolderTreeRows.h"

#include <climits>

namespace yunjian {

FolderTreeRow placeholderRow(int level) {
    return FolderTreeRow{std::u16string(u"+"), kTreeIconNone, kTreeIconNone, level};
}

int parentRowOf(const std::vector<FolderTreeRow>& rows, int row) {
    // Scans backwards, so levels 0,1,2,1 give row 3 the parent 0; a level-0 row finds nothing and
    // gets -1.
    const int level = rows[static_cast<size_t>(row)].level;
    for (int i = row - 1; i >= 0; --i)
        if (rows[static_cast<size_t>(i)].level < level) return i;
    return -1;
}

int firstChildOf(const std::vector<FolderTreeRow>& rows, int row) {
    const size_t next = static_cast<size_t>(row) + 1;
    // Only the very next row can be a first child, and only when it is exactly one level deeper.
    if (next < rows.size() && rows[next].level == rows[static_cast<size_t>(row)].level + 1)
        return static_cast<int>(next);
    return -1;
}

int nextSiblingOf(const std::vector<FolderTreeRow>& rows, int row) {
    const int end = subtreeEndOf(rows, row);
    // A lower level at the subtree's end means the row was its parent's last child.
    if (end < static_cast<int>(rows.size()) &&
        rows[static_cast<size_t>(end)].level == rows[static_cast<size_t>(row)].level)
        return end;
    return -1;
}

int subtreeEndOf(const std::vector<FolderTreeRow>& rows, int row) {
    const int level = rows[static_cast<size_t>(row)].level;
    int i = row + 1;
    while (i < static_cast<int>(rows.size()) && rows[static_cast<size_t>(i)].level > level) ++i;
    return i;
}

bool hasChildRows(const std::vector<FolderTreeRow>& rows, int row) { return firstChildOf(rows, row) >= 0; }

std::vector<int> visibleRows(const std::vector<FolderTreeRow>& rows) {
    std::vector<int> shown;
    // Level of the last collapsed row with children; deeper rows are skipped until a row at or
    // above that level resets it, so levels 0 (collapsed),1,1,0 show rows 0 and 3.
    int hiddenBelow = INT_MAX;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const FolderTreeRow& row = rows[static_cast<size_t>(i)];
        if (row.level > hiddenBelow) continue;
        hiddenBelow = INT_MAX;
        if (row.isPlaceholder()) continue;
        shown.push_back(i);
        if (row.expanded != 2 && hasChildRows(rows, i)) hiddenBelow = row.level;
    }
    return shown;
}

}  // namespace yunjian
