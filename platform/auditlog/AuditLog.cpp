/*
 * Builds database triggers that copy each inserted, updated or deleted row into a log table, and
 * reads that log back for one record. createAuditLog derives the log's columns from the audited
 * table and then takes one of two paths: three separate triggers on SQLite, or one trigger
 * function with one trigger on PostgreSQL. After that the database fills the log without further
 * calls from here. auditHistory depends on the same column names and on the letters I, U and D
 * that the triggers write.
 */
#include "platform/auditlog/AuditLog.h"

#include <platform/db/Connection.h>
#include <platform/db/Dialect.h>
#include <platform/db/Site.h>

#include <QSqlError>
#include <QSqlQuery>

namespace zk::audit {

namespace {

using zk::db::ColumnDef;
using zk::db::ColumnKind;
using zk::db::ColumnType;
using zk::db::Dialect;

// Used both for creating the log and for querying it. Changing a text here would leave
// auditHistory unable to read logs that already exist.
const QString ChangedAt = QStringLiteral("Audit Changed At");
const QString UserId = QStringLiteral("Audit User ID");
const QString UpdateType = QStringLiteral("Audit Update Type");

// A SQLite trigger holds statements of its own, which the connection's
// one-statement rule refuses; it is this program's fixed text, so it goes to
// the driver directly. A PostgreSQL function body is one literal.
bool runDefinition(zk::db::Connection &db, const QString &sql, QString *error)
{
    if (db.engine() == zk::db::Engine::PostgreSQL) {
        if (db.exec(sql).ok)
            return true;
        *error = db.lastError().text;
        return false;
    }
    QSqlQuery q(db.database());
    if (q.exec(sql))
        return true;
    *error = q.lastError().text();
    return false;
}

} // namespace

QString auditTableName(const QString &table) { return Dialect::nestedName(table, QStringLiteral("Audit Log")); }

bool hasAuditLog(zk::db::Connection &db, const QString &table) { return db.tableExists(auditTableName(table)); }

bool createAuditLog(zk::db::Connection &db, const QString &table, QString *error)
{
    const Dialect &d = db.dialect();
    const QString logName = auditTableName(table);
    // Read before anything is dropped, so a missing table ends the call with its old log, if there
    // is one, untouched.
    const QList<zk::db::ColumnInfo> fields = db.columns(table);
    if (fields.isEmpty()) {
        *error = QStringLiteral("Die Tabelle \"%1\" ist nicht vorhanden.").arg(table);
        return false;
    }
    QList<ColumnDef> columns = {{ChangedAt, ColumnType::parse(QStringLiteral("TIMESTAMP")), false},
                                {UserId, ColumnType::string(50), false},
                                {UpdateType, ColumnType::string(1), false}};
    QStringList names;
    for (const zk::db::ColumnInfo &c : fields) {
        ColumnType type = c.type;
        // The log holds one row per change, so the same record number occurs many times. A plain
        // integer keeps the original value instead of generating a new one.
        if (type.kind == ColumnKind::AutoInc)
            type = ColumnType::of(ColumnKind::Integer);
        // A column whose type is not recognised is logged as memo text rather than left out, so
        // names and columns stay in step.
        if (!type.isValid())
            type = ColumnType::of(ColumnKind::Memo);
        columns.append({c.name, type, false});
        names << d.quoteName(c.name);
    }
    if (!db.dropTable(logName) || !db.createTable(logName, columns)) {
        *error = db.lastError().text;
        return false;
    }
    // Ends with a comma and a space because the list of copied fields is appended directly behind
    // it in each INSERT.
    const QString head = QStringLiteral("%1, %2, %3, ").arg(d.quoteName(ChangedAt), d.quoteName(UserId), d.quoteName(UpdateType));
    // Prefixes each quoted field with the row alias: for fields A and B and the prefix NEW it
    // yields NEW.A, NEW.B, each name in its quoted form. It walks the same list that forms the
    // INSERT columns, so values and columns keep the same order.
    const auto rowOf = [&](const QString &prefix) {
        QStringList values;
        for (const QString &n : names)
            values << prefix + QLatin1Char('.') + n;
        return values.join(QStringLiteral(", "));
    };
    const QString base = d.foldName(table);
    if (db.engine() == zk::db::Engine::SQLite) {
        // A deleted row exists only as OLD; the other two events log the state after the change.
        const struct { const char *event, *type, *row; } triggers[] = {
            {"INSERT", "I", "NEW"}, {"UPDATE", "U", "NEW"}, {"DELETE", "D", "OLD"}};
        for (const auto &t : triggers) {
            const QString name = d.quoteName(base + QStringLiteral("_audit_") + QString::fromLatin1(t.type).toLower());
            // All values go into one arg call, which replaces the markers in a single pass, so a
            // "%1" inside a table or field name is not replaced again. The strftime codes are
            // letters after the percent sign and are left alone. zalkor_user() is not built into
            // SQLite: a connection that has not registered it cannot change an audited table.
            const QString sql =
                QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 BEGIN INSERT INTO %4 (%5%6) "
                               "VALUES (strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime'), zalkor_user(), '%7', %8); END")
                    .arg(name, QString::fromLatin1(t.event), d.quoteName(table), d.quoteName(logName), head,
                         names.join(QStringLiteral(", ")), QString::fromLatin1(t.type), rowOf(QString::fromLatin1(t.row)));
            // These triggers belong to the audited table, so dropping the old log does not remove
            // them. Without this DROP, creating the log a second time would fail on the existing
            // name.
            if (!runDefinition(db, QStringLiteral("DROP TRIGGER IF EXISTS ") + name, error) || !runDefinition(db, sql, error))
                return false;
        }
        return true;
    }
    // The function below runs with a fixed search_path that does not include the table's schema,
    // so the schema is fetched here and written into the names.
    const zk::db::Result schema = db.exec(QStringLiteral("SELECT pg_catalog.current_schema()::text"));
    if (!schema.ok) {
        *error = schema.error.text;
        return false;
    }
    const QString function = d.quoteName(schema.value().toString(), base + QStringLiteral("_audit"));
    // The body is a single-quoted literal, which is why quotes within it are doubled, including
    // those in the log's name. session_user is needed because under SECURITY DEFINER current_user
    // would be the function's owner. localtimestamp is the start of the transaction, so all
    // changes of one transaction carry the same time.
    const QString body =
        QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER "
                       "SET search_path = pg_catalog, pg_temp AS "
                       "'BEGIN IF TG_OP = ''DELETE'' THEN INSERT INTO %2 (%3%4) VALUES (localtimestamp, session_user, ''D'', %5); "
                       "RETURN OLD; END IF; INSERT INTO %2 (%3%4) VALUES (localtimestamp, session_user, "
                       "CASE TG_OP WHEN ''INSERT'' THEN ''I'' ELSE ''U'' END, %6); RETURN NEW; END'")
            .arg(function,
                 QString(d.quoteName(schema.value().toString(), logName)).replace(QLatin1Char('\''), QStringLiteral("''")),
                 head, names.join(QStringLiteral(", ")), rowOf(QStringLiteral("OLD")), rowOf(QStringLiteral("NEW")));
    const QString trigger = d.quoteName(base + QStringLiteral("_audit"));
    // The order matters: the trigger refers to the function, so that comes first, and the old
    // trigger must go before one of the same name is created. The chain stops at the first
    // failure, whose text is then in *error.
    return runDefinition(db, body, error)
        && runDefinition(db, QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(trigger, d.quoteName(table)), error)
        && runDefinition(db, QStringLiteral("CREATE TRIGGER %1 AFTER INSERT OR UPDATE OR DELETE ON %2 "
                                            "FOR EACH ROW EXECUTE FUNCTION %3()")
                                 .arg(trigger, d.quoteName(table), function),
                         error)
        && runDefinition(db, zk::db::site::readOnlyAuditStatement(), error);
}

