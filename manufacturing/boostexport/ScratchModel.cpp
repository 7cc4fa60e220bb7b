/*
 * Serves the captioned columns of a Boost table to a grid from an in-memory copy of its rows, each
 * row a map by column name. Grid columns are numbered apart from table columns and m_visible
 * translates between them, so a hidden column can be read and written by name but has no cell. An
 * edit runs from setData through setValue, which writes to the database first and changes the copy
 * only on success. The database and the marks address a row by its ZKID, the grid by its position.
 */
#include "manufacturing/boostexport/ScratchModel.h"

#include "platform/db/Connection.h"

#include <QBrush>
#include <QColor>

namespace zk::boost {

namespace {
const QColor kTooLong(255, 200, 120);
} // namespace

ScratchModel::ScratchModel(zk::db::Connection &c, const ScratchTable &table, QObject *parent)
    : QAbstractTableModel(parent)
    , m_db(c)
    , m_table(table)
{
    // Holds table indices in grid order: captions "", "A", "", "B" give 1 and 3, so grid column 1
    // is table column 3.
    for (int i = 0; i < m_table.columns.size(); ++i)
        if (!m_table.columns.at(i).caption.isEmpty())
            m_visible << i;
}

bool ScratchModel::reload()
{
    beginResetModel();
    const std::optional<QList<QVariantMap>> rows = readRows(m_db, m_table, false, &m_error);
    // A failed read leaves the grid empty instead of showing the rows of the earlier read.
    m_rows = rows.value_or(QList<QVariantMap>());
    endResetModel();
    return rows.has_value();
}

int ScratchModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ScratchModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

QString ScratchModel::columnName(int column) const
{
    return column >= 0 && column < m_visible.size() ? m_table.columns.at(m_visible.at(column)).name : QString();
}

int ScratchModel::columnOf(const QString &name) const
{
    // Walks the grid columns only, so a hidden column gives -1 here although value() and
    // setValue() reach it by name.
    for (int c = 0; c < m_visible.size(); ++c)
        if (m_table.columns.at(m_visible.at(c)).name.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

qint64 ScratchModel::zkid(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).value(QStringLiteral("ZKID")).toLongLong() : -1;
}

QVariant ScratchModel::value(int row, const QString &column) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    const int i = m_table.indexOf(column);
    // QVariantMap keys are case-sensitive, so the row is looked up under the table's own spelling
    // of the name, not the caller's.
    return i < 0 ? QVariant() : m_rows.at(row).value(m_table.columns.at(i).name);
}

bool ScratchModel::tooLong(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_visible.size())
        return false;
    const ScratchColumn &c = m_table.columns.at(m_visible.at(column));
    // Measures the text as cellText gives it: with width 20, a text of 20 passes and one of 21 is
    // marked. Width 0 sets no limit.
    return c.use == ColumnUse::Text && c.width > 0 && cellText(m_rows.at(row).value(c.name)).size() > c.width;
}

QVariant ScratchModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_visible.size())
        return {};
    const QVariantMap &row = m_rows.at(index.row());
    const ScratchColumn &c = m_table.columns.at(m_visible.at(index.column()));
    const QVariant v = row.value(c.name);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // A flag is drawn as a check box; only a yesNo column has a text as well, and the edit
        // role gets nothing.
        if (c.use == ColumnUse::Flag)
            return c.yesNo && role == Qt::DisplayRole ? QVariant(v.toBool() ? QStringLiteral("Ja") : QStringLiteral("Nein"))
                                                      : QVariant();
        // The edit role gets a number as its raw value, so Qt can choose the editor by type.
        return c.use == ColumnUse::Number && role == Qt::EditRole ? v : QVariant(cellText(v));
    case Qt::CheckStateRole:
        if (c.use == ColumnUse::Flag)
            return v.toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::BackgroundRole:
        // Two marks share one colour: a text that is too long in its own cell, and a refused row
        // in its OrderNo cell.
        if (tooLong(index.row(), index.column()) || (m_marked.contains(zkid(index.row())) && c.name == QLatin1String("OrderNo")))
            return QBrush(kTooLong);
        return {};
    case Qt::ForegroundRole:
        // The rule gets the row's whole map, so it may depend on hidden columns; without a rule
        // the text is black.
        return QBrush(m_red && m_red(row) ? QColor(Qt::red) : QColor(Qt::black));
    case Qt::ToolTipRole:
        if (tooLong(index.row(), index.column()))
            return QStringLiteral("%1 ist %2 Zeichen lang; Boost nimmt höchstens %3. Bitte kürzen.")
                .arg(c.caption)
                .arg(cellText(v).size())
                .arg(c.width);
        return c.hint.isEmpty() ? QVariant() : QVariant(c.hint);
    case Qt::TextAlignmentRole:
        if (c.name == QLatin1String("DesiredQuantity"))
            return int(Qt::AlignCenter);
        return {};
    default:
        return {};
    }
}

