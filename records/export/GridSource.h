#pragma once
// What the record exports read of a mask's record grid: its visible columns
// in the order shown, all its rows, and the marked rows in the order they
// were marked.

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QTableView;

namespace zk::records {

struct GridColumn
{
    QString field;   // the data set's field
    QString caption; // the column's caption
    int width = 0;   // on screen, in pixels
};

class GridSource
{
public:
    virtual ~GridSource();
    virtual QList<GridColumn> columns() const = 0;
    virtual int rowCount() const = 0;
    // The cell as the grid shows it.
    virtual QString text(int row, int column) const = 0;
    // The cell's value (a number stays a number); invalid for an empty cell.
    virtual QVariant value(int row, int column) const = 0;
    virtual QList<int> markedRows() const = 0;
    // Unmarks every row.
    virtual void clearMarks() = 0;
};

// The grid of a table view: column n of the model shows field `fieldOf(n)`;
// hidden columns are left out. `value` answers the cells' values (the text
// is used when it gives nothing). The view must outlive the source.
std::unique_ptr<GridSource> viewGridSource(QTableView &view, std::function<QString(int column)> fieldOf,
                                           std::function<QVariant(int row, int column)> value = {});

} // namespace zk::records
