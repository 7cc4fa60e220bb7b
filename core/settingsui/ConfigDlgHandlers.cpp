// Handlers of the settings dialog: navigation, the connection page with its
// server and database discovery, the history grids, the active-mask page and
// the small handlers of the Wicam, Inventor and Boost pages.
#include "core/settingsui/ConfigDlg.h"

#include "core/settingsui/BoostPartsExtDlg.h"
#include "core/context/Busy.h"
#include "core/widgets/ColorBox.h"
#include "platform/fs/FileNames.h"
#include "core/widgets/RadioGroup.h"
#include "core/widgets/ReorderList.h"

#include <platform/db/DatabaseScan.h>
#include <platform/fs/CaseLookup.h>
#include <platform/fs/PathMap.h>
#include <platform/ini/IniFile.h>
#include <platform/ini/ValueList.h>
#include <platform/ui/Dialogs.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

using namespace zk::settingsui;

namespace {

// An empty text stays empty, so clearing a field does not leave a lone dot in it. "nc" becomes
// ".nc", and ".nc" stays as it is.
QString ensureLeadingDot(const QString &text)
{
    if (text.isEmpty() || text.startsWith(QLatin1Char('.')))
        return text;
    return QLatin1Char('.') + text;
}

// The port defaults to 5432, the standard port of PostgreSQL.
struct ServerAddress
{
    QString host;
    int port = 5432;
};

// "host", "host:port" or "[v6]:port" as the server name field holds it.
ServerAddress parseServerName(const QString &name)
{
    ServerAddress a;
    QString n = name.trimmed();
    if (n.startsWith(QLatin1Char('['))) {
        const qsizetype close = n.indexOf(QLatin1Char(']'));
        a.host = n.mid(1, close - 1);
        const QString rest = n.mid(close + 1);
        if (rest.startsWith(QLatin1Char(':')))
            a.port = rest.mid(1).toInt();
        return a;
    }
    const qsizetype colon = n.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0 && n.count(QLatin1Char(':')) == 1) {
        bool ok = false;
        const int port = n.mid(colon + 1).toInt(&ok);
        if (ok) {
            a.port = port;
            n = n.left(colon);
        }
    }
    a.host = n.isEmpty() ? QStringLiteral("localhost") : n;
    return a;
}

// Follows libpq's rule that a PGHOST beginning with a slash names the folder of the server's
// sockets. A PGHOST holding a host name is no folder, so the usual one is used then, as it is when
// the variable is unset.
QString socketFolder()
{
    const QString pgHost = qEnvironmentVariable("PGHOST");
    if (pgHost.startsWith(QLatin1Char('/')))
        return pgHost;
    return QStringLiteral("/var/run/postgresql");
}

void setSimpleStyle(QComboBox *combo)
{
    // One entry or none: an edit field; several: a list to choose from.
    combo->setEditable(true);
    // The box stays editable in both cases, so a server or database that no scan found can still
    // be typed in.
    combo->setMaxVisibleItems(combo->count() < 2 ? 1 : 10);
}

} // namespace

