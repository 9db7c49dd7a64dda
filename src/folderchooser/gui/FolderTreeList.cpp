/*
 * Paints the rows of a FolderTree that visibleRows lets through as fixed-height lines inside a
 * scroll area, and turns mouse and key input into current-row moves and signals. shown_ maps a
 * screen position to a tree row index, and rowRect, rowAt and expandBoxRect all derive geometry
 * from a row's position in shown_ times rowHeight_, minus the scroll offsets. rowsChanged must be
 * called whenever the tree's rows change, so that shown_, the scroll ranges and the painting
 * agree. In-place editing runs through one QLineEdit at a time, watched by eventFilter, with begin
 * and end handlers supplied by the owner.
 */
#include "folderchooser/gui/FolderTreeList.h"

#include "folderchooser/FolderTree.h"
#include "platform/DisplayScale.h"
#include "platform/gui/QtText.h"
#include "platform/gui/VirtualKeys.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace yunjian {
namespace {

const QColor kCurrentFill(204, 232, 255);
const QColor kCurrentFrame(153, 209, 255);
const QColor kMarkedFill(255, 242, 204);
const QColor kBoxFrame(150, 150, 150);

}  // namespace

// Row height and indent scale with the display, so all layout arithmetic below works in scaled
// pixels.
FolderTreeList::FolderTreeList(FolderTree& tree, QWidget* parent)
    : QAbstractScrollArea(parent), tree_(tree), rowHeight_(scaledRound(28)), indent_(scaledRound(18)) {
    // StrongFocus lets the list take keyboard focus by click and by Tab; keyPressEvent depends on
    // it.
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // One arrow click on the scroll bar moves exactly one row.
    verticalScrollBar()->setSingleStep(rowHeight_);
}

FolderTreeList::~FolderTreeList() = default;

void FolderTreeList::setImages(std::vector<QImage> images) {
    images_ = std::move(images);
    viewport()->update();
}

void FolderTreeList::setEditHandlers(BeginEditHandler begin, EndEditHandler end) {
    beginEdit_ = std::move(begin);
    endEdit_ = std::move(end);
}

// Rebuilds shown_ from the tree, so any position in shown_ held elsewhere is stale after this
// call.
void FolderTreeList::rowsChanged() {
    shown_ = visibleRows(tree_.rows());
    updateScrollBar();
    viewport()->update();
}

