#pragma once
#include <QString>

#include <functional>

namespace zk::db {

enum class Engine {
    SQLite,     // local mode: one database file in the database folder
    PostgreSQL, // server mode
};

// How a server connection reaches the server. The two local transports of the
// original engine both go through the server's Unix-domain socket folder here.
enum class Protocol {
    TcpIp = 0,
    NamedPipe = 1,
    SharedMemory = 2,
};

// Everything needed to open a connection. The password stays in memory only; it
// never appears in an error text, a log line or a statement.
struct ConnectionSettings
{
    Engine engine = Engine::SQLite;

    // Local mode: the database folder and the file in it.
    QString folder;
    QString fileName; // empty: kLocalDatabaseFile

    // Server mode.
    QString serverName; // host[:port]; "[::1]:5433" for IPv6
    QString alias;      // database name
    QString login;
    QString password;
    Protocol protocol = Protocol::TcpIp;
    // Socket folder for the named-pipe and shared-memory protocols; empty: $PGHOST
    // when that is a path, else /var/run/postgresql.
    QString socketDir;
    // Shown by the server as the connection's application name (the database user).
    QString description;

    int sqlTimeoutMs = 0;         // statement time-out; 0: none
    int connectTimeoutMs = 10000; // time to wait for the server when connecting
};

// The database file of local mode inside the database folder.
inline const QString kLocalDatabaseFile = QStringLiteral("Zalkor.db");

enum class ErrorKind {
    None,
    ConnectionFailed, // the server or file could not be opened, or the link broke
    Refused,          // stopped by this layer before it reached the engine
    UniqueViolation,  // duplicate key
    NotNullViolation, // missing required value
    Timeout,          // statement time-out or a lock that was not granted in time
    Other,
};

// A failed operation. `text` is the engine's (or this layer's) message as the
// user may see it; `statement` is the SQL that failed, without bound values.
struct DbError
{
    ErrorKind kind = ErrorKind::None;
    QString text;
    QString statement;
    QString nativeCode; // SQLSTATE on PostgreSQL, the result code on SQLite

    bool isError() const { return kind != ErrorKind::None; }
    // One line for the event log: the text and, when known, the statement.
    QString logText() const;
};

// The German text of a statement stopped by the SQL time-out, the same on both
// engines (the server's statement_timeout, SQLite's interrupt).
inline QString statementTimeoutText(int timeoutMs)
{
    return QStringLiteral("Die Abfrage wurde abgebrochen, weil sie länger als die eingestellte SQL-Zeitüberschreitung "
                          "(%1 ms) gedauert hat.")
        .arg(timeoutMs);
}

// Receives every database error a connection meets (the data module appends them
// to its event log). Called on the thread that used the connection.
using ErrorSink = std::function<void(const DbError &error)>;

} // namespace zk::db
