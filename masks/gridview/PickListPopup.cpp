/*
 * Shows a lookup list in a popup under a field, as a plain table or grouped tree, and reports the
 * chosen row. Opening sets a condition from the field's value, applyFilters joins it with the
 * search text into one view filter on the query, and both views are refreshed from that. A choice
 * calls chosen and then hides the popup, which drops the filter again. The table stays the master
 * for column order, width and visibility even while the tree covers it. Grouping columns must
 * exist in the query's records when they are set.
 */
#include "masks/gridview/PickListPopup.h"

#include "masks/grid/DetailQuery.h"
#include "masks/grid/GridFilter.h"
#include "masks/grid/GridSort.h"
#include "masks/gridview/DetailGrid.h"
#include "masks/gridview/GroupModel.h"
#include "platform/db/Connection.h"
#include "platform/db/RecordSet.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace zk::masks::gridview {

PickListPopup::PickListPopup(DetailGridModel *model, QWidget *parent, QTableView *grid)
    : QFrame(parent, Qt::Popup)
    , m_model(model)
{
    setObjectName(QStringLiteral("PickListPopup"));
    setFrameShape(QFrame::Box);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    m_filterBar = new QWidget(this);
    m_filterBar->setObjectName(QStringLiteral("PickListFilter"));
    auto *bar = new QHBoxLayout(m_filterBar);
    bar->setContentsMargins(4, 1, 1, 1);
    m_filterLabel = new QLabel(m_filterBar);
    auto *clear = new QToolButton(m_filterBar);
    clear->setObjectName(QStringLiteral("PickListFilterClear"));
    clear->setText(QStringLiteral("✕"));
    clear->setToolTip(QStringLiteral("Filter aufheben"));
    clear->setAutoRaise(true);
    connect(clear, &QToolButton::clicked, this, [this] { clearFilter(); });
    bar->addWidget(m_filterLabel, 1);
    bar->addWidget(clear);
    m_filterBar->hide();
    if (grid) {
        // A grid passed in comes with its own setup and is taken over: as a child of the popup it
        // is also deleted with it.
        m_view = grid;
        m_view->setParent(this);
    } else {
        m_view = new QTableView(this);
        m_view->setObjectName(QStringLiteral("PickListGrid"));
        m_view->setModel(model);
        m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_view->horizontalHeader()->setSectionsMovable(false);
    }
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setAlternatingRowColors(true);
    m_view->setTextElideMode(Qt::ElideRight);
    m_view->verticalHeader()->setDefaultSectionSize(18);
    m_view->verticalHeader()->setFixedWidth(18);
    // The three handlers below test m_chooseOnClick when the signal comes, so the mode may change
    // after construction.
    connect(m_view, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) {
        if (m_chooseOnClick)
            choose(i);
    });
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
        // In double click mode the callback gets the cell first; if it returns true, it has dealt
        // with the click and no row is chosen.
        if (!m_chooseOnClick && !(cellDoubleClicked && cellDoubleClicked(i)))
            choose(i);
    });
    // Covers the Enter key. It is ignored in double click mode, where Qt on many platforms also
    // sends it for the double click and the row would be chosen twice.
    connect(m_view, &QAbstractItemView::activated, this, [this](const QModelIndex &i) {
        if (m_chooseOnClick)
            choose(i);
    });
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("FindPanel"));
    m_find->setPlaceholderText(QStringLiteral("Suchen..."));
    m_find->setClearButtonEnabled(true);
    m_find->hide();
    connect(m_find, &QLineEdit::textChanged, this, [this](const QString &text) { find(text); });
    column->addWidget(m_filterBar);
    column->addWidget(m_view, 1);
    column->addWidget(m_find);
}

// Whether the panel is shown also decides, at the next opening, the popup's height and which
// widget gets the focus.
void PickListPopup::setFindPanel(bool on) { m_find->setVisible(on); }

