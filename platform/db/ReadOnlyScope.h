#pragma once

namespace zk::db {

class Connection;

// Runs the reads made during its lifetime so that they cannot write or change the
// session for good: on PostgreSQL inside a read-only transaction, on SQLite with
// writes switched off (query_only) inside a transaction; both end with ROLLBACK,
// which also undoes a session setting changed by a function. Inside a transaction
// of the caller a savepoint takes the place of the transaction.
//
// For selections that carry a condition from outside the code. Only plain
// statements go over the connection, so any Connection implementation serves.
class ReadOnlyScope
{
public:
    explicit ReadOnlyScope(Connection &connection);
    ~ReadOnlyScope();
    ReadOnlyScope(const ReadOnlyScope &) = delete;
    ReadOnlyScope &operator=(const ReadOnlyScope &) = delete;

    // False when the scope could not start (the connection's lastError() says
    // why): nothing may be read then.
    bool isActive() const { return m_active; }

private:
    void end();

    Connection &m_connection;
    bool m_active = false;
    bool m_savepoint = false; // a savepoint in the caller's transaction, else a transaction of its own
    bool m_began = false;     // the transaction or savepoint is open
    bool m_queryOnly = false; // SQLite's query_only is on
};

} // namespace zk::db
