#pragma once
// A per-user scratch table of a CAM export (the review rows of a dialog):
// dropped and created anew for each run, shown and edited in a grid, dropped
// again when the dialog goes. Each change is written at once, keyed by ZKID.

#include "platform/db/ColumnType.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace zk::db {
class Connection;
}

namespace zk::trutops {

struct ScratchColumn
{
    QString name;
    zk::db::ColumnType type;
    QString caption;        // the grid's header
    bool readOnly = false;
    bool hidden = false;
    QVariant defaultValue;  // for new rows
    // Values longer than this are marked in the grid (they would not fit
    // where they go); 0: no mark.
    int markBeyond = 0;
    QString hint;
    // A column worked out from the row's other values, kept in no table.
    std::function<QVariant(const class ScratchTable &table, int row)> computed;
};

class ScratchTable : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The table `name` in the schema of the per-user tables (the user
    // database on the server). The columns include the key "ZKID".
    ScratchTable(zk::db::Connection &db, const QString &name, QList<ScratchColumn> columns,
                 QObject *parent = nullptr);
    ~ScratchTable() override;

    // Drops the table when it exists and creates it empty.
    [[nodiscard]] bool recreate(QString *error = nullptr);
    void drop();
    QString tableName() const { return m_name; }

    // Only the active rows (Active = true) from the next reload on.
    void setActiveOnly(bool on) { m_activeOnly = on; }
    bool reload();

    // Shows the rows grouped by `column`: each group under a caption row of
    // its own, the groups in the order of their values, the rows of a group
    // in table order. The rows of value(), setValue() and the like stay the
    // table's (records() of them, in ZKID order); a grid's row becomes one
    // through dataRow().
    void setGroupColumn(const QString &column);
    int records() const { return int(m_rows.size()); }
    // The table row shown in grid row `viewRow`; -1 for a caption row.
    int dataRow(int viewRow) const;
    // The grid row showing table row `row`.
    int viewRow(int row) const;

    // Inserts a row with the defaults and the given values; its row number.
    std::optional<int> appendRow(const QList<std::pair<QString, QVariant>> &values, QString *error = nullptr);
    bool setValue(int row, const QString &column, const QVariant &value);
    bool removeRow(int row);
    QVariant value(int row, const QString &column) const;
    int columnOf(const QString &name) const;
    // The first row whose column holds the value; -1 when none.
    int findRow(const QString &column, const QVariant &value) const;
    const ScratchColumn &column(int index) const { return m_columns.at(index); }
    QString lastError() const { return m_error; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString quotedTable() const;
    QString selectSql() const;
    // Rebuilds the grid rows of the grouping (inside a model reset).
    void buildGroups();
    QVariant normalised(int column, const QVariant &value) const;

    zk::db::Connection &m_db;
    QString m_name;
    QString m_schema;
    QList<ScratchColumn> m_columns;
    QList<QVariantList> m_rows;
    bool m_activeOnly = false;
    int m_group = -1;       // the grouping column, -1: none
    QList<int> m_shown;     // per grid row: a table row, or -1 - k for caption k
    QStringList m_captions;
    QString m_error;
};

} // namespace zk::trutops
