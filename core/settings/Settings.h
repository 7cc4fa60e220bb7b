#pragma once

#include "core/settings/ExtPrg.h"

#include <QList>
#include <QString>
#include <QStringList>

// Every setting of the settings file as plain data. The settings store
// (SettingsStore) loads and saves it; the settings dialog edits a copy and
// hands it back on OK; everyone else reads it. The comment after each member
// names its key (section "Configuration" unless said otherwise); folders are
// held in local form with their trailing "/".
struct Settings
{
    // Page "Allgemein"
    QString maskFolder;        // MaskenPfad
    QString autoCadShx;        // AutocadSHX; empty in the file: the program's "Fonts/"
    QString reportsFolder;     // ReportsPfad
    int barStyle = 4;          // BarSyle: 0 Normal ... 4 Office, 5 Skin
    bool largeIcons = false;   // LargeIcons
    bool nativeStyle = false;  // NativeStyle
    int scrollBars = 3;        // ScrollBars
    int skinItem = -1;         // SkinItem: position in Zalkor.skinres, -1 none
    bool fieldBold = true;     // FieldBold
    int fieldColor = 8026859;  // FieldColor, a Windows colour number
    int gridEvenColor = 15921906; // GridEvenColor
    int focusColor = 8026859;  // FocusColor
    bool ncModule = true;      // PrgSupport
    bool dncModule = false;    // DNC
    bool solidworksModule = true; // SolidworksSupport
    bool inventorModule = true;   // InventorSupport
    bool solidEdgeModule = true;  // SolidEdgeSupport
    bool boostModule = false;     // TCBoost
    bool erpModule = false;       // QuorCom; also written as QuorModul
    bool truTopsModule = false;   // TruTops
    bool wicamModule = false;     // Wicam
    bool dwg2002 = false;         // DWG2002
    bool useMacros = false;       // Macros ("Makros aktivieren")
    bool partialLoad = true;      // DBuffer
    bool dwgPreviewBlack = true;  // DWGBack
    bool noPreviewOnEdit = false; // EditPreview
    bool showCheckBoxes = false;  // ShowCheckBoxes
    int infoInterval = 2000;      // InfoInterval (500 to 100000)
    bool autoComplete = true;     // AutoVervoll
    int autoCompleteLines = 300;  // AutoVvCount (10 to 100000)
    int chatLines = 1000;         // ChatZeilen (0 to 1000000)
    bool fastDwg = false;         // FastDWG
    int treeListExpand = 0;       // TreelistExpand
    bool sqlNewSet = true;        // SQLNewSet
    // Section "DWG": command lines of the drawing converters, the input file
    // as %1 and the output file as %2. Empty reader: the program's own.
    QString dwgReadCommand;       // DWGLesen (DWG to DXF)
    QString dwgWriteCommand;      // DWGSchreiben (DXF to DWG); empty: no DWG is written
    QString dwfWriteCommand;      // DWFSchreiben (DXF to DWF); empty: no DWF is written

    // Page "Datenbank"
    QString databaseUser;      // DatenbankUser: upper case, at most 12 characters
    QString databaseFolder;    // DatenbankPfad
    bool localDatabase = true; // DBConnect
    int serverProtocol = 0;    // Server_Protocol: 0 TCP/IP, 1 named pipe, 2 shared memory
    QString serverName;        // DBServer: host[:port]
    QString alias;             // DBSAlias
    QString backupAlias;       // DBBackupAlias
    int serverTimeout = 6000;  // ServerTimeOut (0 to 3600000)
    int sqlTimeout = 3000;     // SQLTimOut (0 to 3600000)
    QString login;             // Userlogin
    QString loginPassword;     // Userpasswort, clear here, sealed in the file

    // Page "Persönliche Daten"
    QString userName;          // UserName; default the database user
    QString userShortName;     // UserNameKurz
    QString userPosition;      // UserPosition
    QString userEmail;         // UserEMail
    QString userPhone;         // UserTelefon
    QString userFax;           // UserFAX
    bool saveSearch = true;    // SaveSearch

