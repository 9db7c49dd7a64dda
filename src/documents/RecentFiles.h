// 最近文件 (recent files): the rules of the recent-files list: which entries
// the "最近文件" pop-up shows, what is stored in the configuration and what is
// read back. The list itself is a plain list of paths, oldest first, with
// duplicates; path existence is asked of the caller.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace yunjian {

using PathExistsFn = std::function<bool(const std::u16string&)>;
// The keys and values of one configuration section.
using SectionValues = std::vector<std::pair<std::u16string, std::u16string>>;

inline constexpr std::u16string_view kRecentFilesSection = u"主界面";
inline constexpr std::u16string_view kRecentFilesKey = u"最近打开文件";
inline constexpr size_t kMaxRecentFiles = 30;

// The distinct existing paths, newest first, at most kMaxRecentFiles.
std::vector<std::u16string> recentMenuEntries(const std::vector<std::u16string>& recentFiles,
                                              const PathExistsFn& exists);

// The stored text: the newest kMaxRecentFiles distinct existing paths, oldest
// first, joined with "|". A path that would not read back as itself (it holds
// "|", or begins or ends with a blank that reading trims) is left out: stored,
// it would come back as other paths.
std::u16string recentFilesStoredText(const std::vector<std::u16string>& recentFiles,
                                     const PathExistsFn& exists);

// The paths of a stored text in stored order: split at "|", each item trimmed
// of characters up to code 32 and U+3000, empty items dropped.
std::vector<std::u16string> recentFilesFromStoredText(std::u16string_view text);

// Sets key "最近打开文件" of the "主界面" section's values to the stored text,
// replacing an earlier value or adding the key.
void storeRecentFiles(const std::vector<std::u16string>& recentFiles, const PathExistsFn& exists,
                      SectionValues& mainSection);

// Appends the stored paths of the "主界面" section's values to recentFiles; a
// missing key adds nothing.
void loadRecentFiles(const SectionValues& mainSection, std::vector<std::u16string>& recentFiles);

// The path a recent item opens: the path behind the identifier when it still
// exists, else nothing.
std::optional<std::u16string> recentFileForCommand(const std::map<int, std::u16string>& recentMenuPaths,
                                                   int id, const PathExistsFn& exists);

}  // namespace yunjian
