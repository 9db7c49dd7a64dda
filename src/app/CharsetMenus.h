// 字符集菜单 (charset menus): the menu items filled in at run time for
// charsets beyond the seven encoding choices: the legacy code page of the
// application menu, and the "按其他编码" / "其他编码" pop-ups of the document
// menu (the guesses of the last read first, then the catalogue by script);
// and the status-bar tips about undecodable bytes and line-break counts.
#pragma once

#include "textio/EncodingGuess.h"
#include "textio/LineBreakCounts.h"
#include "widgets/MenuTree.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yunjian {

// ---- Legacy code page -------------------------------------------------------

// The settings section and key that hold the user's legacy code page.
inline constexpr std::u16string_view kCodePageSettingSection = u"主界面";
inline constexpr std::u16string_view kCodePageSettingKey = u"ANSI代码页";

// The stored text of the setting: a code page of the menu, else 0 (none).
int codePageFromStoredText(std::u16string_view text);

struct CodePageChoice {
    int codePage = 0;
    std::u16string charset;      // as the table spells it, e.g. "gbk"
    std::u16string description;  // e.g. "简体中文 (GB2312)"
};

// The rows of the code-page table that can be a legacy code page, in table
// order: every row but the automatic choice (50932) and UTF-8 (65001),
// which are no single legacy charset.
const std::vector<CodePageChoice>& legacyCodePageChoices();

// Fills the "ANSI 代码页" pop-up, one item per choice; the current code page
// is ticked. `fixed`: the environment decides (YUNJIAN_ACP), every item is
// greyed.
void buildCodePageMenu(MenuTree& menu, int currentCodePage, bool fixed);

// The code page an item of that pop-up chooses; 0 for any other identifier.
int codePageOfCommand(int id);

// ---- Other charsets ----------------------------------------------------------

// "Big5（把握 94%）": a guess as its item and the tip name it.
std::u16string guessCaption(const CharsetGuess& guess);

// Fills the pop-up `popupId` (RereadOtherMenu or SaveOtherMenu): the
// guesses (at most 9) and a separator when there are any, then a pop-up per
// script with its charsets. The catalogue charset that is the same as
// `ticked` is ticked.
void buildOtherCharsetMenu(MenuTree& menu, int popupId, const std::vector<CharsetGuess>& guesses,
                           std::u16string_view ticked);

struct OtherCharsetCommand {
    bool reread = false;  // re-read the file in it; else choose it for saving
    std::u16string charset;
};

// What an item of those pop-ups stands for; `guesses` as they were built.
std::optional<OtherCharsetCommand> otherCharsetOfCommand(int id, const std::vector<CharsetGuess>& guesses);

// A catalogue charset other than the legacy code page's: the "ANSI" item is
// not the one that names it.
bool isOtherCharset(std::u16string_view encodingName);

// ---- Status-bar tips ------------------------------------------------------

// "有 12 个字节无法按 GBK 识别，第一个在第 3 行" and, when the best guess is
// another charset than `readIn` with a confidence above 0,
// "；可能是 Big5（把握 94%）". Empty when no byte was undecodable.
std::u16string undecodableBytesTip(std::uint64_t bytes, std::uint64_t firstLine, std::u16string_view readIn,
                                   const std::vector<CharsetGuess>& guesses);

// "Win 1200 · Unix 3 · Mac 0".
std::u16string lineBreakCountsTip(const LineBreakCounts& counts);

}  // namespace yunjian
