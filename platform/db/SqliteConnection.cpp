#include "platform/db/SqliteConnection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>

namespace zk::db {

namespace {

// zalkor_user(): the program's database user of this connection, for the
// audit triggers of a local database (the server writes its session user).
void programUser(sqlite3_context *context, int, sqlite3_value **)
{
    const char *user = static_cast<const char *>(sqlite3_user_data(context));
    sqlite3_result_text(context, user, -1, SQLITE_TRANSIENT);
}

} // namespace

// SQLite has no statement time-out of its own (its busy time-out only bounds the
// wait for a lock), so a statement that runs too long, a recursive CTE in a
// condition for one, is interrupted here: the progress handler ends the running
// statement once it has spent longer than the SQL time-out inside the engine.
// Time the program spends between two rows of a statement it reads step by step
// does not count.
struct SqliteConnection::StatementClock
{
    qint64 limitMs = 0;
    qint64 spentMs = 0;   // engine time of the current statement before the last row
    QElapsedTimer running; // since the engine took over again
    bool paused = true;    // a row was handed out and the program has it

    static int trace(unsigned type, void *context, void *, void *x)
    {
        auto *clock = static_cast<StatementClock *>(context);
        if (type == SQLITE_TRACE_STMT) {
            // Triggers report their sub-programs as "-- ..." text: part of the same statement.
            const char *text = static_cast<const char *>(x);
            if (text && text[0] == '-' && text[1] == '-')
                return 0;
            clock->spentMs = 0;
            clock->running.start();
            clock->paused = false;
        } else if (type == SQLITE_TRACE_ROW && !clock->paused) {
            clock->spentMs += clock->running.elapsed();
            clock->paused = true;
        }
        return 0;
    }

    static int progress(void *context)
    {
        auto *clock = static_cast<StatementClock *>(context);
        if (clock->paused) {
            clock->running.start();
            clock->paused = false;
        }
        return clock->spentMs + clock->running.elapsed() > clock->limitMs ? 1 : 0;
    }
};

SqliteConnection::SqliteConnection(const ConnectionSettings &settings) : Connection(settings) {}

SqliteConnection::~SqliteConnection()
{
    close(); // the handle goes before the clock its handlers point to
}

// A statement through QSQLITE: sqlite3_prepare takes the first statement and the
// driver refuses text left after it.
class SqliteQuery final : public QueryEngine
{
public:
    SqliteQuery(SqliteConnection *connection, const QString &sql) : m_connection(connection), m_sql(sql)
    {
        attach();
    }

    bool exec(const QVariantList &values, DbError *error) override
    {
        if (m_session != m_connection->m_session)
            attach(); // the connection was opened again: its old statements are gone
        // A table or view changed since the statement was prepared (here or in
        // another session): SQLite would prepare it again inside its first step
        // and may hand back more columns than Qt's driver made room for when it
        // started the step, which writes beyond its row. Prepared anew against
        // the current tables, the statement's columns are those the step gives.
        const qint64 schema = m_connection->currentSchema();
        if (m_prepared && m_schema != schema)
            attach();
        bool ok;
        if (values.isEmpty() && !m_prepared) {
            ok = m_query.exec(m_sql);
        } else {
            if (!m_prepared) {
                m_schema = schema;
                if (!m_query.prepare(m_sql)) {
                    *error = m_connection->fromSqlError(m_query.lastError(), m_sql);
                    return false;
                }
                m_prepared = true;
            }
            for (int i = 0; i < values.size(); ++i)
                m_query.bindValue(i, values.at(i));
            ok = m_query.exec();
        }
        if (!ok)
            *error = m_connection->fromSqlError(m_query.lastError(), m_sql);
        return ok;
    }
    bool next(DbError *error) override
    {
        Q_UNUSED(error)
        return m_query.next();
    }
    QVariant value(int column) const override { return m_query.value(column); }
    QSqlRecord record() const override { return m_query.record(); }
    int rowsAffected() const override { return m_query.numRowsAffected(); }
    void finish() override { m_query.finish(); }

private:
    void attach()
    {
        m_query = QSqlQuery(m_connection->m_db);
        // SQLite steps through rows without caching them.
        m_query.setForwardOnly(true);
        m_prepared = false;
        m_session = m_connection->m_session;
    }

