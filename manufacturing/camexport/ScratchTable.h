#pragma once
// The per-user scratch table of a CAM export's review dialog: a fixed prefix
// and the database user name, in the user schema on the server (as the order
// table), with a `ZKID` key added last. Text columns are `text` on both
// engines: file names, paths and order values are never cut by the table.

#include "platform/db/ColumnType.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace zk::db {
class Connection;
}

namespace zk::cam {

struct ScratchColumn
{
    enum class Kind { Text, Integer, Boolean, Decimal };
    QString name;
    Kind kind = Kind::Text;
};

// One row: its key and the values in the order of the columns.
struct ScratchRow
{
    qint64 key = 0;
    QVariantList values;
};

class ScratchTable
{
public:
    ScratchTable(zk::db::Connection &connection, const QString &name, const QList<ScratchColumn> &columns);

    // The prefix and the user name ("PNNest_" + "tester").
    static QString perUserName(const QString &prefix, const QString &databaseUser) { return prefix + databaseUser; }

    zk::db::Connection &connection() const { return m_connection; }
    QString name() const { return m_name; }
    QString schema() const;
    const QList<ScratchColumn> &columns() const { return m_columns; }
    int columnIndex(const QString &name) const; // without regard to case; -1 when none

    // Drops the table (a missing one is no error) and creates it empty. False
    // with the German reason in *error (also when another login owns it).
    bool recreate(QString *error = nullptr);
    // The CREATE TABLE statement recreate() runs.
    QString createStatement() const;
    bool drop(QString *error = nullptr);
    bool exists();

    // All rows in the order they were added (their key order).
    std::optional<QList<ScratchRow>> rows(QString *error = nullptr);
    // Inserts a row of the named values (others stay empty); its key.
    std::optional<qint64> insert(const QList<QPair<QString, QVariant>> &values, QString *error = nullptr);
    bool update(qint64 key, const QString &column, const QVariant &value, QString *error = nullptr);
    bool remove(qint64 key, QString *error = nullptr);

private:
    QList<zk::db::ColumnDef> definitions() const;
    QString quoted() const;
    bool fail(QString *error, const QString &what) const;

    zk::db::Connection &m_connection;
    QString m_name;
    QList<ScratchColumn> m_columns;
};

} // namespace zk::cam
