/*
 * Builds the tree's context menu once, and decides which commands a row allows and which command a
 * key runs; the two deciding functions keep no state, so the caller passes the current row's kind
 * or the pressed key each time.
 */
#include "folderchooser/QiYunMuLuShuKuangCaiChanLei.h"

#include "widgets/KeyNames.h"
#include "widgets/MenuRecord.h"

namespace yunjian {

const std::u16string& QiYunMuLuShuKuangCaiChanLei::definition() {
    using namespace treecmd;
    // Built on the first call and kept for the process; the level-0 record is the top pop-up, the
    // level-1 records its items and separators, and the trailing 2 is the definition's version.
    static const std::u16string text = menuDefinitionFrom(
        {
            {0, u"顶级菜单", u"顶级菜单", TopMenu, nullptr, 0, 0},
            {1, u"读入", u"读入", ReadIn, u"F5", 0, 0},
            {1, u"打开", u"打开", Open, u"F3", 0, 0},
            menuSeparator(1),
            {1, u"重命名", u"重命名", Rename, u"F2", 0, 0},
            {1, u"删除", u"删除", Delete, u"Del", 0, 0},
            {1, u"新建", u"新建", NewFolder, nullptr, 0, 0},
            menuSeparator(1),
            {1, u"复制名称", u"复制名称", CopyName, u"C", kModCtrl | kModShift, 0},
            {1, u"复制路径", u"复制路径", CopyPath, u"C", kModCtrl, 0},
            {1, u"跳转剪贴板路径", u"跳转剪贴板路径", JumpToClipboardPath, nullptr, 0, 0},
            menuSeparator(1),
            {1, u"批量选中", u"批量选中", BatchSelect, nullptr, 0, 0},
            {1, u"刷新子目录", u"刷新子目录", Refresh, nullptr, 0, 0},
            {1, u"加入收藏夹", u"加入收藏夹", AddFavourite, u"F7", 0, 0},
            menuSeparator(1),
            {1, u"重建目录树", u"重建目录树", Rebuild, nullptr, 0, 0},
        },
        2);
    return text;
}

bool treeCommandEnabled(int commandId, TreeRowKind kind) {
    // These three rows have their caption as path, so no folder stands behind them to open, create
    // in, copy or refresh.
    const bool virtualRoot =
        kind == TreeRowKind::FavouritesRoot || kind == TreeRowKind::Computer || kind == TreeRowKind::SystemRoot;
    switch (commandId) {
    case treecmd::Open:
    case treecmd::NewFolder:
    case treecmd::CopyPath:
    case treecmd::Refresh: return !virtualRoot;
    case treecmd::Rename:
        // A volume row passes this test, but endRename leaves its label unchanged; a volume or a
        // root can never be deleted.
        return kind == TreeRowKind::Folder || kind == TreeRowKind::Volume || kind == TreeRowKind::Favourite;
    case treecmd::Delete: return kind == TreeRowKind::Folder || kind == TreeRowKind::Favourite;
    case treecmd::AddFavourite: return kind == TreeRowKind::Folder;
    default: return true;
    }
}

int treeCommandForKey(int virtualKey, int modifiers) {
    const bool ctrl = (modifiers & 0x2000) != 0;
    const bool shift = (modifiers & 0x8000) != 0;
    switch (virtualKey) {
    case 0x2E: return treecmd::Delete;
    case 0x72: return treecmd::Open;
    case 0x74: return treecmd::ReadIn;
    case 0x76: return treecmd::AddFavourite;
    case 'C':
        // Ctrl+Shift is tested first because the Ctrl test alone would also match it; a bare C
        // runs nothing.
        if (ctrl && shift) return treecmd::CopyName;
        if (ctrl) return treecmd::CopyPath;
        return 0;
    default: return 0;
    }
}

}  // namespace yunjian