    SqliteConnection *m_connection;
    QString m_sql;
    QSqlQuery m_query;
    bool m_prepared = false;
    quint64 m_session = 0;
    qint64 m_schema = -1; // the schema version the statement was prepared in
};

qint64 SqliteConnection::currentSchema()
{
    if (!isOpen())
        return -1;
    if (m_schemaSession != m_session) {
        m_schemaQuery = QSqlQuery(m_db);
        m_schemaQuery.setForwardOnly(true);
        m_knownSchema = -1;
        if (!m_schemaQuery.prepare(QStringLiteral("PRAGMA schema_version")))
            return -1;
        m_schemaSession = m_session;
    }
    qint64 version = -1;
    if (m_schemaQuery.exec() && m_schemaQuery.next())
        version = m_schemaQuery.value(0).toLongLong();
    m_schemaQuery.finish(); // keeps no read lock
    if (version != m_knownSchema) {
        // The pragma reads the file; the session still knows the tables as they
        // were and would prepare against them. A read of the schema table makes
        // SQLite notice the change and load the tables anew.
        QSqlQuery load(m_db);
        load.setForwardOnly(true);
        if (load.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            load.next();
        m_knownSchema = version;
    }
    return version;
}

std::unique_ptr<QueryEngine> SqliteConnection::createEngine(const QString &sql, Fetch fetch)
{
    Q_UNUSED(fetch)
    return std::make_unique<SqliteQuery>(this, sql);
}

bool SqliteConnection::isOpen() const
{
    return m_db.isValid() && m_db.isOpen();
}

void SqliteConnection::closeDriver()
{
    m_schemaQuery = QSqlQuery();
    m_schemaSession = 0;
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
}

bool SqliteConnection::openDriver()
{
    const QString folder = m_settings.folder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return fail(ErrorKind::ConnectionFailed, QStringLiteral("Der Datenbankordner \"%1\" existiert nicht.").arg(folder));
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    if (!m_db.isValid())
        return fail(ErrorKind::ConnectionFailed, QStringLiteral("Der Datenbanktreiber QSQLITE fehlt."));
    const QString file = m_settings.fileName.isEmpty() ? kLocalDatabaseFile : m_settings.fileName;
    m_db.setDatabaseName(QDir(folder).filePath(file));
    if (m_settings.sqlTimeoutMs > 0)
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_settings.sqlTimeoutMs));
    if (!m_db.open()) {
        DbError e = fromSqlError(m_db.lastError(), {});
        e.kind = ErrorKind::ConnectionFailed;
        e.text = QStringLiteral("Die Datenbank \"%1\" lässt sich nicht öffnen: %2").arg(m_db.databaseName(), e.text);
        return fail(e);
    }
    return true;
}

bool SqliteConnection::afterOpen()
{
    sqlite3 *db = nullptr;
    const QVariant handle = m_db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        db = *static_cast<sqlite3 *const *>(handle.constData());
    if (db) {
        const QByteArray user = m_settings.description.toUtf8();
        char *copy = strdup(user.constData());
        sqlite3_create_function_v2(db, "zalkor_user", 0, SQLITE_UTF8, copy, programUser, nullptr, nullptr, std::free);
    }
    const Result r = exec(QStringLiteral("SELECT sqlite_version()"));
    if (!r.ok)
        return false;
    m_serverVersion = QLatin1String("SQLite ") + r.value().toString();
    if (m_settings.sqlTimeoutMs <= 0)
        return true;
    if (!db)
        return fail(ErrorKind::ConnectionFailed,
                    QStringLiteral("Die SQL-Zeitüberschreitung lässt sich für die lokale Datenbank nicht einrichten."));
    if (!m_clock)
        m_clock = std::make_unique<StatementClock>();
    m_clock->limitMs = m_settings.sqlTimeoutMs;
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_ROW, &StatementClock::trace, m_clock.get());
    // Every 1000 virtual machine steps: a few microseconds apart.
    sqlite3_progress_handler(db, 1000, &StatementClock::progress, m_clock.get());
    return true;
}

QString SqliteConnection::master(const QString &schema) const
{
    return schema.isEmpty() ? QStringLiteral("sqlite_master")
                            : m_dialect.quoteName(schema) + QLatin1String(".sqlite_master");
}