// To be called once per dialog, as a second call would connect the handlers twice. The choice of
// signal matters: activated, clicked, textEdited and returnPressed come from the user alone, while
// toggled, currentIndexChanged and textChanged are also raised when code fills a control. Handlers
// on the latter have to cope with loading, some by checking m_loading.
void TfrmConfig::connectHandlers()
{
    // Clearing the list reports row -1, which names no page.
    connect(ListBoxSection, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            setActivePage(row);
    });
    connect(Okbtn, &QPushButton::clicked, this, &TfrmConfig::OkBtnClick);
    connect(Cancelbtn, &QPushButton::clicked, this, &TfrmConfig::reject);

    // Look
    connect(cbBarStyle, &QComboBox::activated, this, &TfrmConfig::cbBarStyleChange);
    connect(cbScrollbars, &QComboBox::activated, this, &TfrmConfig::cbScrollbarsChange);
    connect(cbSkins, &QComboBox::activated, this, [this] { ApplySkinName(cbSkins->currentText()); });
    for (QCheckBox *c : {cbLargeIcons, cbNativeStyle})
        connect(c, &QCheckBox::toggled, this, [this] {
            // Loading the settings toggles these boxes too; without the check the look would be
            // applied from half-loaded values.
            if (!m_loading)
                host().applyLook(currentLook());
        });

    // Module switches act on the main window at once.
    for (QCheckBox *c : {cbNCPrgModul, cbInventorModul, cbSolidworksModul, cbSolidEdgeModul, cbTCBoostModul, cbTruTops,
                         cbWicam, cbQuorERPModul})
        connect(c, &QCheckBox::toggled, this, [this] {
            if (!m_loading)
                applyModuleSwitches();
        });
    connect(cbQuorERPModul, &QCheckBox::toggled, this, [this](bool on) {
        // Switched on later than the load: show what the file holds instead of
        // empty fields that OK would store over it.
        if (on && !m_loading && !m_store->erpRead()) {
            showErpKeys(m_store->readErp());
            showKeyNotice();
        }
    });

    // Connection page
    connect(cbDBLocal, &QRadioButton::toggled, this, &TfrmConfig::cbDBLocalClick);
    connect(cbNXDBServerName, &QComboBox::editTextChanged, this, &TfrmConfig::updateScanAliasButton);
    connect(btnServerScan, &QPushButton::clicked, this, &TfrmConfig::btnServerScanClick);
    connect(btnScanAlias, &QPushButton::clicked, this, &TfrmConfig::btnScanAliasClick);
    connect(btnSuchhistorie, &QPushButton::clicked, this, [this] { clearHistory(ConfigHost::History::Searches); });
    connect(btnChatverlauf, &QPushButton::clicked, this, [this] { clearHistory(ConfigHost::History::Chat); });

    // Serial port
    for (QRadioButton *r : {NCEinlesen, NCProg, NCPort})
        connect(r, &QRadioButton::toggled, this, &TfrmConfig::NCEinlesenClick);
    connect(ComPort, &QComboBox::currentIndexChanged, this, &TfrmConfig::showComDevice);
    // Keeps one device name per port, at the index of the port in ComPort, so switching between
    // ports does not lose what was typed. textEdited is used so that a name put in by code is not
    // written back.
    connect(ComDevice, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (const int port = ComPort->currentIndex(); port >= 0 && port < m_comDevices.size())
            m_comDevices[port] = text.trimmed();
    });
    for (QComboBox *c : {DataBits, StopBits, RTSInput, DTRInput})
        connect(c, &QComboBox::currentIndexChanged, this, &TfrmConfig::updateSerialNotice);
    for (QCheckBox *c : {DSRSensitivity, OutDSRFlow, TxContinueOnXoff, XonXoffIn, XonXoffOut})
        connect(c, &QCheckBox::toggled, this, &TfrmConfig::updateSerialNotice);

    // Wicam
    connect(PNArCombo, &QComboBox::editTextChanged, this, &TfrmConfig::PNArComboChange);
    connect(PNExt, &QComboBox::currentIndexChanged, this, &TfrmConfig::PNArComboChange);

    // Inventor
    const auto *noSeparators = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^,.:;]*")), this);
    // The validator stops the characters , . : and ; from being typed into these fields.
    // editingFinished comes on Enter and when the focus leaves.
    for (QLineEdit *e : {INV_ExportDWGFileName, INV_IndexProp, INV_IndexHint}) {
        e->setValidator(noSeparators);
        connect(e, &QLineEdit::editingFinished, this, &TfrmConfig::INV_ExportDWGFileNameExit);
    }
    for (QCheckBox *c : {INV_AddIn_Zalkor_zurueck, INV_Addin_Abwicklung_erzeugen, INV_Addin_Gewicht_aendern,
                         INV_Addin_iProperties_updaten, INV_Addin_STL_erstellen, INV_Addin_Fertingungs_DWG_erstellen,
                         INV_Addin_Kundenname_entfernen, INV_Addin_Datensatz_suchen})
        connect(c, &QCheckBox::clicked, this, &TfrmConfig::INV_AddInClick);

    // Extension fields get their leading dot when left.
    for (QLineEdit *e : {CADExt, NCPrgExt, NCLstExt, NCERPExt})
        connect(e, &QLineEdit::editingFinished, this, [e] { e->setText(ensureLeadingDot(e->text().trimmed())); });

    // External-program page
    connect(PrgExtBox, &QListWidget::currentRowChanged, this, [this] { PrgExtBoxClick(); });
    connect(PrgExtBox, &ReorderList::deletePressed, this, &TfrmConfig::PrgExtBoxDelete);
    connect(PrgExtBox, &ReorderList::itemMoved, this, &TfrmConfig::PrgExtBoxMoved);
    // Typing a name alone already makes the entry pending. The description is looked up from four
    // characters on, dot included: ".pd" shows none, ".pdf" does.
    connect(PrgExt, &QLineEdit::textEdited, this, [this](const QString &text) {
        ExtChange = true;
        PrgExtDesc->clear();
        if (text.size() > 3)
            PrgExtDesc->setText(FileTypeDescription(text));
    });
    connect(PrgExt, &QLineEdit::returnPressed, this, &TfrmConfig::BtnFindExtClick);
    connect(BtnFindExt, &QPushButton::clicked, this, &TfrmConfig::BtnFindExtClick);
    connect(btnDefaultValue, &QPushButton::clicked, this, &TfrmConfig::btnDefaultValueClick);
    connect(btnExtUebernehmen, &QPushButton::clicked, this, &TfrmConfig::btnExtUebernehmenClick);
    // Any edit of the entry counts as a pending change, so OK asks instead of
    // dropping it silently.
    for (QLineEdit *e : {edPrgFilename, edPrgTemplates, edPrgFilePath, PrgDDEService, PrgDDETopic, PrgDDETitel,
                         PrgDDEItem, PrgDDEOpen, PrgDDENew, PrgDDEQuit, PrgDDEInsert, PrgDDESave, PrgDDEPrint, PrgDDEUtil})
        connect(e, &QLineEdit::textEdited, this, [this] { ExtChange = true; });
    // clicked and not toggled, because extToControls toggles these buttons when it shows an entry,
    // and that must not count as an edit.
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{
             rbUseIntern, rbUseAutoVue, rbNoViewer, rbNothing, rbUseShellView, rbAsciiFormat, UseShell, PrgChangeWin,
             PrgClose, PrgOpenOnes, PrgDragDrop, PrgZoomExt, PrgAlwaysOn, PrgZKMinimize, PrgDDEReturn, PrgDDEEsc})
        connect(b, &QAbstractButton::clicked, this, [this] { ExtChange = true; });
    connect(PrgShow, &QComboBox::activated, this, [this] { ExtChange = true; });
    // A spin box has no signal for user input alone. The focus check tells typing or stepping from
    // the setValue in extToControls.
    connect(PrgDDEWait, &QSpinBox::valueChanged, this, [this] {
        if (PrgDDEWait->hasFocus())
            ExtChange = true;
    });

    // NC machine page
    connect(PrgList, &QListWidget::currentRowChanged, this, [this] { PrgListClick(); });
    connect(PrgList, &ReorderList::deletePressed, this, &TfrmConfig::PrgListDelete);
    connect(PrgList, &ReorderList::itemMoved, this, &TfrmConfig::PrgListMoved);
    // textChanged also covers text set by code, so the button follows the field when a machine is
    // shown as well as when the user types.
    connect(CNCEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        Uebernehmen->setEnabled(!text.trimmed().isEmpty());
    });
    // textEdited is left out when code fills the fields, so showing a machine does not mark it as
    // changed. The chooser methods set CNCChange themselves for the same reason.
    for (QLineEdit *e : {CNCEdit, NCPrg, NCStartDir, NCVorlage, NCPrgExt, NCERPExt, NCLstExt, NCProgPfad, NCDDEService,
                         NCDDETopic, NCDDETitel, NCDDEItem, NCDDEOpen, NCDDEInsert, NCDDENew})
        connect(e, &QLineEdit::textEdited, this, [this] { CNCChange = true; });
    for (QCheckBox *c : {NCAutoPfad, cbNCCopyCad, cbNCWarning, NCDDEReturn, NCDDEESC})
        connect(c, &QCheckBox::clicked, this, [this] { CNCChange = true; });
    connect(PrgShowStart, &QComboBox::activated, this, [this] { CNCChange = true; });
    // toggled keeps the path field in step with the box even when the box is set by code.
    connect(NCAutoPfad, &QCheckBox::toggled, this, [this](bool on) { NCProgPfad->setEnabled(!on); });
    connect(Uebernehmen, &QPushButton::clicked, this, &TfrmConfig::UebernehmenClick);

    // TruTops machines
    connect(TCMaschList, &QListWidget::currentRowChanged, this, [this] { TCMaschListClick(); });
    connect(TCMaschList, &ReorderList::deletePressed, this, &TfrmConfig::TCMaschListDelete);
    connect(TCMasch, &QLineEdit::textChanged, this, [this](const QString &text) {
        BtnTCMasch->setEnabled(!text.trimmed().isEmpty());
    });
    connect(TCMasch, &QLineEdit::textEdited, this, [this] { m_tcChange = true; });
    connect(BtnTCMasch, &QPushButton::clicked, this, &TfrmConfig::BtnTCMaschClick);
}

