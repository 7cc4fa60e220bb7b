/*
 * The dialog lets the user build an ordered list of fields and exports the marked grid rows with
 * it. FieldGrid offers the fields of the context, and DstList holds the chosen names, whose order
 * becomes the column order. The constructor builds the widgets and then loads the saved settings
 * through FormShow; Speichern writes them back, while OK gathers fields and rows and runs the
 * export. Methods that change the list or its selection end in SetButtons, which keeps the buttons
 * in step. Context callbacks are optional and tested before use.
 */
#include "records/export/ExportExcelDlg.h"

#include "core/context/Busy.h"
#include "core/widgets/StatusDlg.h"

#include <platform/ui/Dialogs.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

using zk::records::ExcelHeader;

TfrmExportExcel::TfrmExportExcel(Context context, QWidget *parent) : QDialog(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("frmExportExcel"));
    setWindowTitle(QStringLiteral("Excel export"));
    resize(720, 520);

    FieldGrid = new QTableWidget(int(m_context.fields.size()), 1, this);
    FieldGrid->setObjectName(QStringLiteral("FieldGrid"));
    FieldGrid->setHorizontalHeaderLabels({QStringLiteral("Feldname")});
    FieldGrid->horizontalHeader()->setStretchLastSection(true);
    FieldGrid->verticalHeader()->hide();
    FieldGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FieldGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FieldGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Grid row i is field i of the context, and other methods index m_context.fields by the
    // current row, so the grid must not be sorted or filtered.
    for (int i = 0; i < m_context.fields.size(); ++i) {
        const auto &f = m_context.fields.at(i);
        auto *item = new QTableWidgetItem(f.Desc.isEmpty() ? f.Feld : f.Desc);
        item->setData(Qt::UserRole, f.Feld);
        FieldGrid->setItem(i, 0, item);
    }

    DstList = new QListWidget(this);
    DstList->setObjectName(QStringLiteral("DstList"));
    DstList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DstList->setDragDropMode(QAbstractItemView::InternalMove);
    // The list's key presses pass through eventFilter first, which adds removal and moving by
    // keyboard.
    DstList->installEventFilter(this);

    IncBtn = new QPushButton(QStringLiteral(">"), this);
    IncAllBtn = new QPushButton(QStringLiteral(">>"), this);
    ExclBtn = new QPushButton(QStringLiteral("<"), this);
    ExclAllBtn = new QPushButton(QStringLiteral("<<"), this);
    auto *moves = new QVBoxLayout;
    moves->addStretch(1);
    for (QPushButton *b : {IncBtn, IncAllBtn, ExclBtn, ExclAllBtn}) {
        b->setFixedWidth(40);
        moves->addWidget(b);
    }
    moves->addStretch(1);

    auto *headerBox = new QGroupBox(QStringLiteral("Spaltenüberschrift"), this);
    headerBox->setObjectName(QStringLiteral("rgExportHeader"));
    auto *headerLayout = new QHBoxLayout(headerBox);
    const char *captions[] = {"keine", "Feldname", "Feldbeschreibung"};
    // The button order follows the numbers of ExcelHeader (0 none, 1 name, 2 description), because
    // FormShow uses the enum value as the index.
    for (int i = 0; i < 3; ++i) {
        rgExportHeader[i] = new QRadioButton(QString::fromUtf8(captions[i]), headerBox);
        headerLayout->addWidget(rgExportHeader[i]);
    }
    rgExportHeader[1]->setChecked(true);
    ZellenBreite = new QCheckBox(QStringLiteral("Spaltenbreite anpassen"), this);
    ZellenBreite->setObjectName(QStringLiteral("ZellenBreite"));
    ExportFilename = new QLineEdit(this);
    ExportFilename->setObjectName(QStringLiteral("ExportFilename"));
    auto *browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Exportdatei"), ExportFilename->text(),
                                                          QStringLiteral("Excel-Arbeitsmappe (*.xlsx)"));
        if (!name.isEmpty())
            ExportFilename->setText(name);
    });

    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Abbrechen"), this);
    SaveBtn = new QPushButton(QStringLiteral("Speichern"), this);
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    dxProfile = new QPushButton(QStringLiteral("Profile Speichern/Laden"), status);
    dxProfile->setFlat(true);
    dxProfile->setEnabled(bool(m_context.profiles));
    dxBarAnzahl = new QLabel(status);
    dxBarAnzahl->setObjectName(QStringLiteral("dxBarAnzahl"));
    status->addWidget(dxProfile);
    status->addPermanentWidget(dxBarAnzahl);
    // No marks also gives the singular text, since OkBtnClick then exports the current row.
    const int marked = int(m_context.markedRows.size());
    dxBarAnzahl->setText(marked > 1 ? QStringLiteral("%1 Datensätze markiert").arg(marked)
                                    : QStringLiteral("1 Datensatz markiert"));

    auto *lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("Verfügbare Felder:"), this), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("Felder in Excel Exportieren:"), this), 0, 2);
    lists->addWidget(FieldGrid, 1, 0);
    lists->addLayout(moves, 1, 1);
    lists->addWidget(DstList, 1, 2);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Exportdatei:"), this));
    fileRow->addWidget(ExportFilename, 1);
    fileRow->addWidget(browse);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(SaveBtn);
    buttons->addStretch(1);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addWidget(headerBox);
    layout->addWidget(ZellenBreite);
    layout->addLayout(fileRow);
    layout->addLayout(buttons);
    layout->addWidget(status);

    connect(IncBtn, &QPushButton::clicked, this, &TfrmExportExcel::IncBtnClick);
    // The slot takes no arguments and reads the grid's current row, which the double click has
    // already set.
    connect(FieldGrid, &QTableWidget::cellDoubleClicked, this, &TfrmExportExcel::IncBtnClick);
    connect(IncAllBtn, &QPushButton::clicked, this, &TfrmExportExcel::IncAllBtnClick);
    connect(ExclBtn, &QPushButton::clicked, this, &TfrmExportExcel::ExclBtnClick);
    connect(ExclAllBtn, &QPushButton::clicked, this, &TfrmExportExcel::ExclAllBtnClick);
    connect(DstList, &QListWidget::itemClicked, this, &TfrmExportExcel::DstListClick);
    connect(DstList, &QListWidget::itemSelectionChanged, this, &TfrmExportExcel::SetButtons);
    connect(DstList->model(), &QAbstractItemModel::rowsMoved, this, &TfrmExportExcel::SetButtons);
    connect(FieldGrid, &QTableWidget::currentCellChanged, this, &TfrmExportExcel::MemDataSourceDataChange);
    connect(SaveBtn, &QPushButton::clicked, this, &TfrmExportExcel::SaveBtnClick);
    connect(OkBtn, &QPushButton::clicked, this, &TfrmExportExcel::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // The callback works directly on DstList and may leave it empty or filled, so the buttons are
    // refreshed afterwards.
    connect(dxProfile, &QPushButton::clicked, this, [this] {
        if (m_context.profiles)
            m_context.profiles(DstList);
        SetButtons();
    });
    // Runs last because it fills widgets created above. As it is not tied to showEvent, showing
    // the dialog again does not reload the settings over the user's changes.
    FormShow();
}

