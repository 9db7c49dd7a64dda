// 目录树 (directory tree): what the directory tree box knows and does,
// without a window: its rows, the places they stand for, the lazily listed
// sub-folders, the path of a row, the way down to a path, renaming in
// place, new folders and the favourites kept in the configuration.
//
// The five roots, in order: "桌面" (desktop), "我的文档" (documents),
// "我的电脑" (the mounted volumes, shown open), "系统夹" (nine system
// folders, see FolderPlaces.h) and "收藏夹" (the favourites). A folder's
// sub-folders are listed when it is opened for the first time; until then a
// placeholder stands for them when it has at least one. Hidden folders (the
// names that begin with ".") are never listed.
//
// Every folder path ends with "/". The three virtual roots ("我的电脑",
// "系统夹", "收藏夹") have their caption as path, which names no folder.
#pragma once

#include "folderchooser/FolderPlaces.h"
#include "folderchooser/FolderTreeRows.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace yunjian {

class QiYunPeiZhiLei;

enum class TreeRowKind {
    None,  // no row
    Desktop,
    Documents,
    Computer,
    Volume,
    SystemRoot,
    SystemFolder,
    FavouritesRoot,
    Favourite,
    Folder,
    Placeholder,
};

// The configuration section of the favourites: the box's name "目录树"
// followed by "_收藏夹". A favourite's keys are its id followed by "名称"
// (the text shown) and by "路径" (the folder).
inline constexpr std::u16string_view kFavouritesSection = u"目录树_收藏夹";
inline constexpr std::u16string_view kFavouriteNameSuffix = u"名称";
inline constexpr std::u16string_view kFavouritePathSuffix = u"路径";
inline constexpr std::u16string_view kDefaultFavouriteName = u"本软件所在目录";

// How a rename in place ended.
struct RenameOutcome {
    bool keepNewText = false;  // false: the row keeps (or gets back) its old text
    int error = 0;             // the file system's error number of a refused folder rename
};

class FolderTree {
public:
    using PlacesSource = std::function<FolderPlaces()>;
    using Clock = std::function<std::int64_t()>;  // seconds since 1970-01-01 UTC

    // `places` is asked each time the tree is built; `config` keeps the
    // favourites.
    FolderTree(QiYunPeiZhiLei& config, PlacesSource places, Clock now = {});

    const std::vector<FolderTreeRow>& rows() const { return rows_; }
    const FolderTreeRow& row(int index) const { return rows_[static_cast<size_t>(index)]; }
    int rowCount() const { return static_cast<int>(rows_.size()); }
    bool validRow(int index) const { return index >= 0 && index < rowCount(); }
    int currentRow() const { return currentRow_; }
    void setCurrentRow(int index) { currentRow_ = validRow(index) ? index : -1; }
    bool built() const { return built_; }
    const FolderPlaces& places() const { return places_; }

    // Clears the rows and builds the five roots.
    void buildTree();

    TreeRowKind kindOf(int index) const;
    // The path of a row (-1: the current row); empty for an invalid index.
    std::u16string pathOfRow(int index) const;
    std::u16string currentPath() const { return pathOfRow(-1); }
    // True when the path names an existing folder or file (the virtual
    // roots' captions never do).
    static bool realPathExists(std::u16string_view path);

    // Lists the row's sub-folders from disk, replacing its children, and
    // shows them. Without `always` only a row whose first child is a
    // placeholder is listed. False when nothing was listed.
    bool expandRow(int index, bool always);
    // Shows or hides a row's children, listing them first when needed.
    void toggleRow(int index);

    // Opens the branches down to the path and makes it the current row.
    // When that fails for a path that exists, the tree is built again and
    // the way tried once more.
    bool goToPath(std::u16string_view path);

    // Renaming in place. beginRename says whether the row may be renamed
    // and gives the text to edit (a volume's label alone); endRename takes
    // the edited text and applies it: a folder is renamed on disk, never
    // over an existing entry and never to a name with "/"; a favourite's
    // name is stored; a volume's label is not changed on this system.
    bool beginRename(int index, std::u16string& textToEdit) const;
    RenameOutcome endRename(int index, std::u16string_view newText);

    // New folder below the current row. newFolderName is "新文件夹" + the
    // seconds + a number from 100 to 999.
    static std::u16string newFolderName(std::int64_t seconds, int number);
    struct NewFolder {
        bool attempted = false;  // false: the current path is no folder
        int error = 0;
        std::u16string path;     // the folder made, or tried
        int row = -1;            // its row once made
    };
    NewFolder createSubFolder();

    // Favourites.
    int favouritesRoot() const;
    // Adds the current row as a favourite; the new row, or -1.
    int addFavourite();
    // Forgets the favourite of that row: its keys and its row.
    void removeFavourite(int index);
    const std::map<std::int64_t, std::u16string>& favouritePaths() const { return favouritePaths_; }

    // Removes a row with its descendants (a deleted folder).
    void removeRow(int index);
    // Marks (or with `clear` unmarks) the loaded descendants of the row.
    void markDescendants(int index, bool clear);

private:
    int addRow(FolderTreeRow row);
    void addPlaceholderIfFolders(std::u16string_view path, int level);
    void replaceChildren(int index, std::vector<FolderTreeRow> block);
    bool goToPathOnce(std::u16string_view path);
    int startRowFor(const std::u16string& path, std::u16string& rest) const;
    int rootRow(int icon) const;
    std::int64_t nowSeconds() const;

    QiYunPeiZhiLei& config_;
    PlacesSource placesSource_;
    Clock now_;
    FolderPlaces places_;
    std::vector<FolderTreeRow> rows_;
    std::map<std::int64_t, std::u16string> favouritePaths_;
    int currentRow_ = -1;
    bool built_ = false;
};

// True when the folder has at least one sub-folder that is not hidden.
bool hasVisibleSubFolder(std::u16string_view folder);

// A number from 100 to 999 from the process's generator, seeded once from
// the millisecond clock.
int newFolderNumber();

}  // namespace yunjian
