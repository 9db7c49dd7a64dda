/*
 * Expands a dropped list of paths into a CR LF separated list of files, and lists a folder's
 * entries by "|"-separated wildcard patterns. expandDroppedPaths builds a short-lived Expansion
 * that walks the paths recursively. A file is appended at once. A folder first settles the mode,
 * asking only while the caller's int is still unset. It then goes through listFolderEntries, whose
 * results are fed back into the same walk. One set of device and inode pairs lives for the whole
 * call, so no real folder is read twice.
 */
#include "instances/DroppedPathExpansion.h"

#include "platform/FileSystem.h"
#include "textio/Paths.h"
#include "util/Utf.h"

#include <algorithm>
#include <set>
#include <utility>

namespace yunjian {
namespace {

// Only ASCII a-z are folded to upper case. Any other letter must match exactly, so "é" and "É"
// stay different.
char16_t foldAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// Wildcard matching that remembers only the last "*": linear in the name
// for each star, never exponential.
bool wildcardMatch(std::u16string_view name, std::u16string_view pattern) {
    std::size_t n = 0, p = 0;
    std::size_t starAt = std::u16string_view::npos, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || foldAscii(pattern[p]) == foldAscii(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            // A star first matches nothing. The code remembers where the star sits and where the
            // name stood, so a later mismatch can come back here.
            starAt = p++;
            resumeAt = n;
        } else if (starAt != std::u16string_view::npos) {
            // After a mismatch, the last star takes one more name character and matching starts
            // again just after the star. Trace of "abcd" against "*d": the star is at 0, and 'd'
            // fails against 'a', 'b' and 'c' in turn. At n=3 it matches, and p reaches 2 with
            // nothing left over.
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

// Blanks are every code up to 32 (controls and space) plus the ideographic space U+3000.
bool isBlank(char16_t c) { return c <= 32 || c == u'\u3000'; }

std::vector<std::u16string> splitPatterns(std::u16string_view patterns) {
    std::vector<std::u16string> pieces;
    std::size_t start = 0;
    // The `<=` makes an empty string, or a trailing "|", give a final empty piece, which is
    // dropped. For example, " *.txt | *.md|" gives "*.txt" and "*.md".
    while (start <= patterns.size()) {
        std::size_t end = patterns.find(u'|', start);
        if (end == std::u16string_view::npos) end = patterns.size();
        std::u16string_view piece = patterns.substr(start, end - start);
        while (!piece.empty() && isBlank(piece.front())) piece.remove_prefix(1);
        while (!piece.empty() && isBlank(piece.back())) piece.remove_suffix(1);
        if (!piece.empty()) pieces.emplace_back(piece);
        start = end + 1;
    }
    return pieces;
}

struct FolderId {
    std::uint64_t device;
    std::uint64_t inode;
    // The defaulted ordering is what lets FolderId serve as a std::set key.
    auto operator<=>(const FolderId&) const = default;
};

class Expansion {
public:
    Expansion(int& mode, std::u16string& out, std::u16string_view pattern, bool baseNamesOnly,
              const DropExpansionHooks& hooks)
        : mode_(mode), out_(out), pattern_(pattern), baseNamesOnly_(baseNamesOnly), hooks_(hooks) {}

    // Entries found inside a folder go back through this same loop. Nested folders are therefore
    // handled depth first, and they share the mode and the visited set.
    void expand(const std::vector<std::u16string>& paths) {
        if (hooks_.letEventsRun) hooks_.letEventsRun();
        for (const std::u16string& path : paths) {
            FileInfo info;
            // Only a path that can be queried and exists is known. A known non-folder goes
            // straight to the output, without the question ever being asked.
            const bool known = queryPath(nativePath(path), info) == 0 && info.exists;
            if (known && !info.isFolder) {
                appendFile(path);
                continue;
            }
            if (mode_ == kDropModeNotAsked) {
                // A missing hook, or an answer other than 1 or 2, becomes ignore-folders. The
                // answer is written through to the caller's int, so the question is not asked
                // again.
                const int answer = hooks_.askMode ? hooks_.askMode() : kDropModeIgnoreFolders;
                mode_ = (answer == kDropModeFolderFiles || answer == kDropModeWholeTree) ? answer
                                                                                          : kDropModeIgnoreFolders;
            }
            // A path that cannot be looked at is a folder that gives nothing.
            if (mode_ != kDropModeFolderFiles && mode_ != kDropModeWholeTree) continue;
            // The visited check comes after the mode check, so folders that are ignored are never
            // recorded.
            if (!known || !firstVisit(path)) continue;

            std::vector<std::u16string> entries;
            // The folder's files matching the pattern come first. In whole-tree mode its
            // sub-folders follow, listed by "*.*" (every name), and each is expanded in turn.
            // Reusing `entries` is fine because each expand call is done with it before the next
            // listing clears it.
            listFolderEntries(path, pattern_, entries, false);
            expand(entries);
            if (mode_ == kDropModeWholeTree) {
                if (hooks_.readingSubFolders) hooks_.readingSubFolders(path);
                listFolderEntries(path, u"*.*", entries, true);
                expand(entries);
            }
        }
    }

private:
    void appendFile(const std::u16string& path) {
        // A separator is added only when `out` already holds text. This includes text the caller
        // put there before the call.
        if (!out_.empty()) out_ += u"\r\n";
        out_ += baseNamesOnly_ ? baseNameOf(path) : path;
    }

    // False when this real folder was read before in this expansion. A
    // folder whose identity cannot be read is let through: listing it
    // fails the same way and gives nothing.
    bool firstVisit(const std::u16string& path) {
        FileIdentity identity;
        if (queryIdentity(nativePath(path), identity) != 0 || !identity.known) return true;
        // insert's second member is false when this device and inode pair was already recorded.
        return visited_.insert(FolderId{identity.device, identity.inode}).second;
    }

    // The members refer to the caller's objects. This works because the Expansion is a temporary
    // that lives only for one expandDroppedPaths call.
    int& mode_;
    std::u16string& out_;
    std::u16string_view pattern_;
    bool baseNamesOnly_;
    const DropExpansionHooks& hooks_;
    std::set<FolderId> visited_;
};

}  // namespace

bool nameMatchesPattern(std::u16string_view name, std::u16string_view pattern) {
    // For example, "a" fails against "a.*" because no dot follows. It then matches the shortened
    // pattern "a".
    if (wildcardMatch(name, pattern)) return true;
    // A trailing ".*" may also match nothing: "*.*" takes names without a dot.
    return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == u".*" &&
           wildcardMatch(name, pattern.substr(0, pattern.size() - 2));
}

std::size_t listFolderEntries(std::u16string_view folder, std::u16string_view patterns, std::vector<std::u16string>& out,
                              bool foldersWanted) {
    out.clear();
    std::u16string prefix(folder);
    // The prefix always ends in "/", so names are appended directly. An empty folder string
    // becomes "/".
    if (prefix.empty() || prefix.back() != u'/') prefix.push_back(u'/');
    const std::vector<std::u16string> pieces = splitPatterns(patterns);
    if (pieces.empty()) return 0;

    std::vector<std::string> names;
    if (listFolder(nativePath(prefix), names) != 0) return 0;
    // Sorting the raw bytes makes the order of entries repeatable.
    std::sort(names.begin(), names.end());

    // The entries of the wanted kind, looked at once whatever the number of
    // patterns.
    std::vector<std::u16string> candidates;
    for (const std::string& name : names) {
        // The dot test also drops "." and "..".
        if (name.empty() || name.front() == '.') continue;
        FileInfo info;
        const std::string full = nativePath(prefix) + name;
        // An entry whose query fails counts as a non-folder. It can therefore be listed when files
        // are wanted.
        const bool isFolder = queryPath(full, info) == 0 && info.exists && info.isFolder;
        if (isFolder == foldersWanted) candidates.push_back(utf16FromUtf8(name, Utf8Form::Bytes));
    }

    std::set<std::u16string> added;
    // The output is grouped by pattern, in name order within each group. With "*.txt|a*", the name
    // "a.txt" appears once, under the first pattern. A single pattern needs no set, because names
    // in one listing do not repeat.
    const bool several = pieces.size() >= 2;
    for (const std::u16string& piece : pieces) {
        for (const std::u16string& name : candidates) {
            if (!nameMatchesPattern(name, piece)) continue;
            std::u16string path = prefix + name;
            if (several && !added.insert(path).second) continue;
            out.push_back(std::move(path));
        }
    }
    return out.size();
}

void expandDroppedPaths(int& mode, const std::vector<std::u16string>& paths, std::u16string& out,
                        std::u16string_view pattern, bool baseNamesOnly, const DropExpansionHooks& hooks) {
    Expansion(mode, out, pattern, baseNamesOnly, hooks).expand(paths);
}

}  // namespace yunjian