void TfrmExportExcel::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_shown = true;
}

QStringList TfrmExportExcel::exportFields() const
{
    QStringList out;
    for (int i = 0; i < DstList->count(); ++i)
        out.append(DstList->item(i)->text());
    return out;
}

// Names go through appendField, so empty and repeated ones are dropped, but names missing from the
// context are kept.
void TfrmExportExcel::setExportFields(const QStringList &fields)
{
    DstList->clear();
    for (const QString &f : fields)
        appendField(f);
    SetButtons();
}

// The index serves both m_context.fields and FieldGrid; -1 means the context has no such field.
int TfrmExportExcel::fieldRow(const QString &field) const
{
    for (int i = 0; i < m_context.fields.size(); ++i) {
        if (m_context.fields.at(i).Feld.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The list never gains the same field twice through here: with "Name" present, "NAME" is ignored.
// The scan reads the whole list on each call.
void TfrmExportExcel::appendField(const QString &field)
{
    if (field.isEmpty() || exportFields().contains(field, Qt::CaseInsensitive))
        return;
    DstList->addItem(field);
}

void TfrmExportExcel::FormShow()
{
    const zk::records::ExcelExportSettings s =
        zk::records::readExcelExportSettings(m_context.settingsFile, m_context.table, m_context.tempFolder);
    DstList->clear();
    for (const QString &f : s.fields)
        appendField(f);
    rgExportHeader[int(s.header)]->setChecked(true);
    ZellenBreite->setChecked(s.fitWidths);
    // The folder already ends with a separator, so "C:/Temp/" and table "Artikel" give
    // "C:/Temp/Artikel.xlsx".
    ExportFilename->setText(s.folder + m_context.table + QStringLiteral(".xlsx"));
    SetButtons();
}

void TfrmExportExcel::IncBtnClick()
{
    const int row = FieldGrid->currentRow();
    // The current row is -1 when no cell is current, and then nothing is added.
    if (row >= 0 && row < m_context.fields.size())
        appendField(m_context.fields.at(row).Feld);
    SetButtons();
}

void TfrmExportExcel::IncAllBtnClick()
{
    // Fields already in the list keep their place; the missing ones follow in context order.
    for (const auto &f : std::as_const(m_context.fields))
        appendField(f.Feld);
    SetButtons();
}

void TfrmExportExcel::ExclBtnClick()
{
    // selectedItems returns a separate list, so deleting during the loop is possible. Deleting a
    // QListWidgetItem also takes it out of the widget.
    for (QListWidgetItem *item : DstList->selectedItems())
        delete item;
    SetButtons();
}

void TfrmExportExcel::ExclAllBtnClick()
{
    DstList->clear();
    SetButtons();
}

void TfrmExportExcel::DstListClick()
{
    QListWidgetItem *item = DstList->currentItem();
    if (!item)
        return;
    const int row = fieldRow(item->text());
    if (row >= 0) {
        // Without the block, the new current cell would call MemDataSourceDataChange, which
        // reduces a multiple selection in DstList to one entry.
        const QSignalBlocker block(FieldGrid);
        FieldGrid->setCurrentCell(row, 0);
    }
    SetButtons();
}

// The counterpart of DstListClick: moving through FieldGrid selects the same field in DstList.
// When the field is not in the export list, the selection there stays as it was.
void TfrmExportExcel::MemDataSourceDataChange()
{
    const int row = FieldGrid->currentRow();
    if (row < 0 || row >= m_context.fields.size())
        return;
    const QString field = m_context.fields.at(row).Feld;
    // The block also holds back itemSelectionChanged, so SetButtons has to be called explicitly at
    // the end.
    const QSignalBlocker block(DstList);
    for (int i = 0; i < DstList->count(); ++i) {
        if (DstList->item(i)->text().compare(field, Qt::CaseInsensitive) == 0) {
            DstList->clearSelection();
            DstList->setCurrentRow(i);
            DstList->item(i)->setSelected(true);
            break;
        }
    }
    SetButtons();
}

void TfrmExportExcel::SetButtons()
{
    const bool any = DstList->count() > 0;
    // Removing needs a selection, whereas the other three buttons need only a list that is not
    // empty.
    ExclBtn->setEnabled(any && !DstList->selectedItems().isEmpty());
    ExclAllBtn->setEnabled(any);
    OkBtn->setEnabled(any);
    SaveBtn->setEnabled(any);
}

// Delete or Ctrl+Backspace removes the selected entries, and Ctrl+Up or Ctrl+Down moves the
// current one. Returning true keeps these keys from the list's own handling; other events go on to
// QDialog.
bool TfrmExportExcel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DstList && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        if (key->key() == Qt::Key_Delete || (ctrl && key->key() == Qt::Key_Backspace)) {
            ExclBtnClick();
            return true;
        }
        if (ctrl && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
            const int from = DstList->currentRow();
            const int to = from + (key->key() == Qt::Key_Down ? 1 : -1);
            // At either end, or without a current entry, nothing moves, yet the key is still
            // consumed.
            if (from >= 0 && to >= 0 && to < DstList->count()) {
                // takeItem hands ownership to this code until insertItem gives it back. The target
                // index holds for the shortened list in both directions: moving A down in A, B, C
                // leaves B, C, and inserting at 1 gives B, A, C.
                QListWidgetItem *item = DstList->takeItem(from);
                DstList->insertItem(to, item);
                DstList->clearSelection();
                DstList->setCurrentRow(to);
                item->setSelected(true);
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

zk::records::ExcelExportSettings TfrmExportExcel::currentSettings() const
{
    zk::records::ExcelExportSettings s;
    s.fields = exportFields();
    s.header = rgExportHeader[0]->isChecked()   ? ExcelHeader::None
        : rgExportHeader[2]->isChecked()        ? ExcelHeader::Description
                                                : ExcelHeader::FieldName;
    s.fitWidths = ZellenBreite->isChecked();
    // Only the folder is kept; the file name is formed from the table at the next load. The
    // closing separator missing here is added by writeExcelExportSettings.
    s.folder = QFileInfo(ExportFilename->text()).absolutePath();
    return s;
}

void TfrmExportExcel::SaveBtnClick()
{
    QString error;
    if (!zk::records::writeExcelExportSettings(m_context.settingsFile, m_context.table, currentSettings(), &error))
        zk::ui::error(this, error);
}

void TfrmExportExcel::OkBtnClick()
{
    const zk::records::ExcelExportSettings s = currentSettings();
    QList<zk::records::ExcelField> fields;
    for (const QString &name : s.fields) {
        const int row = fieldRow(name);
        // A listed name the context does not know is still exported, with RecId 0 and the name
        // itself as description.
        fields.append(row >= 0 ? m_context.fields.at(row) : zk::records::ExcelField{0, name, name});
    }
    const QString file = ExportFilename->text().trimmed();
    if (file.isEmpty()) {
        zk::ui::error(this, QStringLiteral("Es ist keine Exportdatei angegeben."));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor on every way out below, including the return after a failed
    // export.
    const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });

    const QList<int> marked = m_context.markedRows;
    zk::records::ExcelRows rows;
    // A group row yields an empty list, which leaves an empty row in the workbook. Values are
    // fetched by field name, in the order of the export list.
    const auto valuesOf = [this, fields](int gridRow) {
        QVariantList values;
        if (m_context.isGroupRow && m_context.isGroupRow(gridRow))
            return values;
        for (const auto &f : fields)
            values.append(m_context.text ? m_context.text(gridRow, f.Feld) : QString());
        return values;
    };
    // Without marks the current row is exported alone; with currentRow at -1 there are no rows,
    // and the file holds at most the header.
    if (marked.isEmpty()) {
        rows.count = m_context.currentRow >= 0 ? 1 : 0;
        rows.values = [&](int) { return valuesOf(m_context.currentRow); };
    } else {
        rows.count = int(marked.size());
        // The row functions capture locals by reference, so rows must not outlive this method.
        rows.values = [&](int i) { return valuesOf(marked.at(i)); };
    }
    QString error;
    bool written = false;
    {
        const int total = int(marked.size());
        // Row indexes start at 0: with 5 marks they run from 0 to 4 and the maximum is 4. The
        // lower bound of 1 avoids a maximum of 0 for one mark and -1 for none.
        StatusRun run(this, std::max(1, total - 1), QStringLiteral("Excelexport Status"));
        // Optional, because the guard is taken only for marked rows and has to end before this
        // block does.
        std::optional<BusyGuard> busy;
        if (!marked.isEmpty() && m_context.busy)
            busy.emplace(*m_context.busy);
        written = zk::records::writeExcelExport(file, fields, s.header, s.fitWidths, rows, [&](int i, int) {
            if (marked.isEmpty())
                return true;
            // A false result ends the loop early; the rows written so far still make a finished
            // file and count as success.
            return run.step(i, QStringLiteral("%1 von %2").arg(i).arg(total - 1));
        }, &error);
        // The guard is released before clearMarks runs, while the status display still exists. The
        // marks are cleared whether or not the export succeeded.
        busy.reset();
        if (m_context.clearMarks)
            m_context.clearMarks();
    }
    // On failure the dialog stays open with its list and file name, and the file is not opened.
    if (!written) {
        zk::ui::error(this, error);
        return;
    }
    if (m_context.open)
        m_context.open(file);
    accept();
}
