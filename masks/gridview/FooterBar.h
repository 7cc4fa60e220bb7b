#pragma once
// A grid's footer: one summary text under each column that has one, right
// aligned in the column's width, following the columns as they move, resize
// and scroll. Over a record grid that is grouped, the texts follow the group
// view's columns (which have a column of their own in front).

#include "masks/grid/GridLayout.h"

#include <QHash>
#include <QWidget>

#include <functional>

class QTableView;
class QTreeView;

namespace zk::db {
class RecordSet;
}

namespace zk::masks::gridview {

// The footer's texts ("Summe: 1.825") of the summaries by folded field
// name, all in one aggregate statement over the record set's selection; by
// the record set's column. Empty when it is closed or the statement fails.
QHash<int, QString> summaryTexts(zk::db::RecordSet &rs, const QHash<QString, zk::masks::grid::Summary> &summaries);

class FooterBar : public QWidget
{
public:
    // `groupView` may be null (a grid that is never grouped).
    FooterBar(QTableView *view, QTreeView *groupView, QWidget *parent);

    QHash<int, QString> texts; // by the grid's logical column
    // A right click on the bar, with the grid's logical column under the
    // mouse (-1 for none); unset: no menu.
    std::function<void(int column, const QPoint &globalPos)> onContextMenu;
    int columnAt(int x) const;

protected:
    void paintEvent(QPaintEvent *) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QTableView *m_view;
    QTreeView *m_groupView;
};

} // namespace zk::masks::gridview
