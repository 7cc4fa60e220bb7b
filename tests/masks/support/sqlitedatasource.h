#pragma once
// A data source over one SQLite table for the mask tests: all rows of a
// query in memory, posts written back with bound values keyed by ZKID.

#include "masks/DataSource.h"

#include <QSqlDatabase>

namespace zk::test {

class SqliteDataSource : public zk::masks::DataSource
{
    Q_OBJECT
public:
    explicit SqliteDataSource(const QString &connectionName, QObject *parent = nullptr);

    // Opens the table with an optional condition ("ZKID = 3"); false when the
    // table cannot be read.
    bool open(const QString &table, const QString &where = QString());
    void close();

    int recordCount() const override { return int(m_rows.size()); }
    int currentRow() const override { return m_row; }
    bool setCurrentRow(int row) override;
    QVariant rowValue(int row, int field) const override;

    // Refuses edit() while set (a locked record).
    bool refuseEdit = false;
    int posts = 0;

protected:
    QVariant doValue(int field) const override;
    bool doSetValue(int field, const QVariant &value) override;
    bool doEdit() override;
    bool doInsert() override;
    bool doPost() override;
    void doCancel() override;

private:
    QVariant fromDatabase(int field, const QVariant &v) const;
    QVariant toDatabase(int field, const QVariant &v) const;

    QString m_connection;
    QString m_table;
    QList<QVariantList> m_rows;
    QVariantList m_buffer; // the record being edited or inserted
    int m_row = -1;
};

} // namespace zk::test
