/*
 * Carries what the connections of both engines have in common: opening and closing, running
 * statements, transactions, table queries and error handling, with the engine's own work left to
 * hooks such as openDriver and createEngine. A statement passes from Connection into a Query,
 * which checks it, converts its values through the dialect and hands them to its engine object.
 * Errors raised on the way go through fail(), which masks the password, stores the error and
 * passes it to the sink. A Query and a Transaction use their connection throughout, so it must
 * outlive them.
 */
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
    // Qt knows database connections by name across the whole process, so each Connection needs its
    // own: zk_db_1, zk_db_2 and so on. The counter is atomic so that threads cannot draw the same
    // number; relaxed order is enough, as nothing else depends on it.
    static QAtomicInt counter;
    return QStringLiteral("zk_db_%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

} // namespace

QString DbError::logText() const
{
    if (statement.isEmpty())
        return text;
    // simplified() puts a statement of several lines on one line. It also folds blanks inside
    // literals, so the result is for reading and not for running again.
    return text + QLatin1String(" [SQL: ") + statement.simplified() + QLatin1Char(']');
}

QVariant Result::value(int row, int column) const
{
    // Any index out of range gives an invalid QVariant. insertReturning relies on this when the
    // result has no rows.
    if (row < 0 || row >= rows.size() || column < 0 || column >= rows.at(row).size())
        return {};
    return rows.at(row).at(column);
}

