#pragma once
// The outside SQL servers of the EXTDB look-ups: PostgreSQL through QPSQL,
// Microsoft SQL Server and Oracle through QODBC (the ODBC drivers "FreeTDS"
// and "Oracle" of the system's driver list), and the look-up's statement with
// the record's values put in.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

namespace zk::masks::lookup {

// The section ExtDB of a look-up file.
struct ExternalDb
{
    QString driverId; // "PG", "MSSQL" or "Ora" (any case)
    QString database;
    QString user;
    QString password; // in clear here
    bool pooled = false;
    QString server; // empty: the driver's default ("<local>" for PostgreSQL)
    QString port;   // empty: the driver's default (5432 for PostgreSQL)
};

// Opens a connection of its own name; an invalid database with the driver's
// text in *error when it cannot. The caller removes it
// (QSqlDatabase::removeDatabase) when done.
QSqlDatabase openExternalDatabase(const ExternalDb &settings, const QString &connectionName, QString *error);

// A statement and the values bound to its "?" marks.
struct BoundStatement
{
    QString sql;
    QVariantList values;
};

// The statement of the lines with their field references ("<Field>") put in:
// a reference that stands alone as a quoted literal ('<Field>') becomes a
// bound value; any other is written with its single quotes doubled. A field
// the record lacks leaves its reference as written. The first line is used
// even when empty; a further line that comes out empty ends the statement.
BoundStatement externalStatement(const QStringList &lines,
                                 const std::function<std::optional<QString>(const QString &field)> &fieldText);

} // namespace zk::masks::lookup
