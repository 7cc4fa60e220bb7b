/*
 * Shows scratch rows in an editable, searchable grid next to a part panel and writes them out
 * through the export object on OK. The shared base puts a filter proxy between ScratchModel and
 * the view, so a view index has to be mapped to a model row before the model is read or written.
 * The derived constructors add row colours and cell editors, load the model, then make the first
 * row current and fill the panel. Their OK handlers check the rows first: a refusal keeps the
 * dialog open, while a write error is shown and the dialog still closes with accept().
 */
#include "manufacturing/boostexport/BoostDialogs.h"

#include "manufacturing/boostexport/BoostDatabase.h"
#include "manufacturing/boostexport/BoostExport.h"
#include "manufacturing/boostexport/BoostPanel.h"
#include "manufacturing/camexport/ScratchModel.h"
#include "platform/db/Connection.h"
#include "platform/text/German.h"
#include "platform/ui/Dialogs.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace zk::boost {

namespace {

// A cell editor made, filled and read by the dialog's own functions.
class CellDelegate : public QStyledItemDelegate
{
public:
    using Make = std::function<QWidget *(QWidget *parent, const QModelIndex &index)>;
    using Fill = std::function<void(QWidget *editor, const QModelIndex &index)>;
    using Take = std::function<void(QWidget *editor, const QModelIndex &index)>;

    CellDelegate(Make make, Fill fill, Take take, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_make(std::move(make))
        , m_fill(std::move(fill))
        , m_take(std::move(take))
    {
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        return m_make(parent, index);
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override { m_fill(editor, index); }
    // The model argument is ignored: it is the grid's filter proxy, while the take functions write
    // to the ScratchModel by source row, so that an edit can run the dialog's own logic as well.
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        m_take(editor, index);
    }

private:
    Make m_make;
    Fill m_fill;
    Take m_take;
};

} // namespace

// --- shared ---------------------------------------------------------------------------------

BoostReviewDialog::BoostReviewDialog(BoostEnv &env, zk::cam::ScratchTable &table, const BoostTableSpec &spec,
                                     bool pngBeside, QWidget *parent)
    : QDialog(parent)
    , m_env(env)
    , m_spec(spec)
    , m_model(new zk::cam::ScratchModel(table, spec.gridColumns(), this))
    , m_pngBeside(pngBeside)
{
    zk::cam::ScratchModel *model = m_model;
    resize(1300, 700);
    auto *v = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    NewBtn = new QPushButton(QStringLiteral("Neuer Eintrag"));
    DeleteBtn = new QPushButton(QStringLiteral("Löschen"));
    SearchEdit = new QLineEdit;
    SearchEdit->setPlaceholderText(QStringLiteral("Suchen..."));
    SearchEdit->setClearButtonEnabled(true);
    bar->addWidget(NewBtn);
    bar->addWidget(DeleteBtn);
    bar->addStretch();
    bar->addWidget(SearchEdit, 1);
    v->addLayout(bar);

    auto *split = new QSplitter;
    cxDBGridPart = new QTableView;
    cxDBGridPart->setObjectName(QStringLiteral("cxDBGridPart"));
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(model);
    // Column -1 makes the search look at every column, so a row stays visible when one of its
    // cells contains the text.
    m_proxy->setFilterKeyColumn(-1);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    cxDBGridPart->setModel(m_proxy);
    // Cells are selected rather than whole rows; selectedRows() reduces them to rows where a
    // command works by row.
    cxDBGridPart->setSelectionBehavior(QAbstractItemView::SelectItems);
    cxDBGridPart->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Double click is left out of the edit triggers because both derived dialogs use it for
    // commands of their own.
    cxDBGridPart->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                                  | QAbstractItemView::SelectedClicked);
    cxDBGridPart->verticalHeader()->setDefaultSectionSize(22);
    split->addWidget(cxDBGridPart);
    plBoost = new BoostPanel;
    split->addWidget(plBoost);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    v->addWidget(split, 1);
    // The panel only while Boost's database answers.
    plBoost->setVisible(env.boost && env.boost->isOpen());
    zk::cam::followMarks(*cxDBGridPart, *m_model);

