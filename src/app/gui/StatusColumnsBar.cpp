#include "app/gui/StatusColumnsBar.h"
#include "platform/gui/QtText.h"

#include <QLabel>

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
    if (index >= 0 && index < columnCount()) labels_[static_cast<size_t>(index)]->setText(text);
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
    const std::vector<int> edges = statusColumnRightEdges(columns_);
    int left = 0;
    for (size_t i = 0; i < labels_.size(); ++i) {
        int right = edges[i] < 0 ? width() : edges[i];
        if (right < left) right = left;  // columns after a full-width one
        labels_[i]->setGeometry(left, 0, right - left, height());
        left = right;
    }
}

}  // namespace yunjian