// ---------------------------------------------------------------------------
// Navigation

void TfrmConfig::setActivePage(int index)
{
    // One index serves ListBoxSection, cxPageControl and PageCaptions, so the three have to list
    // the pages in the same order. An index outside the captions is ignored.
    if (index < 0 || index >= PageCaptions.size())
        return;
    if (ListBoxSection->currentRow() != index) {
        // Selecting the row would otherwise emit currentRowChanged and enter this method a second
        // time.
        const QSignalBlocker block(ListBoxSection);
        ListBoxSection->setCurrentRow(index);
    }
    cxPageControl->setCurrentIndex(index);
    SectionCaption->setText(PageCaptions.at(index));

    // Leaving or changing a page closes the histories and takes their models off the grids. The
    // page with the personal data asks for the search history again further down, so it shows the
    // current state each time.
    host().closeHistories();
    for (QTableView *grid : {cxGridZKConfig, cxGridZKChat, cxGridZKSQL})
        grid->setModel(nullptr);
    // While the host is busy the page is still shown, but nothing is loaded into it.
    if (host().busyState().isBusy())
        return;
    const QString caption = PageCaptions.at(index);
    if (caption == QLatin1String("NC Programme") && !m_programWindowCreated) {
        // The first showing takes the machine list from the file, as the NC
        // program window reads it.
        m_programWindowCreated = true;
        ProgFormLoad = true;
        // Without a result from the store the list keeps the rows it has.
        if (const std::optional<QStringList> machines = m_store->ncMachineList()) {
            // Keeps PrgListClick from running on the changing rows while the list is refilled.
            const QSignalBlocker block(PrgList);
            fillMachineList(PrgList, *machines);
        }
    }
    NCEinlesenClick();
    if (caption == QStringLiteral("Persönliche Daten")) {
        // The histories live in the user database, which only a server has.
        const bool server = cbDBServer->isChecked();
        // Without a server no model is requested; the grid then gets a null model and stays empty.
        QAbstractItemModel *searches = server ? host().historyModel(ConfigHost::History::Searches) : nullptr;
        cxGridZKSQL->setModel(searches);
        for (QWidget *w : {static_cast<QWidget *>(cxGridZKConfig), static_cast<QWidget *>(cxGridZKChat),
                           static_cast<QWidget *>(cxGridZKSQL), static_cast<QWidget *>(btnSuchhistorie),
                           static_cast<QWidget *>(btnChatverlauf)})
            w->setEnabled(server);
    }
    if (caption == QLatin1String("Aktive Maske"))
        fillActiveMaskPage();
}

