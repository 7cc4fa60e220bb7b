/*
 * Shows detail records in Qt views, as a flat table and as a tree, and writes changes back. The
 * table model reads its cells straight from the query's record set; an edit is checked against
 * flags, converted by storedCellValue and posted one field at a time, and typing into the new-item
 * row inserts a record. The tree model instead copies all rows of one master value into memory,
 * nests them by ZKParent and reads them anew after each move. The column helpers carry order,
 * width and visibility between a header and a stored layout.
 */
#include "masks/gridview/DetailGrid.h"

#include "masks/data/RecordSetSource.h"
#include "masks/grid/GridFilter.h"
#include "masks/grid/TreeListSql.h"
#include "platform/db/Connection.h"
#include "platform/db/RecordSet.h"
#include "platform/db/SelectionReader.h"
#include "platform/rtf/Rtf.h"
#include "platform/text/German.h"
#include "platform/text/Strings.h"

#include <QColor>
#include <QDate>
#include <QFont>
#include <QImage>
#include <QTime>
#include <QHeaderView>
#include <QTreeView>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMimeData>

#include <memory>

namespace zk::masks::gridview {

namespace {

// The general text of a value, used where no editor kind asks for a special form. The tree model
// fills its cells with it and indexOfValue compares against it, so a change here also changes what
// that search finds.
QString cellText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.metaType().id()) {
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    case QMetaType::Double: return QLocale(QLocale::German).toString(v.toDouble(), 'g', 15);
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("Ja") : QStringLiteral("Nein");
    default: {
        QString t = v.toString();
        // Keeps a cell on one line: a line break of CR and LF ends up as a single space.
        t.replace(u'\n', u' ').remove(u'\r');
        return t.left(500);
    }
    }
}

const QString kTreeMime = QStringLiteral("application/x-zalkor-tree-key");

using zk::masks::EditorKind;
using zk::masks::FieldType;

bool isNumber(FieldType t)
{
    switch (t) {
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::AutoInc:
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Bcd: return true;
    default: return false;
    }
}

bool isTextual(FieldType t) { return t == FieldType::Memo || t == FieldType::WideMemo || t == FieldType::FormattedMemo; }

bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }

// A check-box cell is checked by true, a number other than 0, or a text
// that reads as true.
bool checkedValue(FieldType t, const QVariant &v)
{
    if (isNull(v))
        return false;
    if (t == FieldType::Boolean)
        return v.toBool();
    if (isNumber(t))
        return v.toDouble() != 0;
    return TextToBool(v.toString().trimmed());
}

// What a cell shows, by the column's editor kind.
QString displayText(EditorKind kind, FieldType type, const QVariant &v)
{
    if (isNull(v))
        return {};
    // A kind that does not fit the field's type breaks out of the switch to cellText, so a
    // currency column over a text field shows its text as it is.
    switch (kind) {
    // These cells carry no text; data() gives their content through the check state and the
    // decoration.
    case EditorKind::CheckBox:
    case EditorKind::Image: return {};
    case EditorKind::CurrencyEdit:
        if (isNumber(type))
            return zk::text::formatFixed(v.toDouble(), 2, true) + QStringLiteral(" \u20AC");
        break;
    case EditorKind::DateEdit:
        if (type == FieldType::Date || type == FieldType::DateTime)
            return zk::text::formatDate(v.toDate());
        break;
    case EditorKind::TimeEdit:
        if (type == FieldType::Time || type == FieldType::DateTime)
            return zk::text::formatTime(type == FieldType::Time ? v.toTime() : v.toDateTime().time());
        break;
    case EditorKind::BlobEdit:
        return type == FieldType::Blob ? QStringLiteral("(BLOB)") : QStringLiteral("(MEMO)");
    case EditorKind::Memo: {
        QString text = v.toString();
        if (zk::rtf::isRtf(text))
            text = zk::rtf::plainText(text, 1000);
        text.replace(u'\n', u' ').remove(u'\r');
        return text.left(500);
    }
    default: break;
    }
    return cellText(v);
}

} // namespace

