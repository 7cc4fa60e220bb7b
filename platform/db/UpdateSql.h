#pragma once
#include <QString>
#include <QStringList>

namespace zk::db {

// The delete, insert and modify statements of a table's record set, as the mask
// window shows and compares them: lines of text with the parameter names
// ":old$Field" and ":new$Field". They say what a post writes; the record set
// runs the same statements in each engine's form, with names quoted and values
// bound by position (see RecordSet).
//
// The field list is every field of the query in column order except the key
// `ZKID`; items are joined by ", " and a carriage return (one character).
struct UpdateSql
{
    QStringList deleteLines; // one statement
    QStringList insertLines; // one statement
    QStringList modifyLines; // the update by ZKID, then the SQLUpdate statements when configured

    QString deleteText() const { return deleteLines.join(QLatin1Char('\n')); }
    QString insertText() const { return insertLines.join(QLatin1Char('\n')); }
    QString modifyText() const { return modifyLines.join(QLatin1Char('\n')); }
};

// What the table settings add to the modify statement: the fields written into
// every record that shares the key field's value (section SQLUpdate).
struct SqlUpdateConfig
{
    QStringList fields;                       // "Felder"; empty: no second statement
    QString keyField = QStringLiteral("ZKID"); // "Index"
    bool isSet() const { return !fields.isEmpty(); }
};

// The name of the key field every data table has.
inline const QString kKeyField = QStringLiteral("ZKID");
// The nested table that keeps a table's audit trail, and its time column.
inline const QString kAuditLogName = QStringLiteral("Audit Log");
inline const QString kAuditTimeField = QStringLiteral("Audit Changed at");

// Builds the three statement lists for `table` (written as given, in double
// quotes) with the query's `fields`. The key `ZKID` is left out of the field
// lists whatever its case: the server stores every name in lower case, and a key
// written into an insert or update would be overwritten with an empty value.
// `auditLog`: the table's audit log exists (with a ZKID column), so the second
// statement list ends with the removal of the record's own newest audit entry.
UpdateSql buildUpdateSql(const QString &table, const QStringList &fields, const SqlUpdateConfig &sqlUpdate,
                         bool auditLog);

// The field list of the generated statements: names joined by ", " and a
// carriage return, each with `prefix` (":new$") and, when `assign` is set, written
// as "name = :new$name".
QString generatedFieldList(const QStringList &fields, const QString &prefix, bool assign);

} // namespace zk::db
