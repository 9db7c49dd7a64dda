/*
 * Wraps a FolderTree model in a widget: a FolderTreeList draws it, a command-table popup menu and
 * keyboard shortcuts run tree commands on the current row, and a drop helper collects dropped
 * paths. Control runs from list signals into the model, and then refresh() makes the list re-read
 * the rows; folderChosen tells the host that the current folder changed, carrying a click kind.
 * currentFolderPlaces gathers the desktop, documents, mounted volumes, system folders and program
 * folder for the tree. The tree is built at the first show, and keyboard modifiers are read
 * through a replaceable source so Ctrl checks can run without a keyboard.
 */
#include "folderchooser/gui/QiYunMuLuShuKuang1.h"

#include "folderchooser/QiYunMuLuShuKuangCaiChanLei.h"
#include "folderchooser/Trash.h"
#include "folderchooser/gui/FolderTreeList.h"
#include "instances/gui/OpenAddress.h"
#include "instances/gui/QiYunWenJianTuoFangLei.h"
#include "platform/DisplayScale.h"
#include "platform/FileSystem.h"
#include "platform/ProgramFile.h"
#include "platform/gui/ModalUi.h"
#include "platform/gui/QtText.h"
#include "settings/AppConfig.h"
#include "textio/Paths.h"
#include "widgets/gui/IconSet.h"
#include "widgets/gui/QiYunCaiChanLei.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QVBoxLayout>

#include <algorithm>

namespace yunjian {
namespace {

QiYunMuLuShuKuang1::ModifierSource& modifierSource() {
    // A function-local static holds the modifier source; by default it asks Qt for the live
    // modifiers, and setModifierSource replaces it.
    static QiYunMuLuShuKuang1::ModifierSource source = [] { return QGuiApplication::queryKeyboardModifiers(); };
    return source;
}

std::u16string standardFolder(QStandardPaths::StandardLocation location) {
    const QString path = QStandardPaths::writableLocation(location);
    // Empty when Qt has no such location; otherwise it ends in a folder slash, the same form as
    // the other places.
    return path.isEmpty() ? std::u16string() : withFolderSlash(u16FromQString(path));
}

}  // namespace

FolderPlaces currentFolderPlaces() {
    FolderPlaces places;
    places.desktop = standardFolder(QStandardPaths::DesktopLocation);
    places.documents = standardFolder(QStandardPaths::DocumentsLocation);
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady()) continue;
        const std::u16string mount = withFolderSlash(u16FromQString(volume.rootPath()));
        // The root volume is kept even when its file system type counts as a pseudo one.
        const bool holdsRoot = mount == u"/";
        // A volume whose free space cannot be read is left out, as are the
        // system's own file systems and single files mounted into place.
        if (!holdsRoot && isPseudoFileSystem(volume.fileSystemType().toStdString())) continue;
        // Negative free bytes mean the space could not be read; the mount point must also be a
        // folder, which drops files mounted into place.
        if (volume.bytesFree() < 0 || pathStatus(mount).kind != PathKind::Folder) continue;
        places.volumes.push_back({u16FromQString(volume.name()), mount, holdsRoot});
    }
    // Sorting by mount point puts duplicates next to each other, as std::unique needs; one entry
    // per mount point survives, but std::sort is not stable, so which volume name is kept is not
    // fixed.
    std::sort(places.volumes.begin(), places.volumes.end(),
              [](const VolumePlace& a, const VolumePlace& b) { return a.mountPoint < b.mountPoint; });
    places.volumes.erase(std::unique(places.volumes.begin(), places.volumes.end(),
                                     [](const VolumePlace& a, const VolumePlace& b) { return a.mountPoint == b.mountPoint; }),
                         places.volumes.end());
    places.systemFolders = systemFolderPaths();
    places.programFolder = withFolderSlash(folderOf(runningProgramPath()));
    return places;
}

