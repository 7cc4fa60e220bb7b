/*
 * Turns a GridLayout into INI sections and back, and derives the column, sort and group order from
 * it. saveLayout writes one section for the view with its switches and counts, then numbered
 * sections such as "Orders.Column1" and "Orders.Filter1"; loadLayout walks the same numbers and
 * fills the structs again. Both share the section names, the two name tables and the pair
 * valueText and textValue, so a change to the stored form has to be made on the writing and the
 * reading side together. arrange, sortColumns and groupFields leave the layout as it is and build
 * a new list from its columns.
 */
#include "masks/grid/GridLayout.h"

#include "platform/ini/IniFile.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace zk::masks::grid {

namespace {

// Both tables are indexed by the number of the enum value, so their order must stay that of
// Summary and Align. Entry 0 is the empty name of None and Default; the search in loadLayout
// starts at 1 and its bounds 6 and 4 are the table sizes.
const char *const kSummaries[] = {"", "SUM", "COUNT", "MIN", "MAX", "AVG"};
const char *const kAligns[] = {"", "L", "R", "C"};

QString columnSection(const QString &view, int i) { return view + QStringLiteral(".Column") + QString::number(i); }
QString filterSection(const QString &view, int i) { return view + QStringLiteral(".Filter") + QString::number(i); }

// Values of the filter in a form that does not depend on the locale.
QString valueText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.metaType().id()) {
    case QMetaType::QDate: return v.toDate().toString(Qt::ISODate);
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 17);
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default: return v.toString();
    }
}

// The reverse of valueText, but steered by the column kind, since the file does not store the type
// of the value. The formats must match those above. A kind not listed is read as a whole number,
// and text that is none gives 0.
QVariant textValue(zk::db::ColumnKind kind, const QString &text, bool isNull)
{
    using zk::db::ColumnKind;
    if (isNull)
        return {};
    switch (kind) {
    case ColumnKind::Date: return QDate::fromString(text, Qt::ISODate);
    case ColumnKind::Time: return QTime::fromString(text, QStringLiteral("HH:mm:ss"));
    case ColumnKind::DateTime: return QDateTime::fromString(text, QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    case ColumnKind::Decimal:
    case ColumnKind::Float: return text.toDouble();
    case ColumnKind::Boolean: return text == QLatin1String("1");
    case ColumnKind::String:
    case ColumnKind::Memo: return text;
    default: return text.toLongLong();
    }
}

} // namespace

QString summaryName(Summary s) { return QString::fromLatin1(kSummaries[int(s)]); }

QString summaryCaption(Summary s)
{
    // Without a default branch a compiler can warn when a Summary value is added and has no
    // caption yet.
    switch (s) {
    case Summary::Sum: return QStringLiteral("Summe");
    case Summary::Count: return QStringLiteral("Anzahl");
    case Summary::Min: return QStringLiteral("Min");
    case Summary::Max: return QStringLiteral("Max");
    case Summary::Average: return QStringLiteral("Mittelwert");
    case Summary::None: break;
    }
    return {};
}

