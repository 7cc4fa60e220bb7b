#pragma once
// The behaviour of a record grid over the mask's records: header-click sort
// (Ctrl for several columns, memo columns not sortable), the filter row
// turned into an SQL condition of typed values, marked rows, grouping with
// group rows from GROUP BY, footer summaries from aggregate queries, the
// find panel as a filter, conditional-formatting rules, saved layouts, the
// header, row and group menus and enlarging the grid. Sorting, filtering,
// grouping and summing run in the database; the grid never reads the table
// whole.
//
// The mask wires it through RecordGridHooks: the query's record set, and
// the few things only the mask can do (re-run its query with a sort line or
// the marked rows' condition, reload, open the memo window or the search
// dialog). Other code (exports, batch commands) reads visibleColumns(),
// markedKeys() and the records.

#include "masks/grid/GridFilter.h"
#include "masks/grid/GridLayout.h"
#include "masks/grid/GridRules.h"
#include "masks/grid/GridSort.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTableView>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QIdentityProxyModel;
class QLineEdit;
class QMenu;
class QTreeView;
class QWidget;

namespace zk::db {
class RecordSet;
}

namespace zk::masks::gridview {

using grid::Align;
using grid::FilterItem;
using grid::GridLayout;
using grid::GridRules;
using grid::GridSort;
using grid::Summary;

class FilterHeader;
class FooterBar;
class GroupModel;
class RuleProxy;

struct RecordGridHooks
{
    std::function<zk::db::RecordSet *()> records;
    // Re-runs the mask's query with this sort line (empty: none), its WHERE
    // line kept, back on the record shown.
    std::function<bool(const QString &orderLine)> runSort;
    // Sets the grid's filter on the mask's query (empty: none).
    std::function<bool(const QString &condition, const QVariantList &values)> runFilter;
    // "&markierte Selektieren": the mask's query with this WHERE line.
    std::function<bool(const QString &whereLine)> runMarked;
    std::function<void()> reload;
    std::function<void(const QString &field)> openMemo;
    std::function<void(const QString &field, const QString &text)> openSearch;
    // The file dialogs of the layout commands; empty result: cancelled.
    std::function<QString(const QString &folder, const QString &file)> saveFileName;
    std::function<QString(const QString &folder, const QString &file)> openFileName;
    std::function<void(const QString &text)> showError;
};

class RecordGrid : public QObject
{
    Q_OBJECT
public:
    // `view` shows the mask's records (model rows = record-set rows);
    // `container` holds it (the filter bar, group view and footer go in
    // there); `browserPanel` is what "Browser vergrößern" lets fill its
    // parent; `rowMenu` gets this Part's items.
    RecordGrid(QTableView *view, QWidget *container, QWidget *browserPanel, QMenu *rowMenu, RecordGridHooks hooks,
               QObject *parent = nullptr);
    ~RecordGrid() override;

    QString tableName() const;
    QTableView *view() const { return m_view; }
    QTreeView *groupView() const { return m_groupView; }
    GroupModel *groupModel() const { return m_groupModel; }

    // --- what other code reads -------------------------------------------------
    // The fields of the visible columns in display order.
    QStringList visibleColumns() const;
    // Keys of the marked data rows in the grid's order of selection (group
    // rows skipped).
    QList<qint64> markedKeys() const;

    // --- sort ------------------------------------------------------------------
    const GridSort &sort() const { return m_sort; }
    // A click on the header of `field`; false when nothing changed (memo).
    bool headerClick(const QString &field, bool ctrl);
    bool sortColumn(const QString &field, bool descending, bool ctrl);
    // "Keine Sortierung".
    bool resetSort();

    // --- filter ----------------------------------------------------------------
    const QList<FilterItem> &filter() const { return m_filter; }
    // Sets the filter items and runs the filter; false (filter as before)
    // when the database refuses it.
    bool setFilter(const QList<FilterItem> &items);
    // "Filtern": shows or hides the filter row; hiding it switches the
    // filter off.
    void setFilterRowVisible(bool on);
    bool filterRowVisible() const;
    // Types `text` into the filter row's cell of `field` and runs the filter
    // of all cells, as Enter in the cell does; false when a cell holds no
    // value of its column (marked red) or the database refused the filter.
    bool typeFilter(const QString &field, const QString &text);
    QLineEdit *filterCell(const QString &field) const;

    // --- marked rows --------------------------------------------------------------
    // "&markierte Selektieren"; with nothing marked nothing happens.
    bool markedSelect();
    // "&Alles markieren".
    void markAll();

