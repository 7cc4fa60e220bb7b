#include "platform/db/ReadOnlyScope.h"

#include "platform/db/Connection.h"

namespace zk::db {

namespace {

const QString kSavepoint = QStringLiteral("zk_read_only");

} // namespace

ReadOnlyScope::ReadOnlyScope(Connection &connection) : m_connection(connection)
{
    const bool pg = connection.engine() == Engine::PostgreSQL;
    m_savepoint = connection.inTransaction();
    if (!pg) {
        if (!connection.exec(QStringLiteral("PRAGMA query_only = ON")).ok)
            return;
        m_queryOnly = true;
    }
    if (m_savepoint) {
        m_began = connection.exec(QLatin1String("SAVEPOINT ") + kSavepoint).ok;
        // Going read-only is allowed at any point of a transaction; rolling back
        // to the savepoint makes it writable again.
        m_active = m_began && (!pg || connection.exec(QStringLiteral("SET TRANSACTION READ ONLY")).ok);
    } else {
        m_began = connection.exec(pg ? QStringLiteral("BEGIN READ ONLY") : QStringLiteral("BEGIN")).ok;
        m_active = m_began;
    }
    if (!m_active)
        end(); // the error of the failed step stays in the connection's lastError()
}

ReadOnlyScope::~ReadOnlyScope()
{
    end();
}

void ReadOnlyScope::end()
{
    m_active = false;
    if (m_began) {
        m_began = false;
        if (m_savepoint) {
            (void)m_connection.exec(QLatin1String("ROLLBACK TO SAVEPOINT ") + kSavepoint);
            (void)m_connection.exec(QLatin1String("RELEASE SAVEPOINT ") + kSavepoint);
        } else {
            (void)m_connection.exec(QStringLiteral("ROLLBACK"));
        }
    }
    if (m_queryOnly) {
        m_queryOnly = false;
        (void)m_connection.exec(QStringLiteral("PRAGMA query_only = OFF"));
    }
}

} // namespace zk::db
