/*
 * Holds the main menu's rules apart from any window: ticking and greying options, the ANSI
 * captions, which ids are recent-file entries, HTML snippets, dialog texts and the recent-files
 * submenu. State lives in the caller's MenuTree and in the recentMenuPaths map that
 * buildRecentMenu fills for lookup by id.
 */
#include "app/MainMenuRules.h"

#include "app/CommandIds.h"
#include "documents/RecentFiles.h"
#include "textio/Paths.h"
#include "util/TextUtil.h"

#include <algorithm>
#include <iterator>

namespace yunjian {
namespace {

// "&" marks a mnemonic in a caption; a path shows its "&" as itself.
std::u16string captionOfPath(const std::u16string& path) {
    std::u16string caption;
    caption.reserve(path.size());
    for (char16_t c : path) {
        // Each & is doubled, so "a&b" becomes "a&&b" and the menu shows one literal & instead of
        // underlining b.
        if (c == u'&') caption += u'&';
        caption += c;
    }
    return caption;
}

}  // namespace


bool isOptionCommand(int id) {
    return std::find(std::begin(cmd::kOptions), std::end(cmd::kOptions), id) != std::end(cmd::kOptions);
}

bool toggleOption(MenuTree& menu, int id) {
    if (!isOptionCommand(id)) return false;
    // Non-option ids are refused with false; otherwise the tick flips and the result is whatever
    // clearState or setState reports.
    return menu.isTicked(id) ? menu.clearState(id, kMenuTicked) : menu.setState(id, kMenuTicked);
}

void updateOptionGreying(MenuTree& menu) {
    // The two Enter sub-options are enabled only while EvaluateOnEnter is ticked, so this must run
    // again after that option changes.
    for (int id : {cmd::EnterAtLineEndNoBreak, cmd::CtrlEnterNoEvaluate}) {
        if (menu.isTicked(cmd::EvaluateOnEnter)) menu.clearState(id, kMenuDisabled);
        else menu.setState(id, kMenuDisabled);
    }
}

void applyAnsiCaptions(MenuTree& menu, std::u16string_view ansiCodePageName) {
    std::u16string caption = u"ANSI (";
    caption += ansiCodePageName;
    caption += u')';
    // The reread caption is built from caption before it is moved into the ANSI item; with a name
    // such as GBK the items read "重新读入按 ANSI (GBK)" and "ANSI (GBK)".
    menu.setCaption(cmd::RereadAnsi, u"重新读入按 " + caption);
    menu.setCaption(cmd::EncodingAnsi, std::move(caption));
}

bool isRecentFileCommand(int id) {
    if (id < cmd::RecentFirst) return false;
    // The five named commands share the id range above RecentFirst, so they are excluded before
    // the 65535 upper bound is tested.
    switch (id) {
    case cmd::ViewInBrowser:
    case cmd::HomePage:
    case cmd::Notes:
    case cmd::CopyPath:
    case cmd::CountCharacters: return false;
    default: return id <= 65535;
    }
}

std::u16string insertedCodeText(int id, std::u16string_view selectedText) {
    std::u16string text;
    switch (id) {
    case cmd::InsertImageCode:
        text = u"<img src=\"";
        text += selectedText;
        text += u"\"  alt=\"\"  title=\"\">";
        break;
    case cmd::InsertLinkCode:
        text = u"<a href=\"\"  target=\"_blank\">";
        text += selectedText;
        text += u"</a>";
        break;
    case cmd::InsertParagraphCode:
        text = u"<p>";
        text += selectedText;
        text += u"</p>";
        break;
    // The line-break snippet ignores the selection, and any other id yields an empty string.
    case cmd::InsertLineBreakCode: text = u"<br>"; break;
    default: break;
    }
    return text;
}

std::u16string characterCountMessage(int64_t codeUnits) {
    return u"全文字数：" + u16FromAscii(std::to_string(codeUnits));
}

std::u16string_view openDialogTitle() { return u"打开文件，可选多个："; }

std::u16string_view openDialogFilter() {
    return u"常见文件(*.htm;*.html;*.txt;*.ini;*.css;*.js)|*.htm;*.html;*.txt;*.ini;*.css;*.js|"
           u"常见源码文件(*.log;*.h;*.cpp;*.c;*.cs;*.vbs;*.bat;*.cmd;*.py;*.php;*.asp;*.jsp;*.do)|"
           u"*.log;*.h;*.cpp;*.c;*.cs;*.vbs;*.bat;*.cmd;*.py;*.php;*.asp;*.jsp;*.do|"
           u"全部文件(*.*)|*.*";
}

std::u16string_view saveAllAsFolderTitle() { return u"另存为全部文件到共同文件夹："; }

std::u16string saveAllAsTargetPath(std::u16string_view documentPath, std::u16string_view folder) {
    std::u16string name = fileNameOf(documentPath);
    // A name without a dot gets .txt; with a / separator, "readme" into "/out" gives
    // "/out/readme.txt", and an empty folder gives "/readme.txt".
    if (name.find(u'.') == std::u16string::npos) name += u".txt";
    std::u16string path(folder);
    if (path.empty() || path.back() != kNativePathStyle.separator) path += kNativePathStyle.separator;
    return path + name;
}

void buildRecentMenu(MenuTree& menu, const std::vector<std::u16string>& recentFiles,
                     std::map<int, std::u16string>& recentMenuPaths, const PathExistsFn& exists) {
    for (int id = cmd::RecentMoreFirst; id <= cmd::RecentMoreLast; ++id) {
        // Appended items are removed from RecentMoreFirst upward until one is missing, which
        // relies on earlier calls having used consecutive ids.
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
        // The first entry reuses the fixed RecentFirst item and later ones are appended, so three
        // entries take RecentFirst, RecentMoreFirst and RecentMoreFirst+1.
        const int id = cmd::RecentMoreFirst + static_cast<int>(i) - 1;
        MenuItem item;
        item.id = id;
        item.caption = captionOfPath(entries[i]);
        menu.appendItem(cmd::RecentMenu, std::move(item));
        recentMenuPaths[id] = entries[i];
    }
}

}  // namespace yunjian