// Clears one history through the host and then shows it again. A failure that comes without an
// error text ends silently and leaves the grid untouched.
void TfrmConfig::clearHistory(ConfigHost::History which)
{
    QString error;
    if (!host().clearHistory(which, &error)) {
        if (!error.isEmpty())
            zk::ui::error(this, error);
        return;
    }
    QTableView *grid = which == ConfigHost::History::Chat ? cxGridZKChat : cxGridZKSQL;
    // The grid gets a model requested after the clearing, so it does not go on showing the removed
    // rows.
    grid->setModel(host().historyModel(which));
}

void TfrmConfig::fillActiveMaskPage()
{
    const ActiveMaskInfo mask = host().activeMask();
    // With no mask open, just the name field says so; the other fields are not changed.
    if (!mask.open) {
        AktiveMaske->setText(QStringLiteral("Keine Maske geladen"));
        return;
    }
    AktiveMaske->setText(mask.maskFile);
    // Folder and table name are joined as they stand; no separator is put between them.
    AktiveTabelle->setText(mask.databaseFolder + mask.table);
    AktiveIni->setText(mask.tableIniFile);
    // The path is matched to the spelling found on disk, because the ini file name may be written
    // in another case than the file has.
    zk::ini::IniFile ini(zk::fs::resolveCase(mask.tableIniFile));
    lbCadPath->setText(AddPathDelimiter(zk::fs::pathMap().toLocal(ini.readString(QStringLiteral("DatenBank"), QStringLiteral("CadPath")))));
    lbEingabeFokus->setText(ini.readString(QStringLiteral("Datenbank"), QStringLiteral("Fokus")));
    lbIndexfeld->setText(ini.readString(QStringLiteral("Datenbank"), QStringLiteral("Index")));
    lbFelder->setText(ini.readString(QStringLiteral("Datenbank"), QStringLiteral("Felder")));
    lbDateizaehler->setText(ini.readString(QStringLiteral("Datenbank"), QStringLiteral("DATEIZAEHLER")));
    lbEmailFeld->setText(ini.readString(QStringLiteral("Datenbank"), QStringLiteral("EmailFeld")));
    QStringList lines;
    // Writes the sections out in this fixed order in ini form. The header is written even if a
    // section has no keys, and an empty line ends each block.
    for (const char *section : {"AutoFill", "DEFAULT", "SQLUpdate", "INSERT", "Change", "onCalc", "onCopy", "noReUse"}) {
        lines << QLatin1Char('[') + QLatin1String(section) + QLatin1Char(']');
        for (const auto &[key, value] : ini.readSectionValues(QLatin1String(section)))
            lines << key + QLatin1Char('=') + value;
        lines << QString();
    }
    mIniwerte->setPlainText(lines.join(QLatin1Char('\n')));
}

// ---------------------------------------------------------------------------
// Connection page

