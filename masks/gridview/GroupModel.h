#pragma once
// The record grid grouped by one or more columns, with the database doing
// the work: the group rows and their counts come from GROUP BY over the
// mask's selection (its WHERE line and the grid's filter); a group's own
// rows are read only when it is opened, through a record set of their own
// that pages them like the grid does. Nothing is read for a closed group.
//
// Column 0 is the view's own: it carries the tree's indentation and the
// group rows' text (caption, value, count), under an empty header; the
// record set's field i is column i + 1.

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QTreeView>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace zk::db {
class RecordSet;
}

namespace zk::masks::gridview {

class GroupModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    using RecordsFn = std::function<zk::db::RecordSet *()>;
    // `records` gives the mask's record set (its selection, fields and order).
    explicit GroupModel(RecordsFn records, QObject *parent = nullptr);
    ~GroupModel() override;

    // Groups by these fields, in this order; empty: no groups. Reads the
    // first level's groups at once.
    void setGroupFields(const QStringList &fields);
    QStringList groupFields() const { return m_fields; }
    // Reads the groups again (the selection changed).
    void reload();
    QString lastError() const { return m_error; }

    bool isGroupRow(const QModelIndex &index) const;
    // The key (ZKID) of a data row; nullopt for a group row.
    std::optional<qint64> keyOf(const QModelIndex &index) const;
    // The data rows under a group row (read when needed), as indexes.
    QModelIndexList dataRows(const QModelIndex &group);
    // The group's value and row count.
    QVariant groupValue(const QModelIndex &index) const;
    qint64 groupCount(const QModelIndex &index) const;
    // The record set's field shown in a column (-1: the group column).
    static int fieldColumn(int column) { return column - 1; }
    static int columnOfField(int field) { return field + 1; }
    // Gives the grouped view the plain grid's columns behind its group
    // column: order, widths and visibility; `grouped` hides a field's column.
    static void mirrorColumns(const QHeaderView *from, QTreeView *to, const std::function<bool(int field)> &grouped);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    struct Node;

private:
    Node *nodeOf(const QModelIndex &parentIndex) const;
    bool loadGroups(Node *node);
    bool openRows(Node *node);
    QString conditionOf(const Node *node, QVariantList *values) const;

    RecordsFn m_records;
    QStringList m_fields;
    std::unique_ptr<Node> m_root;
    QString m_error;
};

} // namespace zk::masks::gridview
