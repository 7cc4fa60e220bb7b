/*
 * Shows the rows of a part export for review and lets the user pick machine, material and sheet
 * thickness before accepting. The constructor creates the per-user scratch table and binds a model
 * and grid to it; FormShow() then fills the lists, takes over the proposed values and loads the
 * rows. The F... proposals must therefore be set before FormShow() runs. The chosen material entry
 * is turned into a number at once, but a bad one is refused only when OK is pressed. Every way out
 * passes through done(), which keeps the machine choice for the next time.
 */
#include "manufacturing/wicam/WicamPartDlg.h"

#include "manufacturing/wicam/WicamFiles.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/ini/IniFile.h"
#include "platform/text/TextFile.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace zk::wicam {

using zk::cam::GridColumn;
using zk::cam::ScratchColumn;

// The names here are the keys used by newRow() and by the grid list in the constructor, so a
// renamed column has to be changed in all three places.
QList<ScratchColumn> partTableColumns()
{
    using K = ScratchColumn::Kind;
    return {{QStringLiteral("Active"), K::Boolean},      {QStringLiteral("Datei"), K::Text},
            {QStringLiteral("MakeWork"), K::Boolean},    {QStringLiteral("Rotation"), K::Integer},
            {QStringLiteral("PreAngel"), K::Integer},    {QStringLiteral("Layer"), K::Text},
            {QStringLiteral("PartMenu"), K::Text},       {QStringLiteral("Fileformat"), K::Text},
            {QStringLiteral("SRC_File"), K::Text},       {QStringLiteral("SRC_TopFile"), K::Text},
            {QStringLiteral("SRC_ZKID"), K::Integer}};
}

// Position 0 gives "Stanzen", 1 gives "Lasern" and any other number an empty text. The two words
// must stay spelled as in the PartMenu choices of the grid, because newRow() stores this text in
// that column.
QString TfrmPNPart::partMenuText(int position)
{
    if (position == 0)
        return QStringLiteral("Stanzen");
    if (position == 1)
        return QStringLiteral("Lasern");
    return QString();
}

