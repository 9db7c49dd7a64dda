// 主菜单规则 (main menu rules): what the main window's menu does to itself:
// options and their greying, the ANSI captions, which identifiers are recent
// files, and the texts some commands insert or show.
#pragma once

#include "app/MenuTree.h"

#include <cstdint>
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

}  // namespace yunjian
