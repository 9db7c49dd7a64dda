/*
 * Keeps the folder tree as a flat vector of rows in display order, where each row's level gives
 * its depth and parentRowOf, firstChildOf, nextSiblingOf and subtreeEndOf recover the structure.
 * buildTree lays out the fixed roots from the places source and the favourites from the
 * configuration. A folder with visible sub-folders gets a placeholder child, which expandRow
 * replaces with a real listing the first time it is needed. currentRow_ is an index into rows_, so
 * every insertion and removal must shift or reset it. Favourites live in the configuration as
 * id-prefixed name and path keys, and favouritePaths_ caches each id's path.
 */
#include "folderchooser/FolderTree.h"

#include "instances/DroppedPathExpansion.h"
#include "platform/FileSystem.h"
#include "platform/TickCount.h"
#include "settings/QiYunPeiZhiLei.h"
#include "textio/Paths.h"
#include "util/Utf.h"

#include <cerrno>
#include <ctime>
#include <random>

namespace yunjian {
namespace {

std::u16string decimal(std::int64_t value) {
    // std::to_string yields ASCII digits, so widening each char gives valid UTF-16.
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// The decimal number at the start of a favourite's key; 0 when there is none.
std::int64_t leadingNumber(std::u16string_view key) {
    std::int64_t value = 0;
    // Reads at most 18 digits, so the value stays below 10^18 and cannot overflow int64;
    // "1700000000abc" gives 1700000000.
    for (size_t i = 0; i < key.size() && i < 18 && key[i] >= u'0' && key[i] <= u'9'; ++i)
        value = value * 10 + (key[i] - u'0');
    return value;
}

bool startsWith(std::u16string_view text, std::u16string_view prefix) {
    // An empty prefix never matches, so an unknown desktop or documents folder claims no path.
    return !prefix.empty() && text.substr(0, prefix.size()) == prefix;
}

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string trimmed(std::u16string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return std::u16string(text.substr(begin, end - begin));
}

bool isFolderPath(std::u16string_view path) {
    return FolderTree::realPathExists(path) && pathStatus(path).kind == PathKind::Folder;
}

}  // namespace

// Names that begin with "." are skipped, and a folder that cannot be listed counts as having no
// sub-folders; the result decides whether a row gets a placeholder.
bool hasVisibleSubFolder(std::u16string_view folder) {
    if (!FolderTree::realPathExists(folder)) return false;
    const std::string base = nativePath(withFolderSlash(folder));
    std::vector<std::string> names;
    if (listFolder(base, names) != 0) return false;
    for (const std::string& name : names) {
        if (name.empty() || name.front() == '.') continue;
        FileInfo info;
        if (queryPath(base + name, info) == 0 && info.isFolder) return true;
    }
    return false;
}

// The generator is seeded once, from the tick count, on the first call. Two 15-bit draws are
// combined and reduced mod 900, then 100 is added, which gives 100–999; r1 = 1 and r2 = 2 give
// 65538 % 900 = 738, so 838.
int newFolderNumber() {
    static std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(tickCountMillis()));
    const std::uint32_t r1 = generator() & 0x7FFF;
    const std::uint32_t r2 = generator() & 0x7FFF;
    return static_cast<int>(((r1 << 16) | (r2 & 0xFFFF)) % 900) + 100;
}

FolderTree::FolderTree(QiYunPeiZhiLei& config, PlacesSource places, Clock now)
    : config_(config), placesSource_(std::move(places)), now_(std::move(now)) {}

std::int64_t FolderTree::nowSeconds() const {
    // Without an injected clock, wall-clock seconds are used.
    return now_ ? now_() : static_cast<std::int64_t>(std::time(nullptr));
}

bool FolderTree::realPathExists(std::u16string_view path) {
    // A relative path never counts as existing.
    return isAbsolutePath(path, kPosixPathStyle) && pathExists(path);
}

int FolderTree::addRow(FolderTreeRow row) {
    rows_.push_back(std::move(row));
    return rowCount() - 1;
}

void FolderTree::addPlaceholderIfFolders(std::u16string_view path, int level) {
    if (hasVisibleSubFolder(path)) rows_.push_back(placeholderRow(level));
}

// Drops the current row and all rows, then adds, in order: desktop, documents, computer with its
// volumes, the system root with its nine folders, and favourites.
void FolderTree::buildTree() {
    currentRow_ = -1;
    rows_.clear();
    favouritePaths_.clear();
    places_ = placesSource_ ? placesSource_() : FolderPlaces{};
    built_ = true;

    addRow({u"桌面", kTreeIconDesktop, kTreeIconNone, 0});
    addPlaceholderIfFolders(places_.desktop, 1);
    addRow({u"我的文档", kTreeIconDocuments, kTreeIconNone, 0});
    addPlaceholderIfFolders(places_.documents, 1);

    FolderTreeRow computer{u"我的电脑", kTreeIconComputer, kTreeIconNone, 0};
    // An expanded value of 2 marks an open row, as toggleRow reads it; the computer row starts
    // open.
    computer.expanded = 2;
    addRow(std::move(computer));
    for (size_t i = 0; i < places_.volumes.size(); ++i) {
        const VolumePlace& volume = places_.volumes[i];
        addRow({volumeRowText(volume), volume.holdsRoot ? kTreeIconRootDrive : kTreeIconDrive, kTreeIconNone, 1,
                static_cast<std::int64_t>(i)});
        addPlaceholderIfFolders(volume.mountPoint, 2);
    }

    addRow({u"系统夹", kTreeIconSystemRoot, kTreeIconNone, 0});
    for (size_t i = 0; i < places_.systemFolders.size(); ++i) {
        addRow({std::u16string(kSystemFolderCaptions[i]), kTreeIconListed, kTreeIconNone, 1,
                static_cast<std::int64_t>(i)});
        addPlaceholderIfFolders(places_.systemFolders[i], 2);
    }

    addRow({u"收藏夹", kTreeIconFavouritesRoot, kTreeIconNone, 0});
    config_.currentSection = std::u16string(kFavouritesSection);
    std::vector<std::u16string> keys;
    config_.ListKeys(keys, kFavouriteNameSuffix, {}, kFavouritesSection);
    // When no favourite keys are listed, one favourite is seeded, with an id taken from the
    // current seconds.
    if (keys.empty()) {
        // A fresh configuration starts with the program's own folder.
        const std::u16string id = decimal(nowSeconds());
        config_.WriteText(id + std::u16string(kFavouriteNameSuffix), kDefaultFavouriteName);
        config_.WriteText(id + std::u16string(kFavouritePathSuffix), places_.programFolder);
        keys.push_back(id + std::u16string(kFavouriteNameSuffix));
    }
    for (const std::u16string& key : keys) {
        // The key's leading digits give the id; the id names the path key and is stored in the
        // row's data.
        const std::int64_t id = leadingNumber(key);
        addRow({config_.ReadText(key), kTreeIconListed, kTreeIconNone, 1, id});
        const std::u16string path = config_.ReadText(decimal(id) + std::u16string(kFavouritePathSuffix));
        favouritePaths_[id] = path;
        addPlaceholderIfFolders(path, 2);
    }
}

// Returns the first level-0 row with this icon, or -1 when there is none.
int FolderTree::rootRow(int icon) const {
    for (int i = 0; i < rowCount(); ++i)
        if (rows_[static_cast<size_t>(i)].level == 0 && rows_[static_cast<size_t>(i)].icon == icon) return i;
    return -1;
}

int FolderTree::favouritesRoot() const { return rootRow(kTreeIconFavouritesRoot); }

TreeRowKind FolderTree::kindOf(int index) const {
    if (!validRow(index)) return TreeRowKind::None;
    const FolderTreeRow& r = row(index);
    if (r.isPlaceholder()) return TreeRowKind::Placeholder;
    switch (r.icon) {
    case kTreeIconDesktop: return TreeRowKind::Desktop;
    case kTreeIconDocuments: return TreeRowKind::Documents;
    case kTreeIconComputer: return TreeRowKind::Computer;
    case kTreeIconRootDrive:
    case kTreeIconDrive: return TreeRowKind::Volume;
    case kTreeIconSystemRoot: return TreeRowKind::SystemRoot;
    case kTreeIconFavouritesRoot: return TreeRowKind::FavouritesRoot;
    case kTreeIconFolder:
    case kTreeIconFolderSecond: return TreeRowKind::Folder;
    // System folders and favourites share the listed icon, so the parent row decides which kind
    // the row is.
    case kTreeIconListed: {
        const int parent = parentRowOf(rows_, index);
        if (parent < 0) return TreeRowKind::None;
        if (row(parent).icon == kTreeIconSystemRoot) return TreeRowKind::SystemFolder;
        if (row(parent).icon == kTreeIconFavouritesRoot) return TreeRowKind::Favourite;
        return TreeRowKind::None;
    }
    default: return TreeRowKind::None;
    }
}

std::u16string FolderTree::pathOfRow(int index) const {
    // An index of -1 stands for the current row.
    if (index == -1) index = currentRow_;
    if (!validRow(index)) return {};
    const FolderTreeRow& r = row(index);
    switch (kindOf(index)) {
    case TreeRowKind::Desktop: return places_.desktop;
    case TreeRowKind::Documents: return places_.documents;
    case TreeRowKind::Computer:
    case TreeRowKind::SystemRoot:
    // Root rows return their caption rather than a path; the Folder case rejects that caption
    // because it is not absolute.
    case TreeRowKind::FavouritesRoot: return r.text;
    case TreeRowKind::Volume:
        if (r.data < 0 || r.data >= static_cast<std::int64_t>(places_.volumes.size())) return {};
        return places_.volumes[static_cast<size_t>(r.data)].mountPoint;
    case TreeRowKind::SystemFolder:
        if (r.data < 0 || r.data >= static_cast<std::int64_t>(places_.systemFolders.size())) return {};
        return places_.systemFolders[static_cast<size_t>(r.data)];
    case TreeRowKind::Favourite: {
        const auto found = favouritePaths_.find(r.data);
        return found == favouritePaths_.end() ? std::u16string() : withFolderSlash(found->second);
    }
    case TreeRowKind::Folder: {
        // The nearest ancestor that is no folder row gives the base; the
        // folder names from there down follow, each with its "/".
        std::vector<int> chain{index};
        int above = parentRowOf(rows_, index);
        while (above >= 0 && row(above).isFolder()) {
            chain.push_back(above);
            above = parentRowOf(rows_, above);
        }
        if (above < 0) return {};
        std::u16string path = pathOfRow(above);
        if (!isAbsolutePath(path, kPosixPathStyle)) return {};
        // Example: a volume at "/mnt/d/" with the chain "a", "b" gives "/mnt/d/a/b/".
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) path += row(*it).text + u"/";
        return path;
    }
    case TreeRowKind::Placeholder:
    case TreeRowKind::None: break;
    }
    return {};
}

