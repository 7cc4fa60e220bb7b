#pragma once
#include "platform/db/Types.h"

#include <QSqlRecord>
#include <QVariant>

#include <memory>

namespace zk::db {

class Connection;

// How the rows of a query reach the program.
enum class Fetch {
    // The whole result is read before exec() returns (PostgreSQL; SQLite steps
    // through the rows as they are read). Other statements may run on the same
    // connection while the rows are read. For results of bounded size.
    Buffered,
    // Rows arrive one at a time as next() asks for them and memory stays flat, for
    // results of any size. No other statement may run on the connection until the
    // last row is read or finish() is called: on PostgreSQL it would end this query.
    Streamed,
};

// One statement as an engine runs it; each connection kind has its own.
class QueryEngine
{
public:
    virtual ~QueryEngine() = default;
    // Runs the statement with these values (already in the dialect's bind form).
    // On failure fills *error (kind, text, native code) and returns false.
    virtual bool exec(const QVariantList &values, DbError *error) = 0;
    // The next row; false at the end, or with *error set when reading failed.
    virtual bool next(DbError *error) = 0;
    virtual QVariant value(int column) const = 0;
    virtual QSqlRecord record() const = 0;
    virtual int rowsAffected() const = 0;
    virtual void finish() = 0;
};

// A statement with values bound by position ("?"), run on a Connection, read
// forward only. Re-executing with new values reuses the prepared statement. The
// Query must not outlive its connection.
class Query
{
public:
    Query(Query &&other) noexcept = default;
    Query &operator=(Query &&other) noexcept = default;
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;
    ~Query();

    // Runs the statement with these values; false on failure (see error()).
    [[nodiscard]] bool exec(const QVariantList &values = {});

    bool isOk() const { return !m_error.isError(); }
    const DbError &error() const { return m_error; }

    bool next();
    QVariant value(int column) const;
    QVariant value(const QString &column) const; // without regard to case
    QSqlRecord record() const;                   // the result's columns
    int rowsAffected() const;
    // Ends reading early and frees the result.
    void finish();

private:
    friend class Connection;
    Query(Connection *connection, const QString &sql, Fetch fetch);
    bool failWith(const DbError &error);

    Connection *m_connection = nullptr;
    QString m_sql;
    std::unique_ptr<QueryEngine> m_engine;
    bool m_checked = false; // the one-statement rule was checked
    DbError m_error;
};

} // namespace zk::db
