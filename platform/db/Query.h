#pragma once
#include "platform/db/Types.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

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
    ~Query() = default;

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

    Connection *m_connection = nullptr;
    QString m_sql;
    Fetch m_fetch = Fetch::Buffered;
    QSqlQuery m_query;
    bool m_prepared = false;
    DbError m_error;
};

} // namespace zk::db
