// 状态栏 (status bar): the bar at the bottom of the main window, split into
// the columns of a column definition text. Column widths are pixels as the
// definition gives them; a negative width reaches the right edge.
#pragma once

#include "app/StatusColumns.h"

#include <QString>
#include <QWidget>

#include <vector>

class QLabel;

namespace yunjian {

class StatusColumnsBar : public QWidget {
    Q_OBJECT
public:
    explicit StatusColumnsBar(QWidget* parent = nullptr);

    // Replaces the columns; an invalid or empty definition gives one part.
    void setColumns(std::u16string_view definition);
    int columnCount() const { return static_cast<int>(labels_.size()); }
    void setColumnText(int index, const QString& text);
    QString columnText(int index) const;
    // The whole bar as one text (for the single-part mode).
    void setSimpleText(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeColumns();

    std::vector<StatusColumn> columns_;
    std::vector<QLabel*> labels_;
};

}  // namespace yunjian
