#include "masks/gridview/DetailGridView.h"

#include "masks/grid/DetailQuery.h"
#include "masks/gridview/DetailGrid.h"
#include "masks/gridview/FooterBar.h"
#include "platform/db/RecordSet.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QStyledItemDelegate>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QScrollBar>
#include <QToolButton>

namespace zk::masks::gridview {

namespace {

struct NavigatorCommand
{
    const char *name;
    const char *hint; // the main window's command's hint
    const char *icon; // the main window's icon of that command
    void (DetailGridView::*run)();
};

const NavigatorCommand kCommands[] = {
    {"First", "Ersten Datensatz", "go-first", &DetailGridView::first},
    {"Prior", "Vorheriger Datensatz", "go-previous", &DetailGridView::prior},
    {"Next", "Nächster Datensatz", "go-next", &DetailGridView::next},
    {"Last", "Letzten Datensatz", "go-last", &DetailGridView::last},
    {"Insert", "Datensatz Einfügen", "list-add", &DetailGridView::insertRecord},
    {"Delete", "Datensatz Löschen", "edit-delete", &DetailGridView::deleteRecord},
    {"Edit", "Datensatz Bearbeiten", "document-edit", &DetailGridView::editRecord},
    {"Post", "Datensatz Übernehmen", "document-save", &DetailGridView::postRecord},
    {"Cancel", "Eingabe Abbrechen", "dialog-cancel", &DetailGridView::cancelRecord},
    {"Refresh", "Aktualisieren", "view-refresh", &DetailGridView::refreshRecords},
};

// The editors of the grid's cells: a combo box with its items for a
// combo-box column, else the usual one.
class DetailCellDelegate : public QStyledItemDelegate
{
public:
    explicit DetailCellDelegate(DetailGridView *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QStringList items = m_grid->comboItems(index.column());
        if (items.isEmpty())
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto *combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->addItems(items);
        return combo;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            combo->setCurrentText(index.data(Qt::EditRole).toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            model->setData(index, combo->currentText());
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    DetailGridView *m_grid;
};

} // namespace

DetailGridView::DetailGridView(QWidget *parent)
    : QTableView(parent)
{
    setItemDelegate(new DetailCellDelegate(this));
}

void DetailGridView::setComboItems(int column, const QStringList &items)
{
    if (items.isEmpty())
        m_comboItems.remove(column);
    else
        m_comboItems.insert(column, items);
}

void DetailGridView::setDetailModel(DetailGridModel *model)
{
    m_model = model;
    setModel(model);
    connect(model, &QAbstractItemModel::modelReset, this, [this] { rowsChanged(); });
    connect(model, &QAbstractItemModel::dataChanged, this, [this] { updateFooter(); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { updatePanel(); });
    rowsChanged();
}

// --- navigator ----------------------------------------------------------------------

void DetailGridView::setNavigatorVisible(bool on)
{
    if (on && !m_navigator) {
        m_navigator = new QWidget(this);
        m_navigator->setObjectName(QStringLiteral("Navigator"));
        m_navigator->setAutoFillBackground(true);
        auto *row = new QHBoxLayout(m_navigator);
        row->setContentsMargins(2, 1, 2, 1);
        row->setSpacing(1);
        for (const NavigatorCommand &c : kCommands) {
            auto *b = new QToolButton(m_navigator);
            b->setObjectName(QStringLiteral("Navigator") + QLatin1String(c.name));
            b->setIcon(QIcon::fromTheme(QLatin1String(c.icon)));
            if (b->icon().isNull())
                b->setText(QString::fromUtf8(c.hint).left(1));
            b->setToolTip(QString::fromUtf8(c.hint));
            b->setAutoRaise(true);
            b->setIconSize(QSize(16, 16));
            b->setFocusPolicy(Qt::NoFocus);
            connect(b, &QToolButton::clicked, this, c.run);
            row->addWidget(b);
            m_buttons.insert(QLatin1String(c.name), b);
        }
        m_panel = new QLabel(m_navigator);
        m_panel->setObjectName(QStringLiteral("RecordPanel"));
        m_panel->setContentsMargins(6, 0, 6, 0);
        row->addWidget(m_panel);
        row->addStretch();
    }
    if (m_navigator)
        m_navigator->setVisible(on);
    updatePanel();
    updateGeometries();
}

bool DetailGridView::navigatorVisible() const { return m_navigator && !m_navigator->isHidden(); }

QToolButton *DetailGridView::navigatorButton(const QString &command) const { return m_buttons.value(command); }

QString DetailGridView::recordPanelText() const { return m_panel ? m_panel->text() : QString(); }

void DetailGridView::updatePanel()
{
    if (!m_panel || !m_model)
        return;
    const int count = m_model->recordCount();
    const int current = currentIndex().isValid() ? m_model->recordRow(currentIndex().row()) : -1;
    m_panel->setText(QStringLiteral("%1 von %2").arg(current >= 0 ? current + 1 : 0).arg(count));
    const bool editable = m_model->flags(m_model->index(qMax(0, current), 0)) & Qt::ItemIsEnabled;
    m_buttons.value(QStringLiteral("First"))->setEnabled(count > 0 && current != 0);
    m_buttons.value(QStringLiteral("Prior"))->setEnabled(current > 0);
    m_buttons.value(QStringLiteral("Next"))->setEnabled(current + 1 < count);
    m_buttons.value(QStringLiteral("Last"))->setEnabled(count > 0 && current != count - 1);
    m_buttons.value(QStringLiteral("Delete"))->setEnabled(current >= 0);
    m_buttons.value(QStringLiteral("Edit"))->setEnabled(current >= 0 && editable);
}

void DetailGridView::goTo(int recordRow)
{
    if (!m_model || m_model->recordCount() == 0)
        return;
    const int r = qBound(0, recordRow, m_model->recordCount() - 1);
    const int column = currentIndex().isValid() ? currentIndex().column() : horizontalHeader()->logicalIndex(0);
    setCurrentIndex(m_model->index(m_model->viewRow(r), qMax(0, column)));
}

static int currentRecord(const DetailGridView *view, const DetailGridModel *model)
{
    return view->currentIndex().isValid() ? model->recordRow(view->currentIndex().row()) : -1;
}

void DetailGridView::first() { goTo(0); }
void DetailGridView::prior() { goTo(currentRecord(this, m_model) - 1); }
void DetailGridView::next() { goTo(currentRecord(this, m_model) + 1); }
void DetailGridView::last() { goTo(m_model ? m_model->recordCount() - 1 : 0); }

void DetailGridView::insertRecord()
{
    if (!m_model)
        return;
    const int row = m_model->appendRow();
    if (row >= 0)
        setCurrentIndex(m_model->index(row, currentIndex().isValid() ? currentIndex().column() : 0));
}

void DetailGridView::deleteRecord()
{
    if (!m_model)
        return;
    const int row = currentRecord(this, m_model);
    if (row < 0 || !confirm || !confirm(QStringLiteral("Datensatz löschen?")))
        return;
    if (m_model->removeRow(m_model->viewRow(row)))
        goTo(row);
}

void DetailGridView::editRecord()
{
    if (currentIndex().isValid())
        edit(currentIndex());
}

void DetailGridView::postRecord()
{
    if (QWidget *editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void DetailGridView::cancelRecord()
{
    if (QWidget *editor = indexWidget(currentIndex()))
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void DetailGridView::refreshRecords()
{
    if (!m_model)
        return;
    const int row = currentRecord(this, m_model);
    m_model->refresh();
    goTo(row);
}

void DetailGridView::rowsChanged()
{
    // The rows of another master record: the first one is the focused one.
    if (!currentIndex().isValid() && m_model && m_model->recordCount() > 0)
        goTo(0);
    updatePanel();
    updateFooter();
}

// --- footer ---------------------------------------------------------------------------

void DetailGridView::setFooterVisible(bool on)
{
    if (on && !m_footer)
        m_footer = new FooterBar(this, nullptr, this);
    if (m_footer)
        m_footer->setVisible(on);
    updateFooter();
    updateGeometries();
}

bool DetailGridView::footerVisible() const { return m_footer && !m_footer->isHidden(); }

void DetailGridView::setSummaries(const QHash<QString, zk::masks::grid::Summary> &summaries)
{
    m_summaries = summaries;
    updateFooter();
}

QStringList DetailGridView::footerTexts() const
{
    QStringList out;
    if (!footerVisible())
        return out;
    for (auto it = m_footer->texts.cbegin(); it != m_footer->texts.cend(); ++it)
        out << it.value();
    out.sort();
    return out;
}

void DetailGridView::updateFooter()
{
    if (!footerVisible() || !m_model)
        return;
    zk::db::RecordSet &rs = m_model->query()->records();
    m_footer->texts = summaryTexts(rs, m_summaries);
    // Without a summary the footer counts the rows under the first visible column.
    if (m_footer->texts.isEmpty() && rs.isOpen()) {
        for (int visual = 0; visual < horizontalHeader()->count(); ++visual) {
            const int logical = horizontalHeader()->logicalIndex(visual);
            if (!isColumnHidden(logical)) {
                m_footer->texts.insert(logical, QStringLiteral("Anzahl: %1").arg(m_model->recordCount()));
                break;
            }
        }
    }
    m_footer->update();
}

// --- geometry -------------------------------------------------------------------------

void DetailGridView::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    if (onFirstShow)
        std::exchange(onFirstShow, nullptr)();
}

int DetailGridView::barsHeight() const
{
    int h = 0;
    if (footerVisible())
        h += m_footer->height();
    if (navigatorVisible())
        h += m_navigator->sizeHint().height();
    return h;
}

void DetailGridView::updateGeometries()
{
    QTableView::updateGeometries();
    // The footer and the navigator lie under the rows, inside the grid.
    const QMargins m = viewportMargins();
    const int bottom = barsHeight();
    if (m.bottom() != bottom)
        setViewportMargins(m.left(), m.top(), m.right(), bottom);
    placeBars();
}

void DetailGridView::placeBars()
{
    const QRect area = viewport()->geometry();
    const int left = frameWidth();
    const int width = this->width() - 2 * frameWidth();
    int y = area.bottom() + 1;
    if (footerVisible()) {
        m_footer->setGeometry(left, y, width, m_footer->height());
        m_footer->raise();
        y += m_footer->height();
    }
    if (navigatorVisible()) {
        m_navigator->setGeometry(left, y, width, m_navigator->sizeHint().height());
        m_navigator->raise();
    }
}

} // namespace zk::masks::gridview
