// The settings store: loading the settings file into the dialog's controls,
// writing them back on OK, the registry copy, module switches and the look.
#include "core/ConfigDlg.h"
#include "core/ConfigPaths.h"
#include "core/Morvutil.h"

#include "core/Busy.h"
#include "core/ColorBox.h"
#include "core/RadioGroup.h"
#include "core/ReorderList.h"
#include "core/Secrets.h"
#include "core/version.h"

#include <platform/fs/CaseLookup.h>
#include <platform/fs/Folders.h>
#include <platform/fs/PathMap.h>
#include <platform/ini/IniFile.h>
#include <platform/shell/ChildProcess.h>
#include <platform/shell/WindowFinder.h>
#include <platform/text/Encoding.h>
#include <platform/ui/Dialogs.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSaveFile>
#include <QSettings>
#include <QShowEvent>
#include <QSpinBox>
#include <QStackedWidget>
#include <QSysInfo>
#include <QTableView>

// Points to the first dialog created. The constructor sets it only while it is null and the
// destructor clears it only for that same dialog, so a second instance leaves it alone.
TfrmConfig *frmConfig = nullptr;

namespace {

const QString kConfiguration = QStringLiteral("Configuration");
const QString kInventor = QStringLiteral("Inventor");
// Drive letters and shares of the Windows paths in the settings and records,
// each key a Windows prefix ("T:", "\\server\share") and its value the local
// folder it is mounted on.
const QString kPathMap = QStringLiteral("PathMap");

// A folder value of the file in local form with its trailing "/".
QString localFolder(const QString &raw) { return ConfigLocalFolder(raw); }
QString localFile(const QString &raw) { return ConfigLocalFile(raw); }

// Radio buttons of the store may all be off (no transfer kind chosen); an
// exclusive group cannot uncheck its checked button directly.
void setRadioChecked(QAbstractButton *button, bool on)
{
    // Returning early when nothing changes avoids touching the group at all.
    if (button->isChecked() == on)
        return;
    if (QButtonGroup *group = button->group()) {
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for
        // the change and put back to its former value. While it is lifted, checking a button does
        // not uncheck the others; callers set every button of the group themselves.
        const bool exclusive = group->exclusive();
        group->setExclusive(false);
        button->setChecked(on);
        group->setExclusive(exclusive);
        return;
    }
    // Radio buttons without a group exclude their siblings through this property, so it is lifted
    // in the same way. Check boxes pass through here too and are not affected.
    const bool autoExclusive = button->autoExclusive();
    button->setAutoExclusive(false);
    button->setChecked(on);
    button->setAutoExclusive(autoExclusive);
}

void setComboText(QComboBox *combo, const QString &text)
{
    if (combo->isEditable()) {
        combo->setEditText(text);
        return;
    }
    // A fixed list can only show its own entries. A text that is not among them gives index -1, so
    // nothing is selected, and the list must be filled before this is called.
    combo->setCurrentIndex(combo->findText(text));
}

// One shared host with the base class behaviour, made on first use. It lets the dialog call its
// host without a null check when the context brings none.
ConfigHost &nullHost()
{
    static ConfigHost host;
    return host;
}

QString computerName()
{
    // The Windows variable when someone set it, else the host name as Windows
    // would give it (upper case, NetBIOS length).
    const QString env = qEnvironmentVariable("COMPUTERNAME");
    if (!env.isEmpty())
        return env;
    // The host name "cad-workstation-07.local" is cut at the first dot, put in upper case and
    // limited to 15 characters, which gives "CAD-WORKSTATION".
    return QSysInfo::machineHostName().section(QLatin1Char('.'), 0, 0).toUpper().left(15);
}

} // namespace

bool ConfigHost::windowExists(const QString &title) const
{
    return zk::shell::findTopLevelWindow(title) != 0;
}

// The program gets no arguments and is started hidden and detached, so the dialog does not wait
// for it.
void ConfigHost::startProgram(const QString &program, const QString &workingFolder)
{
    zk::shell::startDetached(program, {}, workingFolder, zk::shell::ShowMode::Hide);
}

// ---------------------------------------------------------------------------

TfrmConfig::TfrmConfig(const ConfigContext &context, QWidget *parent)
    : QDialog(parent)
    , m_ctx(context)
{
    // Empty context values are replaced by the standard ones before anything else runs. Each
    // folder gets its trailing delimiter here because the rest of the class appends file names
    // directly, as in userFolder + "DB".
    if (m_ctx.userFolder.isEmpty())
        m_ctx.userFolder = zk::fs::userFolder();
    m_ctx.userFolder = AddPathDelimiter(m_ctx.userFolder);
    if (m_ctx.commonFolder.isEmpty())
        m_ctx.commonFolder = zk::fs::commonFolder();
    m_ctx.commonFolder = AddPathDelimiter(m_ctx.commonFolder);
    if (m_ctx.programFolder.isEmpty())
        m_ctx.programFolder = QCoreApplication::applicationDirPath();
    m_ctx.programFolder = AddPathDelimiter(m_ctx.programFolder);
    if (m_ctx.settingsIniFile.isEmpty())
        m_ctx.settingsIniFile = QStringLiteral("Zalkor.ini");
    if (m_ctx.buildNumber.isEmpty())
        m_ctx.buildNumber = QString::number(ZALKOR_BUILD_NUMBER);

    setObjectName(QStringLiteral("frmConfig"));
    // The order matters: bindAll stores pointers to the controls that buildUi creates, and
    // FormCreate loads the settings through those bindings. The global pointer is set before the
    // load, so code called during it can already find the dialog.
    buildUi();
    bindAll();
    connectHandlers();
    if (!frmConfig)
        frmConfig = this;
    FormCreate();
}

TfrmConfig::~TfrmConfig()
{
    if (frmConfig == this)
        frmConfig = nullptr;
}

ConfigHost &TfrmConfig::host() const
{
    return m_ctx.host ? *m_ctx.host : nullHost();
}

QString TfrmConfig::settingsFilePath() const
{
    return m_ctx.userFolder + m_ctx.settingsIniFile;
}

// Each call reads the file afresh into its own object. A failed load is not reported here; the
// caller can look at errorString.
std::unique_ptr<zk::ini::IniFile> TfrmConfig::openSettings() const
{
    auto ini = std::make_unique<zk::ini::IniFile>();
    ini->load(settingsFilePath());
    return ini;
}

// Without an errorParent a failure is only returned, which suits the load at start-up, where no
// message should interrupt. With one, the user sees the path and the reason.
bool TfrmConfig::saveSettings(zk::ini::IniFile &ini, QWidget *errorParent) const
{
    if (ini.save())
        return true;
    if (errorParent)
        zk::ui::error(errorParent, QStringLiteral("Die Einstellungsdatei %1 konnte nicht geschrieben werden.\n%2")
                                       .arg(QDir::toNativeSeparators(settingsFilePath()), ini.errorString()));
    return false;
}

// ---------------------------------------------------------------------------
// The keys and their controls

