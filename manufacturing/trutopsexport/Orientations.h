#pragma once
// The orientation choices ("Winkellage") of a part in TruTops, shared by the
// GEO and the nesting dialog, and the grid editor that offers them.

#include <QList>
#include <QString>
#include <QStyledItemDelegate>

class QTableView;

namespace zk::trutops {

struct Orientation
{
    QString id;    // "1" .. "6"
    QString value; // "0°", "0°-360°", ...
    QString desc;  // "Nicht drehbar", ...
};

const QList<Orientation> &orientations();

// Shows an orientation ID as its value and edits it with a list of the
// choices ("Winkellage" and "Beschreibung").
class OrientationDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant &value, const QLocale &locale) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};

// Puts the focused cell's value into the same column of every other selected
// row, for the columns named (the grids' fill-down on Enter).
class ScratchTable;
void fillDown(QTableView &view, ScratchTable &table, const QStringList &columns);

} // namespace zk::trutops