    auto *buttons = new QHBoxLayout;
    OkBtn = new QPushButton(QStringLiteral("OK"));
    CancelBtn = new QPushButton(QStringLiteral("Abbruch"));
    OkBtn->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    v->addLayout(buttons);

    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // The search text is matched literally, so characters such as "." or "*" have no pattern
    // meaning.
    connect(SearchEdit, &QLineEdit::textChanged, m_proxy, &QSortFilterProxyModel::setFilterFixedString);
    connect(NewBtn, &QPushButton::clicked, this, [this] {
        // A negative result means that no row was added, and the current cell then stays where it
        // is.
        const int row = m_model->appendRow(m_spec.newRow());
        if (row >= 0)
            setCurrentRow(row);
    });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] {
        QList<int> rows = selectedRows();
        // Rows are removed from the highest number down, since each removal shifts the rows below
        // it. With rows 2 and 5 selected, 5 goes first and 2 still names the right row; the other
        // way round, the old row 5 would have moved to 4.
        std::sort(rows.begin(), rows.end(), std::greater<int>());
        for (int r : rows)
            m_model->removeRows(r, 1);
    });
    connect(m_model, &zk::cam::ScratchModel::failed, this, &BoostReviewDialog::showError);
    // The panel follows the current row, not the cell, so moving sideways within a row does not
    // query Boost's database again.
    connect(cxDBGridPart->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!fAufbau)
            showCurrentPart();
    });
}

int BoostReviewDialog::sourceRow(const QModelIndex &gridIndex) const
{
    return m_proxy->mapToSource(gridIndex).row();
}

int BoostReviewDialog::currentRow() const
{
    const QModelIndex i = cxDBGridPart->currentIndex();
    return i.isValid() ? m_proxy->mapToSource(i).row() : -1;
}

// Several selected cells of one row count once, and without a selection the current row stands in.
// The result is ascending by model row: cells in rows 4, 4 and 2 give 2, 4.
QList<int> BoostReviewDialog::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &i : cxDBGridPart->selectionModel()->selectedIndexes()) {
        const int r = m_proxy->mapToSource(i).row();
        if (!rows.contains(r))
            rows << r;
    }
    if (rows.isEmpty() && currentRow() >= 0)
        rows << currentRow();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Takes a model row and makes its first column current. A row hidden by the search line maps to an
// invalid index, which leaves the grid without a current cell; refuseMarkedRow() clears the search
// for that reason.
void BoostReviewDialog::setCurrentRow(int row)
{
    const QModelIndex i = m_proxy->mapFromSource(m_model->index(row, 0));
    cxDBGridPart->setCurrentIndex(i);
    cxDBGridPart->scrollTo(i);
}

void BoostReviewDialog::fitColumns()
{
    cxDBGridPart->resizeColumnsToContents();
    // Text columns keep room for what the user types.
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (m_model->gridColumns().at(c).editor == zk::cam::GridColumn::Editor::Text)
            cxDBGridPart->setColumnWidth(c, std::max(cxDBGridPart->columnWidth(c), 90));
}

void BoostReviewDialog::showCurrentPart()
{
    // During construction the dialog is not shown yet and isVisible() is false even for a panel
    // that will appear, so the open connection is what lets the first part through. Later, a
    // visible panel whose connection has closed passes this test and is cleared below.
    if (!plBoost->isVisible() && !(m_env.boost && m_env.boost->isOpen()))
        return;
    const int row = currentRow();
    if (row < 0 || !m_env.boost || !m_env.boost->isOpen()) {
        plBoost->clear();
        return;
    }
    // Each call queries Boost afresh. A part that Boost does not have arrives as nullopt, and
    // showArticle() is still called with it.
    plBoost->showArticle(m_env.boost->article(cellText(m_model->value(row, QStringLiteral("PartNo")))),
                         m_env.settings.partsServerFolder, m_pngBeside);
}

