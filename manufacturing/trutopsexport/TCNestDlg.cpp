/*
 * A dialog that collects parts and raw sheets for a nesting job. Both lists live in ScratchTables
 * that the constructor creates and the destructor drops; part rows come in through
 * NestQueryNewRecord(). The first show fills the choices, reloads the parts and adds sheets from
 * stock, after which moving through the grid updates the previews. NestAufbau is the shared flag
 * that holds the previews back while the code itself changes rows. OK checks the job number and
 * the target file before accepting, and each way of closing runs through done(), which keeps the
 * chosen machine.
 */
#include "manufacturing/trutopsexport/TCNestDlg.h"

#include "core/data/UserTables.h"
#include "manufacturing/trutops/GeoFile.h"
#include "manufacturing/trutopsexport/ExportSupport.h"
#include "manufacturing/trutopsexport/Orientations.h"
#include "manufacturing/trutopsexport/ScratchTable.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/fs/CaseLookup.h"
#include "platform/fs/FileNames.h"
#include "platform/fs/SafeName.h"
#include "platform/ini/IniFile.h"
#include "platform/inventorthumb/InventorThumbnail.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTime>
#include <QVBoxLayout>

namespace zk::trutops {

using zk::db::ColumnKind;
using zk::db::ColumnType;

namespace {

// The order counts: standardSheet() uses the position in this list to pick the short name.
const QStringList kFormats = {QStringLiteral("2000x1000"), QStringLiteral("2500x1250"), QStringLiteral("3000x1500")};

// The initialisers follow the field order of ScratchColumn: name, type, caption, readOnly, hidden,
// default, markBeyond, hint. The list order is also the order in the grid. "ZKID" must be present,
// since ScratchTable sorts, updates and deletes by it.
QList<ScratchColumn> nestColumns()
{
    const ColumnType integer = ColumnType::of(ColumnKind::Integer);
    const ColumnType boolean = ColumnType::of(ColumnKind::Boolean);
    ScratchColumn qm{QStringLiteral("QM"), ColumnType::decimal(18, 2), QStringLiteral("m²"), true};
    qm.computed = [](const ScratchTable &t, int row) -> QVariant {
        // Length times width in millimetres, divided by 1,000,000 for square metres, times the
        // count: 1500 x 500 with a count of 4 gives 3.00. Empty cells count as 0.
        return t.value(row, QStringLiteral("Laenge")).toDouble() * t.value(row, QStringLiteral("Breite")).toDouble()
             / 1000000.0 * t.value(row, QStringLiteral("Anzahl")).toDouble();
    };
    // "Datei" is a file name and "Kunde" the client name of the job file:
    // neither is cut; a customer beyond the layout's 12 characters is marked.
    // The columns filled from order rows are as wide as the order table's, so
    // no order value is cut or refused on its way here.
    return {
        {QStringLiteral("Active"), boolean, QStringLiteral("Aktive"), false, false, true},
        {QStringLiteral("Datei"), ColumnType::string(0), QStringLiteral("Datei"), true},
        {QStringLiteral("Kunde"), ColumnType::string(0), QStringLiteral("Kunde"), false, false, {}, 12},
        {QStringLiteral("Dateiname"), ColumnType::string(2048), QStringLiteral("Dateiname"), true, true},
        {QStringLiteral("Anzahl"), integer, QStringLiteral("Anzahl"), false, false, 1},
        {QStringLiteral("Rotation"), boolean, QStringLiteral("Drehbar"), false, true, false},
        {QStringLiteral("Mirror"), boolean, QStringLiteral("Spiegelbar"), false, false, false},
        {QStringLiteral("WalzR"), boolean, QStringLiteral("Walzrichtung"), false, false, false, 0,
         QStringLiteral("Walzrichtung beachten")},
        {QStringLiteral("Auftrag"), ColumnType::string(30), QStringLiteral("Auftrag")},
        {QStringLiteral("FAuftrag"), ColumnType::string(30), QStringLiteral("FAuftrag"), false, false, {}, 0,
         QStringLiteral("Fertigungsauftrag")},
        {QStringLiteral("APos"), ColumnType::string(15), QStringLiteral("Pos"), false, false, {}, 0,
         QStringLiteral("Auftragsposition")},
        {QStringLiteral("KST"), ColumnType::string(15), QStringLiteral("Kst")},
        {QStringLiteral("KST_Bez"), ColumnType::string(50), QStringLiteral("Kostenstelle"), false, true},
        {QStringLiteral("RNR"), ColumnType::string(30), QStringLiteral("BDE-Nr."), false, true},
        {QStringLiteral("Laenge"), ColumnType::decimal(15, 2), QStringLiteral("Länge"), true, false, 0},
        {QStringLiteral("Breite"), ColumnType::decimal(15, 2), QStringLiteral("Breite"), true, false, 0},
        qm,
        {QStringLiteral("Prio"), integer, QStringLiteral("Priorität"), false, false, 5},
        {QStringLiteral("Winkel"), integer, QStringLiteral("Winkellage"), false, false, 3},
        {QStringLiteral("AufAnzahl"), integer, QStringLiteral("AufAnzahl"), false, true, 1},
        {QStringLiteral("Musterteile"), integer, QStringLiteral("Muster")},
        {QStringLiteral("Werkstoff"), ColumnType::string(80), QStringLiteral("Werkstoff"), false, true},
        {QStringLiteral("ZKID"), ColumnType::of(ColumnKind::AutoInc), QStringLiteral("ZKID"), true, true},
    };
}

// No column here has a default value, so code that adds a sheet passes the cells it wants filled.
// The two dimensions are text, as standardSheet() cuts them from the format name.
QList<ScratchColumn> sheetColumns()
{
    return {
        {QStringLiteral("Material"), ColumnType::string(50), QStringLiteral("Material")},
        {QStringLiteral("MaterialKurz"), ColumnType::string(3), QStringLiteral("Mat. kurz")},
        {QStringLiteral("AbmassX"), ColumnType::string(15), QStringLiteral("X")},
        {QStringLiteral("AbmassY"), ColumnType::string(15), QStringLiteral("Y")},
        {QStringLiteral("Anzahl"), ColumnType::of(ColumnKind::Integer), QStringLiteral("Anzahl")},
        {QStringLiteral("Lagerort"), ColumnType::string(15), QStringLiteral("Lagerort")},
        {QStringLiteral("ZKID"), ColumnType::of(ColumnKind::AutoInc), QStringLiteral("ZKID"), true, true},
    };
}

// The sheet's format: one of the three standard sizes, which fill the row,
// or any text.
class SheetFormatDelegate : public QStyledItemDelegate
{
public:
    // Keeps the table itself, because one choice writes several columns by name, which goes
    // through ScratchTable::setValue() and not through the edited index.
    SheetFormatDelegate(ScratchTable &table, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_table(table)
    {
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *box = new QComboBox(parent);
        box->setEditable(true);
        box->addItems(kFormats);
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The box is editable, so a format outside the list appears as typed text.
        static_cast<QComboBox *>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        const QString format = static_cast<QComboBox *>(editor)->currentText();
        // The grid row is used as table row directly. That holds because the sheet table is never
        // grouped.
        m_table.setValue(index.row(), QStringLiteral("Material"), format);
        QString shortName, x, y;
        // A standard format overwrites the short name, both dimensions and the count, even if they
        // were edited before. With any other text only "Material" changes.
        if (TfrmTCNest::standardSheet(format, shortName, x, y)) {
            m_table.setValue(index.row(), QStringLiteral("MaterialKurz"), shortName);
            m_table.setValue(index.row(), QStringLiteral("AbmassX"), x);
            m_table.setValue(index.row(), QStringLiteral("AbmassY"), y);
            m_table.setValue(index.row(), QStringLiteral("Anzahl"), 100);
        }
    }

private:
    ScratchTable &m_table;
};

// The user name goes through both conversions because it becomes part of a table name; the prefix
// is put in front unchanged.
QString tableNameFor(const QString &prefix, const QString &databaseUser)
{
    return prefix + zk::db::sanitizeTableName(MakeAsciiFileName(databaseUser));
}

} // namespace

QString TfrmTCNest::nestTableName(const QString &databaseUser)
{
    return tableNameFor(QStringLiteral("TCNest_"), databaseUser);
}

QString TfrmTCNest::sheetTableName(const QString &databaseUser)
{
    return tableNameFor(QStringLiteral("TCMaterial_"), databaseUser);
}

// "2500x1250" gives "MF", "2500" and "1250". The text must match a list entry exactly; otherwise
// the result is false and the three outputs stay untouched.
bool TfrmTCNest::standardSheet(const QString &format, QString &shortName, QString &x, QString &y)
{
    const qsizetype i = kFormats.indexOf(format);
    if (i < 0)
        return false;
    // Runs parallel to kFormats and needs an entry for each format there.
    static const char *const shorts[] = {"KF", "MF", "GF"};
    shortName = QLatin1String(shorts[i]);
    x = format.section(QLatin1Char('x'), 0, 0);
    y = format.section(QLatin1Char('x'), 1, 1);
    return true;
}

TfrmTCNest::TfrmTCNest(zk::db::Connection &db, const NestDialogSettings &settings, QWidget *parent)
    : QDialog(parent)
    , m_db(db)
    , m_settings(settings)
    , m_nest(std::make_unique<ScratchTable>(db, nestTableName(settings.databaseUser), nestColumns()))
    , m_sheets(std::make_unique<ScratchTable>(db, sheetTableName(settings.databaseUser), sheetColumns()))
{
    setWindowTitle(QStringLiteral("TruTops Nesting"));
    resize(1200, 700);
    // The widgets are made without a parent; they pass to the dialog when their layouts are
    // installed.
    TCJobNr = new QLineEdit;
    TCProject = new QLineEdit;
    TCMaterial = new QComboBox;
    TCMaterial->setEditable(true);
    TCMaterial->setMaxVisibleItems(12);
    TCBlechdicke = new QLineEdit;
    TCMaschine = new QComboBox;
    TCMaschine->setMinimumWidth(220);
    TCJobAnzahl = new QSpinBox;
    TCJobAnzahl->setRange(1, 100000000);
    TCJobAnzahl->setValue(1);
    auto *job = new QFormLayout;
    job->addRow(QStringLiteral("Jobnummer:"), TCJobNr);
    job->addRow(QStringLiteral("Projekt:"), TCProject);
    job->addRow(QStringLiteral("Jobanzahl:"), TCJobAnzahl);
    auto *material = new QFormLayout;
    material->addRow(QStringLiteral("Material:"), TCMaterial);
    material->addRow(QStringLiteral("Blechdicke:"), TCBlechdicke);
    material->addRow(QStringLiteral("Maschine:"), TCMaschine);
    auto *top = new QHBoxLayout;
    top->addLayout(job);
    top->addSpacing(24);
    top->addLayout(material);
    top->addStretch();

    BdeNr = new QLabel;
    WerkstoffLabel = new QLabel;
    auto *rowInfo = new QHBoxLayout;
    rowInfo->addWidget(new QLabel(QStringLiteral("BDE-Nr.:")));
    rowInfo->addWidget(BdeNr);
    rowInfo->addSpacing(24);
    rowInfo->addWidget(new QLabel(QStringLiteral("Werkstoff:")));
    rowInfo->addWidget(WerkstoffLabel);
    rowInfo->addStretch();

    // The rows stand under the caption of their cost centre.
    m_nest->setGroupColumn(QStringLiteral("KST_Bez"));
    // Passing the dialog as filter brings the grid's key events to eventFilter().
    cxDBGridNest = reviewGrid(*m_nest, this);
    cxDBGridNest->setObjectName(QStringLiteral("cxDBGridNest"));
    cxDBGridNest->setItemDelegateForColumn(m_nest->columnOf(QStringLiteral("Winkel")), new OrientationDelegate(cxDBGridNest));
    // Connected only after reviewGrid() has set the model, because a view gets a new selection
    // model with each setModel().
    connect(cxDBGridNest->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { NestQueryAfterScroll(); });
    // Shows the GEO file as plain lines; wrapping is off so that one line of the file stays one
    // line here.
    GeoView = new QPlainTextEdit;
    GeoView->setReadOnly(true);
    GeoView->setLineWrapMode(QPlainTextEdit::NoWrap);
    GeoView->setFont(QFont(QStringLiteral("Monospace")));
    auto *geoBox = new QGroupBox(QStringLiteral("Geo"));
    (new QVBoxLayout(geoBox))->addWidget(GeoView);
    Thumbnail = new QLabel;
    Thumbnail->setObjectName(QStringLiteral("Thumbnail"));
    Thumbnail->setMinimumSize(160, 160);
    Thumbnail->setAlignment(Qt::AlignCenter);
    Thumbnail->setWordWrap(true);
    auto *thumbBox = new QGroupBox(QStringLiteral("Vorschau"));
    (new QVBoxLayout(thumbBox))->addWidget(Thumbnail);
    auto *previews = new QSplitter(Qt::Vertical);
    previews->addWidget(geoBox);
    previews->addWidget(thumbBox);
    auto *split = new QSplitter;
    split->addWidget(cxDBGridNest);
    split->addWidget(previews);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);