QiYunMuLuShuKuang1::ModifierSource QiYunMuLuShuKuang1::setModifierSource(ModifierSource source) {
    // Returns the previous source so the caller can put it back.
    ModifierSource previous = std::move(modifierSource());
    modifierSource() = std::move(source);
    return previous;
}

QiYunMuLuShuKuang1::QiYunMuLuShuKuang1(QWidget* parent)
    : QiYunMuLuShuKuang1(appConfig(), currentFolderPlaces, parent) {}

QiYunMuLuShuKuang1::QiYunMuLuShuKuang1(QiYunPeiZhiLei& config, FolderTree::PlacesSource places, QWidget* parent)
    : QWidget(parent),
      tree_(config, std::move(places)),
      list_(new FolderTreeList(tree_, this)),
      menu_(std::make_unique<QiYunCaiChanLei>(QiYunMuLuShuKuangCaiChanLei::definition())),
      drop_(new QiYunWenJianTuoFangLei(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);

    // Images are rendered at scaled sizes and the widget's device pixel ratio, in kTreeImages
    // order, which is the order that row icon indices refer to.
    std::vector<QImage> images;
    for (const TreeImage& image : kTreeImages)
        images.push_back(IconSet::instance().render(image.number, QSize(scaledRound(image.width), scaledRound(image.height)),
                                                    devicePixelRatioF()));
    list_->setImages(std::move(images));

    connectList();
    connect(menu_.get(), &QiYunCaiChanLei::commandChosen, this, &QiYunMuLuShuKuang1::runTreeCommand);
    registerDropWindow(*drop_, list_);
    connect(drop_, &QiYunWenJianTuoFangLei::fileDropped, this,
            [this](int count, int index, const QString& path, const QString&) { onFileDropped(count, index, path); });
}

QiYunMuLuShuKuang1::~QiYunMuLuShuKuang1() = default;

void QiYunMuLuShuKuang1::connectList() {
    connect(list_, &FolderTreeList::rowClicked, this, [this](int row, int kind) {
        // A click on the expand box (kind 3) is not a choice; every other kind, keyboard moves
        // included, tells the host.
        if (row != -1 && kind != 3) emit folderChosen(kind);
    });
    connect(list_, &FolderTreeList::toggleRequested, this, [this](int row) {
        tree_.toggleRow(row);
        // The toggle changes rows, so the list must rebuild shown_ afterwards.
        list_->rowsChanged();
    });
    connect(list_, &FolderTreeList::rightClicked, this, &QiYunMuLuShuKuang1::onRightClick);
    connect(list_, &FolderTreeList::keyPressed, this, &QiYunMuLuShuKuang1::onKey);
    // The text being edited is the row's text as shown; leaving it as it
    // was renames nothing, even where the shown text differs from the
    // name's bytes.
    auto shownAtStart = std::make_shared<QString>();
    list_->setEditHandlers(
        [this, shownAtStart](int row, QString& text) {
            std::u16string editable;
            // The model may refuse the rename, and then no editor opens.
            if (!tree_.beginRename(row, editable)) return false;
            text = qStringForDisplay(editable);
            *shownAtStart = text;
            return true;
        },
        [this, shownAtStart](int row, const QString& text) {
            // Unchanged text ends the edit without renaming.
            if (text == *shownAtStart) return;
            const RenameOutcome outcome = tree_.endRename(row, u16FromQString(text));
            // Only when the model keeps the new text on the current row is the host told (kind 4),
            // since that row's path changed.
            if (outcome.keepNewText && row == tree_.currentRow()) emit folderChosen(4);
        });
}

void QiYunMuLuShuKuang1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The tree is built once, at the first show, so constructing the widget does not scan folders.
    if (!tree_.built()) buildTree();
}

void QiYunMuLuShuKuang1::refresh() { list_->rowsChanged(); }

void QiYunMuLuShuKuang1::buildTree() {
    tree_.buildTree();
    refresh();
}

