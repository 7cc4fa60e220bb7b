/*
 * Keeps a database table and an in-memory copy of its rows in step and offers the copy to Qt views
 * as a model. Changes go to the database first and reach the copy only when the statement
 * succeeded; a failed one leaves its text in m_error. recreate() has to run before rows are added
 * or loaded. Two row numberings exist: table rows, which index m_rows and which the data methods
 * take, and grid rows, which also count captions when a grouping is on. dataRow() and viewRow()
 * convert between them.
 */
#include "manufacturing/trutopsexport/ScratchTable.h"

#include "core/data/UserTables.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"

#include <QBrush>
#include <QColor>
#include <QFont>

#include <algorithm>

namespace zk::trutops {

using zk::db::ColumnKind;

// Only notes where the table will live; recreate() makes it. The connection is held by reference
// and must outlive the object.
ScratchTable::ScratchTable(zk::db::Connection &db, const QString &name, QList<ScratchColumn> columns,
                           QObject *parent)
    : QAbstractTableModel(parent)
    , m_db(db)
    , m_name(name)
    , m_schema(zk::data::orderTableSchema(db))
    , m_columns(std::move(columns))
{
}

ScratchTable::~ScratchTable() = default;

QString ScratchTable::quotedTable() const
{
    const zk::db::Dialect &d = m_db.dialect();
    return m_schema.isEmpty() ? d.quoteName(m_name) : d.quoteName(m_schema, m_name);
}

bool ScratchTable::recreate(QString *error)
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
    QList<zk::db::ColumnDef> defs;
    // Computed columns exist only in the grid, so the database table gets none for them.
    for (const ScratchColumn &c : m_columns)
        if (!c.computed)
            defs.append({c.name, c.type, false});
    QString why;
    // The schema has to exist before a table can be created in it; an empty schema name skips the
    // step.
    if (!m_schema.isEmpty() && !zk::data::ensureUserSchema(m_db, &why)) {
        if (error)
            *error = why;
        return false;
    }
    if (m_db.dropTable(m_name, m_schema) && m_db.createTable(m_name, defs, m_schema))
        return true;
    if (error)
        *error = m_db.lastError().text;
    return false;
}

void ScratchTable::drop()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
    (void)m_db.dropTable(m_name, m_schema);
}

// A computed column is selected as NULL so that result position i stays m_columns position i.
// reload() and appendRow() read by position; leaving the column out would shift each value behind
// it.
QString ScratchTable::selectSql() const
{
    QStringList names;
    for (const ScratchColumn &c : m_columns)
        names << (c.computed ? QStringLiteral("NULL") : m_db.dialect().quoteName(c.name));
    return QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + quotedTable();
}

bool ScratchTable::reload()
{
    const zk::db::Dialect &d = m_db.dialect();
    QString sql = selectSql();
    QVariantList values;
    if (m_activeOnly) {
        sql += QStringLiteral(" WHERE ") + d.quoteName(QStringLiteral("Active")) + QStringLiteral(" = ?");
        values << true;
    }
    // ZKID order makes table row numbers follow the order of insertion, which appendRow() relies
    // on when it puts a new row last.
    sql += QStringLiteral(" ORDER BY ") + d.quoteName(QStringLiteral("ZKID"));
    const zk::db::Result r = m_db.exec(sql, values);
    beginResetModel();
    m_rows.clear();
    // After a failed query the copy stays empty, and the caller learns of it from the return value
    // and lastError().
    if (r) {
        for (const QVariantList &row : r.rows) {
            QVariantList values;
            for (int i = 0; i < m_columns.size(); ++i)
                values << normalised(i, row.value(i));
            m_rows << values;
        }
    }
    buildGroups();
    endResetModel();
    if (!r)
        m_error = r.error.text;
    return r.ok;
}