std::unique_ptr<Connection> Connection::create(const ConnectionSettings &settings)
{
    if (settings.engine == Engine::PostgreSQL)
        return std::make_unique<PostgresConnection>(settings);
    // Every engine other than PostgreSQL ends up as SQLite, so a new engine needs its own branch
    // here.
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

// The new connection takes over the settings and the error sink, but it is not open yet: the
// caller has to call open(). Transaction state and login are not carried over.
std::unique_ptr<Connection> Connection::reopen() const
{
    std::unique_ptr<Connection> c = create(m_settings);
    c->m_sink = m_sink;
    return c;
}

bool Connection::open()
{
    // Opening an open connection starts afresh, and a transaction still running on it is lost.
    close();
    clearError();
    // Counts attempts to open, the failed ones included.
    ++m_session;
    if (!openDriver() || !afterOpen()) {
        // The error is copied before close() and put back afterwards, so that closing cannot
        // replace the cause of the failure. It is assigned directly and not through fail(), which
        // would report it to the sink again.
        const DbError error = m_lastError;
        close();
        m_lastError = error;
        return false;
    }
    return true;
}

void Connection::close()
{
    // No ROLLBACK is sent: both engines discard an open transaction when its session ends. open()
    // also calls this on a connection that was never opened, so closeDriver() has to cope with
    // that.
    m_inTransaction = false;
    m_serverVersion.clear();
    m_login.clear();
    closeDriver();
}

bool Connection::listen(const QString &channel, NotificationHandler handler)
{
    // The answer for an engine without notifications. As listening never succeeds here, unlisten()
    // has nothing to undo.
    Q_UNUSED(channel)
    Q_UNUSED(handler)
    return fail(ErrorKind::Refused, QStringLiteral("Im lokalen Modus gibt es keine Benachrichtigungen des Servers."));
}

void Connection::unlisten(const QString &channel)
{
    Q_UNUSED(channel)
}

QString Connection::scrub(QString text) const
{
    return zk::text::maskSecret(text, m_settings.password);
}

// The result is always false, so callers can write "return fail(...)". With `report` off the error
// is stored but not passed to the sink.
bool Connection::fail(DbError error, bool report)
{
    // Masking comes first, because both m_lastError and the sink get this copy.
    error.text = scrub(error.text);
    error.statement = scrub(error.statement);
    // A failure must not be stored with the kind that stands for no error.
    if (error.kind == ErrorKind::None)
        error.kind = ErrorKind::Other;
    // 57014: the server cancelled the statement; SQLITE_INTERRUPT: the SQLite
    // connection's time-out did.
    if (error.kind == ErrorKind::Timeout
        && error.nativeCode == (engine() == Engine::PostgreSQL ? QLatin1String("57014") : QLatin1String("9")))
        error.text = statementTimeoutText(m_settings.sqlTimeoutMs);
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
    // The database's own words are preferred, then the driver's, then a fixed text, so an error
    // never has an empty text.
    e.text = error.databaseText().trimmed();
    if (e.text.isEmpty())
        e.text = error.driverText().trimmed();
    if (e.text.isEmpty())
        e.text = QStringLiteral("Unbekannter Datenbankfehler");
    const QString code = e.nativeCode;
    if (engine() == Engine::PostgreSQL) {
        e.kind = postgresKind(code);
        // A connection error reported by the driver wins over the code, which may be empty when
        // the server could not be reached.
        if (error.type() == QSqlError::ConnectionError)
            e.kind = ErrorKind::ConnectionFailed;
    } else {
        // SQLite's constraint failures are told apart by the message text; the numeric codes are
        // looked at only after that.
        if (e.text.contains(QLatin1String("UNIQUE constraint failed"))
            || e.text.contains(QLatin1String("PRIMARY KEY constraint failed")))
            e.kind = ErrorKind::UniqueViolation;
        else if (e.text.contains(QLatin1String("NOT NULL constraint failed")))
            e.kind = ErrorKind::NotNullViolation;
        else if (code == QLatin1String("5") || code == QLatin1String("6") || code == QLatin1String("9"))
            e.kind = ErrorKind::Timeout; // SQLITE_BUSY, SQLITE_LOCKED after the busy time-out; SQLITE_INTERRUPT
        else if (error.type() == QSqlError::ConnectionError)
            e.kind = ErrorKind::ConnectionFailed;
        else
            e.kind = ErrorKind::Other;
    }
    return e;
}

// Sorts by SQLSTATE. Codes beginning with 08 form the class of connection errors, so 08006 gives
// ConnectionFailed.
ErrorKind Connection::postgresKind(const QString &code)
{
    if (code == QLatin1String("23505"))
        return ErrorKind::UniqueViolation;
    if (code == QLatin1String("23502"))
        return ErrorKind::NotNullViolation;
    // 57014 is a cancelled statement and 55P03 a lock that could not be had. Both count as
    // Timeout, but fail() replaces the text only for 57014, so a lock error keeps the server's
    // words.
    if (code == QLatin1String("57014") || code == QLatin1String("55P03"))
        return ErrorKind::Timeout;
    if (code.startsWith(QLatin1String("08")))
        return ErrorKind::ConnectionFailed;
    return ErrorKind::Other;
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
    // The outcome is dropped on purpose: the Query keeps its error, and the caller has to ask
    // isOk().
    Query q = prepare(sql, fetch);
    (void)q.exec(values);
    return q;
}

// Copies all rows into memory, so the Result stays usable after the Query is gone. An error has
// already been reported by the Query and is only handed on here.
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
    // The clause is appended at the end, and behind a semicolon it would be a second statement,
    // which Query::exec refuses. The loop also removes several semicolons with blanks between
    // them.
    while (sql.endsWith(QLatin1Char(';')))
        sql = sql.chopped(1).trimmed();
    sql += m_dialect.returningClause(keyField);
    const Result r = exec(sql, values);
    if (!r.ok)
        return std::nullopt;
    const QVariant key = r.value();
    // The INSERT itself has succeeded by now and only its key is missing, so outside a transaction
    // a repeated call could add a second row.
    if (!key.isValid() || key.isNull()) {
        fail(ErrorKind::Other, QStringLiteral("Die Datenbank hat den Schlüssel des neuen Datensatzes nicht geliefert."),
             sql);
        return std::nullopt;
    }
    return key.toLongLong();
}

// Plain statements on both engines, so a transaction begun here and one a caller
// begins with exec() are the same thing to the server.
bool Connection::begin()
{
    if (!isOpen())
        return fail(ErrorKind::ConnectionFailed, QStringLiteral("Keine Verbindung zur Datenbank."), QStringLiteral("BEGIN"));
    // Transactions do not nest. The flag follows only begin(), commit() and rollback(): a BEGIN
    // sent through exec() does not set it, and commit() would then refuse.
    if (m_inTransaction)
        return fail(ErrorKind::Refused, QStringLiteral("Es läuft bereits eine Transaktion."), QStringLiteral("BEGIN"));
    if (!exec(QStringLiteral("BEGIN")).ok)
        return false;
    m_inTransaction = true;
    return true;
}

bool Connection::commit()
{
    if (!m_inTransaction)
        return fail(ErrorKind::Refused, QStringLiteral("Es läuft keine Transaktion."), QStringLiteral("COMMIT"));
    m_inTransaction = false; // a failed COMMIT ends the transaction on both engines
    return exec(QStringLiteral("COMMIT")).ok;
}

