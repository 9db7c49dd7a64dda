// 火花编辑框右键菜单类 (Scintilla edit box right-click menu class): the
// context menu every edit box owns: copy, paste, cut, delete, undo, select
// all, and the program's own copy all (the whole text to the clipboard) and
// paste all (the clipboard replaces the whole text, its line breaks adapted
// to the editor's end-of-line mode).
#pragma once

#include "widgets/gui/QiYunCaiChanLei.h"

#include <QPoint>

#include <string>
#include <string_view>

namespace yunjian {

class QiYunHuoHuaBianJiKuang1;

class HuoHuaBianJiKuangYouJianCaiChanLei : public QiYunCaiChanLei {
    Q_OBJECT
public:
    // The menu belongs to the box: it is the box's child and dies with it.
    explicit HuoHuaBianJiKuangYouJianCaiChanLei(QiYunHuoHuaBianJiKuang1* box);

    // Greys what cannot act now: copy without a selection, cut and delete
    // without a selection or in a read-only editor, paste without clipboard
    // text. Undo, select all, copy all and paste all stay enabled.
    void updateItemStates();
    // Sets the item states, gives the box the keyboard focus and shows the
    // menu 3 pixels right of and below the cursor position; the
    // chosen command has run when this returns.
    void popUp(const QPoint& cursorGlobalPos);
    // Runs one of the menu's commands on the box; other ids are ignored
    // (false).
    bool runCommand(int id);

    // The whole text to the clipboard; an empty text leaves it empty.
    void copyAll();
    // The clipboard's text (empty when there is none) replaces the whole text
    // as one undoable edit, lone CR and lone LF turned into the editor's
    // line break.
    void pasteAll();

private:
    QiYunHuoHuaBianJiKuang1* box_;
};

}  // namespace yunjian
