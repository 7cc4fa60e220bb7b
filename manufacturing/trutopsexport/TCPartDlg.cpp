/*
 * Shows the rows of a per-user review table in a grid and asks for a machine before it can be
 * accepted. The constructor builds the widgets and creates the table last; the destructor drops
 * it, so the rows must be read while the dialog object still lives. New rows copy the thickness
 * and rotation fields at the moment they are added. The machine choice comes from the user's ini
 * file on the first show and goes back there whenever the dialog ends through done().
 */
#include "manufacturing/trutopsexport/TCPartDlg.h"

#include "manufacturing/trutopsexport/ExportSupport.h"
#include "manufacturing/trutopsexport/Orientations.h"
#include "manufacturing/trutopsexport/ScratchTable.h"
#include "platform/db/Dialect.h"
#include "platform/fs/FileNames.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace zk::trutops {

using zk::db::ColumnKind;
using zk::db::ColumnType;

namespace {

// The names are looked up as plain strings by the constructor, PartQueryNewRecord and eventFilter,
// so a renamed column still compiles but is no longer found there.
QList<ScratchColumn> partColumns(const PartDialogSettings &s)
{
    // "Datei" holds whole file names: a longer name than the layout's 30
    // characters would name another file once cut.
    return {
        {QStringLiteral("Active"), ColumnType::of(ColumnKind::Boolean), QStringLiteral("->"), false, false, true},
        {QStringLiteral("Datei"), ColumnType::string(0), QStringLiteral("Datei")},
        {QStringLiteral("MakeWork"), ColumnType::of(ColumnKind::Boolean), QStringLiteral("Bearbeitung"), false, true, true},
        {QStringLiteral("Rotation"), ColumnType::of(ColumnKind::Integer), QStringLiteral("Winkellage")},
        {QStringLiteral("PreAngel"), ColumnType::of(ColumnKind::Integer), QStringLiteral("Winkel"), false, true, 0},
        {QStringLiteral("Layer"), ColumnType::string(30), QStringLiteral("Layer"), false, false, s.layer},
        {QStringLiteral("Fileformat"), ColumnType::string(6), QStringLiteral("Format"), false, false, s.format},
        {QStringLiteral("Blechdicke"), ColumnType::string(6), QStringLiteral("Blechdicke")},
        {QStringLiteral("DBRecID"), ColumnType::of(ColumnKind::Integer), QStringLiteral("DBRecID"), true, true},
        {QStringLiteral("ZKID"), ColumnType::of(ColumnKind::AutoInc), QStringLiteral("Pos"), true},
    };
}

} // namespace

QString TfrmTCPart::tableName(const QString &databaseUser)
{
    return QStringLiteral("TCParts_") + zk::db::sanitizeTableName(MakeAsciiFileName(databaseUser));
}

