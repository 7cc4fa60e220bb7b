/*
 * Answers field values by row from a list in memory or from callbacks. Both turn the field name
 * into a column index through the same search without regard to case, where the first match wins.
 */
#include "platform/report/DataSet.h"

namespace zk::report {

namespace {
int indexOf(const QStringList &fields, const QString &field)
{
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}
} // namespace

DataSet::~DataSet() = default;

bool DataSet::hasField(const QString &field) const { return indexOf(fieldNames(), field) >= 0; }

TableDataSet::TableDataSet(QStringList fields, QList<QVariantList> rows)
    : m_fields(std::move(fields)), m_rows(std::move(rows))
{
}

QVariant TableDataSet::value(int row, const QString &field) const
{
    const int f = indexOf(m_fields, field);
    if (f < 0 || row < 0 || row >= m_rows.size())
        return {};
    // A row shorter than the field list gives an invalid QVariant for the missing columns.
    return m_rows.at(row).value(f);
}

CallbackDataSet::CallbackDataSet(QStringList fields, std::function<int()> rowCount,
                                 std::function<QVariant(int, int)> value, std::function<int()> currentRow)
    : m_fields(std::move(fields)), m_rowCount(std::move(rowCount)), m_value(std::move(value)),
      m_currentRow(std::move(currentRow))
{
}

QVariant CallbackDataSet::value(int row, const QString &field) const
{
    const int f = indexOf(m_fields, field);
    if (f < 0)
        return {};
    // The row goes on as it is, so the callback decides what a row out of range yields.
    return m_value(row, f);
}

} // namespace zk::report
