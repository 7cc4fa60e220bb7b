// The main window's commands, menus and bars, the rule that enables them, and
// the bar layout kept in Menu.ini.

#include "core/mainwindow/Morrin.h"

#include "core/context/Busy.h"
#include "core/settingsui/ConfigDlg.h"
#include "core/data/DM1.h"
#include "core/context/AppContext.h"
#include "core/mainwindow/MorrinIcons.h"

#include "platform/db/Connection.h"
#include "platform/ini/IniFile.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace zk::mainwindow;

namespace {

// The values are single bits, so a row of kCommands can combine them with | and buildActions() can
// test each one with &. Pending | Hidden is 1 + 8 = 9: the command starts both disabled and
// invisible, and the two states are lifted separately. A new flag needs the next free bit, 16.
enum Flag : int {
    Plain = 0,
    Pending = 1,   // its code belongs to a later part: disabled until handed in
    Checkable = 2, // a check button
    Never = 4,     // never shown in a menu or bar; only its shortcut works
    Hidden = 8,    // starts hidden; the settings or the connection show it
};

// One row of kCommands, from which buildActions() makes one QAction. All four strings are read
// without a null test, so a value that is not wanted is given as "" and not as nullptr.
struct CommandDef
{
    // Becomes the action's object name and its key in m_actions, m_pending and m_handlers, so it
    // must be unique and plain Latin-1. The item lists of the menus and bars, kAlwaysEnabled and
    // kCadButtonValues repeat it as text; fill() and newBar() skip a name they cannot find without
    // any message.
    const char *name;
    // Read as UTF-8 because of the umlauts; "&" marks the letter used with Alt in a menu. The
    // caption is also handed to MorrinIcon() together with the name.
    const char *caption;
    const char *shortcut;
    // The tooltip text, or "" to use the caption with its "&" taken out.
    const char *hint;
    int flags;
};

// Every command of the main window. Menus and bars below refer to them by name.
const CommandDef kCommands[] = {
    // D&atei
    {"OpenMaske", "&Maske öffnen", "", "Maske öffnen", Pending},
    {"CloseMaskItem", "Maske &Schließen", "", "", Pending},
    {"Open", "&Tabelle öffnen", "", "Tabelle öffnen", Pending},
    {"Sendenan", "Senden &an ... (E-mail)", "", "", Pending},
    {"dxBarOpenReport", "Öffnen", "", "Report Öffnen", Pending},
    {"dxBarFR3", "Designer", "", "Report Designer", Pending},
    {"DruckVorschau", "&Druckvorschau", "", "Report Druckvorschau", Pending},
    {"Drucken1", "Drucken", "", "Report Drucken", Pending},
    {"FileExitItem", "&Beenden", "", "Zalkor beenden", Plain},
    // &Suchen
    {"Datensatzsuchen1", "&Datensatz suchen", "F3", "", Pending},
    {"DatensatzSuchenFeld1", "Datensatz Suchen (+Feldauswahl)", "Ctrl+F3", "", Pending},
    {"Suchalle", "Suchen in &allen Tabellen", "Shift+F3", "", Pending},
    // &Zeichnung
    {"Zeichnungladen1", "Zeichnung &laden", "F4", "", Pending},
    {"CADInsert", "Zeichnung &einfügen", "Ctrl+F4", "", Pending},
    {"OpenNewWindow", "In einem neuen Fenster öffnen", "", "", Pending},
    {"CadDDEUtil", "DDE Util", "", "", Pending},
    {"CadInfo1", "Info zur Datei", "Ctrl+F12", "Dateiinformation", Pending},
    {"ZeichnungImportieren1", "Zeichnung Importieren", "", "", Pending | Hidden},
    {"EraseCad", "Zeichnung löschen", "", "", Pending},
    {"Zeichnungdrucken1", "Zeichnung &drucken (DDE)", "Ctrl+D", "", Pending},
    {"Seriendruck1", "Seriendruck", "Ctrl+S", "", Pending},
    {"dxBarExtReferenz", "Externe Referenz", "", "", Pending | Checkable},
    // &Inventor
    {"InventorLoadIPT", "Einzelteil starten .ipt", "", "", Pending},
    {"InventorLoadiam", "Zusammenbau starten .iam", "", "", Pending},
    {"InventorLoadidw", "Zeichnungsableitung .idw starten", "", "", Pending},
    {"InventorLoadIPN", "Präsentation starten .ipn", "", "", Pending},
    {"InventorAddIPTtoIam", "Einzelteil einfügen in Zusammenbau", "", "", Pending},
    {"InventorAddIamtoIam", "Baugruppe einfügen in Zusammenbau", "", "", Pending},
    {"InventorReplaceIPT", "Einzelteil ersetzen", "", "", Pending},
    {"InventorReplaceIAM", "Baugruppe ersetzen", "", "", Pending},
    {"InventorIPropertiesBtn", "iProperties", "", "", Pending | Never},
    {"InventorReplaceIDWReferenzBtn", "IDW Refrenz", "", "", Pending},
    {"PrintInventorFile", "alle IDW Drucken", "", "", Pending},
    {"dxBarCreatePDFfromIDW", "alle IDW in PDF ", "", "", Pending},
    {"InventorBatch", "Batchbearbeitung", "", "", Pending},
    {"ExportASMBtn", "Baugruppe exportieren", "", "", Pending},
    {"INV_SaveAll", "alles Speicher (Zalkor zürück)", "", "", Pending | Hidden},
    {"INV_Abwicklung", "Abwicklung erzeugen", "", "", Pending | Hidden},
    {"INV_Gewicht", "Gewicht ändern", "", "", Pending | Hidden},
    {"INV_iProperties", "iProperties neu importieren", "", "", Pending | Hidden},
    {"INV_Stl", ".stl erzeugen", "", "", Pending | Hidden},
    {"INV_SaveDWG", "Fertigungs DWG erstellen", "", "", Pending | Hidden},
    {"INV_Kundenname", "Kundenname entfernen", "", "", Pending | Hidden},
    {"INV_Findrec", "Datensatz suchen", "", "", Pending | Hidden},
    // Solid&works
    {"SWLoadSLDPRT", "Einzelteil starten .sldprt", "", "", Pending},
    {"SWLoadSldAsm", "Zusammenbau starten .sldasm", "", "", Pending},
    {"SWLoadSlddrw", "Zeichnungsableitung starten .slddrw", "", "", Pending},
    {"SWsldprtInsrt", "Einzelteil einfügen", "", "", Pending},
    {"SWSldasmInsert", "Baugruppe einfügen", "", "", Pending},
    {"SWPrintAll", "alle .SLDDRW Drucken", "", "", Pending},
    // Solid &Edge
    {"SolidEdgeLoadPart", "Einzeltteil starten .par", "", "", Pending},
    {"SolidEdgeLoadAsm", "Baugruppe starten .asm", "", "", Pending},
    {"SolidEdgeLoadDft", "Zeichnungsableitung starten .dft", "", "", Pending},
    {"SolidEdgeLoadPsm", "Blechteil starten .psm", "", "", Pending},
    {"SolidEdgeInsertPar", "Einzelteil einfügen in Zusammenbau", "", "", Pending},
    {"SolidEdgeInsertAsm", "Baugruppe einfügen in Zusammenbau", "", "", Pending},
    {"SolidEdgeInsertPsm", "Blechteil einfügen in Zusammenbau", "", "", Pending},
    {"SolidEdgePrintDft", "alle DFT drucken", "", "", Pending},
    // &Programm
    {"NCProgrammladen1", "NC Programm &laden", "F6", "", Pending},
    {"dxBarTrumpfGeos", "Tops - Erzeuge Geo", "", "", Pending},
    {"dxBarTruTopsNesting", "Tops - Erzeuge Nesting", "", "", Pending},
    {"dxBarBoostTeile", "Boost - Teile", "", "", Pending},
    {"dxBarBoostAuftrag", "Boost - Auftrag", "", "", Pending},
    {"dxBarWicamParts", "Erzeuge Parts", "Ctrl+P", "", Pending},
    {"dxBarWicamNesting", "Erzeuge Nesting", "Ctrl+N", "", Pending},
    {"dxBarPN4000", "PN 4000", "", "", Pending},
    {"dxBarDNCTransfer", "Datei auf DNC transferieren", "", "", Pending},
    // the ERP connector
    {"QuorStueckliste", "Stückliste anzeigen", "", "", Pending},
    {"QuorFertigungsauftrag", "Fertigungsauftrag", "", "", Pending},
    {"QuorRessource", "Ressource", "", "", Pending},
    // &Datensatz
    {"dxBarAudit", "Audit", "", "", Pending},
    {"DataSetFirst", "&Erster", "", "Ersten Datensatz", Plain},
    {"DataSetPrior", "&Vorheriger", "Ctrl+Alt+V", "Vorheriger Datensatz", Plain},
    {"DataSetNext", "&Nächster", "Ctrl+Alt+N", "Nächster Datensatz", Plain},
    {"DataSetLast", "&Letzter", "", "Letzten Datensatz", Plain},
    {"dxBarAddIndex", "Index fortschreiben", "", "", Pending},
    {"dxLockBtn", "Sperren", "", "Datensatz Sperren", Pending | Checkable},
    {"dxBarCalc", "neu Berechnen", "", "Datensatz neu Berechnen", Pending},
    {"DataSetPost", "Überneh&men", "F9", "Datensatz Übernehmen", Plain},
    {"DataSetCancel", "&Abbrechen", "F12", "Eingabe Abbrechen", Plain},
    {"DataSetInsert", "&Einfügen", "", "Datensatz Einfügen", Plain},
    {"DataSetDelete", "&Löschen", "", "Datensatz Löschen", Plain},
    {"DataSetRefresh1", "A&ktualisieren", "F5", "Aktualisieren", Plain},
    {"dxBarReload", "neu Laden", "Ctrl+F5", "", Pending},
    {"Informationerstellen1", "Information erstellen", "", "", Pending},
    {"dxBarDBClipPaste", "Einfügen (Zwischenablage)", "", "aus der Zwischenablage einfügen", Pending},
    {"dxBarDBClipCopy", "Kopieren (Zwischenablage)", "", "in die Zwischenablage Kopieren", Pending},
    {"dxBarBtnSchedule", "Termin erzeugen", "", "", Pending},
    {"dxBarBtnWinword", "an WinWord übergeben", "", "", Pending},
    {"dxBarSendZKXEmail", "Verknüpfung als E-Mail Anhang senden", "", "Sendet die Markierten Datensätze als .zkx Verknüpfung per E-Mail", Pending},
    {"dxBarSendZKXDesktop", "Verknüpfung auf den Desktop Speichern", "", "", Pending},
    {"DataSetEdit", "&Bearbeiten", "", "Datensatz Bearbeiten", Plain},
    {"EditAllValues1", "alle Bearbeiten", "Ctrl+E", "", Pending},
    {"dxBarButton_ReplaceAll", "alle Ersetzten", "", "Alle markierte Datensätze ersetzen", Pending},
    {"Allemarkieren1", "alle &markieren", "Ctrl+A", "", Plain},
    {"LinkWindow", "Linkfenster öffnen", "F8", "", Never},
    // DB-&Verwaltung
    {"DatensatzinExcel", "in Excel schreiben", "F11", "", Pending},
    {"alsTextspeichern1", "als Text speichern", "", "Ausgewählte Datensätze als Textdatei speichern", Pending},
    {"alsXLSSpeichern", "als XLS speichern", "", "Ausgewählte Datensätze als XLS Datei speichern", Pending},
    {"alsXlsXSpeichern", "als XLSX speichern", "", "Ausgewählte Datensätze als XLSX Datei speichern", Pending},
    {"alsHTMLspeichern1", "als HTML speichern", "", "Ausgewählte Datensätze als HTML Datei speichern", Pending},
    {"alsXMLSpeichern", "als XML speichern", "", "Ausgewählte Datensätze als XML Datei speichern", Pending},
    {"dxBarDBConnect", "Datenbank verbinden", "", "", Plain},
    {"DatensaetzeImportieren", "Datensätze Importieren", "", "", Pending},
    {"DatensaetzeExportieren", "Datensätze &Exportieren", "", "", Pending | Never},
    {"dxBarMoveCopyFile", "&Verknüpfte Dateien kopieren / verschieben", "", "", Pending},
    // &Optionen
    {"Einstellungen2", "Einstellungen", "F10", "", Plain},
    {"dxBarSendMSG", "Nachricht senden", "Ctrl+X", "", Hidden},
    {"dxBarBtnSendSQL", "SQL Senden an...", "", "", Hidden},
    {"OpenCadViewer", "CadViewer öffnen", "", "", Pending},
    {"OpenCadEditor", "CadEditor öffnen", "", "", Pending},
    {"dxBarRTFEdit", "RTFEditor öffnen", "", "", Pending},
    {"OpenPixelViewer", "BildEditor öffnen", "", "", Pending},
    {"OpenEditor", "TextEditor öffnen", "", "", Pending},
    {"Makrosndern1", "Makros ändern", "", "", Plain},
    // &Fenster
    {"WindowArrangeAll", "&Anordnen", "", "", Plain},
    {"WindowCascade", "Ü&berlappend", "", "", Plain},
    {"WindowTileHorizontal", "&Horizontal nebeneinander", "", "", Plain},
    {"WindowTileVertical", "&Vertikal nebeneinander", "", "", Plain},
    {"WindowClose", "&Schließen", "", "", Plain},
    {"WindowMinimizeItem", "&Alle verkleinern", "", "", Plain},
    {"Allevergrern1", "Alle &vergrößern", "", "", Plain},
    // &Hilfe
    {"HelpItem", "&Hilfe zu Zalkor", "F1", "", Never},
    {"ZalkorHomepage1", "&Zalkor Homepage", "", "", Plain},
    {"UpdateSearch", "Suche nach Programm Update", "", "", Pending | Never},
    {"dxBarSupport", "Fernwartung starten", "", "", Plain},
    {"HelpAbout", "Inf&o", "", "", Plain},
    // the search bar of the main menu and the SQL bar
    {"dxBarBtnSQLEdit", "Suche bearbeiten", "", "", Pending},
    {"dxBarBtnSQLLoad", "Laden", "", "", Pending},
    {"dxBarBtnSqlSave", "Speichern unter", "", "", Pending},
    {"dxBarSQLClean", "SQL Verlauf leeren", "", "", Pending},
    {"dxBarBtnPrev", "vorheriges Suchergebnis", "", "", Pending},
    {"dxBarButton4", "nächstes Suchergebnis", "", "", Pending},
    {"dxBarSQL_List", "SQL", "", "", Pending},
    {"dxBarVorschau", "Viewer Vorschau", "", "", Pending | Checkable},
    {"dxBarBtnFlipOrder", "Flip Order", "", "SQL Sortierung umkehren", Pending | Checkable},
    {"dxBarBtnSQL", "SQL Status", "", "SQL Ab/Einschalten", Pending | Checkable},
    // the tab set's pop-up menu
    {"NeuMaskeffnen1", "Neue Maske öffnen...", "", "", Pending},
    {"Reiterumbenennen1", "Reiter umbenennen", "", "", Plain},
};

// The load buttons that get a drop-down of templates, by extension.
const QHash<QString, QString> kTemplateButtons = {
    {QStringLiteral(".IDW"), QStringLiteral("InventorLoadidw")},
    {QStringLiteral(".SLDPRT"), QStringLiteral("SWLoadSLDPRT")},
    {QStringLiteral(".SLDASM"), QStringLiteral("SWLoadSldAsm")},
    {QStringLiteral(".SLDDRW"), QStringLiteral("SWLoadSlddrw")},
    {QStringLiteral(".DFT"), QStringLiteral("SolidEdgeLoadDft")},
};

// What the CAD buttons hand their handler: the extension as the action's
// data (its Description), an empty key tip, and the SolidWorks document type
// of the insert buttons as "Tag". Template entries of the load buttons carry
// their own data and key tip.
const struct
{
    // Has to be a name from kCommands: buildActions() looks the action up and uses it at once,
    // without a null test.
    const char *name;
    // Written in lower case with its dot, the same form setTemplateMenu() gives its entries
    // through toLower(), so a handler reads ".idw" from the button and from a template alike.
    const char *description;
    // Zero except for the two rows SWsldprtInsrt (1) and SWSldasmInsert (2).
    int tag;
} kCadButtonValues[] = {
    {"InventorLoadIPT", ".ipt", 0},     {"InventorLoadiam", ".iam", 0},      {"InventorLoadidw", ".idw", 0},
    {"InventorLoadIPN", ".ipn", 0},     {"InventorAddIPTtoIam", ".ipt", 0},  {"InventorAddIamtoIam", ".iam", 0},
    {"ExportASMBtn", ".iam", 0},        {"InventorReplaceIDWReferenzBtn", ".idw", 0},
    {"SWLoadSLDPRT", ".sldprt", 0},     {"SWLoadSldAsm", ".sldasm", 0},      {"SWLoadSlddrw", ".slddrw", 0},
    {"SWsldprtInsrt", ".sldprt", 1},    {"SWSldasmInsert", ".sldasm", 2},    {"SolidEdgeLoadPart", ".par", 0},
    {"SolidEdgeLoadAsm", ".asm", 0},    {"SolidEdgeLoadDft", ".dft", 0},     {"SolidEdgeLoadPsm", ".psm", 0},
    {"SolidEdgeInsertPar", ".par", 0},  {"SolidEdgeInsertAsm", ".asm", 0},   {"SolidEdgeInsertPsm", ".psm", 0},
};

// Menus and items that stay enabled without a mask window.
const char *const kAlwaysEnabled[] = {
    "DateiMenu", "HilfeMenu", "OptionenMenu", "DBVerwaltungMenu", "Open", "OpenMaske", "HelpItem",
    "ZalkorHomepage1", "UpdateSearch", "dxBarSupport", "HelpAbout", "Einstellungen2",
    // Leaving the program never needs a mask.
    "FileExitItem",
};

// Given to both saveState() and restoreState(). Qt refuses a stored state whose version differs
// and leaves the bars as they were built, so raising this number discards the layouts users have
// saved.
constexpr int kBarLayoutVersion = 1;

} // namespace

