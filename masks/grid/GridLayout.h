#pragma once
// The arrangement of a grid that a user keeps between runs: per column its
// visibility, position, width, sort, group position, footer summary and
// alignments, and for the view its filter and whether footer and filter row
// are shown. Stored as an INI file of our own under a view name; reading it
// back gives what was written. A column the file does not know (added to
// the table later) keeps its built place after the known ones; a column the
// file names that the table lost is passed over.

#include "masks/grid/GridFilter.h"
#include "masks/grid/GridSort.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zk::masks::grid {

enum class Summary { None, Sum, Count, Min, Max, Average };
enum class Align { Default, Left, Right, Center };

QString summaryName(Summary s); // "SUM", "COUNT", ...: the SQL aggregate
QString summaryCaption(Summary s); // "Summe", "Anzahl", ...

struct ColumnLayout
{
    QString field;
    bool visible = true;
    int width = -1; // -1: as built
    SortOrder sort = SortOrder::None;
    int sortIndex = -1;
    int groupIndex = -1;
    Summary summary = Summary::None;
    Align headerAlign = Align::Default;
    Align cellAlign = Align::Default;
};

struct GridLayout
{
    QString viewName;
    QList<ColumnLayout> columns; // in display order
    bool footer = false;
    bool filterRow = false;
    QList<FilterItem> filter;

    // The columns of `fields` (the table's fields in table order) as this
    // layout places them: known columns in the stored order with their
    // settings, then every field the layout does not know, visible.
    QList<ColumnLayout> arrange(const QStringList &fields) const;
    // Sort and group columns in their order.
    QList<SortColumn> sortColumns() const;
    QStringList groupFields() const;
    const ColumnLayout *column(const QString &field) const;
};

// Writes the layout to `path` under its view name (the file is replaced);
// false when it cannot be written (`error` says why, naming the file).
bool saveLayout(const GridLayout &layout, const QString &path, QString *error = nullptr);
// Reads the layout stored under `viewName`; nullopt-like empty layout with
// no columns when the file or the view is missing.
GridLayout loadLayout(const QString &path, const QString &viewName);

} // namespace zk::masks::grid