void TfrmConfig::cbDBLocalClick()
{
    // The controls used to reach a server are switched as one group by the server button's state.
    // The database scan button is handled on its own, as it also depends on the server name and on
    // a running scan.
    const bool server = cbDBServer->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(edNXUserlogin), static_cast<QWidget *>(edNXUserPassword),
                       static_cast<QWidget *>(lbNXUserlogin), static_cast<QWidget *>(lbNXUserPassword),
                       static_cast<QWidget *>(lbProtokoll), static_cast<QWidget *>(rbServerProtokoll),
                       static_cast<QWidget *>(cbNXDBServerName), static_cast<QWidget *>(lbNXDBServerName),
                       static_cast<QWidget *>(cbNXDBAlias), static_cast<QWidget *>(lbNXDBAlias),
                       static_cast<QWidget *>(cbNXDBBackupAlias), static_cast<QWidget *>(lbNXDBBackupAlias),
                       static_cast<QWidget *>(btnServerScan)})
        w->setEnabled(server);
    updateScanAliasButton();
}

void TfrmConfig::updateScanAliasButton()
{
    // Three things have to hold: server mode, a server name that is not blank, and no database
    // scan under way. Code that changes one of them has to call this again, as the scan does when
    // it starts and ends.
    btnScanAlias->setEnabled(cbDBServer->isChecked() && !cbNXDBServerName->currentText().trimmed().isEmpty()
                             && !m_aliasScan);
}

void TfrmConfig::btnServerScanClick()
{
    // The servers found, in the order they were tried, go into the list.
    auto show = [this](const QStringList &found) {
        // The list is replaced even if nothing was found, so an old result or a typed name does
        // not stay behind as if it had answered.
        cbNXDBServerName->clear();
        cbNXDBServerName->addItems(found);
        if (!found.isEmpty())
            cbNXDBServerName->setCurrentIndex(0);
        setSimpleStyle(cbNXDBServerName);
        // The mode is read again here, because the user may have switched to local while the
        // network scan was running.
        btnServerScan->setEnabled(cbDBServer->isChecked());
        updateScanAliasButton();
    };
    if (rbServerProtokoll->itemIndex() > 0) {
        // The local transports: every server socket in the socket folder.
        QStringList found;
        const QDir dir(socketFolder());
        // Sockets are listed just with QDir::System, and names starting with a dot just with
        // QDir::Hidden; without both flags the folder would look empty.
        for (const QString &entry : dir.entryList({QStringLiteral(".s.PGSQL.*")}, QDir::System | QDir::Hidden)) {
            // The server keeps a lock file beside its socket, as in ".s.PGSQL.5432.lock", which
            // the pattern matches too.
            if (entry.endsWith(QLatin1String(".lock")))
                continue;
            // The port is the part after the last dot: ".s.PGSQL.5433" gives "localhost:5433",
            // while 5432 is shown as plain "localhost". An ending that is no number gives 0 and is
            // dropped below.
            const int port = entry.section(QLatin1Char('.'), -1).toInt();
            const QString name = port == 5432 ? QStringLiteral("localhost")
                                              : QStringLiteral("localhost:%1").arg(port);
            if (port > 0 && !found.contains(name))
                found << name;
        }
        show(found);
        return;
    }

    // TCP/IP: PostgreSQL has no broadcast discovery; the servers this machine
    // is told about (PGHOST, PGPORT) and the local one are tried, all at once
    // and without waiting here: the dialog stays usable until the answers or
    // the scan timeout are in.
    struct Probe
    {
        // One connection attempt. A socket that is set means the answer is still open; answered
        // sets it to null, and the scan is over when no probe has one left.
        QString name;
        ServerAddress address;
        QTcpSocket *socket = nullptr;
        bool reached = false;
    };
    // Shared because the lambdas below use the list after this method has returned.
    auto probes = std::make_shared<QList<Probe>>();
    const QString pgHost = qEnvironmentVariable("PGHOST");
    const int pgPort = qEnvironmentVariableIntValue("PGPORT");
    QList<ServerAddress> candidates;
    // A PGHOST starting with a slash is a socket folder and cannot be reached over TCP. A PGPORT
    // that is missing or not positive falls back to 5432.
    if (!pgHost.isEmpty() && !pgHost.startsWith(QLatin1Char('/')))
        candidates.append({pgHost, pgPort > 0 ? pgPort : 5432});
    candidates.append({QStringLiteral("localhost"), pgPort > 0 ? pgPort : 5432});
    // The standard port is tried as well. With PGPORT=5433 and no PGHOST the candidates are
    // localhost:5433 and localhost; without PGPORT both are the same, and the loop below drops the
    // second.
    candidates.append({QStringLiteral("localhost"), 5432});

    // The scan's sockets and timer live in one object: the dialog's end, or
    // the scan's, takes them all along.
    auto *scan = new QObject(this);
    // Serves two ends: it lets finish take effect once, and it tells the destroyed handler whether
    // the cursor has already been restored.
    auto done = std::make_shared<bool>(false);
    btnServerScan->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Covers the dialog being closed during a scan: finish does not run then, and the wait cursor
    // would stay on for the whole application. Override cursors are stacked, so each one set needs
    // exactly one restore.
    connect(scan, &QObject::destroyed, [done] {
        if (!*done)
            QApplication::restoreOverrideCursor();
    });
    // Reached from the last answer or from the timer, whichever comes first. On a timeout the
    // probes still open count as not reached and are left out of the list.
    auto finish = [scan, probes, done, show] {
        if (*done)
            return;
        *done = true;
        QApplication::restoreOverrideCursor();
        QStringList found;
        for (const Probe &p : std::as_const(*probes))
            if (p.reached)
                found << p.name;
        show(found);
        // Deleted later and not at once, since this may run inside a signal of a socket that
        // belongs to the scan object.
        scan->deleteLater();
    };
    auto answered = [probes, finish](int index, bool reached) {
        Probe &p = (*probes)[index];
        // A socket can report an error after it has connected. The first answer has already
        // cleared the pointer, so later ones are ignored.
        if (!p.socket)
            return;
        p.reached = reached;
        // The call comes from this socket's own signal, so the socket may be deleted just after
        // control has returned to the event loop.
        p.socket->deleteLater();
        p.socket = nullptr;
        // As long as one other probe is open, the scan goes on.
        for (const Probe &other : std::as_const(*probes))
            if (other.socket)
                return;
        finish();
    };
    for (const ServerAddress &a : std::as_const(candidates)) {
        // The standard port is left out of the name, so the same server is recognised as a
        // duplicate and shown in its short form: "db1" for 5432, "db1:5433" for another port.
        const QString name = a.port == 5432 ? a.host : a.host + QLatin1Char(':') + QString::number(a.port);
        if (std::any_of(probes->cbegin(), probes->cend(), [&name](const Probe &p) { return p.name == name; }))
            continue;
        probes->append({name, a, new QTcpSocket(scan)});
    }
    // Starts after the list is complete. The handlers capture an index and not a reference to the
    // probe, since appending can move the elements.
    for (int i = 0; i < probes->size(); ++i) {
        QTcpSocket *socket = probes->at(i).socket;
        connect(socket, &QTcpSocket::connected, scan, [answered, i] { answered(i, true); });
        connect(socket, &QTcpSocket::errorOccurred, scan, [answered, i] { answered(i, false); });
    }
    // The scan object is the timer's context, so the timeout is dropped if the scan has been
    // deleted before it comes.
    QTimer::singleShot(spNXScanTimeout->value(), scan, finish);
    // Connecting comes last, when the handlers and the timeout are in place. An early answer then
    // sees the other probes still open and does not end the scan too soon.
    for (const Probe &p : std::as_const(*probes))
        p.socket->connectToHost(p.address.host, quint16(p.address.port));
}

