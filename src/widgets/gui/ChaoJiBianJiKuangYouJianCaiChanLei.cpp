#include "widgets/gui/ChaoJiBianJiKuangYouJianCaiChanLei.h"

#include "app/CommandIds.h"
#include "app/MenuTexts.h"
#include "widgets/gui/QiYunChaoJiBianJiKuang1.h"

#include <QTextCursor>
#include <QTextDocument>

namespace yunjian {

ChaoJiBianJiKuangYouJianCaiChanLei::ChaoJiBianJiKuangYouJianCaiChanLei(QiYunChaoJiBianJiKuang1* box)
    : QiYunCaiChanLei(richEditMenuDefinition(), box), box_(box) {
    connect(this, &QiYunCaiChanLei::commandChosen, this, &ChaoJiBianJiKuangYouJianCaiChanLei::runCommand);
}

void ChaoJiBianJiKuangYouJianCaiChanLei::updateItemStates() {
    const bool selection = box_->textCursor().hasSelection();
    const bool editable = !box_->isReadOnly();
    setDisabled(cmd::RichEditUndo, !box_->canUndo());
    setDisabled(cmd::RichEditCut, !(selection && editable));
    setDisabled(cmd::RichEditDelete, !(selection && editable));
    setDisabled(cmd::RichEditCopy, !selection);
    setDisabled(cmd::RichEditPaste, !box_->canPaste());
    setDisabled(cmd::RichEditSelectAll, false);
}

void ChaoJiBianJiKuangYouJianCaiChanLei::popUp(const QPoint& cursorGlobalPos) {
    updateItemStates();
    box_->setFocus(Qt::PopupFocusReason);
    showPopup(0, cursorGlobalPos + QPoint(3, 3));
}

bool ChaoJiBianJiKuangYouJianCaiChanLei::runCommand(int id) {
    switch (id) {
    case cmd::RichEditUndo:
        if (box_->canUndo()) box_->undo();
        break;
    case cmd::RichEditCut: box_->cut(); break;
    case cmd::RichEditCopy: box_->copy(); break;
    case cmd::RichEditPaste: box_->paste(); break;
    case cmd::RichEditDelete:
        if (!box_->isReadOnly()) {
            QTextCursor cursor = box_->textCursor();
            cursor.removeSelectedText();
            box_->setTextCursor(cursor);
        }
        break;
    case cmd::RichEditSelectAll: box_->selectAll(); break;
    default: return false;
    }
    return true;
}

}  // namespace yunjian
