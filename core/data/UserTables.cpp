/*
 * Builds the per-user tables and the order table and produces the names and queries other code
 * uses to reach them. The layouts are plain lists that the create functions walk. On the server
 * ensureUserSchema has to succeed first, because the table functions create tables in that schema
 * but not the schema itself. createUserTable and recreateOrderTable both ask tableIsOwn before
 * they touch a table, then make their changes in one transaction and commit at the very end, so an
 * early return commits nothing.
 */
#include "core/data/UserTables.h"

#include "platform/db/Connection.h"

#include <QDateTime>

using zk::db::ColumnDef;
using zk::db::ColumnType;
using zk::db::Connection;
using zk::db::Dialect;

namespace zk::data {

namespace {

// The order of the pairs becomes the column order of the table. Names and types are read as
// Latin-1, so the literals must stay within that set.
QList<ColumnDef> columns(std::initializer_list<std::pair<const char *, const char *>> list)
{
    QList<ColumnDef> out;
    for (const auto &[name, type] : list)
        out << ColumnDef{QString::fromLatin1(name), ColumnType::parse(QString::fromLatin1(type)), false};
    return out;
}

// Returns false in every case, so a caller can store the reason and leave in one statement; a null
// error pointer just drops the text.
bool failWith(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

// Existing tables are not compared with these columns. A changed column reaches users who already
// have tables only when kUserTableBuilt is raised too; a newly listed nested table is added
// without that.
QList<TableLayout> userTableLayouts()
{
    return {
        {QString(), columns({{"ZKID", "AUTOINC"}, {"CreateTime", "TIMESTAMP"}, {"Built", "SMALLINT"}})},
        {QStringLiteral("ZKChat"),
         columns({{"ZKID", "AUTOINC"}, {"MSG", "MEMO"}, {"MSGTime", "TIMESTAMP"}, {"MSGUser", "SHORTSTRING(50)"},
                  {"MSGId", "SMALLINT"}})},
        {QStringLiteral("ZKSQL"),
         columns({{"ZKID", "AUTOINC"},
                  {"SearchTable", "SHORTSTRING(50)"},
                  {"SearchValue1", "SHORTSTRING(250)"},
                  {"SearchValue2", "SHORTSTRING(250)"},
                  {"SearchField", "SHORTSTRING(100)"},
                  {"SearchLock", "BOOLEAN"},
                  {"SearchOperator", "SMALLINT"},
                  {"SearchSQL", "MEMO"},
                  {"SearchTime", "TIMESTAMP"},
                  {"SearchResult", "INTEGER"}})},
        {QStringLiteral("ZKConfig"),
         columns({{"ZKID", "AUTOINC"}, {"ZKConfig", "MEMO"}, {"ZKLastSets", "MEMO"}, {"ZKSaveTime", "TIMESTAMP"}})},
    };
}

bool ensureUserSchema(Connection &connection, QString *error)
{
    const QString schema = connection.dialect().foldName(kUserSchema);
    auto exists = [&] {
        // to_regnamespace gives NULL for an absent schema instead of an error, and it parses its
        // argument as an identifier, so the name has to be quoted to keep its exact spelling. A
        // failed query counts as "not there".
        const zk::db::Result r = connection.exec(QStringLiteral("SELECT pg_catalog.to_regnamespace(?) IS NOT NULL"),
                                                 {connection.dialect().quoteName(kUserSchema)});
        return r.ok && r.value().toBool();
    };
    if (exists())
        return true;
    const zk::db::Result created = connection.exec(QLatin1String("CREATE SCHEMA ") + connection.dialect().quoteName(kUserSchema));
    if (created.ok || exists()) // another client may have created it meanwhile
        return true;
    return failWith(error, QStringLiteral("Die Benutzerdatenbank (Schema %1) fehlt und kann nicht angelegt werden: %2\n"
                                          "Der Administrator des Servers legt sie mit \"zalkor-admin init-server\" an.")
                               .arg(schema, created.error.text));
}

UserTableOutcome createUserTable(Connection &connection, const QString &validUser, QString *error)
{
    const Dialect &d = connection.dialect();
    const QList<TableLayout> layouts = userTableLayouts();
    auto tableOf = [&](const TableLayout &l) {
        return l.name.isEmpty() ? validUser : Dialect::nestedName(validUser, l.name);
    };
    // Takes the text from the connection's last error, so it must be called right after the step
    // that failed, before another statement runs.
    auto fail = [&](const QString &what) {
        failWith(error, what + QLatin1String(": ") + connection.lastError().text);
        return UserTableOutcome::Failed;
    };

    const bool mainExists = connection.tableExists(validUser, kUserSchema);
    // The schema is shared: a table of this name that another login made first
    // would let that login read this user's chat and searches.
    for (const TableLayout &l : layouts) {
        // All the tables are checked before the first read or drop, so one foreign nested table
        // stops the whole call with nothing changed. tableIsOwn has already filled in the reason.
        if (!tableIsOwn(connection, tableOf(l), kUserSchema, error))
            return UserTableOutcome::Failed;
    }
    // Stays 0 without a main table, which is below any valid layout version.
    int built = 0;
    if (mainExists) {
        const zk::db::Result r = connection.exec(QLatin1String("SELECT ") + d.quoteName(QStringLiteral("Built"))
                                                 + QLatin1String(" FROM ") + d.quoteName(kUserSchema, validUser));
        if (!r.ok)
            return fail(QStringLiteral("Die Benutzertabelle %1 kann nicht gelesen werden").arg(validUser));
        built = r.value().toInt();
    }
    QList<TableLayout> missing;
    for (const TableLayout &l : layouts) {
        // The main table is left out here because mainExists already covers it.
        if (!l.name.isEmpty() && !connection.tableExists(tableOf(l), kUserSchema))
            missing << l;
    }
    // With kUserTableBuilt at 4, a stored 3 leads to a full rebuild, while 4 or a higher number
    // keeps the tables as they are.
    const bool current = mainExists && built >= kUserTableBuilt;
    if (current && missing.isEmpty())
        return UserTableOutcome::Existing;

    zk::db::Transaction tx(connection);
    if (!tx.isActive())
        return fail(QStringLiteral("Die Benutzertabelle %1 kann nicht angelegt werden").arg(validUser));
    // If Built is 4 and only ZKConfig is gone, just that table is created and the chat and
    // searches survive. Otherwise all four layouts are created.
    const QList<TableLayout> toCreate = current ? missing : layouts;
    if (!current) {
        // Walks every layout even when the main table is missing, so nested tables left behind
        // without it do not collide with the creation below.
        for (const TableLayout &l : layouts) {
            if (!connection.dropTable(tableOf(l), kUserSchema))
                return fail(QStringLiteral("Die alte Benutzertabelle %1 kann nicht gelöscht werden").arg(validUser));
        }
    }
    for (const TableLayout &l : toCreate) {
        if (!connection.createTable(tableOf(l), l.columns, kUserSchema))
            return fail(QStringLiteral("Die Benutzertabelle %1 kann nicht angelegt werden").arg(tableOf(l)));
    }
    // The next call reads its version from this row. When only nested tables were added, the main
    // table still has its row and must not get a second one.
    if (!current) {
        const zk::db::Result row = connection.exec(
            QLatin1String("INSERT INTO ") + d.quoteName(kUserSchema, validUser) + QLatin1String(" (")
                + d.quoteName(QStringLiteral("CreateTime")) + QLatin1String(", ") + d.quoteName(QStringLiteral("Built"))
                + QLatin1String(") VALUES (?, ?)"),
            {QDateTime::currentDateTime(), kUserTableBuilt});
        if (!row.ok)
            return fail(QStringLiteral("Die Benutzertabelle %1 kann nicht angelegt werden").arg(validUser));
    }
    if (!tx.commit())
        return fail(QStringLiteral("Die Benutzertabelle %1 kann nicht angelegt werden").arg(validUser));
    if (current)
        return UserTableOutcome::Completed;
    return mainExists ? UserTableOutcome::Recreated : UserTableOutcome::Created;
}

bool tableIsOwn(Connection &connection, const QString &table, const QString &schema, QString *error)
{
    if (!connection.isServer())
        return true;
    const QString name = connection.dialect().quoteName(schema, table);
    // Yields a row only if the table exists and has a different owner: for a missing table
    // to_regclass is NULL and the comparison matches nothing. session_user is the login itself,
    // even after a SET ROLE.
    const zk::db::Result owner = connection.exec(
        QStringLiteral("SELECT pg_catalog.pg_get_userbyid(c.relowner)::text FROM pg_catalog.pg_class c"
                       " WHERE c.oid = pg_catalog.to_regclass(?)"
                       " AND c.relowner <> (SELECT r.oid FROM pg_catalog.pg_roles r WHERE r.rolname = session_user)"),
        {name});
    if (!owner.ok)
        return failWith(error, QStringLiteral("Die Tabelle %1 kann nicht geprüft werden: %2").arg(name, owner.error.text));
    // No row covers both good cases, a missing table and one of the login's own.
    if (owner.rows.isEmpty())
        return true;
    return failWith(error, QStringLiteral("Die Tabelle %1 gehört %2, nicht der Anmeldung %3; sie wird nicht benutzt. "
                                          "Der Administrator des Servers muss sie löschen.")
                               .arg(name, owner.value().toString(), connection.login()));
}

QString userSearchHistorySql(const Connection &connection, const QString &validUser)
{
    const Dialect &d = connection.dialect();
    return QLatin1String("SELECT * FROM ") + d.quoteName(kUserSchema, Dialect::nestedName(validUser, QStringLiteral("ZKSQL")))
         + QLatin1String(" ORDER BY ") + d.quoteName(QStringLiteral("SearchTime")) + QLatin1String(" DESC");
}

QString orderTableName(const QString &databaseUser)
{
    return QStringLiteral("ZKOrder_") + databaseUser;
}

QList<ColumnDef> orderTableColumns()
{
    // DECIMAL(0,2) of the original layout is no valid precision on either engine;
    // 15 digits hold any length or width in millimetres.
    return columns({{"ZKID", "AUTOINC"},
                    {"ZKParent", "Int"},
                    {"SAInt", "BYTE"},
                    {"Auftrag", "SHORTSTRING(30)"},
                    {"FAuftrag", "SHORTSTRING(30)"},
                    {"Pos", "SHORTSTRING(15)"},
                    {"AIndex", "SHORTSTRING(10)"},
                    {"Kunde", "SHORTSTRING(30)"},
                    {"Menge", "Integer"},
                    {"AuftragsMenge", "Integer"},
                    {"Projekt", "SHORTSTRING(30)"},
                    {"CadID", "SHORTSTRING(15)"},
                    {"Artikelnummer", "SHORTSTRING(30)"},
                    {"HArtikel", "SHORTSTRING(30)"},
                    {"Laenge", "DECIMAL(15,2)"},
                    {"Breite", "DECIMAL(15,2)"},
                    {"Kostenstelle", "SHORTSTRING(15)"},
                    {"KstBezeichnung", "SHORTSTRING(30)"},
                    {"Termin", "SHORTSTRING(20)"},
                    {"Status", "SHORTSTRING(10)"},
                    {"OrderNo", "SHORTSTRING(30)"},
                    {"RNR", "SHORTSTRING(30)"},
                    {"RMN", "SHORTSTRING(30)"}});
}

QString orderTableSchema(const Connection &connection)
{
    return connection.isServer() ? kUserSchema : QString();
}

QString orderTableSql(const Connection &connection, const QString &table)
{
    return QLatin1String("SELECT * FROM ") + connection.dialect().quoteName(orderTableSchema(connection), table);
}

bool recreateOrderTable(Connection &connection, const QString &table, QString *error)
{
    // Reads the last error at the moment of the call, so each use directly follows the failed
    // step.
    auto fail = [&] {
        return failWith(error, QStringLiteral("Die Auftragstabelle %1 kann nicht angelegt werden: %2")
                                   .arg(table, connection.lastError().text));
    };
    const QString schema = orderTableSchema(connection);
    // Returns without fail(), which would overwrite the reason tableIsOwn has just stored.
    if (!tableIsOwn(connection, table, schema, error))
        return false;
    zk::db::Transaction tx(connection);
    if (!tx.isActive())
        return fail();
    // The order matters: the old table must go before its name is free, and the index needs the
    // new table. The chain stops at the first failure, so the last error belongs to that step.
    if (!connection.dropTable(table, schema) || !connection.createTable(table, orderTableColumns(), schema)
        || !connection.createIndex(table, kOrderIndex, {QStringLiteral("ZKID"), QStringLiteral("CadID")}, false, schema))
        return fail();
    if (!tx.commit())
        return fail();
    return true;
}

} // namespace zk::data