    QString cadExtension = QStringLiteral(".DWG"); // CadExt, upper case
    int programDialogInterval = 250;                // Interval (10 to 10000)
    QString autoVue;           // AutoVue: the AutoVue program

    struct TruTops
    {
        QString format = QStringLiteral("DWG");       // TCFormat
        QString layer = QStringLiteral("CONTOUR");    // TCLayer
        QString parameters;                           // TCParam, the converter's template
        QString log;                                  // TCLog
        QString quantityField = QStringLiteral("Anzahl");     // TCAntahl
        QString materialTable = QStringLiteral("QUORMaterial"); // TCMatDB
        QString materialField = QStringLiteral("Werkstoff");  // TCMatDBField
        bool machineData = true;                      // TCMachData
        bool materialShort = true;                    // TCMachKurz
        bool lengthWidth = false;                     // TCLaengeBreite
        // Not stored: from TOPS_DRIVE at load.
        QString drive;
        QString converter;
        bool operator==(const TruTops &) const = default;
    } truTops;

    struct Boost
    {
        QString partsImportFolder;  // TCBoostPartsImportPath
        QString partsImportName;    // TCBoostPartsImportName
        QString partsServerFolder;  // TCBoostPartsServerPath
        QString sqlServer;          // TCBoostSQLServer
        QString sqlDatabase;        // TCBoostSQLDataBase
        QString sqlUser;            // TCBoostSQLUser: the login on Boost's SQL Server
        QString sqlPassword;        // TCBoostSQLPassword, clear here, sealed in the file
        bool useDatabase = true;    // TCBoost_UseDatabase
        bool checkMaterial = true;  // TCBoostParts_CheckMaterial
        QString partNoExt;          // TCBoostParts_PartNoExt
        QString drawingNo;          // TCBoostParts_DrawingNo
        QString description;        // TCBoostParts_Description
        QString material;           // TCBoostParts_Material
        QString customerName;       // TCBoostParts_CustomerName
        QString customerNo;         // TCBoostParts_CustomerNo
        QString note;               // TCBoostParts_Note
        QString version;            // TCBoostParts_Version
        bool cadFileUnc = true;     // TCBoostParts_CadFileUNC
        QString extensionOrder;     // TCBoostParts_PExt
        QString bendToolList;       // TCBoostParts_BendToolList
        bool autoRemoveable = false; // TCBoostParts_isAutoRemoveable
        QString orderImportFolder;  // TCBoostOrderImportPath
        QString orderImportName;    // TCBoostOrderImportName
        QString orderMainArticle;   // TCBoostOrderHArtikel
        QString orderNo;            // TCBoostOrderNo
        bool operator==(const Boost &) const = default;
    } boost;

    struct Wicam
    {
        QString archive;            // PNArchiv, the archive entry's text
        int archiveNumber = -1;     // PNArchivTag
        QString layer = QStringLiteral("CONTOUR");  // PNLayer
        int extFormat = 0;          // PNExtFormat
        int partMachine = 1;        // PNPartMasch
        QString inputFormat;        // PNInputFormat
        QString quantityField = QStringLiteral("Anzahl");        // PNAnzahl
        QString mainArticle = QStringLiteral("ArtikelStammNr");  // PNHArtikel
        QString materialTable = QStringLiteral("QUORMat");       // PNMatDB
        QString pnBin;              // PNBin; default from PNDRIVE
        // Not stored: from PNDRIVE, PNHOMEDRIVE, ARDRIVE and PNHOMEPATH at load,
        // and the archive entries of the WiCAM drive's ABASDF lists.
        QString drive;
        QString homeDrive;
        QString archiveDrive;
        QString homeFolder;
        QStringList archives;
        bool operator==(const Wicam &) const = default;
        // The WiCAM home folder: the home path on the home drive, as Windows
        // joins its home drive and path. A home path that already names a
        // folder on that drive (or with no drive set) stands alone.
        QString home() const
        {
            if (homeDrive.isEmpty() || homeFolder.isEmpty() || homeFolder.startsWith(homeDrive))
                return homeFolder.isEmpty() ? homeDrive : homeFolder;
            QString path = homeFolder;
            while (path.startsWith(QLatin1Char('/')))
                path.remove(0, 1);
            return homeDrive.endsWith(QLatin1Char('/')) ? homeDrive + path : homeDrive + QLatin1Char('/') + path;
        }
    } wicam;

