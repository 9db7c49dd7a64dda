// 目录树列表 (tree list): draws the rows of a FolderTree as an indented
// list with expand boxes, icons and texts, and reports what the user does
// with them. Clicks select a row; the expand box, a double click, Enter
// and the arrow keys open and close branches; F2 edits the current row's
// text in place. The tree's rows and current row live in the FolderTree;
// the list only reads them, except for moving the current row.
//
// Click kinds of rowClicked: 1 a click, 2 a double click, 3 a click on the
// expand box, 4 a move with the keyboard.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QString>

#include <functional>
#include <vector>

class QLineEdit;

namespace yunjian {

class FolderTree;

class FolderTreeList : public QAbstractScrollArea {
    Q_OBJECT
public:
    FolderTreeList(FolderTree& tree, QWidget* parent = nullptr);
    ~FolderTreeList() override;

    // The images by icon index (the box's image list).
    void setImages(std::vector<QImage> images);

    // The rows changed: lay out and repaint.
    void rowsChanged();
    // Scrolls so that the row is in view.
    void scrollToRow(int row);
    int rowHeight() const { return rowHeight_; }
    // The row under a point of the viewport; -1 for none.
    int rowAt(QPoint viewportPos) const;
    // Where a row lies in the viewport (empty when it is not shown).
    QRect rowRect(int row) const;
    // The rows shown, top to bottom.
    const std::vector<int>& shownRows() const { return shown_; }

    // In-place editing of a row's text. The start handler gives the text
    // to edit or refuses (false); the finish handler applies the edited
    // text. Editing ends with Enter or by leaving the box; Esc cancels.
    using BeginEditHandler = std::function<bool(int row, QString& text)>;
    using EndEditHandler = std::function<void(int row, const QString& text)>;
    void setEditHandlers(BeginEditHandler begin, EndEditHandler end);
    bool beginEdit(int row);
    void endEdit(bool accept);
    QLineEdit* editor() const { return editor_; }
    int editedRow() const { return editedRow_; }

signals:
    void rowClicked(int row, int kind);
    // The user asked to open or close a branch.
    void toggleRequested(int row);
    void rightClicked(const QPoint& globalPos);
    // A key the list does not use itself: virtual-key code and modifier mask.
    void keyPressed(int virtualKey, int modifiers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int indentOf(int row) const;
    QRect expandBoxRect(int row) const;
    void moveCurrent(int row);
    void updateScrollBar();

    FolderTree& tree_;
    std::vector<QImage> images_;
    std::vector<int> shown_;
    int rowHeight_;
    int indent_;
    QLineEdit* editor_ = nullptr;
    int editedRow_ = -1;
    BeginEditHandler beginEdit_;
    EndEditHandler endEdit_;
};

}  // namespace yunjian
