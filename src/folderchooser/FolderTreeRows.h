// 目录树的行 (rows of the directory tree): the tree as one flat list, each
// row followed directly by its children in order, each child by its own
// descendants. A placeholder row ("+", no icon) stands for sub-folders that
// have not been listed yet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace yunjian {

// Image-list indexes of the rows; the icon decides what kind of row it is.
enum FolderTreeIcon : int {
    kTreeIconNone = -1,
    kTreeIconFavouritesRoot = 2,
    kTreeIconListed = 3,  // a system folder or a favourite
    kTreeIconFolderSecond = 4,
    kTreeIconFolder = 5,
    kTreeIconComputer = 6,
    kTreeIconDocuments = 7,
    kTreeIconSystemRoot = 8,
    kTreeIconRootDrive = 9,  // the volume that holds "/"
    kTreeIconDrive = 10,
    kTreeIconDesktop = 11,
};

// The image list: for each index, the icon-set number and its size in
// design pixels (width, height).
struct TreeImage {
    int number;
    int width;
    int height;
};
inline constexpr TreeImage kTreeImages[] = {
    {525, 24, 24}, {526, 24, 24}, {527, 24, 22}, {528, 24, 24}, {529, 24, 24}, {524, 24, 24},
    {530, 24, 24}, {531, 24, 20}, {532, 24, 24}, {533, 22, 24}, {534, 22, 24}, {535, 24, 24},
};

struct FolderTreeRow {
    std::u16string text;
    int icon = kTreeIconNone;
    int secondIcon = kTreeIconNone;  // folder rows: kTreeIconFolderSecond
    int level = 0;
    // A system folder's index, a favourite's id or a volume's index.
    std::int64_t data = 0;
    // 2 while the row's children are shown, 0 otherwise.
    std::uint8_t expanded = 0;
    bool marked = false;

    bool isPlaceholder() const { return icon == kTreeIconNone && text == u"+"; }
    bool isFolder() const { return icon == kTreeIconFolder || icon == kTreeIconFolderSecond; }
    bool isDrive() const { return icon == kTreeIconRootDrive || icon == kTreeIconDrive; }
};

FolderTreeRow placeholderRow(int level);

// Navigation in a flat list; every index argument must be valid. -1 for
// "none".
int parentRowOf(const std::vector<FolderTreeRow>& rows, int row);
int firstChildOf(const std::vector<FolderTreeRow>& rows, int row);
int nextSiblingOf(const std::vector<FolderTreeRow>& rows, int row);
// The index after the row's last descendant.
int subtreeEndOf(const std::vector<FolderTreeRow>& rows, int row);
bool hasChildRows(const std::vector<FolderTreeRow>& rows, int row);

// The rows the list shows, in order: no placeholders, and nothing below a
// row whose children are hidden.
std::vector<int> visibleRows(const std::vector<FolderTreeRow>& rows);

}  // namespace yunjian
