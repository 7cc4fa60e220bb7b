#pragma once
// The audit log of a table: the nested table "<Table>:Audit Log" holding the
// time, the login and the kind of every change ("I", "U", "D") beside a copy
// of the record's fields, written by triggers of the database itself. On
// PostgreSQL the trigger function runs with its owner's rights and stamps the
// session's login, and nobody else may write the audit table, so no user can
// write a row in another's name; locally the login is the program's database
// user of the connection (zalkor_user()). A table is audited when its audit
// table exists.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace zk::db {
class Connection;
}

namespace zk::audit {

QString auditTableName(const QString &table);
bool hasAuditLog(zk::db::Connection &db, const QString &table);

// Creates (or makes anew, dropping the old log) the audit table of `table`
// with the table's present fields, and its triggers. False with *error.
bool createAuditLog(zk::db::Connection &db, const QString &table, QString *error);

struct History
{
    QStringList columns; // the index field, "Audit am", "Audit Benutzer ID", "Audit Typ"
    QList<QVariantList> rows; // newest first
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// The changes of record `key` ("Eingefügt", "Geändert", "Gelöscht"), also of
// a record that no longer exists.
History auditHistory(zk::db::Connection &db, const QString &table, const QString &indexField, qint64 key);

} // namespace zk::audit
