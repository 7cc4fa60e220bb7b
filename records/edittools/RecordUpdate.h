#pragma once
// Writes to the marked records of a mask's table outside the mask's own
// editing (batch edit, replace, recalculation). Values are typed and checked
// against each field's type before anything is sent; all rows go in one
// transaction, so a failure in the middle leaves every row as it was; records
// locked with ZKLock are left alone and named in the outcome.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace zk::db {
class Connection;
struct FieldInfo;
class RecordSet;
}

namespace zk::edittools {

// The text typed for a field as a value of the field's type: whole numbers
// for integer fields, numbers with a decimal comma or point for float fields,
// "TRUE"/"FALSE" (also Ja/Nein, Wahr/Falsch, 1/0) for Boolean fields, dates
// as d.M.yyyy (times h:mm[:ss]) for date and time fields, text for the rest.
// An empty text is NULL except for text fields. nullopt with *error naming
// the field and the value when the text is no value of that type.
std::optional<QVariant> typedValue(const zk::db::FieldInfo &field, const QString &text, QString *error);

using FieldValues = QList<QPair<QString, QVariant>>;

struct RowUpdate
{
    qint64 key = 0;
    FieldValues values;
};

struct UpdateOutcome
{
    int updated = 0;      // records written
    QList<qint64> locked; // records passed over: locked (ZKLock)
    QString error;        // the engine's text; nothing was written then
    bool ok() const { return error.isEmpty(); }
};

// The same values into every record of `keys`.
UpdateOutcome updateKeys(zk::db::Connection &db, const QString &table, const QList<qint64> &keys,
                         const FieldValues &values);
// Each record its own values; rows without values are passed over.
UpdateOutcome updateRows(zk::db::Connection &db, const QString &table, const QList<RowUpdate> &rows);

// The marked records with their values of `fields`, in marking order: from
// the rows the grid holds, or, with every row marked, from the database over
// the selection the query ran with (its condition and the grid's filter).
using KeyedValues = QList<QPair<qint64, QVariantList>>;
std::optional<KeyedValues> selectedRecords(zk::db::RecordSet &records, const QList<int> &markedRows,
                                           const QStringList &fields, QString *error);

// The records a batch command works on: the keys of the marked rows; with
// every row marked, every record of the selection the query ran with (its
// condition and the grid's filter), read from the database. nullopt with
// *error when the keys cannot be read.
std::optional<QList<qint64>> selectedKeys(zk::db::RecordSet &records, const QList<int> &markedRows,
                                          QString *error);

// "Ein Datensatz ist gesperrt und wurde nicht geändert: 12" and the like;
// empty when none was locked.
QString lockedText(const QList<qint64> &locked);

} // namespace zk::edittools