void TfrmConfig::bindAll()
{
    // Each binding joins a section and key to a control, a kind and a function for the default.
    // loadGroup and saveGroup work from these lists alone, so a new setting needs only one line
    // here. The kind must fit the control's class, because both methods cast by it without a
    // check.
    auto fixed = [](const QVariant &v) { return [v] { return v; }; };
    auto add = [&](Group &g, const QString &section, const char *key, Kind kind, QWidget *w,
                   std::function<QVariant()> def) {
        g.append(Binding{section, QLatin1String(key), kind, w, std::move(def)});
    };
    auto cfg = [&](Group &g, const char *key, Kind kind, QWidget *w, const QVariant &def) {
        add(g, kConfiguration, key, kind, w, fixed(def));
    };
    // The design value of the control is the default (the Boost page).
    auto design = [&](Group &g, const char *key, Kind kind, QWidget *w) {
        // The control is read when the group is loaded, not when the binding is made. The default
        // is therefore whatever the control holds just before its value is loaded.
        add(g, kConfiguration, key, kind, w, [this, kind, w]() -> QVariant {
            if (kind == Kind::Bool)
                return static_cast<QAbstractButton *>(w)->isChecked();
            return static_cast<QLineEdit *>(w)->text();
        });
    };
    const QString user = m_ctx.userFolder;

    // Page "Allgemein"
    cfg(m_general, "MaskenPfad", Kind::Folder, ZKMaskenPfad, user + QStringLiteral("Masken"));
    cfg(m_general, "AutocadSHX", Kind::Folder, AutoCADSHX, QString());
    cfg(m_general, "ReportsPfad", Kind::Folder, ReportsPfad, user + QStringLiteral("Reports/"));
    cfg(m_general, "BarSyle", Kind::Index, cbBarStyle, 4);
    cfg(m_general, "LargeIcons", Kind::Bool, cbLargeIcons, false);
    cfg(m_general, "NativeStyle", Kind::Bool, cbNativeStyle, false);
    cfg(m_general, "ScrollBars", Kind::Index, cbScrollbars, 3);
    // The default -1 means that no skin is selected.
    cfg(m_general, "SkinItem", Kind::Index, cbSkins, -1);
    cfg(m_general, "FieldBold", Kind::Bool, cbFeldHervorheben, true);
    cfg(m_general, "FieldColor", Kind::Color, cbFeldColor, 8026859);
    cfg(m_general, "GridEvenColor", Kind::Color, cbGridEvenColor, 15921906);
    cfg(m_general, "FocusColor", Kind::Color, cbFocusColor, 8026859);
    cfg(m_general, "PrgSupport", Kind::Bool, cbNCPrgModul, true);
    cfg(m_general, "DNC", Kind::Bool, cbDNCModul, false);
    cfg(m_general, "SolidworksSupport", Kind::Bool, cbSolidworksModul, true);
    cfg(m_general, "InventorSupport", Kind::Bool, cbInventorModul, true);
    cfg(m_general, "SolidEdgeSupport", Kind::Bool, cbSolidEdgeModul, true);
    cfg(m_general, "TCBoost", Kind::Bool, cbTCBoostModul, false);
    // This switch decides in FormCreate whether the m_erp group is loaded at all.
    cfg(m_general, "QuorCom", Kind::Bool, cbQuorERPModul, false);
    cfg(m_general, "TruTops", Kind::Bool, cbTruTops, false);
    cfg(m_general, "Wicam", Kind::Bool, cbWicam, false);
    cfg(m_general, "DWG2002", Kind::Bool, DwgView2002, false);
    cfg(m_general, "Macros", Kind::Bool, cbUseMakroOption, false);
    cfg(m_general, "DBuffer", Kind::Bool, cbDBPartialLoad, true);
    cfg(m_general, "DWGBack", Kind::Bool, cbDWGPreviewBlack, true);
    cfg(m_general, "EditPreview", Kind::Bool, cbPreviewOnEditDisabled, false);
    cfg(m_general, "ShowCheckBoxes", Kind::Bool, cbShowCheckBoxes, false);
    cfg(m_general, "InfoInterval", Kind::Int, speInfoInterval, 2000);
    cfg(m_general, "AutoVervoll", Kind::Bool, cbAutoComplete, true);
    cfg(m_general, "AutoVvCount", Kind::Int, speAutoCompleteLines, 300);
    cfg(m_general, "ChatZeilen", Kind::Int, speChatLineCount, 1000);
    cfg(m_general, "FastDWG", Kind::Bool, FastDWG, false);
    cfg(m_general, "TreelistExpand", Kind::Index, rgTreelist, 0);
    cfg(m_general, "SQLNewSet", Kind::Bool, cbSQLNew, true);
    // Page "Datenbank"
    cfg(m_general, "DatenbankUser", Kind::Text, edDBUser, computerName());
    cfg(m_general, "DatenbankPfad", Kind::Folder, beDBPfad, user + QStringLiteral("DB"));
    // Only the local choice is stored. FormCreate sets cbDBServer to its opposite.
    cfg(m_general, "DBConnect", Kind::Bool, cbDBLocal, true);
    cfg(m_general, "Server_Protocol", Kind::Index, rbServerProtokoll, 0);
    cfg(m_general, "DBServer", Kind::ComboText, cbNXDBServerName, QString());
    cfg(m_general, "DBSAlias", Kind::ComboText, cbNXDBAlias, QString());
    cfg(m_general, "DBBackupAlias", Kind::ComboText, cbNXDBBackupAlias, QString());
    cfg(m_general, "ServerTimeOut", Kind::Int, spNXServerTimeout, 6000);
    cfg(m_general, "SQLTimOut", Kind::Int, spNXSQLTimeout, 3000);
    cfg(m_general, "Userlogin", Kind::Text, edNXUserlogin, QString());
    // Page "Persönliche Daten": the name defaults to the database user just read.
    add(m_general, kConfiguration, "UserName", Kind::Text, edUserName, [this] { return QVariant(edDBUser->text()); });
    cfg(m_general, "UserNameKurz", Kind::Text, edUsernameKurz, QString());
    cfg(m_general, "UserPosition", Kind::Text, edUserPosition, QString());
    cfg(m_general, "UserEMail", Kind::Text, edUserEmail, QString());
    cfg(m_general, "UserTelefon", Kind::Text, edUserTelefon, QString());
    cfg(m_general, "UserFAX", Kind::Text, edUserFAX, QString());
    cfg(m_general, "SaveSearch", Kind::Bool, cbSaveSearch, true);
    // Single keys of other pages
    cfg(m_general, "CadExt", Kind::Text, CADExt, QStringLiteral(".DWG"));
    cfg(m_general, "Interval", Kind::Int, PrgdiaInterval, 250);

    // Page "TruTops"
    cfg(m_truTops, "TCFormat", Kind::ComboText, TCExt, QStringLiteral("DWG"));
    cfg(m_truTops, "TCLayer", Kind::Text, TCLayer, QStringLiteral("CONTOUR"));
    cfg(m_truTops, "TCParam", Kind::Text, TCParam,
        QStringLiteral("-idwg -force -t 0.005 -s deu -j c_yes -U auto -d -a 1 -g 0.5 -h 0.1 -c ( CONTOUR ) -M 3 -W 0.35 "
                       "-ogeo -x %GEODIR @%FILELIST"));
    cfg(m_truTops, "TCLog", Kind::Text, TCLog, QString());
    cfg(m_truTops, "TCAntahl", Kind::Text, TCAnzahl, QStringLiteral("Anzahl"));
    cfg(m_truTops, "TCMatDB", Kind::Text, TCMaterialDB, QStringLiteral("QUORMaterial"));
    cfg(m_truTops, "TCMatDBField", Kind::Text, TCMaterialField, QStringLiteral("Werkstoff"));
    cfg(m_truTops, "TCMachData", Kind::Bool, cbTCMachData, true);
    cfg(m_truTops, "TCMachKurz", Kind::Bool, cbTCMatKurz, true);
    cfg(m_truTops, "TCLaengeBreite", Kind::Bool, cbTCLaengeBreite, false);

    // Page "Boost"
    design(m_boost, "TCBoostPartsImportPath", Kind::Folder, TCBoostPartsImportPath);
    design(m_boost, "TCBoostPartsImportName", Kind::Text, TCBoostPartsImportName);
    design(m_boost, "TCBoostPartsServerPath", Kind::Folder, TCBoostPartsServerPath);
    design(m_boost, "TCBoostSQLServer", Kind::Text, TCBoostSQLServer);
    design(m_boost, "TCBoostSQLDataBase", Kind::Text, TCBoostSQLDataBase);
    design(m_boost, "TCBoost_UseDatabase", Kind::Bool, TCBoost_UseDatabase);
    design(m_boost, "TCBoostParts_CheckMaterial", Kind::Bool, TCBoostParts_CheckMaterial);
    design(m_boost, "TCBoostParts_PartNoExt", Kind::Text, TCBoostParts_PartNoExt);
    design(m_boost, "TCBoostParts_DrawingNo", Kind::Text, TCBoostParts_DrawingNo);
    design(m_boost, "TCBoostParts_Description", Kind::Text, TCBoostParts_Description);
    design(m_boost, "TCBoostParts_Material", Kind::Text, TCBoostParts_Material);
    design(m_boost, "TCBoostParts_CustomerName", Kind::Text, TCBoostParts_CustomerName);
    design(m_boost, "TCBoostParts_CustomerNo", Kind::Text, TCBoostParts_CustomerNo);
    design(m_boost, "TCBoostParts_Note", Kind::Text, TCBoostParts_Note);
    design(m_boost, "TCBoostParts_Version", Kind::Text, TCBoostParts_Version);
    design(m_boost, "TCBoostParts_CadFileUNC", Kind::Bool, TCBoostParts_CadFileUNC);
    design(m_boost, "TCBoostParts_PExt", Kind::Text, TCBoostParts_PExt);
    design(m_boost, "TCBoostParts_BendToolList", Kind::Text, TCBoostParts_BendToolList);
    design(m_boost, "TCBoostParts_isAutoRemoveable", Kind::Bool, TCBoostParts_isAutoRemoveable);
    design(m_boost, "TCBoostOrderImportPath", Kind::Folder, TCBoostOrderImportPath);
    design(m_boost, "TCBoostOrderImportName", Kind::Text, TCBoostOrderImportName);
    design(m_boost, "TCBoostOrderHArtikel", Kind::Text, TCBoostOrderHArtikel);
    design(m_boost, "TCBoostOrderNo", Kind::Text, TCBoostOrderNo);

    // Page "Wicam"
    cfg(m_wicam, "PNArchiv", Kind::ComboText, PNArCombo, QString());
    // The same combo box is bound twice: PNArchiv keeps its text and PNArchivTag the number in its
    // "Tag" property, which is not visible to the user.
    cfg(m_wicam, "PNArchivTag", Kind::Tag, PNArCombo, -1);
    cfg(m_wicam, "PNLayer", Kind::Text, PNLayer, QStringLiteral("CONTOUR"));
    cfg(m_wicam, "PNExtFormat", Kind::Index, PNExt, 0);
    cfg(m_wicam, "PNPartMasch", Kind::Index, PNPart_Menu, 1);
    cfg(m_wicam, "PNInputFormat", Kind::Text, PNInputFormat, QString());
    cfg(m_wicam, "PNAnzahl", Kind::Text, PNAnzahl, QStringLiteral("Anzahl"));
    cfg(m_wicam, "PNHArtikel", Kind::Text, PNHArtikel, QStringLiteral("ArtikelStammNr"));
    cfg(m_wicam, "PNMatDB", Kind::Text, PNMaterialDB, QStringLiteral("QUORMat"));
    // FormCreate calls loadWicamEnvironment before it loads this group, so the command built there
    // from PNDRIVE is the default when the file has no PNBin.
    design(m_wicam, "PNBin", Kind::Text, PNBin);

    // Page "CNC Steuerung"
    cfg(m_serial, "CNCEinlesen", Kind::Bool, NCEinlesen, false);
    cfg(m_serial, "CNCPfad", Kind::Folder, CNCPfad, QString());
    cfg(m_serial, "NCProg", Kind::Bool, NCProg, false);
    cfg(m_serial, "CNCProg", Kind::Text, CNCPrg, QString());
    cfg(m_serial, "CNCPort", Kind::Bool, NCPort, false);
    cfg(m_serial, "CNCComport", Kind::Index, ComPort, 0);
    cfg(m_serial, "CNCBaudrate", Kind::Index, Baudrate, 0);
    cfg(m_serial, "CNCStopbits", Kind::Index, StopBits, 0);
    cfg(m_serial, "CNCDataBits", Kind::Index, DataBits, 0);
    cfg(m_serial, "CNCParity", Kind::Index, Parity, 0);
    cfg(m_serial, "CNCRTS", Kind::Index, RTSInput, 0);
    cfg(m_serial, "CNCDTR", Kind::Index, DTRInput, 0);
    cfg(m_serial, "DSRSensitivity", Kind::Bool, DSRSensitivity, false);
    cfg(m_serial, "OutCTSFlow", Kind::Bool, OutCTSFlow, false);
    cfg(m_serial, "OutDSRFlow", Kind::Bool, OutDSRFlow, false);
    cfg(m_serial, "TxContinueOnXOff", Kind::Bool, TxContinueOnXoff, false);
    cfg(m_serial, "XonXoffIn", Kind::Bool, XonXoffIn, false);
    cfg(m_serial, "XonXoffOut", Kind::Bool, XonXoffOut, false);
    cfg(m_serial, "CTSState", Kind::Bool, CTSState, true);
    cfg(m_serial, "DSRState", Kind::Bool, DSRState, true);
    cfg(m_serial, "RLSDState", Kind::Bool, RLSDState, true);

    // Page "Inventor" (section Inventor) and the AutoVue program
    auto inv = [&](const char *key, Kind kind, QWidget *w, const QVariant &def) {
        // All keys added through this helper go to the Inventor section. AutoVue at the end
        // belongs to the same group but lies in the Configuration section, so it uses cfg.
        add(m_inventor, kInventor, key, kind, w, fixed(def));
    };
    inv("KeyField", Kind::Text, INV_KeyField, QStringLiteral("ZKID"));
    inv("KeyFieldisInt", Kind::Bool, INV_KeyIsInt, true);
    inv("IPTField", Kind::Text, IPTField, QString());
    inv("IAMField", Kind::Text, IAMField, QString());
    inv("INVAttrib", Kind::Bool, INV_fillAttrib, true);
    inv("Funktion1", Kind::Bool, INV_Op1, true);
    inv("F1_Gewicht", Kind::Bool, INV_Op1_Gewicht, false);
    inv("Funktion2", Kind::Bool, INV_Op2, true);
    inv("F2_Gewicht", Kind::Bool, INV_Op2_Gewicht, false);
    inv("F2_LBF", Kind::Bool, INV_Op2_LBF, false);
    inv("F2_Unfold", Kind::Bool, INV_Op2_Unfold, false);
    inv("Funktion3", Kind::Bool, INV_Op3, false);
    inv("Funktion4", Kind::Bool, INV_Op4, false);
    inv("Funktion5", Kind::Bool, INV_Op5, false);
    inv("Funktion7", Kind::Bool, INV_Op7, true);
    inv("Funktion8", Kind::Bool, INV_Op8, true);
    inv("Funktion9", Kind::Bool, INV_Op9, true);
    inv("ExportDWF", Kind::Bool, INV_ExportDWF, false);
    inv("ExportPDF", Kind::Bool, INV_ExportPDF, true);
    inv("ExportJPG", Kind::Bool, INV_ExportJPG, false);
    inv("ExportGIF", Kind::Bool, INV_ExportGif, false);
    inv("ExportPNG", Kind::Bool, INV_ExportPNG, false);
    inv("ExportStl", Kind::Bool, INV_ExportStl, false);
    inv("SVersion", Kind::Index, INV_SaveVersion, 0);
    inv("SExt", Kind::Index, INV_SaveExt, 0);
    inv("LayerKont", Kind::Text, INV_LayerContour, QStringLiteral("Contour"));
    inv("LayerBGLO", Kind::Text, INV_LayerBGLO, QStringLiteral("BGL-O"));
    inv("LayerBGLU", Kind::Text, INV_LayerBGLU, QStringLiteral("BGL-U"));
    inv("LayerToolCenter", Kind::Text, INV_LayerToolCenter, QString());
    inv("FDLaenge", Kind::Text, INV_FDLaenge, QStringLiteral("Laenge"));
    inv("FDBreite", Kind::Text, INV_FDBreite, QStringLiteral("Breite"));
    inv("FDFlaeche", Kind::Text, INV_FDFlaeche, QStringLiteral("Flaeche"));
    inv("FDGewicht", Kind::Text, INV_FDGewicht, QStringLiteral("Gewicht"));
    inv("ExportDWGName", Kind::Text, INV_ExportDWGFileName, QStringLiteral("_Data"));
    inv("ExportDWGIni", Kind::File, INV_ExportIni, QString());
    inv("INV_IndexProp", Kind::Text, INV_IndexProp, QStringLiteral("INTZUSTAND-EOF"));
    inv("INV_IndexHint", Kind::Text, INV_IndexHint, QStringLiteral("ACHTUNG! Geänderte Zeichnung"));
    inv("INV_AutoRemoveHint", Kind::Bool, INV_AutoRemoveHint, true);
    inv("INV_AddIn_Zalkor_zurueck", Kind::Bool, INV_AddIn_Zalkor_zurueck, true);
    inv("INV_Addin_Abwicklung_erzeugen", Kind::Bool, INV_Addin_Abwicklung_erzeugen, true);
    inv("INV_Addin_Gewicht_aendern", Kind::Bool, INV_Addin_Gewicht_aendern, true);
    inv("INV_Addin_iProperties_updaten", Kind::Bool, INV_Addin_iProperties_updaten, true);
    inv("INV_Addin_STL_erstellen", Kind::Bool, INV_Addin_STL_erstellen, true);
    inv("INV_Addin_Fertingungs_DWG_erstellen", Kind::Bool, INV_Addin_Fertingungs_DWG_erstellen, true);
    inv("INV_Addin_Kundenname_entfernen", Kind::Bool, INV_Addin_Kundenname_entfernen, true);
    inv("INV_Addin_Datensatz_suchen", Kind::Bool, INV_Addin_Datensatz_suchen, true);
    inv("STLFormat", Kind::Index, INV_STLFormat, 1);
    inv("STLEinheit", Kind::ComboText, INV_STLEinheit, QStringLiteral("Millimeter"));
    inv("STLAufloesung", Kind::ComboText, INV_STLAufloesung, QStringLiteral("Mittel"));
    inv("STLColor", Kind::Bool, INV_STLColor, false);
    inv("STLOberflaechenabweichung", Kind::Text, INV_STLOberflaechenabweichung, QString());
    inv("STLNormaleAbweichung", Kind::Text, INV_STLNormaleAbweichung, QString());
    inv("STLMinimaleKantenlaenge", Kind::Text, INV_STLMinimaleKantenlaenge, QString());
    inv("STLSeitenverhaeltnis", Kind::Text, INV_STLSeitenverhaeltnis, QString());
    cfg(m_inventor, "AutoVue", Kind::File, AutoVueFilename, QString());

    // Page "Externe Datenbank" (the password is handled on its own)
    cfg(m_erp, "QuorUser", Kind::Text, QuorUser, QString());
    cfg(m_erp, "QuorDatabase", Kind::Text, QuorDatabase, QString());
    cfg(m_erp, "QuorPfad", Kind::Folder, QuorPfad, QStringLiteral("\\\\ERP\\prod\\"));
    cfg(m_erp, "QuorSys", Kind::Text, QuorSys, QStringLiteral("PROD"));
    cfg(m_erp, "QuorPersonalnr", Kind::Text, QuorPersonalNr, QString());
    cfg(m_erp, "QuorActive", Kind::Bool, cbQuorlink, false);
}