// Converts what an editor delivered into the value to store, chosen by the type of the edited
// value and then by the field's type. Two empty results differ: nullopt means the input does not
// fit the field and must be refused, while an optional holding an invalid QVariant means the field
// is to be cleared.
std::optional<QVariant> storedCellValue(zk::masks::FieldType type, zk::db::ColumnKind column, const QVariant &edited,
                                        const QVariant &old)
{
    if (isNull(edited))
        return QVariant();
    switch (edited.metaType().id()) {
    case QMetaType::QString: return zk::masks::grid::parseFilterText(column, edited.toString());
    case QMetaType::Bool:
        if (type == FieldType::Boolean)
            return edited;
        // A check box over a number field stores 1 or 0 and over other non-boolean fields the
        // words True or False.
        if (isNumber(type))
            return QVariant(edited.toBool() ? 1 : 0);
        return QVariant(edited.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
    case QMetaType::QDate:
        if (type == FieldType::Date)
            return edited;
        // A date put into a date-time field is stored with the time 00:00; the former time of day
        // is not kept.
        if (type == FieldType::DateTime)
            return QVariant(QDateTime(edited.toDate(), QTime(0, 0)));
        if (type == FieldType::String || isTextual(type))
            return QVariant(zk::text::formatDate(edited.toDate()));
        return std::nullopt;
    case QMetaType::QTime:
        if (type == FieldType::Time)
            return edited;
        // The day of a date-time stays; an empty one takes day 0 of the
        // date-time count (30.12.1899).
        if (type == FieldType::DateTime)
            return QVariant(QDateTime(isNull(old) ? QDate(1899, 12, 30) : old.toDateTime().date(), edited.toTime()));
        if (type == FieldType::String || isTextual(type))
            return QVariant(zk::text::formatTime(edited.toTime()));
        return std::nullopt;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double: {
        if (type == FieldType::Integer || type == FieldType::LargeInt || type == FieldType::AutoInc) {
            const double d = edited.toDouble();
            // Whole-number fields refuse a fraction instead of rounding it: 2.0 is stored as 2,
            // 2.5 gives nullopt.
            if (d != double(qint64(d)))
                return std::nullopt;
            return QVariant(qint64(d));
        }
        // The whole-number types have returned above, so this takes Float, Currency and Bcd.
        if (isNumber(type))
            return QVariant(edited.toDouble());
        if (type == FieldType::String || isTextual(type))
            return QVariant(zk::text::formatFloat(edited.toDouble()));
        return std::nullopt;
    }
    default: return zk::masks::grid::parseFilterText(column, edited.toString());
    }
}

namespace {

} // namespace

zk::masks::grid::GridLayout captureColumns(const QHeaderView *h, const QStringList &fields, const QString &viewName)
{
    zk::masks::grid::GridLayout l;
    l.viewName = viewName;
    for (int visual = 0; visual < h->count(); ++visual) {
        // The loop counts positions on screen, while the logical index stays with the column and
        // picks its field name. The layout therefore lists the columns as the user sees them.
        const int logical = h->logicalIndex(visual);
        if (logical < 0 || logical >= fields.size())
            continue;
        zk::masks::grid::ColumnLayout c;
        c.field = fields.at(logical);
        c.visible = !h->isSectionHidden(logical);
        // Qt reports size 0 for a hidden section; applyColumns takes 0 as no width given and
        // leaves the size alone.
        c.width = h->sectionSize(logical);
        l.columns << c;
    }
    return l;
}

zk::masks::grid::GridLayout captureColumns(const QTableView *view, const QStringList &fields, const QString &viewName)
{
    return captureColumns(view->horizontalHeader(), fields, viewName);
}

void applyColumns(QHeaderView *h, const zk::masks::grid::GridLayout &layout, const QStringList &fields)
{
    // A layout without columns leaves the header as it is instead of hiding or moving something.
    if (layout.columns.isEmpty())
        return;
    const QList<zk::masks::grid::ColumnLayout> cols = layout.arrange(fields);
    for (int visual = 0; visual < cols.size(); ++visual) {
        const int logical = fields.indexOf(cols.at(visual).field);
        if (logical < 0 || logical >= h->count())
            continue;
        // Positions are filled from the left, so a move to this one takes a column from further
        // right and leaves those already placed where they are.
        h->moveSection(h->visualIndex(logical), visual);
        h->setSectionHidden(logical, !cols.at(visual).visible);
        if (cols.at(visual).width > 0)
            h->resizeSection(logical, cols.at(visual).width);
    }
}

void applyColumns(QTableView *view, const zk::masks::grid::GridLayout &layout, const QStringList &fields)
{
    applyColumns(view->horizontalHeader(), layout, fields);
}

// Applies the stored layout to the tree's header, applies it again whenever the columns are
// rebuilt, and with store set also writes changed widths back. The handlers outlive this call, so
// they share the layout and the flag through shared pointers: a width captured by one is what the
// other applies later.
void keepTreeLayout(QTreeView *tree, const QStringList &fields, const QString &file, const QString &viewName, bool store)
{
    // Only the columns the file and the tree share: nothing is added or taken away.
    auto kept = std::make_shared<zk::masks::grid::GridLayout>(zk::masks::grid::loadLayout(file, viewName));
    QList<zk::masks::grid::ColumnLayout> known;
    for (const zk::masks::grid::ColumnLayout &c : kept->columns) {
        if (fields.contains(c.field, Qt::CaseInsensitive))
            known << c;
    }
    kept->columns = known;
    // True while apply() runs. Its own resizing also fires sectionResized, and without the flag a
    // half-applied arrangement would be captured and saved over the good one.
    auto applying = std::make_shared<bool>(false);
    const auto apply = [tree, fields, kept, applying] {
        *applying = true;
        applyColumns(tree->header(), *kept, fields);
        *applying = false;
    };
    apply();
    // The rows of another record come with new columns: the arrangement stays.
    QObject::connect(tree->header(), &QHeaderView::sectionCountChanged, tree, [apply](int, int count) {
        if (count > 0)
            apply();
    });
    if (!store)
        return;
    // Reads the whole header, not just the resized column, so the current order and visibility are
    // saved along with the width.
    QObject::connect(tree->header(), &QHeaderView::sectionResized, tree, [tree, fields, file, viewName, kept, applying] {
        if (*applying)
            return;
        *kept = captureColumns(tree->header(), fields, viewName);
        // The folder of the layout file may not exist yet at the first save.
        QDir().mkpath(QFileInfo(file).absolutePath());
        (void)zk::masks::grid::saveLayout(*kept, file);
    });
}

// The query has to stay alive while the model is in use: the methods read through the pointer
// without testing it.
DetailGridModel::DetailGridModel(zk::masks::grid::DetailQuery *query, bool readOnly, QObject *parent)
    : QAbstractTableModel(parent)
    , m_query(query)
    , m_readOnly(readOnly)
{
    connect(query, &zk::masks::grid::DetailQuery::followed, this, &DetailGridModel::reset);
}

// The empty pair makes the views drop their indexes and ask for rows, columns and cells again.
void DetailGridModel::reset()
{
    beginResetModel();
    endResetModel();
}

// Gives an empty name for a column outside the record set instead of reading past its fields.
QString DetailGridModel::fieldAt(int column) const
{
    const zk::db::RecordSet &rs = m_query->records();
    return column >= 0 && column < rs.fieldCount() ? rs.field(column).name : QString();
}

// Switching to read-only also takes the new-item row away. Switching back does not restore it;
// that needs another call of setNewItemRow.
void DetailGridModel::setReadOnly(bool on)
{
    if (on == m_readOnly)
        return;
    beginResetModel();
    m_readOnly = on;
    if (on)
        m_newRow = 0;
    endResetModel();
}

// The row is only added while the model is writable, so setReadOnly(false) has to come before this
// call.
void DetailGridModel::setNewItemRow(bool on)
{
    beginResetModel();
    m_newRow = on && !m_readOnly ? 1 : 0;
    endResetModel();
}

// A closed record set counts as no records, which leaves rowCount with the new-item row at most.
int DetailGridModel::recordCount() const
{
    return m_query->records().isOpen() ? m_query->records().recordCount() : 0;
}

// Rows of a table have no children, so a valid parent has none; the same goes for the columns.
int DetailGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : recordCount() + m_newRow;
}

int DetailGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_query->records().fieldCount();
}

QVariant DetailGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // No record stands behind this row, so it is answered here, before anything below reads a
    // record value for it.
    if (isNewItemRow(index.row())) {
        if (role == Qt::BackgroundRole)
            return QColor(0xFF, 0xFB, 0xE6);
        if (role == Qt::ToolTipRole)
            return QStringLiteral("Neuer Datensatz: einen Wert eingeben");
        return {};
    }
    const int column = index.column();
    // Only the two colours are replaced, and only when they are set. The other roles go on below,
    // so the cell still shows its value.
    if (isNotEdit(column)) {
        if (role == Qt::BackgroundRole && m_notEditBackground.isValid())
            return m_notEditBackground;
        if (role == Qt::ForegroundRole && m_notEditText.isValid())
            return m_notEditText;
    }
    const EditorKind kind = kindAt(column);
    const FieldType type = fieldTypeAt(column);
    // Read on demand: views ask for many roles per cell, and most of the cases below need no
    // value.
    const auto value = [&] { return m_query->records().rowValue(recordRow(index.row()), column); };
    switch (role) {
    case Qt::DisplayRole: return displayText(kind, type, value());
    case Qt::EditRole:
        // The memo editors take the whole text, the others what the cell shows.
        if (kind == EditorKind::Memo || kind == EditorKind::BlobEdit)
            return isNull(value()) ? QString() : value().toString();
        // The currency editor gets the bare number without the euro sign, because its text comes
        // back through setData to be read as a value.
        return kind == EditorKind::CurrencyEdit ? cellText(value()) : displayText(kind, type, value());
    case RawValueRole: return value();
    case Qt::CheckStateRole:
        // Other kinds must return an invalid value here, since a view draws a check box for any
        // valid state.
        if (kind == EditorKind::CheckBox)
            return checkedValue(type, value()) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DecorationRole:
        if (kind == EditorKind::Image) {
            const QVariant v = value();
            QImage picture;
            // Bytes that cannot be read as a picture leave the cell without one. Scaling to the
            // height keeps the proportions: 64 by 32 becomes 32 by 16.
            if (!isNull(v) && picture.loadFromData(v.toByteArray()))
                return picture.scaledToHeight(16, Qt::SmoothTransformation);
        }
        return {};
    case Qt::ForegroundRole:
        if (kind == EditorKind::HyperLinkEdit)
            return QColor(Qt::blue);
        return {};
    case Qt::FontRole:
        if (kind == EditorKind::HyperLinkEdit) {
            QFont f;
            f.setUnderline(true);
            return f;
        }
        return {};
    case Qt::TextAlignmentRole:
        if (kind == EditorKind::CurrencyEdit || kind == EditorKind::CalcEdit || kind == EditorKind::SpinEdit)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default: return {};
    }
}

