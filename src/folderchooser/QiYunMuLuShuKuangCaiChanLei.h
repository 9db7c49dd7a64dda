// 栖云目录树框菜单类 (directory tree menu class): the definition of the
// directory tree's context menu, its command numbers, and which commands a
// row allows.
#pragma once

#include "folderchooser/FolderTree.h"

#include <string>

namespace yunjian {

namespace treecmd {
inline constexpr int TopMenu = 60000;
inline constexpr int ReadIn = 60002;
inline constexpr int Open = 60003;
inline constexpr int Rename = 60005;
inline constexpr int Delete = 60006;
inline constexpr int CopyName = 60008;
inline constexpr int CopyPath = 60009;
inline constexpr int BatchSelect = 60011;
inline constexpr int Refresh = 60012;
inline constexpr int AddFavourite = 60013;
inline constexpr int NewFolder = 60014;
inline constexpr int Rebuild = 60016;
inline constexpr int JumpToClipboardPath = 60017;
}  // namespace treecmd

class QiYunMuLuShuKuangCaiChanLei {
public:
    // Version 2: one pop-up "顶级菜单" (60000) with the twelve commands.
    static const std::u16string& definition();
};

// The commands that greying can touch, in the order they are updated.
inline constexpr int kTreeCommandsWithState[] = {treecmd::Open,   treecmd::NewFolder, treecmd::Rename,
                                                 treecmd::Delete, treecmd::CopyPath,  treecmd::Refresh,
                                                 treecmd::AddFavourite};

// Whether the command may run on a row of that kind (TreeRowKind::None:
// no current row). Commands outside kTreeCommandsWithState always may.
bool treeCommandEnabled(int commandId, TreeRowKind kind);

// The command a key runs on the tree (virtual-key code and the modifier
// mask 0x2000 Ctrl, 0x8000 Shift); 0 for none. F2 is the list's own.
int treeCommandForKey(int virtualKey, int modifiers);

}  // namespace yunjian