void FolderTree::replaceChildren(int index, std::vector<FolderTreeRow> block) {
    // Example: for index 5 whose children are rows 6–9 (so end is 10), a block of 2 rows gives
    // change −2; a current row of 12 becomes 10, and a current row of 7 becomes 5.
    const int begin = index + 1;
    const int end = subtreeEndOf(rows_, index);
    const int change = static_cast<int>(block.size()) - (end - begin);
    rows_.erase(rows_.begin() + begin, rows_.begin() + end);
    rows_.insert(rows_.begin() + begin, std::make_move_iterator(block.begin()), std::make_move_iterator(block.end()));
    // The current row stays on the same folder; one among the replaced
    // rows is gone, and the listed folder takes its place.
    if (currentRow_ >= end) currentRow_ += change;
    else if (currentRow_ >= begin) currentRow_ = index;
}

bool FolderTree::expandRow(int index, bool always) {
    if (!validRow(index)) return false;
    // Without `always`, only a row whose first child is a placeholder, meaning it has not been
    // listed yet, gets expanded; with `always`, the row is listed again.
    if (!always) {
        const int child = firstChildOf(rows_, index);
        if (child < 0 || !row(child).isPlaceholder()) return false;
    }
    const std::u16string path = pathOfRow(index);
    if (!isFolderPath(path)) return false;
    std::vector<std::u16string> entries;
    listFolderEntries(path, u"*", entries, true);
    const int level = row(index).level;
    std::vector<FolderTreeRow> block;
    for (const std::u16string& entry : entries) {
        block.push_back({fileNameOf(entry, kPosixPathStyle), kTreeIconFolder, kTreeIconFolderSecond, level + 1});
        // The placeholder at level + 2 sits under the entry row pushed just before it.
        if (hasVisibleSubFolder(entry)) block.push_back(placeholderRow(level + 2));
    }
    replaceChildren(index, std::move(block));
    // The index stays valid, because replaceChildren changes only the rows after it.
    rows_[static_cast<size_t>(index)].expanded = 2;
    return true;
}