// The record is found by its ZKID value, while indexField only supplies the first column shown.
// The audited table therefore needs a ZKID field. On failure columns and rows stay empty and error
// is set.
History auditHistory(zk::db::Connection &db, const QString &table, const QString &indexField, qint64 key)
{
    const Dialect &d = db.dialect();
    History h;
    // A letter other than I, D or U is passed through unchanged by the ELSE branch.
    const QString sql =
        QStringLiteral("SELECT Audit.%1, Audit.%2 AS \"Audit am\", Audit.%3 AS \"Audit Benutzer ID\", "
                       "CASE Audit.%4 WHEN 'I' THEN 'Eingefügt' WHEN 'D' THEN 'Gelöscht' WHEN 'U' THEN 'Geändert' "
                       "ELSE Audit.%4 END AS \"Audit Typ\" FROM %5 Audit WHERE Audit.%6 = ? ORDER BY Audit.%2 DESC")
            .arg(d.quoteName(indexField), d.quoteName(ChangedAt), d.quoteName(UserId), d.quoteName(UpdateType),
                 d.quoteName(auditTableName(table)), d.quoteName(QStringLiteral("ZKID")));
    const zk::db::Result r = db.exec(sql, {key});
    if (!r.ok) {
        h.error = r.error.text;
        return h;
    }
    // Written by hand in the order of the SELECT list; a column added or moved there has to be
    // changed here as well.
    h.columns = {indexField, QStringLiteral("Audit am"), QStringLiteral("Audit Benutzer ID"), QStringLiteral("Audit Typ")};
    h.rows = r.rows;
    return h;
}

} // namespace zk::audit
