/*
 * Ties the rich-edit menu definition to one rich-edit box. The constructor routes each chosen
 * command to runCommand, and popUp refreshes the greyed items from the box's current state before
 * showing the menu. runCommand then carries out each command on the box and returns false for ids
 * it does not know.
 */
#include "widgets/gui/ChaoJiBianJiKuangYouJianCaiChanLei.h"

#include "widgets/RichEditMenu.h"
#include "widgets/gui/QiYunChaoJiBianJiKuang1.h"

#include <QTextCursor>
#include <QTextDocument>

namespace yunjian {

ChaoJiBianJiKuangYouJianCaiChanLei::ChaoJiBianJiKuangYouJianCaiChanLei(QiYunChaoJiBianJiKuang1* box)
    : QiYunCaiChanLei(richeditmenu::definition(), box), box_(box) {
    connect(this, &QiYunCaiChanLei::commandChosen, this, &ChaoJiBianJiKuangYouJianCaiChanLei::runCommand);
}

void ChaoJiBianJiKuangYouJianCaiChanLei::updateItemStates() {
    const bool selection = box_->textCursor().hasSelection();
    const bool editable = !box_->isReadOnly();
    // Undo follows only the box's own history, while cut and delete need both a selection and a
    // writable box.
    setDisabled(richeditmenu::Undo, !box_->canUndo());
    setDisabled(richeditmenu::Cut, !(selection && editable));
    setDisabled(richeditmenu::Delete, !(selection && editable));
    setDisabled(richeditmenu::Copy, !selection);
    setDisabled(richeditmenu::Paste, !box_->canPaste());
    setDisabled(richeditmenu::SelectAll, false);
}

void ChaoJiBianJiKuangYouJianCaiChanLei::popUp(const QPoint& cursorGlobalPos) {
    updateItemStates();
    box_->setFocus(Qt::PopupFocusReason);
    // Item states are set before showing, so the menu opens greyed to match the box's state at
    // that moment.
    showPopup(0, cursorGlobalPos + QPoint(3, 3));
}

bool ChaoJiBianJiKuangYouJianCaiChanLei::runCommand(int id) {
    switch (id) {
    case richeditmenu::Undo:
        if (box_->canUndo()) box_->undo();
        break;
    case richeditmenu::Cut: box_->cut(); break;
    case richeditmenu::Copy: box_->copy(); break;
    case richeditmenu::Paste: box_->paste(); break;
    // The removal is done on a copy of the cursor, which is then handed back so the box's own
    // cursor shows the result.
    case richeditmenu::Delete:
        if (!box_->isReadOnly()) {
            QTextCursor cursor = box_->textCursor();
            cursor.removeSelectedText();
            box_->setTextCursor(cursor);
        }
        break;
    case richeditmenu::SelectAll: box_->selectAll(); break;
    default: return false;
    }
    return true;
}

}  // namespace yunjian
