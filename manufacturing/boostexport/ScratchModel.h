#pragma once
// The review grid's model over a Boost scratch table: the visible columns
// with their captions, a check box for each flag, every edit written to the
// table at once. A text longer than Boost takes is marked (orange, with a
// tooltip naming the width), never cut; so is a row the dialog refuses.

#include "manufacturing/boostexport/BoostTables.h"

#include <QAbstractTableModel>
#include <QSet>

#include <functional>

namespace zk::db {
class Connection;
}

namespace zk::boost {

class ScratchModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    ScratchModel(zk::db::Connection &c, const ScratchTable &table, QObject *parent = nullptr);

    // Reads the table anew; false with the reason in lastError().
    bool reload();
    QString lastError() const { return m_error; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The table's column name of a grid column, and back (-1: hidden or unknown).
    QString columnName(int column) const;
    int columnOf(const QString &name) const;
    qint64 zkid(int row) const;
    QVariant value(int row, const QString &column) const;
    // Writes a value of a row by column name (visible or hidden).
    bool setValue(int row, const QString &column, const QVariant &value);

    // "Neuer Eintrag": a row with the columns' initial values; its grid row.
    int appendRow();
    bool removeRowAt(int row);

    // Rows drawn in red (the dialog's rule).
    void setRedRow(std::function<bool(const QVariantMap &row)> red) { m_red = std::move(red); }
    // A row marked as refused until the next edit of that row.
    void markRow(qint64 zkid);
    bool isMarked(qint64 zkid) const { return m_marked.contains(zkid); }
    // Whether the cell's text is longer than its column's width.
    bool tooLong(int row, int column) const;

signals:
    void failed(const QString &text);

private:
    zk::db::Connection &m_db;
    ScratchTable m_table;
    QList<int> m_visible; // table column index per grid column
    QList<QVariantMap> m_rows;
    QSet<qint64> m_marked;
    std::function<bool(const QVariantMap &)> m_red;
    QString m_error;
};

} // namespace zk::boost
