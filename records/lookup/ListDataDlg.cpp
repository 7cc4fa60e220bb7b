/*
 * Shows the rows of a look-up query in a filterable grid and copies values of one row into the
 * mask's current record. openQuery fills the source model, the find panel narrows it through a
 * proxy, and chosenRow translates the grid's row back to the source. The mapping is read by
 * FormShow, either when the dialog is shown or through copyWithoutShowing, and has to be loaded
 * before OkBtnClick runs, since an empty mapping just closes the dialog. OK button, double click
 * and Enter in the grid end in the same copy.
 */
#include "records/lookup/ListDataDlg.h"

#include "masks/data/DataSource.h"
#include "masks/definition/TableIni.h"
#include "masks/window/MaskDlg.h"
#include "masks/window/MaskServices.h"
#include "platform/db/Connection.h"
#include "platform/db/ReadOnlyScope.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace zk::lookup {

namespace {

QString missingTargetText(const QString &field, const QString &table)
{
    return QStringLiteral("Feld \"%1\" existiert nicht in der Tabelle:%2").arg(field, table);
}

QString missingSourceText(const QString &field)
{
    return QStringLiteral("Feld \"%1\" existiert nicht in der Zuordnungstabelle!").arg(field);
}

} // namespace

TfrmListData::TfrmListData(TfrmMaske &mask, QWidget *parent)
    : QDialog(parent)
    , m_mask(mask)
{
    setObjectName(QStringLiteral("frmListData"));
    setWindowTitle(QStringLiteral("Verknüpfte Datensätze"));
    auto *layout = new QVBoxLayout(this);
    m_rows = new QStandardItemModel(this);
    m_filter = new QSortFilterProxyModel(this);
    m_filter->setSourceModel(m_rows);
    m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Key column -1 makes the proxy search all columns, so the find text may match in whichever
    // field the user sees.
    m_filter->setFilterKeyColumn(-1);
    cxDBGrid = new QTableView(this);
    cxDBGrid->setObjectName(QStringLiteral("cxDBGrid"));
    cxDBGrid->setModel(m_filter);
    cxDBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxDBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxDBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    cxDBGrid->verticalHeader()->setDefaultSectionSize(20);
    cxDBGrid->verticalHeader()->hide();
    cxDBGrid->installEventFilter(this);
    connect(cxDBGrid, &QTableView::doubleClicked, this, [this] { OkBtnClick(); });
    layout->addWidget(cxDBGrid, 1);

    // The find panel at the bottom and the navigator's position.
    auto *find = new QHBoxLayout;
    findPanel = new QLineEdit(this);
    findPanel->setObjectName(QStringLiteral("findPanel"));
    findPanel->setPlaceholderText(QStringLiteral("Suchen..."));
    findPanel->setClearButtonEnabled(true);
    // Filtering changes the row total even when the current row stays the same, so the position
    // text is refreshed here and not left to the selection signal.
    connect(findPanel, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_filter->setFilterFixedString(text);
        showPosition();
    });
    navigatorInfo = new QLabel(this);
    navigatorInfo->setObjectName(QStringLiteral("navigatorInfo"));
    find->addWidget(findPanel, 1);
    find->addWidget(navigatorInfo);
    layout->addLayout(find);

    auto *bottom = new QHBoxLayout;
    lbIndexName = new QLabel(this);
    lbIndexName->setObjectName(QStringLiteral("lbIndexName"));
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Abbruch"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    bottom->addWidget(lbIndexName, 1);
    bottom->addWidget(OkBtn);
    bottom->addWidget(CancelBtn);
    layout->addLayout(bottom);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // setModel gives the view a new selection model, so this connection has to come after it;
    // connected earlier, it would listen to an object the grid no longer uses.
    connect(cxDBGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfrmListData::showPosition);
    resize(720, 460);
    showPosition();
}

bool TfrmListData::openQuery(zk::db::Connection &connection, const QString &sql, const QVariantList &values,
                             bool programDatabase, QString *error)
{
    // The old rows go before the statement runs, so a failed query leaves an empty list and not
    // the rows of an earlier look-up.
    m_rows->clear();
    m_columns.clear();
    // The copy tests this pointer only for null: it is the switch that permits "Table:Field"
    // sources.
    m_programDatabase = programDatabase ? &connection : nullptr;
    zk::db::Result r;
    {
        // A look-up reads; nothing its statement calls may write.
        zk::db::ReadOnlyScope readOnly(connection);
        r = connection.exec(sql, values);
    }
    if (!r) {
        if (error)
            *error = r.error.text;
        showPosition();
        return false;
    }
    for (int i = 0; i < r.columns.count(); ++i)
        m_columns << r.columns.fieldName(i);
    // clear() also dropped the headers, so columns and labels are set again, even for a result
    // without rows.
    m_rows->setColumnCount(int(m_columns.size()));
    m_rows->setHorizontalHeaderLabels(m_columns);
    for (const QVariantList &row : r.rows) {
        QList<QStandardItem *> items;
        for (const QVariant &v : row) {
            auto *item = new QStandardItem(v.toString());
            // The cell's text serves display and filtering; the value as the database delivered it
            // is kept under UserRole, where rowValue fetches it.
            item->setData(v, Qt::UserRole);
            items << item;
        }
        m_rows->appendRow(items);
    }
    cxDBGrid->resizeColumnsToContents();
    // Making the first row current lets OK or Enter work at once, without a click in the grid.
    if (m_rows->rowCount() > 0)
        cxDBGrid->setCurrentIndex(m_filter->index(0, 0));
    showPosition();
    return true;
}

