/*
 * Dresses an existing table view with sorting, a filter row, grouping, a footer, colour rules and
 * saved layouts. The rows belong to a record set handed out by a hook; a sort or filter is turned
 * into SQL, run through another hook and kept only when that hook reports success. A proxy between
 * the mask's model and the view adds colours, alignments and sort marks by asking the current
 * state whenever a cell is painted, so a change needs just a repaint. With group fields set, a
 * tree takes the table view's place, and selectionChanged() switches between the two.
 */
#include "masks/gridview/RecordGrid.h"

#include "masks/gridview/FilterHeader.h"
#include "masks/gridview/FooterBar.h"
#include "masks/gridview/GroupModel.h"
#include "platform/db/Connection.h"
#include "platform/db/RecordSet.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QColorDialog>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QListWidget>
#include <QFrame>

namespace zk::masks::gridview {

using namespace zk::masks::grid;

// The grid's cells as the mask's model gives them, with the rules' colours,
// the columns' alignments and the sort marks in the header.
class RuleProxy : public QIdentityProxyModel
{
public:
    RuleProxy(RecordGrid *grid, QObject *parent) : QIdentityProxyModel(parent), m_grid(grid) {}

    // Asked anew at each use, so the proxy holds no pointer to a record set that may have been
    // replaced. May be unset or return null; then no rule colours and no field names are found.
    std::function<zk::db::RecordSet *()> records;
    // The flag picks the header's alignment (true) or the cells' (false). Align::Default means the
    // source model decides.
    std::function<Align(const QString &field, bool header)> align;
    std::function<QString(const QString &field)> sortMark;

    // An identity proxy keeps rows and columns as they are, so index.row() is the record set's row
    // and index.column() its field number. A role that gets no answer here falls through to the
    // source model.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::BackgroundRole && !m_grid->rules().isEmpty()) {
            zk::db::RecordSet *rs = records ? records() : nullptr;
            // The model and the record set are asked separately and may differ in size for a
            // moment; a cell outside the record set gets no rule colour.
            if (rs && index.row() < rs->recordCount() && index.column() < rs->fieldCount()) {
                const int row = index.row();
                // A rule may compare other fields of the same row, so it gets a lookup by name
                // instead of the cell's value. A name the record set lacks reads as a null
                // QVariant.
                const QColor c = m_grid->rules().background(rs->field(index.column()).name, [rs, row](const QString &f) {
                    const int i = rs->fieldIndex(f);
                    return i < 0 ? QVariant() : rs->rowValue(row, i);
                });
                // An invalid colour means that no rule applies, and the source's own background is
                // used.
                if (c.isValid())
                    return c;
            }
        }
        if (role == Qt::TextAlignmentRole && align) {
            const Align a = align(fieldAt(index.column()), false);
            if (a != Align::Default)
                return int(toQt(a) | Qt::AlignVCenter);
        }
        return QIdentityProxyModel::data(index, role);
    }

    // The sort mark is appended to the source's caption, so "Name" becomes "Name ▲". Vertical
    // headers pass through unchanged.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal) {
            if (role == Qt::DisplayRole && sortMark) {
                const QString mark = sortMark(fieldAt(section));
                if (!mark.isEmpty())
                    return QIdentityProxyModel::headerData(section, orientation, role).toString() + u' ' + mark;
            }
            if (role == Qt::TextAlignmentRole && align) {
                const Align a = align(fieldAt(section), true);
                if (a != Align::Default)
                    return int(toQt(a) | Qt::AlignVCenter);
            }
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

    // Gives the horizontal part alone; both callers add Qt::AlignVCenter, since an alignment
    // without a vertical part would put the text at the top. They also sort out Default
    // beforehand.
    static Qt::Alignment toQt(Align a)
    {
        switch (a) {
        case Align::Left: return Qt::AlignLeft;
        case Align::Right: return Qt::AlignRight;
        case Align::Center: return Qt::AlignHCenter;
        case Align::Default: break;
        }
        return Qt::AlignLeft;
    }

    // Makes the views ask for everything again; dataChanged without a role list stands for all
    // roles. The counts are checked because index(-1, -1) would be invalid; with no rows the
    // header is still refreshed.
    void refresh()
    {
        const int rows = rowCount();
        const int columns = columnCount();
        if (rows > 0 && columns > 0)
            emit dataChanged(index(0, 0), index(rows - 1, columns - 1));
        if (columns > 0)
            emit headerDataChanged(Qt::Horizontal, 0, columns - 1);
    }

private:
    // Empty for a column outside the record set; the alignment and sort mark lookups then find
    // nothing.
    QString fieldAt(int column) const
    {
        zk::db::RecordSet *rs = records ? records() : nullptr;
        return rs && column >= 0 && column < rs->fieldCount() ? rs->field(column).name : QString();
    }

    RecordGrid *m_grid;
};

namespace {

// The key form of m_aligns and m_summaries, so "ZKID" and "zkid" reach the same entry. Lookups in
// both must go through it.
QString folded(const QString &s) { return s.toLower(); }

const QString kGroupBoxText = QStringLiteral("Ziehen Sie eine Spaltenüberschrift hierher, um nach dieser Spalte zu gruppieren");

} // namespace

