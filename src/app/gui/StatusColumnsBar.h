// 状态栏 (status bar): the bar at the bottom of the main window, split into
// the columns of a column definition text. Column widths are pixels as the
// definition gives them; a negative width reaches the right edge. A bar too
// narrow for them narrows its columns in a chosen order, each first to what
// its text needs, then away altogether, so what stays is never cut off.
#pragma once

#include "app/StatusColumns.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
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
    // A column's tip: `tip`, or the definition's own when empty.
    void setColumnTip(int index, const QString& tip);
    // A tip made only when it is about to show (counting that would slow
    // every update); an empty function goes back to the fixed tip.
    void setColumnTipSource(int index, std::function<QString()> source);
    // The tip the column shows now.
    QString columnTip(int index) const;
    // A marked column draws its text in bold red on a pale red ground:
    // something there needs a look.
    void setColumnMarked(int index, bool marked);
    bool columnMarked(int index) const;
    // The whole bar as one text (for the single-part mode).
    void setSimpleText(const QString& text);
    // The order in which columns give way in a narrow bar (column indexes);
    // by default from the last column to the first.
    void setGiveWayOrder(std::vector<int> order);
    // Where a column is in the bar; empty when it has given way.
    QRect columnGeometry(int index) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeColumns();

    // The definition's widths do not fit: the columns depend on their texts.
    bool squeezed() const;

    std::vector<StatusColumn> columns_;
    std::vector<QLabel*> labels_;
    std::map<int, std::function<QString()>> tipSources_;
    std::vector<bool> marked_;
    std::vector<int> giveWayOrder_;
    bool ownGiveWayOrder_ = false;
};

}  // namespace yunjian