bool DetailGridModel::isNotEdit(int column) const { return m_notEdit.contains(fieldAt(column), Qt::CaseInsensitive); }

void DetailGridModel::setNotEditStyle(const QColor &background, const QColor &text)
{
    m_notEditBackground = background;
    m_notEditText = text;
}

// The keys must be field names in lower case, as kindAt looks them up that way; a key in mixed
// case would never be found. The reset is needed because the kind decides text, alignment and
// flags alike.
void DetailGridModel::setEditorTypes(const QHash<QString, int> &types)
{
    beginResetModel();
    m_types = types;
    endResetModel();
}

FieldType DetailGridModel::fieldTypeAt(int column) const
{
    const zk::db::RecordSet &rs = m_query->records();
    return column >= 0 && column < rs.fieldCount() ? zk::masks::fieldTypeOf(rs.field(column).type) : FieldType::Unknown;
}

// The kind follows from the field's name and type together with the type set for it, -1 standing
// for none set.
EditorKind DetailGridModel::kindAt(int column) const
{
    zk::masks::FieldDef f;
    f.name = fieldAt(column);
    f.type = fieldTypeAt(column);
    return zk::masks::EditorClassForType(f, m_types.value(f.name.toLower(), -1));
}

QVariant DetailGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole && isNewItemRow(section) ? QStringLiteral("*") : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    // A title set for the field comes first, then the label of the record set's field, then the
    // plain field name.
    const QString field = fieldAt(section);
    const QString title = m_titles.value(field.toLower());
    if (!title.isEmpty())
        return title;
    const zk::db::FieldInfo &f = m_query->records().field(section);
    return f.displayLabel.isEmpty() ? f.name : f.displayLabel;
}

