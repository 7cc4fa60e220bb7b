#pragma once
#include "platform/db/ColumnType.h"
#include "platform/db/Dialect.h"
#include "platform/db/Query.h"
#include "platform/db/Types.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace zk::db {

// The rows of a statement, all in memory: for results of bounded size.
struct Result
{
    bool ok = false;
    DbError error;
    QSqlRecord columns;
    QList<QVariantList> rows;
    int rowsAffected = -1;

    explicit operator bool() const { return ok; }
    // The value at row/column, or an invalid value when there is none.
    QVariant value(int row = 0, int column = 0) const;
};

// A notification of the server (PostgreSQL LISTEN/NOTIFY): the channel and its
// payload.
using NotificationHandler = std::function<void(const QString &channel, const QString &payload)>;

// One open database: a SQLite file through Qt's QSQLITE driver (local mode) or a
// PostgreSQL session through libpq (server mode). Everything runs on the thread
// that created the connection. Every error is kept in lastError() and handed to
// the error sink; no error text ever holds the password.
//
// A statement is run whole or not at all: text with more than one statement is
// refused before it reaches the engine (see isSingleStatement), so a condition that
// slipped past checkCondition still cannot start a second statement. Behind that,
// each engine itself takes one statement only: SQLite prepares the first and the
// driver refuses a tail, and PostgreSQL statements, with values or without, travel
// through the extended query protocol, where the server refuses a second one.
class Connection
{
public:
    // A connection for the settings' engine, not yet open.
    static std::unique_ptr<Connection> create(const ConnectionSettings &settings);
    virtual ~Connection();

    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    Engine engine() const { return m_settings.engine; }
    bool isServer() const { return engine() == Engine::PostgreSQL; }
    const Dialect &dialect() const { return m_dialect; }
    QString connectionName() const { return m_name; }
    QString description() const { return m_settings.description; }
    // "host:port (alias)" or the database file: where this connection goes, for
    // messages. Never holds the password.
    QString target() const;

    void setErrorSink(ErrorSink sink) { m_sink = std::move(sink); }
    ErrorSink errorSink() const { return m_sink; }

    [[nodiscard]] bool open();
    void close();
    virtual bool isOpen() const = 0;
    const DbError &lastError() const { return m_lastError; }

    // A new connection with the same settings and error sink, not yet open.
    std::unique_ptr<Connection> reopen() const;

    // The server's own version text ("PostgreSQL 15.x ..." or "SQLite 3.x").
    QString serverVersion() const { return m_serverVersion; }
    // The login the server authenticated (session_user); empty in local mode.
    QString login() const { return m_login; }

    // --- statements ---
    Query prepare(const QString &sql, Fetch fetch = Fetch::Buffered);
    // prepare() and exec(values); check Query::isOk().
    Query query(const QString &sql, const QVariantList &values = {}, Fetch fetch = Fetch::Buffered);
    // Runs a statement and returns all its rows (bounded results only).
    Result exec(const QString &sql, const QVariantList &values = {});
    // Runs `insertSql` + " RETURNING <keyField>" and gives the new record's key.
    [[nodiscard]] std::optional<qint64> insertReturning(const QString &insertSql, const QVariantList &values,
                                                         const QString &keyField = QStringLiteral("ZKID"));

    [[nodiscard]] bool begin();
    bool commit();
    bool rollback();
    bool inTransaction() const { return m_inTransaction; }

    // --- tables ---
    // `schema` empty: the connection's default schema (PostgreSQL) or main database.
    bool tableExists(const QString &table, const QString &schema = {});
    // Names of the tables and views, without this layer's own bookkeeping tables.
    QStringList tables(const QString &schema = {});
    QList<ColumnInfo> columns(const QString &table, const QString &schema = {});
    // The table's columns as the driver types them (no rows are read).
    QSqlRecord record(const QString &table, const QString &schema = {});
    bool createTable(const QString &table, const QList<ColumnDef> &columns, const QString &schema = {});
    bool createIndex(const QString &table, const QString &index, const QStringList &fields,
                     bool unique = false, const QString &schema = {});
    // Drops the table; a missing table is no error.
    bool dropTable(const QString &table, const QString &schema = {});

    // --- table lock (PostgreSQL advisory lock keyed by the folded table name; local
    // mode, where one process owns the file, always succeeds) ---
    // wait=false gives false at once when another session holds the lock.
    virtual bool lockTable(const QString &table, bool wait = false) = 0;
    virtual bool unlockTable(const QString &table) = 0;

    // --- field descriptions (PostgreSQL column comments; in SQLite a small
    // dictionary table this layer keeps) ---
    virtual QString fieldDescription(const QString &table, const QString &field) = 0;
    virtual bool setFieldDescription(const QString &table, const QString &field, const QString &description) = 0;

    // --- notifications (PostgreSQL LISTEN; local mode has none and returns false) ---
    // Listens on `channel` and hands each notification to `handler`, from the
    // event loop of the connection's thread (never from inside a statement).
    virtual bool listen(const QString &channel, NotificationHandler handler);
    virtual void unlisten(const QString &channel);

    // The kind of a PostgreSQL error from its SQLSTATE.
    static ErrorKind postgresKind(const QString &sqlState);

    // Local mode only: the Qt connection, for fixed text of this program that the
    // one-statement rule cannot take (a trigger body). Invalid in server mode.
    QSqlDatabase database() const { return m_db; }

protected:
    explicit Connection(const ConnectionSettings &settings);

    // The engine's form of one statement.
    virtual std::unique_ptr<QueryEngine> createEngine(const QString &sql, Fetch fetch) = 0;
    virtual bool openDriver() = 0;      // opens the session, or sets the error and returns false
    virtual bool afterOpen() = 0;       // session settings, version text, login
    virtual QStringList tablesImpl(const QString &schema) = 0;
    virtual QList<ColumnInfo> readColumns(const QString &table, const QString &schema) = 0;
    virtual bool tableExistsImpl(const QString &table, const QString &schema) = 0;
    virtual void afterDropTable(const QString &table, const QString &schema) { Q_UNUSED(table) Q_UNUSED(schema) }
    // Ends the session. Derived classes call close() from their own destructor.
    virtual void closeDriver() {}

    // Records an error, hands it to the sink (unless report is false) and returns false.
    bool fail(DbError error, bool report = true);
    bool fail(ErrorKind kind, const QString &text, const QString &statement = {}, bool report = true);
    // An error from the driver, classified for this engine.
    DbError fromSqlError(const QSqlError &error, const QString &statement) const;

    void clearError() { m_lastError = {}; }
    QString scrub(QString text) const;

    ConnectionSettings m_settings;
    Dialect m_dialect;
    QString m_name;
    QSqlDatabase m_db; // local mode
    QString m_serverVersion;
    QString m_login;
    bool m_inTransaction = false;
    // Counts the sessions opened: a statement prepared in another session is gone.
    quint64 m_session = 0;

private:
    friend class Query;
    DbError m_lastError;
    ErrorSink m_sink;
};

// Rolls the transaction back when it goes out of scope without commit().
class Transaction
{
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool isActive() const { return m_active; }
    bool commit();

private:
    Connection &m_connection;
    bool m_active = false;
};

} // namespace zk::db
