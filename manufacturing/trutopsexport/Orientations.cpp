/*
 * Supplies the fixed list of part orientations and the ways a grid works with it. The delegate
 * turns a stored ID into readable text, offers the list in a combo box and writes the chosen ID
 * back through the model. The fill-down copies one cell to the other selected rows, going straight
 * to the ScratchTable and using its table row numbers, which a regrouping does not change.
 */
#include "manufacturing/trutopsexport/Orientations.h"

#include "manufacturing/trutopsexport/ScratchTable.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QTableView>

namespace zk::trutops {

const QList<Orientation> &orientations()
{
    static const QList<Orientation> list = {
        {QStringLiteral("1"), QStringLiteral("0°"), QStringLiteral("Nicht drehbar")},
        {QStringLiteral("2"), QStringLiteral("0°-360°"), QStringLiteral("Frei drehbar")},
        {QStringLiteral("3"), QStringLiteral("0°;90°..."), QStringLiteral("90°  Schritte")},
        {QStringLiteral("4"), QStringLiteral("0°;180°"), QStringLiteral("180°  Schritte")},
        {QStringLiteral("5"), QStringLiteral("90°;270°"), QStringLiteral("180° Schritte ab 90°")},
        {QStringLiteral("6"), QStringLiteral("0°;90°"), QStringLiteral("0° und 90°")},
    };
    return list;
}

// IDs are compared as text, so an integer cell 3 matches "3" and shows "0°;90°...". An empty or
// unknown value falls through to the normal text.
QString OrientationDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    for (const Orientation &o : orientations())
        if (o.id == value.toString())
            return o.value;
    return QStyledItemDelegate::displayText(value, locale);
}

QWidget *OrientationDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *box = new QComboBox(parent);
    for (const Orientation &o : orientations())
        box->addItem(o.value + QStringLiteral("  ") + o.desc, o.id);
    return box;
}

void OrientationDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *box = static_cast<QComboBox *>(editor);
    // The box keeps its IDs as strings, so the cell's integer is turned into one for the search.
    // No match gives index -1, an empty box.
    box->setCurrentIndex(box->findData(index.data(Qt::EditRole).toString()));
}

void OrientationDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *box = static_cast<QComboBox *>(editor);
    // With nothing chosen the cell keeps its value.
    if (box->currentIndex() >= 0)
        model->setData(index, box->currentData().toInt(), Qt::EditRole);
}

// With rows 2, 4 and 5 selected and the focus in row 4, rows 2 and 5 take row 4's value.
void fillDown(QTableView &view, ScratchTable &table, const QStringList &columns)
{
    const QModelIndex focused = view.currentIndex();
    if (!focused.isValid())
        return;
    const QString name = table.column(focused.column()).name;
    bool allowed = false;
    for (const QString &c : columns)
        allowed = allowed || c.compare(name, Qt::CaseInsensitive) == 0;
    const QModelIndexList rows = view.selectionModel()->selectedRows();
    if (!allowed || rows.size() < 2)
        return;
    const int source = table.dataRow(focused.row());
    if (source < 0)
        return;
    const QVariant value = table.value(source, name);
    // The targets are collected before the first write: a write to the grouping column resets the
    // model, and the selected indexes would no longer hold.
    QList<int> targets;
    for (const QModelIndex &row : rows)
        if (const int target = table.dataRow(row.row()); target >= 0 && target != source)
            targets << target;
    for (const int target : targets)
        table.setValue(target, name, value);
    // Looks the source row up again, because it may now stand in another grid row.
    view.setCurrentIndex(view.model()->index(table.viewRow(source), focused.column()));
}

} // namespace zk::trutops
