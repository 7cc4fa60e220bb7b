#pragma once
// The grids over detail tables: a detail grid (DBBrowser_n) shows the rows of
// its detail query ("Query_" + T) with the columns, captions and kinds of the
// table's settings file; when editable, a changed cell or a new row is posted
// at once, with the [onPOST] defaults filled into its empty fields first.
// And the tree list (DBTreeList_n): the detail rows of the mask's record as a
// tree over ZKID and ZKParent, where dragging a node under another one moves
// it in the database.

#include "masks/data/EditorKind.h"
#include "masks/grid/DetailQuery.h"
#include "masks/grid/GridLayout.h"
#include "platform/db/ColumnType.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>

#include <functional>
#include <optional>

namespace zk::db {
class Connection;
class SelectionReader;
}

namespace zk::masks::gridview {

// The columns of a plain grid view (order, visibility, width) as a layout
// under `viewName`, and back: `fields` are the view's fields by column.
zk::masks::grid::GridLayout captureColumns(const QTableView *view, const QStringList &fields, const QString &viewName);
zk::masks::grid::GridLayout captureColumns(const QHeaderView *header, const QStringList &fields, const QString &viewName);
void applyColumns(QTableView *view, const zk::masks::grid::GridLayout &layout, const QStringList &fields);
void applyColumns(QHeaderView *header, const zk::masks::grid::GridLayout &layout, const QStringList &fields);
// The tree list's columns from its layout file (only those the file and the
// tree share), and with `store` written back whenever a column's width
// changes (without a skin), the folder made when missing.
void keepTreeLayout(QTreeView *tree, const QStringList &fields, const QString &file, const QString &viewName, bool store);

// The value a detail row's field of `type` (the record set's `column` kind)
// takes from what its editor gave: a text reads as the field's kind, a check
// box's state, a date, a time or a number as the field can hold it (a
// date-time keeps its day when only the time is edited). nullopt when the
// field cannot hold it.
std::optional<QVariant> storedCellValue(zk::masks::FieldType type, zk::db::ColumnKind column, const QVariant &edited,
                                        const QVariant &old);

class DetailGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    DetailGridModel(zk::masks::grid::DetailQuery *query, bool readOnly, QObject *parent = nullptr);

    // Captions of [Browser] Titel<F>; fields whose columns cannot be edited.
    void setTitles(const QHash<QString, QString> &titles) { m_titles = titles; }
    void setNotEdit(const QStringList &fields) { m_notEdit = fields; }
    // Whether rows may be edited, added and deleted here.
    void setReadOnly(bool on);
    bool isReadOnly() const { return m_readOnly; }
    bool isNotEdit(int column) const;
    // The look of NotEdit cells (the mask's disabled style); unset: the
    // grid's own colours.
    void setNotEditStyle(const QColor &background, const QColor &text);

    // Editor kinds by field ([Browser] Typ<F>, folded name); a field without
    // one gets the kind of its data type (-1).
    void setEditorTypes(const QHash<QString, int> &types);
    zk::masks::EditorKind kindAt(int column) const;
    zk::masks::FieldType fieldTypeAt(int column) const;
    // The cell's value as the record set holds it, for the typed editors.
    static constexpr int RawValueRole = Qt::UserRole + 1;
    std::function<void(const QString &text)> showError;

    // Appends a row for the master's record and posts it (`field` set to
    // `value` when given); the view row of the new record, -1 with showError.
    int appendRow(const QString &field = {}, const QVariant &value = {});
    bool removeRow(int row);
    // Reads the rows again.
    bool refresh();
    QString fieldAt(int column) const;

    // "Kopfzeile": a first row where typing a value adds a record.
    void setNewItemRow(bool on);
    bool hasNewItemRow() const { return m_newRow != 0; }
    bool isNewItemRow(int row) const { return m_newRow != 0 && row == 0; }
    // The record set's row of a view row (-1 for the new-item row), and back.
    int recordRow(int row) const { return row - m_newRow; }
    int viewRow(int recordRow) const { return recordRow < 0 ? -1 : recordRow + m_newRow; }
    int recordCount() const;
    zk::masks::grid::DetailQuery *query() const { return m_query; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    void reset();

private:
    bool post(zk::db::RecordSet &rs);
    zk::masks::grid::DetailQuery *m_query;
    bool m_readOnly;
    QHash<QString, QString> m_titles; // folded field name
    QStringList m_notEdit;
    QColor m_notEditBackground;
    QColor m_notEditText;
    QHash<QString, int> m_types; // folded field name
    int m_newRow = 0; // 1 with a new-item row in front
};

// The rows of a tree-list field: those of the detail table whose DBIndex
// equals the mask record's value, as a tree over ZKID/ZKParent. They are few
// (one record's structure) and are read whole on every change.
class TreeListModel : public QStandardItemModel
{
    Q_OBJECT
public:
    TreeListModel(zk::db::Connection &db, const QString &table, const QString &dbIndex, const QStringList &fields,
                  QObject *parent = nullptr);

    // Reads the rows of the master's value again; false with lastError().
    bool load(const QVariant &masterValue);
    // The rows are read through this reader beside the window (not while the
    // connection is inside a transaction); null: on the connection.
    void setReader(zk::db::SelectionReader *reader);
    QString lastError() const { return m_error; }
    QStringList fields() const { return m_fields; }
    std::optional<qint64> keyOf(const QModelIndex &index) const;
    QModelIndex indexOfKey(qint64 key) const;
    QModelIndex indexOfValue(const QString &field, const QString &value) const;
    QVariant valueOf(const QModelIndex &index, const QString &field) const;

    // Moves the node under another one (nullopt: to the top) in the
    // database and reads the rows again; false with lastError() (a cycle,
    // another user's change).
    bool moveNode(qint64 key, std::optional<qint64> newParent);

    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    QStringList mimeTypes() const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column, const QModelIndex &parent) override;

signals:
    void moved(qint64 key);
    void moveRefused(const QString &text);

private:
    zk::db::Connection &m_db;
    QPointer<QObject> m_reader; // a zk::db::SelectionReader
    QString m_table;
    QString m_dbIndex;
    QStringList m_fields; // the columns, as the table names them
    QVariant m_master;
    QString m_error;
    QHash<qint64, QHash<QString, QVariant>> m_rows; // values per key, folded field names
    QHash<qint64, std::optional<qint64>> m_parents;
};

} // namespace zk::masks::gridview
