#pragma once
// The data module's order table for tests that have a connection but no data
// module: the same table (ZKOrder_ and the user), query and tag.

#include "core/data/OrderQuery.h"
#include "masks/userorder/UserOrder.h"

namespace zk::test {

class TestOrderTable : public zk::masks::OrderTable
{
public:
    TestOrderTable(zk::db::Connection &connection, const QString &databaseUser);

    OrderQuery query;

    OrderQuery &nxOrderQuery() override { return query; }
    zk::db::Connection *connection() override { return &m_connection; }
    QString tableName() const override { return m_table; }
    QString schema() const override;
    bool isZKOrderActive(bool fOpen) override;
    bool CreateZKOrder(bool fOpen) override;
    bool ClearAndCloseZKOrder() override;
    QString lastError() const override { return m_error; }

    bool exists();

private:
    zk::db::Connection &m_connection;
    QString m_table;
    QString m_error;
};

} // namespace zk::test
