#pragma once
// The rows of a detail table that belong to the mask's current record
// ("Query_" + T): a record set over T whose filter is "<Index> = ?" with the
// master record's value, read again whenever the master moves. Without an
// Index it holds all rows of T. Rows are paged by the record set, never read
// whole.

#include "masks/grid/DetailSettings.h"

#include <QObject>
#include <QVariant>

#include <functional>
#include <memory>

namespace zk::db {
class Connection;
class RecordSet;
}

namespace zk::masks::grid {

class DetailQuery : public QObject
{
    Q_OBJECT
public:
    DetailQuery(zk::db::Connection &db, const QString &table, const DetailDb &settings, QObject *parent = nullptr);
    ~DetailQuery() override;

    QString table() const { return m_table; }
    const DetailDb &settings() const { return m_settings; }
    zk::db::RecordSet &records() const { return *m_records; }
    // The query's lines as they are shown (Select ..., Where ..., ORDER BY ...).
    QStringList sqlLines() const { return m_lines; }

    // Opens the table with the master's value; false with lastError().
    bool open(const QVariant &masterValue);
    // The master record changed: the rows of the new value.
    bool follow(const QVariant &masterValue);
    QVariant masterValue() const { return m_master; }
    QString lastError() const;

    // Run around a post of one of the query's rows, by every grid and field
    // over it: the [onPOST] defaults before, the copy back to the mask's
    // record after (lookup-list queries).
    std::function<void(zk::db::RecordSet &rows)> beforePost;
    std::function<void(zk::db::RecordSet &rows)> afterPost;

signals:
    void followed();

private:
    zk::db::Connection &m_db;
    QString m_table;
    DetailDb m_settings;
    QStringList m_lines;
    QVariant m_master;
    std::unique_ptr<zk::db::RecordSet> m_records;
};

} // namespace zk::masks::grid