void TfrmConfig::btnScanAliasClick()
{
    if (cbNXDBServerName->currentText().trimmed().isEmpty()) {
        zk::ui::error(this, QStringLiteral("Keine Datenbank Server gefunden.\nBitte stellen Sie sicher das der "
                                           "Datenbankserver installiert und aktiv ist."));
        return;
    }
    // One scan at a time: m_aliasScan is set from the start of a scan until its answer.
    if (m_aliasScan)
        return;
    // The server is asked through libpq without waiting here: the dialog
    // stays usable, and a server that does not answer ends the scan at the
    // scan timeout.
    zk::db::ConnectionSettings where;
    where.engine = zk::db::Engine::PostgreSQL;
    where.serverName = cbNXDBServerName->currentText().trimmed();
    where.protocol = rbServerProtokoll->itemIndex() <= 0 ? zk::db::Protocol::TcpIp
                                                          : zk::db::Protocol(rbServerProtokoll->itemIndex());
    where.login = edNXUserlogin->text();
    where.password = edNXUserPassword->text();
    where.connectTimeoutMs = qMax(1000, spNXScanTimeout->value());
    // The dialog is the parent, so closing it also deletes a scan still under way. m_aliasScan is
    // set before the button is updated, which is what disables the button.
    auto *scan = new zk::db::DatabaseScan(where, this);
    m_aliasScan = scan;
    updateScanAliasButton();
    // The wait cursor goes with the scan's answer, or with the scan when the
    // dialog closes first.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The cursor can be released by the scan's answer and again by its destruction. The shared
    // flag is cleared on the first call, so the cursor is restored once.
    auto cursorHeld = std::make_shared<bool>(true);
    auto releaseCursor = [cursorHeld] {
        if (std::exchange(*cursorHeld, false))
            QApplication::restoreOverrideCursor();
    };
    connect(scan, &QObject::destroyed, releaseCursor);
    connect(scan, &zk::db::DatabaseScan::finished, this,
            [this, scan, releaseCursor](const QStringList &aliases, const QString &error) {
        releaseCursor();
        // Runs inside the scan's own signal, so the scan is deleted later. m_aliasScan has to be
        // null before the button is updated, or the button would stay disabled.
        scan->deleteLater();
        m_aliasScan = nullptr;
        updateScanAliasButton();
        // After an error the two boxes keep the database names they had.
        if (!error.isEmpty()) {
            zk::ui::error(this, error);
            return;
        }
        // Main and backup database get the same names, and the first one is selected in both. An
        // empty answer leaves both boxes empty.
        for (QComboBox *c : {cbNXDBAlias, cbNXDBBackupAlias}) {
            c->clear();
            c->addItems(aliases);
            if (!aliases.isEmpty())
                c->setCurrentIndex(0);
            setSimpleStyle(c);
        }
    });
    // Started after the connections are made, so no answer can be missed.
    scan->start();
}

