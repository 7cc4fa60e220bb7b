/*
 * Runs one statement and keeps its result until closed. Changing the connection or the statement
 * closes the query, so the rows held never outlast their source. A changed filter takes effect
 * only at the next open().
 */
#include "core/data/OrderQuery.h"

#include "platform/db/ConditionGuard.h"

void OrderQuery::setConnection(zk::db::Connection *connection)
{
    close();
    m_connection = connection;
}

void OrderQuery::setSql(const QString &sql)
{
    if (sql != m_sql)
        close();
    m_sql = sql;
}

bool OrderQuery::open()
{
    close();
    m_error.clear();
    if (!m_connection || !m_connection->isOpen()) {
        m_error = QStringLiteral("Keine Verbindung zur Datenbank.");
        return false;
    }
    if (m_sql.trimmed().isEmpty()) {
        m_error = QStringLiteral("Die Auftragsabfrage hat keine SQL-Anweisung.");
        return false;
    }
    QString sql = m_sql;
    if (filtered && !filter.trimmed().isEmpty()) {
        const zk::db::ConditionCheck check = zk::db::checkCondition(filter, m_connection->engine());
        if (!check) {
            m_error = check.reason;
            return false;
        }
        // The filter goes around the statement, which may thus have its own WHERE: "SELECT * FROM
        // T" with "A = 1" becomes "SELECT * FROM (SELECT * FROM T) zk_order WHERE (A = 1)".
        sql = QLatin1String("SELECT * FROM (") + m_sql + QLatin1String(") zk_order WHERE (") + filter
            + QLatin1Char(')');
    }
    m_rows = m_connection->exec(sql);
    if (!m_rows.ok) {
        m_error = m_rows.error.text;
        m_rows = {};
        return false;
    }
    m_open = true;
    return true;
}

void OrderQuery::close()
{
    m_open = false;
    m_rows = {};
}

bool OrderQuery::setActive(bool active)
{
    if (!active) {
        close();
        return true;
    }
    return open();
}
