// 超级编辑框右键菜单类 (rich-edit box right-click menu class): the context
// menu of the rich-edit box: undo, cut, copy, paste, delete, select all.
#pragma once

#include "widgets/gui/QiYunCaiChanLei.h"

#include <QPoint>

namespace yunjian {

class QiYunChaoJiBianJiKuang1;

class ChaoJiBianJiKuangYouJianCaiChanLei : public QiYunCaiChanLei {
    Q_OBJECT
public:
    // The menu belongs to the box: it is the box's child and dies with it.
    explicit ChaoJiBianJiKuangYouJianCaiChanLei(QiYunChaoJiBianJiKuang1* box);

    // Greys what cannot act now: undo without history or in a read-only box,
    // cut and delete without a selection or in a read-only box, copy without
    // a selection, paste when the box cannot take the clipboard's content.
    void updateItemStates();
    // Sets the item states, gives the box the keyboard focus and shows the
    // menu 3 pixels right of and below the cursor position; the chosen
    // command has run when this returns.
    void popUp(const QPoint& cursorGlobalPos);
    // Runs one of the menu's commands on the box; other ids are ignored
    // (false).
    bool runCommand(int id);

private:
    QiYunChaoJiBianJiKuang1* box_;
};

}  // namespace yunjian