bool ScratchModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return false;
    const ScratchColumn &c = m_table.columns.at(m_visible.at(index.column()));
    QVariant v = value;
    if (c.use == ColumnUse::Flag) {
        if (role != Qt::CheckStateRole)
            return false;
        // The check state arrives as an int; anything but Checked writes false.
        v = value.toInt() == Qt::Checked;
    } else if (role != Qt::EditRole) {
        return false;
    } else if (c.use == ColumnUse::Number) {
        bool ok = false;
        const int n = value.toString().trimmed().toInt(&ok);
        // " 12 " is stored as 12 and a blank entry as null, while "abc" or "1.5" is refused and
        // the old value stays.
        if (!ok && !value.toString().trimmed().isEmpty())
            return false;
        v = ok ? QVariant(n) : QVariant();
    }
    return setValue(index.row(), c.name, v);
}

bool ScratchModel::setValue(int row, const QString &column, const QVariant &value)
{
    if (row < 0 || row >= m_rows.size() || m_table.indexOf(column) < 0)
        return false;
    const QString name = m_table.columns.at(m_table.indexOf(column)).name;
    QString error;
    // The database comes first: when it refuses, the copy and the mark stay as they were and the
    // grid still shows the stored value.
    if (!updateValue(m_db, m_table, zkid(row), name, value, &error)) {
        emit failed(error);
        return false;
    }
    m_rows[row].insert(name, value);
    m_marked.remove(zkid(row));
    // The whole row is redrawn, because the red rule and the OrderNo mark depend on more than the
    // edited cell.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    return true;
}

Qt::ItemFlags ScratchModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const ScratchColumn &c = m_table.columns.at(m_visible.at(index.column()));
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A flag opens no editor, in step with setData, which takes nothing but a check state for it.
    return c.use == ColumnUse::Flag ? f | Qt::ItemIsUserCheckable : f | Qt::ItemIsEditable;
}

QVariant ScratchModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_visible.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const ScratchColumn &c = m_table.columns.at(m_visible.at(section));
    if (role == Qt::DisplayRole)
        return c.caption;
    if (role == Qt::ToolTipRole && !c.hint.isEmpty())
        return c.hint;
    return {};
}

int ScratchModel::appendRow()
{
    QString error;
    const std::optional<qint64> id = zk::boost::insertRow(m_db, m_table, {}, &error);
    if (!id) {
        emit failed(error);
        return -1;
    }
    QVariantMap row;
    // The copy is filled from the columns' initial values, so the new row appears without reading
    // the table again.
    for (const ScratchColumn &c : m_table.columns)
        row.insert(c.name, c.initial);
    row.insert(QStringLiteral("ZKID"), *id);
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size()));
    m_rows << row;
    endInsertRows();
    return int(m_rows.size()) - 1;
}

bool ScratchModel::removeRowAt(int row)
{
    if (row < 0 || row >= m_rows.size())
        return false;
    // The row is deleted by its key and leaves the grid only after the database has accepted.
    const zk::db::Result r = m_db.exec(QLatin1String("DELETE FROM ") + m_table.quoted(m_db) + QLatin1String(" WHERE ")
                                           + m_db.dialect().quoteName(QStringLiteral("ZKID")) + QLatin1String(" = ?"),
                                       {zkid(row)});
    if (!r) {
        emit failed(r.error.text);
        return false;
    }
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    return true;
}

void ScratchModel::markRow(qint64 id)
{
    // Marks are kept by id, so they stay with their row when rows above it are removed; the loop
    // only finds the row to redraw.
    m_marked.insert(id);
    for (int r = 0; r < m_rows.size(); ++r)
        if (zkid(r) == id)
            emit dataChanged(index(r, 0), index(r, columnCount() - 1));
}

} // namespace zk::boost
