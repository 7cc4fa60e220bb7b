#pragma once
#include "platform/db/Connection.h"

#include <QString>

// The per-user order query (nxOrderQuery, report data set "ZKAuftrag"): a
// statement over the user's order table with an optional filter, and the tag that
// tells its users the table's state (0 after creation or a new search, 10 once a
// mask's order command has filled it). Open, it holds the table's rows.
class OrderQuery
{
public:
    static constexpr int kTagEmpty = 0;
    static constexpr int kTagFilled = 10;

    // The connection it runs on; null while offline. Closes the query.
    void setConnection(zk::db::Connection *connection);

    // The statement; changing it closes the query.
    QString sql() const { return m_sql; }
    void setSql(const QString &sql);

    int tag = kTagEmpty;
    // A condition on the rows (SQL WHERE form), applied while `filtered` is set.
    // It must pass the condition guard.
    QString filter;
    bool filtered = false;

    // Runs the statement (with the filter when set); false with lastError().
    bool open();
    void close();
    // Opens or closes.
    bool setActive(bool active);
    bool isOpen() const { return m_open; }

    const zk::db::Result &rows() const { return m_rows; }
    QString lastError() const { return m_error; }

private:
    zk::db::Connection *m_connection = nullptr;
    QString m_sql;
    bool m_open = false;
    zk::db::Result m_rows;
    QString m_error;
};