    // --- grouping ------------------------------------------------------------------
    QStringList groupFields() const;
    // "mit diesem Feld gruppieren": the next free group position.
    void groupBy(const QString &field);
    void ungroup();
    // Takes one column out of the grouping (its button in the group-by box).
    void ungroupField(const QString &field);
    bool groupBoxVisible() const;
    void expandAll();
    void collapseAll();

    // --- footer ----------------------------------------------------------------------
    void setFooterVisible(bool on);
    bool footerVisible() const;
    void setSummary(const QString &field, Summary summary);
    Summary summaryOf(const QString &field) const;
    void updateFooter();
    QStringList footerTexts() const;

    // --- rules -----------------------------------------------------------------------
    GridRules &rules() { return m_rules; }
    void rulesChanged();
    // "Regel bearbeiten".
    void editRules();

    // --- layout ----------------------------------------------------------------------
    GridLayout layout() const;
    // Applies a stored layout: columns, widths, alignments, sort and group
    // (run again through the database), filter, footer.
    void applyLayout(const GridLayout &layout);
    bool saveLayoutFile(const QString &path, QString *error = nullptr) const;
    bool loadLayoutFile(const QString &path);
    // The layout commands with their dialogs; `gridFolder` is the user's Grid folder.
    void saveLayoutByHand(const QString &gridFolder);
    void loadLayoutByHand(const QString &gridFolder);

    // --- columns and menus -------------------------------------------------------
    void hideColumn(const QString &field);
    // "Spalten auswahl...": a small window listing every column with its
    // visibility; it stays open beside the grid.
    void showColumnChooser();
    QDialog *columnChooser() const { return m_chooser; }
    void fitColumn(const QString &field);
    void fitAllColumns();
    void setHeaderAlign(const QString &field, Align align);
    void setCellAlign(const QString &field, Align align);
    QMenu *headerMenu() const { return m_headerMenu; }
    QMenu *groupMenu() const { return m_groupMenu; }
    // Shows the header menu for the column (AHitColumn).
    void popupHeaderMenu(const QString &field, const QPoint &globalPos);
    QString hitColumn() const { return m_hitColumn; }

    // "Browser vergrößern" / "Browser verkleinern".
    void toggleEnlarged();
    bool isEnlarged() const { return m_enlarged; }

    // The rows' model in front of which the grid's own sits (the mask's
    // dataset was made anew on another connection); the previous one is deleted.
    void setSourceModel(QAbstractItemModel *model);

    // After the mask's query ran again (opened, searched, sorted, filtered):
    // group rows and footer follow. The mask calls it whenever its data
    // source reports new rows.
    void selectionChanged();

signals:
    void filterChanged();

private:
    int columnOf(const QString &field) const;
    QString fieldOf(int column) const;
    bool isMemo(const QString &field) const;
    zk::db::RecordSet *records() const;
    void buildMenus();
    void updateHeaderMenu();
    void showSortMarks();
    void doubleClicked(const QModelIndex &index);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showGroupButtons();
    void spanGroupRows(const QModelIndex &parent, int first, int last);

    QPointer<QTableView> m_view;
    QPointer<QWidget> m_container;
    QPointer<QWidget> m_browserPanel;
    RecordGridHooks m_hooks;
    GridSort m_sort;
    QList<FilterItem> m_filter;
    GridRules m_rules;
    QHash<QString, Summary> m_summaries; // folded field name
    QHash<QString, QPair<Align, Align>> m_aligns; // folded field name: header, cell
    QStringList m_groups;
    RuleProxy *m_proxy = nullptr;
    GroupModel *m_groupModel = nullptr;
    QTreeView *m_groupView = nullptr;
    QWidget *m_groupBox = nullptr;
    QLabel *m_groupHint = nullptr;
    QPointer<QDialog> m_chooser;
    QPair<QPointer<QWidget>, QPointer<QWidget>> m_headerViewports; // of the grid's and the group view's header
    int m_dragSection = -1; // header section pressed, for a drag onto the group-by box
    int m_dragVisual = -1;
    FilterHeader *m_filterHeader = nullptr;
    FooterBar *m_footer = nullptr;
    QMenu *m_headerMenu = nullptr;
    QMenu *m_groupMenu = nullptr;
    QMenu *m_rowMenu = nullptr;
    QString m_hitColumn;
    QHash<QString, QAction *> m_actions;
    bool m_enlarged = false;
    QString m_savedPlace; // alignment, top, left, height, width of the browser panel
    QList<QPair<QWidget *, bool>> m_hiddenSiblings;
};

} // namespace zk::masks::gridview