void PickListPopup::setGroupFields(const QStringList &fields)
{
    zk::masks::grid::DetailQuery *query = m_model->query();
    QStringList present;
    for (const QString &f : fields) {
        const int i = query->records().fieldIndex(f);
        // Unknown fields are dropped and the record set's own spelling is kept, so a field given
        // twice in different case makes just one level if fieldIndex finds both.
        if (i >= 0 && !present.contains(query->records().field(i).name))
            present << query->records().field(i).name;
    }
    // The grouping is fixed by the first call that has a usable field; later calls change nothing.
    if (present.isEmpty() || m_groupView)
        return;
    // The model asks for the records of the same query as the table, so the view filter set there
    // applies to the groups as well.
    m_groups = new GroupModel([query] { return &query->records(); }, this);
    m_groupView = new QTreeView(this);
    m_groupView->setObjectName(QStringLiteral("PickListGroups"));
    m_groupView->setModel(m_groups);
    m_groupView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_groupView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_groupView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_groupView->setAlternatingRowColors(true);
    m_groupView->setTextElideMode(Qt::ElideRight);
    m_groupView->setUniformRowHeights(true);
    m_groupView->setIndentation(14);
    m_groupView->header()->setSectionsMovable(false);
    m_groupView->header()->setStretchLastSection(false);
    // Group rows show their caption across the row; the group column is as
    // wide as the indentation of every level and the branch mark.
    const auto span = [this](const QModelIndex &parent, int first, int last) {
        for (int row = first; row <= last; ++row) {
            if (m_groups->isGroupRow(m_groups->index(row, 0, parent)))
                m_groupView->setFirstColumnSpanned(row, parent, true);
        }
    };
    connect(m_groups, &QAbstractItemModel::rowsInserted, this, span);
    // Connected before setGroupFields, whose reset brings the first level. The view's own handling
    // was connected by setModel and runs first, so the spans are set after the view has cleared
    // its old state.
    connect(m_groups, &QAbstractItemModel::modelReset, this, [this, span] { span({}, 0, m_groups->rowCount() - 1); });
    m_groups->setGroupFields(present);
    // Two levels give 14 * 2 + 24 = 52 pixels.
    m_groupView->setColumnWidth(0, m_groupView->indentation() * int(present.size()) + 24);
    for (const QString &f : present)
        m_groupView->setColumnHidden(GroupModel::columnOfField(query->records().fieldIndex(f)), true);
    mirrorColumns();
    // Widths the user gives the grouped view are the plain grid's too, which
    // is what the mask stores at close.
    connect(m_groupView->header(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (section > 0)
            m_view->setColumnWidth(section - 1, size);
    });
    // A click on a row chooses it; group rows open by their arrow or a double click.
    connect(m_groupView, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) {
        if (!m_groups->isGroupRow(i))
            chooseGrouped(i);
    });
    connect(m_groupView, &QAbstractItemView::activated, this, [this](const QModelIndex &i) {
        if (!m_groups->isGroupRow(i))
            chooseGrouped(i);
    });
    // The cast holds because the constructor installs this layout. The tree goes in at the grid's
    // place, and the grid is hidden but kept for its column settings.
    auto *column = static_cast<QVBoxLayout *>(layout());
    column->insertWidget(column->indexOf(m_view), m_groupView, 1);
    m_view->hide();
}

void PickListPopup::arrangeColumns(const zk::masks::grid::GridLayout &layout, const QStringList &fields)
{
    // The table must be arranged first, as the tree copies its columns from it.
    applyColumns(m_view, layout, fields);
    mirrorColumns();
}

// The grouped view takes the plain grid's arrangement behind its group
// column; grouping columns stay hidden.
void PickListPopup::mirrorColumns()
{
    if (!m_groupView)
        return;
    const QStringList grouped = m_groups->groupFields();
    const zk::db::RecordSet &rs = m_model->query()->records();
    // The comparison ignores case, and a grouping column is hidden in the tree even where the
    // table shows it.
    GroupModel::mirrorColumns(m_view->horizontalHeader(), m_groupView, [&](int field) {
        return grouped.contains(rs.field(field).name, Qt::CaseInsensitive);
    });
}