// The order matters: the new header must be in place before the signals and event filters are
// attached, because view->horizontalHeader() means the filter header from then on. The menus come
// last; the slots that use them run later, on user input.
RecordGrid::RecordGrid(QTableView *view, QWidget *container, QWidget *browserPanel, QMenu *rowMenu, RecordGridHooks hooks,
                       QObject *parent)
    : QObject(parent)
    , m_view(view)
    , m_container(container)
    , m_browserPanel(browserPanel)
    , m_hooks(std::move(hooks))
    , m_rowMenu(rowMenu)
{
    // Null when the container has no box layout; the group box, tree and footer are then created
    // but not placed.
    auto *layout = qobject_cast<QBoxLayout *>(container->layout());

    // The group-by box above the grid: the grouped columns, or the hint.
    m_groupBox = new QFrame(container);
    // The style sheet below selects the frame by this name; renaming one without the other loses
    // the background.
    m_groupBox->setObjectName(QStringLiteral("GroupByBox"));
    m_groupBox->setAutoFillBackground(true);
    m_groupBox->setStyleSheet(QStringLiteral("QFrame#GroupByBox { background: palette(mid); } QLabel { color: palette(bright-text); }"));
    auto *boxLayout = new QHBoxLayout(m_groupBox);
    boxLayout->setContentsMargins(4, 3, 4, 3);
    m_groupHint = new QLabel(kGroupBoxText, m_groupBox);
    m_groupHint->setObjectName(QStringLiteral("GroupByHint"));
    boxLayout->addWidget(m_groupHint);
    boxLayout->addStretch();
    m_groupBox->hide();
    // The header carries the filter row under its captions.
    m_filterHeader = new FilterHeader(view);
    // Font, section size and hidden state are read from the old header here, since
    // setHorizontalHeader() puts the new one in its place.
    m_filterHeader->setFont(view->horizontalHeader()->font());
    m_filterHeader->setHighlightSections(true);
    m_filterHeader->setDefaultSectionSize(view->horizontalHeader()->defaultSectionSize());
    const bool headerHidden = view->horizontalHeader()->isHidden();
    view->setHorizontalHeader(m_filterHeader);
    // A widget made after its window was shown stays hidden until told.
    m_filterHeader->setHidden(headerHidden);
    // The result goes back to the header, so it learns whether the filter was taken.
    m_filterHeader->onChange = [this](const QList<FilterItem> &items) { return setFilter(items); };
    // Tells the header a column's field name and kind. An empty pair means there is no such field.
    m_filterHeader->column = [this](int logical) {
        zk::db::RecordSet *rs = records();
        if (!rs || logical < 0 || logical >= rs->fieldCount())
            return QPair<QString, zk::db::ColumnKind>();
        return QPair<QString, zk::db::ColumnKind>(rs->field(logical).name, rs->field(logical).type.kind);
    };
    m_filterHeader->caption = [this](int logical) {
        // The source's caption, without the sort mark.
        QAbstractItemModel *m = m_proxy ? m_proxy->sourceModel() : nullptr;
        const QString text = m ? m->headerData(logical, Qt::Horizontal).toString() : QString();
        // A source without a caption for the column shows the field name.
        return text.isEmpty() ? fieldOf(logical) : text;
    };
    m_groupModel = new GroupModel([this] { return records(); }, this);
    m_groupView = new QTreeView(container);
    m_groupView->setObjectName(QStringLiteral("GroupView"));
    m_groupView->setModel(m_groupModel);
    // A group row's text runs across the whole row.
    connect(m_groupModel, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &parent, int first, int last) { spanGroupRows(parent, first, last); });
    // A reset brings in the top level without rowsInserted, so those rows are spanned here.
    // Connected after setModel(), so the view has handled the reset first. With no rows the last
    // index is -1 and the loop does nothing.
    connect(m_groupModel, &QAbstractItemModel::modelReset, this,
            [this] { spanGroupRows({}, 0, m_groupModel->rowCount() - 1); });
    m_groupView->setUniformRowHeights(true);
    m_groupView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_groupView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_groupView->setAlternatingRowColors(view->alternatingRowColors());
    m_groupView->setPalette(view->palette());
    m_groupView->setFont(view->font());
    m_groupView->header()->setFont(view->horizontalHeader()->font());
    // The tree stays hidden until selectionChanged() finds a group field.
    m_groupView->hide();
    m_footer = new FooterBar(view, m_groupView, container);
    m_footer->hide();
    if (layout) {
        // Each insert shifts what follows, so positions are looked up again each time. The result
        // from top to bottom is group box, table view, tree, footer.
        const int at = layout->indexOf(view);
        layout->insertWidget(at, m_groupBox);
        layout->insertWidget(layout->indexOf(view) + 1, m_groupView, 1);
        layout->insertWidget(layout->indexOf(m_groupView) + 1, m_footer);
    }

    m_proxy = new RuleProxy(this, this);
    m_proxy->records = [this] { return records(); };
    m_proxy->align = [this](const QString &field, bool header) {
        // In a pair, first is the header's alignment and second the cells'.
        const auto it = m_aligns.constFind(folded(field));
        if (it == m_aligns.cend())
            return Align::Default;
        return header ? it->first : it->second;
    };
    m_proxy->sortMark = [this](const QString &field) {
        const int i = m_sort.indexOf(field);
        if (i < 0)
            return QString();
        // With one sort column the mark is the bare arrow; with more it carries the rank from 1,
        // for example "▲1" and "▼2".
        QString mark = m_sort.columns().at(i).descending ? QStringLiteral("▼") : QStringLiteral("▲");
        if (m_sort.columns().size() > 1)
            mark += QString::number(i + 1);
        return mark;
    };
    // setModel() makes a new selection model but does not delete the old one, so it is kept here
    // and deleted once the view has let go of it.
    QItemSelectionModel *oldSelection = view->selectionModel();
    // The proxy is put between the view and the model it already had, so view->model() is the
    // proxy from the next line on.
    m_proxy->setSourceModel(view->model());
    view->setModel(m_proxy);
    delete oldSelection;
    view->horizontalHeader()->setSectionsMovable(true);
    view->horizontalHeader()->setSectionsClickable(true);
    view->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    view->verticalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    // An empty field, as for a section outside the record set, is refused by sortColumn().
    connect(view->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        headerClick(fieldOf(section), QApplication::keyboardModifiers() & Qt::ControlModifier);
    });
    connect(view->horizontalHeader(), &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const int section = m_view->horizontalHeader()->logicalIndexAt(pos);
        if (section >= 0)
            popupHeaderMenu(fieldOf(section), m_view->horizontalHeader()->mapToGlobal(pos) + QPoint(5, 3));
    });
    connect(view, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (m_rowMenu)
            m_rowMenu->popup(m_view->viewport()->mapToGlobal(pos) + QPoint(5, 3));
    });
    connect(view->verticalHeader(), &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        m_groupMenu->popup(m_view->verticalHeader()->mapToGlobal(pos) + QPoint(5, 3));
    });
    m_groupView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_groupView, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex i = m_groupView->indexAt(pos);
        // Group rows get the menu to expand, collapse and ungroup; data rows and the empty area
        // get the row menu, which may be null.
        QMenu *menu = i.isValid() && m_groupModel->isGroupRow(i) ? m_groupMenu : m_rowMenu;
        if (menu)
            menu->popup(m_groupView->viewport()->mapToGlobal(pos) + QPoint(5, 3));
    });
    m_groupView->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_groupView->header(), &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const int section = m_groupView->header()->logicalIndexAt(pos);
        // Section 0 is the tree's own group column and stands for no field.
        if (section > 0)
            popupHeaderMenu(fieldOf(GroupModel::fieldColumn(section)), m_groupView->header()->mapToGlobal(pos) + QPoint(5, 3));
    });
    connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) { doubleClicked(i); });
    connect(m_groupView, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
        // A data row of a group: the mask goes to it, then as in the grid.
        const std::optional<qint64> key = m_groupModel->keyOf(i);
        zk::db::RecordSet *rs = records();
        // A row without a key, or one whose record cannot be located, opens nothing; otherwise the
        // memo or search would act on a different current record.
        if (!key || !rs || !rs->locate(*key))
            return;
        const QString field = fieldOf(GroupModel::fieldColumn(i.column()));
        if (isMemo(field)) {
            if (m_hooks.openMemo)
                m_hooks.openMemo(field);
        } else if (m_hooks.openSearch) {
            m_hooks.openSearch(field, i.data().toString());
        }
    });
    // The record set follows a click on a data row; a row without a key, such as a group row,
    // leaves it where it is.
    connect(m_groupView, &QTreeView::clicked, this, [this](const QModelIndex &i) {
        const std::optional<qint64> key = m_groupModel->keyOf(i);
        zk::db::RecordSet *rs = records();
        if (key && rs)
            rs->locate(*key);
    });
    // Grouping: moving the mouse above the grid's top edge shows the group-by box.
    view->setMouseTracking(true);
    view->viewport()->installEventFilter(this);
    container->installEventFilter(this);
    // Mouse events on a header arrive at its viewport, not at the QHeaderView, so the viewports
    // are watched. eventFilter() compares against this pair to tell a header drag from other
    // events.
    m_headerViewports = {view->horizontalHeader()->viewport(), m_groupView->header()->viewport()};
    m_headerViewports.first->installEventFilter(this);
    m_headerViewports.second->installEventFilter(this);
    buildMenus();
}

RecordGrid::~RecordGrid() = default;

// Takes over the model: the one it replaces is deleted, after the proxy has switched away from it.
// Passing the current model again deletes nothing. The groups and footer are then built anew from
// the new rows.
void RecordGrid::setSourceModel(QAbstractItemModel *model)
{
    QAbstractItemModel *old = m_proxy->sourceModel();
    m_proxy->setSourceModel(model);
    if (old != model)
        delete old;
    selectionChanged();
}