// ---------------------------------------------------------------------------
// Building

QAction *TMorrin::createAction(const QString &name, const QString &caption)
{
    // The window is the parent and deletes the action with itself, so neither container below owns
    // it.
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    // The hash serves lookup by name, while the list keeps the order of creation, which a QHash
    // does not. Both must be filled together: UpdateMenuItems() walks the list, so an action found
    // in the hash alone would never be enabled or disabled by the rule.
    m_actions.insert(name, a);
    m_actionOrder.append(a);
    return a;
}

// Has to run before buildMenus(), buildBars() and connectCommands(), which find the actions by
// name. Placing an action in a menu or bar is a separate step, so one QAction can appear in
// several places and share its enabled, visible and checked state among them.
void TMorrin::buildActions()
{
    for (const CommandDef &def : kCommands) {
        const QString name = QLatin1String(def.name);
        const QString caption = QString::fromUtf8(def.caption);
        QAction *a = createAction(name, caption);
        a->setIcon(MorrinIcon(name, caption));
        a->setIconVisibleInMenu(true);
        // An empty hint falls back to the caption without its mnemonic mark: CloseMaskItem has no
        // hint, so "Maske &Schließen" gives the tooltip "Maske Schließen".
        const QString hint = QString::fromUtf8(def.hint);
        // The hint is a tooltip: a status tip would hide the status panels.
        a->setToolTip(hint.isEmpty() ? QString(caption).remove(QLatin1Char('&')) : hint);
        // Looks at the first character, which is the terminating zero for "". PortableText makes
        // "Ctrl+F3" mean the same keys whatever language the system uses for key names.
        if (*def.shortcut)
            a->setShortcut(QKeySequence(QLatin1String(def.shortcut), QKeySequence::PortableText));
        a->setCheckable(def.flags & Checkable);
        if (def.flags & Pending) {
            // The two sets start out equal but serve different ends. m_servedLater records which
            // commands may be given code at all, and keeps the name after a handler arrives;
            // m_pending holds those still without code and is what setEnabledByRule() reads.
            m_servedLater.insert(name);
            m_pending.insert(name);
        }
        if (def.flags & Hidden)
            a->setVisible(false);
        // Kept on the action because fill() and newBar() see just the action, not its row in the
        // table. They leave such an action out even where an item list names it.
        a->setProperty("zkNever", bool(def.flags & Never));
        // Every command belongs to the window, so its shortcut works wherever
        // (or whether) it is placed.
        QWidget::addAction(a);
    }
    // A second pass, because the actions must exist before values can be put on them. The values
    // are set on the button's own action; the entries made by setTemplateMenu() are separate
    // actions with their own.
    for (const auto &v : kCadButtonValues) {
        QAction *a = action(QLatin1String(v.name));
        a->setData(QLatin1String(v.description));
        a->setProperty("KeyTip", QString());
        a->setProperty("Tag", v.tag);
    }
    // "Ctrl+X" and "Ctrl+A" must not take cut and select-all from the editors.
    for (QAction *a : m_actionOrder)
        a->setShortcutContext(Qt::WindowShortcut);
}

