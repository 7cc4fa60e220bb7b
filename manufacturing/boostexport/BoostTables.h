#pragma once
// The per-user scratch tables of the Boost exports: the parts with their file
// extensions, and the production orders. Text columns are unbounded so that
// nothing is cut on the way; the width Boost accepts is kept with the column,
// and the review dialog marks a longer value for the user to shorten.

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace zk::db {
class Connection;
}

namespace zk::boost {

enum class ColumnUse { Text, Flag, Number, Key };

struct ScratchColumn
{
    QString name;
    ColumnUse use = ColumnUse::Text;
    int width = 0;       // characters Boost takes (Text); 0: no limit
    QString caption;     // grid header; empty: hidden column
    QString hint;
    QVariant initial;    // value of a new row
    bool yesNo = false;  // Flag: shown "Ja"/"Nein" beside its box
};

struct ScratchTable
{
    QString name;   // e.g. "TCBoostParts_KONSTR1"
    QString schema; // the per-user schema on the server, none in local mode
    QList<ScratchColumn> columns;

    int indexOf(const QString &column) const;
    const ScratchColumn &column(const QString &name) const;
    // The quoted name for statements.
    QString quoted(const zk::db::Connection &c) const;
};

ScratchTable boostPartsTable(const zk::db::Connection &c, const QString &databaseUser);
ScratchTable boostExtTable(const zk::db::Connection &c, const QString &databaseUser);
ScratchTable boostOrderTable(const zk::db::Connection &c, const QString &databaseUser);

// Drops the table when it exists and creates it empty. False with the
// German reason in *error.
bool recreateTable(zk::db::Connection &c, const ScratchTable &t, QString *error);
void dropTable(zk::db::Connection &c, const ScratchTable &t);

// Inserts a row: the given values (by column name), the columns' initial
// values for the rest. The new row's ZKID, or nullopt (reason in *error).
std::optional<qint64> insertRow(zk::db::Connection &c, const ScratchTable &t, const QVariantMap &values,
                                QString *error);
bool updateValue(zk::db::Connection &c, const ScratchTable &t, qint64 zkid, const QString &column,
                 const QVariant &value, QString *error);

// The rows in table order (by ZKID), each a map from the column's name as
// ScratchTable gives it to its value; `activeOnly` keeps the rows whose
// Active is true.
std::optional<QList<QVariantMap>> readRows(zk::db::Connection &c, const ScratchTable &t, bool activeOnly,
                                           QString *error);

// A value as the documents and the grid show it: text unchanged, numbers
// without a fraction as whole numbers, null as empty.
QString cellText(const QVariant &value);

} // namespace zk::boost