bool QiYunMuLuShuKuang1::goToPath(std::u16string_view path) {
    const bool found = tree_.goToPath(path);
    // The list is refreshed even when the path is not found, so it matches whatever rows the
    // model's search left.
    refresh();
    if (!found) return false;
    list_->scrollToRow(tree_.currentRow());
    list_->setFocus();
    // The host shows the folder now selected, as after a click.
    emit folderChosen(4);
    return true;
}

void QiYunMuLuShuKuang1::expandRow(int row, bool always) {
    tree_.expandRow(row, always);
    refresh();
}

bool QiYunMuLuShuKuang1::beginRename(int row) { return list_->beginEdit(row); }

void QiYunMuLuShuKuang1::createSubFolder() {
    const FolderTree::NewFolder made = tree_.createSubFolder();
    // When nothing was attempted, nothing is shown; a failure reports the path and the system's
    // error text.
    if (!made.attempted) return;
    if (made.error != 0) {
        showInformation(window(), QStringLiteral("创建文件夹失败：") + qStringForDisplay(made.path) + QStringLiteral("\n") +
                                      QString::fromStdString(fileErrorText(made.error)));
        return;
    }
    refresh();
    // A negative row means no row to select, although the folder was made.
    if (made.row < 0) return;
    list_->scrollToRow(made.row);
    emit folderChosen(4);
    // The new row is scrolled to, reported as chosen and opened for renaming, so the user can name
    // it at once.
    beginRename(made.row);
}

void QiYunMuLuShuKuang1::updateMenuStates() {
    const TreeRowKind kind = tree_.kindOf(tree_.currentRow());
    // Each command in kTreeCommandsWithState is disabled when the current row's kind does not
    // allow it.
    for (int id : kTreeCommandsWithState) menu_->setDisabled(id, !treeCommandEnabled(id, kind));
}

void QiYunMuLuShuKuang1::runTreeCommand(int id) {
    const int current = tree_.currentRow();
    // The check is repeated here, so neither menu nor keys can run a command the current row's
    // kind does not allow.
    if (!treeCommandEnabled(id, tree_.kindOf(current))) return;
    switch (id) {
    case treecmd::ReadIn: emit folderChosen(0); break;
    case treecmd::Open:
        if (!currentPath().empty()) openAddress(currentPath());
        break;
    case treecmd::Rename: beginRename(current); break;
    case treecmd::Delete: deleteCurrent(); break;
    case treecmd::NewFolder: createSubFolder(); break;
    case treecmd::CopyName:
        if (tree_.validRow(current)) QGuiApplication::clipboard()->setText(qStringForDisplay(tree_.row(current).text));
        break;
    case treecmd::CopyPath:
        if (!currentPath().empty()) QGuiApplication::clipboard()->setText(qStringForDisplay(currentPath()));
        break;
    case treecmd::JumpToClipboardPath: jumpToClipboardPath(); break;
    case treecmd::BatchSelect:
        // Whether Ctrl is held when the command runs is passed to markDescendants.
        tree_.markDescendants(current, modifierSource()().testFlag(Qt::ControlModifier));
        refresh();
        break;
    case treecmd::Refresh: expandRow(current, true); break;
    case treecmd::AddFavourite: {
        const int row = tree_.addFavourite();
        refresh();
        if (row >= 0) list_->scrollToRow(row);
        break;
    }
    case treecmd::Rebuild: {
        // The path is saved before the rebuild replaces the rows, and reopened only if it still
        // exists.
        const std::u16string path = currentPath();
        buildTree();
        if (FolderTree::realPathExists(path)) goToPath(path);
        break;
    }
    default: break;
    }
}

