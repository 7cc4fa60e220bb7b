#include "platform/db/Connection.h"

#include "platform/db/ConditionGuard.h"
#include "platform/db/PostgresConnection.h"
#include "platform/db/SqliteConnection.h"
#include "platform/text/MaskSecret.h"

#include <QAtomicInt>
#include <QSqlError>

namespace zk::db {

namespace {

QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("zk_db_%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

} // namespace

QString DbError::logText() const
{
    if (statement.isEmpty())
        return text;
    return text + QLatin1String(" [SQL: ") + statement.simplified() + QLatin1Char(']');
}

QVariant Result::value(int row, int column) const
{
    if (row < 0 || row >= rows.size() || column < 0 || column >= rows.at(row).size())
        return {};
    return rows.at(row).at(column);
}

std::unique_ptr<Connection> Connection::create(const ConnectionSettings &settings)
{
    if (settings.engine == Engine::PostgreSQL)
        return std::make_unique<PostgresConnection>(settings);
    return std::make_unique<SqliteConnection>(settings);
}

Connection::Connection(const ConnectionSettings &settings)
    : m_settings(settings), m_dialect(settings.engine), m_name(nextConnectionName())
{
}

Connection::~Connection()
{
    close();
}

std::unique_ptr<Connection> Connection::reopen() const
{
    std::unique_ptr<Connection> c = create(m_settings);
    c->m_sink = m_sink;
    return c;
}

bool Connection::open()
{
    close();
    clearError();
    if (!openDriver() || !afterOpen()) {
        const DbError error = m_lastError;
        close();
        m_lastError = error;
        return false;
    }
    return true;
}

void Connection::close()
{
    m_inTransaction = false;
    m_serverVersion.clear();
    m_login.clear();
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
}

bool Connection::isOpen() const
{
    return m_db.isValid() && m_db.isOpen();
}

QString Connection::scrub(QString text) const
{
    return zk::text::maskSecret(text, m_settings.password);
}

bool Connection::fail(DbError error, bool report)
{
    error.text = scrub(error.text);
    error.statement = scrub(error.statement);
    if (error.kind == ErrorKind::None)
        error.kind = ErrorKind::Other;
    m_lastError = error;
    if (report && m_sink)
        m_sink(m_lastError);
    return false;
}

bool Connection::fail(ErrorKind kind, const QString &text, const QString &statement, bool report)
{
    DbError e;
    e.kind = kind;
    e.text = text;
    e.statement = statement;
    return fail(e, report);
}

DbError Connection::fromSqlError(const QSqlError &error, const QString &statement) const
{
    DbError e;
    e.statement = statement;
    e.nativeCode = error.nativeErrorCode();
    e.text = error.databaseText().trimmed();
    if (e.text.isEmpty())
        e.text = error.driverText().trimmed();
    if (e.text.isEmpty())
        e.text = QStringLiteral("Unbekannter Datenbankfehler");
    const QString code = e.nativeCode;
    if (engine() == Engine::PostgreSQL) {
        if (code == QLatin1String("23505"))
            e.kind = ErrorKind::UniqueViolation;
        else if (code == QLatin1String("23502"))
            e.kind = ErrorKind::NotNullViolation;
        else if (code == QLatin1String("57014") || code == QLatin1String("55P03"))
            e.kind = ErrorKind::Timeout;
        else if (code.startsWith(QLatin1String("08")) || error.type() == QSqlError::ConnectionError)
            e.kind = ErrorKind::ConnectionFailed;
        else
            e.kind = ErrorKind::Other;
    } else {
        if (e.text.contains(QLatin1String("UNIQUE constraint failed"))
            || e.text.contains(QLatin1String("PRIMARY KEY constraint failed")))
            e.kind = ErrorKind::UniqueViolation;
        else if (e.text.contains(QLatin1String("NOT NULL constraint failed")))
            e.kind = ErrorKind::NotNullViolation;
        else if (code == QLatin1String("5") || code == QLatin1String("6"))
            e.kind = ErrorKind::Timeout; // SQLITE_BUSY, SQLITE_LOCKED after the busy time-out
        else if (error.type() == QSqlError::ConnectionError)
            e.kind = ErrorKind::ConnectionFailed;
        else
            e.kind = ErrorKind::Other;
    }
    return e;
}

QString Connection::target() const
{
    if (engine() == Engine::PostgreSQL)
        return m_settings.serverName + QLatin1String(" (") + m_settings.alias + QLatin1Char(')');
    return m_settings.folder;
}

// --- statements ---

Query Connection::prepare(const QString &sql, Fetch fetch)
{
    return Query(this, sql, fetch);
}

Query Connection::query(const QString &sql, const QVariantList &values, Fetch fetch)
{
    Query q = prepare(sql, fetch);
    (void)q.exec(values);
    return q;
}

Result Connection::exec(const QString &sql, const QVariantList &values)
{
    Result r;
    Query q = query(sql, values, Fetch::Buffered);
    if (!q.isOk()) {
        r.error = q.error();
        return r;
    }
    r.columns = q.record();
    const int count = r.columns.count();
    while (q.next()) {
        QVariantList row;
        row.reserve(count);
        for (int i = 0; i < count; ++i)
            row << q.value(i);
        r.rows << row;
    }
    r.rowsAffected = q.rowsAffected();
    r.ok = true;
    return r;
}

std::optional<qint64> Connection::insertReturning(const QString &insertSql, const QVariantList &values,
                                                  const QString &keyField)
{
    QString sql = insertSql.trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql = sql.chopped(1).trimmed();
    sql += m_dialect.returningClause(keyField);
    const Result r = exec(sql, values);
    if (!r.ok)
        return std::nullopt;
    const QVariant key = r.value();
    if (!key.isValid() || key.isNull()) {
        fail(ErrorKind::Other, QStringLiteral("Die Datenbank hat den Schlüssel des neuen Datensatzes nicht geliefert."),
             sql);
        return std::nullopt;
    }
    return key.toLongLong();
}

bool Connection::begin()
{
    if (!isOpen())
        return fail(ErrorKind::ConnectionFailed, QStringLiteral("Keine Verbindung zur Datenbank."), QStringLiteral("BEGIN"));
    if (m_inTransaction)
        return fail(ErrorKind::Refused, QStringLiteral("Es läuft bereits eine Transaktion."), QStringLiteral("BEGIN"));
    if (!m_db.transaction())
        return fail(fromSqlError(m_db.lastError(), QStringLiteral("BEGIN")));
    m_inTransaction = true;
    return true;
}

bool Connection::commit()
{
    if (!m_inTransaction)
        return fail(ErrorKind::Refused, QStringLiteral("Es läuft keine Transaktion."), QStringLiteral("COMMIT"));
    m_inTransaction = false; // a failed COMMIT ends the transaction on both engines
    if (!m_db.commit())
        return fail(fromSqlError(m_db.lastError(), QStringLiteral("COMMIT")));
    return true;
}

bool Connection::rollback()
{
    if (!m_inTransaction)
        return false;
    m_inTransaction = false;
    if (!m_db.rollback())
        return fail(fromSqlError(m_db.lastError(), QStringLiteral("ROLLBACK")));
    return true;
}

// --- tables ---

bool Connection::tableExists(const QString &table, const QString &schema)
{
    return isOpen() && tableExistsImpl(table, schema);
}

QStringList Connection::tables(const QString &schema)
{
    return isOpen() ? tablesImpl(schema) : QStringList();
}

QList<ColumnInfo> Connection::columns(const QString &table, const QString &schema)
{
    return isOpen() ? readColumns(table, schema) : QList<ColumnInfo>();
}

QSqlRecord Connection::record(const QString &table, const QString &schema)
{
    Query q = query(QLatin1String("SELECT * FROM ") + m_dialect.quoteName(schema, table)
                    + QLatin1String(" WHERE 1 = 0"));
    return q.isOk() ? q.record() : QSqlRecord();
}

bool Connection::createTable(const QString &table, const QList<ColumnDef> &columns, const QString &schema)
{
    for (const ColumnDef &c : columns) {
        if (!c.type.isValid())
            return fail(ErrorKind::Refused,
                        QStringLiteral("Unbekannter Feldtyp für das Feld %1 der Tabelle %2.").arg(c.name, table));
    }
    return exec(m_dialect.createTableSql(table, columns, schema)).ok;
}

bool Connection::createIndex(const QString &table, const QString &index, const QStringList &fields, bool unique,
                             const QString &schema)
{
    return exec(m_dialect.createIndexSql(table, index, fields, unique, schema)).ok;
}

bool Connection::dropTable(const QString &table, const QString &schema)
{
    if (!exec(m_dialect.dropTableSql(table, schema)).ok)
        return false;
    afterDropTable(table, schema);
    return true;
}

// --- Query ---

Query::Query(Connection *connection, const QString &sql, Fetch fetch)
    : m_connection(connection), m_sql(sql), m_fetch(fetch), m_query(connection->m_db)
{
    // SQLite steps through rows without caching them; on PostgreSQL forward-only
    // means the driver's row-by-row mode.
    m_query.setForwardOnly(fetch == Fetch::Streamed || connection->engine() == Engine::SQLite);
}

bool Query::exec(const QVariantList &values)
{
    m_error = {};
    auto failWith = [this](const DbError &e) {
        m_connection->fail(e);
        m_error = m_connection->lastError();
        return false;
    };
    DbError e;
    e.statement = m_sql;
    if (!m_connection->isOpen()) {
        e.kind = ErrorKind::ConnectionFailed;
        e.text = QStringLiteral("Keine Verbindung zur Datenbank.");
        return failWith(e);
    }
    if (!m_prepared && !isSingleStatement(m_sql, m_connection->engine())) {
        e.kind = ErrorKind::Refused;
        e.text = QStringLiteral("Es darf nur eine SQL-Anweisung auf einmal ausgeführt werden.");
        return failWith(e);
    }
    bool ok;
    if (values.isEmpty() && !m_prepared) {
        // Statements without values run as they are: PostgreSQL cannot prepare
        // CREATE, DROP or COMMENT.
        ok = m_query.exec(m_sql);
    } else {
        if (!m_prepared) {
            if (!m_query.prepare(m_sql))
                return failWith(m_connection->fromSqlError(m_query.lastError(), m_sql));
            m_prepared = true;
        }
        const Dialect &d = m_connection->dialect();
        for (int i = 0; i < values.size(); ++i)
            m_query.bindValue(i, d.bindValue(values.at(i)));
        ok = m_query.exec();
    }
    if (!ok)
        return failWith(m_connection->fromSqlError(m_query.lastError(), m_sql));
    return true;
}

bool Query::next()
{
    return isOk() && m_query.next();
}

QVariant Query::value(int column) const
{
    return m_query.value(column);
}

QVariant Query::value(const QString &column) const
{
    const int i = m_query.record().indexOf(column);
    return i < 0 ? QVariant() : m_query.value(i);
}

QSqlRecord Query::record() const
{
    return m_query.record();
}

int Query::rowsAffected() const
{
    return m_query.numRowsAffected();
}

void Query::finish()
{
    m_query.finish();
}

// --- Transaction ---

Transaction::Transaction(Connection &connection) : m_connection(connection)
{
    m_active = m_connection.begin();
}

Transaction::~Transaction()
{
    if (m_active)
        m_connection.rollback();
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    m_active = false;
    return m_connection.commit();
}

} // namespace zk::db
