/*
 * Puts an editable grid over a scratch table: the model holds a copy of the rows, and each edit
 * goes to the table before the copy changes. Grid columns refer to table columns by field name,
 * and a grid column without a table column shows a computed value or the row number. Values the
 * file cannot take are found by markOf, on which the cell colour, the tooltip, the unhiding of
 * columns and the refusal of an export all rest. The free functions at the end connect the model
 * to a view: setUpGrid first, then followMarks, and refuseMarked before an export.
 */
#include "manufacturing/camexport/ScratchModel.h"

#include "platform/text/Encoding.h"
#include "platform/ui/Dialogs.h"

#include <QAbstractProxyModel>
#include <QBrush>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>

namespace zk::cam {

ScratchModel::ScratchModel(ScratchTable &table, const QList<GridColumn> &columns, QObject *parent)
    : QAbstractTableModel(parent)
    , m_table(table)
    , m_columns(columns)
{
    // Runs parallel to m_columns. A negative entry means the field is not in the table; such a
    // column can be neither edited nor marked.
    for (const GridColumn &c : m_columns)
        m_tableColumn << m_table.columnIndex(c.field);
}

bool ScratchModel::reload(QString *error)
{
    // The rows are read before the reset begins, so the views drop the old ones only when the
    // outcome is known. On failure the grid becomes empty.
    std::optional<QList<ScratchRow>> rows = m_table.rows(error);
    beginResetModel();
    m_rows = rows.value_or(QList<ScratchRow>());
    endResetModel();
    return rows.has_value();
}

int ScratchModel::gridColumn(const QString &field) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant ScratchModel::value(int row, const QString &field) const
{
    const int c = m_table.columnIndex(field);
    if (row < 0 || row >= m_rows.size() || c < 0)
        return QVariant();
    return m_rows.at(row).values.value(c);
}

bool ScratchModel::setValue(int row, const QString &field, const QVariant &value)
{
    const int c = m_table.columnIndex(field);
    if (row < 0 || row >= m_rows.size() || c < 0)
        return false;
    QString error;
    // The table is written first; when it refuses, the copy keeps the old value and the views are
    // not told of a change.
    if (!m_table.update(m_rows.at(row).key, m_table.columns().at(c).name, value, &error)) {
        emit failed(error);
        return false;
    }
    // A null is kept as an invalid QVariant, the same form appendRow gives to a column without a
    // value.
    m_rows[row].values[c] = value.isValid() && !value.isNull() ? value : QVariant();
    // Computed columns may depend on the value: the whole row is shown anew.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    // Sent last, so a listener that calls value() already reads the new value. The name is the
    // table's spelling, not the caller's.
    emit valueWritten(row, m_table.columns().at(c).name);
    return true;
}

// The function is kept by grid column and called anew whenever the cell's text is asked for, so it
// should be quick. It replaces only what is shown: markOf and value() still look at the stored
// value. A field not in the grid is ignored.
void ScratchModel::setComputed(const QString &field, std::function<QVariant(const ScratchModel &, int row)> compute)
{
    const int g = gridColumn(field);
    if (g >= 0)
        m_computed.insert(g, std::move(compute));
}

void ScratchModel::setChoices(const QString &field, const QStringList &choices)
{
    const int g = gridColumn(field);
    // Only the choices change; the field must stay the same, since m_tableColumn was worked out
    // from it.
    if (g >= 0)
        m_columns[g].choices = choices;
}

void ScratchModel::setRowColors(RowColor text, RowColor background)
{
    m_rowText = std::move(text);
    m_rowBackground = std::move(background);
    // An empty model has no cell (0, 0) to name in the signal.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QVariant ScratchModel::rowBrush(const RowColor &color, int row) const
{
    const QColor c = color ? color(*this, row) : QColor();
    // An invalid QVariant leaves the colour to the view, both without a rule and when the rule
    // returns an invalid colour.
    return c.isValid() ? QVariant(QBrush(c)) : QVariant();
}

int ScratchModel::appendRow(const QList<QPair<QString, QVariant>> &values)
{
    QString error;
    const std::optional<qint64> key = m_table.insert(values, &error);
    if (!key) {
        emit failed(error);
        return -1;
    }
    ScratchRow r;
    r.key = *key;
    // The list needs an entry for each table column before values can be set by index. Columns
    // that `values` does not name stay empty in the copy.
    for (int i = 0; i < m_table.columns().size(); ++i)
        r.values << QVariant();
    for (const auto &[column, v] : values) {
        const int c = m_table.columnIndex(column);
        if (c >= 0)
            r.values[c] = v;
    }
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    m_rows << r;
    endInsertRows();
    return row;
}

// Judges one cell; a result with a negative row means no mark, which is what the callers test.
// Only table columns with a width limit or bound for the file are checked. Length comes first, so
// a value that is too long and also holds a bad character is reported for its length.
MarkedValue ScratchModel::markOf(int row, int column) const
{
    const GridColumn &g = m_columns.at(column);
    const int c = m_tableColumn.at(column);
    if (c < 0 || (g.maxWidth <= 0 && !g.toFile) || row < 0 || row >= m_rows.size())
        return {};
    const QString v = m_rows.at(row).values.value(c).toString();
    // With maxWidth 30, a value of 30 passes and one of 31 is marked. The texts go through a
    // single arg() call, so a "%2" inside the value is not taken for a placeholder.
    if (g.maxWidth > 0 && v.size() > g.maxWidth)
        return {row, column,
                QStringLiteral("\"%1\" in Spalte \"%2\" ist länger als %3 Zeichen.").arg(v, g.caption, QString::number(g.maxWidth)),
                QStringLiteral("Bitte kürzen oder die Zeile abwählen.")};
    const QString bad = g.toFile ? zk::text::firstOutsideWindows1252(v) : QString();
    if (!bad.isEmpty())
        return {row, column,
                QStringLiteral("\"%1\" in Spalte \"%2\" enthält das Zeichen \"%3\", das die Datei nicht aufnehmen kann.")
                    .arg(v, g.caption, bad),
                QStringLiteral("Bitte das Zeichen ersetzen oder die Zeile abwählen.")};
    return {};
}

QString MarkedValue::message() const
{
    // Rows count from 0 in the model and from 1 for the user: row 0 reads "Zeile 1". Text and
    // advice share one arg() call, since the text quotes a user's value that may hold a "%3".
    return QStringLiteral("Zeile %1: %2\n%3").arg(row + 1).arg(text, advice);
}

QString ScratchModel::markText(int row) const
{
    // Gives the leftmost marked cell's text only; a row without marks gives an empty string.
    for (int i = 0; i < m_columns.size(); ++i) {
        const MarkedValue m = markOf(row, i);
        if (m.row >= 0)
            return m.text;
    }
    return QString();
}

MarkedValue ScratchModel::firstMarked(const std::function<bool(int row)> &goesToFile) const
{
    // Searches row by row and from left to right within a row. Without a goesToFile function,
    // every row counts.
    for (int r = 0; r < m_rows.size(); ++r) {
        if (goesToFile && !goesToFile(r))
            continue;
        for (int i = 0; i < m_columns.size(); ++i) {
            const MarkedValue m = markOf(r, i);
            if (m.row >= 0)
                return m;
        }
    }
    return {};
}

// Looks at all rows, also those that will not go to the file, and stops at the first mark.
bool ScratchModel::columnMarked(int column) const
{
    for (int r = 0; r < m_rows.size(); ++r)
        if (markOf(r, column).row >= 0)
            return true;
    return false;
}

int ScratchModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ScratchModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ScratchModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const GridColumn &g = m_columns.at(index.column());
    const int c = m_tableColumn.at(index.column());
    const QVariant v = c >= 0 ? m_rows.at(index.row()).values.value(c) : QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // checkTexts holds the text for off first and for on second; with any other number of
        // texts only the box is shown. A number other than 0 counts as on.
        if (g.editor == GridColumn::Editor::Check)
            return role == Qt::DisplayRole && g.checkTexts.size() == 2
                ? QVariant(g.checkTexts.at(v.toBool() || v.toInt() != 0 ? 1 : 0))
                : QVariant();
        // Must come before the test for a missing table column, or a computed column outside the
        // table would show the row number.
        if (m_computed.contains(index.column()))
            return m_computed.value(index.column())(*this, index.row());
        if (c < 0) // the row number
            return index.row() + 1;
        return v;
    case Qt::CheckStateRole:
        if (g.editor == GridColumn::Editor::Check)
            return v.toBool() || v.toInt() != 0 ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::BackgroundRole:
        // A mark wins over the row's own background colour.
        if (markOf(index.row(), index.column()).row >= 0)
            return QBrush(QColor(0xff, 0xc8, 0xc8));
        return rowBrush(m_rowBackground, index.row());
    case Qt::ForegroundRole:
        return rowBrush(m_rowText, index.row());
    case Qt::TextAlignmentRole:
        return g.alignment ? QVariant(int(g.alignment)) : QVariant();
    case Qt::ToolTipRole: {
        const MarkedValue m = markOf(index.row(), index.column());
        // The reason for a mark takes the place of the column's hint while the mark lasts.
        if (m.row >= 0)
            return QString(m.text + u'\n' + m.advice);
        return g.hint.isEmpty() ? QVariant() : QVariant(g.hint);
    }
    default:
        return QVariant();
    }
}

