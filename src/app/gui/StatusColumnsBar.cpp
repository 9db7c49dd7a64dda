/*
 * A status bar made of plain labels laid side by side: one label per parsed column, or one label
 * filling the bar when the definition is empty or invalid. setColumns rebuilds all labels, tips
 * and marks. After that, text, tip and mark changes touch single labels. placeColumns lays the
 * labels out through fitStatusColumnWidths on every resize. It also relays them out after a text
 * or mark change, but only while the bar is narrower than the fixed widths. A column's tooltip
 * comes from its label, or from a registered source function called each time the tip is asked
 * for.
 */
#include "app/gui/StatusColumnsBar.h"
#include "platform/gui/QtText.h"

#include <QColor>
#include <QFont>
#include <QHelpEvent>
#include <QLabel>
#include <QPalette>
#include <QToolTip>

#include <cstdint>

namespace yunjian {
namespace {


// Plain text keeps column text from being read as markup. The 3-pixel side margins count in
// sizeHint, and so in each column's least width.
QLabel* makeLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setTextFormat(Qt::PlainText);
    label->setContentsMargins(3, 0, 3, 0);
    // A child created after its parent is shown would otherwise stay hidden.
    label->show();
    return label;
}

}  // namespace

StatusColumnsBar::StatusColumnsBar(QWidget* parent) : QWidget(parent) {}

void StatusColumnsBar::setColumns(std::u16string_view definition) {
    // The old labels are deleted and the sources and marks are dropped, so indexes from an earlier
    // definition mean nothing after this call.
    for (QLabel* l : labels_) delete l;
    labels_.clear();
    tipSources_.clear();
    // An invalid definition is treated like an empty one: the bar gets a single label.
    columns_ = parseStatusColumns(definition).value_or(std::vector<StatusColumn>{});
    if (columns_.empty()) {
        labels_.push_back(makeLabel(this));
    } else {
        for (const StatusColumn& c : columns_) {
            QLabel* label = makeLabel(this);
            label->setText(qStringFromU16(c.text));
            if (!c.tip.empty()) label->setToolTip(qStringFromU16(c.tip));
            // The bar filters each column label's events so it can answer tooltips from the
            // registered sources. The single label used when there are no columns gets no filter.
            label->installEventFilter(this);
            labels_.push_back(label);
        }
    }
    marked_.assign(labels_.size(), false);
    placeColumns();
}

void StatusColumnsBar::setColumnTip(int index, const QString& tip) {
    if (index < 0 || index >= columnCount()) return;
    // An empty tip puts back the column's definition tip instead of clearing it.
    QString shown = tip;
    if (shown.isEmpty() && static_cast<size_t>(index) < columns_.size())
        shown = qStringFromU16(columns_[static_cast<size_t>(index)].tip);
    labels_[static_cast<size_t>(index)]->setToolTip(shown);
}

void StatusColumnsBar::setColumnTipSource(int index, std::function<QString()> source) {
    if (index < 0 || index >= columnCount()) return;
    // An empty function removes the source, so the label's own tip applies again.
    if (source) tipSources_[index] = std::move(source);
    else tipSources_.erase(index);
}

QString StatusColumnsBar::columnTip(int index) const {
    if (index < 0 || index >= columnCount()) return {};
    auto it = tipSources_.find(index);
    // A registered source takes precedence over the label's tooltip.
    if (it != tipSources_.end()) return it->second();
    return labels_[static_cast<size_t>(index)]->toolTip();
}

void StatusColumnsBar::setColumnMarked(int index, bool marked) {
    // An unchanged mark returns early, so no relayout happens.
    if (index < 0 || index >= columnCount() || marked_[static_cast<size_t>(index)] == marked) return;
    marked_[static_cast<size_t>(index)] = marked;
    QLabel* label = labels_[static_cast<size_t>(index)];
    // Only the roles and the weight set here; the rest follows the bar.
    QPalette palette;
    QFont font;
    if (marked) {
        palette.setColor(QPalette::WindowText, QColor(0xC0, 0, 0));
        palette.setColor(QPalette::Window, QColor(0xFF, 0xE4, 0xE1));
        font.setBold(true);
    }
    // Unmarking sets a default palette and font, which undoes what marking set.
    label->setPalette(palette);
    label->setAutoFillBackground(marked);
    label->setFont(font);
    // Bold text may need more width, but least widths only affect the layout of a squeezed bar, so
    // the layout is redone only then.
    if (squeezed()) placeColumns();
}