void FolderTree::toggleRow(int index) {
    if (!validRow(index)) return;
    FolderTreeRow& r = rows_[static_cast<size_t>(index)];
    if (r.expanded == 2) {
        // Collapsing keeps the child rows in place and changes only the flag.
        r.expanded = 0;
        // A hidden current row hands the selection to the row that hid it.
        if (currentRow_ > index && currentRow_ < subtreeEndOf(rows_, index)) currentRow_ = index;
        return;
    }
    const int child = firstChildOf(rows_, index);
    if (child < 0) return;
    // The first expansion lists the folder; later ones just show the rows already there.
    if (row(child).isPlaceholder()) expandRow(index, false);
    else r.expanded = 2;
}

// Returns the root row where the walk down the path starts, and sets rest to the part of the path
// below that root.
int FolderTree::startRowFor(const std::u16string& path, std::u16string& rest) const {
    // Names on this system are case-sensitive: "/home/u/desktop" is not the
    // desktop folder "/home/u/Desktop", so the comparison is exact.
    const std::u16string desktop = withFolderSlash(places_.desktop);
    const std::u16string documents = withFolderSlash(places_.documents);
    if (startsWith(path, desktop)) {
        rest = path.substr(desktop.size());
        return rootRow(kTreeIconDesktop);
    }
    if (startsWith(path, documents)) {
        rest = path.substr(documents.size());
        return rootRow(kTreeIconDocuments);
    }
    // The volume mounted deepest on the way holds the path.
    int best = -1;
    size_t bestLength = 0;
    // The longest mount prefix wins: "/" and "/home/" both prefix "/home/u/", and the "/home/"
    // volume row is chosen.
    for (int i = 0; i < rowCount(); ++i) {
        if (kindOf(i) != TreeRowKind::Volume) continue;
        const std::u16string mount = pathOfRow(i);
        if (startsWith(path, mount) && mount.size() > bestLength) {
            best = i;
            bestLength = mount.size();
        }
    }
    if (best >= 0) rest = path.substr(bestLength);
    return best;
}