QVariant ScratchModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns.at(section).caption;
    if (orientation == Qt::Horizontal && role == Qt::ToolTipRole && section >= 0 && section < m_columns.size()
        && !m_columns.at(section).hint.isEmpty())
        return m_columns.at(section).hint;
    // The base class numbers the row headers from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ScratchModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const GridColumn &g = m_columns.at(index.column());
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Besides keeping the cell read-only, this guards setData, which relies on these flags never
    // to index the table's columns with a negative number.
    if (g.readOnly || m_tableColumn.at(index.column()) < 0)
        return f;
    if (g.editor == GridColumn::Editor::Check)
        return f | Qt::ItemIsUserCheckable;
    return f | Qt::ItemIsEditable;
}

bool ScratchModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const GridColumn &g = m_columns.at(index.column());
    const int c = m_tableColumn.at(index.column());
    QVariant v = value;
    if (role == Qt::CheckStateRole) {
        const bool on = value.toInt() == Qt::Checked;
        // A check box may stand on a column that is not Boolean; it then stores 1 or 0 instead of
        // true or false.
        v = m_table.columns().at(c).kind == ScratchColumn::Kind::Boolean ? QVariant(on) : QVariant(on ? 1 : 0);
    } else if (role != Qt::EditRole) {
        // An emptied number field is written as null, not as 0 or an empty text.
        return false;
    } else if (g.editor == GridColumn::Editor::Number && v.toString().trimmed().isEmpty()) {
        v = QVariant();
    }
    return setValue(index.row(), m_table.columns().at(c).name, v);
}