    struct Serial
    {
        bool readIn = false;        // CNCEinlesen
        QString folder;             // CNCPfad
        bool program = false;       // NCProg
        QString programFile;        // CNCProg
        bool port = false;          // CNCPort
        int comPort = 0;            // CNCComport
        int baudRate = 0;           // CNCBaudrate
        int stopBits = 0;           // CNCStopbits
        int dataBits = 0;           // CNCDataBits
        int parity = 0;             // CNCParity
        int rts = 0;                // CNCRTS
        int dtr = 0;                // CNCDTR
        bool dsrSensitivity = false; // DSRSensitivity
        bool outCtsFlow = false;    // OutCTSFlow
        bool outDsrFlow = false;    // OutDSRFlow
        bool txContinueOnXoff = false; // TxContinueOnXOff
        bool xonXoffIn = false;     // XonXoffIn
        bool xonXoffOut = false;    // XonXoffOut
        bool ctsState = true;       // CTSState
        bool dsrState = true;       // DSRState
        bool rlsdState = true;      // RLSDState
        // The device each of "COM 1" to "COM 8" stands for (CNCDevice1 to
        // CNCDevice8); an empty entry is /dev/ttyS0 to /dev/ttyS7.
        QStringList devices = QStringList(8, QString());
        // The device of the port position (0 for "COM 1"); empty outside 0 to 7.
        QString device(int port) const;
        bool operator==(const Serial &) const = default;
    } serial;

    // Section "Inventor"
    struct Inventor
    {
        QString keyField = QStringLiteral("ZKID"); // KeyField, upper case
        bool keyIsInt = true;       // KeyFieldisInt
        QString iptField;           // IPTField
        QString iamField;           // IAMField
        bool fillAttributes = true; // INVAttrib
        bool op1 = true;            // Funktion1
        bool op1Weight = false;     // F1_Gewicht
        bool op2 = true;            // Funktion2
        bool op2Weight = false;     // F2_Gewicht
        bool op2Lbf = false;        // F2_LBF
        bool op2Unfold = false;     // F2_Unfold
        bool op3 = false;           // Funktion3
        bool op4 = false;           // Funktion4
        bool op5 = false;           // Funktion5
        bool op7 = true;            // Funktion7
        bool op8 = true;            // Funktion8
        bool op9 = true;            // Funktion9
        bool exportDwf = false;     // ExportDWF
        bool exportPdf = true;      // ExportPDF
        bool exportJpg = false;     // ExportJPG
        bool exportGif = false;     // ExportGIF
        bool exportPng = false;     // ExportPNG
        bool exportStl = false;     // ExportStl
        int saveVersion = 0;        // SVersion
        int saveExt = 0;            // SExt
        QString layerContour = QStringLiteral("Contour"); // LayerKont
        QString layerBglo = QStringLiteral("BGL-O");      // LayerBGLO
        QString layerBglu = QStringLiteral("BGL-U");      // LayerBGLU
        QString layerToolCenter;                          // LayerToolCenter
        QString lengthField = QStringLiteral("Laenge");   // FDLaenge
        QString widthField = QStringLiteral("Breite");    // FDBreite
        QString areaField = QStringLiteral("Flaeche");    // FDFlaeche
        QString weightField = QStringLiteral("Gewicht");  // FDGewicht
        QString exportDwgName = QStringLiteral("_Data");  // ExportDWGName
        QString exportDwgIni;                             // ExportDWGIni
        QString indexProperty = QStringLiteral("INTZUSTAND-EOF"); // INV_IndexProp
        QString indexHint = QStringLiteral("ACHTUNG! Geänderte Zeichnung"); // INV_IndexHint
        bool autoRemoveHint = true; // INV_AutoRemoveHint
        bool addInBack = true;      // INV_AddIn_Zalkor_zurueck
        bool addInUnfold = true;    // INV_Addin_Abwicklung_erzeugen
        bool addInWeight = true;    // INV_Addin_Gewicht_aendern
        bool addInProperties = true; // INV_Addin_iProperties_updaten
        bool addInStl = true;       // INV_Addin_STL_erstellen
        bool addInDwg = true;       // INV_Addin_Fertingungs_DWG_erstellen
        bool addInCustomer = true;  // INV_Addin_Kundenname_entfernen
        bool addInFindRecord = true; // INV_Addin_Datensatz_suchen
        int stlFormat = 1;          // STLFormat
        QString stlUnit = QStringLiteral("Millimeter"); // STLEinheit
        QString stlResolution = QStringLiteral("Mittel"); // STLAufloesung
        bool stlColor = false;      // STLColor
        QString stlSurfaceDeviation;  // STLOberflaechenabweichung
        QString stlNormalDeviation;   // STLNormaleAbweichung
        QString stlMinEdgeLength;     // STLMinimaleKantenlaenge
        QString stlAspectRatio;       // STLSeitenverhaeltnis
        bool operator==(const Inventor &) const = default;
    } inventor;