bool FolderTree::goToPathOnce(std::u16string_view given) {
    std::u16string path(given);
    if (!realPathExists(path)) {
        // Text that does not exist as given is tried again without leading and trailing blanks and
        // tabs.
        path = trimmed(given);
        if (!realPathExists(path)) return false;
    }
    // "." and ".." are resolved by the text, as the user reads them.
    path = withFolderSlash(absolutePath(path, {}, kPosixPathStyle));
    std::u16string rest;
    int at = startRowFor(path, rest);
    if (at < 0) return false;
    // Opens every ancestor of the start row so that it is visible.
    for (int above = parentRowOf(rows_, at); above >= 0; above = parentRowOf(rows_, above))
        rows_[static_cast<size_t>(above)].expanded = 2;

    size_t begin = 0;
    // Splits rest on "/" and skips empty pieces, such as the one after the trailing slash; begin
    // passes the size once the last piece has been read.
    while (begin <= rest.size()) {
        size_t end = rest.find(u'/', begin);
        if (end == std::u16string::npos) end = rest.size();
        const std::u16string_view piece = std::u16string_view(rest).substr(begin, end - begin);
        begin = end + 1;
        if (piece.empty()) continue;
        const int first = firstChildOf(rows_, at);
        // Lists a folder that has not been listed yet before looking for the piece in it.
        if (first >= 0 && row(first).isPlaceholder()) expandRow(at, false);
        if (hasChildRows(rows_, at)) rows_[static_cast<size_t>(at)].expanded = 2;
        int child = firstChildOf(rows_, at);
        while (child >= 0 && row(child).text != piece) child = nextSiblingOf(rows_, child);
        // When no child has the exact name, the walk fails and currentRow_ is left unchanged.
        if (child < 0) return false;
        at = child;
    }
    currentRow_ = at;
    return true;
}