// Brings a value to one C++ type per column kind, whether it comes from the database, an editor or
// a caller. Text "1" and integer 1 both become the same 64-bit number in an Integer column, so
// findRow() can compare them. NULL and invalid both become an invalid QVariant.
QVariant ScratchTable::normalised(int column, const QVariant &value) const
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (m_columns.at(column).type.kind) {
    case ColumnKind::Boolean:
        return value.toBool();
    case ColumnKind::AutoInc:
    case ColumnKind::Integer:
        return value.toLongLong();
    case ColumnKind::Decimal:
    case ColumnKind::Float:
        return value.toDouble();
    default:
        return value.toString();
    }
}

// An unknown column name gives -1, which turns the grouping off.
void ScratchTable::setGroupColumn(const QString &column)
{
    beginResetModel();
    m_group = columnOf(column);
    buildGroups();
    endResetModel();
}

// Table rows 0, 1, 2 with the values B, A, B sort to 1, 0, 2. The result is m_shown = -1, 1, -2,
// 0, 2 with the captions A and B: -1 stands for caption 0, -2 for caption 1. m_rows itself is not
// reordered.
void ScratchTable::buildGroups()
{
    m_shown.clear();
    m_captions.clear();
    if (m_group < 0)
        return;
    QList<int> order;
    for (int r = 0; r < m_rows.size(); ++r)
        order << r;
    // The stable sort keeps rows of equal value in table order within their group.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return m_rows.at(a).at(m_group).toString().localeAwareCompare(m_rows.at(b).at(m_group).toString()) < 0;
    });
    for (int i = 0; i < order.size(); ++i) {
        const QString value = m_rows.at(order.at(i)).at(m_group).toString();
        if (i == 0 || value != m_rows.at(order.at(i - 1)).at(m_group).toString()) {
            m_shown << -1 - int(m_captions.size());
            // Rows with a blank value get a caption made from the column's header, such as "(ohne
            // Kostenstelle)".
            m_captions << (value.trimmed().isEmpty() ? QStringLiteral("(ohne %1)").arg(m_columns.at(m_group).caption) : value);
        }
        m_shown << order.at(i);
    }
}

int ScratchTable::dataRow(int viewRow) const
{
    if (m_group < 0)
        return viewRow >= 0 && viewRow < m_rows.size() ? viewRow : -1;
    // Caption entries are -1, -2, -3 and so on; qMax folds them into the single answer -1, the
    // same as for a row out of range.
    return viewRow >= 0 && viewRow < m_shown.size() ? qMax(-1, m_shown.at(viewRow)) : -1;
}

// Without grouping the number passes through unchecked; with grouping a row that is not shown
// gives -1.
int ScratchTable::viewRow(int row) const
{
    return m_group < 0 ? row : int(m_shown.indexOf(row));
}

// Returns a table row number, not a grid row. Names in `values` that match no column are ignored.
std::optional<int> ScratchTable::appendRow(const QList<std::pair<QString, QVariant>> &values, QString *error)
{
    const zk::db::Dialect &d = m_db.dialect();
    QStringList names;
    QStringList marks;
    QVariantList bound;
    for (const ScratchColumn &c : m_columns) {
        if (c.type.kind == ColumnKind::AutoInc || c.computed)
            continue;
        // A given value replaces the default, even when it is invalid. If a name is given twice,
        // the last one counts.
        QVariant v = c.defaultValue;
        for (const auto &[name, value] : values)
            if (name.compare(c.name, Qt::CaseInsensitive) == 0)
                v = value;
        // A column without a value is left out of the statement, so the database fills it.
        if (!v.isValid())
            continue;
        names << d.quoteName(c.name);
        marks << QStringLiteral("?");
        bound << v;
    }
    const zk::db::Result r = m_db.exec(QStringLiteral("INSERT INTO ") + quotedTable() + QStringLiteral(" (")
                                           + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                                           + marks.join(QStringLiteral(", ")) + QStringLiteral(")")
                                           + d.returningClause(QStringLiteral("ZKID")),
                                       bound);
    if (!r) {
        m_error = r.error.text;
        if (error)
            *error = m_error;
        return std::nullopt;
    }
    // The insert hands back the new key, and the row is read again by it. The copy then holds what
    // the database stored, with the ZKID that later updates and deletes need.
    const qint64 key = r.value().toLongLong();
    const zk::db::Result row = m_db.exec(selectSql() + QStringLiteral(" WHERE ") + d.quoteName(QStringLiteral("ZKID"))
                                             + QStringLiteral(" = ?"),
                                         {key});
    QVariantList stored;
    for (int i = 0; i < m_columns.size(); ++i)
        stored << normalised(i, row && !row.rows.isEmpty() ? row.rows.first().value(i) : QVariant());
    const int n = int(m_rows.size());
    // In a grouped grid the new row can land in the middle and may bring a new caption, so the
    // whole model is reset instead of inserting one row at the end.
    if (m_group >= 0) {
        beginResetModel();
        m_rows << stored;
        buildGroups();
        endResetModel();
        return n;
    }
    beginInsertRows({}, n, n);
    m_rows << stored;
    endInsertRows();
    return n;
}

