#pragma once
// The records a report reads: the mask's query ("DB"), its linked tables
// ("DB_" + link name) and queries defined inside the report. Rows are read by
// index, so a group footer can still read the row before the group changed.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace zk::report {

class DataSet
{
public:
    virtual ~DataSet();
    virtual QStringList fieldNames() const = 0;
    virtual int rowCount() const = 0;
    // The value of a field (name without regard to case) in a row; an
    // invalid QVariant for an unknown field.
    virtual QVariant value(int row, const QString &field) const = 0;
    virtual bool hasField(const QString &field) const;
    // The row that fields outside a data band read (the mask's current record).
    virtual int currentRow() const { return 0; }
    // Called before a data band walks this data set. Inside another data
    // band, `master` answers that band's fields in its current row, so a
    // linked table can show the records of that row; a band of its own gets
    // an empty function.
    virtual void masterMoved(const std::function<QVariant(const QString &field)> &master) { Q_UNUSED(master); }
    // Called when a run starts laying out pages anew.
    virtual void rewind() {}
};

// Rows held in memory (in-report queries, tests, the grid's visible rows).
class TableDataSet : public DataSet
{
public:
    TableDataSet() = default;
    TableDataSet(QStringList fields, QList<QVariantList> rows);
    QStringList fieldNames() const override { return m_fields; }
    int rowCount() const override { return int(m_rows.size()); }
    QVariant value(int row, const QString &field) const override;
    void appendRow(const QVariantList &row) { m_rows.append(row); }

private:
    QStringList m_fields;
    QList<QVariantList> m_rows;
};

// Rows answered by callbacks (a record set that pages through SQL).
class CallbackDataSet : public DataSet
{
public:
    CallbackDataSet(QStringList fields, std::function<int()> rowCount,
                    std::function<QVariant(int row, int field)> value, std::function<int()> currentRow = {});
    int currentRow() const override { return m_currentRow ? m_currentRow() : 0; }
    QStringList fieldNames() const override { return m_fields; }
    int rowCount() const override { return m_rowCount(); }
    QVariant value(int row, const QString &field) const override;

private:
    QStringList m_fields;
    std::function<int()> m_rowCount;
    std::function<QVariant(int, int)> m_value;
    std::function<int()> m_currentRow;
};

} // namespace zk::report