// Decides what may be changed in a cell; setData asks here again before it writes, so a rule added
// here holds for both display and writing. The order matters: the tests for single fields and for
// read-only come before the editor kind is looked at.
Qt::ItemFlags DetailGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const QString field = fieldAt(index.column());
    // The new-item row takes every field but the key and the index.
    if (isNewItemRow(index.row()) && field.compare(m_query->settings().index, Qt::CaseInsensitive) == 0)
        return f & ~Qt::ItemIsEditable;
    // These cells can be neither selected nor entered, unlike the key column, which stays
    // selectable and only lacks editing.
    if (isNotEdit(index.column()))
        return f & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (m_readOnly || field.compare(QLatin1String("ZKID"), Qt::CaseInsensitive) == 0)
        return f;
    switch (kindAt(index.column())) {
    // A check box is set by a click, not by an editor.
    case EditorKind::CheckBox: return isNewItemRow(index.row()) ? f : f | Qt::ItemIsUserCheckable;
    // A picture is only shown; a lookup combo box has no list to look up
    // in a detail table.
    case EditorKind::Image:
    case EditorKind::LookupComboBox: return f;
    // Binary content stays locked, while memo text shown by the same editor kind goes on to be
    // editable.
    case EditorKind::BlobEdit:
        if (fieldTypeAt(index.column()) == FieldType::Blob)
            return f;
        break;
    default: break;
    }
    return f | Qt::ItemIsEditable;
}

// Posts the record in progress and runs the query's hooks around it, afterPost only on success. On
// failure the change is cancelled, so the record set is not left in edit mode, and the user sees
// the reason if showError is set.
bool DetailGridModel::post(zk::db::RecordSet &rs)
{
    if (m_query->beforePost)
        m_query->beforePost(rs);
    if (rs.post()) {
        if (m_query->afterPost)
            m_query->afterPost(rs);
        return true;
    }
    // A notice from the post goes before the general error text. It is picked before cancel(), so
    // the cancelling cannot alter what is shown.
    const QString text = rs.lastPostError().notice.isEmpty() ? rs.lastError().text : rs.lastPostError().notice;
    rs.cancel();
    if (showError)
        showError(text);
    return false;
}