// The order inside matters: a menu named with "@" must have been made by newMenu() before the list
// that refers to it is filled, so the shared sub-menus come first and the menu bar after them.
// Menu entries are registered like commands, which lets UpdateMenuItems(), setItemVisible() and
// setCommandEnabled() treat a whole menu by its name.
void TMorrin::buildMenus()
{
    // The popup and its entry get different object names, for example "DateiMenuPopup" and
    // "DateiMenu". The plain name goes to the entry, since that is the action the enabling rule
    // and kAlwaysEnabled work with.
    auto newMenu = [this](const QString &caption, const QString &name) {
        auto *m = new QMenu(caption, this);
        m->setObjectName(name + QStringLiteral("Popup"));
        m->menuAction()->setObjectName(name);
        // Keyed by the caption exactly as passed, "&" included, and not by the object name.
        // "@Batch Ablauf" therefore finds the menu registered as dxBarBatchList, and changing a
        // caption means changing the "@" items that use it, in menus and bars.
        m_menus.insert(QString(caption), m);
        m_actions.insert(name, m->menuAction());
        m_actionOrder.append(m->menuAction());
        return m;
    };
    // Items by name; "|" starts a group, "@caption" is a sub-menu made before.
    auto fill = [this](QMenu *menu, std::initializer_list<const char *> items) {
        // For "@TruTops" mid(1) drops the marker and looks up "TruTops". That lookup is used
        // without a test, so the menu must be there already. A plain name that has no action, or
        // one flagged Never, is passed over and the rest of the list still goes in.
        for (const char *item : items) {
            const QString s = QString::fromUtf8(item);
            if (s == QLatin1String("|"))
                menu->addSeparator();
            else if (s.startsWith(QLatin1Char('@')))
                menu->addMenu(m_menus.value(s.mid(1)));
            else if (QAction *a = action(s); a && !a->property("zkNever").toBool())
                menu->addAction(a);
        }
    };

    // Sub-menus shared by menus and bars.
    QMenu *formular = newMenu(QStringLiteral("Formular"), QStringLiteral("FormularMenu"));
    fill(formular, {"dxBarOpenReport", "dxBarFR3", "DruckVorschau", "|", "Drucken1"});
    QMenu *history = newMenu(QStringLiteral("History"), QStringLiteral("dxBarMRU"));
    // The history menu is made by newMenu() and has no row in kCommands, so it is entered into
    // both sets by hand. Its entry then stays disabled until code is registered for "dxBarMRU",
    // just like a command with the Pending flag.
    m_servedLater.insert(QStringLiteral("dxBarMRU"));
    m_pending.insert(QStringLiteral("dxBarMRU"));
    Q_UNUSED(history)
    QMenu *truTops = newMenu(QStringLiteral("TruTops"), QStringLiteral("TruTopsMenu"));
    fill(truTops, {"dxBarTrumpfGeos", "dxBarTruTopsNesting"});
    QMenu *boost = newMenu(QStringLiteral("Boost"), QStringLiteral("BoostMenu"));
    fill(boost, {"dxBarBoostTeile", "dxBarBoostAuftrag"});
    QMenu *wicam = newMenu(QStringLiteral("Wicam"), QStringLiteral("WicamMenu"));
    fill(wicam, {"dxBarWicamParts", "dxBarWicamNesting", "|", "dxBarPN4000"});
    dxBarBatchList = newMenu(QStringLiteral("Batch Ablauf"), QStringLiteral("dxBarBatchList"));
    // Without names the menu would open empty; setBatchList() shows the entry once there is
    // something in it.
    dxBarBatchList->menuAction()->setVisible(false);
    m_skinMenu = newMenu(QStringLiteral("Design"), QStringLiteral("dxSkinChooserGalleryItem1"));
    // The gallery is filled each time it is about to open, so its check mark follows a skin that
    // was changed elsewhere in the meantime.
    connect(m_skinMenu, &QMenu::aboutToShow, this, &TMorrin::refreshSkinGallery);
    QMenu *sql = newMenu(QStringLiteral("SQL"), QStringLiteral("SQLMenu"));
    fill(sql, {"dxBarBtnSQLEdit", "|", "dxBarBtnSQLLoad", "dxBarBtnSqlSave", "dxBarSQLClean", "|", "dxBarSendZKXEmail"});

    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    // Returns the menu so that a caller can change it after it is in the bar, as is done for ERP
    // below.
    auto top = [&](const QString &caption, const QString &name, std::initializer_list<const char *> items) {
        QMenu *m = newMenu(caption, name);
        fill(m, items);
        bar->addMenu(m);
        return m;
    };
    // DateiMenu and FileExitItem both stand in kAlwaysEnabled. Both are needed: an enabled command
    // inside a disabled menu could not be reached there.
    top(QStringLiteral("D&atei"), QStringLiteral("DateiMenu"),
        {"OpenMaske", "CloseMaskItem", "Open", "Sendenan", "|", "@Formular", "|", "@History", "|", "FileExitItem"});
    top(QStringLiteral("&Suchen"), QStringLiteral("SuchenMenu"),
        {"Datensatzsuchen1", "DatensatzSuchenFeld1", "|", "Suchalle"});
    top(QStringLiteral("&Zeichnung"), QStringLiteral("ZeichnungMenu"),
        {"Zeichnungladen1", "CADInsert", "OpenNewWindow", "CadInfo1", "ZeichnungImportieren1", "|", "EraseCad",
         "|", "Zeichnungdrucken1", "Seriendruck1", "|", "dxBarExtReferenz"});
    top(QStringLiteral("&Inventor"), QStringLiteral("InventorMenu"),
        {"InventorLoadIPT", "InventorLoadiam", "InventorLoadidw", "InventorLoadIPN", "|", "InventorAddIPTtoIam",
         "InventorAddIamtoIam", "|", "InventorReplaceIPT", "InventorReplaceIAM", "InventorReplaceIDWReferenzBtn",
         "|", "PrintInventorFile", "dxBarCreatePDFfromIDW", "|", "InventorBatch", "ExportASMBtn"});
    top(QStringLiteral("Solid&works"), QStringLiteral("SolidworksMenu"),
        {"SWLoadSLDPRT", "SWLoadSldAsm", "SWLoadSlddrw", "|", "SWsldprtInsrt", "SWSldasmInsert", "|", "SWPrintAll"});
    top(QStringLiteral("Solid &Edge"), QStringLiteral("SolidEdgeMenu"),
        {"SolidEdgeLoadPart", "SolidEdgeLoadAsm", "SolidEdgeLoadDft", "SolidEdgeLoadPsm", "|", "SolidEdgeInsertPar",
         "SolidEdgeInsertAsm", "SolidEdgeInsertPsm", "|", "SolidEdgePrintDft"});
    top(QStringLiteral("&Programm"), QStringLiteral("ProgrammMenu"),
        {"NCProgrammladen1", "@TruTops", "@Boost", "@Wicam", "|", "dxBarDNCTransfer"});
    QMenu *erp = top(QStringLiteral("ERP"), QStringLiteral("ERPMenu"),
                     {"QuorStueckliste", "QuorFertigungsauftrag", "QuorRessource"});
    // The entry starts hidden but is registered as "ERPMenu", so setItemVisible() with that name
    // can bring it up. The command table's Hidden flag is no help here, because menus have no row
    // in that table.
    erp->menuAction()->setVisible(false);
    // LinkWindow is listed here but carries Never, so fill() leaves it out; its F8 shortcut sits
    // on the window and does not depend on the menu.
    top(QStringLiteral("&Datensatz"), QStringLiteral("DatensatzMenu"),
        {"dxBarAudit", "|", "DataSetFirst", "DataSetPrior", "DataSetNext", "DataSetLast", "|", "dxBarAddIndex", "|",
         "dxLockBtn", "dxBarCalc", "|", "DataSetCancel", "DataSetInsert", "DataSetDelete", "DataSetRefresh1",
         "dxBarReload", "|", "Informationerstellen1", "dxBarDBClipPaste", "dxBarDBClipCopy", "dxBarBtnSchedule",
         "dxBarBtnWinword", "|", "dxBarSendZKXEmail", "dxBarSendZKXDesktop", "|", "DataSetEdit", "EditAllValues1",
         "dxBarButton_ReplaceAll", "|", "Allemarkieren1", "LinkWindow"});
    top(QStringLiteral("DB-&Verwaltung"), QStringLiteral("DBVerwaltungMenu"),
        {"DatensatzinExcel", "alsTextspeichern1", "alsXLSSpeichern", "alsXlsXSpeichern", "alsHTMLspeichern1",
         "alsXMLSpeichern", "dxBarDBConnect", "|", "DatensaetzeImportieren", "DatensaetzeExportieren",
         "dxBarMoveCopyFile", "|", "@Batch Ablauf"});
    // dxBarSendMSG and dxBarBtnSendSQL take their places now although they start hidden. Making
    // them visible later needs no rebuild, and they appear at this position.
    top(QStringLiteral("&Optionen"), QStringLiteral("OptionenMenu"),
        {"Einstellungen2", "@Design", "dxBarSendMSG", "dxBarBtnSendSQL", "|", "OpenCadViewer", "|", "OpenCadEditor",
         "dxBarRTFEdit", "OpenPixelViewer", "OpenEditor", "|", "Makrosndern1"});
    top(QStringLiteral("&Fenster"), QStringLiteral("FensterMenu"),
        {"WindowArrangeAll", "WindowCascade", "WindowTileHorizontal", "WindowTileVertical", "|", "WindowClose",
         "WindowMinimizeItem", "Allevergrern1"});
    // HelpItem and UpdateSearch are flagged Never and do not go in, which leaves a separator at
    // the top; QMenu by default does not show a separator in first place.
    top(QStringLiteral("&Hilfe"), QStringLiteral("HilfeMenu"),
        {"HelpItem", "|", "ZalkorHomepage1", "UpdateSearch", "dxBarSupport", "|", "HelpAbout"});
    bar->addMenu(sql);
    // In the menu row these two are read by their caption.
    for (const char *name : {"dxBarBtnPrev", "dxBarButton4"}) {
        // Takes away the icon set in buildActions(), because a menu bar draws an icon in place of
        // the text. The action is shared, so the icon is gone wherever else it is placed.
        action(QLatin1String(name))->setIcon(QIcon());
        bar->addAction(action(QLatin1String(name)));
    }

    // The search history combo "SQL" at the end of the main menu's row.
    auto *corner = new QWidget(bar);
    auto *layout = new QHBoxLayout(corner);
    layout->setContentsMargins(4, 1, 4, 1);
    // The combo is a widget of its own next to the command of the same name: it is not created
    // from the QAction, and needs the connection below to follow it.
    dxBarSQL_List = new QComboBox(corner);
    dxBarSQL_List->setObjectName(QStringLiteral("dxBarSQL_List"));
    dxBarSQL_List->setEditable(true);
    dxBarSQL_List->setMaxVisibleItems(20);
    dxBarSQL_List->setMinimumWidth(220);
    dxBarSQL_List->setMaximumWidth(557);
    dxBarSQL_List->setToolTip(QStringLiteral("SQL"));
    dxBarSQL_List->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(dxBarSQL_List);
    bar->setCornerWidget(corner, Qt::TopRightCorner);
    QAction *sqlList = action(QStringLiteral("dxBarSQL_List"));
    // Carries the command's enabled state over to the combo, so the combo obeys the same rule as
    // buttons and menu items. changed() is emitted for other properties too, which does no harm,
    // as setting an unchanged state has no effect.
    connect(sqlList, &QAction::changed, dxBarSQL_List, [this, sqlList] {
        dxBarSQL_List->setEnabled(sqlList->isEnabled());
    });

    // m_tabPopup has to exist before this call; unlike the other menus it is not made by newMenu()
    // and so has no entry in m_menus.
    fill(m_tabPopup, {"NeuMaskeffnen1", "Reiterumbenennen1"});
    // The drop-down menu of the mask windows' drawing buttons.
    fill(newMenu(QStringLiteral("PopCad"), QStringLiteral("PopCad")),
         {"Zeichnungladen1", "CADInsert", "OpenNewWindow", "|", "CadDDEUtil", "|", "Zeichnungdrucken1"});
}