void FolderTreeList::updateScrollBar() {
    // The vertical range is the content height minus the visible height, clamped at 0: 10 rows of
    // 28 px in a 200 px viewport give a range of 0..80.
    const int total = static_cast<int>(shown_.size()) * rowHeight_;
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    int widest = 0;
    const QFontMetrics metrics(font());
    for (int row : shown_) {
        // A row's right edge is its indent, the expand-box column, a 28 px icon column, the text
        // width and an 8 px margin; these must match the offsets in paintEvent, or the horizontal
        // range cuts text off.
        const int right = indentOf(row) + indent_ + scaledRound(28) +
                          metrics.horizontalAdvance(qStringForDisplay(tree_.row(row).text)) + scaledRound(8);
        widest = std::max(widest, right);
    }
    horizontalScrollBar()->setRange(0, std::max(0, widest - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

// Level 0 starts 4 px in, and each deeper level adds one indent_: level 2 with an indent of 18
// starts at 4 + 36 = 40 (unscaled).
int FolderTreeList::indentOf(int row) const { return scaledRound(4) + tree_.row(row).level * indent_; }

// Linear search; a row missing from shown_ gets an empty rect, which beginEdit treats as not
// shown.
QRect FolderTreeList::rowRect(int row) const {
    const auto it = std::find(shown_.begin(), shown_.end(), row);
    if (it == shown_.end()) return {};
    const int y = static_cast<int>(it - shown_.begin()) * rowHeight_ - verticalScrollBar()->value();
    // The width grows by the horizontal offset so that the row, shifted left by that offset, still
    // reaches the viewport's right edge; max(...,1) keeps the rect non-empty on a zero-width
    // viewport.
    return QRect(-horizontalScrollBar()->value(), y, std::max(viewport()->width(), 1) + horizontalScrollBar()->value(),
                 rowHeight_);
}

QRect FolderTreeList::expandBoxRect(int row) const {
    const QRect r = rowRect(row);
    const int side = scaledRound(11);
    // The box is centred in the indent_ column after the row's indent, and centred vertically in
    // the row.
    return QRect(r.left() + indentOf(row) + (indent_ - side) / 2, r.top() + (rowHeight_ - side) / 2, side, side);
}

int FolderTreeList::rowAt(QPoint pos) const {
    // The index comes from the scrolled y: y 50 with a scroll of 40 and 28 px rows gives 90 / 28 =
    // 3. The pos.y() < 0 test is needed because y -5 with scroll 40 would still give row 1.
    const int index = (pos.y() + verticalScrollBar()->value()) / rowHeight_;
    if (pos.y() < 0 || index < 0 || index >= static_cast<int>(shown_.size())) return -1;
    return shown_[static_cast<size_t>(index)];
}

void FolderTreeList::scrollToRow(int row) {
    const auto it = std::find(shown_.begin(), shown_.end(), row);
    if (it == shown_.end()) return;
    const int top = static_cast<int>(it - shown_.begin()) * rowHeight_;
    QScrollBar* bar = verticalScrollBar();
    // Scrolls the least amount: up to the row's top when it lies above the view, or down until its
    // bottom meets the view's bottom; a row already in view leaves the offset alone.
    if (top < bar->value()) bar->setValue(top);
    else if (top + rowHeight_ > bar->value() + viewport()->height()) bar->setValue(top + rowHeight_ - viewport()->height());
    viewport()->update();
}

void FolderTreeList::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QFontMetrics metrics(font());
    // Starts at the first row that meets the top edge, and the loop stops at the first row whose
    // top lies below the viewport.
    const int first = verticalScrollBar()->value() / rowHeight_;
    for (int i = std::max(0, first); i < static_cast<int>(shown_.size()); ++i) {
        const int row = shown_[static_cast<size_t>(i)];
        const QRect r = rowRect(row);
        if (r.top() > viewport()->height()) break;
        const FolderTreeRow& data = tree_.row(row);
        const int textLeft = r.left() + indentOf(row) + indent_ + scaledRound(28);
        const QString text = qStringForDisplay(data.text);
        // The highlight spans from 30 px left of the text, covering the icon, to 6 px past the
        // text.
        const QRect textBox(textLeft - scaledRound(30), r.top() + 1, metrics.horizontalAdvance(text) + scaledRound(36),
                            rowHeight_ - 2);
        // The marked fill comes first, so the current-row fill covers it when a row is both.
        if (data.marked) painter.fillRect(textBox, kMarkedFill);
        if (row == tree_.currentRow()) {
            painter.fillRect(textBox, kCurrentFill);
            // The frame is drawn only while the list has focus; without focus the current row
            // shows just its fill.
            if (hasFocus()) {
                painter.setPen(kCurrentFrame);
                painter.drawRect(textBox.adjusted(0, 0, -1, -1));
            }
        }
        if (hasChildRows(tree_.rows(), row)) {
            const QRect box = expandBoxRect(row);
            painter.setPen(kBoxFrame);
            painter.setBrush(Qt::white);
            painter.drawRect(box.adjusted(0, 0, -1, -1));
            painter.setPen(Qt::black);
            const int cy = box.center().y();
            painter.drawLine(box.left() + 2, cy, box.right() - 2, cy);
            // The minus stroke is always drawn; the vertical stroke that turns it into a plus is
            // left out when expanded is 2.
            if (data.expanded != 2) painter.drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
        }
        // The index is checked against images_, so a row with -1 or an index past the list given
        // to setImages draws no icon.
        if (data.icon >= 0 && data.icon < static_cast<int>(images_.size())) {
            const QImage& image = images_[static_cast<size_t>(data.icon)];
            if (!image.isNull()) {
                const QSizeF size = image.deviceIndependentSize();
                const int cell = scaledRound(24);
                // The icon is centred in a 24 px cell that starts 28 px left of the text, using
                // its device-independent size so high-DPI images keep their logical size.
                painter.drawImage(QPointF(textLeft - scaledRound(28) + (cell - size.width()) / 2.0,
                                          r.top() + (rowHeight_ - size.height()) / 2.0),
                                  image);
            }
        }
        painter.setPen(palette().color(QPalette::Text));
        // The text rect is four viewports wide, so long names are not clipped at the viewport's
        // width.
        painter.drawText(QRect(textLeft, r.top(), viewport()->width() * 4, rowHeight_), Qt::AlignVCenter | Qt::AlignLeft,
                         text);
    }
}

void FolderTreeList::resizeEvent(QResizeEvent* event) {
    // The base class runs first so that viewport() reports the new size that updateScrollBar
    // reads.
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
}

void FolderTreeList::moveCurrent(int row) {
    // Negative rows are ignored, so callers can pass rowAt results straight in.
    if (row < 0) return;
    tree_.setCurrentRow(row);
    scrollToRow(row);
}

void FolderTreeList::mousePressEvent(QMouseEvent* event) {
    // Any press commits a pending edit first, so its text is applied before the selection changes.
    if (editor_) endEdit(true);
    setFocus();
    const int row = rowAt(event->position().toPoint());
    if (event->button() == Qt::RightButton) {
        // A right click makes the row under it current before the signal, so the menu acts on that
        // row; a click on empty space keeps the current row.
        if (row >= 0) moveCurrent(row);
        viewport()->update();
        emit rightClicked(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton || row < 0) return;
    // The box's hit area grows by 3 px on each side; clicking it toggles the branch without making
    // the row current.
    if (hasChildRows(tree_.rows(), row) && expandBoxRect(row).adjusted(-3, -3, 3, 3).contains(event->position().toPoint())) {
        emit toggleRequested(row);
        emit rowClicked(row, 3);
        return;
    }
    moveCurrent(row);
    viewport()->update();
    emit rowClicked(row, 1);
}

void FolderTreeList::mouseDoubleClickEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || row < 0) return;
    // A double click on the box is ignored because the first press already toggled it; otherwise
    // the branch would toggle twice.
    if (expandBoxRect(row).adjusted(-3, -3, 3, 3).contains(event->position().toPoint())) return;
    moveCurrent(row);
    emit toggleRequested(row);
    emit rowClicked(row, 2);
}

void FolderTreeList::keyPressEvent(QKeyEvent* event) {
    const int current = tree_.currentRow();
    const auto at = std::find(shown_.begin(), shown_.end(), current);
    const int position = at == shown_.end() ? -1 : static_cast<int>(at - shown_.begin());
    const int count = static_cast<int>(shown_.size());
    // A page is the number of whole rows that fit, minus one, at least 1: a 200 px viewport with
    // 28 px rows pages by 6.
    const int page = std::max(1, viewport()->height() / rowHeight_ - 1);
    int target = -1;
    switch (event->key()) {
    // With no current row among the shown ones, Up goes to the last row and Down to the first.
    case Qt::Key_Up: target = position < 0 ? count - 1 : std::max(0, position - 1); break;
    case Qt::Key_Down: target = position < 0 ? 0 : std::min(count - 1, position + 1); break;
    // With no current row, PageUp gives max(0, -1 - page) = 0, the first row.
    case Qt::Key_PageUp: target = std::max(0, position - page); break;
    case Qt::Key_PageDown: target = std::min(count - 1, std::max(0, position) + page); break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_End: target = count - 1; break;
    case Qt::Key_Left:
        if (current < 0) return;
        // Left first closes a branch whose expanded value is 2 and which has children; only
        // otherwise does it move to the parent.
        if (tree_.row(current).expanded == 2 && hasChildRows(tree_.rows(), current)) {
            emit toggleRequested(current);
            return;
        }
        // When the parent is not shown or there is none, find yields count, which the range check
        // below rejects.
        target = static_cast<int>(std::find(shown_.begin(), shown_.end(), parentRowOf(tree_.rows(), current)) -
                                  shown_.begin());
        break;
    case Qt::Key_Right:
        // Right only opens a branch; it never moves into the children.
        if (current >= 0 && tree_.row(current).expanded != 2 && hasChildRows(tree_.rows(), current))
            emit toggleRequested(current);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (current >= 0) emit toggleRequested(current);
        return;
    case Qt::Key_F2:
        if (current >= 0) beginEdit(current);
        return;
    default: {
        // Other keys are passed to the owner as virtual-key codes; keys that map to code 0 are
        // dropped.
        const VirtualKeyEvent key = virtualKeyFromEvent(*event);
        if (key.virtualKey != 0) emit keyPressed(key.virtualKey, key.modifiers);
        return;
    }
    }
    if (target < 0 || target >= count) return;
    const int row = shown_[static_cast<size_t>(target)];
    // Landing on the same row sends no signal, so the owner hears of no move that did not happen.
    if (row == current) return;
    moveCurrent(row);
    emit rowClicked(row, 4);
}

bool FolderTreeList::beginEdit(int row) {
    // Only one editor at a time: an open one is committed before a new one starts.
    if (editor_) endEdit(true);
    QString text;
    // The begin handler fills in the text or refuses; a refusal opens no editor.
    if (!beginEdit_ || !beginEdit_(row, text)) return false;
    // Scrolling first makes rowRect give the row's on-screen place.
    scrollToRow(row);
    const QRect r = rowRect(row);
    if (r.isEmpty()) return false;
    // The editor starts 2 px left of the drawn text (26 against 28) and is at least 200 px wide,
    // even when that runs past a narrow viewport.
    const int left = r.left() + indentOf(row) + indent_ + scaledRound(26);
    editor_ = new QLineEdit(text, viewport());
    editor_->setGeometry(left, r.top() + 1, std::max(scaledRound(200), viewport()->width() - left - 4), rowHeight_ - 2);
    editor_->selectAll();
    // The filter routes Enter, Esc and focus-out through eventFilter.
    editor_->installEventFilter(this);
    editedRow_ = row;
    editor_->show();
    editor_->setFocus();
    return true;
}

void FolderTreeList::endEdit(bool accept) {
    if (!editor_) return;
    QLineEdit* editor = editor_;
    const int row = editedRow_;
    // The fields are cleared before hide and setFocus below, so a focus-out arriving during them
    // finds editor_ null and does not end the edit twice.
    editor_ = nullptr;
    editedRow_ = -1;
    const QString text = editor->text();
    editor->removeEventFilter(this);
    editor->hide();
    // deleteLater, because this can run inside the editor's own event handling.
    editor->deleteLater();
    setFocus();
    // The finish handler runs after the editor is gone, and rowsChanged follows because the
    // handler may rename or reorder rows.
    if (accept && endEdit_) endEdit_(row, text);
    rowsChanged();
}

bool FolderTreeList::eventFilter(QObject* watched, QEvent* event) {
    if (editor_ && watched == editor_) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Enter commits and the key is consumed so the line edit does not handle it as well;
            // Esc likewise cancels.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                endEdit(true);
                return true;
            }
            if (key == Qt::Key_Escape) {
                endEdit(false);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Focus-out commits, but the event still goes on so the editor handles its own loss of
            // focus.
            endEdit(true);
            return false;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

}  // namespace yunjian
