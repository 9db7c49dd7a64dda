// 栖云目录树框1 (directory tree box): the folders of the computer as a tree
// (see folderchooser/FolderTree.h for the roots and rules), with a context
// menu and keys for the file operations on the current row: read in, open
// in the file manager, rename, delete to the trash, new folder, copy name
// or path, jump to the path on the clipboard, mark, refresh, add to the
// favourites, rebuild. The host learns which folder was chosen and which
// paths were dropped on the tree.
//
// The tree is built when the box is first shown (or first asked to go to a
// path). Favourites live in the configuration given at construction.
#pragma once

#include "folderchooser/FolderTree.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QMenu;

namespace yunjian {

class FolderTreeList;
class QiYunCaiChanLei;
class QiYunPeiZhiLei;
class QiYunWenJianTuoFangLei;

class QiYunMuLuShuKuang1 : public QWidget {
    Q_OBJECT
public:
    // The box's name: the favourites' section is named after it.
    static constexpr const char16_t* kName = u"目录树";

    // `places` defaults to the user's places on this computer
    // (currentFolderPlaces).
    explicit QiYunMuLuShuKuang1(QWidget* parent = nullptr);
    QiYunMuLuShuKuang1(QiYunPeiZhiLei& config, FolderTree::PlacesSource places, QWidget* parent = nullptr);
    ~QiYunMuLuShuKuang1() override;

    FolderTree& tree() { return tree_; }
    FolderTreeList* list() const { return list_; }
    QiYunCaiChanLei& menu() const { return *menu_; }

    void buildTree();
    std::u16string pathOfRow(int row) const { return tree_.pathOfRow(row); }
    std::u16string currentPath() const { return tree_.currentPath(); }
    bool goToPath(std::u16string_view path);
    void expandRow(int row, bool always);
    void createSubFolder();
    void updateMenuStates();
    void runTreeCommand(int commandId);
    // Starts the in-place edit of a row (the rename command, F2).
    bool beginRename(int row);

    // What "Ctrl held" reads at the moment of a question's answer; the
    // keyboard's state unless replaced (tests). Returns the previous one.
    using ModifierSource = std::function<Qt::KeyboardModifiers()>;
    static ModifierSource setModifierSource(ModifierSource source);

signals:
    // A row was clicked (any kind but 3) or "读入" ran (kind 0); the host
    // reads currentPath.
    void folderChosen(int clickKind);
    void pathsDropped(const QStringList& paths);
    void menuShown(QMenu* menu);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void connectList();
    void refresh();
    void deleteCurrent();
    void jumpToClipboardPath();
    void onKey(int virtualKey, int modifiers);
    void onRightClick(const QPoint& globalPos);
    void onFileDropped(int count, int index, const QString& path);

    FolderTree tree_;
    FolderTreeList* list_;
    std::unique_ptr<QiYunCaiChanLei> menu_;
    QiYunWenJianTuoFangLei* drop_;
    QStringList dropping_;
};

// The places of this computer: the desktop and documents folders of the
// user, the mounted volumes of real file systems whose free space can be
// read (the one at "/" always), the system folders and the program's folder.
FolderPlaces currentFolderPlaces();

}  // namespace yunjian
