#include "app/gui/StatusColumnsBar.h"
#include "platform/gui/QtText.h"

#include <QLabel>

#include <cstdint>

namespace yunjian {
namespace {


QLabel* makeLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setTextFormat(Qt::PlainText);
    label->setContentsMargins(3, 0, 3, 0);
    label->show();
    return label;
}

}  // namespace

StatusColumnsBar::StatusColumnsBar(QWidget* parent) : QWidget(parent) {}

void StatusColumnsBar::setColumns(std::u16string_view definition) {
    for (QLabel* l : labels_) delete l;
    labels_.clear();
    columns_ = parseStatusColumns(definition).value_or(std::vector<StatusColumn>{});
    if (columns_.empty()) {
        labels_.push_back(makeLabel(this));
    } else {
        for (const StatusColumn& c : columns_) {
            QLabel* label = makeLabel(this);
            label->setText(qStringFromU16(c.text));
            if (!c.tip.empty()) label->setToolTip(qStringFromU16(c.tip));
            labels_.push_back(label);
        }
    }
    placeColumns();
}

void StatusColumnsBar::setColumnText(int index, const QString& text) {
    if (index < 0 || index >= columnCount()) return;
    QLabel* label = labels_[static_cast<size_t>(index)];
    if (label->text() == text) return;
    label->setText(text);
    if (squeezed()) placeColumns();
}

void StatusColumnsBar::setGiveWayOrder(std::vector<int> order) {
    giveWayOrder_ = std::move(order);
    ownGiveWayOrder_ = true;
    placeColumns();
}

QRect StatusColumnsBar::columnGeometry(int index) const {
    if (index < 0 || index >= columnCount()) return {};
    const QLabel* label = labels_[static_cast<size_t>(index)];
    return label->isHidden() ? QRect() : label->geometry();
}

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
    if (!labels_.empty()) labels_.front()->setText(text);
}

void StatusColumnsBar::resizeEvent(QResizeEvent*) { placeColumns(); }

void StatusColumnsBar::placeColumns() {
    if (columns_.empty()) {
        if (!labels_.empty()) labels_.front()->setGeometry(rect());
        return;
    }
    if (!ownGiveWayOrder_) {
        giveWayOrder_.clear();
        for (int i = columnCount() - 1; i >= 0; --i) giveWayOrder_.push_back(i);
    }
    std::vector<int> least;
    least.reserve(labels_.size());
    for (const QLabel* label : labels_) least.push_back(label->sizeHint().width());
    const std::vector<int> widths = fitStatusColumnWidths(columns_, least, giveWayOrder_, width());
    int left = 0;
    for (size_t i = 0; i < labels_.size(); ++i) {
        // A column that gave way is hidden, not a sliver of frame.
        labels_[i]->setVisible(widths[i] > 0);
        labels_[i]->setGeometry(left, 0, widths[i], height());
        left += widths[i];
    }
}

}  // namespace yunjian