// Null without the hook or when the hook has no record set; callers have to check.
zk::db::RecordSet *RecordGrid::records() const { return m_hooks.records ? m_hooks.records() : nullptr; }

QString RecordGrid::tableName() const
{
    zk::db::RecordSet *rs = records();
    return rs ? rs->table() : QString();
}

// Turns a logical column into its field name, empty when out of range. Callers use the empty name
// as "no field".
QString RecordGrid::fieldOf(int column) const
{
    zk::db::RecordSet *rs = records();
    return rs && column >= 0 && column < rs->fieldCount() ? rs->field(column).name : QString();
}

int RecordGrid::columnOf(const QString &field) const
{
    zk::db::RecordSet *rs = records();
    return rs ? rs->fieldIndex(field) : -1;
}

// True for text and binary memos alike. These fields cannot be sorted, neither by click nor
// through a loaded layout.
bool RecordGrid::isMemo(const QString &field) const
{
    zk::db::RecordSet *rs = records();
    const int i = columnOf(field);
    return rs && i >= 0 && (rs->field(i).type.kind == zk::db::ColumnKind::Memo || rs->field(i).type.kind == zk::db::ColumnKind::Blob);
}

// Walks the visual positions, so the names come in the order seen on screen and not in the record
// set's order.
QStringList RecordGrid::visibleColumns() const
{
    QStringList out;
    if (!m_view)
        return out;
    QHeaderView *h = m_view->horizontalHeader();
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        if (!h->isSectionHidden(logical))
            out << fieldOf(logical);
    }
    return out;
}

// Reads the selection of whichever view is in front. In the table view the key is the ZKID field
// of each selected row, and a table without that field gives no keys.
QList<qint64> RecordGrid::markedKeys() const
{
    QList<qint64> keys;
    zk::db::RecordSet *rs = records();
    if (!rs)
        return keys;
    if (m_groupView && m_groupView->isVisible()) {
        for (const QModelIndex &i : m_groupView->selectionModel()->selectedRows()) {
            // A selected row without a key is passed over.
            if (const auto key = m_groupModel->keyOf(i))
                keys << *key;
        }
        return keys;
    }
    const int key = rs->fieldIndex(QStringLiteral("ZKID"));
    if (!m_view || !m_view->selectionModel() || key < 0)
        return keys;
    for (const QModelIndex &i : m_view->selectionModel()->selectedRows())
        keys << rs->rowValue(i.row(), key).toLongLong();
    return keys;
}

// --- sort --------------------------------------------------------------------------

bool RecordGrid::headerClick(const QString &field, bool ctrl)
{
    // Descending when it was ascending, else ascending.
    return sortColumn(field, m_sort.orderOf(field) == SortOrder::Ascending, ctrl);
}

// The new order goes into m_sort first because the order line is built from it; the old state is
// put back when the query cannot be run. True means the rows now stand in the new order.
bool RecordGrid::sortColumn(const QString &field, bool descending, bool ctrl)
{
    // Refused before anything changes, so the existing sort stays.
    if (field.isEmpty() || isMemo(field))
        return false;
    // A full copy, since a Ctrl sort can touch more than one column of the list.
    GridSort before = m_sort;
    m_sort.sortBy(field, descending, false, ctrl);
    zk::db::RecordSet *rs = records();
    if (!rs || !m_hooks.runSort || !m_hooks.runSort(m_sort.orderLine(rs->connection().dialect()))) {
        m_sort = before;
        showSortMarks();
        return false;
    }
    showSortMarks();
    return true;
}

// Passes an empty order line, which needs no SQL dialect and so no record set here. On failure the
// old sort is put back before any mark was redrawn.
bool RecordGrid::resetSort()
{
    const GridSort before = m_sort;
    m_sort.clear();
    if (!m_hooks.runSort || !m_hooks.runSort(QString())) {
        m_sort = before;
        return false;
    }
    showSortMarks();
    return true;
}

// The marks are computed as the header is painted, so a refresh is enough. Changes of rules and
// alignments use the same repaint.
void RecordGrid::showSortMarks()
{
    if (m_proxy)
        m_proxy->refresh();
}

// --- filter ------------------------------------------------------------------------

bool RecordGrid::setFilter(const QList<FilterItem> &items)
{
    // Kept to be restored: the new items stay in m_filter only when the query has run with them.
    // Otherwise the earlier filter still describes the rows on screen.
    const QList<FilterItem> before = m_filter;
    m_filter = items;
    zk::db::RecordSet *rs = records();
    if (!rs) {
        m_filter = before;
        return false;
    }
    // The values travel beside the SQL text and are not written into it.
    const SqlCondition c = buildFilter(m_filter, rs->connection().dialect());
    if (!m_hooks.runFilter || !m_hooks.runFilter(c.sql, c.values)) {
        m_filter = before;
        // The reason comes from the record set, so it must be read right after the failed run,
        // before another statement replaces it.
        if (m_hooks.showError && rs)
            m_hooks.showError(QStringLiteral("Der Filter kann nicht angewendet werden:\n") + rs->lastError().text);
        return false;
    }
    // Filters set by code, such as those of a layout, appear in the header's cells this way. After
    // a refused filter this is not reached, and the cells are left as they are.
    m_filterHeader->showItems(m_filter);
    emit filterChanged();
    return true;
}

// Hiding the row also clears the filter, so the rows are not narrowed by something the user cannot
// see. Showing it first fills the cells from the current items.
void RecordGrid::setFilterRowVisible(bool on)
{
    if (on)
        m_filterHeader->showItems(m_filter);
    m_filterHeader->setRowVisible(on);
    // Skipped when no filter is set, which saves a needless query.
    if (!on && !m_filter.isEmpty())
        setFilter({});
}

bool RecordGrid::filterRowVisible() const { return m_filterHeader && m_filterHeader->rowVisible(); }

// Filters as if the text had been typed: it is put into the header's cell and committed there.
// False when the field has no cell or the commit fails.
bool RecordGrid::typeFilter(const QString &field, const QString &text)
{
    QLineEdit *cell = m_filterHeader->cell(columnOf(field));
    if (!cell)
        return false;
    cell->setText(text);
    return m_filterHeader->commit();
}

QLineEdit *RecordGrid::filterCell(const QString &field) const { return m_filterHeader->cell(columnOf(field)); }

// --- marked rows ---------------------------------------------------------------------

bool RecordGrid::markedSelect()
{
    const QList<qint64> keys = markedKeys();
    // Nothing marked: nothing happens.
    if (keys.isEmpty() || !m_hooks.runMarked)
        return false;
    // The wait cursor is set and restored around the one call, with no return in between; an
    // override left in place would stay for the whole application.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = m_hooks.runMarked(markedWhereLine(keys));
    QApplication::restoreOverrideCursor();
    if (ok) {
        // The rows were read with the key condition and no order line was handed over, so the old
        // sort no longer describes them and its arrows go.
        m_sort.clear();
        showSortMarks();
    }
    return ok;
}

// Works on the view in front. The tree marks the rows laid out under open groups, and the group
// rows among them are passed over by markedKeys().
void RecordGrid::markAll()
{
    if (m_groupView && m_groupView->isVisible())
        m_groupView->selectAll();
    else if (m_view)
        m_view->selectAll();
}

// --- grouping ----------------------------------------------------------------------