TfrmTCPart::TfrmTCPart(zk::db::Connection &db, const PartDialogSettings &settings, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_table(std::make_unique<ScratchTable>(db, tableName(settings.databaseUser), partColumns(settings)))
{
    setWindowTitle(QStringLiteral("Trumpf Geo"));
    resize(760, 460);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Maschine: ")));
    TCMaschine = new QComboBox;
    TCMaschine->setObjectName(QStringLiteral("TCMaschine"));
    TCMaschine->setMinimumWidth(260);
    top->addWidget(TCMaschine);
    top->addStretch();
    cxDBGridPart = reviewGrid(*m_table, this);
    cxDBGridPart->setObjectName(QStringLiteral("cxDBGridPart"));
    // A view does not take ownership of its delegate; the grid as parent deletes it.
    cxDBGridPart->setItemDelegateForColumn(m_table->columnOf(QStringLiteral("Rotation")),
                                           new OrientationDelegate(cxDBGridPart));
    cxDBGridPart->horizontalHeader()->setSectionResizeMode(m_table->columnOf(QStringLiteral("Datei")),
                                                           QHeaderView::Stretch);
    NewBtn = new QPushButton(QStringLiteral("Neuer Eintrag"));
    connect(NewBtn, &QPushButton::clicked, this, [this] {
        if (PartQueryNewRecord({}))
            cxDBGridPart->selectRow(m_table->rowCount() - 1);
    });
    auto *buttons = new QDialogButtonBox;
    OkBtn = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    CancelBtn = buttons->addButton(QStringLiteral("Abbruch"), QDialogButtonBox::RejectRole);
    // Connected to a check instead of straight to accept(): without a machine the dialog stays
    // open and the rows are kept.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // The machine names the GEO folder every file goes to.
        if (machineName().isEmpty()) {
            zk::ui::error(this, QStringLiteral("Bitte eine Maschine auswählen!"));
            TCMaschine->setFocus();
            return;
        }
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(NewBtn);
    bottom->addStretch();
    bottom->addWidget(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(cxDBGridPart, 1);
    layout->addLayout(bottom);

    // A failure here does not throw. The dialog exists all the same, with created() false and the
    // reason in createError().
    m_created = m_table->recreate(&m_createError);
}

TfrmTCPart::~TfrmTCPart()
{
    m_table->drop();
}

bool TfrmTCPart::PartQueryNewRecord(const QList<std::pair<QString, QVariant>> &values, QString *error)
{
    QList<std::pair<QString, QVariant>> row;
    // An empty FRotate leaves Rotation out of the row altogether, while text that is no number
    // becomes 0: "90" gives 90, "abc" gives 0. The thickness is passed on even when empty.
    if (!FRotate.isEmpty())
        row.append({QStringLiteral("Rotation"), FRotate.toInt()});
    row.append({QStringLiteral("Blechdicke"), FBlechdicke});
    row.append(values);
    return m_table->appendRow(row, error).has_value();
}

QString TfrmTCPart::machineName() const
{
    return TCMaschine->currentText();
}

void TfrmTCPart::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Qt sends a show event each time the dialog is shown again after being hidden; loading only
    // once keeps the machine the user has picked since.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmTCPart::FormShow()
{
    TCMaschine->clear();
    TCMaschine->addItems(m_settings.machines);
    const zk::ini::IniFile ini(m_settings.userIni);
    const int index = ini.readInteger(QStringLiteral("TC"), QStringLiteral("GeoMaschine"), 0);
    // The stored number may no longer fit the list. With three machines 0 to 2 are selected, while
    // 3 or -1 select nothing, which leaves machineName() empty and makes OK ask for a machine. An
    // empty list ends the same way.
    TCMaschine->setCurrentIndex(index >= 0 && index < TCMaschine->count() ? index : -1);
    cxDBGridPart->resizeColumnsToContents();
}

void TfrmTCPart::done(int result)
{
    // accept() and reject() both end here, so the machine is remembered after a cancel too.
    FormClose();
    QDialog::done(result);
}

void TfrmTCPart::FormClose()
{
    zk::ini::IniFile ini(m_settings.userIni);
    // Keeps the position in the machine list, not the name, so the number is only meaningful for
    // the same order of machines. A failed save is logged and does not stop the dialog from
    // closing.
    ini.writeInteger(QStringLiteral("TC"), QStringLiteral("GeoMaschine"), TCMaschine->currentIndex());
    if (!ini.save())
        qWarning("Zalkor: the TruTops machine could not be kept in %s", qPrintable(m_settings.userIni));
}

bool TfrmTCPart::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cxDBGridPart && event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Key_Return is the main key and Key_Enter the one on the keypad. The file name and the
        // thickness are not among the columns filled down. The event still goes on to the base
        // class.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            fillDown(*cxDBGridPart, *m_table,
                     {QStringLiteral("Layer"), QStringLiteral("Rotation"), QStringLiteral("Fileformat"),
                      QStringLiteral("PreAngel"), QStringLiteral("MakeWork")});
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace zk::trutops