int TfrmListData::rowCount() const
{
    return m_rows->rowCount();
}

int TfrmListData::chosenRow() const
{
    // Without a current row the first row the find panel lets through.
    QModelIndex current = cxDBGrid->currentIndex();
    if (!current.isValid() && m_filter->rowCount() > 0)
        current = m_filter->index(0, 0);
    // The grid counts filtered rows, the model all of them. If the find panel lets only source
    // rows 4 and 9 through and the second is current, proxy row 1 maps back to 9. With nothing to
    // choose the result is -1, which rowValue answers with an invalid value.
    return current.isValid() ? m_filter->mapToSource(current).row() : -1;
}

void TfrmListData::showPosition()
{
    if (m_filter->rowCount() == 0) {
        navigatorInfo->setText(QStringLiteral("Keine Daten"));
        return;
    }
    const QModelIndex current = cxDBGrid->currentIndex();
    // Both numbers refer to the filtered rows, counted from 1; "0 von 5" means five rows are shown
    // and none is current.
    navigatorInfo->setText(QStringLiteral("%1 von %2").arg(current.isValid() ? current.row() + 1 : 0).arg(m_filter->rowCount()));
}

int TfrmListData::columnOf(const QString &name) const
{
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// An unknown column or a negative row gives an invalid QVariant. A row past the end is not
// checked, so pass what chosenRow returned.
QVariant TfrmListData::rowValue(int row, const QString &column) const
{
    const int c = columnOf(column);
    if (row < 0 || c < 0)
        return {};
    return m_rows->item(row, c)->data(Qt::UserRole);
}

void TfrmListData::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmListData::FormShow()
{
    const zk::ini::IniFile ini(LstFile);
    m_readList.clear();
    // The pairs are joined to one line again and split at the first "=" in OkBtnClick, so each
    // line has at least one "=" and a value may contain more of them.
    for (const auto &[key, value] : ini.readSectionValues(QStringLiteral("READ")))
        m_readList << key + QLatin1Char('=') + value;
}

// Runs the mapping lines in file order against one chosen row. A line that cannot be used is
// skipped, with or without a message, and the rest still run; true therefore means the mapping was
// worked through, not that each line wrote a value.
bool TfrmListData::OkBtnClick()
{
    if (m_readList.isEmpty()) {
        accept();
        return false;
    }
    zk::masks::MaskServices &host = m_mask.host();
    // A refused right leaves the dialog open, whereas a missing mapping or a closed record closes
    // it as accepted.
    if (!host.checkForAccess(m_mask.tableName(), 3)) {
        zk::ui::error(this, QStringLiteral("Sie haben für die Option keine Berechtigung. Kontaktieren Sie Ihren "
                                           "Systemadministrator!"));
        return false;
    }
    zk::masks::DataSource *record = m_mask.MainDataSource();
    if (!record || !record->isOpen()) {
        accept();
        return false;
    }
    const int row = chosenRow();
    for (const QString &line : std::as_const(m_readList)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString target = line.left(equals).trimmed();
        // The source is cut to 50 characters before it is trimmed, so leading blanks count towards
        // the limit.
        const QString source = line.mid(equals + 1).left(50).trimmed();
        if (target.isEmpty() || source.isEmpty())
            continue;
        QVariant value;
        // For "Preis=Artikel:EK" the target is "Preis", the table "Artikel" and the field "EK".
        // The key is the chosen row's value in the column named like that table's index field.
        if (const qsizetype colon = source.indexOf(QLatin1Char(':')); colon >= 0) {
            // Another table of the program's database, through its index field.
            const QString table = source.left(colon).trimmed();
            const QString field = source.mid(colon + 1).trimmed();
            if (!m_programDatabase || !host.tableExists(table))
                continue;
            const std::unique_ptr<zk::ini::IniFile> ini =
                zk::masks::loadTableIni(zk::masks::tableIniPath(m_mask.databaseFolder(), table));
            const QString indexField = zk::masks::TableSettings(*ini).index();
            if (indexField.isEmpty())
                continue;
            const std::optional<QString> found =
                host.readFieldValue(table, field, indexField, rowValue(row, indexField).toString());
            // A record that is not found yields an empty string, so the target field is emptied
            // and does not keep its old content.
            value = found ? QVariant(*found) : QVariant(QString());
        } else {
            // Checking the target before the source gives the user one message per line even when
            // both fields are missing.
            if (!record->hasField(target)) {
                zk::ui::message(this, missingTargetText(target, m_mask.tableName()));
                continue;
            }
            if (columnOf(source) < 0) {
                zk::ui::message(this, missingSourceText(source));
                continue;
            }
            value = rowValue(row, source);
        }
        if (!record->hasField(target)) {
            zk::ui::message(this, missingTargetText(target, m_mask.tableName()));
            continue;
        }
        // The record goes into edit state before anything is written.
        if (!record->isEditing() && !record->edit())
            continue;
        // An invalid value is written as an empty string; everything else goes in as text.
        record->setValue(target, value.isValid() ? value.toString() : QString());
    }
    accept();
    return true;
}

bool TfrmListData::copyWithoutShowing()
{
    // showEvent never runs for a dialog that is not shown, so the mapping has to be loaded by
    // hand. Without a current row, chosenRow falls back to the first one.
    FormShow();
    return OkBtnClick();
}

// Takes Return and Enter from the grid and consumes them. Passed on, the key could reach the
// dialog's default button and start the copy a second time.
bool TfrmListData::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cxDBGrid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OkBtnClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace zk::lookup