    // Page "Externe Datenbank"; written only while the module is on, so keys
    // of a module that was never switched on stay as the file has them.
    struct Erp
    {
        QString user;               // QuorUser
        QString password;           // QuorPw, clear here, sealed in the file
        QString database;           // QuorDatabase, upper case
        QString folder;             // QuorPfad
        QString system = QStringLiteral("PROD"); // QuorSys
        QString personalNo;         // QuorPersonalnr
        bool active = false;        // QuorActive
        bool operator==(const Erp &) const = default;
    } erp;

    // The external-program table (section "PrgExt" and one section per
    // extension), in list order.
    struct ExtProgram
    {
        QString extension;          // ".DWG"
        bool active = true;         // On-n
        PExtList entry;
        bool operator==(const ExtProgram &) const = default;
    };
    QList<ExtProgram> extPrograms;

    // Machine names of sections "PrgMasch" (NC) and "TCMasch" (TruTops).
    QStringList ncMachines;
    QStringList truTopsMachines;

    // The build that last wrote the file ("Built") before this run.
    QString storedBuild;

    // The position of an extension (case-insensitive), -1 when absent.
    int extIndex(const QString &extension) const;
    const PExtList *extEntry(const QString &extension) const;

    bool operator==(const Settings &) const = default;
};

// One NC machine: the section named by the machine in "PrgMasch".
struct NcMachine
{
    QString program;        // Programm
    QString startFolder;    // StartDir
    QString templateFile;   // Vorlage
    QString programExt;     // PrgExt
    QString erpExt;         // ErpExt
    QString listExt;        // LstExt
    QString ncFolder;       // NCPfad
    bool autoFolder = true; // AutoPfad
    bool copyCad = true;    // CopyCad
    bool warn = false;      // WarnMsg
    int show = 1;           // Show
    QString ddeService;     // NCService
    QString ddeTopic;       // NCTopic
    QString ddeTitle;       // NCTitel
    QString ddeItem;        // NCItem
    QString ddeOpen;        // NCOpen
    QString ddeInsert;      // NCInsert
    QString ddeNew;         // NCNew
    bool ddeReturn = false; // NCReturn
    bool ddeEsc = true;     // NCEsc
    bool operator==(const NcMachine &) const = default;
};

// One TruTops machine: the section named by its key "TCMasch".
struct TruTopsMachine
{
    QString name;           // TCMasch
    QString type;           // TCTyp
    QString control;        // TCControl
    QString machineName;    // TCMaschname
    QString controlName;    // TCControlName
    QString machineType;    // TCMachineType
    QString geoDir;         // TCGeoDir
    QString gmtDir;         // TCGmtDir
    QString jobDir;         // TCJobDir
    QString lccDir;         // TCLCCDir
    bool operator==(const TruTopsMachine &) const = default;
};