// Takes a table row. The rows behind it move up by one, so row numbers a caller kept from before
// no longer fit.
bool ScratchTable::removeRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return false;
    const zk::db::Dialect &d = m_db.dialect();
    const zk::db::Result r = m_db.exec(QStringLiteral("DELETE FROM ") + quotedTable() + QStringLiteral(" WHERE ")
                                           + d.quoteName(QStringLiteral("ZKID")) + QStringLiteral(" = ?"),
                                       {m_rows.at(row).value(columnOf(QStringLiteral("ZKID")))});
    if (!r) {
        m_error = r.error.text;
        return false;
    }
    // m_shown holds table row numbers, which change with the removal, so the groups are rebuilt.
    if (m_group >= 0) {
        beginResetModel();
        m_rows.removeAt(row);
        buildGroups();
        endResetModel();
        return true;
    }
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    return true;
}

// Computed columns are refused, but readOnly is not looked at: it binds the user through flags(),
// while code may still fill such a column.
bool ScratchTable::setValue(int row, const QString &column, const QVariant &value)
{
    const int c = columnOf(column);
    if (row < 0 || row >= m_rows.size() || c < 0 || m_columns.at(c).computed)
        return false;
    const zk::db::Dialect &d = m_db.dialect();
    const QVariant key = m_rows.at(row).value(columnOf(QStringLiteral("ZKID")));
    const zk::db::Result r = m_db.exec(QStringLiteral("UPDATE ") + quotedTable() + QStringLiteral(" SET ")
                                           + d.quoteName(m_columns.at(c).name) + QStringLiteral(" = ? WHERE ")
                                           + d.quoteName(QStringLiteral("ZKID")) + QStringLiteral(" = ?"),
                                       {value.isValid() ? value : QVariant(), key});
    // The copy is left as it was, so the grid goes on showing the old value.
    if (!r) {
        m_error = r.error.text;
        return false;
    }
    m_rows[row][c] = normalised(c, value);
    // A changed group value can move the row under another caption or add and remove captions.
    // Without grouping m_group is -1 and never equals c.
    if (c == m_group) {
        beginResetModel();
        buildGroups();
        endResetModel();
        return true;
    }
    const int shown = viewRow(row);
    // The whole row is announced, since computed columns may depend on the changed cell.
    emit dataChanged(index(shown, 0), index(shown, int(m_columns.size()) - 1));
    return true;
}

// For a computed column this gives the NULL that was selected, not the result; data() is what
// calls the function.
QVariant ScratchTable::value(int row, const QString &column) const
{
    const int c = columnOf(column);
    if (row < 0 || row >= m_rows.size() || c < 0)
        return {};
    return m_rows.at(row).at(c);
}