TfrmPNPart::TfrmPNPart(zk::db::Connection &connection, const Setup &setup, QWidget *parent)
    : QDialog(parent)
    , m_setup(setup)
{
    setObjectName(QStringLiteral("frmPNPart"));
    setWindowTitle(QStringLiteral("PN Part"));
    resize(980, 560);
    PNMaschine = new QComboBox(this);
    PNMaschine->setObjectName(QStringLiteral("PNMaschine"));
    PNMaschine->setMinimumWidth(260);
    PNMaterial = new QComboBox(this);
    PNMaterial->setObjectName(QStringLiteral("PNMaterial"));
    PNMaterial->setMinimumWidth(340);
    PNBlechdicke = new QLineEdit(QStringLiteral("1"), this);
    PNBlechdicke->setObjectName(QStringLiteral("PNBlechdicke"));
    PNBlechdicke->setMaximumWidth(90);
    auto *head = new QFormLayout;
    head->addRow(QStringLiteral("Maschine: "), PNMaschine);
    head->addRow(QStringLiteral("Material:"), PNMaterial);
    head->addRow(QStringLiteral("Blechdicke:"), PNBlechdicke);

    cxDBGridPart = new QTableView(this);
    cxDBGridPart->setObjectName(QStringLiteral("cxDBGridPart"));
    NewBtn = new QPushButton(QStringLiteral("Neuer Eintrag"), this);
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    // No button may be the default one: Qt makes the push buttons of a dialog auto-default, so
    // Enter in the thickness field would otherwise press one of them.
    OkBtn->setDefault(false);
    OkBtn->setAutoDefault(false);
    CancelBtn = new QPushButton(QStringLiteral("Abbruch"), this);
    CancelBtn->setAutoDefault(false);
    NewBtn->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(NewBtn);
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(cxDBGridPart, 1);
    layout->addLayout(buttons);

    // FormCreate: the scratch table anew, its statement kept in PNPart2.sql.
    m_table = std::make_unique<zk::cam::ScratchTable>(
        connection, zk::cam::ScratchTable::perUserName(QStringLiteral("##PNParts_"), setup.databaseUser),
        partTableColumns());
    // If the table cannot be created, m_error is filled and the grid is still built, so the caller
    // has to look at error() before using the dialog. A failed write of the SQL file is only
    // logged. The folder is joined to the file name without a separator and must end in one.
    if (m_table->recreate(&m_error)) {
        QString sqlError;
        if (!zk::text::writeTextFile(setup.userFolder + QStringLiteral("PNPart2.sql"), m_table->createStatement(),
                                     zk::text::Encoding::Windows1252, zk::text::LineEnd::CrLf, &sqlError))
            qWarning("Zalkor: PNPart2.sql not written: %s", qPrintable(sqlError));
    }
    // The three SRC_ columns of the table get no grid column here; they accompany a row without
    // being offered for editing.
    const QList<GridColumn> grid{
        GridColumn::check(QStringLiteral("Active"), QStringLiteral("->")),
        GridColumn::shown(QStringLiteral("ZKID"), QStringLiteral("Pos")),
        GridColumn::written(QStringLiteral("Datei"), QStringLiteral("Datei")),
        GridColumn::check(QStringLiteral("MakeWork"), QStringLiteral("Bearbeitung")),
        GridColumn::number(QStringLiteral("Rotation"), QStringLiteral("Rotation"), -99999, 99999),
        GridColumn::number(QStringLiteral("PreAngel"), QStringLiteral("Winkel"), 0, 360, 45),
        GridColumn::written(QStringLiteral("Layer"), QStringLiteral("Layer")),
        GridColumn::list(QStringLiteral("PartMenu"), QStringLiteral("Modus"),
                         {QStringLiteral("Stanzen"), QStringLiteral("Lasern")}).writtenToFile(),
        GridColumn::written(QStringLiteral("Fileformat"), QStringLiteral("Format")),
    };
    m_model = new zk::cam::ScratchModel(*m_table, grid, this);
    connect(m_model, &zk::cam::ScratchModel::failed, this, [this](const QString &e) { zk::ui::error(this, e); });
    zk::cam::setUpGrid(*cxDBGridPart, *m_model,
                       {QStringLiteral("Layer"), QStringLiteral("Rotation"), QStringLiteral("Fileformat"),
                        QStringLiteral("PreAngel"), QStringLiteral("MakeWork")});
    cxDBGridPart->verticalHeader()->hide(); // "Pos" numbers the rows
    // These positions count in the order of the grid list above: 0 is Active, 1 is ZKID, 2 is
    // Datei. Moving an entry there means moving its width here.
    cxDBGridPart->setColumnWidth(0, 30);
    cxDBGridPart->setColumnWidth(1, 40);
    cxDBGridPart->setColumnWidth(2, 260);

    connect(PNMaterial, &QComboBox::currentIndexChanged, this, &TfrmPNPart::PNMaterialChange);
    connect(NewBtn, &QPushButton::clicked, this, &TfrmPNPart::PartQueryNewRecord);
    connect(OkBtn, &QPushButton::clicked, this, &TfrmPNPart::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmPNPart::~TfrmPNPart() = default;

// Fills the controls from the files on the WiCAM drive and the per-user INI. The layout flag has
// to be set before PNMaterialChange() runs, since it decides how the number is read from an entry.
void TfrmPNPart::FormShow()
{
    const MaterialList materials = readMaterialFile(materialFile(m_setup.drive));
    m_newLayout = materials.newLayout;
    PNMaterial->setProperty("HelpKeyword", m_newLayout ? QStringLiteral("NEU") : QString());
    {
        // Clearing and refilling the combo would emit currentIndexChanged in between and evaluate
        // entries that are not the final choice. The block ends with this scope, and
        // PNMaterialChange() is then called once by hand.
        const QSignalBlocker block(PNMaterial);
        PNMaterial->clear();
        PNMaterial->addItems(materials.entries);
        PNMaterial->setCurrentIndex(proposedMaterial(materials.entries, FMaterial));
    }
    PNMaterialChange();
    PNBlechdicke->setText(FBlechdicke);
    PNMaschine->clear();
    PNMaschine->addItems(readMachines(machineFolder(m_setup.drive)));
    const zk::ini::IniFile ini(m_setup.userIni);
    const int last = ini.readInteger(QStringLiteral("PN"), QStringLiteral("PartMaschine"), 0);
    // The INI holds a list position, not a machine name. With four machines a stored 3 selects the
    // last one, while a stored 4 or -1 selects none. Setting -1 is needed because addItems() on an
    // empty combo selects the first entry by itself.
    PNMaschine->setCurrentIndex(last >= 0 && last < PNMaschine->count() ? last : -1);
    QString error;
    if (!m_model->reload(&error))
        zk::ui::error(this, error);
}

// Keeps number and validity in step with the combo. No selection counts as valid with number 0, so
// it does not hold up OK; an entry without a readable number also gives 0 but marks the material
// invalid.
void TfrmPNPart::PNMaterialChange()
{
    const QString entry = PNMaterial->currentText();
    if (PNMaterial->currentIndex() < 0) {
        m_materialNumber = 0;
        m_materialValid = true;
        return;
    }
    // The namespace is spelled out because the member materialNumber() hides the free function of
    // the same name.
    const std::optional<int> n = zk::wicam::materialNumber(entry, m_newLayout);
    m_materialValid = n.has_value();
    m_materialNumber = n.value_or(0);
}

QList<QPair<QString, QVariant>> TfrmPNPart::newRow(const QString &datei) const
{
    // An empty FRotate leaves Rotation null rather than 0. "90" becomes 90, and text that is no
    // whole number becomes 0 through toInt().
    return {{QStringLiteral("Active"), true},
            {QStringLiteral("MakeWork"), true},
            {QStringLiteral("Datei"), datei},
            {QStringLiteral("Rotation"), FRotate.isEmpty() ? QVariant() : QVariant(FRotate.toInt())},
            {QStringLiteral("PreAngel"), 0},
            {QStringLiteral("Layer"), m_setup.layer},
            {QStringLiteral("Fileformat"), m_setup.extension},
            {QStringLiteral("PartMenu"), partMenuText(m_setup.partMenu)}};
}

// Adds a row with an empty Datei and opens that cell for typing at once. A negative row means
// nothing was appended, and the grid stays as it is.
void TfrmPNPart::PartQueryNewRecord()
{
    const int row = m_model->appendRow(newRow(QString()));
    if (row >= 0) {
        const QModelIndex cell = m_model->index(row, m_model->gridColumn(QStringLiteral("Datei")));
        cxDBGridPart->setCurrentIndex(cell);
        cxDBGridPart->edit(cell);
    }
}

// Runs the checks in the order thickness, grid cells, material number. The first refusal returns
// before accept(), so the dialog stays open with the input kept.
void TfrmPNPart::OkBtnClick()
{
    cxDBGridPart->setFocus(); // a cell being edited is written first
    // Values the loop cannot take whole keep the dialog open.
    const QString refusal = zk::cam::unwritableField(QStringLiteral("Blechdicke"), PNBlechdicke->text());
    if (!refusal.isEmpty()) {
        PNBlechdicke->setFocus();
        zk::ui::error(this, refusal);
        return;
    }
    // The lambda picks the rows by their Active value.
    if (zk::cam::refuseMarked(this, *cxDBGridPart, *m_model,
                              [this](int r) { return m_model->value(r, QStringLiteral("Active")).toBool(); }))
        return;
    if (!m_materialValid) {
        zk::ui::error(this, QStringLiteral("Die Materialnummer von \"%1\" in %2 ist keine Zahl.")
                                .arg(PNMaterial->currentText(), materialFile(m_setup.drive)));
        return;
    }
    accept();
}

// Runs on OK and on cancel alike, so the machine is remembered even when the export is dropped.
// With no machine chosen -1 is stored, which FormShow() restores as no selection.
void TfrmPNPart::FormClose()
{
    if (QWidget *editor = cxDBGridPart->focusWidget(); editor && editor != cxDBGridPart)
        cxDBGridPart->setFocus(); // a cell being edited is handed to the table
    zk::ini::IniFile ini(m_setup.userIni);
    ini.writeInteger(QStringLiteral("PN"), QStringLiteral("PartMaschine"), PNMaschine->currentIndex());
    if (!ini.save())
        qWarning("Zalkor: the WiCAM machine could not be kept in %s", qPrintable(m_setup.userIni));
}

// accept() and reject() both end here, which makes it the one place for closing work. FormClose()
// comes first, while the dialog is still visible and a cell editor can still give up its focus.
void TfrmPNPart::done(int result)
{
    FormClose();
    QDialog::done(result);
}

} // namespace zk::wicam
