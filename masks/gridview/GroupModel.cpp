/*
 * Presents a record set as a tree of group rows with data rows under the deepest level, reading
 * each branch on demand. Setting the fields or reloading rebuilds the root and reads the first
 * level; opening a group goes through canFetchMore and fetchMore, which load either the next
 * level's groups or the group's own record set. Each model index carries the node of its parent,
 * not its own, and the row number picks the child there. Any condition for a branch is rebuilt
 * from the values along its chain of parents. A reload frees all nodes, so indexes from before it
 * must not be used.
 */
#include "masks/gridview/GroupModel.h"

#include "masks/grid/GridSort.h"
#include "platform/db/Connection.h"
#include "platform/db/RecordSet.h"

#include <QFont>

namespace zk::masks::gridview {

void GroupModel::mirrorColumns(const QHeaderView *from, QTreeView *to, const std::function<bool(int field)> &grouped)
{
    QHeaderView *header = to->header();
    // Going from left to right keeps the places already given: a section moved to its place comes
    // from further right. If the plain grid shows field 3 first, section 4 goes to visual place 1,
    // behind the group column at 0.
    for (int visual = 0; visual < from->count(); ++visual) {
        const int logical = from->logicalIndex(visual);
        const int section = columnOfField(logical);
        // The tree may have fewer columns than the plain grid, for instance none while its model
        // has no record set.
        if (section >= header->count())
            continue;
        if (header->visualIndex(section) != visual + 1)
            header->moveSection(header->visualIndex(section), visual + 1);
        to->setColumnHidden(section, from->isSectionHidden(logical) || grouped(logical));
        to->setColumnWidth(section, from->sectionSize(logical));
    }
}

// One group, or the root. A node gets children in groups or in rows, not in both, and the other
// methods tell group rows from data rows by that. Nodes are held by pointer, so their addresses,
// which model indexes carry, stay the same when the vector grows.
struct GroupModel::Node
{
    Node *parent = nullptr;
    int level = -1; // -1: the root; else the index of its group field
    int row = 0;    // position under its parent
    QVariant value;
    qint64 count = 0;
    bool fetched = false;
    std::vector<std::unique_ptr<Node>> groups;
    std::unique_ptr<zk::db::RecordSet> rows; // the deepest level's own rows, once opened
};

namespace {

QString displayText(const QVariant &v)
{
    // Only group captions show this text; data() returns an empty string for a null cell before it
    // gets here.
    if (!v.isValid() || v.isNull())
        return QStringLiteral("(leer)");
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    // Fifteen significant digits hide the rounding noise of binary fractions: 0.1 + 0.2 shows as
    // 0,3.
    if (v.metaType().id() == QMetaType::Double)
        return QLocale(QLocale::German).toString(v.toDouble(), 'g', 15);
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("Ja") : QStringLiteral("Nein");
    return v.toString();
}

} // namespace

GroupModel::GroupModel(RecordsFn records, QObject *parent)
    : QAbstractItemModel(parent)
    , m_records(std::move(records))
    , m_root(std::make_unique<Node>())
{
}

GroupModel::~GroupModel() = default;

void GroupModel::setGroupFields(const QStringList &fields)
{
    m_fields = fields;
    reload();
}

void GroupModel::reload()
{
    // The old nodes are freed inside the reset, so the views drop their indexes along with them.
    // The first level is loaded here too and needs no row insertion signals.
    beginResetModel();
    m_root = std::make_unique<Node>();
    m_error.clear();
    if (!m_fields.isEmpty())
        loadGroups(m_root.get());
    endResetModel();
}

QString GroupModel::conditionOf(const Node *node, QVariantList *values) const
{
    zk::db::RecordSet *rs = m_records();
    QStringList parts;
    QList<const Node *> chain;
    // Climbs from the node to the root, which has level -1 and adds nothing. Prepending puts the
    // outermost group first, and the values are appended in the same order as their question
    // marks.
    for (const Node *n = node; n && n->level >= 0; n = n->parent)
        chain.prepend(n);
    for (const Node *n : chain) {
        const QString name = zk::masks::grid::sqlName(rs->connection().dialect(), m_fields.at(n->level));
        // In SQL a comparison with NULL is not true for any row, so an empty group needs IS NULL
        // and binds no value. For fields A and B, with A empty and B being 5, the result is "A IS
        // NULL AND B = ?" with the one value 5.
        if (!n->value.isValid() || n->value.isNull()) {
            parts << name + QStringLiteral(" IS NULL");
        } else {
            parts << name + QStringLiteral(" = ?");
            values->append(n->value);
        }
    }
    return parts.join(QStringLiteral(" AND "));
}

bool GroupModel::loadGroups(Node *node)
{
    // Set before anything can fail, so a failed read counts as done and is not repeated until a
    // reload makes new nodes.
    node->fetched = true;
    zk::db::RecordSet *rs = m_records();
    if (!rs || !rs->isOpen())
        return false;
    const int level = node->level + 1;
    const QString field = m_fields.at(level);
    if (!rs->hasField(field)) {
        m_error = QStringLiteral("Das Feld %1 fehlt in der Tabelle.").arg(field);
        return false;
    }
    const QString name = zk::masks::grid::sqlName(rs->connection().dialect(), field);
    QVariantList values;
    const QString condition = conditionOf(node, &values);
    // One row comes back for each distinct value, with its count. The condition limits it to the
    // parent groups' rows and is empty for the root.
    const auto rows = rs->summarize(name + QStringLiteral(", COUNT(*)"), condition, values,
                                    QStringLiteral("GROUP BY ") + name + QStringLiteral(" ORDER BY ") + name);
    if (!rows) {
        m_error = rs->lastError().text;
        return false;
    }
    const int f = rs->fieldIndex(field);
    for (const auto &r : *rows) {
        auto child = std::make_unique<Node>();
        child->parent = node;
        child->level = level;
        // The position is fixed here, in the order the database returned, and parent() relies on
        // it to build the index of this group.
        child->row = int(node->groups.size());
        // The value typed as the field's values are, so a bound value compares alike.
        child->value = r.at(0);
        if (f >= 0 && child->value.isValid() && !child->value.isNull()) {
            const zk::db::ColumnKind k = rs->field(f).type.kind;
            // Only the first ten characters count, the yyyy-MM-dd part, so a time behind the date
            // does not matter.
            if (k == zk::db::ColumnKind::Date)
                child->value = QDate::fromString(child->value.toString().left(10), Qt::ISODate);
        }
        child->count = r.at(1).toLongLong();
        node->groups.push_back(std::move(child));
    }
    return true;
}

bool GroupModel::openRows(Node *node)
{
    node->fetched = true;
    zk::db::RecordSet *rs = m_records();
    if (!rs || !rs->isOpen())
        return false;
    // Each opened group gets its own record set on the same connection, so scrolling in it leaves
    // the mask's current row and windows alone.
    auto rows = std::make_unique<zk::db::RecordSet>(rs->connection());
    rows->setReader(rs->reader());
    rows->setWindowSize(200);
    rows->setWindowsKept(4);
    // The grid filter's values go in first because its text stands first in the combined
    // condition; conditionOf appends the group's values behind them.
    QVariantList values = rs->filterValues();
    QString condition = conditionOf(node, &values);
    // The brackets keep an OR in the filter together. Without them "a = ? OR b = ? AND c = ?"
    // would let through rows of other groups, as AND binds tighter.
    if (!rs->filter().isEmpty())
        condition = QLatin1Char('(') + rs->filter() + QStringLiteral(") AND ") + condition;
    // The group's condition and the grid's filter are this program's own text
    // with bound values; the WHERE line keeps the origin it came with.
    if (!rows->setFilter(condition, values, zk::db::ConditionOrigin::Typed)
        || !rows->open(rs->table(), rs->whereLine(), rs->orderLine(), rs->origin())) {
        m_error = rows->lastError().text;
        return false;
    }
    // Handed over only once open, so a set value of rows means that the group's rows can be read.
    node->rows = std::move(rows);
    return true;
}

GroupModel::Node *GroupModel::nodeOf(const QModelIndex &parentIndex) const
{
    if (!parentIndex.isValid())
        return m_root.get();
    // The pointer is the node in which the index's row lies. Its groups are empty when it holds
    // data rows, so such an index ends in the null return below.
    auto *parentNode = static_cast<Node *>(parentIndex.internalPointer());
    if (!parentNode || parentIndex.row() >= int(parentNode->groups.size()))
        return nullptr; // a data row
    return parentNode->groups.at(parentIndex.row()).get();
}

bool GroupModel::isGroupRow(const QModelIndex &index) const
{
    if (!index.isValid())
        return false;
    auto *parentNode = static_cast<Node *>(index.internalPointer());
    return parentNode && !parentNode->rows && index.row() < int(parentNode->groups.size());
}

std::optional<qint64> GroupModel::keyOf(const QModelIndex &index) const
{
    if (!index.isValid() || isGroupRow(index))
        return std::nullopt;
    auto *parentNode = static_cast<Node *>(index.internalPointer());
    if (!parentNode || !parentNode->rows)
        return std::nullopt;
    // The key comes from the group's own record set, as the row number counts within that group
    // and not in the mask's selection.
    const int key = parentNode->rows->fieldIndex(QStringLiteral("ZKID"));
    if (key < 0)
        return std::nullopt;
    return parentNode->rows->rowValue(index.row(), key).toLongLong();
}

QModelIndexList GroupModel::dataRows(const QModelIndex &group)
{
    QModelIndexList out;
    // Reads this group if it is still closed. The recursion does the same for every group below,
    // so a call on an outer group opens a record set for each deepest group in it.
    if (canFetchMore(group))
        fetchMore(group);
    for (int r = 0; r < rowCount(group); ++r) {
        // This index stays valid through the recursive call, since fetching only inserts rows
        // beneath it and moves no row beside it.
        const QModelIndex i = index(r, 0, group);
        if (isGroupRow(i))
            out += dataRows(i);
        else
            out << i;
    }
    return out;
}

QVariant GroupModel::groupValue(const QModelIndex &index) const
{
    Node *n = isGroupRow(index) ? nodeOf(index) : nullptr;
    // An invalid value can mean a data row as well as a group of empty values; isGroupRow tells
    // them apart.
    return n ? n->value : QVariant();
}

qint64 GroupModel::groupCount(const QModelIndex &index) const
{
    Node *n = isGroupRow(index) ? nodeOf(index) : nullptr;
    return n ? n->count : 0;
}

QModelIndex GroupModel::index(int row, int column, const QModelIndex &parent) const
{
    Node *p = nodeOf(parent);
    if (!p || row < 0 || column < 0 || column >= columnCount())
        return {};
    // Stores the parent's node, as data rows have no node of their own.
    return createIndex(row, column, p);
}

QModelIndex GroupModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    auto *p = static_cast<Node *>(child.internalPointer());
    if (!p || p == m_root.get())
        return {};
    // The parent's index is its row within its own parent, in column 0. For the third group of the
    // first level that is row 2 with the root as pointer.
    return createIndex(p->row, 0, p->parent);
}

int GroupModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children, as is usual for Qt's tree models.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    Node *n = nodeOf(parent);
    if (!n)
        return 0;
    if (n->rows)
        return n->rows->recordCount();
    return int(n->groups.size());
}

int GroupModel::columnCount(const QModelIndex &) const
{
    zk::db::RecordSet *rs = m_records();
    // The field count is one past the last field, so its column is the number of columns: 5 fields
    // give 6.
    return rs ? columnOfField(rs->fieldCount()) : 0;
}

bool GroupModel::hasChildren(const QModelIndex &parent) const
{
    Node *n = nodeOf(parent);
    if (!n)
        return false;
    if (n == m_root.get())
        return !n->groups.empty();
    if (parent.column() != 0)
        return false;
    // The count from GROUP BY lets the view draw the arrow without reading the group.
    return n->count > 0;
}

bool GroupModel::canFetchMore(const QModelIndex &parent) const
{
    Node *n = nodeOf(parent);
    // The root is left out because reload() fills it at once.
    return n && n != m_root.get() && !n->fetched;
}

void GroupModel::fetchMore(const QModelIndex &parent)
{
    Node *n = nodeOf(parent);
    if (!n || n->fetched)
        return;
    // Read into a stand-in node first, so the view hears of rows only once
    // they are there.
    if (n->level + 1 < m_fields.size()) {
        n->fetched = true;
        Node staging;
        staging.parent = n->parent;
        staging.level = n->level;
        staging.value = n->value;
        staging.row = n->row;
        loadGroups(&staging);
        if (staging.groups.empty())
            return;
        // Qt wants the range before the rows appear, so the count must be known by now; rowCount()
        // may change only between the begin and end calls.
        beginInsertRows(parent, 0, int(staging.groups.size()) - 1);
        for (auto &g : staging.groups) {
            g->parent = n;
            n->groups.push_back(std::move(g));
        }
        endInsertRows();
    } else {
        Node staging;
        staging.parent = n->parent;
        staging.level = n->level;
        staging.value = n->value;
        if (!openRows(&staging) || staging.rows->recordCount() == 0) {
            n->fetched = true;
            return;
        }
        beginInsertRows(parent, 0, staging.rows->recordCount() - 1);
        // From here on rowCount() answers from the record set instead of the empty groups list.
        n->rows = std::move(staging.rows);
        n->fetched = true;
        endInsertRows();
    }
}