// ---------------------------------------------------------------------------
// Wicam, Inventor, Boost

void TfrmConfig::PNArComboChange()
{
    // Keeps the archive number in the box's "Tag" property, with -1 for no archive, and shows the
    // folder that belongs to it. Runs while the user types, so an unfinished entry has to be
    // accepted quietly.
    const QString text = PNArCombo->currentText();
    if (text.isEmpty()) {
        PNArCombo->setProperty("Tag", -1);
        ArLabel->clear();
        return;
    }
    bool ok = false;
    // The number is the text before the first blank: "12 Halle" gives 12.
    const int number = text.section(QLatin1Char(' '), 0, 0).toInt(&ok);
    if (!ok) {
        // An archive entry that does not start with its number names no archive.
        PNArCombo->setProperty("Tag", -1);
        ArLabel->clear();
        return;
    }
    PNArCombo->setProperty("Tag", number);
    // The number is padded with zeros to four digits, so 12 gives "u/ar/ar0012/c2d/archiv". The
    // text of ArDrive is put in front as it stands, without a separator.
    ArLabel->setText(ArDrive->text() + QStringLiteral("u/ar/ar") + QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'))
                     + QStringLiteral("/c2d/archiv"));
}

void TfrmConfig::INV_AddInClick()
{
    // Pairs each box with the name of the host item it shows or hides. One click sets them all
    // again, so the handler does not need to know which box was clicked.
    const QList<QPair<QCheckBox *, const char *>> buttons = {
        {INV_AddIn_Zalkor_zurueck, "INV_SaveAll"},         {INV_Addin_Abwicklung_erzeugen, "INV_Abwicklung"},
        {INV_Addin_Gewicht_aendern, "INV_Gewicht"},        {INV_Addin_iProperties_updaten, "INV_iProperties"},
        {INV_Addin_STL_erstellen, "INV_Stl"},              {INV_Addin_Fertingungs_DWG_erstellen, "INV_SaveDWG"},
        {INV_Addin_Kundenname_entfernen, "INV_Kundenname"}, {INV_Addin_Datensatz_suchen, "INV_Findrec"},
    };
    for (const auto &[box, name] : buttons)
        host().setItemVisible(QLatin1String(name), box->isChecked());
}

// Puts an underscore in front of the export name if it lacks one: "DWG" becomes "_DWG", and an
// empty field becomes "_". setText does not raise editingFinished, so the method does not call
// itself again.
void TfrmConfig::INV_ExportDWGFileNameExit()
{
    const QString text = INV_ExportDWGFileName->text();
    if (!text.startsWith(QLatin1Char('_')))
        INV_ExportDWGFileName->setText(QLatin1Char('_') + text);
}