// Runs after buildMenus(), as items with "@" take their menu from m_menus. The bars share the
// QActions of the menus, so enabling, hiding or checking a command shows in both at once.
void TMorrin::buildBars()
{
    auto newBar = [this](const QString &caption, std::initializer_list<const char *> items, bool textBesideIcon = false) {
        auto *b = new QToolBar(caption, this);
        // Qt matches a saved layout to the bars by object name, and m_barRequested uses it as its
        // key as well. Renaming a bar here would make it lose its stored position and miss the
        // setting addressed to the old name.
        b->setObjectName(caption);
        b->setIconSize(QSize(16, 16));
        b->setToolButtonStyle(textBesideIcon ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
        for (const char *item : items) {
            const QString s = QString::fromUtf8(item);
            if (s == QLatin1String("|")) {
                b->addSeparator();
            } else if (s.startsWith(QLatin1Char('@'))) {
                QMenu *m = m_menus.value(s.mid(1));
                b->addAction(m->menuAction());
                // With InstantPopup a plain click opens the menu. The menu's entry has no action
                // of its own to run, so a click would otherwise appear to do nothing.
                if (auto *button = qobject_cast<QToolButton *>(b->widgetForAction(m->menuAction())))
                    button->setPopupMode(QToolButton::InstantPopup);
            } else if (QAction *a = action(s); a && !a->property("zkNever").toBool()) {
                b->addAction(a);
            }
        }
        addToolBar(Qt::TopToolBarArea, b);
        m_bars.insert(caption, b);
        m_barOrder.append(b);
        return b;
    };

    newBar(QStringLiteral("File Menu"), {"Open", "OpenMaske"});
    newBar(QStringLiteral("Database I Menu"),
           {"dxBarReload", "|", "DataSetFirst", "DataSetPrior", "DataSetNext", "DataSetLast", "|", "DataSetRefresh1",
            "|", "dxBarCalc", "Informationerstellen1"});
    newBar(QStringLiteral("Database II Menu"),
           {"DataSetInsert", "DataSetEdit", "EditAllValues1", "|", "dxBarSendMSG", "|", "DataSetDelete", "dxLockBtn",
            "dxBarAudit", "|", "DataSetPost", "DataSetCancel"});
    newBar(QStringLiteral("SQL Menu"), {"Datensatzsuchen1", "dxBarVorschau", "|", "dxBarBtnFlipOrder", "dxBarBtnSQL"});
    newBar(QStringLiteral("Cad Menu"),
           {"CadInfo1", "dxBarDBClipPaste", "dxBarDBClipCopy", "|", "dxBarExtReferenz", "dxBarBtnSchedule",
            "dxBarBtnWinword"});
    newBar(QStringLiteral("Report"), {"dxBarFR3", "dxBarOpenReport", "|", "DruckVorschau", "Drucken1"});
    // The bars added from here on start a second row.
    addToolBarBreak(Qt::TopToolBarArea);
    newBar(QStringLiteral("Inventor"),
           {"InventorLoadIPT", "InventorLoadiam", "InventorLoadidw", "InventorLoadIPN", "|", "InventorAddIPTtoIam",
            "InventorAddIamtoIam", "|", "PrintInventorFile", "InventorReplaceIPT", "InventorReplaceIAM",
            "InventorIPropertiesBtn", "InventorReplaceIDWReferenzBtn"});
    // All eight commands on this bar are flagged Hidden, so the bar counts as empty when the loop
    // at the end of this method looks at it, and it is hidden until one of them is shown.
    newBar(QStringLiteral("INV_Inventor"),
           {"INV_SaveAll", "|", "INV_Abwicklung", "INV_Gewicht", "INV_iProperties", "INV_Stl", "INV_SaveDWG",
            "INV_Kundenname", "|", "INV_Findrec"});
    newBar(QStringLiteral("Solidworks"),
           {"SWLoadSLDPRT", "|", "SWLoadSldAsm", "SWLoadSlddrw", "|", "SWsldprtInsrt", "SWSldasmInsert", "SWPrintAll"});
    newBar(QStringLiteral("Solid Edge"),
           {"SolidEdgeLoadPart", "SolidEdgeLoadAsm", "SolidEdgeLoadDft", "SolidEdgeLoadPsm", "|", "SolidEdgeInsertPar",
            "SolidEdgeInsertAsm", "SolidEdgeInsertPsm", "SolidEdgePrintDft"});
    newBar(QStringLiteral("Wicam"), {"@Wicam"}, true);
    newBar(QStringLiteral("QuorCOM"), {"QuorStueckliste", "QuorFertigungsauftrag", "QuorRessource"}, true);
    newBar(QStringLiteral("Trumpf TruTops"), {"@TruTops"}, true);
    newBar(QStringLiteral("Trumpf Boost"), {"@Boost"}, true);
    // Done once the bars are filled, since the test looks at their items. The second argument is
    // false because nothing has been switched by the settings at this point.
    for (QToolBar *b : std::as_const(m_barOrder))
        applyBarVisibility(b, false);
}

// Needs the actions from buildActions() and also the history entry from buildMenus(), which is in
// m_servedLater. It is meant to run once: a second run would connect the slots again and each
// click would then act twice.
void TMorrin::connectCommands()
{
    auto on = [this](const char *name, auto slot) {
        connect(action(QLatin1String(name)), &QAction::triggered, this, slot);
    };
    on("FileExitItem", &TMorrin::FileExitItemClick);
    on("dxBarDBConnect", &TMorrin::dxBarDBConnectClick);
    on("Einstellungen2", &TMorrin::Einstellungen2Click);
    on("Makrosndern1", &TMorrin::Makrosndern1Click);
    on("HelpAbout", &TMorrin::HelpAboutClick);
    on("HelpItem", &TMorrin::HelpItemClick);
    on("ZalkorHomepage1", &TMorrin::ZalkorHomepage1Click);
    on("dxBarSupport", &TMorrin::dxBarSupportClick);
    on("WindowArrangeAll", &TMorrin::WindowArrangeClick);
    on("WindowCascade", &TMorrin::WindowCascadeClick);
    on("WindowTileHorizontal", &TMorrin::WindowTileHorizontalClick);
    on("WindowTileVertical", &TMorrin::WindowTileVerticalClick);
    on("WindowClose", &TMorrin::WindowCloseClick);
    on("WindowMinimizeItem", &TMorrin::WindowMinimizeItemClick);
    on("Allevergrern1", &TMorrin::Allevergrern1Click);
    on("Reiterumbenennen1", &TMorrin::Reiterumbenennen1Click);
    on("DataSetRefresh1", &TMorrin::Refresh1Click);
    on("Allemarkieren1", &TMorrin::Allemarkieren1Click);
    on("dxBarSendMSG", &TMorrin::dxBarSendMSGClick);
    on("dxBarBtnSendSQL", &TMorrin::dxBarBtnSendSQLClick);

    // These nine commands differ only in the value they pass on, so they share one lambda instead
    // of a slot each.
    const QList<QPair<const char *, MaskChild::DatasetAction>> dataset = {
        {"DataSetFirst", MaskChild::DatasetAction::First},   {"DataSetPrior", MaskChild::DatasetAction::Prior},
        {"DataSetNext", MaskChild::DatasetAction::Next},     {"DataSetLast", MaskChild::DatasetAction::Last},
        {"DataSetInsert", MaskChild::DatasetAction::Insert}, {"DataSetEdit", MaskChild::DatasetAction::Edit},
        {"DataSetPost", MaskChild::DatasetAction::Post},     {"DataSetCancel", MaskChild::DatasetAction::Cancel},
        {"DataSetDelete", MaskChild::DatasetAction::Delete},
    };
    // The init-capture kind = kind copies the value into the lambda; before C++20 a structured
    // binding cannot be captured by its plain name.
    for (const auto &[name, kind] : dataset)
        connect(action(QLatin1String(name)), &QAction::triggered, this, [this, kind = kind] {
            // The mask is looked up at the moment of the click, so the command goes to the window
            // that is active then. Without an active mask nothing happens, which matters because
            // several of these commands have shortcuts.
            if (MaskChild *mask = activeMaskChild())
                mask->datasetAction(kind);
        });

    // Commands of later parts run the code handed in for them.
    for (const QString &name : std::as_const(m_servedLater)) {
        QAction *a = action(name);
        if (!a)
            continue;
        // The handler is looked up on each trigger, so setCommandHandler() can set, replace or
        // remove it later without touching this connection. value() returns a copy, which stays
        // alive even if the handler replaces itself while running. The action is passed along so
        // that one handler can serve several buttons and read their data and "Tag".
        connect(a, &QAction::triggered, this, [this, name, a] {
            if (const auto handler = m_handlers.value(name))
                handler(a);
        });
    }
}

// Registers the code for a command from m_servedLater and refreshes the enabled states at once. An
// empty function takes the code away again and puts the command back to pending. The result is
// false, with nothing changed, for a name that does not wait for code.
bool TMorrin::setCommandHandler(const QString &name, std::function<void(QAction *)> handler)
{
    if (!acceptsLaterCode(name))
        return false;
    if (handler) {
        m_handlers.insert(name, std::move(handler));
        m_pending.remove(name);
    } else {
        m_handlers.remove(name);
        m_pending.insert(name);
    }
    UpdateMenuItems();
    return true;
}

// For a command whose work is done by a widget and not by a handler. With "dxBarSQL_List", for
// instance, the name leaves m_pending, UpdateMenuItems() enables the action while a mask is open,
// and the action's changed() enables the combo. Any earlier handler is dropped, so triggering the
// action itself runs nothing through m_handlers.
bool TMorrin::setCommandServedByItsWidget(const QString &name)
{
    if (!acceptsLaterCode(name))
        return false;
    m_handlers.remove(name);
    m_pending.remove(name);
    UpdateMenuItems();
    return true;
}

bool TMorrin::acceptsLaterCode(const QString &name) const
{
    // Asks m_servedLater and not m_pending, so a command that already has its code can still be
    // given other code or lose it.
    if (m_servedLater.contains(name))
        return true;
    // A misspelt name would leave its command disabled for good.
    qCritical("Zalkor: the main window has no command \"%s\" that waits for its code", qPrintable(name));
    return false;
}

bool TMorrin::isCommandPending(const QString &name) const
{
    return m_pending.contains(name);
}

QStringList TMorrin::pendingCommands() const
{
    QStringList list;
    // Walks the action list instead of the set itself, so that the names come out in order of
    // creation; a hash-based set has no fixed order.
    for (QAction *a : m_actionOrder)
        if (m_pending.contains(a->objectName()))
            list.append(a->objectName());
    return list;
}

QList<QAction *> TMorrin::allActions() const
{
    // Holds the entries of the menus as well as the commands, in order of creation.
    return m_actionOrder;
}

QList<QToolBar *> TMorrin::allBars() const
{
    return m_barOrder;
}

// ---------------------------------------------------------------------------
// The enabling rule

void TMorrin::setEnabledByRule(QAction *a, bool enabled)
{
    const QString name = a->objectName();
    // The rule can allow a command, but either set can still refuse it. OpenMaske shows this:
    // kAlwaysEnabled gives it true, yet it stays grey while it is in m_pending. Changing the
    // enabled state should go through here, otherwise the next UpdateMenuItems() sets it back.
    a->setEnabled(enabled && !m_pending.contains(name) && !m_forcedOff.contains(name));
}

// Works out the whole table of states first and applies it in a single pass at the end. The order
// of the inserts is therefore the order of precedence: a later insert for the same name replaces
// the earlier one, and no action passes through an intermediate state that would make bars and
// menus flicker.
void TMorrin::UpdateMenuItems()
{
    MenuTimer1->stop();
    const QList<MaskChild *> masks = maskChildren();
    const bool anyOpen = !masks.isEmpty();
    // May be null even while masks are open, if none of them is the active one. The conditions
    // below test it again for that reason and do not rely on anyOpen.
    MaskChild *mask = anyOpen ? activeMaskChild() : nullptr;

    QHash<QString, bool> state;
    // Everything follows whether a mask window is open.
    for (QAction *a : std::as_const(m_actionOrder))
        state.insert(a->objectName(), anyOpen);
    // Drawing and program commands need the active mask's record folder.
    const bool hasFolder = mask && !mask->cadFolder().isEmpty();
    // This greys the two menus as a whole. The commands inside keep the state they got from
    // anyOpen, so CadInfo1 on the "Cad Menu" bar does not depend on the folder.
    for (const char *name : {"ZeichnungMenu", "ProgrammMenu"})
        state.insert(QLatin1String(name), anyOpen && hasFolder);
    // Post and cancel while the record is edited or inserted.
    const bool editing = mask
        && (mask->dataState() == MaskChild::DataState::Edit || mask->dataState() == MaskChild::DataState::Insert);
    // Replaces the value the first loop entered for the name. With a mask open but its record
    // merely browsed, Post goes from true to false here.
    state.insert(QStringLiteral("DataSetPost"), editing);
    state.insert(QStringLiteral("DataSetCancel"), editing);
    state.insert(QStringLiteral("DataSetInsert"), anyOpen);
    state.insert(QStringLiteral("DataSetDelete"), anyOpen);
    // The lock needs the lock field.
    state.insert(QStringLiteral("dxLockBtn"), mask && mask->hasField(QStringLiteral("ZKLock")));
    // Comes after the general loop so that it wins over anyOpen = false when no mask is open.
    for (const char *name : kAlwaysEnabled)
        state.insert(QLatin1String(name), true);
    zk::db::Connection *db = m_dataModule ? m_dataModule->nxDatabase() : nullptr;
    // Offered only as long as there is no connection, and independent of open masks. Its menu
    // DBVerwaltungMenu is in kAlwaysEnabled, so the command can be reached on an otherwise empty
    // window.
    state.insert(QStringLiteral("dxBarDBConnect"), db == nullptr);
    // Without a mask both commands already have false from the first loop, and the table lookup is
    // spared.
    if (anyOpen) {
        // The audit table belongs to the mask's own table and is found by its name: for a table
        // "Teile" it would be "Teile:Audit Log". The order of the tests keeps mask and db from
        // being used while null.
        state.insert(QStringLiteral("dxBarAudit"),
                     mask && db && db->tableExists(mask->tableName() + QStringLiteral(":Audit Log")));
        const zk::ini::IniFile *settings = mask ? mask->tableSettings() : nullptr;
        // The command is usable if the mask's table settings contain a section "onCalc"; what
        // stands in the section is not looked at here.
        state.insert(QStringLiteral("dxBarCalc"), settings && settings->sectionExists(QStringLiteral("onCalc")));
    }
    for (QAction *a : std::as_const(m_actionOrder))
        setEnabledByRule(a, state.value(a->objectName()));
    setWindowTitle(QStringLiteral("Zalkor Pro") + m_context.version.text + QStringLiteral(" NX  "));
}

// ---------------------------------------------------------------------------
// What the settings store switches

void TMorrin::setBarVisible(const QString &caption, bool visible)
{
    // The wish is stored before the bar is looked at, because it may not be possible to fulfil
    // yet: a bar with no visible item stays hidden, and applyBarVisibility() reads the stored
    // value when an item appears.
    m_barRequested.insert(caption, visible);
    if (QToolBar *b = bar(caption))
        applyBarVisibility(b, true);
}

// Accepts the name of a menu as well as of a command, since both are in m_actions. An unknown name
// is ignored.
void TMorrin::setItemVisible(const QString &name, bool visible)
{
    QAction *a = action(name);
    if (!a)
        return;
    a->setVisible(visible);
    // A bar may have gained its first visible item or lost its last. Showing INV_SaveAll, for
    // example, gives "INV_Inventor" something to display, so each bar holding the action is judged
    // again. false leaves alone a bar the user has closed.
    for (QToolBar *b : std::as_const(m_barOrder))
        if (b->actions().contains(a))
            applyBarVisibility(b, false);
}

// The ban is kept in m_forcedOff and so survives later runs of UpdateMenuItems(); setting enabled
// only lifts it and does not switch the command on against the rule.
void TMorrin::setCommandEnabled(const QString &name, bool enabled)
{
    if (enabled)
        m_forcedOff.remove(name);
    else
        m_forcedOff.insert(name);
    // Switching off affects this one action and can be done directly. After lifting the ban the
    // proper state depends on masks, record and connection, so the full rule has to run.
    if (QAction *a = action(name); a && !enabled)
        a->setEnabled(false);
    else
        UpdateMenuItems();
}

// Reconciles three wishes for a bar: whether it has anything to show, what the settings ask for,
// and how the user left it. settingsChanged is true when the settings have just switched this bar,
// and false when merely its items may have changed.
void TMorrin::applyBarVisibility(QToolBar *b, bool settingsChanged)
{
    // A bar whose every item is hidden would only be an empty grey strip; it
    // comes back when an item does. Otherwise a bar keeps what the user made
    // of it (Menu.ini) unless the settings switch it.
    bool any = false;
    // isVisible() of a QAction is its own flag and does not ask whether the window is on screen,
    // so this also works before the window is shown. Separators are left out, as a bar with
    // nothing else would still be empty.
    for (QAction *a : b->actions())
        any = any || (!a->isSeparator() && a->isVisible());
    if (!any) {
        // The mark is set only if the bar was not hidden before. A bar the user had already closed
        // gets no mark and so does not pop up when one of its items becomes visible.
        if (!b->isHidden())
            m_hiddenAsEmpty.insert(b);
        b->hide();
        return;
    }
    // A bar the settings have never mentioned counts as wanted.
    const bool requested = m_barRequested.value(b->objectName(), true);
    // A switch by the settings decides outright and clears the mark. In the other branch remove()
    // tells whether this method had hidden the bar; it comes first in the condition so that the
    // mark is cleared even if the bar is not wanted. A bar without the mark is left as it is,
    // shown or hidden.
    if (settingsChanged) {
        m_hiddenAsEmpty.remove(b);
        b->setVisible(requested);
    } else if (m_hiddenAsEmpty.remove(b) && requested) {
        b->show();
    }
}

// Gives a load button a drop-down with one entry per template file, replacing any earlier one. An
// empty list just removes it.
void TMorrin::setTemplateMenu(const QString &extension, const QStringList &templates)
{
    // The keys are in upper case, so ".idw" and ".IDW" both lead to InventorLoadidw. An extension
    // outside the table yields an empty name, for which no action is registered, and the method
    // ends there.
    const QString buttonName = kTemplateButtons.value(extension.toUpper());
    QAction *button = action(buttonName);
    if (!button)
        return;
    // The old menu is detached before it is given up, so the button never points to a deleted one.
    // deleteLater() waits for the event loop, which allows this call to come from an entry of that
    // very menu.
    if (QMenu *old = button->menu()) {
        button->setMenu(static_cast<QMenu *>(nullptr));
        old->deleteLater();
    }
    if (templates.isEmpty())
        return;
    auto *popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupMenu") + extension.mid(1).toUpper());
    for (const QString &file : templates) {
        // Accepts both kinds of slash. With no separator both searches give -1, and -1 + 1 = 0
        // keeps the whole string. "Vorlagen\A3.idw" becomes "A3.idw" here and "A3" after the next
        // step.
        QString base = file.mid(qMax(file.lastIndexOf(QLatin1Char('/')), file.lastIndexOf(QLatin1Char('\\'))) + 1);
        // Cuts at the last dot, so "A3.quer.idw" keeps "A3.quer". A dot in first place is not cut,
        // since the entry would otherwise have no text.
        if (const int dot = base.lastIndexOf(QLatin1Char('.')); dot > 0)
            base.truncate(dot);
        QAction *entry = popup->addAction(base);
        // Description: the extension; key tip: the template's name.
        entry->setData(extension.toLower());
        entry->setProperty("KeyTip", base);
        // An entry runs the handler of its button but passes itself. The handler can tell the two
        // apart by "KeyTip", which is empty on the button and holds the template's name on the
        // entry. Entries carry no "Tag".
        connect(entry, &QAction::triggered, this, [this, buttonName, entry] {
            if (const auto handler = m_handlers.value(buttonName))
                handler(entry);
        });
    }
    button->setMenu(popup);
    // The popup mode belongs to the tool button, not to the action, so it is set on each bar that
    // shows the command; widgetForAction() gives null for the others and the cast passes that on.
    // MenuButtonPopup keeps the click for the normal load and opens the templates from the arrow
    // beside it.
    for (QToolBar *b : std::as_const(m_barOrder))
        if (auto *tool = qobject_cast<QToolButton *>(b->widgetForAction(button)))
            tool->setPopupMode(QToolButton::MenuButtonPopup);
}

// ---------------------------------------------------------------------------
// The skin gallery "Design"

void TMorrin::refreshSkinGallery()
{
    // The entries belong to the menu, so clear() also deletes them together with their
    // connections. If there is no settings window the gallery then stays empty.
    m_skinMenu->clear();
    if (!m_settingsWindow)
        return;
    const int current = m_settingsWindow->currentSkin();
    const QStringList skins = m_settingsWindow->skinNames();
    for (int i = 0; i < skins.size(); ++i) {
        QAction *a = m_skinMenu->addAction(skins.at(i));
        a->setCheckable(true);
        a->setChecked(i == current);
        // The index is captured by value. It stays valid because the entries are built anew each
        // time the menu opens.
        connect(a, &QAction::triggered, this, [this, i] { chooseSkin(i); });
    }
}

void TMorrin::chooseSkin(int index)
{
    // The gallery lists the store's skins in the store's order, so the item
    // and the store's entry share their index.
    if (m_settingsWindow)
        m_settingsWindow->chooseSkin(index);
}

// ---------------------------------------------------------------------------
// Bar layout in Menu.ini

void TMorrin::loadBarLayout()
{
    // Has to be called after buildBars(), as restoreState() can place only bars that already
    // exist. The stored state includes whether each bar is shown, so it also replaces visibility
    // set before this call.
    const zk::ini::IniFile ini(menuIniFile());
    const QString state = ini.readString(QStringLiteral("Bars"), QStringLiteral("State"));
    // The binary state is kept as Base64 text so that it fits on one line of an INI file. With no
    // entry, as on a first start, the bars stay as they were built. A state of another version is
    // turned down by Qt with the same result.
    if (!state.isEmpty())
        restoreState(QByteArray::fromBase64(state.toLatin1()), kBarLayoutVersion);
}

void TMorrin::saveBarLayout()
{
    zk::ini::IniFile ini(menuIniFile());
    ini.writeString(QStringLiteral("Bars"), QStringLiteral("State"), QString::fromLatin1(saveState(kBarLayoutVersion).toBase64()));
    ini.writeString(QStringLiteral("Bars"), QStringLiteral("Built"), m_context.version.buildNumber);
    // The values reach the file only with save(). A failure is logged and not reported to the
    // caller, since just the bar layout is lost.
    if (!ini.save())
        qWarning("Zalkor: the bar layout could not be saved: %s", qPrintable(ini.errorString()));
}

// Replaces the whole list; clear() deletes the old entries and their connections. Each entry hands
// on the name captured in its lambda, in the form it was given here.
void TMorrin::setBatchList(const QStringList &names)
{
    dxBarBatchList->clear();
    for (const QString &name : names) {
        QAction *entry = dxBarBatchList->addAction(name);
        connect(entry, &QAction::triggered, this, [this, name] { dxBarBatchListClick(name); });
    }
    // Shows the entry as soon as there are names and hides it again when the list becomes empty.
    dxBarBatchList->menuAction()->setVisible(!names.isEmpty());
}

QStringList TMorrin::batchList() const
{
    QStringList names;
    // The names are read back from the menu entries, so the menu is the one place they are kept
    // and the order is that of setBatchList().
    for (QAction *a : dxBarBatchList->actions())
        names.append(a->text());
    return names;
}