bool Connection::rollback()
{
    // Unlike commit(), this reports no error when no transaction is running.
    if (!m_inTransaction)
        return false;
    m_inTransaction = false;
    return exec(QStringLiteral("ROLLBACK")).ok;
}

// --- tables ---

bool Connection::tableExists(const QString &table, const QString &schema)
{
    // A closed connection answers false, just as for a missing table; tables() and columns()
    // likewise return empty lists. Callers who need the difference must ask isOpen().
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
    // The condition is never true, so no rows are read, but the engine still describes the
    // columns. If the statement fails, the record is empty.
    Query q = query(QLatin1String("SELECT * FROM ") + m_dialect.quoteName(schema, table)
                    + QLatin1String(" WHERE 1 = 0"));
    return q.isOk() ? q.record() : QSqlRecord();
}

bool Connection::createTable(const QString &table, const QList<ColumnDef> &columns, const QString &schema)
{
    // All types are checked before any SQL is built, so one unknown type refuses the whole table
    // and the message names the first such column.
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
    // Runs only after the DROP has succeeded.
    afterDropTable(table, schema);
    return true;
}

// --- Query ---

Query::Query(Connection *connection, const QString &sql, Fetch fetch)
    : m_connection(connection), m_sql(sql), m_engine(connection->createEngine(sql, fetch))
{
}

Query::~Query() = default;

bool Query::failWith(const DbError &error)
{
    m_connection->fail(error);
    // Read back from the connection, because fail() has masked the password and may have replaced
    // the text.
    m_error = m_connection->lastError();
    return false;
}

bool Query::exec(const QVariantList &values)
{
    // Clearing the old error lets the same Query run again after a failure.
    m_error = {};
    DbError e;
    e.statement = m_sql;
    if (!m_connection->isOpen()) {
        e.kind = ErrorKind::ConnectionFailed;
        e.text = QStringLiteral("Keine Verbindung zur Datenbank.");
        return failWith(e);
    }
    // The SQL text stays the same for the life of the Query, so one passed check is enough for
    // repeated runs. The open state is tested each time, as the connection may have been closed in
    // between.
    if (!m_checked) {
        if (!isSingleStatement(m_sql, m_connection->engine())) {
            e.kind = ErrorKind::Refused;
            e.text = QStringLiteral("Es darf nur eine SQL-Anweisung auf einmal ausgeführt werden.");
            return failWith(e);
        }
        m_checked = true;
    }
    QVariantList bound;
    bound.reserve(values.size());
    const Dialect &d = m_connection->dialect();
    // Each value is converted to the form the engine expects; the order must stay as it is, since
    // it matches the placeholders.
    for (const QVariant &v : values)
        bound << d.bindValue(v);
    if (!m_engine->exec(bound, &e))
        return failWith(e);
    return true;
}

bool Query::next()
{
    // After an error the engine is not asked again. False means either the end of the rows or a
    // failure, and isOk() tells which.
    if (!isOk())
        return false;
    DbError e;
    e.statement = m_sql;
    if (m_engine->next(&e))
        return true;
    if (e.isError())
        failWith(e);
    return false;
}

QVariant Query::value(int column) const
{
    return m_engine->value(column);
}

QVariant Query::value(const QString &column) const
{
    // The name is looked up on every call, so a loop over many rows is cheaper with the column's
    // number. An unknown name gives an invalid QVariant.
    const int i = m_engine->record().indexOf(column);
    return i < 0 ? QVariant() : m_engine->value(i);
}

QSqlRecord Query::record() const
{
    return m_engine->record();
}

int Query::rowsAffected() const
{
    return m_engine->rowsAffected();
}

void Query::finish()
{
    m_engine->finish();
}

// --- Transaction ---

Transaction::Transaction(Connection &connection) : m_connection(connection)
{
    // When begin() fails, for instance because a transaction is already running, this object stays
    // inactive: its commit() returns false and its destructor leaves the outer transaction alone.
    m_active = m_connection.begin();
}

Transaction::~Transaction()
{
    // Leaving the scope without commit() undoes the work, early returns included.
    if (m_active)
        m_connection.rollback();
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    // Cleared before the COMMIT, because even a failed one ends the transaction and the destructor
    // must not send a ROLLBACK after it.
    m_active = false;
    return m_connection.commit();
}

} // namespace zk::db