void PickListPopup::hideField(int field)
{
    // Hiding it in the table also takes the field out of the text search, which skips hidden
    // columns.
    m_view->setColumnHidden(field, true);
    if (m_groupView)
        m_groupView->setColumnHidden(GroupModel::columnOfField(field), true);
}

void PickListPopup::expandGroups(const QModelIndex &parent)
{
    for (int r = 0; r < m_groups->rowCount(parent); ++r) {
        const QModelIndex i = m_groups->index(r, 0, parent);
        if (!m_groups->isGroupRow(i))
            continue;
        // The children must be there before the branch is expanded and before the recursion counts
        // them. Data rows were skipped above, so it ends at the deepest groups, having read every
        // one on the way.
        if (m_groups->canFetchMore(i))
            m_groups->fetchMore(i);
        m_groupView->setExpanded(i, true);
        expandGroups(i);
    }
}

void PickListPopup::open(QWidget *anchor, const QString &keyField, const QString &value, const QSize &rowsSize)
{
    // Every opening starts without filters.
    m_keyCondition.clear();
    m_keyValue.clear();
    m_findText.clear();
    {
        // Clearing the field would otherwise call find() and run the filter once more than the
        // single call below.
        const QSignalBlocker block(m_find);
        m_find->clear();
    }
    zk::db::RecordSet &rs = m_model->query()->records();
    const int key = rs.fieldIndex(keyField);
    if (key >= 0 && !value.trimmed().isEmpty()) {
        // A value that does not parse as the key column's type sets no condition, and the list
        // opens unfiltered instead of empty.
        if (const std::optional<QVariant> typed = zk::masks::grid::parseFilterText(rs.field(key).type.kind, value)) {
            m_keyCondition = zk::masks::grid::sqlName(rs.connection().dialect(), rs.field(key).name) + QStringLiteral(" = ?");
            m_keyValue = *typed;
            m_filterLabel->setText(QStringLiteral("%1 = %2").arg(rs.field(key).name, value));
        }
    }
    if (m_filtering)
        applyFilters();
    // Before show() no child counts as visible, so isHidden() is asked, which reports only an
    // explicit hide. The filter bar's height is always added, so the popup is equally high with or
    // without it.
    const int bars = (m_find->isHidden() ? 0 : m_find->sizeHint().height()) + m_filterBar->sizeHint().height();
    resize(qMax(rowsSize.width(), anchor->width()), rowsSize.height() + bars);
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height()));
    if (const QScreen *screen = anchor->screen()) {
        // Above the field when there is no room under it.
        if (at.y() + height() > screen->availableGeometry().bottom())
            at.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - height());
    }
    move(at);
    show();
    if (m_groupView) {
        if (m_groups->rowCount() > 0)
            m_groupView->setCurrentIndex(m_groups->index(0, 0));
    } else if (m_model->rowCount() > 0) {
        // An unknown key field gives -1, which becomes the first column.
        m_view->setCurrentIndex(m_model->index(0, qMax(0, key)));
    }
    // After show() visibility is real, so isVisible() can be asked here.
    if (m_find->isVisible())
        m_find->setFocus();
    else if (m_groupView)
        m_groupView->setFocus();
    else
        m_view->setFocus();
}

// The label keeps its text from an earlier opening, so the condition decides whether a filter
// applies.
QString PickListPopup::filterText() const { return m_keyCondition.isEmpty() ? QString() : m_filterLabel->text(); }

void PickListPopup::clearFilter()
{
    if (!m_filtering)
        return;
    // Only the field's condition goes; a search text stays in force.
    m_keyCondition.clear();
    m_keyValue.clear();
    applyFilters();
}

