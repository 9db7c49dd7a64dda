// 拖放路径展开 (dropped path expansion): turns a dropped list that may name
// folders into a list of files, after asking the user once how folders are
// to be read, and lists the entries of one folder by name patterns.
//
// On this system the hidden entries are the names that begin with "."; the
// entries of a folder are taken in the order of their names' bytes, so the
// same folder always gives the same list.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace yunjian {

// How expandDroppedPaths treats folders; the caller owns the value, which
// the whole expansion shares, so the user is asked at most once.
enum DropExpansionMode : int {
    kDropModeNotAsked = 0,
    kDropModeFolderFiles = 1,  // a folder gives the files directly in it
    kDropModeWholeTree = 2,    // ... and those of all its sub-folders
    kDropModeIgnoreFolders = 3,
};

// True when the name matches the pattern: "*" stands for any run of
// characters, "?" for one, letters A-Z match either case, and a pattern
// that ends in ".*" also matches the name without that ending ("*.*"
// matches every name, "a.*" matches "a").
bool nameMatchesPattern(std::u16string_view name, std::u16string_view pattern);

// Replaces `out` with the full paths of the entries of the folder whose
// names match one of the patterns; returns out.size(). Patterns are split at
// "|" and trimmed of blanks; empty ones are dropped. Hidden entries never
// count. foldersWanted keeps only folders (a symbolic link to a folder is
// one), otherwise only entries that are not folders. With two or more
// patterns an entry matched by several is listed once. A folder that cannot
// be listed gives nothing.
std::size_t listFolderEntries(std::u16string_view folder, std::u16string_view patterns, std::vector<std::u16string>& out,
                              bool foldersWanted);

struct DropExpansionHooks {
    // Asked when the first folder is met while the mode is not set yet:
    // returns the mode to go on with (1, 2, or 3 to ignore folders).
    std::function<int()> askMode;
    // Told each folder whose sub-folders are read next (mode 2).
    std::function<void(const std::u16string& folder)> readingSubFolders;
    // Called at each step, so that waiting events (a title being painted)
    // are handled while large trees are read.
    std::function<void()> letEventsRun;
};

// Appends to `out` the files named by `paths` and, by `mode`, the files in
// the folders among them; entries are separated by CR LF, with none before
// the first or after the last. A path that cannot be looked at (a missing
// one) is read as a folder, which gives nothing. A folder's own files come before
// those of its sub-folders, sub-folders are read depth first in name order,
// and every real folder (device and inode) is read at most once per call,
// so symbolic links that lead in a circle end. baseNamesOnly gives each file
// as its name without folder and extension.
void expandDroppedPaths(int& mode, const std::vector<std::u16string>& paths, std::u16string& out,
                        std::u16string_view pattern, bool baseNamesOnly, const DropExpansionHooks& hooks);

}  // namespace yunjian