QStringList SqliteConnection::tablesImpl(const QString &schema)
{
    const Result r = exec(QLatin1String("SELECT name FROM ") + master(schema)
                          + QLatin1String(" WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite!_%' ESCAPE '!'"
                                          " AND name <> ? COLLATE NOCASE ORDER BY name COLLATE NOCASE"),
                          {QString::fromLatin1(kFieldDescTable)});
    QStringList names;
    for (const QVariantList &row : r.rows)
        names << row.at(0).toString();
    return names;
}

bool SqliteConnection::tableExistsImpl(const QString &table, const QString &schema)
{
    const Result r = exec(QLatin1String("SELECT count(*) FROM ") + master(schema)
                          + QLatin1String(" WHERE type IN ('table', 'view') AND name = ? COLLATE NOCASE"),
                          {table});
    return r.ok && r.value().toInt() > 0;
}

QList<ColumnInfo> SqliteConnection::readColumns(const QString &table, const QString &schema)
{
    const QString pragma = schema.isEmpty() ? QStringLiteral("PRAGMA table_info(%1)")
                                            : QStringLiteral("PRAGMA ") + m_dialect.quoteName(schema)
                                                  + QLatin1String(".table_info(%1)");
    const Result r = exec(pragma.arg(m_dialect.quoteName(table)));
    QStringList indexed; // the first columns of the table's indexes
    if (r.ok && !r.rows.isEmpty()) {
        const QString inSchema = schema.isEmpty() ? QStringLiteral("main") : schema;
        const Result leading = exec(QStringLiteral("SELECT ii.name FROM pragma_index_list(?, ?) il"
                                                   " JOIN pragma_index_info(il.name, ?) ii WHERE ii.seqno = 0"),
                                    {table, inSchema, inSchema});
        for (const QVariantList &row : leading.rows)
            indexed << row.at(0).toString();
    }
    QList<ColumnInfo> columns;
    int keyColumns = 0;
    for (const QVariantList &row : r.rows)
        keyColumns += row.at(5).toInt() > 0 ? 1 : 0;
    for (const QVariantList &row : r.rows) {
        ColumnInfo c;
        c.name = row.at(1).toString();
        c.declaredType = row.at(2).toString();
        c.type = ColumnType::parse(c.declaredType);
        c.notNull = row.at(3).toInt() != 0;
        c.indexed = indexed.contains(c.name, Qt::CaseInsensitive);
        // An INTEGER PRIMARY KEY alone is the row id: numbered by the engine.
        if (keyColumns == 1 && row.at(5).toInt() > 0 && c.declaredType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0) {
            c.type = ColumnType::of(ColumnKind::AutoInc);
            c.notNull = true;
            c.indexed = true;
        }
        columns << c;
    }
    return columns;
}

void SqliteConnection::afterDropTable(const QString &table, const QString &schema)
{
    if (schema.isEmpty() && tableExistsImpl(QString::fromLatin1(kFieldDescTable), {}))
        exec(QStringLiteral("DELETE FROM zk_field_desc WHERE table_name = ? COLLATE NOCASE"), {table});
}

bool SqliteConnection::lockTable(const QString &table, bool wait)
{
    Q_UNUSED(table)
    Q_UNUSED(wait)
    return isOpen();
}

bool SqliteConnection::unlockTable(const QString &table)
{
    Q_UNUSED(table)
    return isOpen();
}

QString SqliteConnection::fieldDescription(const QString &table, const QString &field)
{
    if (!tableExists(QString::fromLatin1(kFieldDescTable)))
        return {};
    const Result r = exec(QStringLiteral("SELECT description FROM zk_field_desc"
                                         " WHERE table_name = ? COLLATE NOCASE AND field_name = ? COLLATE NOCASE"),
                          {table, field});
    return r.value().toString();
}

bool SqliteConnection::setFieldDescription(const QString &table, const QString &field, const QString &description)
{
    if (!exec(QStringLiteral("CREATE TABLE IF NOT EXISTS zk_field_desc ("
                             "table_name TEXT NOT NULL COLLATE NOCASE, "
                             "field_name TEXT NOT NULL COLLATE NOCASE, "
                             "description TEXT, "
                             "PRIMARY KEY (table_name, field_name))"))
             .ok)
        return false;
    return exec(QStringLiteral("INSERT INTO zk_field_desc (table_name, field_name, description) VALUES (?, ?, ?)"
                               " ON CONFLICT (table_name, field_name) DO UPDATE SET description = excluded.description"),
                {table, field, description})
        .ok;
}

} // namespace zk::db
