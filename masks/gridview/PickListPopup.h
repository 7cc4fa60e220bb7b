#pragma once
// The drop-down of a lookup-list field: a grid of the lookup table's rows.
// A pick list's opens filtered to the row of the field's current value (the
// key field equal to it), which the user can clear; with the find panel, a
// text typed at the bottom narrows the rows to those with the text in one of
// their text columns. Both filters run in the database, on top of the lookup
// query's own condition, and are taken off again when the drop-down closes.
// Grouped by fields, the rows stand under group rows read by GROUP BY. A
// popup field's drop-down is its detail grid with the navigator, where rows
// are edited in place.

#include "masks/grid/GridLayout.h"

#include <QFrame>

#include <functional>

class QLabel;
class QLineEdit;
class QTableView;
class QTreeView;

namespace zk::masks::gridview {

class DetailGridModel;
class GroupModel;

class PickListPopup : public QFrame
{
    Q_OBJECT
public:
    // `grid`: the grid to show (it is taken over); null: a plain one.
    explicit PickListPopup(DetailGridModel *model, QWidget *parent = nullptr, QTableView *grid = nullptr);
    // A click chooses the row (pick lists); otherwise a double click or
    // Enter does, and a click only moves to it.
    void setChooseOnClick(bool on) { m_chooseOnClick = on; }
    // Off: the drop-down filters nothing (the rows are the detail query's,
    // whose own condition follows the mask's record).
    void setFiltering(bool on) { m_filtering = on; }

    QTableView *view() const { return m_view; }
    void setFindPanel(bool on);
    // Groups the rows by these fields in this order (a field the lookup
    // table lacks is passed over); their columns are hidden. Empty: a plain
    // grid.
    void setGroupFields(const QStringList &fields);
    // The grouped rows' view; null when not grouped.
    QTreeView *groupView() const { return m_groupView; }
    GroupModel *groupModel() const { return m_groups; }
    // Hides the column of the lookup query's field `field` in either view.
    void hideField(int field);
    QLabel *filterLabel() const { return m_filterLabel; }
    QLineEdit *findPanel() const { return m_find; }

    // Opens under `anchor` with `rowsSize` for the rows, filtered to
    // `keyField` = `value` when the value is not blank (a value that is no
    // value of the key field filters nothing).
    void open(QWidget *anchor, const QString &keyField, const QString &value, const QSize &rowsSize);
    // The filter shown above the rows ("Zeichnungsnummer = Z-2"); empty: none.
    QString filterText() const;
    void clearFilter();
    // The find panel's text; empty shows all rows (of the key filter).
    void find(const QString &text);

    // A row was chosen (view row of the model).
    std::function<void(int row)> chosen;
    // A double click on a cell, asked first where a double click chooses;
    // true when it did something else with it (a memo opened).
    std::function<bool(const QModelIndex &index)> cellDoubleClicked;
    // The columns of the lookup query's `fields` arranged as `layout` says
    // (order, width, visibility), in either view.
    void arrangeColumns(const zk::masks::grid::GridLayout &layout, const QStringList &fields);
    // The drop-down closed.
    std::function<void()> closed;

protected:
    void hideEvent(QHideEvent *event) override;

private:
    bool applyFilters();
    void choose(const QModelIndex &index);
    void chooseGrouped(const QModelIndex &index);
    void expandGroups(const QModelIndex &parent);
    void mirrorColumns();

    DetailGridModel *m_model;
    QTableView *m_view;
    QTreeView *m_groupView = nullptr;
    GroupModel *m_groups = nullptr;
    QWidget *m_filterBar;
    QLabel *m_filterLabel;
    QLineEdit *m_find;
    QString m_keyCondition; // "<key> = ?"
    QVariant m_keyValue;
    QString m_findText;
    bool m_chooseOnClick = true;
    bool m_filtering = true;
};

} // namespace zk::masks::gridview
