/*
 * Turns the oldest-first recent list, which may repeat paths, into the pop-up's entries and into
 * one "|"-joined text for the configuration, and reads that text back. Both outputs come from
 * newestDistinct, which walks from the newest end. The stored text is reversed back to oldest
 * first, so loading by appending keeps the list's order.
 */
#include "documents/RecentFiles.h"

#include "settings/SettingFields.h"

#include <algorithm>
#include <unordered_set>

namespace yunjian {

namespace {

// A path such as " a.txt" shrinks when trimmed, and a path holding "|" splits, so neither would
// read back as itself.
bool survivesStoredForm(const std::u16string& path) {
    return path.find(u'|') == std::u16string::npos && trimSettingField(path).size() == path.size();
}

// Newest first: distinct paths that pass keep(), at most kMaxRecentFiles.
template <class Keep>
std::vector<std::u16string> newestDistinct(const std::vector<std::u16string>& recentFiles, Keep keep) {
    std::vector<std::u16string> kept;
    std::unordered_set<std::u16string> seen;
    for (auto it = recentFiles.rbegin(); it != recentFiles.rend() && kept.size() < kMaxRecentFiles; ++it) {
        // A path is marked seen before keep() is asked, so for [a, b, a] only the newest a is
        // weighed and the result is a, b. The limit counts only kept paths.
        if (!seen.insert(*it).second) continue;
        if (keep(*it)) kept.push_back(*it);
    }
    return kept;
}

}  // namespace

std::vector<std::u16string> recentMenuEntries(const std::vector<std::u16string>& recentFiles,
                                              const PathExistsFn& exists) {
    return newestDistinct(recentFiles, [&](const std::u16string& p) { return exists(p); });
}

std::u16string recentFilesStoredText(const std::vector<std::u16string>& recentFiles,
                                     const PathExistsFn& exists) {
    std::vector<std::u16string> kept = newestDistinct(
        recentFiles, [&](const std::u16string& p) { return survivesStoredForm(p) && exists(p); });
    std::reverse(kept.begin(), kept.end());
    std::u16string text;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) text += u'|';
        text += kept[i];
    }
    return text;
}

std::vector<std::u16string> recentFilesFromStoredText(std::u16string_view text) {
    std::vector<std::u16string> paths;
    size_t start = 0;
    // The "<=" runs one last item after a trailing "|", so "a|" yields a plus an empty item that
    // is dropped.
    while (start <= text.size()) {
        size_t bar = text.find(u'|', start);
        if (bar == std::u16string_view::npos) bar = text.size();
        const std::u16string_view item = trimSettingField(text.substr(start, bar - start));
        if (!item.empty()) paths.emplace_back(item);
        start = bar + 1;
    }
    return paths;
}

void storeRecentFiles(const std::vector<std::u16string>& recentFiles, const PathExistsFn& exists,
                      SectionValues& mainSection) {
    std::u16string text = recentFilesStoredText(recentFiles, exists);
    // Only the first entry with the key is replaced.
    for (auto& [key, value] : mainSection) {
        if (key == kRecentFilesKey) {
            value = std::move(text);
            return;
        }
    }
    mainSection.emplace_back(std::u16string(kRecentFilesKey), std::move(text));
}

void loadRecentFiles(const SectionValues& mainSection, std::vector<std::u16string>& recentFiles) {
    for (const auto& [key, value] : mainSection) {
        if (key == kRecentFilesKey) {
            for (std::u16string& path : recentFilesFromStoredText(value)) recentFiles.push_back(std::move(path));
            return;
        }
    }
}

std::optional<std::u16string> recentFileForCommand(const std::map<int, std::u16string>& recentMenuPaths,
                                                   int id, const PathExistsFn& exists) {
    const auto it = recentMenuPaths.find(id);
    // Existence is asked again here because the file may have gone since the menu was built.
    if (it == recentMenuPaths.end() || !exists(it->second)) return std::nullopt;
    return it->second;
}

}  // namespace yunjian
