/*
 * Creates, opens and drops one user's order table over a plain connection. The methods share one
 * query, whose filter is cleared before its SQL is set, and address the table by m_table within
 * schema(). isZKOrderActive falls back to CreateZKOrder when the table does not exist yet.
 */
#include "testordertable.h"

#include "core/data/UserTables.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"

namespace zk::test {

TestOrderTable::TestOrderTable(zk::db::Connection &connection, const QString &databaseUser)
    : m_connection(connection)
    , m_table(zk::data::orderTableName(databaseUser))
{
    query.setConnection(&connection);
    // The server keeps the user's tables in the user database's schema, which
    // the data module creates at sign-in.
    if (connection.isServer())
        connection.exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS ") + connection.dialect().quoteName(zk::data::kUserSchema));
}

QString TestOrderTable::schema() const
{
    return zk::data::orderTableSchema(m_connection);
}

bool TestOrderTable::exists()
{
    return m_connection.tableExists(m_table, schema());
}

bool TestOrderTable::isZKOrderActive(bool fOpen)
{
    // With fOpen false this creates the table but still returns false, because the query stays
    // closed.
    if (!exists())
        return CreateZKOrder(fOpen) && query.isOpen();
    query.filtered = false;
    query.filter.clear();
    query.setSql(zk::data::orderTableSql(m_connection, m_table));
    query.setActive(fOpen);
    return query.isOpen();
}

bool TestOrderTable::CreateZKOrder(bool fOpen)
{
    query.filtered = false;
    query.filter.clear();
    query.tag = OrderQuery::kTagEmpty;
    // The query is closed before its table is rebuilt. If that fails, m_error has the reason and
    // the query stays closed.
    query.close();
    if (!zk::data::recreateOrderTable(m_connection, m_table, &m_error))
        return false;
    query.setSql(zk::data::orderTableSql(m_connection, m_table));
    return !fOpen || query.open();
}

bool TestOrderTable::ClearAndCloseZKOrder()
{
    query.filtered = false;
    query.filter.clear();
    query.close();
    query.setSql({});
    return m_connection.dropTable(m_table, schema());
}

} // namespace zk::test