QStringList RecordGrid::groupFields() const { return m_groups; }

// Asks isHidden() and not isVisible(), so the answer also holds while the window itself is not
// shown yet.
bool RecordGrid::groupBoxVisible() const { return m_groupBox && !m_groupBox->isHidden(); }

// The new field becomes the innermost level: with A grouped, adding B gives A, then B. A field
// already there is ignored whatever its case, so a second "a" changes nothing.
void RecordGrid::groupBy(const QString &field)
{
    if (field.isEmpty() || m_groups.contains(field, Qt::CaseInsensitive))
        return;
    m_groups << field;
    m_groupBox->show();
    selectionChanged();
}

// Also closes the group box, which selectionChanged() leaves as it is when no fields remain.
void RecordGrid::ungroup()
{
    m_groups.clear();
    m_groupBox->hide();
    selectionChanged();
}

void RecordGrid::expandAll()
{
    // Either sign of a grouping is enough: with the window not shown, the tree is not visible
    // although group fields are set.
    if (!m_groupView->isVisible() && m_groups.isEmpty())
        return;
    // Every group with its levels; the rows of each are read as it opens.
    std::function<void(const QModelIndex &)> open = [&](const QModelIndex &parent) {
        // Children are read on demand, so without this rowCount() could be 0 for a group that has
        // not been opened.
        if (m_groupModel->canFetchMore(parent))
            m_groupModel->fetchMore(parent);
        for (int r = 0; r < m_groupModel->rowCount(parent); ++r) {
            const QModelIndex i = m_groupModel->index(r, 0, parent);
            // The first data row ends the loop: this relies on the children of one parent being
            // either group rows or data rows, not a mix. It saves walking through every record.
            if (!m_groupModel->isGroupRow(i))
                break;
            m_groupView->expand(i);
            open(i);
        }
    };
    open({});
}

// Rows already read stay in the model; this closes the branches in the view.
void RecordGrid::collapseAll() { m_groupView->collapseAll(); }

// --- footer ---------------------------------------------------------------------------

void RecordGrid::setFooterVisible(bool on)
{
    // Applies just when no summary was chosen, so a user's own choice is left alone. The key is
    // written in the folded form that the map uses.
    if (on && m_summaries.isEmpty()) {
        // A footer without summaries counts the rows under the key column.
        if (records() && records()->hasField(QStringLiteral("ZKID")))
            m_summaries.insert(QStringLiteral("zkid"), Summary::Count);
    }
    // Must come before updateFooter(), which computes texts only for a footer that is not hidden.
    m_footer->setVisible(on);
    updateFooter();
}

bool RecordGrid::footerVisible() const { return m_footer && !m_footer->isHidden(); }

// None removes the entry, so the map holds real summaries only and isEmpty() in setFooterVisible()
// can be relied on.
void RecordGrid::setSummary(const QString &field, Summary summary)
{
    if (summary == Summary::None)
        m_summaries.remove(folded(field));
    else
        m_summaries.insert(folded(field), summary);
    updateFooter();
}

Summary RecordGrid::summaryOf(const QString &field) const { return m_summaries.value(folded(field), Summary::None); }

// Hands the footer its texts by column number. While it is hidden the summaries are not computed,
// which saves going over the rows; it gets an empty map instead.
void RecordGrid::updateFooter()
{
    zk::db::RecordSet *rs = records();
    m_footer->texts = rs && !m_footer->isHidden() ? summaryTexts(*rs, m_summaries) : QHash<int, QString>();
    m_footer->update();
}

QStringList RecordGrid::footerTexts() const
{
    QStringList out;
    for (auto it = m_footer->texts.cbegin(); it != m_footer->texts.cend(); ++it)
        out << it.value();
    // A QHash has no fixed order, so the texts are sorted to give the same list each time. The
    // order is therefore by text and not by column.
    out.sort();
    return out;
}

// --- rules ----------------------------------------------------------------------------------

void RecordGrid::rulesChanged() { showSortMarks(); }

// Edits a copy held in the table's widgets; m_rules changes after OK alone, so Cancel leaves the
// rules untouched. The columns are field, expression, colour and whole row, and the column numbers
// below depend on this.
void RecordGrid::editRules()
{
    QDialog dlg(m_view);
    dlg.setWindowTitle(QStringLiteral("Regel bearbeiten"));
    dlg.setObjectName(QStringLiteral("RulesManager"));
    auto *layout = new QVBoxLayout(&dlg);
    auto *table = new QTableWidget(0, 4, &dlg);
    table->setObjectName(QStringLiteral("RulesTable"));
    table->setHorizontalHeaderLabels({QStringLiteral("Spalte"), QStringLiteral("Ausdruck"), QStringLiteral("Farbe"),
                                      QStringLiteral("Ganze Zeile")});
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    const QStringList fields = records() ? records()->fieldNames() : QStringList();
    // Used for the existing rules and for a new one, so that every row has its combo box and three
    // items. The code reading the table back uses them without a null check.
    const auto addRow = [table, fields](const GridRule &r) {
        const int row = table->rowCount();
        table->insertRow(row);
        auto *field = new QComboBox(table);
        field->addItems(fields);
        field->setCurrentText(r.field);
        table->setCellWidget(row, 0, field);
        table->setItem(row, 1, new QTableWidgetItem(r.expression));
        // The colour is kept as its name in the cell's text, for example "#ffffa0" for 255, 255,
        // 160, and is read back from that text. Text and background must therefore be changed
        // together.
        auto *color = new QTableWidgetItem(r.color.name());
        color->setBackground(r.color);
        // Without the edit flag a double click does not open a text editor over the cell and can
        // bring up the colour dialog.
        color->setFlags(color->flags() & ~Qt::ItemIsEditable);
        table->setItem(row, 2, color);
        auto *whole = new QTableWidgetItem;
        whole->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        whole->setCheckState(r.rowArea ? Qt::Checked : Qt::Unchecked);
        table->setItem(row, 3, whole);
    };
    for (const GridRule &r : m_rules.rules())
        addRow(r);
    connect(table, &QTableWidget::cellDoubleClicked, &dlg, [table, &dlg](int row, int column) {
        if (column != 2)
            return;
        const QColor c = QColorDialog::getColor(table->item(row, 2)->background().color(), &dlg);
        // A cancelled colour dialog returns an invalid colour, and the cell keeps the old one.
        if (c.isValid()) {
            table->item(row, 2)->setText(c.name());
            table->item(row, 2)->setBackground(c);
        }
    });
    auto *buttons = new QHBoxLayout;
    auto *add = new QPushButton(QStringLiteral("Neue Regel"), &dlg);
    auto *remove = new QPushButton(QStringLiteral("Regel löschen"), &dlg);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    // A new rule starts with the first field, or an empty name without a record set, and with an
    // empty expression. The captures by reference hold because exec() below ends before this
    // function's locals do.
    connect(add, &QPushButton::clicked, &dlg, [&] { addRow({fields.value(0), QString(), QColor(255, 255, 160), false}); });
    connect(remove, &QPushButton::clicked, &dlg, [table] {
        // The current row is -1 when no cell was chosen; then nothing is removed.
        if (table->currentRow() >= 0)
            table->removeRow(table->currentRow());
    });
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    connect(box, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    connect(box, &QDialogButtonBox::accepted, &dlg, [&] {
        // A rule whose expression cannot be read is named, the dialog stays open.
        for (int r = 0; r < table->rowCount(); ++r) {
            // Each expression is parsed here just to test it; the first bad one stops the check.
            // The message counts from 1, so row 0 is "Regel 1".
            const RuleExpression e(table->item(r, 1)->text());
            if (!e.isValid()) {
                if (m_hooks.showError)
                    m_hooks.showError(QStringLiteral("Regel %1: %2").arg(r + 1).arg(e.error()));
                return;
            }
        }
        dlg.accept();
    });
    layout->addWidget(table);
    layout->addLayout(buttons);
    layout->addWidget(box);
    dlg.resize(700, 300);
    if (dlg.exec() != QDialog::Accepted)
        return;
    QList<GridRule> rules;
    for (int r = 0; r < table->rowCount(); ++r) {
        // The cast relies on addRow() having put a combo box into column 0 of every row. The rules
        // keep the order of the table rows.
        rules << GridRule{static_cast<QComboBox *>(table->cellWidget(r, 0))->currentText(), table->item(r, 1)->text(),
                          QColor(table->item(r, 2)->text()), table->item(r, 3)->checkState() == Qt::Checked};
    }
    m_rules.setRules(rules);
    rulesChanged();
}

// --- layout ----------------------------------------------------------------------------------

GridLayout RecordGrid::layout() const
{
    // Columns are collected in visual order, so their position in the list is their place on
    // screen. Without a view the list stays empty, and applyLayout() ignores such a layout.
    GridLayout l;
    l.viewName = tableName();
    l.footer = footerVisible();
    l.filterRow = filterRowVisible();
    l.filter = m_filter;
    if (!m_view)
        return l;
    QHeaderView *h = m_view->horizontalHeader();
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        ColumnLayout c;
        c.field = fieldOf(logical);
        // A header section without a field in the record set has nothing to be saved under.
        if (c.field.isEmpty())
            continue;
        c.visible = !h->isSectionHidden(logical);
        // Qt reports 0 for a hidden section. applyLayout() takes 0 as "no width given" and leaves
        // the section's size alone.
        c.width = h->sectionSize(logical);
        c.sort = m_sort.orderOf(c.field);
        c.sortIndex = m_sort.indexOf(c.field);
        // -1 when the column is not grouped; otherwise the level, with 0 as the outermost.
        c.groupIndex = int(m_groups.indexOf(c.field));
        c.summary = summaryOf(c.field);
        const auto a = m_aligns.value(folded(c.field), {Align::Default, Align::Default});
        c.headerAlign = a.first;
        c.cellAlign = a.second;
        l.columns << c;
    }
    return l;
}