// Takes a typed value or a check-box click, converts it for the field and posts it at once as a
// change of one field. False means nothing was written.
bool DetailGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid())
        return false;
    QVariant edited = value;
    if (role == Qt::CheckStateRole) {
        if (!(flags(index) & Qt::ItemIsUserCheckable))
            return false;
        // Only the fully checked state counts as true; a partial one is stored like unchecked.
        edited = QVariant(value.toInt() == Qt::Checked);
    } else if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) {
        return false;
    }
    zk::db::RecordSet &rs = m_query->records();
    const zk::db::FieldInfo f = rs.field(index.column());
    const bool newRow = isNewItemRow(index.row());
    // Needed for a time typed into a date-time field, which keeps the day of the old value. A new
    // row has none.
    const QVariant old = newRow ? QVariant() : rs.rowValue(recordRow(index.row()), index.column());
    // Text typed into a typed editor's place reads as the field's kind.
    const std::optional<QVariant> typed = storedCellValue(fieldTypeAt(index.column()), f.type.kind, edited, old);
    if (!typed) {
        if (showError)
            showError(QStringLiteral("\"%1\" ist kein gültiger Wert für das Feld %2.").arg(value.toString(), f.name));
        return false;
    }
    // Typing into the new-item row adds a record; nothing typed adds none.
    if (newRow)
        return isNull(*typed) || typed->toString().trimmed().isEmpty() || appendRow(f.name, *typed) >= 0;
    if (!rs.moveTo(recordRow(index.row())) || !rs.edit() || !rs.setValue(index.column(), *typed)) {
        rs.cancel();
        if (showError)
            showError(rs.lastError().text);
        return false;
    }
    const bool ok = post(rs);
    // The whole row is announced, not just the edited cell: a post hook may have set other fields,
    // and a refused post has to show the old value again.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return ok;
}

// Inserts a record for the current master, with one field filled if a name is given, and returns
// its row in the view or -1 when nothing was added.
int DetailGridModel::appendRow(const QString &field, const QVariant &value)
{
    zk::db::RecordSet &rs = m_query->records();
    if (m_readOnly || !rs.isOpen() || !rs.insert())
        return -1;
    const zk::masks::grid::DetailDb &s = m_query->settings();
    // Ties the new record to its master before posting. The user cannot type this field, as
    // flags() locks it in the new-item row.
    if (!s.index.isEmpty())
        rs.setValue(s.index, m_query->masterValue());
    if (!field.isEmpty())
        rs.setValue(field, value);
    const bool ok = post(rs);
    // The reset follows a failed post too, so the views let go of what they held about the
    // cancelled row.
    beginResetModel();
    if (ok)
        rs.refresh();
    endResetModel();
    return ok ? viewRow(rs.currentRow()) : -1;
}

bool DetailGridModel::refresh()
{
    zk::db::RecordSet &rs = m_query->records();
    beginResetModel();
    // A closed record set has nothing to read again and counts as success.
    const bool ok = !rs.isOpen() || rs.refresh();
    endResetModel();
    if (!ok && showError)
        showError(rs.lastError().text);
    return ok;
}

bool DetailGridModel::removeRow(int row)
{
    zk::db::RecordSet &rs = m_query->records();
    // remove() works on the current record, so moveTo has to succeed first. Returning before
    // beginResetModel also keeps the begin and end calls paired.
    if (m_readOnly || isNewItemRow(row) || !rs.moveTo(recordRow(row)))
        return false;
    beginResetModel();
    const bool ok = rs.remove();
    endResetModel();
    if (!ok && showError)
        showError(rs.lastError().text);
    return ok;
}

// --- tree list -------------------------------------------------------------------

TreeListModel::TreeListModel(zk::db::Connection &db, const QString &table, const QString &dbIndex, const QStringList &fields,
                             QObject *parent)
    : QStandardItemModel(parent)
    , m_db(db)
    , m_table(table)
    , m_dbIndex(dbIndex)
    , m_fields(fields)
{
}

void TreeListModel::setReader(zk::db::SelectionReader *reader) { m_reader = reader; }

