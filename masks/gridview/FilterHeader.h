#pragma once
// The header of a grid with its filter row under the captions: one cell per
// column, where the user types a value with an optional operator in front
// ("<>", "<", "<=", ">", ">=", "=", "*" for "enthält"). Enter or leaving a
// changed cell runs the filter; a cell whose text is no value of its column
// turns red and names the field, and the filter stays as it was. The record
// grid and the detail grids both carry it.

#include "masks/grid/GridFilter.h"
#include "platform/db/ColumnType.h"

#include <QHeaderView>
#include <QList>
#include <QPair>

#include <functional>

class QLineEdit;

namespace zk::masks::gridview {

class FilterHeader : public QHeaderView
{
public:
    explicit FilterHeader(QWidget *parent);

    // The columns' fields and kinds (logical order).
    std::function<QPair<QString, zk::db::ColumnKind>(int logical)> column;
    // The column's caption, for messages.
    std::function<QString(int logical)> caption;
    // Runs the filter of all cells; false when the database refused it.
    std::function<bool(const QList<zk::masks::grid::FilterItem> &)> onChange;

    bool rowVisible() const { return m_on; }
    void setRowVisible(bool on);
    // Shows the filter's items in the cells of their columns.
    void showItems(const QList<zk::masks::grid::FilterItem> &items);
    QLineEdit *cell(int logical) const;
    // Reads every cell; false when one cell is no value (it is marked).
    bool commit();

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logical) const override;
    void resizeEvent(QResizeEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int cellHeight() const;
    void markCell(QLineEdit *c, bool valid, const QString &field);
    void placeCells();

    QList<QLineEdit *> m_cells;
    bool m_on = false;
};

} // namespace zk::masks::gridview