bool ScratchModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || row + count > m_rows.size())
        return false;
    // Goes from the last row up, so the positions still to be removed do not shift. For row 2 and
    // count 3 it takes 4, 3, 2; if 3 fails, 4 is gone from table and grid, 2 and 3 stay in both,
    // and the result is false.
    for (int i = row + count - 1; i >= row; --i) {
        QString error;
        if (!m_table.remove(m_rows.at(i).key, &error)) {
            emit failed(error);
            return false;
        }
        beginRemoveRows({}, i, i);
        m_rows.removeAt(i);
        endRemoveRows();
    }
    return true;
}

namespace {

// Chooses the cell editor from the column's GridColumn. Columns are looked up in the model by the
// view's index, so a proxy in between must keep the column order; values are written through the
// model the view hands over, which may be that proxy.
class GridDelegate : public QStyledItemDelegate
{
public:
    GridDelegate(ScratchModel &model, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_model(model)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const GridColumn &g = m_model.gridColumns().at(index.column());
        // A number column whose maximum is not above its minimum has no usable range and gets Qt's
        // default editor.
        if (g.editor == GridColumn::Editor::Number && g.maximum > g.minimum) {
            auto *spin = new QSpinBox(parent);
            spin->setRange(g.minimum, g.maximum);
            spin->setSingleStep(g.step);
            return spin;
        }
        if (g.editor == GridColumn::Editor::List) {
            auto *box = new QComboBox(parent);
            box->setEditable(g.freeText);
            box->addItems(g.choices);
            return box;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            const QString text = index.data(Qt::EditRole).toString();
            // A text that is not among the choices gives index -1. The edit text is set after the
            // index, because changing the index would overwrite it.
            box->setCurrentIndex(box->findText(text));
            if (box->isEditable())
                box->setEditText(text);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            // The text is written, not its position in the list, so the choices may change without
            // altering stored values.
            model->setData(index, box->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    ScratchModel &m_model;
};

// Copies the current cell's value down the selected rows when Enter is released, for the fillable
// fields only. It is a child of the view and goes with it.
class FillFilter : public QObject
{
public:
    FillFilter(QTableView &view, ScratchModel &model, const QSet<QString> &fields)
        : QObject(&view)
        , m_view(view)
        , m_model(model)
    {
        for (const QString &f : fields)
            m_fields << f.toLower();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyRelease) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                fill();
        }
        // The key is not consumed, so the view handles it as well.
        return QObject::eventFilter(watched, event);
    }

private:
    void fill()
    {
        const QModelIndex current = m_view.currentIndex();
        if (!current.isValid() || !m_view.selectionModel())
            return;
        const GridColumn &g = m_model.gridColumns().at(current.column());
        if (!m_fields.contains(g.field.toLower()))
            return;
        QList<int> rows;
        // View rows are used as model rows here, so the view must show the model directly, as
        // setUpGrid arranges.
        for (const QModelIndex &i : m_view.selectionModel()->selectedRows())
            rows << i.row();
        if (rows.size() < 2)
            return;
        const QVariant v = m_model.value(current.row(), g.field);
        // With rows 2, 3 and 5 selected and 3 current, rows 2 and 5 get the value of row 3. The
        // first refused write ends the loop, so the user sees one failure instead of one per row;
        // rows already written keep the new value.
        for (int row : rows)
            if (row != current.row() && !m_model.setValue(row, g.field, v))
                return;
    }

    QTableView &m_view;
    ScratchModel &m_model;
    QSet<QString> m_fields;
};

} // namespace

// The delegate and the filter keep references to the model, so it must live as long as the view
// uses them. Call it once per view: each call installs another filter.
void setUpGrid(QTableView &view, ScratchModel &model, const QSet<QString> &fillable)
{
    view.setModel(&model);
    view.setItemDelegate(new GridDelegate(model, &view));
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                         | QAbstractItemView::AnyKeyPressed);
    view.verticalHeader()->setDefaultSectionSize(22);
    view.horizontalHeader()->setStretchLastSection(true);
    auto *filter = new FillFilter(view, model, fillable);
    view.installEventFilter(filter);
    // Key events may reach the view or its viewport, so the filter watches both.
    view.viewport()->installEventFilter(filter);
}