// The pointer leads into the columns list, so it is good only until that list changes or the
// layout is gone.
const ColumnLayout *GridLayout::column(const QString &field) const
{
    for (const ColumnLayout &c : columns) {
        if (c.field.compare(field, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

// With the stored columns C, a and the table fields A, B, C the result is C, A, B: C and a are
// placed first with their settings, and B follows with the defaults of ColumnLayout.
QList<ColumnLayout> GridLayout::arrange(const QStringList &fields) const
{
    QList<ColumnLayout> out;
    for (const ColumnLayout &c : columns) {
        const int i = fields.indexOf(c.field, 0);
        bool known = i >= 0;
        QString name = c.field;
        // The exact spelling is tried first; only then is a field accepted that differs in case.
        if (!known) {
            for (const QString &f : fields) {
                if (f.compare(c.field, Qt::CaseInsensitive) == 0) {
                    known = true;
                    name = f;
                }
            }
        }
        if (!known)
            continue;
        ColumnLayout placed = c;
        // The result carries the spelling of the table, so callers can look the field up in
        // `fields` by exact match.
        placed.field = name;
        out << placed;
    }
    for (const QString &f : fields) {
        // column() ignores case like the search above. A field placed by the first loop under
        // another spelling is therefore not added a second time.
        if (!column(f)) {
            ColumnLayout c;
            c.field = f;
            out << c;
        }
    }
    return out;
}

QList<SortColumn> GridLayout::sortColumns() const
{
    QList<QPair<int, SortColumn>> sorted;
    for (const ColumnLayout &c : columns) {
        if (c.sort != SortOrder::None)
            sorted.append({c.sortIndex, {c.field, c.sort == SortOrder::Descending}});
    }
    // Stable, so columns with the same sortIndex keep their display order: A with 1, B with 0 and
    // C with 1 give B, A, C. A sorted column still at -1 comes before those numbered from 0.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<SortColumn> out;
    for (const auto &p : sorted)
        out << p.second;
    return out;
}

QStringList GridLayout::groupFields() const
{
    QList<QPair<int, QString>> grouped;
    for (const ColumnLayout &c : columns) {
        // -1 marks a column that is not grouped; the numbers need not be without gaps, since only
        // their order counts.
        if (c.groupIndex >= 0)
            grouped.append({c.groupIndex, c.field});
    }
    std::stable_sort(grouped.begin(), grouped.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList out;
    for (const auto &p : grouped)
        out << p.second;
    return out;
}

bool saveLayout(const GridLayout &layout, const QString &path, QString *error)
{
    // A store rewrites the file, atomically: a failed write keeps the old one.
    zk::ini::IniFile ini;
    ini.loadFromBytes({});
    // The file is built from nothing, so it holds this one view; another view saved to the same
    // path replaces it.
    const QString v = layout.viewName;
    ini.writeInteger(v, QStringLiteral("Columns"), int(layout.columns.size()));
    ini.writeBool(v, QStringLiteral("Footer"), layout.footer);
    ini.writeBool(v, QStringLiteral("FilterRow"), layout.filterRow);
    ini.writeInteger(v, QStringLiteral("Filters"), int(layout.filter.size()));
    for (int i = 0; i < layout.columns.size(); ++i) {
        const ColumnLayout &c = layout.columns.at(i);
        const QString s = columnSection(v, i + 1);
        ini.writeString(s, QStringLiteral("Field"), c.field);
        ini.writeBool(s, QStringLiteral("Visible"), c.visible);
        ini.writeInteger(s, QStringLiteral("Width"), c.width);
        // Sort here, and Kind and Operator of the filter below, are stored as enum numbers.
        // Reordering those enums would change the meaning of files already written; summaries and
        // alignments are stored by name instead.
        ini.writeInteger(s, QStringLiteral("Sort"), int(c.sort));
        ini.writeInteger(s, QStringLiteral("SortIndex"), c.sortIndex);
        ini.writeInteger(s, QStringLiteral("GroupIndex"), c.groupIndex);
        ini.writeString(s, QStringLiteral("Summary"), summaryName(c.summary));
        ini.writeString(s, QStringLiteral("HeaderAlign"), QString::fromLatin1(kAligns[int(c.headerAlign)]));
        ini.writeString(s, QStringLiteral("CellAlign"), QString::fromLatin1(kAligns[int(c.cellAlign)]));
    }
    for (int i = 0; i < layout.filter.size(); ++i) {
        const FilterItem &f = layout.filter.at(i);
        const QString s = filterSection(v, i + 1);
        ini.writeString(s, QStringLiteral("Field"), f.field);
        ini.writeInteger(s, QStringLiteral("Kind"), int(f.kind));
        ini.writeInteger(s, QStringLiteral("Operator"), int(f.op));
        const bool isNull = !f.value.isValid() || f.value.isNull();
        // The flag keeps an empty value apart from an empty text, as both write an empty Value
        // line.
        ini.writeBool(s, QStringLiteral("Null"), isNull);
        // A value with a line break cannot stand in an INI line; the filter
        // keeps its first line.
        ini.writeString(s, QStringLiteral("Value"), valueText(f.value).section(u'\n', 0, 0).remove(u'\r'));
    }
    if (!ini.saveAs(path)) {
        if (error)
            *error = QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(path, ini.errorString());
        return false;
    }
    return true;
}

GridLayout loadLayout(const QString &path, const QString &viewName)
{
    GridLayout layout;
    layout.viewName = viewName;
    zk::ini::IniFile ini;
    // The caller gets the view name with the default settings, so the result can be used and saved
    // like a stored layout.
    if (!ini.load(path) || !ini.sectionExists(viewName))
        return layout;
    const QString v = viewName;
    layout.footer = ini.readBool(v, QStringLiteral("Footer"), false);
    layout.filterRow = ini.readBool(v, QStringLiteral("FilterRow"), false);
    const int n = ini.readInteger(v, QStringLiteral("Columns"), 0);
    for (int i = 1; i <= n; ++i) {
        const QString s = columnSection(v, i);
        ColumnLayout c;
        c.field = ini.readString(s, QStringLiteral("Field"));
        // Also covers a count that is larger than the sections present: a missing section reads as
        // an empty field name and is passed over.
        if (c.field.isEmpty())
            continue;
        c.visible = ini.readBool(s, QStringLiteral("Visible"), true);
        c.width = ini.readInteger(s, QStringLiteral("Width"), -1);
        // Numbers outside the enum are pulled to its nearest end, so a changed file cannot produce
        // a value that the enum lacks.
        c.sort = SortOrder(qBound(0, ini.readInteger(s, QStringLiteral("Sort"), 0), 2));
        c.sortIndex = ini.readInteger(s, QStringLiteral("SortIndex"), -1);
        c.groupIndex = ini.readInteger(s, QStringLiteral("GroupIndex"), -1);
        const QString summary = ini.readString(s, QStringLiteral("Summary"));
        for (int k = 1; k < 6; ++k) {
            if (summary.compare(QString::fromLatin1(kSummaries[k]), Qt::CaseInsensitive) == 0)
                c.summary = Summary(k);
        }
        const QString ha = ini.readString(s, QStringLiteral("HeaderAlign"));
        const QString ca = ini.readString(s, QStringLiteral("CellAlign"));
        for (int k = 1; k < 4; ++k) {
            if (ha == QLatin1String(kAligns[k]))
                c.headerAlign = Align(k);
            if (ca == QLatin1String(kAligns[k]))
                c.cellAlign = Align(k);
        }
        layout.columns << c;
    }
    const int filters = ini.readInteger(v, QStringLiteral("Filters"), 0);
    for (int i = 1; i <= filters; ++i) {
        const QString s = filterSection(v, i);
        FilterItem f;
        f.field = ini.readString(s, QStringLiteral("Field"));
        if (f.field.isEmpty())
            continue;
        f.kind = zk::db::ColumnKind(qBound(0, ini.readInteger(s, QStringLiteral("Kind"), 0), int(zk::db::ColumnKind::Blob)));
        // FilterOp runs from 0 to 9, so a stored 42 becomes 9, IsNotNull.
        f.op = FilterOp(qBound(0, ini.readInteger(s, QStringLiteral("Operator"), 0), int(FilterOp::IsNotNull)));
        // The kind must be set before this call, because it decides how the text is read.
        f.value = textValue(f.kind, ini.readString(s, QStringLiteral("Value")), ini.readBool(s, QStringLiteral("Null"), false));
        layout.filter << f;
    }
    return layout;
}

} // namespace zk::masks::grid