void TfrmConfig::TCBoostParts_PExtRightButtonClick()
{
    // The spellings have to stay in lower case, because the rows of PrgExtBox are turned to lower
    // case before they are compared.
    static const QStringList candidates = {
        QStringLiteral(".dwg"), QStringLiteral(".dxf"), QStringLiteral(".idf"), QStringLiteral(".idb"),
        QStringLiteral(".igs"), QStringLiteral(".iges"), QStringLiteral(".ipt"), QStringLiteral(".iam"),
        QStringLiteral(".jt"), QStringLiteral(".prt"), QStringLiteral(".geo"), QStringLiteral(".mi"),
        QStringLiteral(".par"), QStringLiteral(".psm"), QStringLiteral(".asm"), QStringLiteral(".sldprt"),
        QStringLiteral(".sldasm"), QStringLiteral(".stp"), QStringLiteral(".step"), QStringLiteral(".sat"),
        QStringLiteral(".scdoc"), QStringLiteral(".scdot"),
    };
    TfrmBoostPartsExt dlg(this);
    const QStringList chosen = zk::ini::splitList(TCBoostParts_PExt->text());
    // Extensions already chosen go to the target list in their present order, even if they are not
    // among the candidates or have no row in PrgExtBox.
    for (const QString &ext : chosen)
        if (!ext.isEmpty())
            dlg.DstListBox->addItem(ext);
    for (int i = 0; i < PrgExtBox->count(); ++i) {
        const QString ext = PrgExtBox->item(i)->text().toLower();
        // Offers an extension when the program table has it, it is a candidate, and it is not
        // chosen yet. ".IPT" in the table is offered as ".ipt".
        if (candidates.contains(ext) && !chosen.contains(ext, Qt::CaseInsensitive))
            dlg.SrcListBox->addItem(ext);
    }
    // Called after both lists have been filled, so that it can go by their contents.
    dlg.SetButtons();
    if (dlg.exec() == QDialog::Accepted)
        TCBoostParts_PExt->setText(dlg.orderText());
}

// ---------------------------------------------------------------------------
// File and folder choosers

void TfrmConfig::chooseFolder(QLineEdit *field)
{
    // The dialog takes its title from the tooltip of the field's first action. value(0) gives null
    // if the field has no action, and the title is then empty.
    const QAction *button = field->actions().value(0);
    const QString title = button ? button->toolTip() : QString();
    const QString start = zk::fs::resolveCase(field->text());
    const QString chosen = QFileDialog::getExistingDirectory(this, title, start);
    if (chosen.isEmpty())
        return;
    QString folder = AddPathDelimiter(chosen);
    // Example: with a local folder "/mnt/w" in the path map, choosing "/mnt/w/u/ar" stores
    // "/mnt/w/". The slash added for the comparison keeps "/mnt/w2" from matching. A folder
    // outside the mapped ones is stored as chosen.
    if (field == PNDrive) {
        // The WiCAM drive is the mount point (the "drive") holding the folder.
        for (const zk::fs::PathMap::Entry &e : zk::fs::pathMap().entries())
            if (folder.startsWith(e.localFolder + QLatin1Char('/')))
                folder = e.localFolder + QLatin1Char('/');
    }
    field->setText(folder);
    // setText does not raise textEdited, so the page owning the field has to be marked as changed
    // here.
    if (field == edPrgFilePath)
        ExtChange = true;
    if (field == NCStartDir || field == NCProgPfad)
        CNCChange = true;
}

void TfrmConfig::chooseProgram(QLineEdit *field)
{
    const QAction *button = field->actions().value(0);
    const QString title = button ? button->toolTip() : QString();
    // Placeholders after the program are not part of its name.
    QString current = field->text().section(QLatin1Char('%'), 0, 0).trimmed();
    // A quoted path is reduced to what stands between the quotes, so the dialog can start there:
    // "/opt/my cad/run" in quotes, followed by %FILE, gives /opt/my cad/run.
    if (current.startsWith(QLatin1Char('"')))
        current = current.mid(1).section(QLatin1Char('"'), 0, 0);
    const QString chosen = QFileDialog::getOpenFileName(this, title, zk::fs::resolveCase(current),
                                                        QStringLiteral("Programme (*)"));
    if (chosen.isEmpty())
        return;
    // A program path with blanks is quoted, so the command line splits right.
    const QString program = chosen.contains(QLatin1Char(' ')) ? QLatin1Char('"') + chosen + QLatin1Char('"') : chosen;
    // The external program is started for a document, so its command line gets the %FILE
    // placeholder. The other fields take the bare program.
    if (field == edPrgFilename) {
        field->setText(program + QStringLiteral(" %FILE"));
        ExtChange = true;
    } else {
        field->setText(program);
        if (field == NCPrg)
            CNCChange = true;
    }
}

void TfrmConfig::chooseFile(QLineEdit *field)
{
    const QAction *button = field->actions().value(0);
    const QString title = button ? button->toolTip() : QString();
    // The export ini field limits the dialog to ini files; for other fields the empty filter shows
    // all files.
    const QString filter = field == INV_ExportIni ? QStringLiteral("Ini (*.ini)") : QString();
    const QString chosen = QFileDialog::getOpenFileName(this, title, zk::fs::resolveCase(field->text()), filter);
    if (chosen.isEmpty())
        return;
    field->setText(chosen);
    // The template field belongs to the NC machine entry, and text set by code does not mark that
    // entry as changed.
    if (field == NCVorlage)
        CNCChange = true;
}