bool FolderTree::goToPath(std::u16string_view path) {
    // The tree is built on first use, and rebuilt for a second try only when the path exists.
    if (!built_) buildTree();
    if (goToPathOnce(path)) return true;
    // A folder made since its parent was listed, for one: a fresh tree
    // lists it.
    if (!realPathExists(path) && !realPathExists(trimmed(path))) return false;
    buildTree();
    return goToPathOnce(path);
}

bool FolderTree::beginRename(int index, std::u16string& textToEdit) const {
    switch (kindOf(index)) {
    case TreeRowKind::Folder:
    // Folders and favourites edit their caption and volumes their label; every other kind cannot
    // be renamed.
    case TreeRowKind::Favourite: textToEdit = row(index).text; return true;
    case TreeRowKind::Volume: {
        const std::int64_t i = row(index).data;
        textToEdit = i >= 0 && i < static_cast<std::int64_t>(places_.volumes.size())
                         ? places_.volumes[static_cast<size_t>(i)].label
                         : std::u16string();
        return true;
    }
    default: return false;
    }
}

RenameOutcome FolderTree::endRename(int index, std::u16string_view newText) {
    const TreeRowKind kind = kindOf(index);
    if (kind == TreeRowKind::Folder) {
        const std::u16string& old = row(index).text;
        // An empty or unchanged name returns the default outcome and renames nothing.
        if (newText.empty() || newText == old) return {};
        // A name, not a path: a "/" would move the folder elsewhere.
        if (newText.find(u'/') != std::u16string_view::npos || newText.find(u'\0') != std::u16string_view::npos ||
            newText == u"." || newText == u"..")
            return {false, EINVAL};
        // Dropping the trailing "/" lets folderOf give the parent folder.
        const std::u16string from = withoutTrailingSeparator(pathOfRow(index), kPosixPathStyle);
        if (from.empty()) return {false, ENOENT};
        const std::u16string to = folderOf(from, kPosixPathStyle) + u"/" + std::u16string(newText);
        // Never over an existing entry, not even an empty folder.
        if (const int error = renameNoReplace(nativePath(from), nativePath(to))) return {false, error};
        // Only this row's text changes; the paths of its descendants follow, because pathOfRow
        // builds them from row texts.
        rows_[static_cast<size_t>(index)].text = std::u16string(newText);
        return {true, 0};
    }
    if (kind == TreeRowKind::Favourite) {
        if (newText.empty() || newText == row(index).text) return {};
        config_.currentSection = std::u16string(kFavouritesSection);
        // Renaming a favourite rewrites only its name key; its path key is left as it was.
        config_.WriteText(decimal(row(index).data) + std::u16string(kFavouriteNameSuffix), newText);
        rows_[static_cast<size_t>(index)].text = std::u16string(newText);
        return {true, 0};
    }
    // Volume labels stay as they are: relabelling needs the administrator.
    return {};
}

std::u16string FolderTree::newFolderName(std::int64_t seconds, int number) {
    // Seconds 1700000000 and number 838 give "新文件夹1700000000838".
    return u"新文件夹" + decimal(seconds) + decimal(number);
}

