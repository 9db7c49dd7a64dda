#include "documents/RecentFiles.h"

#include "app/CommandIds.h"
#include "settings/SettingFields.h"

#include <algorithm>
#include <unordered_set>

namespace yunjian {

namespace {

bool survivesStoredForm(const std::u16string& path) {
    return path.find(u'|') == std::u16string::npos && trimSettingField(path).size() == path.size();
}

// Newest first: distinct paths that pass keep(), at most kMaxRecentFiles.
template <class Keep>
std::vector<std::u16string> newestDistinct(const std::vector<std::u16string>& recentFiles, Keep keep) {
    std::vector<std::u16string> kept;
    std::unordered_set<std::u16string> seen;
    for (auto it = recentFiles.rbegin(); it != recentFiles.rend() && kept.size() < kMaxRecentFiles; ++it) {
        if (!seen.insert(*it).second) continue;
        if (keep(*it)) kept.push_back(*it);
    }
    return kept;
}

// "&" marks a mnemonic in a caption; a path shows its "&" as itself.
std::u16string captionOfPath(const std::u16string& path) {
    std::u16string caption;
    caption.reserve(path.size());
    for (char16_t c : path) {
        if (c == u'&') caption += u'&';
        caption += c;
    }
    return caption;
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

void buildRecentMenu(MenuTree& menu, const std::vector<std::u16string>& recentFiles,
                     std::map<int, std::u16string>& recentMenuPaths, const PathExistsFn& exists) {
    for (int id = cmd::RecentMoreFirst; id <= cmd::RecentMoreLast; ++id) {
        if (!menu.removeItem(id)) break;
    }
    const std::vector<std::u16string> entries = recentMenuEntries(recentFiles, exists);
    if (entries.empty()) {
        menu.setCaption(cmd::RecentFirst, u"无");
        menu.setState(cmd::RecentFirst, kMenuDisabled);
        return;
    }
    menu.setCaption(cmd::RecentFirst, captionOfPath(entries[0]));
    menu.clearState(cmd::RecentFirst, kMenuDisabled);
    recentMenuPaths[cmd::RecentFirst] = entries[0];
    for (size_t i = 1; i < entries.size(); ++i) {
        const int id = cmd::RecentMoreFirst + static_cast<int>(i) - 1;
        MenuItem item;
        item.id = id;
        item.caption = captionOfPath(entries[i]);
        menu.appendItem(cmd::RecentMenu, std::move(item));
        recentMenuPaths[id] = entries[i];
    }
}

std::optional<std::u16string> recentFileForCommand(const std::map<int, std::u16string>& recentMenuPaths,
                                                   int id, const PathExistsFn& exists) {
    const auto it = recentMenuPaths.find(id);
    if (it == recentMenuPaths.end() || !exists(it->second)) return std::nullopt;
    return it->second;
}

}  // namespace yunjian