// Only columns flagged hidden are switched; the others keep whatever state the view has. Both
// objects are captured by reference, and the view as context ends the connections when it is
// destroyed.
void followMarks(QTableView &view, ScratchModel &model)
{
    auto follow = [&view, &model] {
        for (int c = 0; c < model.columnCount(); ++c)
            if (model.gridColumns().at(c).hidden)
                view.setColumnHidden(c, !model.columnMarked(c));
    };
    // The signals report later changes only, so the state at the start is applied here.
    follow();
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &view, follow);
    QObject::connect(&model, &QAbstractItemModel::modelReset, &view, follow);
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &view, follow);
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &view, follow);
}

void showMarked(QTableView &view, const MarkedValue &marked)
{
    if (marked.row < 0 || !view.model())
        return;
    const ScratchModel *source = nullptr;
    QModelIndex cell;
    if (auto *proxy = qobject_cast<QAbstractProxyModel *>(view.model())) {
        source = qobject_cast<const ScratchModel *>(proxy->sourceModel());
        // The mark names a source cell, so sorting or filtering has to be translated. A row the
        // proxy filters out gives an invalid cell, and nothing is selected.
        if (source)
            cell = proxy->mapFromSource(source->index(marked.row, marked.column));
    } else {
        cell = view.model()->index(marked.row, marked.column);
    }
    if (!cell.isValid())
        return;
    // The cell may lie in a hidden column, which could not be scrolled to.
    view.setColumnHidden(cell.column(), false);
    // The whole row selected, the marked cell current.
    view.selectRow(cell.row());
    // Comes after selectRow, which moves the current cell itself; NoUpdate keeps the row
    // selection.
    view.selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
    view.scrollTo(cell);
}

// True means the export must stop: the first marked cell among the rows for the file has been
// selected and the message given. False means no such row holds a mark, and the view is left
// alone.
bool refuseMarked(QWidget *parent, QTableView &view, const ScratchModel &model,
                  const std::function<bool(int row)> &goesToFile)
{
    const MarkedValue m = model.firstMarked(goesToFile);
    if (m.row < 0)
        return false;
    showMarked(view, m);
    zk::ui::error(parent, m.message());
    return true;
}

// The counterpart of markOf for an input field outside the grid: it checks characters, not length.
// An empty result means the value can be written; otherwise it is the message for the user.
QString unwritableField(const QString &label, const QString &value)
{
    const QString bad = zk::text::firstOutsideWindows1252(value);
    if (bad.isEmpty())
        return QString();
    return QStringLiteral("\"%1\" im Feld \"%2\" enthält das Zeichen \"%3\", das die Datei nicht aufnehmen kann.\n"
                          "Bitte das Zeichen ersetzen.")
        .arg(value, label, bad);
}

} // namespace zk::cam
