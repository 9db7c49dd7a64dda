// 主菜单规则 (main menu rules): what the main window's menu does to itself:
// options and their greying, the ANSI captions, which identifiers are recent
// files, and the texts some commands insert or show.
#pragma once

#include "documents/RecentFiles.h"
#include "widgets/MenuTree.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace yunjian {

bool isOptionCommand(int id);

// Inverts the check mark of an option item; false (and no change) for any
// other identifier.
bool toggleOption(MenuTree& menu, int id);

// The two calculator sub-options mean something only while evaluating on
// Enter is ticked: they are greyed otherwise, and enabled when it is.
void updateOptionGreying(MenuTree& menu);

// "ANSI (" name ")" for 20001 and "重新读入按 " with that caption for 20007.
void applyAnsiCaptions(MenuTree& menu, std::u16string_view ansiCodePageName);

// Identifiers of 60000 and more that are not fixed commands stand for recent
// files; 60000 is both the placeholder and the newest recent file.
bool isRecentFileCommand(int id);

// Rebuilds the recent items of the menu: removes the items 60101 onwards,
// puts the newest entry into item 60000 (enabled) and appends the others to
// the "最近文件" pop-up as 60101, 60102, ...; with no entry, 60000 becomes the
// greyed "无". recentMenuPaths gets the path of each item; entries of earlier
// builds are overwritten, not cleared.
void buildRecentMenu(MenuTree& menu, const std::vector<std::u16string>& recentFiles,
                     std::map<int, std::u16string>& recentMenuPaths, const PathExistsFn& exists);

// The text the HTML code commands 20053 to 20056 insert around the selected
// text; empty for any other identifier.
std::u16string insertedCodeText(int id, std::u16string_view selectedText);

// "全文字数：" and the number of UTF-16 code units, for 60008.
std::u16string characterCountMessage(int64_t codeUnits);

// The open dialog of 20058: title and filter (description|patterns pairs).
std::u16string_view openDialogTitle();
std::u16string_view openDialogFilter();
// The folder chooser's title of 20022.
std::u16string_view saveAllAsFolderTitle();
// Where 20022 writes a document: its file name inside the folder, with
// ".txt" added to a name that has no "." at all.
std::u16string saveAllAsTargetPath(std::u16string_view documentPath, std::u16string_view folder);

}  // namespace yunjian
