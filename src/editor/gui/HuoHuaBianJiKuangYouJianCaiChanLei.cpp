#include "editor/gui/HuoHuaBianJiKuangYouJianCaiChanLei.h"

#include "app/CommandIds.h"
#include "app/MenuTexts.h"
#include "editor/gui/QiYunHuoHuaBianJiKuang1.h"
#include "textio/NormalizeLineBreaks.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace yunjian {

HuoHuaBianJiKuangYouJianCaiChanLei::HuoHuaBianJiKuangYouJianCaiChanLei(QiYunHuoHuaBianJiKuang1* box)
    : QiYunCaiChanLei(editorMenuDefinition(), box), box_(box) {
    connect(this, &QiYunCaiChanLei::commandChosen, this, &HuoHuaBianJiKuangYouJianCaiChanLei::runCommand);
}

void HuoHuaBianJiKuangYouJianCaiChanLei::updateItemStates() {
    const bool selection = !box_->selectionEmpty();
    const bool editable = selection && !box_->readOnly();
    setDisabled(cmd::EditorUndo, false);
    setDisabled(cmd::EditorCut, !editable);
    setDisabled(cmd::EditorDelete, !editable);
    setDisabled(cmd::EditorCopy, !selection);
    setDisabled(cmd::EditorPaste, QGuiApplication::clipboard()->text().isEmpty());
    setDisabled(cmd::EditorSelectAll, false);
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
    case cmd::EditorUndo: box_->undo(); break;
    case cmd::EditorCut: box_->cut(); break;
    case cmd::EditorCopy: box_->copy(); break;
    case cmd::EditorPaste: box_->paste(); break;
    case cmd::EditorDelete: box_->clear(); break;
    case cmd::EditorSelectAll: box_->selectAll(); break;
    case cmd::EditorCopyAll: copyAll(); break;
    case cmd::EditorPasteAll: pasteAll(); break;
    default: return false;
    }
    return true;
}

void HuoHuaBianJiKuangYouJianCaiChanLei::copyAll() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    const std::u16string text = box_->getText();
    if (text.empty()) return;
    clipboard->setText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
}

std::u16string_view HuoHuaBianJiKuangYouJianCaiChanLei::lineBreakOfEolMode(int mode) {
    switch (mode) {
    case 0: return u"\r\n";
    case 1: return u"\r";
    case 2: return u"\n";
    default: return {};
    }
}

void HuoHuaBianJiKuangYouJianCaiChanLei::pasteAll() {
    const QString clip = QGuiApplication::clipboard()->text();
    std::u16string text(reinterpret_cast<const char16_t*>(clip.utf16()), static_cast<size_t>(clip.size()));
    const std::u16string_view lineBreak = lineBreakOfEolMode(box_->eolMode());
    // Should the engine give no result, the text goes in as it came: mixed
    // line breaks lose nothing and the user can still convert them.
    if (!lineBreak.empty()) normalizeLineBreaks(text, lineBreak);
    box_->setText(text);
}

}  // namespace yunjian