void BoostReviewDialog::showError(const QString &text)
{
    zk::ui::error(this, text);
}

bool BoostReviewDialog::refuseMarkedRow()
{
    // Rows that are not active are left out of the check, so a marked value in one of them does
    // not hold up OK.
    const auto active = [this](int row) { return m_model->value(row, QStringLiteral("Active")).toBool(); };
    const zk::cam::MarkedValue marked = m_model->firstMarked(active);
    // The search is cleared only when it hides the offending row, which must be visible in the
    // grid before refuseMarked() can show it. In other cases the user's filter stays.
    if (marked.row >= 0 && !m_proxy->mapFromSource(m_model->index(marked.row, 0)).isValid())
        SearchEdit->clear();
    return zk::cam::refuseMarked(this, *cxDBGridPart, *m_model, active);
}

// --- parts ----------------------------------------------------------------------------------

TfrmBoostPart::TfrmBoostPart(BoostEnv &env, BoostPartsExport &work, QWidget *parent)
    : BoostReviewDialog(env, work.parts(), work.partsSpec(), false, parent)
    , m_work(work)
{
    setObjectName(QStringLiteral("frmBoostPart"));
    setWindowTitle(QStringLiteral("Boost Teile"));
    // Red marks a part whose version differs from the one Boost has. The comparison is on the cell
    // texts, so "1" and "01" count as different.
    model()->setRowColors([](const zk::cam::ScratchModel &m, int row) {
        const bool changed = cellText(m.value(row, QStringLiteral("Version"))) != cellText(m.value(row, QStringLiteral("BoostVersion")));
        return changed ? QColor(Qt::red) : QColor(Qt::black);
    });
    model()->reload();
    const int extColumn = model()->gridColumn(QStringLiteral("FileExt"));
    // The extensions are looked up by the row's key, because the view index belongs to the proxy
    // and its row number changes with the filter.
    auto choices = [this](const QModelIndex &index) { return m_work.extensionsOf(model()->key(sourceRow(index))); };
    // "Ext.": the part's own drawing extensions to choose from.
    grid()->setItemDelegateForColumn(
        extColumn,
        new CellDelegate(
            [choices](QWidget *parent, const QModelIndex &index) {
                auto *box = new QComboBox(parent);
                box->addItems(choices(index));
                return box;
            },
            [](QWidget *editor, const QModelIndex &index) {
                static_cast<QComboBox *>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
            },
            [this](QWidget *editor, const QModelIndex &index) {
                // The choice goes through FileExtChanged() instead of straight into the model, so
                // that the bend flag is updated with it.
                FileExtChanged(sourceRow(index), static_cast<QComboBox *>(editor)->currentText());
            },
            this));
    // The section is checked against the column list and matched by field name, so the command
    // stays with "BendPart" even if the columns are reordered in the spec.
    connect(grid()->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section >= 0 && section < model()->gridColumns().size()
            && model()->gridColumns().at(section).field == QLatin1String("BendPart"))
            cxDBGridPartBendHeaderClick();
    });
    connect(grid(), &QTableView::doubleClicked, this, [this](const QModelIndex &) { cxDBGridPartCellDblClick(currentRow()); });
    connect(OkBtn, &QPushButton::clicked, this, &TfrmBoostPart::OkBtnClick);
    fitColumns();
    if (model()->rowCount() > 0)
        setCurrentRow(0);
    showCurrentPart();
}

void TfrmBoostPart::OkBtnClick()
{
    // The check comes before write(), so a refused value leaves no file behind and the user can
    // correct it in the open dialog.
    if (refuseMarkedRow())
        return;
    QString error;
    m_written = m_work.write(&error);
    // A file that could not be written is said; the dialog closes all the same.
    if (!error.isEmpty())
        showError(error);
    accept();
}