int ScratchTable::columnOf(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int ScratchTable::findRow(const QString &column, const QVariant &value) const
{
    const int c = columnOf(column);
    // The sought value is normalised like the stored ones. Text must match in case, and an invalid
    // value finds the first empty cell.
    for (int r = 0; c >= 0 && r < m_rows.size(); ++r)
        if (m_rows.at(r).at(c) == normalised(c, value))
            return r;
    return -1;
}

// Rows have no children, so a valid parent gives 0. Three rows in two groups count as five grid
// rows.
int ScratchTable::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_group < 0 ? m_rows.size() : m_shown.size());
}

int ScratchTable::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ScratchTable::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = dataRow(index.row());
    if (row < 0) {
        // A caption row: its text in the first shown column, which the grid
        // spans across the row.
        int first = 0;
        while (first < m_columns.size() - 1 && m_columns.at(first).hidden)
            ++first;
        // Reverses the numbering of buildGroups(): an entry of -2 gives caption 1.
        const int k = index.row() < m_shown.size() ? -1 - m_shown.at(index.row()) : -1;
        if (role == Qt::DisplayRole && index.column() == first && k >= 0 && k < m_captions.size())
            return m_captions.at(k);
        if (role == Qt::FontRole) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        if (role == Qt::BackgroundRole)
            return QBrush(QColor(230, 230, 230));
        return {};
    }
    const ScratchColumn &c = m_columns.at(index.column());
    // Computed on each request, so the value follows the row's cells without being stored.
    const QVariant v = c.computed ? c.computed(*this, row) : m_rows.at(row).at(index.column());
    const bool boolean = c.type.kind == ColumnKind::Boolean;
    switch (role) {
    case Qt::CheckStateRole:
        return boolean ? QVariant(v.toBool() ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::DisplayRole:
        // A Boolean cell shows its check box alone; text would stand beside it.
        if (boolean)
            return {};
        if (c.type.kind == ColumnKind::Decimal || c.type.kind == ColumnKind::Float)
            return v.isNull() ? QString() : QLocale(QLocale::German).toString(v.toDouble(), 'f', c.type.scale);
        return v;
    case Qt::EditRole:
        return v;
    case Qt::BackgroundRole:
        // With a limit of 12, a text of 12 characters is plain and one of 13 is marked. The value
        // is kept at full length.
        if (c.markBeyond > 0 && v.toString().size() > c.markBeyond)
            return QBrush(QColor(255, 200, 200));
        return {};
    case Qt::ToolTipRole:
        // The length warning takes the place of the column's own hint.
        if (c.markBeyond > 0 && v.toString().size() > c.markBeyond)
            return QStringLiteral("Länger als %1 Zeichen").arg(c.markBeyond);
        return c.hint.isEmpty() ? QVariant() : QVariant(c.hint);
    default:
        return {};
    }
}

bool ScratchTable::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int row = index.isValid() ? dataRow(index.row()) : -1;
    if (row < 0)
        return false;
    const ScratchColumn &c = m_columns.at(index.column());
    if (role == Qt::CheckStateRole && c.type.kind == ColumnKind::Boolean)
        return setValue(row, c.name, value.toInt() == Qt::Checked);
    if (role != Qt::EditRole)
        return false;
    // A cleared editor stores NULL. A typed 0 is the text "0", not empty, and is kept.
    return setValue(row, c.name, value.toString().isEmpty() ? QVariant() : value);
}

Qt::ItemFlags ScratchTable::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Captions cannot be selected, which keeps them out of the selected rows that fillDown()
    // reads.
    if (dataRow(index.row()) < 0)
        return Qt::ItemIsEnabled; // a caption row
    const ScratchColumn &c = m_columns.at(index.column());
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (c.readOnly || c.computed || c.type.kind == ColumnKind::AutoInc)
        return f;
    // A Boolean cell is switched by its check box and opens no editor.
    return f | (c.type.kind == ColumnKind::Boolean ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

QVariant ScratchTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns.at(section).caption.isEmpty() ? m_columns.at(section).name : m_columns.at(section).caption;
    if (role == Qt::ToolTipRole && !m_columns.at(section).hint.isEmpty())
        return m_columns.at(section).hint;
    return {};
}

} // namespace zk::trutops
