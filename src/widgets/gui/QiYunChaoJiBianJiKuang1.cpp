#include "widgets/gui/QiYunChaoJiBianJiKuang1.h"

#include "widgets/gui/ChaoJiBianJiKuangYouJianCaiChanLei.h"
#include "widgets/gui/FontFromDescription.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QTextDocument>

namespace yunjian {

QiYunChaoJiBianJiKuang1::QiYunChaoJiBianJiKuang1(QWidget* parent)
    : QTextEdit(parent), contextMenu_(new ChaoJiBianJiKuangYouJianCaiChanLei(this)) {
    // Pasted or dropped text arrives as plain text; no formatting is kept.
    setAcceptRichText(false);
    setFont(fontFromDescription(std::u16string_view(kFontDescription)));
}

bool QiYunChaoJiBianJiKuang1::canUndo() const {
    return !isReadOnly() && document()->isUndoAvailable();
}

void QiYunChaoJiBianJiKuang1::mousePressEvent(QMouseEvent* event) {
    QTextEdit::mousePressEvent(event);
    if (event->button() == Qt::RightButton) contextMenu_->popUp(event->globalPosition().toPoint());
}

void QiYunChaoJiBianJiKuang1::contextMenuEvent(QContextMenuEvent* event) {
    // A mouse opens the menu on the press already. The menu key and
    // Shift+F10 open it at the text cursor.
    if (event->reason() != QContextMenuEvent::Mouse) contextMenu_->popUp(event->globalPos());
    event->accept();
}

}  // namespace yunjian