void QiYunMuLuShuKuang1::deleteCurrent() {
    const int current = tree_.currentRow();
    const TreeRowKind kind = tree_.kindOf(current);
    MessageRequest ask;
    ask.owner = window();
    ask.caption = QStringLiteral("信息:");
    ask.icon = MessageIcon::Warning;
    ask.buttons = MessageButtons::OkCancel;
    if (kind == TreeRowKind::Folder) {
        const std::u16string path = currentPath();
        // A folder that no longer exists is skipped without a message.
        if (!FolderTree::realPathExists(path)) return;
        ask.text = QStringLiteral("确定要删除到回收站吗？") + qStringForDisplay(path);
        if (modalUi().message(ask) != MessageAnswer::Ok) return;
        // A folder the trash does not take stays, with its row.
        if (!moveToTrash(path)) return;
        tree_.removeRow(current);
        refresh();
        return;
    }
    if (kind != TreeRowKind::Favourite) return;
    ask.text = QStringLiteral("确定要删除收藏项吗？") + qStringForDisplay(tree_.row(current).text) +
               QStringLiteral("\r\n(如果需要连同收藏指向的文件夹一起删除，请按下Ctrl键再点击确定按钮)");
    if (modalUi().message(ask) != MessageAnswer::Ok) return;
    // Ctrl is read after the dialog closes, so it counts when held while confirming.
    if (modifierSource()().testFlag(Qt::ControlModifier)) {
        const std::u16string folder = tree_.pathOfRow(current);
        // Nothing is ever deleted for good: without a trash the folder and
        // its favourite both stay, and the user is told.
        if (FolderTree::realPathExists(folder)) {
            if (const TrashResult trashed = moveToTrash(folder); !trashed) {
                showInformation(window(), QStringLiteral("无法移到回收站，文件夹和收藏项都已保留：") +
                                              qStringForDisplay(folder) + QStringLiteral("\n") +
                                              QString::fromStdString(fileErrorText(trashed.error)),
                                MessageIcon::Warning);
                return;
            }
        }
    }
    tree_.removeFavourite(current);
    refresh();
}

void QiYunMuLuShuKuang1::jumpToClipboardPath() {
    QString text = QGuiApplication::clipboard()->text();
    std::u16string path = u16FromQString(text);
    if (!FolderTree::realPathExists(path)) {
        // A line copied from a terminal brings its line break along.
        const QString trimmedText = text.trimmed();
        if (FolderTree::realPathExists(u16FromQString(trimmedText))) {
            text = trimmedText;
            path = u16FromQString(text);
        }
    }
    if (!FolderTree::realPathExists(path)) {
        showInformation(window(), QStringLiteral("剪贴板中的路径不存在：") + text);
        return;
    }
    // A file path opens the folder that holds it.
    if (pathStatus(path).kind == PathKind::Folder) goToPath(path);
    else goToPath(folderOf(path, kPosixPathStyle));
}

void QiYunMuLuShuKuang1::onKey(int virtualKey, int modifiers) {
    // A key with no command (0) is ignored.
    const int id = treeCommandForKey(virtualKey, modifiers);
    if (id == 0) return;
    // With no valid current row, the current row is reset to -1 and the key is dropped.
    if (!tree_.validRow(tree_.currentRow())) {
        tree_.setCurrentRow(-1);
        return;
    }
    // States are updated first so that isDisabled reflects the current row.
    updateMenuStates();
    if (menu_->isDisabled(id)) return;
    runTreeCommand(id);
}

void QiYunMuLuShuKuang1::onRightClick(const QPoint& globalPos) {
    updateMenuStates();
    // The popup appears 3 px right of and below the click point, and its menu is then emitted to
    // the host.
    menu_->showPopup(0, globalPos + QPoint(3, 3));
    emit menuShown(menu_->popupMenu(0));
}

void QiYunMuLuShuKuang1::onFileDropped(int count, int index, const QString& path) {
    // The drop helper reports each file with its index and count: index 0 starts a new batch, and
    // the last file emits the whole list, copied before the buffer is cleared.
    if (index == 0) dropping_.clear();
    dropping_.push_back(path);
    if (index + 1 == count) {
        const QStringList paths = dropping_;
        dropping_.clear();
        emit pathsDropped(paths);
    }
}

}  // namespace yunjian