// Puts a layout on the grid in a fixed order: columns, sort, groups, filter, footer. The groups
// are shown at the very end, because the tree copies the table view's order, widths and
// visibility. Without columns nothing is touched.
void RecordGrid::applyLayout(const GridLayout &l)
{
    zk::db::RecordSet *rs = records();
    if (!m_view || !rs || l.columns.isEmpty())
        return;
    QHeaderView *h = m_view->horizontalHeader();
    const QList<ColumnLayout> cols = l.arrange(rs->fieldNames());
    // The layout replaces the old summaries and alignments; a column it leaves at the default must
    // not keep an earlier entry.
    m_summaries.clear();
    m_aligns.clear();
    for (int visual = 0; visual < cols.size(); ++visual) {
        const ColumnLayout &c = cols.at(visual);
        const int logical = rs->fieldIndex(c.field);
        if (logical < 0)
            continue;
        // Filling from left to right leaves the places already set alone. With A, B, C to become
        // C, A, B, the first step moves C from 2 to 0, and A and B then already stand at 1 and 2.
        h->moveSection(h->visualIndex(logical), visual);
        h->setSectionHidden(logical, !c.visible);
        if (c.width > 0)
            h->resizeSection(logical, c.width);
        if (c.summary != Summary::None)
            m_summaries.insert(folded(c.field), c.summary);
        if (c.headerAlign != Align::Default || c.cellAlign != Align::Default)
            m_aligns.insert(folded(c.field), {c.headerAlign, c.cellAlign});
    }
    // Sort and groups again through the database.
    GridSort sort;
    QList<SortColumn> sorted;
    for (const SortColumn &s : l.sortColumns()) {
        // Fields that the table lacks, and memos, are dropped, so one stale column does not make
        // the whole order line fail.
        if (rs->hasField(s.field) && !isMemo(s.field))
            sorted << s;
    }
    sort.setColumns(sorted);
    // The query runs just when the order differs from the current one. If it fails the old sort
    // stays, and so do its marks.
    if (!(sort.columns() == m_sort.columns()) && m_hooks.runSort
        && m_hooks.runSort(sort.orderLine(rs->connection().dialect())))
        m_sort = sort;
    m_groups.clear();
    for (const QString &g : l.groupFields()) {
        if (rs->hasField(g))
            m_groups << g;
    }
    // The group-by box starts visible only when the layout groups a column.
    m_groupBox->setVisible(!m_groups.isEmpty());
    QList<FilterItem> filter;
    for (const FilterItem &f : l.filter) {
        if (rs->hasField(f.field))
            filter << f;
    }
    // An empty filter still has to run when one is in force, in order to take it off. With both
    // empty no query is needed.
    if (!filter.isEmpty() || !m_filter.isEmpty())
        setFilter(filter);
    // Comes after the filter because hiding the row clears it: a layout with its filter row off
    // ends unfiltered, whatever items it holds.
    setFilterRowVisible(l.filterRow);
    m_footer->setVisible(l.footer);
    showSortMarks();
    // Last, so that the tree mirrors the finished columns and the footer, now shown or hidden,
    // gets its texts.
    selectionChanged();
}

bool RecordGrid::saveLayoutFile(const QString &path, QString *error) const
{
    return saveLayout(layout(), path, error);
}

// False when the file yields no columns for this table; the grid is then left as it was.
bool RecordGrid::loadLayoutFile(const QString &path)
{
    const GridLayout l = loadLayout(path, tableName());
    if (l.columns.isEmpty())
        return false;
    applyLayout(l);
    return true;
}

// Proposes the table's name with ".ini" as the file name. An empty path means that no file was
// chosen and ends it without a message.
void RecordGrid::saveLayoutByHand(const QString &gridFolder)
{
    if (!m_hooks.saveFileName)
        return;
    const QString path = m_hooks.saveFileName(gridFolder, tableName() + QStringLiteral(".ini"));
    if (path.isEmpty())
        return;
    QString error;
    if (!saveLayoutFile(path, &error) && m_hooks.showError)
        m_hooks.showError(error);
}

void RecordGrid::loadLayoutByHand(const QString &gridFolder)
{
    if (!m_hooks.openFileName)
        return;
    const QString path = m_hooks.openFileName(gridFolder, tableName() + QStringLiteral(".ini"));
    if (path.isEmpty())
        return;
    loadLayoutFile(path);
    // The rules follow when a rule file of the table lies beside the layout.
    const QString rules = QFileInfo(path).absoluteDir().filePath(tableName() + QStringLiteral(".rule"));
    // The rule file is found by the table's name, not by that of the picked layout: for table T it
    // is T.rule in the same folder. Without one the present rules stay.
    if (QFileInfo::exists(rules) && m_rules.load(rules))
        rulesChanged();
}

// --- columns and menus ---------------------------------------------------------------------------

void RecordGrid::hideColumn(const QString &field)
{
    const int c = columnOf(field);
    if (c >= 0 && m_view)
        m_view->setColumnHidden(c, true);
}