FolderTree::NewFolder FolderTree::createSubFolder() {
    NewFolder result;
    const std::u16string base = currentPath();
    if (!isFolderPath(base)) return result;
    // attempted records that the base was a real folder; error holds makeFolder's last result.
    result.attempted = true;
    std::u16string name;
    // Two folders made in one second may draw the same number.
    for (int attempt = 0; attempt < 10; ++attempt) {
        name = newFolderName(nowSeconds(), newFolderNumber());
        result.path = base + name;
        result.error = makeFolder(nativePath(result.path));
        if (result.error != EEXIST) break;
    }
    if (result.error != 0) return result;

    const int parent = currentRow_;
    const int first = firstChildOf(rows_, parent);
    // For a parent not yet listed, the listing picks up the new folder, and goToPath then finds
    // its row.
    if (first >= 0 && row(first).isPlaceholder()) {
        expandRow(parent, false);
        if (goToPath(result.path)) result.row = currentRow_;
        return result;
    }
    // Among the listed sub-folders, in the order a listing gives them.
    const std::string key = utf8FromUtf16(name);
    int at = subtreeEndOf(rows_, parent);
    for (int child = first; child >= 0; child = nextSiblingOf(rows_, child)) {
        if (utf8FromUtf16(row(child).text) > key) {
            at = child;
            break;
        }
    }
    rows_.insert(rows_.begin() + at,
                 FolderTreeRow{name, kTreeIconFolder, kTreeIconFolderSecond, row(parent).level + 1});
    rows_[static_cast<size_t>(parent)].expanded = 2;
    // currentRow_ was the parent, which lies before `at`, so no shift is needed before moving it
    // to the new row.
    currentRow_ = at;
    result.row = at;
    return result;
}

int FolderTree::addFavourite() {
    if (kindOf(currentRow_) != TreeRowKind::Folder) return -1;
    const int root = favouritesRoot();
    if (root < 0) return -1;
    config_.currentSection = std::u16string(kFavouritesSection);
    // Ids are seconds; two favourites added in one second get two ids.
    std::int64_t id = nowSeconds();
    // Steps the id past any id already cached or already holding a name key in the configuration.
    while (favouritePaths_.count(id) ||
           !config_.GetValue(kFavouritesSection, decimal(id) + std::u16string(kFavouriteNameSuffix)).empty())
        ++id;
    const std::u16string path = currentPath();
    const std::u16string text = row(currentRow_).text;
    config_.WriteText(decimal(id) + std::u16string(kFavouriteNameSuffix), text);
    config_.WriteText(decimal(id) + std::u16string(kFavouritePathSuffix), path);
    favouritePaths_[id] = path;

    // The new favourite becomes the last child of the favourites root.
    const int at = subtreeEndOf(rows_, root);
    std::vector<FolderTreeRow> added{{text, kTreeIconListed, kTreeIconNone, 1, id}};
    if (hasVisibleSubFolder(path)) added.push_back(placeholderRow(2));
    rows_.insert(rows_.begin() + at, added.begin(), added.end());
    // The current folder row moves down by the number of inserted rows when it lies after the
    // insertion point.
    if (currentRow_ >= at) currentRow_ += static_cast<int>(added.size());
    rows_[static_cast<size_t>(root)].expanded = 2;
    return at;
}

void FolderTree::removeFavourite(int index) {
    if (kindOf(index) != TreeRowKind::Favourite) return;
    const std::int64_t id = row(index).data;
    config_.currentSection = std::u16string(kFavouritesSection);
    config_.DeleteValue(kFavouritesSection, decimal(id) + std::u16string(kFavouriteNameSuffix));
    config_.DeleteValue(kFavouritesSection, decimal(id) + std::u16string(kFavouritePathSuffix));
    favouritePaths_.erase(id);
    removeRow(index);
}

void FolderTree::removeRow(int index) {
    if (!validRow(index)) return;
    const int end = subtreeEndOf(rows_, index);
    rows_.erase(rows_.begin() + index, rows_.begin() + end);
    // A current row inside the removed range is lost and becomes -1; one after it shifts up by the
    // number of removed rows.
    if (currentRow_ >= end) currentRow_ -= end - index;
    else if (currentRow_ >= index) currentRow_ = -1;
}

void FolderTree::markDescendants(int index, bool clear) {
    if (!validRow(index)) return;
    const int end = subtreeEndOf(rows_, index);
    // Marks every descendant but not the row itself; with `clear`, it unmarks them instead.
    for (int i = index + 1; i < end; ++i) rows_[static_cast<size_t>(i)].marked = !clear;
}

}  // namespace yunjian