// Replaces the tree by the rows that belong to the master value. The old content goes first, so
// after a failed read the tree is empty and the reason is in m_error.
bool TreeListModel::load(const QVariant &masterValue)
{
    // Kept so that moveNode can read the same rows again.
    m_master = masterValue;
    clear();
    m_rows.clear();
    m_parents.clear();
    const zk::db::Dialect &d = m_db.dialect();
    // The columns the table lacks get none.
    const QSqlRecord columns = m_db.record(m_table);
    QStringList present;
    for (const QString &f : m_fields) {
        for (int i = 0; i < columns.count(); ++i) {
            if (columns.fieldName(i).compare(f, Qt::CaseInsensitive) == 0)
                present << f;
        }
    }
    // The narrowed list stays for later loads as well. It keeps the order of the wanted fields,
    // not that of the table.
    m_fields = present;
    setHorizontalHeaderLabels(m_fields);
    const QString sql = QStringLiteral("SELECT * FROM %1 WHERE %2 = ? ORDER BY %3")
                            .arg(d.quoteName(m_table), d.quoteName(m_dbIndex), d.quoteName(QStringLiteral("ZKID")));
    const QVariantList bound{d.bindValue(masterValue)};
    QStringList names;
    QList<QVector<QVariant>> rows;
    bool read = false;
    auto *reader = static_cast<zk::db::SelectionReader *>(m_reader.data());
    // The reader is used only when it is usable and idle and no transaction is open on m_db; in
    // the other cases m_db runs the same statement itself.
    if (reader && reader->isUsable() && !reader->isBusy() && !m_db.inTransaction()) {
        zk::db::SelectionReader::Rows r = reader->select(sql, bound, false);
        if (r.ok) {
            names = r.names;
            rows = std::move(r.rows);
            // An error from a reader that still works is final. If the reader itself became
            // unusable, the read falls through to m_db. The pointer m_reader is tested before the
            // reader is touched again, in case it went away during the select.
            read = true;
        } else if (m_reader && reader->isUsable()) {
            m_error = r.error.text;
            return false;
        }
    }
    if (!read) {
        const zk::db::Result r = m_db.exec(sql, bound);
        if (!r.ok) {
            m_error = r.error.text;
            return false;
        }
        for (int i = 0; i < r.columns.count(); ++i)
            names << r.columns.fieldName(i);
        for (const QVariantList &row : r.rows)
            rows << QVector<QVariant>(row.cbegin(), row.cend());
    }
    const auto columnOf = [&names](const QString &name) {
        for (int i = 0; i < names.size(); ++i) {
            if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    };
    const int keyColumn = columnOf(QStringLiteral("ZKID"));
    const int parentColumn = columnOf(QStringLiteral("ZKParent"));
    if (keyColumn < 0 || parentColumn < 0) {
        m_error = QStringLiteral("Die Tabelle %1 hat die Felder ZKID und ZKParent nicht.").arg(m_table);
        return false;
    }
    QHash<qint64, QList<QStandardItem *>> items;
    QList<qint64> order;
    for (const QVector<QVariant> &row : rows) {
        const qint64 key = row.value(keyColumn).toLongLong();
        const QVariant p = row.value(parentColumn);
        m_parents.insert(key, p.isNull() || !p.isValid() ? std::nullopt : std::optional<qint64>(p.toLongLong()));
        // Keeps every column of the row under its lower-case name, also those without a column in
        // the tree, so valueOf can give them too.
        QHash<QString, QVariant> values;
        for (int i = 0; i < names.size(); ++i)
            values.insert(names.at(i).toLower(), row.value(i));
        m_rows.insert(key, values);
        QList<QStandardItem *> cells;
        for (const QString &f : m_fields) {
            auto *item = new QStandardItem(cellText(values.value(f.toLower())));
            item->setEditable(false);
            // Each cell carries the key, outside the roles that Qt uses itself; keyOf and
            // indexOfKey find nodes by it.
            item->setData(key, Qt::UserRole + 1);
            item->setDropEnabled(true);
            cells << item;
        }
        // With none of the wanted fields in the table a node still needs one item to hang its
        // children on, so it shows its key.
        if (cells.isEmpty()) {
            auto *item = new QStandardItem(QString::number(key));
            item->setData(key, Qt::UserRole + 1);
            cells << item;
        }
        items.insert(key, cells);
        order << key;
    }
    // A second pass, because a child can be read before its parent: with 4 under 7, row 4 comes
    // first and 7 has no item yet. Going by the read order keeps siblings sorted by ZKID.
    for (qint64 key : order) {
        const std::optional<qint64> p = m_parents.value(key);
        // A parent outside these rows (or a broken chain) puts the node at the top.
        if (p && items.contains(*p) && *p != key)
            items.value(*p).first()->appendRow(items.value(key));
        else
            appendRow(items.value(key));
    }
    return true;
}

std::optional<qint64> TreeListModel::keyOf(const QModelIndex &index) const
{
    if (!index.isValid())
        return std::nullopt;
    // Goes to the first cell of the row, so an index in any column leads to the same node.
    const QVariant v = index.siblingAtColumn(0).data(Qt::UserRole + 1);
    return v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
}

QModelIndex TreeListModel::indexOfKey(qint64 key) const
{
    // Searches the first column through all levels and stops at the first hit, one node per key
    // being enough.
    const QModelIndexList found = match(index(0, 0), Qt::UserRole + 1, key, 1, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.first();
}

// Compares with the text a cell shows, not the stored value, so a date has to be given as
// 31.12.2020. With several matches the first in the order of m_rows is taken.
QModelIndex TreeListModel::indexOfValue(const QString &field, const QString &value) const
{
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        if (cellText(it.value().value(field.toLower())) == value)
            return indexOfKey(it.key());
    }
    return {};
}

QVariant TreeListModel::valueOf(const QModelIndex &index, const QString &field) const
{
    const std::optional<qint64> key = keyOf(index);
    return key ? m_rows.value(*key).value(field.toLower()) : QVariant();
}

bool TreeListModel::moveNode(qint64 key, std::optional<qint64> newParent)
{
    // Passes the parent as it was last loaded. If someone else has moved the node since then, the
    // database no longer matches it and the move is refused as a conflict.
    const zk::masks::grid::MoveResult r = zk::masks::grid::moveTreeNode(m_db, m_table, key, m_parents.value(key), newParent);
    if (!r.ok()) {
        m_error = r.text;
        emit moveRefused(r.text);
        // A refusal also reads the rows anew, so the tree shows what is really stored. Indexes
        // held from before the call are no longer valid either way.
        load(m_master);
        return false;
    }
    load(m_master);
    // Sent after the reload, so a receiver can already find the node at its new place with
    // indexOfKey.
    emit moved(key);
    return true;
}

QStringList TreeListModel::mimeTypes() const { return {kTreeMime}; }

QMimeData *TreeListModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    // A dragged row arrives as one index per column, so the first is enough. Only that one node is
    // dragged, even if more are selected.
    const std::optional<qint64> key = keyOf(indexes.first());
    if (!key)
        return nullptr;
    auto *data = new QMimeData;
    data->setData(kTreeMime, QByteArray::number(*key));
    return data;
}

bool TreeListModel::dropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &parent)
{
    if (!data || !data->hasFormat(kTreeMime))
        return false;
    const qint64 key = data->data(kTreeMime).toLongLong();
    // A drop on the empty area has no valid parent, which gives nullopt and moves the node to the
    // top.
    const std::optional<qint64> target = keyOf(parent);
    moveNode(key, target);
    // The rows were read anew; the view must not remove the dragged row itself.
    return false;
}

} // namespace zk::masks::gridview
