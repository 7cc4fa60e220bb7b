#pragma once
// The sort of a record grid: the sorted columns in the order they were
// sorted, each ascending or descending. A header click sorts the clicked
// column; with Ctrl held the other sorted columns keep their sort, without
// it they lose it. The database does the sorting: the grid hands the sort
// line ("ORDER BY A, B DESC") to the mask's query.

#include <QList>
#include <QString>

namespace zk::db {
class Dialect;
}

namespace zk::masks::grid {

enum class SortOrder { None, Ascending, Descending };

struct SortColumn
{
    QString field;
    bool descending = false;
    bool operator==(const SortColumn &o) const { return field.compare(o.field, Qt::CaseInsensitive) == 0 && descending == o.descending; }
};

class GridSort
{
public:
    // A header click on `field`. A memo column is not sortable: false, and
    // the sort stays as it was. The column turns descending when it was
    // ascending, else ascending.
    bool headerClick(const QString &field, bool memo, bool ctrl);
    // The header menu's "Sortierung aufsteigend"/"absteigend": the column
    // takes that order (Ctrl keeps the others). False for a memo column.
    bool sortBy(const QString &field, bool descending, bool memo, bool ctrl);
    // "Keine Sortierung": no column stays sorted.
    void clear() { m_columns.clear(); }
    // Takes a column out of the sort (it was hidden or its sort cleared).
    void remove(const QString &field);

    SortOrder orderOf(const QString &field) const;
    // Position of the column among the sorted ones, -1 when not sorted.
    int indexOf(const QString &field) const;
    const QList<SortColumn> &columns() const { return m_columns; }
    void setColumns(const QList<SortColumn> &columns) { m_columns = columns; }
    bool isEmpty() const { return m_columns.isEmpty(); }

    // "ORDER BY " and the sorted fields joined by ", ", each followed by
    // " DESC" when descending; empty when nothing is sorted. A name that is
    // no plain identifier is quoted through the dialect.
    QString orderLine(const zk::db::Dialect &dialect) const;

private:
    QList<SortColumn> m_columns;
};

// A field name as it may stand in a statement: plain identifiers as they
// are, any other name quoted through the dialect.
QString sqlName(const zk::db::Dialect &dialect, const QString &field);
// True for a name of letters, digits and "_" that does not start with a digit.
bool isPlainIdentifier(const QString &name);

} // namespace zk::masks::grid