// Goes through the bindings in order and asks for each default just before reading its key. That
// is why UserName can fall back to the DatenbankUser loaded a few entries earlier; moving it ahead
// of that key would give it an old or empty name.
void TfrmConfig::loadGroup(const zk::ini::IniFile &ini, const Group &group)
{
    for (const Binding &b : group) {
        const QVariant def = b.def();
        switch (b.kind) {
        case Kind::Text:
            static_cast<QLineEdit *>(b.control)->setText(ini.readString(b.section, b.key, def.toString()));
            break;
        case Kind::Folder:
            // The default takes the same conversion as a stored value. The default for MaskenPfad
            // is written without a final slash and still arrives in the field with one.
            static_cast<QLineEdit *>(b.control)->setText(localFolder(ini.readString(b.section, b.key, def.toString())));
            break;
        case Kind::File:
            static_cast<QLineEdit *>(b.control)->setText(localFile(ini.readString(b.section, b.key, def.toString())));
            break;
        case Kind::Int:
            static_cast<QSpinBox *>(b.control)->setValue(ini.readInteger(b.section, b.key, def.toInt()));
            break;
        case Kind::Bool:
            // This kind covers check boxes and radio buttons alike. The helper is needed for the
            // latter, where a stored false must be able to uncheck a button in an exclusive group.
            setRadioChecked(static_cast<QAbstractButton *>(b.control), ini.readBool(b.section, b.key, def.toBool()));
            break;
        case Kind::Index: {
            const int index = ini.readInteger(b.section, b.key, def.toInt());
            // An index belongs either to a RadioGroup or to a combo box, so the class is tested
            // here.
            if (auto *rg = qobject_cast<RadioGroup *>(b.control))
                rg->setItemIndex(index);
            else {
                auto *c = static_cast<QComboBox *>(b.control);
                // An index outside the list selects nothing: a stored 7 with 5 entries gives -1.
                // The same happens to every index while the list is still empty.
                c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
            }
            break;
        }
        case Kind::ComboText:
            setComboText(static_cast<QComboBox *>(b.control), ini.readString(b.section, b.key, def.toString()));
            break;
        case Kind::Color:
            static_cast<ColorBox *>(b.control)->setColorValue(ini.readInteger(b.section, b.key, def.toInt()));
            break;
        case Kind::Tag:
            b.control->setProperty("Tag", ini.readInteger(b.section, b.key, def.toInt()));
            break;
        }
    }
}