void PickListPopup::find(const QString &text)
{
    if (!m_filtering)
        return;
    // Blanks alone count as no search and bring all rows back.
    m_findText = text.trimmed();
    applyFilters();
}

bool PickListPopup::applyFilters()
{
    zk::db::RecordSet &rs = m_model->query()->records();
    const zk::db::Dialect &d = rs.connection().dialect();
    QStringList parts;
    QVariantList values;
    if (!m_keyCondition.isEmpty()) {
        // Each part is added together with its values, so the bound values stay in the order of
        // their question marks.
        parts << m_keyCondition;
        values << m_keyValue;
    }
    if (!m_findText.isEmpty()) {
        // The text anywhere in one of the visible text columns, whatever its case.
        QStringList any;
        QString pattern = m_findText;
        // "!" escapes the wildcards: the condition guard refuses a backslash before a quote.
        pattern.replace(u'!', QStringLiteral("!!")).replace(u'%', QStringLiteral("!%")).replace(u'_', QStringLiteral("!_"));
        for (int c = 0; c < rs.fieldCount(); ++c) {
            const zk::db::ColumnKind kind = rs.field(c).type.kind;
            // The table is asked even when the tree is showing, since it holds the visibility of
            // every field.
            if (m_view->isColumnHidden(c) || (kind != zk::db::ColumnKind::String && kind != zk::db::ColumnKind::Memo))
                continue;
            any << d.caseInsensitiveLike(zk::masks::grid::sqlName(d, rs.field(c).name)) + QStringLiteral(" ESCAPE '!'");
            // The same pattern is bound again for each column's condition.
            values << u'%' + pattern + u'%';
        }
        // Without a text column to search, nothing can match, so the condition is false for all
        // rows. The brackets keep the OR list apart from the key condition joined by AND.
        parts << (any.isEmpty() ? QStringLiteral("1 = 0") : u'(' + any.join(QStringLiteral(" OR ")) + u')');
    }
    m_filterBar->setVisible(!m_keyCondition.isEmpty());
    const bool ok = m_model->query()->setViewFilter(parts.join(QStringLiteral(" AND ")), values);
    // Runs after a failed filter as well, so the table shows whatever state the query is now in.
    m_model->reset();
    if (m_groups) {
        // Must follow setViewFilter, as the groups are counted through the same record set.
        m_groups->reload();
        // The row of the field's value shows at once.
        if (!m_keyCondition.isEmpty())
            expandGroups(QModelIndex());
    }
    return ok;
}

void PickListPopup::choose(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // The row is read while the filters that showed it still hold.
    if (chosen)
        chosen(index.row());
    // Hiding must come after chosen: hideEvent drops the filter and resets the model, after which
    // the row number could mean another record.
    hide();
}

void PickListPopup::chooseGrouped(const QModelIndex &index)
{
    const std::optional<qint64> key = m_groups->keyOf(index);
    zk::db::RecordSet &rs = m_model->query()->records();
    // The tree's row number counts within its group's own record set, so the record is looked up
    // by key in the shared one, and its current row is then turned into the row number that chosen
    // expects. If the key is not found, the popup stays open.
    if (!key || !rs.locate(*key))
        return;
    if (chosen)
        chosen(m_model->viewRow(rs.currentRow()));
    hide();
}

void PickListPopup::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // Called before the filter is dropped, so the callback still sees the filtered list.
    if (closed)
        closed();
    // The lookup query is shared with the other lookup-list fields of the table.
    zk::masks::grid::DetailQuery *query = m_model->query();
    if (m_filtering && !query->viewFilter().isEmpty()) {
        // A filter left behind would narrow the other fields' lists as well. The popup's own key
        // condition and search text remain until the next open() clears them.
        query->setViewFilter(QString());
        m_model->reset();
        if (m_groups)
            m_groups->reload();
    }
}

} // namespace zk::masks::gridview