bool StatusColumnsBar::columnMarked(int index) const {
    return index >= 0 && index < columnCount() && marked_[static_cast<size_t>(index)];
}

bool StatusColumnsBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        for (size_t i = 0; i < labels_.size(); ++i) {
            if (labels_[i] != watched) continue;
            auto it = tipSources_.find(static_cast<int>(i));
            // A label without a source breaks out of the loop and lets Qt show the label's own
            // tooltip.
            if (it == tipSources_.end()) break;
            const QString tip = it->second();
            auto* help = static_cast<QHelpEvent*>(event);
            // An empty tip from the source hides any shown tip instead of showing an empty box.
            // The event is consumed either way.
            if (tip.isEmpty()) QToolTip::hideText();
            else QToolTip::showText(help->globalPos(), tip, labels_[i]);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void StatusColumnsBar::setColumnText(int index, const QString& text) {
    if (index < 0 || index >= columnCount()) return;
    QLabel* label = labels_[static_cast<size_t>(index)];
    // Setting the same text again skips both the change and the relayout.
    if (label->text() == text) return;
    label->setText(text);
    if (squeezed()) placeColumns();
}

void StatusColumnsBar::setGiveWayOrder(std::vector<int> order) {
    giveWayOrder_ = std::move(order);
    // Once an order is given, it replaces the default order for good; setColumns does not reset
    // it.
    ownGiveWayOrder_ = true;
    placeColumns();
}

QRect StatusColumnsBar::columnGeometry(int index) const {
    if (index < 0 || index >= columnCount()) return {};
    const QLabel* label = labels_[static_cast<size_t>(index)];
    return label->isHidden() ? QRect() : label->geometry();
}

// Sums the fixed widths up to the first negative one, the same test as excess > 0 in the fitting.
// True means some column is shrunk or hidden.
bool StatusColumnsBar::squeezed() const {
    int64_t sum = 0;
    for (const StatusColumn& c : columns_) {
        if (c.width < 0) break;
        sum += c.width;
    }
    return sum > width();
}

QString StatusColumnsBar::columnText(int index) const {
    if (index < 0 || index >= columnCount()) return {};
    return labels_[static_cast<size_t>(index)]->text();
}

void StatusColumnsBar::setSimpleText(const QString& text) {
    // When the bar has columns, this writes over column 0's text.
    if (!labels_.empty()) labels_.front()->setText(text);
}

void StatusColumnsBar::resizeEvent(QResizeEvent*) { placeColumns(); }

void StatusColumnsBar::placeColumns() {
    if (columns_.empty()) {
        if (!labels_.empty()) labels_.front()->setGeometry(rect());
        return;
    }
    // The default order lets the last column give way first and then moves leftwards; for seven
    // columns that is 6, 5, …, 0.
    if (!ownGiveWayOrder_) {
        giveWayOrder_.clear();
        for (int i = columnCount() - 1; i >= 0; --i) giveWayOrder_.push_back(i);
    }
    std::vector<int> least;
    least.reserve(labels_.size());
    // sizeHint covers the current text, font and margins, so a column never shrinks below what its
    // text needs.
    for (const QLabel* label : labels_) least.push_back(label->sizeHint().width());
    const std::vector<int> widths = fitStatusColumnWidths(columns_, least, giveWayOrder_, width());
    int left = 0;
    for (size_t i = 0; i < labels_.size(); ++i) {
        // A column that gave way is hidden, not a sliver of frame.
        labels_[i]->setVisible(widths[i] > 0);
        // Columns are placed left to right by running total. A hidden column still gets its
        // zero-width geometry, which keeps the running total right.
        labels_[i]->setGeometry(left, 0, widths[i], height());
        left += widths[i];
    }
}

}  // namespace yunjian
