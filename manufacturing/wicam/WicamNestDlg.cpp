/*
 * Runs the nesting dialog: an order list and a sheet list, each kept in a per-user scratch table
 * of the database and edited in a grid through a ScratchModel. The constructor creates both tables
 * empty and wires the widgets. FormShow then reads the WiCAM files, the stock and the last
 * machine, so FMaterial, FBlechdicke and FBLMat have to be set before it. Rows inserted directly
 * into a table appear in the grid only after a reload of its model, while changes made through the
 * model need none. OkBtnClick checks everything bound for the loop file and accepts; done keeps
 * the chosen machine however the dialog ends.
 */
#include "manufacturing/wicam/WicamNestDlg.h"

#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/ini/IniFile.h"
#include "platform/inventorthumb/InventorThumbnail.h"
#include "platform/text/German.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTime>
#include <QVBoxLayout>

namespace zk::wicam {

using zk::cam::GridColumn;
using zk::cam::ScratchColumn;

// The column names are the link between this table, the defaults of newRow, the grid columns and
// the value calls, so a rename has to reach all of them. AufAnzahl is the quantity for one job and
// Anzahl the one for all jobs. Dateiname has no grid column; it serves the picture. The area shown
// as QM is computed and not stored.
QList<ScratchColumn> nestTableColumns()
{
    using K = ScratchColumn::Kind;
    return {{QStringLiteral("Datei"), K::Text},       {QStringLiteral("Kunde"), K::Text},
            {QStringLiteral("Dateiname"), K::Text},   {QStringLiteral("Anzahl"), K::Integer},
            {QStringLiteral("AnzahlMax"), K::Integer}, {QStringLiteral("Rotation"), K::Integer},
            {QStringLiteral("Mirror"), K::Integer},   {QStringLiteral("Auftrag"), K::Text},
            {QStringLiteral("FAuftrag"), K::Text},    {QStringLiteral("APos"), K::Text},
            {QStringLiteral("KST"), K::Text},         {QStringLiteral("KST_Bez"), K::Text},
            {QStringLiteral("RNR"), K::Text},         {QStringLiteral("Laenge"), K::Decimal},
            {QStringLiteral("Breite"), K::Decimal},   {QStringLiteral("AufAnzahl"), K::Integer},
            {QStringLiteral("Werkstoff"), K::Text},   {QStringLiteral("Active"), K::Integer}};
}

// The dimensions are text, so they keep the wording of the pool or the stock table on their way to
// the loop; only the quantity is a number.
QList<ScratchColumn> sheetTableColumns()
{
    using K = ScratchColumn::Kind;
    return {{QStringLiteral("Material"), K::Text}, {QStringLiteral("AbmassX"), K::Text},
            {QStringLiteral("AbmassY"), K::Text},  {QStringLiteral("Anzahl"), K::Integer},
            {QStringLiteral("Lagerort"), K::Text}};
}

// Starts from the defaults and lays the given values over them. Names are compared without case,
// so "anzahl" = 5 replaces the default 1 instead of adding a second column; the default's spelling
// stays. Names without a default, such as Datei, are appended in the order given. As appended
// names are searched too, a name given twice ends up once, with the last value.
QList<QPair<QString, QVariant>> TfrmPNNest::newRow(const QList<QPair<QString, QVariant>> &values)
{
    QList<QPair<QString, QVariant>> row{{QStringLiteral("Active"), 1},    {QStringLiteral("AnzahlMax"), 0},
                                        {QStringLiteral("Anzahl"), 1},    {QStringLiteral("AufAnzahl"), 1},
                                        {QStringLiteral("Rotation"), 4},  {QStringLiteral("Mirror"), 0},
                                        {QStringLiteral("Laenge"), 0.0},  {QStringLiteral("Breite"), 0.0}};
    for (const auto &[name, value] : values) {
        bool replaced = false;
        for (auto &[n, v] : row)
            if (n.compare(name, Qt::CaseInsensitive) == 0) {
                v = value;
                replaced = true;
            }
        if (!replaced)
            row.append({name, value});
    }
    return row;
}

// The order of steps matters: widgets first, then the tables, then the models on them, and the
// connections last, so that the initial values set here start no handler. A table that cannot be
// created does not stop the construction; the reason is left in m_error.
TfrmPNNest::TfrmPNNest(zk::db::Connection &connection, const Setup &setup, QWidget *parent)
    : QDialog(parent)
    , m_setup(setup)
    , m_connection(connection)
{
    setObjectName(QStringLiteral("frmPNNest"));
    setWindowTitle(QStringLiteral("PN Nesting"));
    resize(1280, 760);
    auto edit = [this](const char *name, const QString &text = {}) {
        auto *e = new QLineEdit(text, this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    PNJobNr = edit("PNJobNr");
    PNKunde = edit("PNKunde");
    PNProject = edit("PNProject");
    // This "1" stands only until FormShow puts FBlechdicke in its place.
    PNBlechdicke = edit("PNBlechdicke", QStringLiteral("1"));
    PNMaterial = new QComboBox(this);
    PNMaterial->setObjectName(QStringLiteral("PNMaterial"));
    PNMaterial->setMinimumWidth(300);
    PNMaschine = new QComboBox(this);
    PNMaschine->setObjectName(QStringLiteral("PNMaschine"));
    PNMaschine->setMinimumWidth(240);
    NestFunction = new QComboBox(this);
    NestFunction->addItem(QStringLiteral("20,1513"));
    PNAnzahl = new QSpinBox(this);
    PNAnzahl->setObjectName(QStringLiteral("PNAnzahl"));
    // The lower limit of 1 keeps PNAnzahlChange from multiplying the quantities by zero or a
    // negative number.
    PNAnzahl->setRange(1, 100000000);
    PNAnzahl->setValue(1);
    BdeLabel = new QLabel(this);
    WerkstoffLabel = new QLabel(this);
    Thumbnail = new QLabel(this);
    Thumbnail->setObjectName(QStringLiteral("Thumbnail"));
    Thumbnail->setFixedSize(160, 160);
    Thumbnail->setAlignment(Qt::AlignCenter);
    Thumbnail->setFrameShape(QFrame::StyledPanel);

    auto *left = new QFormLayout;
    left->addRow(QStringLiteral("Jobnummer:"), PNJobNr);
    left->addRow(QStringLiteral("Kunde:"), PNKunde);
    left->addRow(QStringLiteral("Projekt:"), PNProject);
    auto *right = new QFormLayout;
    right->addRow(QStringLiteral("Maschine:"), PNMaschine);
    right->addRow(QStringLiteral("Material:"), PNMaterial);
    right->addRow(QStringLiteral("Blechdicke:"), PNBlechdicke);
    right->addRow(QStringLiteral("Nesting Funktion:"), NestFunction);
    right->addRow(QStringLiteral("Jobanzahl:"), PNAnzahl);
    auto *head = new QHBoxLayout;
    head->addLayout(left, 1);
    head->addLayout(right, 1);

    cxDBGridNest = new QTableView(this);
    cxDBGridNest->setObjectName(QStringLiteral("cxDBGridNest"));
    cxGridMat = new QTableView(this);
    cxGridMat->setObjectName(QStringLiteral("cxGridMat"));
    PoolChoice = new QComboBox(this);
    PoolChoice->setObjectName(QStringLiteral("PoolChoice"));
    PoolChoice->setMinimumWidth(200);
    DeleteSheetBtn = new QPushButton(QStringLiteral("Löschen"), this);
    Button1 = new QPushButton(QStringLiteral("KF-MF-GF"), this);
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    CancelBtn = new QPushButton(QStringLiteral("Abbruch"), this);
    // Buttons in a QDialog are auto-default by themselves, so Enter in a field could press one of
    // them. Switched off, Enter can finish an entry without closing the dialog or replacing the
    // sheets.
    for (QPushButton *b : {DeleteSheetBtn, Button1, OkBtn, CancelBtn})
        b->setAutoDefault(false);

    auto *info = new QHBoxLayout;
    info->addWidget(new QLabel(QStringLiteral("BDE-Nr.:"), this));
    info->addWidget(BdeLabel);
    info->addSpacing(24);
    info->addWidget(WerkstoffLabel, 1);
    auto *sheetBar = new QHBoxLayout;
    sheetBar->addWidget(new QLabel(QStringLiteral("Blechtafeln:"), this));
    sheetBar->addStretch();
    sheetBar->addWidget(new QLabel(QStringLiteral("Aus dem Blechlager:"), this));
    sheetBar->addWidget(PoolChoice);
    sheetBar->addWidget(DeleteSheetBtn);
    sheetBar->addWidget(Button1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addLayout(info);
    auto *gridRow = new QHBoxLayout;
    gridRow->addWidget(cxDBGridNest, 1);
    gridRow->addWidget(Thumbnail, 0, Qt::AlignTop);
    layout->addLayout(gridRow, 3);
    layout->addLayout(sheetBar);
    layout->addWidget(cxGridMat, 1);
    layout->addLayout(buttons);

    // FormCreate: both tables anew.
    m_nest = std::make_unique<zk::cam::ScratchTable>(
        connection, zk::cam::ScratchTable::perUserName(QStringLiteral("PNNest_"), setup.databaseUser), nestTableColumns());
    m_sheets = std::make_unique<zk::cam::ScratchTable>(
        connection, zk::cam::ScratchTable::perUserName(QStringLiteral("PNMaterial_"), setup.databaseUser),
        sheetTableColumns());
    // The sheet table is tried only when the order table succeeded, so m_error names the first
    // failure and a second attempt cannot overwrite it.
    if (m_nest->recreate(&m_error))
        (void)m_sheets->recreate(&m_error);

    // The columns made with written or writtenToFile are texts that end up in the order blocks;
    // Kunde, KST and Werkstoff are for the screen only. A column whose text newly goes to the loop
    // needs the same mark.
    const QList<GridColumn> nestGrid{
        GridColumn::check(QStringLiteral("Active"), QStringLiteral("Aktive")),
        GridColumn::shown(QStringLiteral("Datei"), QStringLiteral("Datei")).writtenToFile(),
        GridColumn::text(QStringLiteral("Kunde"), QStringLiteral("Kunde")),
        GridColumn::number(QStringLiteral("Anzahl"), QStringLiteral("Anzahl")),
        GridColumn::number(QStringLiteral("AnzahlMax"), QStringLiteral("AnzahlMax")),
        GridColumn::number(QStringLiteral("Rotation"), QStringLiteral("Drehung"), 1, 360),
        GridColumn::check(QStringLiteral("Mirror"), QStringLiteral("Spiegeln")),
        GridColumn::written(QStringLiteral("Auftrag"), QStringLiteral("Auftrag"), 15),
        GridColumn::written(QStringLiteral("FAuftrag"), QStringLiteral("FAuftrag")),
        GridColumn::written(QStringLiteral("APos"), QStringLiteral("APos"), 5),
        GridColumn::text(QStringLiteral("KST"), QStringLiteral("Kst")),
        GridColumn::text(QStringLiteral("KST_Bez"), QStringLiteral("Bezeichnung der Kostenstelle")),
        GridColumn::written(QStringLiteral("RNR"), QStringLiteral("RNR")),
        GridColumn::number(QStringLiteral("Laenge"), QStringLiteral("Länge")),
        GridColumn::number(QStringLiteral("Breite"), QStringLiteral("Breite")),
        GridColumn::shown(QStringLiteral("QM"), QStringLiteral("m²")),
        GridColumn::number(QStringLiteral("AufAnzahl"), QStringLiteral("AufAnzahl")),
        GridColumn::text(QStringLiteral("Werkstoff"), QStringLiteral("Werkstoff")),
    };
    m_nestModel = new zk::cam::ScratchModel(*m_nest, nestGrid, this);
    // Area of all pieces in square metres from lengths in millimetres: 2000 by 1000 with quantity
    // 3 is 2000 * 1000 / 1000000 * 3 = 6, shown with three decimals. Empty cells count as zero.
    m_nestModel->setComputed(QStringLiteral("QM"), [](const zk::cam::ScratchModel &m, int row) -> QVariant {
        const double qm = m.value(row, QStringLiteral("Laenge")).toDouble() * m.value(row, QStringLiteral("Breite")).toDouble()
            / 1000000.0 * m.value(row, QStringLiteral("Anzahl")).toDouble();
        return zk::text::formatFixed(qm, 3);
    });
    zk::cam::setUpGrid(*cxDBGridNest, *m_nestModel,
                       {QStringLiteral("Kunde"), QStringLiteral("Auftrag"), QStringLiteral("FAuftrag"),
                        QStringLiteral("APos"), QStringLiteral("Anzahl"), QStringLiteral("AnzahlMax"),
                        QStringLiteral("Active"), QStringLiteral("Mirror"), QStringLiteral("KST"),
                        QStringLiteral("Rotation")});
    // The indexes are positions in nestGrid, 0 being Active and 1 Datei; they have to follow when
    // columns are moved.
    cxDBGridNest->setColumnWidth(0, 48);
    cxDBGridNest->setColumnWidth(1, 150);

    // Material starts with an empty choice list, because the pool is not read yet; FormShow
    // supplies the names with setChoices.
    const QList<GridColumn> sheetGrid{
        GridColumn::list(QStringLiteral("Material"), QStringLiteral("Material"), {}, true).writtenToFile(),
        GridColumn::written(QStringLiteral("AbmassX"), QStringLiteral("X")),
        GridColumn::written(QStringLiteral("AbmassY"), QStringLiteral("Y")),
        GridColumn::number(QStringLiteral("Anzahl"), QStringLiteral("Anzahl")),
        GridColumn::text(QStringLiteral("Lagerort"), QStringLiteral("Lagerort")),
    };
    m_sheetModel = new zk::cam::ScratchModel(*m_sheets, sheetGrid, this);
    zk::cam::setUpGrid(*cxGridMat, *m_sheetModel, {});
    cxGridMat->setColumnWidth(0, 220);

    // Failed writes of both models are reported here, which is why PNAnzahlChange and sheetChosen
    // show no message of their own.
    for (zk::cam::ScratchModel *m : {m_nestModel, m_sheetModel})
        connect(m, &zk::cam::ScratchModel::failed, this, [this](const QString &e) { zk::ui::error(this, e); });
    // A material entered in the grid brings the other cells of its row along. Reacting to Material
    // alone also ends the chain: the cells that sheetChosen writes are other fields and start no
    // further round.
    connect(m_sheetModel, &zk::cam::ScratchModel::valueWritten, this, [this](int row, const QString &field) {
        if (field.compare(QLatin1String("Material"), Qt::CaseInsensitive) == 0)
            sheetChosen(row, m_sheetModel->value(row, field).toString());
    });
    // activated comes only from a choice by the user, so setting the index back does not lead here
    // again. The box works like a menu: each choice appends a sheet row and the blank entry at
    // index 0 returns.
    connect(PoolChoice, &QComboBox::activated, this, [this](int index) {
        if (index > 0)
            sheetChosen(-1, PoolChoice->itemText(index));
        PoolChoice->setCurrentIndex(0);
    });
    connect(DeleteSheetBtn, &QPushButton::clicked, this, [this] {
        const QModelIndex current = cxGridMat->currentIndex();
        if (current.isValid())
            m_sheetModel->removeRows(current.row(), 1);
    });
    connect(Button1, &QPushButton::clicked, this, &TfrmPNNest::Button1Click);
    connect(OkBtn, &QPushButton::clicked, this, &TfrmPNNest::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(PNMaterial, &QComboBox::currentIndexChanged, this, &TfrmPNNest::PNMaterialChange);
    connect(PNAnzahl, &QSpinBox::valueChanged, this, &TfrmPNNest::PNAnzahlChange);
    // A view gets its selection model together with its model, so this connection has to come
    // after setUpGrid; made earlier it would miss the row changes.
    connect(cxDBGridNest->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmPNNest::NestQueryAfterScroll);
}

TfrmPNNest::~TfrmPNNest() = default;

// Fills the dialog from the WiCAM drive, the user's settings and the stock table. Unreadable WiCAM
// files merely leave their lists empty; database errors are shown, and the dialog stays usable for
// the rest.
void TfrmPNNest::FormShow()
{
    // Without an archive drive no material is read here. If the box then has no entry,
    // PNMaterialChange takes number 0 as valid.
    if (m_setup.archiveDrive) {
        const MaterialList materials = readMaterialFile(materialFile(m_setup.drive));
        m_newLayout = materials.newLayout;
        PNMaterial->setProperty("HelpKeyword", m_newLayout ? QStringLiteral("NEU") : QString());
        // Clearing, filling and selecting would each report a new index, partly with a list that
        // is half built. They are silenced, and the single PNMaterialChange after the block does
        // the work. m_newLayout has to be set by then, as it decides where in the entry the number
        // is looked for.
        const QSignalBlocker block(PNMaterial);
        PNMaterial->clear();
        PNMaterial->addItems(materials.entries);
        PNMaterial->setCurrentIndex(proposedMaterial(materials.entries, FMaterial));
    }
    PNMaterialChange();
    m_pool = readSheetPool(sheetPoolFile(m_setup.drive));
    QStringList names;
    // Several pool records may share a name. It is offered once, in pool order, and sheetChosen
    // later takes the first record that bears it.
    for (const SheetFormat &f : m_pool)
        if (!f.MatName.isEmpty() && !names.contains(f.MatName))
            names << f.MatName;
    PoolChoice->clear();
    // The blank entry must stay first: the handler of PoolChoice ignores index 0 and returns to
    // it.
    PoolChoice->addItem(QString());
    PoolChoice->addItems(names);
    m_sheetModel->setChoices(QStringLiteral("Material"), names);
    PNMaschine->clear();
    PNMaschine->addItems(readMachines(machineFolder(m_setup.drive)));
    const zk::ini::IniFile ini(m_setup.userIni);
    // The machine is remembered by position, not by name. A position the list no longer has falls
    // back to the first machine: 5 with three machines gives 0. An empty list gives -1, no
    // selection.
    const int last = ini.readInteger(QStringLiteral("PN"), QStringLiteral("NestMaschine"), 0);
    PNMaschine->setCurrentIndex(last >= 0 && last < PNMaschine->count() ? last : (PNMaschine->count() ? 0 : -1));
    PNBlechdicke->setText(FBlechdicke);
    NestAufbau = false;
    // The stock goes straight into the table, so this has to happen before m_sheetModel is
    // reloaded below. A failure is shown, but the rows inserted up to then remain.
    if (!loadSheetStock())
        zk::ui::error(this, m_error);
    // A job number already in the field is kept; only an empty field gets one made from the time
    // of day, taken from the clock of the setup if there is one.
    if (PNJobNr->text().isEmpty()) {
        const QTime t = m_setup.clock ? m_setup.clock() : QTime::currentTime();
        PNJobNr->setText(QStringLiteral("%1%2%3")
                             .arg(t.hour(), 2, 10, QLatin1Char('0'))
                             .arg(t.minute(), 2, 10, QLatin1Char('0'))
                             .arg(t.second()));
    }
    QString error;
    // If the order list fails to load, the sheet list is not tried, so at most one message
    // appears.
    if (!m_nestModel->reload(&error) || !m_sheetModel->reload(&error))
        zk::ui::error(this, error);
    // Making the first row current triggers NestQueryAfterScroll, which fills the labels and the
    // picture for it.
    if (m_nestModel->rowCount() > 0)
        cxDBGridNest->setCurrentIndex(m_nestModel->index(0, 0));
}

// Copies the stock sheets of material FBLMat into the sheet table. It adds rows and clears
// nothing, relying on the table the constructor has emptied. False means m_error holds the reason.
bool TfrmPNNest::loadSheetStock()
{
    const QString table = m_setup.sheetTable.trimmed();
    // No table configured, no material given or no such table in this database simply means there
    // is no stock to offer, which counts as success.
    if (table.isEmpty() || FBLMat.isEmpty() || !m_connection.tableExists(table))
        return true;
    const zk::db::Dialect &d = m_connection.dialect();
    // Table and column names cannot be bound as parameters, so they are quoted by the dialect and
    // put into the text; the material is a value and is bound. The order of the columns fixes the
    // row indexes below: 0 is Format, which becomes Material, and 3 is the quantity.
    const zk::db::Result r = m_connection.exec(
        QStringLiteral("SELECT %1, %2, %3, %4, %5 FROM %6 WHERE %7 = ?")
            .arg(d.quoteName(QStringLiteral("Format")), d.quoteName(QStringLiteral("XDIM")),
                 d.quoteName(QStringLiteral("YDIM")), d.quoteName(QStringLiteral("Anzahl")),
                 d.quoteName(QStringLiteral("LagerOrt")), d.quoteName(table), d.quoteName(QStringLiteral("Material"))),
        {FBLMat});
    if (!r.ok) {
        m_error = QStringLiteral("Die Blechtabelle %1 kann nicht gelesen werden: %2").arg(table, r.error.text);
        return false;
    }
    // Name, dimensions and storage place are turned into text for the text columns, so NULL
    // becomes an empty text there. The quantity is passed on as it was read.
    for (const QVariantList &row : r.rows) {
        if (!m_sheets->insert({{QStringLiteral("Material"), row.value(0).toString()},
                               {QStringLiteral("AbmassX"), row.value(1).toString()},
                               {QStringLiteral("AbmassY"), row.value(2).toString()},
                               {QStringLiteral("Anzahl"), row.value(3)},
                               {QStringLiteral("Lagerort"), row.value(4).toString()}},
                              &m_error))
            return false;
    }
    return true;
}

// Keeps number and validity of the chosen material ready. No selection is valid with number 0; an
// entry without a readable number is invalid, also with 0. Nothing is reported here, so the user
// can go on choosing; OkBtnClick refuses an invalid one.
void TfrmPNNest::PNMaterialChange()
{
    if (PNMaterial->currentIndex() < 0) {
        m_materialValid = true;
        m_materialNumber = 0;
        return;
    }
    const std::optional<int> n = zk::wicam::materialNumber(PNMaterial->currentText(), m_newLayout);
    m_materialValid = n.has_value();
    m_materialNumber = n.value_or(0);
}

// Replaces the whole sheet list by three standard formats. Recreating the table first drops stock
// rows and the user's own entries alike; if that fails, nothing is inserted.
void TfrmPNNest::Button1Click()
{
    QString error;
    if (!m_sheets->recreate(&error)) {
        zk::ui::error(this, error);
        return;
    }
    for (const auto &[name, x, y] : {std::tuple{"N-2000-1000", "2000", "1000"}, std::tuple{"N-2500-1250", "2500", "1250"},
                                     std::tuple{"N-3000-1500", "3000", "1500"}}) {
        if (!m_sheets->insert({{QStringLiteral("Material"), QLatin1String(name)},
                               {QStringLiteral("AbmassX"), QLatin1String(x)},
                               {QStringLiteral("AbmassY"), QLatin1String(y)},
                               {QStringLiteral("Anzahl"), 9999}},
                              &error)) {
            zk::ui::error(this, error);
            break;
        }
    }
    // Runs after a failed insert too, so the grid shows the rows the table really holds. It is
    // needed because the table was changed without the model.
    if (!m_sheetModel->reload(&error))
        zk::ui::error(this, error);
}

// Takes dimensions and quantity from the first pool record with this name. A negative row appends
// a new sheet, any other row has its cells overwritten. A name the pool does not know, such as one
// typed by hand, changes nothing, so the user's own dimensions stay.
void TfrmPNNest::sheetChosen(int row, const QString &name)
{
    for (const SheetFormat &f : m_pool) {
        // Records without a name are passed over before the comparison, else an emptied Material
        // cell would match one of them and fill the row.
        if (f.MatName.isEmpty() || f.MatName != name)
            continue;
        if (row < 0) {
            m_sheetModel->appendRow({{QStringLiteral("Material"), f.MatName},
                                     {QStringLiteral("AbmassX"), f.AbX},
                                     {QStringLiteral("AbmassY"), f.AbY},
                                     {QStringLiteral("Anzahl"), f.Anzahl.toInt()}});
        } else {
            m_sheetModel->setValue(row, QStringLiteral("AbmassX"), f.AbX);
            m_sheetModel->setValue(row, QStringLiteral("AbmassY"), f.AbY);
            // The pool holds the quantity as text; an empty or non-numeric one becomes 0.
            m_sheetModel->setValue(row, QStringLiteral("Anzahl"), f.Anzahl.toInt());
        }
        return;
    }
}

// Sets Anzahl of each order to AufAnzahl times the number of jobs. AufAnzahl itself stays, so
// changes do not pile up: with AufAnzahl 4, three jobs give 12 and going back to two gives 8.
// Quantities typed into Anzahl by hand are overwritten.
void TfrmPNNest::PNAnzahlChange(int jobs)
{
    const QModelIndex current = cxDBGridNest->currentIndex();
    // While this is set, NestQueryAfterScroll returns at once, so the rewriting cannot make it
    // load pictures.
    NestAufbau = true;
    cxDBGridNest->setUpdatesEnabled(false);
    for (int r = 0; r < m_nestModel->rowCount(); ++r) {
        const QVariant ordered = m_nestModel->value(r, QStringLiteral("AufAnzahl"));
        // An order without AufAnzahl gets an empty quantity rather than 0. When a write fails the
        // loop ends, with the rows before it already changed; it must not return here, since
        // painting and NestAufbau are restored below.
        if (!m_nestModel->setValue(r, QStringLiteral("Anzahl"), ordered.isNull() ? QVariant() : QVariant(ordered.toLongLong() * jobs)))
            break;
    }
    cxDBGridNest->setUpdatesEnabled(true);
    // The user's row is made current again while NestAufbau is still set, so that this step does
    // not reload the picture either.
    cxDBGridNest->setCurrentIndex(current);
    NestAufbau = false;
}

// Shows number, material and picture of the current order. It runs on each change of the current
// row, including the one FormShow makes.
void TfrmPNNest::NestQueryAfterScroll()
{
    if (NestAufbau)
        return;
    const int row = cxDBGridNest->currentIndex().row();
    BdeLabel->setText(m_nestModel->value(row, QStringLiteral("RNR")).toString());
    WerkstoffLabel->setText(m_nestModel->value(row, QStringLiteral("Werkstoff")).toString());
    // The grid writes a cell's edit before the current row moves, so no edit
    // is pending here. Without a part file or without Inventor's component
    // the last picture stays.
    const zk::inventorthumb::Thumbnail thumb =
        zk::inventorthumb::partThumbnail(m_nestModel->value(row, QStringLiteral("Dateiname")).toString());
    // Fits the picture into the label without distorting it: 640 by 480 becomes 160 by 120 in the
    // label of 160 by 160.
    if (!thumb.image.isNull())
        Thumbnail->setPixmap(QPixmap::fromImage(thumb.image.scaled(Thumbnail->size(), Qt::KeepAspectRatio,
                                                                   Qt::SmoothTransformation)));
}

// Checks in turn and stops at the first refusal, so the user sees one message at a time and the
// dialog stays open. Only when all checks pass does accept end it.
void TfrmPNNest::OkBtnClick()
{
    cxDBGridNest->setFocus(); // a cell being edited is written first
    // Comes first because nestingTail would otherwise write a nesting without a single sheet.
    if (m_sheetModel->rowCount() == 0) {
        zk::ui::error(this, QStringLiteral("Keine Blechformate definiert. Funktion wird abgebrochen!"));
        return;
    }
    // Values the loop cannot take whole: the fields above the grids first,
    // then the active order rows, then the sheets (all of which go to the loop).
    for (const auto &[label, edit] : {std::pair{QStringLiteral("Jobnummer"), PNJobNr}, {QStringLiteral("Kunde"), PNKunde},
                                      {QStringLiteral("Projekt"), PNProject}, {QStringLiteral("Blechdicke"), PNBlechdicke}}) {
        const QString refusal = zk::cam::unwritableField(label, edit->text());
        if (!refusal.isEmpty()) {
            edit->setFocus();
            zk::ui::error(this, refusal);
            return;
        }
    }
    // refuseMarked gets the dialog as parent and its result is only followed by a return. Orders
    // that are not active are left out by the condition; the sheets have no such condition, so
    // each row is checked.
    if (zk::cam::refuseMarked(this, *cxDBGridNest, *m_nestModel,
                              [this](int r) { return m_nestModel->value(r, QStringLiteral("Active")).toInt() == 1; })
        || zk::cam::refuseMarked(this, *cxGridMat, *m_sheetModel))
        return;
    // The verdict was formed by PNMaterialChange at the last selection. It is checked after the
    // grids, and with no material selected it passes.
    if (!m_materialValid) {
        zk::ui::error(this, QStringLiteral("Die Materialnummer von \"%1\" in %2 ist keine Zahl.")
                                .arg(PNMaterial->currentText(), materialFile(m_setup.drive)));
        return;
    }
    accept();
}

// QDialog leads accept and reject through here, so the machine is remembered after a cancel as
// well. The pool is dropped, after which sheetChosen finds nothing; only FormShow fills it again.
void TfrmPNNest::done(int result)
{
    m_pool.clear();
    zk::ini::IniFile ini(m_setup.userIni);
    // Stores the position FormShow reads back. With no machine this is -1, which FormShow turns
    // into the first machine or no selection.
    ini.writeInteger(QStringLiteral("PN"), QStringLiteral("NestMaschine"), PNMaschine->currentIndex());
    // A settings file that cannot be written is only logged; losing the remembered machine must
    // not keep the dialog from closing.
    if (!ini.save())
        qWarning("Zalkor: the WiCAM machine could not be kept in %s", qPrintable(m_setup.userIni));
    QDialog::done(result);
}

} // namespace zk::wicam