// Toggles the bend flag of all parts, taking its direction from the current row: if that row is a
// bend part, all are switched off, otherwise all are switched on. Without a current row the flag
// counts as off, so all are switched on.
void TfrmBoostPart::cxDBGridPartBendHeaderClick()
{
    const int row = currentRow();
    const bool current = row >= 0 && model()->value(row, QStringLiteral("BendPart")).toBool();
    QString error;
    if (!m_work.setAllBendParts(!current, &error))
        showError(error);
    // The flags were changed through the export object and not through the model, so the model has
    // to load them again. The row number is kept from before the reload to put the current cell
    // back.
    model()->reload();
    if (row >= 0)
        setCurrentRow(row);
}

// Does nothing without a row or while no locator has been set.
void TfrmBoostPart::cxDBGridPartCellDblClick(int row)
{
    if (row >= 0 && m_locate)
        m_locate(model()->value(row, QStringLiteral("DBRecID")).toLongLong());
}

// Stores the extension as chosen, but compares it in lower case to set the bend flag: ".DXF"
// clears it, while ".stp" sets it. This overwrites a flag the user had set by hand. If the model
// refuses the extension, the flag stays as it was, so the two do not drift apart.
void TfrmBoostPart::FileExtChanged(int row, const QString &ext)
{
    const QString e = ext.toLower();
    if (!model()->setValue(row, QStringLiteral("FileExt"), ext))
        return;
    model()->setValue(row, QStringLiteral("BendPart"), e != QLatin1String(".dxf") && e != QLatin1String(".dwg"));
}

// --- production orders ------------------------------------------------------------------------

TfrmBoostOrder::TfrmBoostOrder(BoostEnv &env, BoostOrderExport &work, QWidget *parent)
    : BoostReviewDialog(env, work.orders(), work.ordersSpec(), true, parent)
    , m_work(work)
{
    setObjectName(QStringLiteral("frmBoostOrder"));
    setWindowTitle(QStringLiteral("Boost Auftrag"));
    // The first function colours the text, red for a part not found in the database; the second
    // gives the background, where an invalid QColor means no special colour. The refused row is
    // recognised by its key, which still fits when row numbers shift, and it loses its mark once
    // OrderNo holds more than blanks.
    model()->setRowColors(
        [](const zk::cam::ScratchModel &m, int row) {
            return m.value(row, QStringLiteral("PartNoInDB")).toBool() ? QColor(Qt::black) : QColor(Qt::red);
        },
        // The row OK refused stays marked until it has its number.
        [this](const zk::cam::ScratchModel &m, int row) {
            return m.key(row) == m_refused && cellText(m.value(row, QStringLiteral("OrderNo"))).trimmed().isEmpty()
                ? QColor(255, 200, 120)
                : QColor();
        });
    model()->reload();
    connect(grid(), &QTableView::doubleClicked, this,
            [this](const QModelIndex &i) { cxDBGridPartCellDblClick(sourceRow(i), i.column()); });
    // "Prio": 1 to 9.
    grid()->setItemDelegateForColumn(
        model()->gridColumn(QStringLiteral("Priority")),
        new CellDelegate(
            [](QWidget *parent, const QModelIndex &) {
                auto *box = new QSpinBox(parent);
                box->setRange(1, 9);
                return box;
            },
            [](QWidget *editor, const QModelIndex &index) {
                // The spin box clamps to its range, so an empty cell, read as 0, opens with 1.
                static_cast<QSpinBox *>(editor)->setValue(index.data(Qt::EditRole).toInt());
            },
            [this](QWidget *editor, const QModelIndex &index) {
                model()->setValue(sourceRow(index), QStringLiteral("Priority"), static_cast<QSpinBox *>(editor)->value());
            },
            this));
    // "Endtermin": a date without time, the calendar with week numbers, and a
    // button for today.
    grid()->setItemDelegateForColumn(
        model()->gridColumn(QStringLiteral("DueDate")),
        new CellDelegate(
            [](QWidget *parent, const QModelIndex &) {
                auto *box = new QWidget(parent);
                // The container paints its own background; otherwise the cell's text would show
                // through around the two widgets.
                box->setAutoFillBackground(true);
                auto *row = new QHBoxLayout(box);
                row->setContentsMargins(0, 0, 0, 0);
                row->setSpacing(0);
                auto *edit = new QDateEdit(box);
                edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
                edit->setCalendarPopup(true);
                edit->calendarWidget()->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
                auto *today = new QToolButton(box);
                today->setText(QStringLiteral("Heute"));
                QObject::connect(today, &QToolButton::clicked, edit, [edit] { edit->setDate(QDate::currentDate()); });
                row->addWidget(edit, 1);
                row->addWidget(today);
                // Focus given to the container passes to the date field, so the user can type at
                // once when the editor opens.
                box->setFocusProxy(edit);
                return box;
            },
            [](QWidget *editor, const QModelIndex &index) {
                const QString text = index.data(Qt::EditRole).toString();
                // A time after the date is cut off at the first space: "24.12.2025 00:00:00" is
                // parsed as "24.12.2025". A text without a space is taken whole.
                const QDate date = zk::text::parseDate(QStringView(text).left(text.indexOf(u' ') < 0 ? text.size() : text.indexOf(u' ')));
                // The editor is the container, so the date field has to be looked up inside it. An
                // empty or unreadable date opens on today, and committing the editor then stores
                // today.
                editor->findChild<QDateEdit *>()->setDate(date.isValid() ? date : QDate::currentDate());
            },
            [this](QWidget *editor, const QModelIndex &index) {
                model()->setValue(sourceRow(index), QStringLiteral("DueDate"),
                                  zk::text::formatDate(editor->findChild<QDateEdit *>()->date()));
            },
            this));
    connect(OkBtn, &QPushButton::clicked, this, &TfrmBoostOrder::OkBtnClick);
    fitColumns();
    if (model()->rowCount() > 0)
        setCurrentRow(0);
    showCurrentPart();
}