void RecordGrid::fitColumn(const QString &field)
{
    const int c = columnOf(field);
    if (c >= 0 && m_view)
        m_view->resizeColumnToContents(c);
}

void RecordGrid::fitAllColumns()
{
    if (m_view)
        m_view->resizeColumnsToContents();
}

// Reads the pair first and changes one half, so the alignment of the cells survives.
void RecordGrid::setHeaderAlign(const QString &field, Align align)
{
    auto a = m_aligns.value(folded(field), {Align::Default, Align::Default});
    a.first = align;
    m_aligns.insert(folded(field), a);
    showSortMarks();
}

void RecordGrid::setCellAlign(const QString &field, Align align)
{
    auto a = m_aligns.value(folded(field), {Align::Default, Align::Default});
    a.second = align;
    m_aligns.insert(folded(field), a);
    showSortMarks();
}

// The actions are stored in m_actions under text keys, and updateHeaderMenu() looks them up by the
// same texts without a null check. Renaming or dropping a key here means changing it there too.
void RecordGrid::buildMenus()
{
    m_headerMenu = new QMenu(m_view);
    m_headerMenu->setObjectName(QStringLiteral("PMHeader"));
    // Takes slots with or without the checked state, as triggered(bool) can drop its argument.
    // Checkable entries toggle on their own when clicked; their true state is set again whenever
    // the menu opens.
    const auto add = [this](const QString &key, const QString &text, auto slot, bool checkable = false) {
        QAction *a = m_headerMenu->addAction(text);
        a->setObjectName(key);
        a->setCheckable(checkable);
        connect(a, &QAction::triggered, this, slot);
        m_actions.insert(key, a);
        return a;
    };
    add(QStringLiteral("dxBarBrowserAlign"), QStringLiteral("Browser vergrößern"), [this] { toggleEnlarged(); });
    m_headerMenu->addSeparator();
    add(QStringLiteral("SortAsc"), QStringLiteral("Sortierung aufsteigend"), [this] {
        // Ctrl held while picking the entry acts as it does for a click on the header.
        sortColumn(m_hitColumn, false, QApplication::keyboardModifiers() & Qt::ControlModifier);
    }, true);
    add(QStringLiteral("SortDesc"), QStringLiteral("Sortierung absteigend"), [this] {
        sortColumn(m_hitColumn, true, QApplication::keyboardModifiers() & Qt::ControlModifier);
    }, true);
    add(QStringLiteral("SortNone"), QStringLiteral("Keine Sortierung"), [this] { resetSort(); }, true);
    m_headerMenu->addSeparator();
    add(QStringLiteral("Filtern"), QStringLiteral("Filtern"), [this](bool on) { setFilterRowVisible(on); }, true);
    add(QStringLiteral("Schnellsuche"), QStringLiteral("Schnellsuche (Strg+F)"), [this] {
        // The find panel is looked up by name at the moment of the click, so it may be created
        // after this menu. Without one the entry does nothing.
        if (QLineEdit *find = m_container ? m_container->findChild<QLineEdit *>(QStringLiteral("FindPanel")) : nullptr) {
            find->setVisible(find->isHidden());
            if (!find->isHidden())
                find->setFocus();
        }
    });
    add(QStringLiteral("Gruppieren"), QStringLiteral("mit diesem Feld gruppieren"), [this] { groupBy(m_hitColumn); });
    add(QStringLiteral("Spalteentfernen"), QStringLiteral("Diese Spalte entfernen"), [this] { hideColumn(m_hitColumn); });
    add(QStringLiteral("Spaltenauswahl"), QStringLiteral("Spalten auswahl..."), [this] { showColumnChooser(); });
    add(QStringLiteral("Fusszeile"), QStringLiteral("Zusammenfassung in Fußzeile"), [this](bool on) { setFooterVisible(on); }, true);
    // The footer's summary of the column.
    QMenu *summary = m_headerMenu->addMenu(QStringLiteral("Zusammenfassung der Spalte"));
    for (Summary s : {Summary::None, Summary::Sum, Summary::Count, Summary::Min, Summary::Max, Summary::Average}) {
        QAction *a = summary->addAction(s == Summary::None ? QStringLiteral("Keine") : summaryCaption(s));
        a->setCheckable(true);
        a->setData(int(s));
        m_actions.insert(QStringLiteral("Summary") + QString::number(int(s)), a);
        connect(a, &QAction::triggered, this, [this, s] {
            // The summary is set before the footer is shown: setFooterVisible() adds its row count
            // when it finds no summary, which would put an unwanted one beside the chosen one.
            setSummary(m_hitColumn, s);
            if (s != Summary::None && !footerVisible())
                setFooterVisible(true);
        });
    }
    QMenu *headAlign = m_headerMenu->addMenu(QStringLiteral("Ausrichtung Kopf"));
    QMenu *cellAlign = m_headerMenu->addMenu(QStringLiteral("Ausrichtung Spalte"));
    for (auto [align, text] : {std::pair{Align::Left, QStringLiteral("Linksbündig")}, std::pair{Align::Right, QStringLiteral("Rechtsbündig")},
                               std::pair{Align::Center, QStringLiteral("Zentriert")}}) {
        QAction *h = headAlign->addAction(text);
        h->setCheckable(true);
        // The key is "Head" or "Cell" plus the enum's number, which updateHeaderMenu() rebuilds in
        // a loop from 1 to 3.
        m_actions.insert(QStringLiteral("Head") + QString::number(int(align)), h);
        connect(h, &QAction::triggered, this, [this, align] { setHeaderAlign(m_hitColumn, align); });
        QAction *c = cellAlign->addAction(text);
        c->setCheckable(true);
        m_actions.insert(QStringLiteral("Cell") + QString::number(int(align)), c);
        connect(c, &QAction::triggered, this, [this, align] { setCellAlign(m_hitColumn, align); });
    }
    m_headerMenu->addSeparator();
    add(QStringLiteral("dxBarLoadBrowserSettings"), QStringLiteral("Browser Anordnung laden"), [this] {
        if (m_hooks.openFileName)
            loadLayoutByHand(m_container ? m_container->property("gridFolder").toString() : QString());
    });
    add(QStringLiteral("dxBarSaveBrowserSettings"), QStringLiteral("Browser Anordnung speichern"), [this] {
        saveLayoutByHand(m_container ? m_container->property("gridFolder").toString() : QString());
    });
    m_headerMenu->addSeparator();
    add(QStringLiteral("BesteAnpassung"), QStringLiteral("Beste Anpassung"), [this] { fitColumn(m_hitColumn); });
    add(QStringLiteral("BesteAnpassungAlle"), QStringLiteral("Beste Anpassung (alle Spalten)"), [this] { fitAllColumns(); });

    m_groupMenu = new QMenu(m_view);
    m_groupMenu->setObjectName(QStringLiteral("PopUpCollExp"));
    connect(m_groupMenu->addAction(QStringLiteral("alle Expandieren")), &QAction::triggered, this, [this] { expandAll(); });
    connect(m_groupMenu->addAction(QStringLiteral("alle Zusammenfassen")), &QAction::triggered, this, [this] { collapseAll(); });
    QAction *ungroupAction = m_groupMenu->addAction(QStringLiteral("Gruppierung aufheben"));
    connect(ungroupAction, &QAction::triggered, this, [this] { ungroup(); });

    // The row menu comes from the caller and already has its own entries; these are added below a
    // separator.
    if (m_rowMenu) {
        m_rowMenu->addSeparator();
        auto *all = m_rowMenu->addAction(QStringLiteral("&Alles markieren"));
        all->setObjectName(QStringLiteral("Selectall"));
        connect(all, &QAction::triggered, this, [this] { markAll(); });
        auto *update = m_rowMenu->addAction(QStringLiteral("Browser aktualisieren"));
        update->setObjectName(QStringLiteral("dxBarBtnGridUpdate"));
        connect(update, &QAction::triggered, this, [this] {
            if (m_hooks.reload)
                m_hooks.reload();
        });
        auto *rules = m_rowMenu->addAction(QStringLiteral("Regel bearbeiten"));
        rules->setObjectName(QStringLiteral("dxBarBtnRuleManager"));
        connect(rules, &QAction::triggered, this, [this] { editRules(); });
        auto *marked = m_rowMenu->addAction(QStringLiteral("&markierte Selektieren"));
        marked->setObjectName(QStringLiteral("MarkierteSelektieren"));
        connect(marked, &QAction::triggered, this, [this] { markedSelect(); });
    }
}