    cxGridMat = reviewGrid(*m_sheets, this);
    cxGridMat->setObjectName(QStringLiteral("cxGridMat"));
    cxGridMat->setItemDelegateForColumn(m_sheets->columnOf(QStringLiteral("Material")),
                                        new SheetFormatDelegate(*m_sheets, cxGridMat));
    auto *add = new QPushButton(QStringLiteral("+"));
    add->setToolTip(QStringLiteral("Blech einfügen"));
    connect(add, &QPushButton::clicked, this, [this] { (void)m_sheets->appendRow({}); });
    auto *remove = new QPushButton(QStringLiteral("-"));
    remove->setToolTip(QStringLiteral("Blech löschen"));
    connect(remove, &QPushButton::clicked, this, [this] {
        const QModelIndex current = cxGridMat->currentIndex();
        // The current grid row serves as table row, again because the sheets are not grouped.
        // Without a current cell nothing is removed.
        if (current.isValid())
            m_sheets->removeRow(current.row());
    });
    btnAddMaterial = new QPushButton(QStringLiteral("KF-MF-GF"));
    connect(btnAddMaterial, &QPushButton::clicked, this, &TfrmTCNest::btnAddMaterialClick);
    auto *sheetButtons = new QVBoxLayout;
    sheetButtons->addWidget(add);
    sheetButtons->addWidget(remove);
    sheetButtons->addWidget(btnAddMaterial);
    sheetButtons->addStretch();
    auto *sheets = new QGroupBox(QStringLiteral("Rohbleche"));
    auto *sheetLayout = new QHBoxLayout(sheets);
    sheetLayout->addWidget(cxGridMat, 1);
    sheetLayout->addLayout(sheetButtons);