// The counterpart of loadGroup, with the same kinds and casts; a new kind has to be added to both.
// It changes only the INI object, and nothing reaches the disk before saveSettings.
void TfrmConfig::saveGroup(zk::ini::IniFile &ini, const Group &group) const
{
    for (const Binding &b : group) {
        switch (b.kind) {
        case Kind::Text:
        case Kind::Folder:
        case Kind::File:
            // Paths are written as the field shows them, so a Windows path from the file is stored
            // in its local form after the first save.
            ini.writeString(b.section, b.key, static_cast<QLineEdit *>(b.control)->text());
            break;
        case Kind::Int:
            ini.writeInteger(b.section, b.key, static_cast<QSpinBox *>(b.control)->value());
            break;
        case Kind::Bool:
            ini.writeBool(b.section, b.key, static_cast<QAbstractButton *>(b.control)->isChecked());
            break;
        case Kind::Index:
            if (auto *rg = qobject_cast<RadioGroup *>(b.control))
                ini.writeInteger(b.section, b.key, rg->itemIndex());
            else if (b.control == cbSkins && !cbSkins->isEnabled())
                // Without the skin file the choice cannot be shown; keep it.
                ini.writeInteger(b.section, b.key, m_loadedSkinItem);
            else
                ini.writeInteger(b.section, b.key, static_cast<QComboBox *>(b.control)->currentIndex());
            break;
        case Kind::ComboText:
            ini.writeString(b.section, b.key, static_cast<QComboBox *>(b.control)->currentText());
            break;
        case Kind::Color:
            ini.writeInteger(b.section, b.key, static_cast<ColorBox *>(b.control)->colorValue());
            break;
        case Kind::Tag:
            ini.writeInteger(b.section, b.key, b.control->property("Tag").toInt());
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// Passwords

void TfrmConfig::loadPassword(const zk::ini::IniFile &ini, const QString &key, QLineEdit *field)
{
    // The key's name is handed to Secrets along with the value, here and again when sealing. A
    // value has to be opened under the name it was sealed with.
    const QString stored = ini.readString(kConfiguration, key);
    const std::optional<QString> clear = Secrets::reveal(stored, key);
    // A value sealed with another user's key cannot be shown; it is kept as it
    // is until the user types a new password.
    m_storedPasswords.insert(field, {stored, clear.value_or(QString())});
    field->setText(clear.value_or(QString()));
    if (const QString notice = Secrets::takeKeyNotice(); !notice.isEmpty())
        zk::ui::warning(this, notice);
}

// Seals the field's text under another name for use outside the settings file. If sealing fails
// the result is empty, so the clear text is never passed on.
QString TfrmConfig::storedPassword(QLineEdit *field, const QString &name) const
{
    return Secrets::protect(field->text(), name).value_or(QString());
}

bool TfrmConfig::savePassword(zk::ini::IniFile &ini, const QString &key, QLineEdit *field, QString *error)
{
    const QString clear = field->text();
    const auto it = m_storedPasswords.constFind(field);
    QString stored;
    // The stored value is kept when the text is unchanged and the value is already in the current
    // form. An unchanged empty field keeps it too: a value that could not be opened shows as
    // empty, and saving must not replace it with an empty password. An unchanged password in an
    // older form fails the test and is sealed again.
    if (it != m_storedPasswords.cend() && it->second == clear && (Secrets::isCurrent(it->first) || clear.isEmpty())) {
        stored = it->first; // unchanged: the same sealed bytes, no new nonce
    } else {
        const std::optional<QString> sealed = Secrets::protect(clear, key, error);
        if (!sealed)
            return false; // never fall back to clear text
        stored = *sealed;
    }
    ini.writeString(kConfiguration, key, stored);
    // The new pair is remembered, so another save from the same dialog compares with what was
    // written last and not with what was first loaded.
    m_storedPasswords.insert(field, {stored, clear});
    return true;
}

// ---------------------------------------------------------------------------
// Load

void TfrmConfig::loadPathMap(const zk::ini::IniFile &ini)
{
    // The entries go into the map shared by the whole program, not into this dialog.
    for (const auto &[prefix, folder] : ini.readSectionValues(kPathMap))
        zk::fs::pathMap().add(prefix, folder);
}

void TfrmConfig::loadTruTopsEnvironment()
{
    // Without the variable nothing is changed. Otherwise the converter's path is derived from the
    // drive, but only while the field is empty: a drive that becomes "/mnt/t/" gives
    // "/mnt/t/TRUMPF.NET/Applications/" and so on.
    const QString drive = qEnvironmentVariable("TOPS_DRIVE");
    if (drive.isEmpty())
        return;
    TCDrive->setText(localFolder(drive));
    if (TCConverter->text().isEmpty())
        TCConverter->setText(TCDrive->text() + QStringLiteral("TRUMPF.NET/Applications/ToPsCADConverter/Bin/tc_conv.exe"));
}

void TfrmConfig::loadWicamEnvironment()
{
    // Each variable fills its own field only when it is set. The program command and the archive
    // lists further down are built from these fields, so the drives have to be read first.
    const QString pnDrive = qEnvironmentVariable("PNDRIVE");
    if (!pnDrive.isEmpty())
        PNDrive->setText(localFolder(pnDrive));
    host().setBarVisible(QStringLiteral("Wicam"), !PNDrive->text().isEmpty());
    if (const QString v = qEnvironmentVariable("PNHOMEDRIVE"); !v.isEmpty())
        PnHomeDrive->setText(localFolder(v));
    if (const QString v = qEnvironmentVariable("ARDRIVE"); !v.isEmpty())
        ArDrive->setText(localFolder(v));
    if (const QString v = qEnvironmentVariable("PNHOMEPATH"); !v.isEmpty()) {
        PNHomeDir->setText(localFolder(v));
        // The folder is created when it is missing; an existing one is left as it is.
        QDir().mkpath(PNHomeDir->text());
    }
    // Puts the standard command into the field before the Wicam group is loaded. A PNBin in the
    // settings file then replaces it.
    if (!PNDrive->text().isEmpty())
        PNBin->setText(PNDrive->text() + QStringLiteral("u/pn/bin/pn.bat -s %FILE"));
    if (!ArDrive->text().isEmpty()) {
        // Both archive lists lie under the WiCAM drive, whatever ARDRIVE holds.
        for (const QString &rel : {QStringLiteral("u/pn/config/abasis/ABASDF"), QStringLiteral("u/ar/abasis/ABASDF")}) {
            QFile f(zk::fs::resolveCase(PNDrive->text() + rel));
            // An archive list that is missing or cannot be read is skipped, and the other one is
            // still used.
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QStringList lines = zk::text::decodeDetected(f.readAll()).split(QLatin1Char('\n'));
            // The first two lines are not entries. Empty lines between entries are kept so that
            // positions still follow the file, and only the empty piece after the last line break
            // is dropped. The lines h1, h2, A, an empty one and B, ending in a line break, give
            // the three items A, empty and B.
            for (int i = 2; i < lines.size(); ++i) {
                const QString line = lines.at(i).trimmed();
                if (!line.isEmpty() || i < lines.size() - 1)
                    PNArCombo->addItem(line);
            }
        }
    }
}

// Loads the ERP group and its password together. The flag set at the end allows writeSettings to
// save them; without it the empty controls would overwrite the values in the file.
void TfrmConfig::loadErpKeys(const zk::ini::IniFile &ini)
{
    loadGroup(ini, m_erp);
    loadPassword(ini, QStringLiteral("QuorPw"), QuorPW);
    m_erpLoaded = true;
}

// Starts the connector only when the link is switched on, a personnel number is entered, no window
// titled "Quorlink" exists and the program lies in the common folder. If one of these is not met
// it returns without a message. The window test keeps a second copy from being started.
void TfrmConfig::StartErpConnector()
{
    if (!cbQuorlink->isChecked() || QuorPersonalNr->text().isEmpty())
        return;
    if (host().windowExists(QStringLiteral("Quorlink")))
        return;
    const QString program = zk::fs::resolveCase(m_ctx.commonFolder + QStringLiteral("Quorlink.exe"));
    if (!QFileInfo::exists(program))
        return;
    host().startProgram(program, m_ctx.commonFolder);
}

void TfrmConfig::loadSkinFile()
{
    // The two lists run in parallel with the entries of cbSkins: the same index gives the display
    // name and the section of the skin. ApplySkinName relies on this, so they have to be filled
    // together and never sorted on their own.
    ASkinNameList.clear();
    AResNameList.clear();
    cbSkins->clear();
    const QString path = zk::fs::resolveCase(m_ctx.commonFolder + QStringLiteral("Zalkor.skinres"));
    if (!QFileInfo::exists(path)) {
        // The disabled box is also the sign for the other methods that there are no skins:
        // ApplySkinName then loads nothing, and saveGroup writes back the index read from the
        // file.
        cbSkins->setEnabled(false);
        return;
    }
    zk::ini::IniFile skins(path);
    for (const QString &res : skins.readSections()) {
        if (res.isEmpty())
            continue;
        // A skin without a name of its own is listed under its section name.
        ASkinNameList << skins.readString(res, QStringLiteral("Name"), res);
        AResNameList << res;
    }
    cbSkins->addItems(ASkinNameList);
    // Filling an empty combo box selects its first entry. This takes the selection back, so that
    // no skin counts as chosen before the settings are read.
    cbSkins->setCurrentIndex(-1);
    cbSkins->setEnabled(true);
}

void TfrmConfig::FormCreate()
{
    // Marks the changes that follow as coming from the load and not from the user. It is cleared
    // before the connection is started.
    m_loading = true;
    BusyGuard busy; // cleared when the load ends, also by an exception
    DLLDwgView = CheckDLLDwgView();
    // The skin list must be complete before the general group is loaded, because a SkinItem beyond
    // the number of entries would be dropped to -1.
    loadSkinFile();
    CadEditorVersion = GetActiveCadEditor();
    setWindowTitle(QStringLiteral("Programm Einstellungen  \"%1\"").arg(m_ctx.settingsIniFile));
    setActivePage(0);

    std::unique_ptr<zk::ini::IniFile> ini = openSettings();
    if (!ini->errorString().isEmpty() && QFileInfo::exists(settingsFilePath()))
        // The defaults are used for this run; the unread file is never overwritten.
        zk::ui::error(nullptr, QStringLiteral("Die Einstellungsdatei %1 konnte nicht gelesen werden.\n%2")
                                   .arg(QDir::toNativeSeparators(settingsFilePath()), ini->errorString()));
    // The path prefixes are registered before the first folder value is read and converted.
    loadPathMap(*ini);
    // This changes the INI object only. It reaches the file with the write-back near the end of
    // this method.
    ini->writeString(kConfiguration, QStringLiteral("Built"), m_ctx.buildNumber);

    QDir().mkpath(m_ctx.userFolder + QStringLiteral("DB"));
    QDir().mkpath(m_ctx.userFolder + QStringLiteral("Reports"));
    loadGroup(*ini, m_general);
    // The index is also kept as read, because the combo box cannot hold it while the skin file is
    // missing.
    m_loadedSkinItem = ini->readInteger(kConfiguration, QStringLiteral("SkinItem"), -1);
    loadPassword(*ini, QStringLiteral("Userpasswort"), edNXUserPassword);
    // The font folder has an empty default in the bindings and is filled in here, so a value
    // cleared by the user also returns to the program's own folder at the next start.
    if (AutoCADSHX->text().isEmpty())
        AutoCADSHX->setText(m_ctx.programFolder + QStringLiteral("Fonts/"));
    setRadioChecked(cbDBServer, !cbDBLocal->isChecked());
    // This only makes the menu item visible; with the option off, its state is left as the host
    // has it.
    if (DwgView2002->isChecked())
        host().setItemVisible(QStringLiteral("ZeichnungImportieren1"), true);
    // The look is applied once the general group is loaded, since it is put together from several
    // of its controls. A selected skin also switches the bar style to 5.
    ApplySkinName(cbSkins->currentText());
    cbScrollbarsChange();
    cbBarStyleChange();

    // The values from the environment are set before the groups are loaded, so that a key in the
    // settings file wins over them.
    loadTruTopsEnvironment();
    loadGroup(*ini, m_truTops);
    loadGroup(*ini, m_boost);
    fillMachineList(*ini, QStringLiteral("TCMasch"), TCMaschList);
    loadWicamEnvironment();
    loadGroup(*ini, m_wicam);
    loadGroup(*ini, m_serial);
    // The loaded switches decide which of the serial fields can be edited and what the notice
    // says, so both are brought up to date here.
    NCEinlesenClick();
    updateSerialNotice();

    loadExtList(*ini);
    applyModuleSwitches();

    loadGroup(*ini, m_inventor);
    INV_AddInClick();
    fillMachineList(*ini, QStringLiteral("PrgMasch"), PrgList);
    // With the module off, the ERP controls stay unfilled and m_erpLoaded stays false, which the
    // password steps below and writeSettings depend on.
    if (cbQuorERPModul->isChecked()) {
        loadErpKeys(*ini);
        StartErpConnector();
    }

    // Old clear-text passwords are sealed by this first write-back, the ERP
    // one too while its module is off (its value stays the same password).
    if (!m_erpLoaded) {
        const QString key = QStringLiteral("QuorPw");
        const QString stored = ini->readString(kConfiguration, key);
        // An empty value or one already in the current form needs no work. If opening or sealing
        // fails, the old value stays in the INI object unchanged.
        if (!stored.isEmpty() && !Secrets::isCurrent(stored)) {
            const std::optional<QString> clear = Secrets::reveal(stored, key);
            if (const std::optional<QString> sealed = clear ? Secrets::protect(*clear, key) : std::nullopt)
                ini->writeString(kConfiguration, key, *sealed);
        }
    }
    for (const auto &[key, field] : {std::pair{QStringLiteral("Userpasswort"), edNXUserPassword},
                                     std::pair{QStringLiteral("QuorPw"), QuorPW}}) {
        // Without a loaded ERP group this field holds nothing of the stored password. That case
        // has been dealt with above, directly on the stored value.
        if (field == QuorPW && !m_erpLoaded)
            continue;
        const auto [stored, clear] = m_storedPasswords.value(field);
        // A value that could not be opened stays as it is; one in clear or in the
        // older sealed form is sealed anew.
        if (!stored.isEmpty() && !Secrets::isCurrent(stored) && (!clear.isEmpty() || !Secrets::isProtected(stored))) {
            QString error;
            if (!savePassword(*ini, key, field, &error))
                qWarning("Zalkor: a clear-text password stays unsealed: %s", qPrintable(error));
        }
    }
    // A file that cannot be written does not stop the start; the loaded values are used and the
    // failure is only logged.
    if (!saveSettings(*ini, nullptr))
        qWarning("Zalkor: the settings file %s could not be written back: %s", qPrintable(settingsFilePath()),
                 qPrintable(ini->errorString()));
    ini.reset();

    rbUseAutoVue->setEnabled(true);
    cbDBLocalClick();
    m_loading = false;
    // The connection comes last, when all controls hold their values. The busy guard lives to the
    // end of this method, so IsBusy is still set while the connection starts.
    try {
        host().startConnection();
    } catch (...) {
        // The data module reports its own failures; start-up goes on.
    }
}

// ---------------------------------------------------------------------------
// Save

bool TfrmConfig::writeSettings()
{
    // The file is read again and the controls are laid over it, so the save starts from the file's
    // present content and not from the state at load. Everything is collected in memory first.
    std::unique_ptr<zk::ini::IniFile> ini = openSettings();
    saveGroup(*ini, m_general);
    saveGroup(*ini, m_truTops);
    saveGroup(*ini, m_boost);
    saveGroup(*ini, m_wicam);
    saveGroup(*ini, m_serial);
    saveGroup(*ini, m_inventor);
    ini->writeBool(kConfiguration, QStringLiteral("QuorModul"), cbQuorERPModul->isChecked());
    // ERP keys that were never shown (module off at load) stay as the file has them.
    if (m_erpLoaded)
        saveGroup(*ini, m_erp);
    QString error;
    // Passwords come before the save. If one cannot be sealed the method returns without writing,
    // and the settings file keeps its old content as a whole, not just the old password. The ERP
    // password is only touched when it was loaded.
    if (!savePassword(*ini, QStringLiteral("Userpasswort"), edNXUserPassword, &error)
        || (m_erpLoaded && !savePassword(*ini, QStringLiteral("QuorPw"), QuorPW, &error))) {
        zk::ui::error(this, QStringLiteral("Die Einstellungen wurden nicht gespeichert: %1").arg(error));
        return false;
    }
    writeExtList(*ini);
    return saveSettings(*ini, this);
}

void TfrmConfig::copyToAppData() const
{
    // The standard user folder is what the Windows program calls
    // "APPDATA\Zalkor\"; a settings file kept elsewhere is copied there.
    const QString appData = AddPathDelimiter(zk::fs::userFolder());
    // When both folders are the same, the file is already in place. Cleaning the paths removes
    // differences such as a final slash, and upper and lower case count as equal.
    if (QDir::cleanPath(appData).compare(QDir::cleanPath(m_ctx.userFolder), Qt::CaseInsensitive) == 0)
        return;
    QFile source(settingsFilePath());
    if (!source.open(QIODevice::ReadOnly))
        return;
    // The copy is written to a temporary file and takes the target's name only on commit, so an
    // interrupted copy leaves the former file intact.
    QSaveFile target(appData + m_ctx.settingsIniFile);
    if (!target.open(QIODevice::WriteOnly))
        return; // a missing folder there is no error
    target.write(source.readAll());
    target.commit();
}

bool TfrmConfig::WriteRegistrySettings(QString *error)
{
    // The native format means the registry on Windows and a settings file in the user's
    // configuration folder on Linux. The values are a copy of the dialog's controls.
    QSettings reg(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Ostrand"), QStringLiteral("Zalkor"));
    reg.setValue(QStringLiteral("User"), edDBUser->text());
    reg.setValue(QStringLiteral("UserName"), edUserName->text());
    reg.setValue(QStringLiteral("Installdir"), m_ctx.userFolder);
    reg.setValue(QStringLiteral("DBPfad"), beDBPfad->text());
    // Stored as a number: 1 for the server and 0 for the local database.
    reg.setValue(QStringLiteral("NXConnection"), cbDBServer->isChecked() ? 1 : 0);
    reg.setValue(QStringLiteral("NXProtocol"), rbServerProtokoll->itemIndex());
    reg.setValue(QStringLiteral("NXServer"), cbNXDBServerName->currentText());
    reg.setValue(QStringLiteral("NXAlias"), cbNXDBAlias->currentText());
    reg.setValue(QStringLiteral("NXBackupAlias"), cbNXDBBackupAlias->currentText());
    reg.setValue(QStringLiteral("HeardBeat"), spNXServerTimeout->value());
    reg.setValue(QStringLiteral("SQLTimOut"), spNXSQLTimeout->value());
    reg.setValue(QStringLiteral("LoginName"), edNXUserlogin->text());
    // The password is sealed under the name "LoginPass" and not copied from the settings file,
    // where it is sealed as "Userpasswort". The two stored values therefore differ for the same
    // password.
    reg.setValue(QStringLiteral("LoginPass"), storedPassword(edNXUserPassword, QStringLiteral("LoginPass")));
    // Values are written with a delay, so the status is only meaningful after this call.
    reg.sync();
    if (reg.status() != QSettings::NoError) {
        if (error)
            *error = QStringLiteral("Die Registrierungsdaten %1 konnten nicht geschrieben werden.")
                         .arg(QDir::toNativeSeparators(reg.fileName()));
        return false;
    }
    return true;
}

// The settings file decides the outcome: if it cannot be written, the dialog stays open with all
// entries and none of the later steps run. The copy reads that file and so must follow it. A
// failure with the registry is only reported, and the dialog closes all the same.
void TfrmConfig::OkBtnClick()
{
    ApplyPendingChanges();
    if (!writeSettings())
        return;
    copyToAppData();
    // Clearing the flag makes sure that the program window is released only once.
    if (ProgFormLoad) {
        host().releaseProgramWindow();
        ProgFormLoad = false;
    }
    QString error;
    if (!WriteRegistrySettings(&error))
        zk::ui::error(this, error);
    accept();
}

// ---------------------------------------------------------------------------
// Cancel: everything the dialog changed in its controls goes back

void TfrmConfig::snapshot()
{
    // Stores one value per control, under the control's pointer. restoreSnapshot tests the classes
    // in the same order and expects the same kind of value, for example a text for an editable
    // combo box and an index for a fixed one. A control type added to one method has to be added
    // to the other.
    m_snapshot.clear();
    const auto widgets = findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (auto *cb = qobject_cast<ColorBox *>(w))
            m_snapshot.insert(cb, cb->colorValue());
        else if (auto *c = qobject_cast<QComboBox *>(w))
            m_snapshot.insert(c, c->isEditable() ? QVariant(c->currentText()) : QVariant(c->currentIndex()));
        else if (auto *s = qobject_cast<QSpinBox *>(w))
            m_snapshot.insert(s, s->value());
        else if (auto *b = qobject_cast<QCheckBox *>(w))
            m_snapshot.insert(b, b->isChecked());
        else if (auto *r = qobject_cast<QRadioButton *>(w))
            m_snapshot.insert(r, r->isChecked());
        else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            // Editable combo boxes and spin boxes contain a line edit of their own. It is skipped
            // because restoring the outer control sets it as well.
            if (!qobject_cast<QComboBox *>(e->parentWidget()) && !qobject_cast<QAbstractSpinBox *>(e->parentWidget()))
                m_snapshot.insert(e, e->text());
        }
    }
    m_snapshot.insert(PNArCombo, PNArCombo->currentText());
    // The dialog itself serves as the key for values that are no plain control content.
    // restoreSnapshot reads them by position: 0 is the tag, 1 the skin name, 2 and 3 the selected
    // rows of the two machine lists.
    m_snapshot.insert(this, QVariantList{PNArCombo->property("Tag"), m_skinName, TCMaschList->currentRow(),
                                         PrgList->currentRow()});
    m_extChecksSnapshot.clear();
    // The check marks are kept by the entry's text and not by its row, so they still find their
    // entry when the list has changed its order or length.
    for (int i = 0; i < PrgExtBox->count(); ++i)
        m_extChecksSnapshot.insert(PrgExtBox->item(i)->text(), PrgExtBox->item(i)->checkState() == Qt::Checked);
    m_snapshotFlags[0] = CNCChange;
    m_snapshotFlags[1] = ExtChange;
}

void TfrmConfig::restoreSnapshot()
{
    // Nothing was recorded because the dialog was never shown, so there is nothing to take back.
    if (m_snapshot.isEmpty())
        return;
    // Marks the restored values as not coming from the user, as during the load.
    m_loading = true;
    // Radio buttons first off, then on, so groups end as they were.
    for (auto it = m_snapshot.cbegin(); it != m_snapshot.cend(); ++it)
        if (auto *r = qobject_cast<QRadioButton *>(it.key()); r && !it.value().toBool())
            setRadioChecked(r, false);
    for (auto it = m_snapshot.cbegin(); it != m_snapshot.cend(); ++it) {
        QObject *o = it.key();
        const QVariant &v = it.value();
        if (auto *cb = qobject_cast<ColorBox *>(o))
            cb->setColorValue(v.toInt());
        else if (auto *c = qobject_cast<QComboBox *>(o))
            c->isEditable() ? c->setEditText(v.toString()) : c->setCurrentIndex(v.toInt());
        else if (auto *s = qobject_cast<QSpinBox *>(o))
            s->setValue(v.toInt());
        else if (auto *b = qobject_cast<QCheckBox *>(o))
            b->setChecked(v.toBool());
        else if (auto *r = qobject_cast<QRadioButton *>(o)) {
            if (v.toBool())
                setRadioChecked(r, true);
        } else if (auto *e = qobject_cast<QLineEdit *>(o))
            e->setText(v.toString());
    }
    const QVariantList extra = m_snapshot.value(this).toList();
    PNArCombo->setProperty("Tag", extra.value(0));
    for (int i = 0; i < PrgExtBox->count(); ++i) {
        // An entry that was added after the snapshot has no stored mark and keeps its present one.
        const auto it = m_extChecksSnapshot.constFind(PrgExtBox->item(i)->text());
        if (it != m_extChecksSnapshot.cend())
            PrgExtBox->item(i)->setCheckState(*it ? Qt::Checked : Qt::Unchecked);
    }
    // The list may have become shorter since the snapshot; a row beyond its end is not selected.
    if (extra.value(2).toInt() < TCMaschList->count())
        TCMaschList->setCurrentRow(extra.value(2).toInt());
    if (extra.value(3).toInt() < PrgList->count())
        PrgList->setCurrentRow(extra.value(3).toInt());
    CNCChange = m_snapshotFlags[0];
    ExtChange = m_snapshotFlags[1];
    m_loading = false;

    // The main window follows the restored switches and look again.
    applyModuleSwitches();
    // The controls are back, but what depends on them is not: enabled fields, the serial notice
    // and the look of the main window are worked out again from the restored values.
    INV_AddInClick();
    const QString skin = extra.value(1).toString();
    // Bar style 5 is the skin style. Applying the skin by name loads its style sheet again, which
    // the snapshot does not contain. For every other style, cbBarStyleChange drops the skin.
    if (cbBarStyle->currentIndex() == 5 && !skin.isEmpty())
        ApplySkinName(skin);
    else
        cbBarStyleChange();
    cbScrollbarsChange();
    cbDBLocalClick();
    NCEinlesenClick();
    updateSerialNotice();
}

void TfrmConfig::showEvent(QShowEvent *event)
{
    // Spontaneous events come from the window system, for instance when a minimised window is
    // restored. Taking a snapshot then would record half-finished edits as the state to go back
    // to.
    if (!event->spontaneous())
        snapshot();
    QDialog::showEvent(event);
}

// Cancel, Escape and closing the window all arrive here. The controls are restored before the
// dialog closes, since it can be shown again and other code can read its controls.
void TfrmConfig::reject()
{
    restoreSnapshot();
    QDialog::reject();
}

// ---------------------------------------------------------------------------
// Module switches, look and skins

void TfrmConfig::applyModuleSwitches()
{
    // Passes the state of every module switch to the host, both on and off, so it can be called
    // repeatedly and always ends in the same state. The Inventor switch controls two bars.
    ConfigHost &h = host();
    h.setItemVisible(QStringLiteral("ProgrammMenu"), cbNCPrgModul->isChecked());
    h.setBarVisible(QStringLiteral("Inventor"), cbInventorModul->isChecked());
    h.setBarVisible(QStringLiteral("INV_Inventor"), cbInventorModul->isChecked());
    h.setBarVisible(QStringLiteral("Solidworks"), cbSolidworksModul->isChecked());
    h.setBarVisible(QStringLiteral("Solid Edge"), cbSolidEdgeModul->isChecked());
    h.setBarVisible(QStringLiteral("Trumpf Boost"), cbTCBoostModul->isChecked());
    h.setBarVisible(QStringLiteral("Trumpf TruTops"), cbTruTops->isChecked());
    h.setBarVisible(QStringLiteral("Wicam"), cbWicam->isChecked());
    h.setBarVisible(QStringLiteral("QuorCOM"), cbQuorERPModul->isChecked());
}

bool TfrmConfig::CheckDLLDwgView()
{
    // Drawings are shown by the program's own DXF engine, which is always there.
    return true;
}

int TfrmConfig::GetActiveCadEditor()
{
    // No CAD editor control is registered on this platform.
    return 10;
}

LookSettings TfrmConfig::currentLook() const
{
    LookSettings look;
    look.barStyle = cbBarStyle->currentIndex();
    look.largeIcons = cbLargeIcons->isChecked();
    look.nativeStyle = cbNativeStyle->isChecked();
    look.scrollBars = cbScrollbars->currentIndex();
    // The skin fields are filled only for bar style 5 with a skin chosen; otherwise they keep the
    // defaults of LookSettings.
    if (look.barStyle == 5 && !m_skinName.isEmpty()) {
        look.skinName = m_skinName;
        look.skinStyleSheet = m_skinStyleSheet;
        look.skinBaseStyle = m_skinBaseStyle;
    }
    return look;
}

void TfrmConfig::cbBarStyleChange()
{
    // Leaving the skin style forgets the skin completely, so that a later return to style 5 does
    // not bring back an old style sheet. The host then gets the whole look, not just the change.
    if (cbBarStyle->currentIndex() != 5) {
        cbSkins->setCurrentIndex(-1);
        m_skinName.clear();
        m_skinStyleSheet.clear();
        m_skinBaseStyle.clear();
    }
    host().applyLook(currentLook());
}

void TfrmConfig::cbScrollbarsChange()
{
    host().applyLook(currentLook());
}

void TfrmConfig::ApplySkinName(const QString &name)
{
    if (!cbSkins->isEnabled() || name == QLatin1String("UserSkin")) {
        cbSkins->setCurrentIndex(-1); // shows "Zalkor Stil"
        return;
    }
    m_skinName = name;
    cbSkins->setCurrentIndex(cbSkins->findText(name));
    // The position in the combo box is also the position in AResNameList. A name that is not
    // listed gives -1 and ends here, before the skin file is opened.
    const int index = cbSkins->currentIndex();
    if (index < 0 || index >= AResNameList.size())
        return;
    const QString skinFile = zk::fs::resolveCase(m_ctx.commonFolder + QStringLiteral("Zalkor.skinres"));
    zk::ini::IniFile skins(skinFile);
    const QString res = AResNameList.at(index);
    const QString sheetName = skins.readString(res, QStringLiteral("StyleSheet"));
    if (sheetName.isEmpty())
        return;
    // The style sheet is looked for in the folder of the skin file, in any case of its name.
    QFile sheet(zk::fs::resolveCase(QFileInfo(skinFile).absolutePath() + QLatin1Char('/') + sheetName));
    if (!sheet.open(QIODevice::ReadOnly))
        return;
    m_skinStyleSheet = QString::fromUtf8(sheet.readAll());
    // A skin that names no base style is drawn on Fusion.
    m_skinBaseStyle = skins.readString(res, QStringLiteral("Style"), QStringLiteral("Fusion"));
    cbNativeStyle->setChecked(false);
    // The style is set to 5 before cbBarStyleChange is called, because with any other index that
    // method would clear the skin just loaded. The native style is switched off for the same look.
    cbBarStyle->setCurrentIndex(5);
    cbBarStyleChange();
}

// ---------------------------------------------------------------------------
// Serial port

QStringList TfrmConfig::unsupportedSerialOptions() const
{
    QStringList out;
    // The tests go by position in the lists, so index 0 of DataBits must stay the entry for 4 data
    // bits, and likewise for the other three. Reordering those lists means changing the numbers
    // here.
    if (DataBits->currentIndex() == 0)
        out << QStringLiteral("4 Datenbits");
    if (StopBits->currentIndex() == 1)
        out << QStringLiteral("1,5 Stoppbits");
    if (RTSInput->currentIndex() == 3)
        out << QStringLiteral("RTS Toggle");
    if (DTRInput->currentIndex() == 2)
        out << QStringLiteral("DTR Handshake");
    if (DSRSensitivity->isChecked())
        out << QStringLiteral("DSR Sensitivity");
    if (OutDSRFlow->isChecked())
        out << QStringLiteral("DSR Ausgangsflusskontrolle");
    if (TxContinueOnXoff->isChecked())
        out << QStringLiteral("Continue on Xoff");
    // Both directions on or both off can be used. Only a difference between the two is reported.
    if (XonXoffIn->isChecked() != XonXoffOut->isChecked())
        out << QStringLiteral("XonXoff nur in eine Richtung");
    return out;
}

void TfrmConfig::updateSerialNotice()
{
    QString text = QStringLiteral(
        "Hinweis: 4 Datenbits, 1,5 Stoppbits, DSR Sensitivity, DSR Ausgangsflusskontrolle, Continue on Xoff, "
        "RTS Toggle, DTR Handshake und XonXoff in nur einer Richtung gibt es nur unter Windows. Diese Werte "
        "bleiben in den Einstellungen gespeichert, werden bei der Übertragung auf diesem System aber nicht verwendet.");
    const QStringList chosen = unsupportedSerialOptions();
    // The options chosen are added in red to the general text. With 1.5 stop bits and XonXoff in
    // one direction, the list reads "1,5 Stoppbits, XonXoff nur in eine Richtung". It is escaped
    // because the label shows it as HTML.
    if (!chosen.isEmpty())
        text += QStringLiteral("<br><font color=\"#b00000\"><b>Gewählt, hier nicht verwendbar: %1</b></font>")
                    .arg(chosen.join(QStringLiteral(", ")).toHtmlEscaped());
    lbSerialNotice->setText(text);
}

void TfrmConfig::NCEinlesenClick()
{
    // Three independent switches each unlock their own fields: the folder, the program and the
    // port settings. All are set in one go, so the load and the restore need only this call.
    // Locked fields keep their values and are still saved.
    CNCPfad->setEnabled(NCEinlesen->isChecked());
    CNCPrg->setEnabled(NCProg->isChecked());
    const bool port = NCPort->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(ComPort), static_cast<QWidget *>(Baudrate), static_cast<QWidget *>(StopBits),
                       static_cast<QWidget *>(DataBits), static_cast<QWidget *>(Parity), static_cast<QWidget *>(RTSInput),
                       static_cast<QWidget *>(DTRInput)})
        w->setEnabled(port);
}