// Checks the order numbers before the marked values, and writes only when both checks pass. A
// missing number is reported by row key, with a negative result meaning that none is missing.
void TfrmBoostOrder::OkBtnClick()
{
    QString error;
    const qint64 missing = m_work.activeRowWithoutOrderNo(&error);
    if (missing >= 0) {
        // The key is stored before the reload, so that rows drawn afterwards already get the
        // refused colour.
        m_refused = missing;
        model()->reload();
        for (int r = 0; r < model()->rowCount(); ++r)
            if (model()->key(r) == missing) {
                setCurrentRow(r);
                // setCurrentRow() lands in the first column; this moves on to OrderNo in the same
                // grid row, so that typing goes straight into the missing cell.
                grid()->setCurrentIndex(grid()->model()->index(grid()->currentIndex().row(),
                                                               model()->gridColumn(QStringLiteral("OrderNo"))));
            }
        zk::ui::error(this, QStringLiteral("Bitte OrderNo eintragen!"));
        return;
    }
    if (refuseMarkedRow())
        return;
    // The success message is passed as a callback, so it appears when write() calls it, while this
    // dialog is still open.
    m_written = m_work.write([this](const QString &) { zk::ui::information(this, QStringLiteral("Auftrag wurde an Boost übergeben!")); },
                             &error);
    if (!error.isEmpty())
        showError(error);
    accept();
}

// Copies one cell's value down the selection. With Priority 3 double-clicked in row 1 and rows 1,
// 4 and 5 selected, rows 4 and 5 get 3. Only the double-clicked column is written, even where the
// selected cells lie in other columns.
void TfrmBoostOrder::cxDBGridPartCellDblClick(int row, int column)
{
    if (row < 0 || column < 0 || column >= model()->gridColumns().size())
        return;
    const QString name = model()->gridColumns().at(column).field;
    const QVariant value = model()->value(row, name);
    // The selection is collected as model rows before the first write, so a write that changes
    // what the search line shows does not shift the remaining targets.
    for (int r : selectedRows())
        if (r != row)
            model()->setValue(r, name, value);
}

} // namespace zk::boost