    auto *buttons = new QDialogButtonBox;
    // ActionRole keeps the button box from accepting the dialog by itself; OkBtnClick() decides
    // whether it closes.
    OkBtn = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::ActionRole);
    CancelBtn = buttons->addButton(QStringLiteral("Abbruch"), QDialogButtonBox::RejectRole);
    connect(OkBtn, &QPushButton::clicked, this, &TfrmTCNest::OkBtnClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(TCJobAnzahl, &QSpinBox::valueChanged, this, &TfrmTCNest::TCJobAnzahlChange);
    // The GEO folder depends on the machine, so another machine means reading the preview again.
    connect(TCMaschine, &QComboBox::currentTextChanged, this, [this] { NestQueryAfterScroll(); });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(rowInfo);
    layout->addWidget(split, 3);
    layout->addWidget(sheets, 1);
    layout->addWidget(buttons);

    // The second table is tried only when the first succeeded, so m_createError keeps the text of
    // the first failure. A constructor has no return value; m_created carries the outcome.
    m_created = m_nest->recreate(&m_createError) && m_sheets->recreate(&m_createError);
}

// The drop has to be explicit: destroying a ScratchTable leaves its database table in place. The
// connection must still be usable at this point.
TfrmTCNest::~TfrmTCNest()
{
    m_nest->drop();
    m_sheets->drop();
}

// Columns the caller leaves out take the defaults of nestColumns(), for example a count of 1,
// priority 5 and orientation 3, which the grid shows as "0°;90°...".
bool TfrmTCNest::NestQueryNewRecord(const QList<std::pair<QString, QVariant>> &values, QString *error)
{
    return m_nest->appendRow(values, error).has_value();
}

// Replaces the sheet list instead of adding to it: recreate() empties the table, including rows
// taken from stock or typed in, and then the three standard sizes follow with a count of 100 each.
// If the table cannot be made anew, the message is shown and no rows are added.
void TfrmTCNest::btnAddMaterialClick()
{
    QString error;
    if (!m_sheets->recreate(&error)) {
        zk::ui::error(this, error);
        return;
    }
    for (const QString &format : kFormats) {
        QString shortName, x, y;
        // The result needs no check, since each format comes from the list it is looked up in.
        standardSheet(format, shortName, x, y);
        (void)m_sheets->appendRow({{QStringLiteral("Material"), format},
                                   {QStringLiteral("MaterialKurz"), shortName},
                                   {QStringLiteral("AbmassX"), x},
                                   {QStringLiteral("AbmassY"), y},
                                   {QStringLiteral("Anzahl"), 100}});
    }
}

// Each count is worked out from "AufAnzahl", not from the present "Anzahl", so repeated changes do
// not multiply up: with an "AufAnzahl" of 4, a job count of 2 gives 8 and then 3 gives 12. Counts
// typed in by hand are overwritten.
void TfrmTCNest::TCJobAnzahlChange(int count)
{
    if (NestAufbau)
        return;
    // While set, NestQueryAfterScroll() returns at once, so the row changes made here do not load
    // previews.
    NestAufbau = true;
    const QModelIndex current = cxDBGridNest->currentIndex();
    for (int row = 0; row < m_nest->records(); ++row)
        m_nest->setValue(row, QStringLiteral("Anzahl"),
                         m_nest->value(row, QStringLiteral("AufAnzahl")).toLongLong() * count);
    cxDBGridNest->setCurrentIndex(current);
    NestAufbau = false;
}

// Trimmed, because the number becomes part of a file name and a blank entry should count as empty.
QString TfrmTCNest::jobNumber() const
{
    return TCJobNr->text().trimmed();
}

QString TfrmTCNest::machineName() const
{
    return TCMaschine->currentText();
}

void TfrmTCNest::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once. Filling it again would append the stock sheets a
    // second time and reset the user's choices.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmTCNest::FormShow()
{
    // Filling the box changes its text and would start the preview for a machine nobody chose. The
    // signals come back once the remembered machine is set.
    TCMaschine->blockSignals(true);
    TCMaschine->clear();
    TCMaschine->addItems(m_settings.machines);
    const zk::db::Dialect &d = m_db.dialect();
    TCMaterial->clear();
    if (m_db.tableExists(QStringLiteral("Werkstoff"))) {
        const QString guete = d.quoteName(QStringLiteral("Guete"));
        // Grouping by "Guete" lists each quality once, taken from the "BLECH" materials whose name
        // does not contain "FIX".
        const zk::db::Result r = m_db.exec(
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %4 NOT LIKE ? GROUP BY %1 ORDER BY %1")
                .arg(guete, d.quoteName(QStringLiteral("Werkstoff")), d.quoteName(QStringLiteral("Gruppe")),
                     d.quoteName(QStringLiteral("Werkstoff"))),
            {QStringLiteral("BLECH"), QStringLiteral("%FIX%")});
        for (const QVariantList &row : r.rows)
            TCMaterial->addItem(row.value(0).toString());
    }
    // findText() gives -1 for a material outside the list, which clears the selection; the text is
    // then entered freely, so the job's material is kept either way.
    TCMaterial->setCurrentIndex(TCMaterial->findText(FMaterial));
    if (TCMaterial->currentIndex() < 0)
        TCMaterial->setCurrentText(FMaterial);
    const zk::ini::IniFile ini(m_settings.userIni);
    // The machine is remembered by its position, so the order of m_settings.machines decides which
    // one it means. A position outside the list selects none.
    const int index = ini.readInteger(QStringLiteral("TC"), QStringLiteral("NestMaschine"), -1);
    TCMaschine->setCurrentIndex(index >= 0 && index < TCMaschine->count() ? index : -1);
    TCMaschine->blockSignals(false);
    TCBlechdicke->setText(FBlechdicke);
    NestAufbau = false;
    // Reads the rows from the database again, which also applies an active-only setting made since
    // they were added.
    m_nest->reload();
    loadSheetStock();
    if (TCJobNr->text().trimmed().isEmpty()) {
        // Only an empty job number gets a proposal from the time of day. The seconds have no
        // leading zero: 14:05:09 gives "14059" and 14:05:32 gives "140532". A clock in the
        // settings takes the place of the system time.
        const QTime now = m_settings.clock ? m_settings.clock() : QTime::currentTime();
        TCJobNr->setText(now.toString(QStringLiteral("hhmm")) + QString::number(now.second()));
    }
    cxDBGridNest->resizeColumnsToContents();
    cxGridMat->resizeColumnsToContents();
    // Table row 0 is never grid row 0 here, since a caption stands above it, and its group may
    // come further down; viewRow() finds its place.
    if (m_nest->records() > 0)
        cxDBGridNest->setCurrentIndex(m_nest->index(m_nest->viewRow(0), m_nest->columnOf(QStringLiteral("Anzahl"))));
    // Called directly as well, because without rows no row change is signalled and the fields
    // would not be brought up to date.
    NestQueryAfterScroll();
}

// Adds the stored sheets whose key column equals FBLMat. With no table configured or none in the
// database, the sheet list stays as it is.
void TfrmTCNest::loadSheetStock()
{
    const QString table = m_settings.sheetTable;
    if (table.isEmpty() || !m_db.tableExists(table))
        return;
    const zk::db::Dialect &d = m_db.dialect();
    const zk::db::Result r = m_db.exec(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?")
                                           .arg(d.quoteName(table), d.quoteName(m_settings.sheetKeyColumn)),
                                       {FBLMat});
    // A column the stock table lacks gives an invalid value, which appendRow() leaves out of its
    // insert.
    auto value = [&](const QVariantList &row, const char *column) {
        const int i = r.columns.indexOf(QLatin1String(column));
        return i < 0 ? QVariant() : row.value(i);
    };
    for (const QVariantList &row : r.rows) {
        const QString x = value(row, "XDIM").toString();
        // The short name follows from the X size alone: "2500" gives "MF" whatever the Y size is.
        // The comparison is on text, so any other spelling leaves it empty.
        const QString shortName = x == QLatin1String("2000")   ? QStringLiteral("KF")
                                  : x == QLatin1String("2500") ? QStringLiteral("MF")
                                  : x == QLatin1String("3000") ? QStringLiteral("GF")
                                                               : QString();
        (void)m_sheets->appendRow({{QStringLiteral("Material"), value(row, "Format")},
                                   {QStringLiteral("MaterialKurz"), shortName},
                                   {QStringLiteral("AbmassX"), x},
                                   {QStringLiteral("AbmassY"), value(row, "YDIM").toString()},
                                   {QStringLiteral("Anzahl"), value(row, "Anzahl")},
                                   {QStringLiteral("Lagerort"), value(row, "LagerOrt")}});
    }
}

// Brings the labels and both previews to the current row. All of them are cleared first, so a
// caption, a missing picture or a missing GEO file does not leave the previous row's content
// standing.
void TfrmTCNest::NestQueryAfterScroll()
{
    if (NestAufbau)
        return;
    GeoView->clear();
    Thumbnail->clear(); // the row left takes its picture along
    // Without a current cell the row is -1, and dataRow() passes that on as -1.
    const int row = m_nest->dataRow(cxDBGridNest->currentIndex().row());
    BdeNr->clear();
    WerkstoffLabel->clear();
    if (row < 0) // none, or a cost centre's caption
        return;
    BdeNr->setText(m_nest->value(row, QStringLiteral("RNR")).toString());
    WerkstoffLabel->setText(m_nest->value(row, QStringLiteral("Werkstoff")).toString());
    // A missing or failing component is reported in the picture's place, so
    // the rows stay selectable.
    const zk::inventorthumb::Thumbnail thumb =
        zk::inventorthumb::partThumbnail(m_nest->value(row, QStringLiteral("Dateiname")).toString());
    if (!thumb.image.isNull())
        Thumbnail->setPixmap(QPixmap::fromImage(thumb.image.scaled(Thumbnail->size(), Qt::KeepAspectRatio,
                                                                   Qt::SmoothTransformation)));
    else
        Thumbnail->setText(thumb.error);
    const QString name = m_nest->value(row, QStringLiteral("Datei")).toString();
    // "Datei" becomes part of a path, so it must be a plain file name before it is joined to the
    // folder.
    if (!m_settings.geoFolder || !zk::fs::isSafeFileNameComponent(name))
        return;
    // The name is appended directly, so the folder function has to return a path that ends in a
    // slash.
    const QString geo = zk::fs::resolveCase(m_settings.geoFolder(machineName()) + name + QStringLiteral(".GEO"));
    GeoFile file;
    // The text is shown only for a regular file that loads; otherwise the view stays empty without
    // a message.
    if (QFileInfo(geo).isFile() && file.load(geo))
        GeoView->setPlainText(file.lines.join(QLatin1Char('\n')));
}

void TfrmTCNest::OkBtnClick()
{
    // Checked first, because the number goes into the path that the jobFile function builds below.
    if (!zk::fs::isSafeFileNameComponent(jobNumber())) {
        zk::ui::error(this, QStringLiteral("Ungültige Jobnummer!"));
        TCJobNr->setFocus();
        return;
    }
    const QString file = m_settings.jobFile ? m_settings.jobFile(machineName(), jobNumber()) : QString();
    // An empty path has two causes, told apart by the machine: none is chosen, or the chosen one
    // has no job folder set. In both cases the dialog stays open with the focus on the machine.
    if (file.isEmpty()) {
        zk::ui::error(this, machineName().isEmpty()
                                ? QStringLiteral("Bitte eine Maschine auswählen!")
                                : QStringLiteral("Für die Maschine \"%1\" ist kein Jobverzeichnis eingestellt!").arg(machineName()));
        TCMaschine->setFocus();
        return;
    }
    if (QFileInfo::exists(file)
        && zk::ui::question(this, QStringLiteral("Jobdatei bereits vorhanden!\nSoll die Datei überschrieben werden?"))
               != zk::ui::Button::Yes) {
        // Declining to overwrite closes the dialog with a result of its own, which the caller can
        // tell from OK and from cancel.
        done(ResultNo);
        return;
    }
    accept();
}

// accept() and reject() both end in this virtual method, so the machine is remembered after a
// cancel too. With none chosen -1 is written, which FormShow() reads back as no selection. A
// failed save is only logged and does not keep the dialog open.
void TfrmTCNest::done(int result)
{
    zk::ini::IniFile ini(m_settings.userIni);
    ini.writeInteger(QStringLiteral("TC"), QStringLiteral("NestMaschine"), TCMaschine->currentIndex());
    if (!ini.save())
        qWarning("Zalkor: the TruTops machine could not be kept in %s", qPrintable(m_settings.userIni));
    QDialog::done(result);
}

// Both grids send their events here, but only the parts grid has the fill-down, on release of
// Return or Enter. The event is then passed on to the base class, so the grid still receives it.
bool TfrmTCNest::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cxDBGridNest && event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // fillDown() may write many rows and sets the current cell at the end; the flag keeps
            // the previews from reloading meanwhile. The focus returns to the same part, so what
            // they show still fits.
            NestAufbau = true;
            fillDown(*cxDBGridNest, *m_nest,
                     {QStringLiteral("Kunde"), QStringLiteral("Auftrag"), QStringLiteral("FAuftrag"),
                      QStringLiteral("APos"), QStringLiteral("Anzahl"), QStringLiteral("Musterteile"),
                      QStringLiteral("Active"), QStringLiteral("Winkel"), QStringLiteral("Prio"),
                      QStringLiteral("Mirror"), QStringLiteral("WalzR"), QStringLiteral("Rotation")});
            NestAufbau = false;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace zk::trutops
