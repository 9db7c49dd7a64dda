/*
 * Builds the edit box's context menu from the shared editor menu definition and sends the chosen
 * item back to the box. The base menu's commandChosen signal is connected to runCommand, which
 * maps each menu id to a call on the box. popUp refreshes the item states before showing the menu,
 * so they match the selection and clipboard at the moment it opens.
 */
#include "editor/gui/HuoHuaBianJiKuangYouJianCaiChanLei.h"

#include "editor/EditorMenu.h"
#include "editor/gui/QiYunHuoHuaBianJiKuang1.h"
#include "textio/NormalizeLineBreaks.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace yunjian {

HuoHuaBianJiKuangYouJianCaiChanLei::HuoHuaBianJiKuangYouJianCaiChanLei(QiYunHuoHuaBianJiKuang1* box)
    : QiYunCaiChanLei(editormenu::definition(), box), box_(box) {
    connect(this, &QiYunCaiChanLei::commandChosen, this, &HuoHuaBianJiKuangYouJianCaiChanLei::runCommand);
}

void HuoHuaBianJiKuangYouJianCaiChanLei::updateItemStates() {
    const bool selection = !box_->selectionEmpty();
    // Cut and delete need both a selection and a writable box; copy needs only the selection.
    const bool editable = selection && !box_->readOnly();
    setDisabled(editormenu::Undo, false);
    setDisabled(editormenu::Cut, !editable);
    setDisabled(editormenu::Delete, !editable);
    setDisabled(editormenu::Copy, !selection);
    // Paste depends only on whether the clipboard holds text.
    setDisabled(editormenu::Paste, QGuiApplication::clipboard()->text().isEmpty());
    setDisabled(editormenu::SelectAll, false);
}

void HuoHuaBianJiKuangYouJianCaiChanLei::popUp(const QPoint& cursorGlobalPos) {
    updateItemStates();
    box_->setFocus(Qt::PopupFocusReason);
    // Offset like the main window's menus, so the pointer does not rest on
    // the first item.
    showPopup(0, cursorGlobalPos + QPoint(3, 3));
}

bool HuoHuaBianJiKuangYouJianCaiChanLei::runCommand(int id) {
    switch (id) {
    case editormenu::Undo: box_->undo(); break;
    case editormenu::Cut: box_->cut(); break;
    case editormenu::Copy: box_->copy(); break;
    case editormenu::Paste: box_->paste(); break;
    case editormenu::Delete: box_->clear(); break;
    case editormenu::SelectAll: box_->selectAll(); break;
    case editormenu::CopyAll: copyAll(); break;
    case editormenu::PasteAll: pasteAll(); break;
    // Ids outside the menu return false, so the caller knows the command was not handled here.
    default: return false;
    }
    return true;
}

void HuoHuaBianJiKuangYouJianCaiChanLei::copyAll() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Clearing first means an empty text leaves the clipboard empty rather than holding its
    // earlier contents.
    clipboard->clear();
    const std::u16string text = box_->getText();
    if (text.empty()) return;
    clipboard->setText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
}

void HuoHuaBianJiKuangYouJianCaiChanLei::pasteAll() {
    const QString clip = QGuiApplication::clipboard()->text();
    // The UTF-16 code units are copied as they are; clip.size() counts code units, not characters.
    std::u16string text(reinterpret_cast<const char16_t*>(clip.utf16()), static_cast<size_t>(clip.size()));
    // Should the engine give no result, the text goes in as it came: mixed
    // line breaks lose nothing and the user can still convert them.
    normalizeLineBreaks(text, lineBreakOf(box_->lineBreakStyle()));
    box_->setText(text);
}

}  // namespace yunjian
