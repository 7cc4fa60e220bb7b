/*
 * Stores searches in the history table and reads them back, through a connection that is held by
 * reference and must outlive the object. One array of column names feeds both statements, so its
 * order ties together the values bound in add and the indexes read in rows. Failures come back as
 * a result plus an optional error text.
 */
#include "records/search/SearchHistory.h"

#include "platform/db/Connection.h"

namespace zk::search {

namespace {

// The order is a contract: a column added here also needs a value and a placeholder in add, and an
// index in rows.
const char *const kColumns[] = {"SearchTable",    "SearchValue1", "SearchValue2", "SearchField", "SearchLock",
                                "SearchOperator", "SearchSQL",    "SearchTime",   "SearchResult"};

QString columnList(const zk::db::Dialect &d)
{
    QStringList names;
    for (const char *c : kColumns)
        names << d.quoteName(QLatin1String(c));
    return names.join(QLatin1Char(','));
}

} // namespace

SearchHistory::SearchHistory(zk::db::Connection &connection, const QString &quotedTable)
    : m_connection(connection)
    , m_table(quotedTable)
{
}

bool SearchHistory::add(const SearchHistoryRow &row, QString *error)
{
    const zk::db::Dialect &d = m_connection.dialect();
    // The columns' sizes: a longer text is kept as far as it fits.
    const QVariantList values = {row.table.left(50), row.value1.left(250), row.value2.left(250), row.field.left(100),
                                 row.lock,           row.code,             row.sql,              d.bindValue(row.time),
                                 row.result};
    const zk::db::Result r = m_connection.exec(QStringLiteral("INSERT INTO ") + m_table + QStringLiteral(" (")
                                                   + columnList(d) + QStringLiteral(") VALUES (?,?,?,?,?,?,?,?,?)"),
                                               values);
    // On success *error keeps whatever it held before.
    if (!r && error)
        *error = r.error.text;
    return r.ok;
}

QList<SearchHistoryRow> SearchHistory::rows(const QString &table, QString *error) const
{
    const zk::db::Dialect &d = m_connection.dialect();
    // The name is cut to 50 characters as in add, so a 60-character table name still finds its
    // rows. ZKID orders rows with equal SearchTime.
    const zk::db::Result r = m_connection.exec(
        QStringLiteral("SELECT ") + columnList(d) + QStringLiteral(" FROM ") + m_table + QStringLiteral(" WHERE ")
            + d.quoteName(QStringLiteral("SearchTable")) + QStringLiteral(" = ? ORDER BY ")
            + d.quoteName(QStringLiteral("SearchTime")) + QStringLiteral(" DESC, ") + d.quoteName(QStringLiteral("ZKID"))
            + QStringLiteral(" DESC"),
        {table.left(50)});
    QList<SearchHistoryRow> out;
    // A failed query also returns an empty list; only *error tells it from a table without
    // searches.
    if (!r) {
        if (error)
            *error = r.error.text;
        return out;
    }
    for (const QVariantList &v : r.rows) {
        SearchHistoryRow row;
        row.table = v.value(0).toString();
        row.value1 = v.value(1).toString();
        row.value2 = v.value(2).toString();
        row.field = v.value(3).toString();
        row.lock = v.value(4).toBool();
        row.code = v.value(5).toInt();
        row.sql = v.value(6).toString();
        row.time = v.value(7).toDateTime();
        row.result = v.value(8).toInt();
        out << row;
    }
    return out;
}

} // namespace zk::search
