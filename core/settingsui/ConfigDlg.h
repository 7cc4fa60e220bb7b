#pragma once

#include "core/settingsui/ConfigHost.h"
#include "core/settings/ExtPrg.h"
#include "core/settings/HelperSettings.h"
#include "core/settings/SettingsStore.h"

#include <QDialog>
#include <QPointer>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class ColorBox;
class RadioGroup;
class ReorderList;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTableView;

// Which settings store the dialog shows and whom it tells about changes. The
// main window fills it; tests and a first start leave most of it empty but
// always name a host.
struct ConfigContext
{
    QString userFolder;                         // with trailing "/"; default zk::fs::userFolder()
    QString commonFolder;                       // default zk::fs::commonFolder()
    QString settingsIniFile = QStringLiteral("Zalkor.ini");
    QString programFolder;                      // default: the executable's folder
    QString buildNumber;                        // written as "Built"
    ConfigHost *host = nullptr;                 // required; StandaloneConfigHost without a main window
    // The store to show; nullptr: the host's (ConfigHost::settingsStore()), or
    // else one of the dialog's own on the folders above.
    SettingsStore *store = nullptr;
};

// The settings dialog "Programm Einstellungen": a view of the settings store.
// Its controls show a copy of the store's Settings value; OK hands the edited
// copy back (writeSettings(values)), Cancel puts every control back. The rest
// of the program reads the store's value, never these controls. When created
// it finishes the store's load (first write-back) and opens the connection.
class TfrmConfig : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmConfig(const ConfigContext &context, QWidget *parent = nullptr);
    ~TfrmConfig() override;

    // --- store -----------------------------------------------------------
    QString settingsFilePath() const;
    const ConfigContext &context() const { return m_ctx; }
    ConfigHost &host() const;
    SettingsStore &store() const { return *m_store; }

    // The store's value with what the controls show now.
    Settings editedSettings() const;
    // Shows a value in the controls.
    void showSettings(const Settings &values);

    // Hands the values to the store (OK without closing); false when the file
    // could not be written (the reason went to the user through zk::ui).
    bool writeSettings(const Settings &values);
    bool writeSettings() { return writeSettings(editedSettings()); }
    // The registry copy: thirteen values under "Ostrand"/"Zalkor".
    bool WriteRegistrySettings(QString *error = nullptr);

    // The serial options chosen that this system cannot use (German names).
    QStringList unsupportedSerialOptions() const;

    // --- external-program table -----------------------------------------
    // The page's copy of the store's entries, one per item of PrgExtBox; the
    // rest of the program reads Settings::extPrograms.
    QList<PExtList> ExtPrg;
    QList<QIcon> SmallImageList;
    // Index of the extension in PrgExtBox (case-insensitive), -1 when absent.
    int extIndex(const QString &extension) const;
    // The entry of an extension, nullptr when it has none.
    const PExtList *extEntry(const QString &extension) const;
    bool extActive(const QString &extension) const;
    // Takes the store's entries for the list shown: icons, the template
    // drop-downs and the Inventor viewer rule follow them.
    void ReadExtArray();
    bool CheckIntern(const QString &extension) const;
    bool CheckInternExt(const QString &extension) const;
    bool ExtCanExport(const QString &extension) const;
    int ExtInIconList(const QString &extension) const;
    void ExtractPrgIcon(const QString &commandLine);
    void ApplyPendingChanges();
    QList<QIcon> PrgIconList;

    // --- skins and look ---------------------------------------------------
    QString SkinName() const { return m_skinName; }
    void ApplySkinName(const QString &name);
    // The skin gallery of the main window: the skins of Zalkor.skinres, the
    // one shown (-1 none), and a choice made there (applied and stored at once).
    QStringList skinNames() const { return ASkinNameList; }
    int currentSkin() const;
    void chooseSkin(int index);
    QStringList ASkinNameList;
    QStringList AResNameList;
    LookSettings currentLook() const;
    bool DLLDwgView = true;
    static bool CheckDLLDwgView();
    static int GetActiveCadEditor();

    // --- page handlers (also called by tests and other Parts) -------------
    void cbBarStyleChange();
    void cbScrollbarsChange();
    void cbDBLocalClick();
    void NCEinlesenClick();
    void applyModuleSwitches();
    void setActivePage(int index);
    void PrgExtBoxClick();
    void btnExtUebernehmenClick();
    void PrgExtBoxDelete();
    void PrgExtBoxMoved(int from, int to);
    void BtnFindExtClick();
    void btnDefaultValueClick();
    void chooseTemplates(const QStringList &files);
    void PrgListClick();
    void UebernehmenClick();
    void PrgListDelete();
    void PrgListMoved(int from, int to);
    void TCMaschListClick();
    void BtnTCMaschClick();
    void TCMaschListDelete();
    void PNArComboChange();
    void INV_AddInClick();
    void INV_ExportDWGFileNameExit();
    void TCBoostParts_PExtRightButtonClick();
    void btnServerScanClick();
    void btnScanAliasClick();
    void fillActiveMaskPage();
    void clearHistory(ConfigHost::History which);
    // Scan Alias is offered in server mode with a server name, and not while
    // a scan of it is under way.
    void updateScanAliasButton();

    bool CNCChange = false;
    bool ExtChange = false;
    bool ProgFormLoad = false;
    int CadEditorVersion = 10;

    // --- controls: navigation ---------------------------------------------
    QListWidget *ListBoxSection;
    QLabel *SectionCaption;
    QStackedWidget *cxPageControl;
    QPushButton *Okbtn;
    QPushButton *Cancelbtn;

    // page "Allgemein"
    QLineEdit *ZKMaskenPfad, *AutoCADSHX, *ReportsPfad;
    QLineEdit *DWGLesen, *DWGSchreiben, *DWFSchreiben;
    QComboBox *cbBarStyle, *cbScrollbars, *cbSkins;
    QCheckBox *cbLargeIcons, *cbNativeStyle, *cbFeldHervorheben;
    ColorBox *cbFeldColor, *cbGridEvenColor, *cbFocusColor;
    QCheckBox *cbNCPrgModul, *cbDNCModul, *cbSolidworksModul, *cbInventorModul, *cbSolidEdgeModul,
        *cbTCBoostModul, *cbQuorERPModul, *cbTruTops, *cbWicam;
    QCheckBox *DwgView2002, *cbUseMakroOption, *cbDBPartialLoad, *cbDWGPreviewBlack,
        *cbPreviewOnEditDisabled, *cbShowCheckBoxes, *cbAutoComplete, *FastDWG, *cbSQLNew;
    QSpinBox *speInfoInterval, *speAutoCompleteLines, *speChatLineCount;
    RadioGroup *rgTreelist;

    // page "Datenbank"
    QLineEdit *edDBUser, *beDBPfad;
    QRadioButton *cbDBLocal, *cbDBServer;
    RadioGroup *rbServerProtokoll;
    QComboBox *cbNXDBServerName, *cbNXDBAlias, *cbNXDBBackupAlias;
    QSpinBox *spNXServerTimeout, *spNXSQLTimeout, *spNXScanTimeout;
    QLineEdit *edNXUserlogin, *edNXUserPassword;
    QLabel *lbNXUserlogin, *lbNXUserPassword, *lbProtokoll, *lbNXDBServerName, *lbNXDBAlias,
        *lbNXDBBackupAlias;
    QPushButton *btnServerScan, *btnScanAlias;

    // page "Persönliche Daten"
    QLineEdit *edUserName, *edUsernameKurz, *edUserPosition, *edUserEmail, *edUserTelefon, *edUserFAX;
    QCheckBox *cbSaveSearch;
    QTableView *cxGridZKConfig, *cxGridZKChat, *cxGridZKSQL;
    QPushButton *btnSuchhistorie, *btnChatverlauf;

    // page "Externe Programme"
    ReorderList *PrgExtBox;
    QLineEdit *PrgExt;
    QLabel *PrgExtDesc, *PrgIco;
    QLineEdit *CADExt;
    QTabWidget *PrgPages;
    QLineEdit *edPrgFilename, *edPrgTemplates, *edPrgFilePath;
    QRadioButton *rbUseIntern, *rbUseAutoVue, *rbNoViewer, *rbNothing, *rbUseShellView, *rbAsciiFormat;
    QButtonGroup *ViewerGroup;
    QCheckBox *UseShell, *PrgChangeWin, *PrgClose, *PrgOpenOnes, *PrgDragDrop, *PrgZoomExt,
        *PrgAlwaysOn, *PrgZKMinimize;
    QComboBox *PrgShow;
    QLineEdit *PrgDDEService, *PrgDDETopic, *PrgDDETitel, *PrgDDEItem, *PrgDDEOpen, *PrgDDENew,
        *PrgDDEQuit, *PrgDDEInsert, *PrgDDESave, *PrgDDEPrint, *PrgDDEUtil;
    QCheckBox *PrgDDEReturn, *PrgDDEEsc;
    QSpinBox *PrgDDEWait;
    QPushButton *btnExtUebernehmen, *BtnFindExt, *btnDefaultValue;

    // page "AutoVue"
    QLineEdit *AutoVueFilename;

    // page "NC Programme"
    ReorderList *PrgList;
    QLineEdit *CNCEdit, *NCPrg, *NCStartDir, *NCVorlage, *NCPrgExt, *NCERPExt, *NCLstExt, *NCProgPfad;
    QCheckBox *NCAutoPfad, *cbNCCopyCad, *cbNCWarning;
    QComboBox *PrgShowStart;
    QLineEdit *NCDDEService, *NCDDETopic, *NCDDETitel, *NCDDEItem, *NCDDEOpen, *NCDDEInsert, *NCDDENew;
    QCheckBox *NCDDEReturn, *NCDDEESC;
    QPushButton *Uebernehmen;
    QSpinBox *PrgdiaInterval;

    // page "TruTops"
    QLineEdit *TCDrive, *TCConverter;
    QComboBox *TCExt;
    QLineEdit *TCLayer, *TCParam, *TCLog, *TCAnzahl, *TCMaterialDB, *TCMaterialField;
    QCheckBox *cbTCMachData, *cbTCMatKurz, *cbTCLaengeBreite;
    ReorderList *TCMaschList;
    QLineEdit *TCMasch;
    QComboBox *TCTyp;
    QLineEdit *TCControl, *TCMaschname, *TCControlName, *TCMachineType, *TCGeoDir, *TCGmtDir, *TCJobDir,
        *TCLCCDir;
    QPushButton *BtnTCMasch;

    // page "Boost"
    QLineEdit *TCBoostPartsImportPath, *TCBoostPartsImportName, *TCBoostPartsServerPath, *TCBoostSQLServer,
        *TCBoostSQLDataBase, *TCBoostSQLUser, *TCBoostSQLPassword;
    QCheckBox *TCBoost_UseDatabase, *TCBoostParts_CheckMaterial, *TCBoostParts_CadFileUNC,
        *TCBoostParts_isAutoRemoveable;
    QLineEdit *TCBoostParts_PartNoExt, *TCBoostParts_DrawingNo, *TCBoostParts_Description,
        *TCBoostParts_Material, *TCBoostParts_CustomerName, *TCBoostParts_CustomerNo, *TCBoostParts_Note,
        *TCBoostParts_Version, *TCBoostParts_PExt, *TCBoostParts_BendToolList, *TCBoostOrderImportPath,
        *TCBoostOrderImportName, *TCBoostOrderHArtikel, *TCBoostOrderNo;

    // page "Wicam"
    QLineEdit *PNDrive, *PnHomeDrive, *ArDrive, *PNHomeDir;
    QComboBox *PNArCombo, *PNExt, *PNPart_Menu;
    QLineEdit *PNLayer, *PNInputFormat, *PNAnzahl, *PNHArtikel, *PNMaterialDB, *PNBin;
    QLabel *ArLabel;

    // page "CNC Steuerung"
    QRadioButton *NCEinlesen, *NCProg, *NCPort;
    QLineEdit *CNCPfad, *CNCPrg;
    QComboBox *ComPort, *Baudrate, *StopBits, *DataBits, *Parity, *RTSInput, *DTRInput;
    // The device the chosen "COM n" stands for on this system.
    QLineEdit *ComDevice;
    QCheckBox *DSRSensitivity, *OutCTSFlow, *OutDSRFlow, *TxContinueOnXoff, *XonXoffIn, *XonXoffOut,
        *CTSState, *DSRState, *RLSDState;
    QLabel *lbSerialNotice;

    // page "Inventor"
    QLineEdit *INV_KeyField;
    QCheckBox *INV_KeyIsInt;
    QLineEdit *IPTField, *IAMField;
    QCheckBox *INV_fillAttrib, *INV_Op1, *INV_Op1_Gewicht, *INV_Op1_LBF, *INV_Op2, *INV_Op2_Gewicht,
        *INV_Op2_LBF, *INV_Op2_Unfold, *INV_Op3, *INV_Op4, *INV_Op5, *INV_Op7, *INV_Op8, *INV_Op9;
    QCheckBox *INV_ExportDWF, *INV_ExportPDF, *INV_ExportJPG, *INV_ExportGif, *INV_ExportPNG, *INV_ExportStl;
    QComboBox *INV_SaveVersion, *INV_SaveExt;
    QLineEdit *INV_LayerContour, *INV_LayerBGLO, *INV_LayerBGLU, *INV_LayerToolCenter, *INV_FDLaenge,
        *INV_FDBreite, *INV_FDFlaeche, *INV_FDGewicht, *INV_ExportDWGFileName, *INV_ExportIni, *INV_IndexProp,
        *INV_IndexHint;
    QCheckBox *INV_AutoRemoveHint;
    QCheckBox *INV_AddIn_Zalkor_zurueck, *INV_Addin_Abwicklung_erzeugen, *INV_Addin_Gewicht_aendern,
        *INV_Addin_iProperties_updaten, *INV_Addin_STL_erstellen, *INV_Addin_Fertingungs_DWG_erstellen,
        *INV_Addin_Kundenname_entfernen, *INV_Addin_Datensatz_suchen;
    QComboBox *INV_STLFormat, *INV_STLEinheit, *INV_STLAufloesung;
    QCheckBox *INV_STLColor;
    QLineEdit *INV_STLOberflaechenabweichung, *INV_STLNormaleAbweichung, *INV_STLMinimaleKantenlaenge,
        *INV_STLSeitenverhaeltnis;

    // page "Externe Datenbank"
    QLineEdit *QuorUser, *QuorPW, *QuorDatabase, *QuorPfad, *QuorSys, *QuorPersonalNr;
    QCheckBox *cbQuorlink;

    // page "Aktive Maske"
    QLabel *AktiveMaske, *AktiveTabelle, *AktiveIni, *lbCadPath, *lbEingabeFokus, *lbIndexfeld, *lbFelder,
        *lbDateizaehler, *lbEmailFeld;
    QPlainTextEdit *mIniwerte;

    static const QStringList PageCaptions;

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    // How a control shows its value.
    enum class Kind { Text, Int, Bool, Index, ComboText, Color, Tag };
    // One control and the member of the value it shows.
    struct Binding
    {
        Kind kind;
        QWidget *control;
        std::function<QVariant(const Settings &)> get;
        std::function<void(Settings &, const QVariant &)> set;
    };
    using Group = QList<Binding>;

    // building (ConfigDlgPages.cpp)
    void buildUi();
    QWidget *buildGeneralPage();
    QWidget *buildDatabasePage();
    QWidget *buildPersonalPage();
    QWidget *buildExtPage();
    QWidget *buildAutoVuePage();
    QWidget *buildNcPage();
    QWidget *buildTruTopsPage();
    QWidget *buildBoostPage();
    QWidget *buildWicamPage();
    QWidget *buildSerialPage();
    QWidget *buildInventorPage();
    QWidget *buildErpPage();
    QWidget *buildActiveMaskPage();
    void bindAll();
    void connectHandlers();
    QLineEdit *folderEdit(const QString &name, const QString &hint);
    QLineEdit *fileEdit(const QString &name, const QString &hint, bool program);

    // store (ConfigDlg.cpp)
    void FormCreate();
    void OkBtnClick();
    void showGroup(const Group &group, const Settings &values);
    void takeGroup(const Group &group, Settings &values) const;
    void showErpKeys(const Settings::Erp &erp);
    void showKeyNotice();
    void loadSkinFile();
    void StartErpConnector();
    void snapshot();
    void restoreSnapshot();
    void updateSerialNotice();
    // The device field shows the chosen port's device.
    void showComDevice();
    // Shows a store's failure to the user; false when there was one.
    bool reportStoreError(bool ok, const QString &error);

    // external-program page (ConfigDlgExtPage.cpp)
    QList<SettingsStore::ExtListItem> extListItems() const;
    void showExtList(const Settings &values);
    PExtList extFromControls() const;
    void extToControls(const PExtList &entry);
    void applyInventorViewerRule();
    void chooseProgram(QLineEdit *field);
    void chooseFile(QLineEdit *field);
    void chooseFolder(QLineEdit *field);
    void edPrgTemplatesButtonClick();
    enum class NameOwner { Extension, NcMachine, TruTopsMachine };
    // Shows a German message and returns true when the name cannot name a
    // section of its own (a fixed section, another list's entry, "[" or "]").
    bool refuseReservedName(const QString &name, NameOwner owner);

    // machine pages (ConfigDlgMachines.cpp)
    static void fillMachineList(QListWidget *list, const QStringList &names);
    static QStringList machineNames(const QListWidget *list);
    void clearTruTopsMachineFields();

    ConfigContext m_ctx;
    std::unique_ptr<SettingsStore> m_ownStore; // when nobody handed one in
    SettingsStore *m_store = nullptr;
    Group m_bindings;  // every control that shows a member of the value
    Group m_erp;       // ERP keys, shown once the store has read them
    QString m_skinName;
    QString m_skinStyleSheet;
    QString m_skinBaseStyle;
    bool m_tcChange = false; // the TruTops machine was edited and not applied
    bool m_loading = false;
    QHash<QObject *, QVariant> m_snapshot;
    QHash<QString, bool> m_extChecksSnapshot;
    bool m_snapshotFlags[2] = {false, false};
    // One device per "COM n", as the device field edits them.
    QStringList m_comDevices;
    bool m_programWindowCreated = false;
    QPointer<QObject> m_aliasScan; // the database scan under way (zk::db::DatabaseScan)
};


// The text helpers' settings of what the dialog shows now, before OK.
HelperSettings HelperSettingsFromConfig(const TfrmConfig &config);
