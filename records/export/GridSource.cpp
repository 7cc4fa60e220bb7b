/*
 * Reads a table view as a plain grid of its visible columns. The constructor loads all rows and
 * fixes the column order once; callers then use positions in that order, which text() and value()
 * translate to the model's columns. Row count, cells and marks are still read live from the view.
 */
#include "records/export/GridSource.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

namespace zk::records {

GridSource::~GridSource() = default;

namespace {

class ViewGridSource final : public GridSource
{
public:
    ViewGridSource(QTableView &view, std::function<QString(int)> fieldOf, std::function<QVariant(int, int)> value)
        : m_view(view), m_fieldOf(std::move(fieldOf)), m_value(std::move(value))
    {
        QAbstractItemModel *model = m_view.model();
        if (!model)
            return;
        // The whole result, not only the rows fetched for the screen.
        while (model->canFetchMore(QModelIndex()))
            model->fetchMore(QModelIndex());
        const QHeaderView *header = m_view.horizontalHeader();
        // Walks the header from left to right, so moved columns come out as shown. With three
        // columns, the last one dragged to the front and column 1 hidden, m_logical becomes 2, 0.
        for (int visual = 0; visual < model->columnCount(); ++visual) {
            const int logical = header ? header->logicalIndex(visual) : visual;
            if (logical < 0 || m_view.isColumnHidden(logical))
                continue;
            m_logical.append(logical);
            GridColumn c;
            c.field = m_fieldOf ? m_fieldOf(logical) : QString();
            c.caption = model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
            c.width = m_view.columnWidth(logical);
            m_columns.append(c);
        }
    }

    QList<GridColumn> columns() const override { return m_columns; }
    int rowCount() const override { return m_view.model() ? m_view.model()->rowCount() : 0; }

    QString text(int row, int column) const override
    {
        QAbstractItemModel *model = m_view.model();
        if (!model || column < 0 || column >= m_logical.size())
            return {};
        return model->data(model->index(row, m_logical.at(column)), Qt::DisplayRole).toString();
    }

    // The callback gets the model's column, not the export position. An invalid answer falls back
    // to the shown text, and an empty text gives an invalid variant. A valid but null variant is
    // returned as it is.
    QVariant value(int row, int column) const override
    {
        if (column < 0 || column >= m_logical.size())
            return {};
        if (m_value) {
            const QVariant v = m_value(row, m_logical.at(column));
            if (v.isValid())
                return v;
        }
        const QString t = text(row, column);
        return t.isEmpty() ? QVariant() : QVariant(t);
    }

    QList<int> markedRows() const override
    {
        QList<int> rows;
        if (QItemSelectionModel *sel = m_view.selectionModel()) {
            // selectedRows() lists just the rows selected over their full width; a few selected
            // cells do not mark a row.
            for (const QModelIndex &i : sel->selectedRows())
                rows.append(i.row());
        }
        return rows;
    }

    void clearMarks() override
    {
        if (QItemSelectionModel *sel = m_view.selectionModel())
            sel->clearSelection();
    }

private:
    QTableView &m_view;
    std::function<QString(int)> m_fieldOf;
    std::function<QVariant(int, int)> m_value;
    // Runs parallel to m_columns: entry n is the model column behind export column n.
    QList<int> m_logical;
    QList<GridColumn> m_columns;
};

} // namespace

std::unique_ptr<GridSource> viewGridSource(QTableView &view, std::function<QString(int)> fieldOf,
                                           std::function<QVariant(int, int)> value)
{
    return std::make_unique<ViewGridSource>(view, std::move(fieldOf), std::move(value));
}

} // namespace zk::records