// Brings checks, enabled states and texts in line with m_hitColumn, which must be set before. It
// runs at each opening because the state also changes through header clicks and layouts.
void RecordGrid::updateHeaderMenu()
{
    const SortOrder order = m_sort.orderOf(m_hitColumn);
    m_actions.value(QStringLiteral("SortAsc"))->setChecked(order == SortOrder::Ascending);
    m_actions.value(QStringLiteral("SortDesc"))->setChecked(order == SortOrder::Descending);
    m_actions.value(QStringLiteral("SortNone"))->setChecked(order == SortOrder::None);
    const bool memo = isMemo(m_hitColumn);
    // sortColumn() would refuse a memo anyway; greying the entries out shows it beforehand.
    m_actions.value(QStringLiteral("SortAsc"))->setEnabled(!memo);
    m_actions.value(QStringLiteral("SortDesc"))->setEnabled(!memo);
    m_actions.value(QStringLiteral("Fusszeile"))->setChecked(footerVisible());
    m_actions.value(QStringLiteral("Gruppieren"))->setEnabled(!m_groups.contains(m_hitColumn, Qt::CaseInsensitive));
    m_actions.value(QStringLiteral("Filtern"))->setChecked(filterRowVisible());
    m_actions.value(QStringLiteral("dxBarBrowserAlign"))->setText(m_enlarged ? QStringLiteral("Browser verkleinern")
                                                                              : QStringLiteral("Browser vergrößern"));
    const auto a = m_aligns.value(folded(m_hitColumn), {Align::Default, Align::Default});
    // Left, Right and Center must have the values 1 to 3; another number would find no action and
    // call through a null pointer. A column with default alignment has none of them checked.
    for (int i = 1; i <= 3; ++i) {
        m_actions.value(QStringLiteral("Head") + QString::number(i))->setChecked(int(a.first) == i);
        m_actions.value(QStringLiteral("Cell") + QString::number(i))->setChecked(int(a.second) == i);
    }
    const Summary s = summaryOf(m_hitColumn);
    // Relies on Average being the last Summary value and on the values running from 0 without a
    // gap.
    for (int i = 0; i <= int(Summary::Average); ++i)
        m_actions.value(QStringLiteral("Summary") + QString::number(i))->setChecked(int(s) == i);
}

void RecordGrid::popupHeaderMenu(const QString &field, const QPoint &globalPos)
{
    // Kept in a member because popup() returns at once: the chosen action runs later and reads the
    // column from here.
    m_hitColumn = field;
    updateHeaderMenu();
    m_headerMenu->popup(globalPos);
}

// Switches the panel between its own place and the whole area of its parent. m_enlarged tells
// which way to go, and the saved place is valid just while it is true.
void RecordGrid::toggleEnlarged()
{
    QWidget *panel = m_browserPanel;
    if (!panel || !panel->parentWidget())
        return;
    QWidget *parent = panel->parentWidget();
    if (!m_enlarged) {
        // Remember the place, then let the grid fill its parent: the other
        // children of the parent step aside.
        const QRect g = panel->geometry();
        // Stored as top, left, height, width and the parent's name. A panel at x 10, y 20, 300
        // wide and 200 high gives "20,10,200,300," and the name.
        m_savedPlace = QStringLiteral("%1,%2,%3,%4,%5").arg(g.top()).arg(g.left()).arg(g.height()).arg(g.width()).arg(parent->objectName());
        m_hiddenSiblings.clear();
        for (QWidget *w : parent->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            // Just the visible siblings are noted, so one that was hidden before stays hidden when
            // the panel shrinks back.
            if (w != panel && w->isVisible()) {
                m_hiddenSiblings.append({w, true});
                w->hide();
            }
        }
        panel->setGeometry(parent->rect());
        m_enlarged = true;
    } else {
        for (const auto &p : m_hiddenSiblings) {
            if (p.first)
                p.first->show();
        }
        m_hiddenSiblings.clear();
        const QStringList parts = m_savedPlace.split(u',');
        // setGeometry() wants left, top, width, height, hence the order 1, 0, 3, 2:
        // "20,10,200,300" gives back 10, 20, 300, 200. The first four parts are enough, so a comma
        // in the parent's name does no harm.
        if (parts.size() >= 4)
            panel->setGeometry(parts.at(1).toInt(), parts.at(0).toInt(), parts.at(3).toInt(), parts.at(2).toInt());
        m_enlarged = false;
        parent->update();
    }
}

// Brings the visible view in line with m_groups. Whoever changes m_groups or the source model has
// to call it, or the tree shows the old grouping.
void RecordGrid::selectionChanged()
{
    if (!m_groups.isEmpty()) {
        // The model gets its fields before the columns are arranged, since the tree's header takes
        // its sections from the model.
        m_groupModel->setGroupFields(m_groups);
        m_groupView->show();
        m_view->hide();
        m_groupBox->show();
        showGroupButtons();
        // The group column first, as wide as the indentation of every level
        // and the branch mark; then the grid's columns in the grid's order,
        // widths and visibility. A grouped column shows in its group rows.
        QHeaderView *to = m_groupView->header();
        if (to->visualIndex(0) != 0)
            to->moveSection(to->visualIndex(0), 0);
        // With an indentation of 20 and two levels this is 20 * 2 + 24 = 64 pixels.
        m_groupView->setColumnWidth(0, m_groupView->indentation() * int(m_groups.size()) + 24);
        GroupModel::mirrorColumns(m_view->horizontalHeader(), m_groupView,
                                  [this](int field) { return m_groups.contains(fieldOf(field), Qt::CaseInsensitive); });
    } else {
        // The group box is not hidden here: a user may have opened it empty to drop a column on
        // it. It then shows the hint.
        m_groupModel->setGroupFields({});
        m_groupView->hide();
        m_view->show();
        showGroupButtons();
    }
    updateFooter();
}

// Opens a memo in its own window and any other field in the search with the displayed text. The
// index is the proxy's, so its column is the field number.
void RecordGrid::doubleClicked(const QModelIndex &index)
{
    zk::db::RecordSet *rs = records();
    if (!index.isValid() || !rs || !rs->isOpen())
        return;
    const QString field = fieldOf(index.column());
    const int c = columnOf(field);
    if (c < 0)
        return;
    const zk::db::ColumnKind kind = rs->field(c).type.kind;
    if (kind == zk::db::ColumnKind::Memo) {
        if (m_hooks.openMemo)
            m_hooks.openMemo(field);
        return;
    }
    // A wide memo (binary) does nothing.
    if (kind == zk::db::ColumnKind::Blob)
        return;
    if (m_hooks.openSearch)
        m_hooks.openSearch(field, index.data().toString());
}

