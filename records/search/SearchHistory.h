#pragma once
// The search history: one row per recorded search in the nested table ZKSQL
// of the user's table. Values are bound; the row keeps the condition's field,
// operator and values so that a row can fill the search dialog again, and the
// query text only to be read.

#include <QDateTime>
#include <QList>
#include <QString>

namespace zk::db {
class Connection;
}

namespace zk::search {

struct SearchHistoryRow
{
    QString table;
    QString value1;
    QString value2;
    QString field;
    bool lock = false;
    int code = 0;
    QString sql;
    QDateTime time;
    int result = 0;
};

class SearchHistory
{
public:
    // `quotedTable`: the history table's name as the statement writes it
    // (schema and quotes included).
    SearchHistory(zk::db::Connection &connection, const QString &quotedTable);

    // False with the engine's reason in *error.
    bool add(const SearchHistoryRow &row, QString *error = nullptr);
    // The rows of the mask table `table`, newest first.
    QList<SearchHistoryRow> rows(const QString &table, QString *error = nullptr) const;

private:
    zk::db::Connection &m_connection;
    QString m_table;
};

} // namespace zk::search
