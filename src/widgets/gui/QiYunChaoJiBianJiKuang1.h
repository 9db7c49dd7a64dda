// 栖云超级编辑框1 (rich-edit box): a multi-line plain-text box in the
// program's font "微软雅黑, 11" with the program's own context menu in place
// of the toolkit's. The information window shows its texts in one.
#pragma once

#include <QTextEdit>

class QContextMenuEvent;
class QMouseEvent;

namespace yunjian {

class ChaoJiBianJiKuangYouJianCaiChanLei;

class QiYunChaoJiBianJiKuang1 : public QTextEdit {
    Q_OBJECT
public:
    static constexpr const char16_t* kFontDescription = u"微软雅黑, 11, 0, 0, 0, 0, 0";

    explicit QiYunChaoJiBianJiKuang1(QWidget* parent = nullptr);

    ChaoJiBianJiKuangYouJianCaiChanLei* contextMenu() const { return contextMenu_; }
    // Undo history is there and the box is not read-only: an undo in a
    // read-only box would change a text the user cannot edit.
    bool canUndo() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    ChaoJiBianJiKuangYouJianCaiChanLei* contextMenu_;  // a child of the box
};

}  // namespace yunjian