QVariant GroupModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    auto *p = static_cast<Node *>(index.internalPointer());
    zk::db::RecordSet *rs = m_records();
    if (!p || !rs)
        return {};
    if (isGroupRow(index)) {
        const Node *g = p->groups.at(index.row()).get();
        if (role == Qt::FontRole) {
            QFont f;
            f.setBold(true);
            return f;
        }
        if (role != Qt::DisplayRole || index.column() != 0)
            return {};
        const int f = rs->fieldIndex(m_fields.at(g->level));
        // The caption is the field's label, else its name, else the name it was grouped by if the
        // record set lacks the field.
        const QString caption = f >= 0 ? (rs->field(f).displayLabel.isEmpty() ? rs->field(f).name : rs->field(f).displayLabel)
                                       : m_fields.at(g->level);
        // Gives for example "Ort: Berlin (12)".
        return QStringLiteral("%1: %2 (%3)").arg(caption, displayText(g->value)).arg(g->count);
    }
    const int field = fieldColumn(index.column());
    if (role != Qt::DisplayRole || !p->rows || field < 0 || field >= rs->fieldCount())
        return {};
    // The column shown follows the mask's record set, but the value lies in the group's own.
    // Matching by name avoids relying on the same column order in both.
    const int column = p->rows->fieldIndex(rs->field(field).name);
    if (column < 0)
        return {};
    const QVariant v = p->rows->rowValue(index.row(), column);
    if (!v.isValid() || v.isNull())
        return QString();
    QString text = displayText(v);
    // A cell shows one line, so a line feed becomes a space and a carriage return goes: a CR LF
    // pair leaves a single space.
    text.replace(u'\n', u' ').remove(u'\r');
    // Limits how much of a long memo the view has to lay out.
    return text.left(500);
}

QVariant GroupModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    zk::db::RecordSet *rs = m_records();
    const int field = fieldColumn(section);
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !rs || field >= rs->fieldCount())
        return {};
    // The group column has no caption of a field above the group rows.
    if (field < 0)
        return QString();
    const zk::db::FieldInfo &f = rs->field(field);
    return f.displayLabel.isEmpty() ? f.name : f.displayLabel;
}

} // namespace zk::masks::gridview
