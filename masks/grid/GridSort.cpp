/*
 * Keeps the sorted columns as an ordered list and turns it into an ORDER BY line. headerClick
 * picks the new direction from the column's present one and hands over to sortBy, which changes
 * the list; orderLine reads it front to back, so the column sorted first is the leading key.
 */
#include "masks/grid/GridSort.h"

#include "platform/db/Dialect.h"

#include <QRegularExpression>

namespace zk::masks::grid {

bool isPlainIdentifier(const QString &name)
{
    // Compiled once, on the first call. An empty name does not match and is therefore quoted by
    // sqlName.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

QString sqlName(const zk::db::Dialect &dialect, const QString &field)
{
    return isPlainIdentifier(field) ? field : dialect.quoteName(field);
}

int GridSort::indexOf(const QString &field) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

SortOrder GridSort::orderOf(const QString &field) const
{
    const int i = indexOf(field);
    if (i < 0)
        return SortOrder::None;
    return m_columns.at(i).descending ? SortOrder::Descending : SortOrder::Ascending;
}

void GridSort::remove(const QString &field)
{
    const int i = indexOf(field);
    if (i >= 0)
        m_columns.removeAt(i);
}

bool GridSort::headerClick(const QString &field, bool memo, bool ctrl)
{
    if (memo)
        return false;
    return sortBy(field, orderOf(field) == SortOrder::Ascending, memo, ctrl);
}

bool GridSort::sortBy(const QString &field, bool descending, bool memo, bool ctrl)
{
    if (memo)
        return false;
    const int i = indexOf(field);
    if (!ctrl) {
        m_columns = {{field, descending}};
        return true;
    }
    // With Ctrl a column already sorted keeps its place: A, B with A turned descending gives A
    // DESC, B. A new one goes to the end.
    if (i >= 0)
        m_columns[i].descending = descending;
    else
        m_columns.append({field, descending});
    return true;
}

QString GridSort::orderLine(const zk::db::Dialect &dialect) const
{
    QStringList items;
    for (const SortColumn &c : m_columns)
        items << sqlName(dialect, c.field) + (c.descending ? QStringLiteral(" DESC") : QString());
    if (items.isEmpty())
        return {};
    return QStringLiteral("ORDER BY ") + items.join(QStringLiteral(", "));
}

} // namespace zk::masks::grid