// Spanning is kept by the view per row and parent, so it has to be set for each new group row;
// data rows keep their columns.
void RecordGrid::spanGroupRows(const QModelIndex &parent, int first, int last)
{
    for (int row = first; row <= last; ++row) {
        if (m_groupModel->isGroupRow(m_groupModel->index(row, 0, parent)))
            m_groupView->setFirstColumnSpanned(row, parent, true);
    }
}

void RecordGrid::showGroupButtons()
{
    // The cast relies on the constructor having given the box a QHBoxLayout.
    auto *box = static_cast<QHBoxLayout *>(m_groupBox->layout());
    // All buttons are made anew from m_groups. They are deleted at once, so their places in the
    // layout are free before the new ones go in.
    for (QToolButton *b : m_groupBox->findChildren<QToolButton *>())
        delete b;
    m_groupHint->setText(m_groups.isEmpty() ? kGroupBoxText : QStringLiteral("Gruppiert nach:"));
    // Place 0 is the label and the stretch stands at the end, so two groups give label, first,
    // second, stretch.
    int at = 1;
    for (const QString &g : m_groups) {
        const int c = columnOf(g);
        const QString caption = c >= 0 ? m_view->model()->headerData(c, Qt::Horizontal).toString() : g;
        auto *b = new QToolButton(m_groupBox);
        b->setObjectName(QStringLiteral("Group_") + g);
        b->setText(caption + QStringLiteral("  ✕"));
        b->setToolTip(QStringLiteral("Gruppierung nach %1 aufheben").arg(caption));
        // Queued, because ungroupField() comes back to showGroupButtons() and deletes this very
        // button; called directly, that would happen while its click is still being handled.
        connect(b, &QToolButton::clicked, this, [this, g] { ungroupField(g); }, Qt::QueuedConnection);
        box->insertWidget(at++, b);
    }
}

// Takes one level out and keeps the order of the rest. A field that is not grouped changes
// nothing, so a late queued click does no harm.
void RecordGrid::ungroupField(const QString &field)
{
    if (m_groups.removeIf([&](const QString &g) { return g.compare(field, Qt::CaseInsensitive) == 0; }) == 0)
        return;
    if (m_groups.isEmpty())
        m_groupBox->hide();
    selectionChanged();
}

void RecordGrid::showColumnChooser()
{
    zk::db::RecordSet *rs = records();
    if (!rs || !m_view)
        return;
    // The dialog is built once and kept; its list is filled again on each call, because fields,
    // order and visibility may have changed since.
    if (!m_chooser) {
        m_chooser = new QDialog(m_view, Qt::Tool);
        m_chooser->setObjectName(QStringLiteral("ColumnChooser"));
        m_chooser->setWindowTitle(QStringLiteral("Spalten auswahl"));
        auto *layout = new QVBoxLayout(m_chooser);
        auto *list = new QListWidget(m_chooser);
        list->setObjectName(QStringLiteral("ColumnChooserList"));
        layout->addWidget(new QLabel(QStringLiteral("Angehakte Spalten werden angezeigt:"), m_chooser));
        layout->addWidget(list);
        connect(list, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
            const int c = item->data(Qt::UserRole).toInt();
            const bool hidden = item->checkState() != Qt::Checked;
            m_view->setColumnHidden(c, hidden);
            // Without grouping the tree may have fewer columns than the table view, so the column
            // is checked before it is hidden there too.
            if (GroupModel::columnOfField(c) < m_groupModel->columnCount())
                m_groupView->setColumnHidden(GroupModel::columnOfField(c), hidden);
        });
        m_chooser->resize(240, 360);
    }
    auto *list = m_chooser->findChild<QListWidget *>();
    // Filling must not reach the itemChanged slot: setData() comes before setCheckState(), so a
    // new item would count as unchecked and hide its column.
    const QSignalBlocker block(list);
    list->clear();
    QHeaderView *h = m_view->horizontalHeader();
    for (int visual = 0; visual < h->count(); ++visual) {
        const int c = h->logicalIndex(visual);
        if (c >= rs->fieldCount())
            continue;
        auto *item = new QListWidgetItem(m_view->model()->headerData(c, Qt::Horizontal).toString(), list);
        // The list follows the visual order, so the logical column is stored with the item; the
        // row number would name a different column once columns were moved.
        item->setData(Qt::UserRole, c);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(m_view->isColumnHidden(c) ? Qt::Unchecked : Qt::Checked);
    }
    m_chooser->show();
    m_chooser->raise();
}

// Watches the mouse and takes no event away: each path ends in the base class, so views and
// headers still handle their own clicks and moves.
bool RecordGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove && m_view && watched == m_view->viewport()) {
        // Above the grid's top edge: the group-by box comes.
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->position().y() < 0 && m_groupBox->isHidden())
            m_groupBox->show();
    }
    if (event->type() == QEvent::MouseButtonPress && m_view && watched == m_container.data()) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (m_groupBox->geometry().contains(me->position().toPoint()) && m_groupBox->isHidden())
            m_groupBox->show();
    }
    // A column header dragged onto the group-by box groups by that column.
    const bool mouse = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove
        || event->type() == QEvent::MouseButtonRelease;
    QHeaderView *header = nullptr;
    // The viewport's parent is the header itself, the table view's or the tree's. Both share the
    // drag handling below.
    if (mouse && watched && (watched == m_headerViewports.first.data() || watched == m_headerViewports.second.data()))
        header = qobject_cast<QHeaderView *>(static_cast<QWidget *>(watched)->parentWidget());
    if (header) {
        auto *me = static_cast<QMouseEvent *>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // Just the left button starts a drag; -1 marks that none is running. The visual place
            // is noted now, before the header begins to move the section along with the mouse.
            m_dragSection = me->button() == Qt::LeftButton ? header->logicalIndexAt(me->position().toPoint()) : -1;
            m_dragVisual = m_dragSection >= 0 ? header->visualIndex(m_dragSection) : -1;
            break;
        case QEvent::MouseMove:
            // Dragging a header upwards brings the box out, so there is something to drop the
            // column on.
            if (m_dragSection >= 0 && me->position().y() < 0 && m_groupBox->isHidden())
                m_groupBox->show();
            break;
        case QEvent::MouseButtonRelease:
            if (m_dragSection >= 0) {
                const int section = m_dragSection;
                const int visual = m_dragVisual;
                m_dragSection = -1;
                const QPoint global = me->globalPosition().toPoint();
                // The event's position belongs to the header's viewport, so the test goes through
                // global coordinates. A release elsewhere is an ordinary move or click.
                if (m_groupBox->isVisible() && m_groupBox->rect().contains(m_groupBox->mapFromGlobal(global))) {
                    const QString field =
                        header == m_groupView->header() ? fieldOf(GroupModel::fieldColumn(section)) : fieldOf(section);
                    // The header's own move ends first; the column keeps its place.
                    QTimer::singleShot(0, this, [this, header, section, visual, field] {
                        // A column that started at place 3 and was dragged to 1 is moved back from
                        // 1 to 3. This precedes groupBy(), which copies the table view's column
                        // order to the tree.
                        if (header->visualIndex(section) != visual && visual >= 0)
                            header->moveSection(header->visualIndex(section), visual);
                        groupBy(field);
                    });
                }
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zk::masks::gridview
