/*
 * Sits between the mask windows and the main window and passes calls both ways. A click reaches a
 * handler registered by command name, the handler asks for the active mask again and lets that
 * mask do the work; a mask in turn reads settings and database, or sets panels and buttons,
 * through the same object. Opening a table runs from the dialog or the history through the saved
 * search into DatenbankPreOpen, which may turn to another tab, so callers look up the active mask
 * afresh afterwards. A mask that is closing is not handed out by the building code. Some calls can
 * arrive while the main window is already going, and those test m_mainAlive first.
 */
#include "masks/wiring/MorrinMasks.h"

#include "core/context/Busy.h"
#include "core/settings/SettingsStore.h"
#include "core/data/DM1.h"
#include "core/context/AppContext.h"
#include "core/mainwindow/Morrin.h"
#include "platform/fs/FileNames.h"
#include "core/rights/Rights.h"
#include "core/widgets/ReorderList.h"
#include "core/widgets/ColorBox.h"
#include "masks/definition/MaskText.h"
#include "masks/window/MaskBuilder.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/OpenDbDlg.h"
#include "masks/definition/UserMaskIni.h"
#include "platform/db/Connection.h"
#include "platform/fs/CaseLookup.h"
#include "platform/fs/SafeName.h"
#include "platform/shell/Desktop.h"
#include "platform/text/TextFile.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>

using namespace zk::masks;

namespace {

// Upper limit of the "History" list; addToHistory drops entries from the old end once the list is
// longer than this.
constexpr int kHistoryEntries = 10;

} // namespace

// The commands that would leave the record being edited or act on other
// records or windows, by the main window's names for them.
const QStringList MorrinMasks::RecordCommands = {
    QStringLiteral("DateiMenu"), QStringLiteral("OpenMaske"), QStringLiteral("CloseMaskItem"), QStringLiteral("Open"),
    QStringLiteral("Sendenan"), QStringLiteral("dxBarMRU"), QStringLiteral("SuchenMenu"),
    QStringLiteral("Zeichnungladen1"), QStringLiteral("CADInsert"), QStringLiteral("OpenNewWindow"),
    QStringLiteral("CadInfo1"), QStringLiteral("EraseCad"), QStringLiteral("Zeichnungdrucken1"),
    QStringLiteral("Seriendruck1"), QStringLiteral("SolidEdgeMenu"), QStringLiteral("ProgrammMenu"),
    QStringLiteral("DBVerwaltungMenu"), QStringLiteral("OptionenMenu"), QStringLiteral("InventorMenu"),
    QStringLiteral("FensterMenu"), QStringLiteral("dxBarBtnSchedule"), QStringLiteral("dxBarExtReferenz"),
    QStringLiteral("DataSetFirst"), QStringLiteral("DataSetPrior"), QStringLiteral("DataSetNext"),
    QStringLiteral("DataSetLast"), QStringLiteral("dxBarBtnWinword"), QStringLiteral("SolidworksMenu"),
    QStringLiteral("SWLoadSldAsm"), QStringLiteral("SWLoadSLDPRT"), QStringLiteral("SWLoadSlddrw"),
    QStringLiteral("SWsldprtInsrt"), QStringLiteral("SWSldasmInsert"), QStringLiteral("SWPrintAll"),
    QStringLiteral("DataSetRefresh1"), QStringLiteral("ZeichnungMenu"), QStringLiteral("EditAllValues1"),
    QStringLiteral("dxBarButton_ReplaceAll"), QStringLiteral("TruTopsMenu"), QStringLiteral("dxBarTrumpfGeos"),
    QStringLiteral("dxBarVorschau"), QStringLiteral("dxBarSendMSG"), QStringLiteral("dxBarCalc"),
    QStringLiteral("dxLockBtn"), QStringLiteral("dxBarAddIndex"), QStringLiteral("dxBarSendZKXDesktop"),
    QStringLiteral("DataSetEdit"), QStringLiteral("DataSetDelete"), QStringLiteral("dxBarDBClipPaste"),
    QStringLiteral("Allemarkieren1"), QStringLiteral("dxBarReload"),
    QStringLiteral("dxBarBtnSQL"), QStringLiteral("dxBarBtnFlipOrder"), QStringLiteral("Datensatzsuchen1"),
    QStringLiteral("SQLMenu"), QStringLiteral("dxBarBtnSQLEdit"), QStringLiteral("dxBarBtnSQLLoad"),
    QStringLiteral("dxBarBtnSqlSave"), QStringLiteral("dxBarSendZKXEmail"), QStringLiteral("dxBarCreatePDFfromIDW"),
    QStringLiteral("InventorLoadIPT"), QStringLiteral("InventorLoadiam"), QStringLiteral("InventorLoadidw"),
    QStringLiteral("InventorLoadIPN"), QStringLiteral("ExportASMBtn"), QStringLiteral("InventorIPropertiesBtn"),
    QStringLiteral("PrintInventorFile"), QStringLiteral("SolidEdgeLoadPart"), QStringLiteral("SolidEdgeLoadPsm"),
    QStringLiteral("SolidEdgeLoadAsm"), QStringLiteral("SolidEdgeLoadDft"), QStringLiteral("SolidEdgeInsertPar"),
    QStringLiteral("SolidEdgeInsertPsm"), QStringLiteral("SolidEdgeInsertAsm"), QStringLiteral("SolidEdgePrintDft"),
    QStringLiteral("WicamMenu"), QStringLiteral("dxBarWicamParts"), QStringLiteral("dxBarPN4000"),
    QStringLiteral("dxBarWicamNesting"), QStringLiteral("dxBarFR3"), QStringLiteral("dxBarOpenReport"),
    QStringLiteral("DruckVorschau"), QStringLiteral("Drucken1"), QStringLiteral("FormularMenu"),
    QStringLiteral("INV_SaveAll"), QStringLiteral("INV_Abwicklung"), QStringLiteral("INV_Gewicht"),
    QStringLiteral("INV_iProperties"), QStringLiteral("INV_Stl"), QStringLiteral("INV_SaveDWG"),
    QStringLiteral("INV_Kundenname"), QStringLiteral("INV_Findrec"), QStringLiteral("InventorAddIPTtoIam"),
    QStringLiteral("InventorAddIamtoIam"), QStringLiteral("InventorReplaceIPT"), QStringLiteral("InventorReplaceIAM"),
    QStringLiteral("InventorReplaceIDWReferenzBtn"),
};

// The order matters at the end: installCommands uses the main window's widgets and menu, and the
// handlers it registers call back into this object, so the database source and the last run are
// set up before it.
MorrinMasks::MorrinMasks(TMorrin &main)
    : m_main(main)
    , m_mainAlive(&main)
{
    // The connection is looked up on each call instead of being stored, so a data module that
    // comes, goes or is replaced later is noticed. Without a main window or a data module the
    // answer is null, which callers treat as offline.
    m_database = [this]() -> zk::db::Connection * {
        TDataM1 *dm = m_mainAlive ? m_main.dataModule() : nullptr;
        return dm ? dm->nxDatabase() : nullptr;
    };
    main.setMaskHost(this);
    m_lastRun = std::make_unique<LastRun>(*this);
    main.setLastRunHandler(m_lastRun.get());
    connect(main.MainAdvOfficeMDITabSet, &QMdiArea::subWindowActivated, this, &MorrinMasks::maskActivated);
    installCommands();
}

// Takes back what the constructor registered, because the main window would otherwise keep
// pointers to a destroyed object.
MorrinMasks::~MorrinMasks()
{
    // A main window that lives on forgets the masks; a destroyed one is left alone.
    if (!m_mainAlive)
        return;
    // Another host may have been set in the meantime; that one stays in place.
    if (m_main.maskHost() == this)
        m_main.setMaskHost(nullptr);
    m_main.setLastRunHandler(nullptr);
}

void MorrinMasks::installCommands()
{
    // The main window refuses a name it does not know; every test that builds
    // the masks' wiring then stops here.
    auto serve = [this](const char *name, void (MorrinMasks::*slot)()) {
        // The handler drops the QAction it is given. A slot that needs the button's state, such as
        // the lock command, fetches the action by name itself.
        const bool known = m_main.setCommandHandler(QLatin1String(name), [this, slot](QAction *) { (this->*slot)(); });
        Q_ASSERT_X(known, "MorrinMasks::installCommands", name);
    };
    serve("Open", &MorrinMasks::OpenClick);
    serve("OpenMaske", &MorrinMasks::OpenMaskeExecute);
    serve("CloseMaskItem", &MorrinMasks::CloseMaskItemClick);
    serve("NeuMaskeffnen1", &MorrinMasks::NeuMaskeffnen1Click);
    serve("dxBarReload", &MorrinMasks::dxBarReloadClick);
    serve("dxLockBtn", &MorrinMasks::dxLockBtnClick);
    // The history menu and the SQL box carry their own behaviour.
    for (const char *name : {"dxBarMRU", "dxBarSQL_List"}) {
        const bool known = m_main.setCommandServedByItsWidget(QLatin1String(name));
        Q_ASSERT_X(known, "MorrinMasks::installCommands", name);
    }
    // What the user typed is what runs: the history only suggests (in a
    // list, never filling in the line), and an entry that differs in case
    // is another condition, not the typed one.
    QComboBox *sql = m_main.dxBarSQL_List;
    // A combo box has a completer only while it is editable, so the pointer can be null here.
    if (QCompleter *completer = sql->completer()) {
        completer->setCaseSensitivity(Qt::CaseSensitive);
        completer->setCompletionMode(QCompleter::PopupCompletion);
    }
    // The lambda leaves out the index that the signal carries, so the line runs with the default
    // origin Typed; dxBarSQL_ListCloseUp raises it to Outside itself when the mask knows the text
    // as foreign.
    connect(sql, &QComboBox::activated, this, [this] { dxBarSQL_ListCloseUp(); });
    // The history is still empty at this point, so this clears whatever entries the menu was
    // created with.
    rebuildHistoryMenu();
}

// --- windows -------------------------------------------------------------------------------------

TfrmMaske *MorrinMasks::activeMask() const
{
    // Yields null both when no child is active and when the active child is some other kind of
    // MaskChild, so callers need just one test.
    return dynamic_cast<TfrmMaske *>(m_main.activeMaskChild());
}

QList<TfrmMaske *> MorrinMasks::masks() const
{
    QList<TfrmMaske *> list;
    for (MaskChild *m : m_main.maskChildren())
        if (auto *t = dynamic_cast<TfrmMaske *>(m))
            list << t;
    return list;
}

// Finds the frame that holds a mask by comparing widget pointers. Null means the mask has not been
// added to the tab area or has already left it.
QMdiSubWindow *MorrinMasks::subWindowOf(const TfrmMaske *mask) const
{
    for (QMdiSubWindow *w : m_main.MainAdvOfficeMDITabSet->subWindowList(QMdiArea::CreationOrder))
        if (w->widget() == mask)
            return w;
    return nullptr;
}

MaskChild *MorrinMasks::CreateMDIChild(const QString &maskFile, const QString &title)
{
    return buildMask(maskFile, title);
}

// Builds the window first and wires it afterwards, since the wiring needs the finished controls. A
// mask can start closing while it is built or wired, for example when its table does not open, so
// isClosing is asked again before each further step and the caller gets null instead of a window
// that is about to vanish.
TfrmMaske *MorrinMasks::buildMask(const QString &maskFile, const QString &title)
{
    MaskBuilder builder(*this);
    // Set before the builder runs, and it keeps the new file name even when no mask comes out of
    // the build.
    m_main.Dbm = maskFile;
    TfrmMaske *mask = builder.CreateMDIChild(maskFile, title);
    if (mask && !mask->isClosing() && m_wireMask)
        m_wireMask(*mask);
    if (mask && !mask->isClosing())
        m_main.UpdateMenuItems();
    return mask && !mask->isClosing() ? mask : nullptr;
}

void MorrinMasks::showMaskWindow(TfrmMaske *window)
{
    QMdiSubWindow *sub = m_main.addMaskChild(window);
    // A mask window that goes (its table did not open) takes its tab along.
    QPointer<QMdiSubWindow> guard(sub);
    // The mask can also be destroyed as a child of its own subwindow. The guard is null by then,
    // so close is not called on a frame that is itself being torn down.
    connect(window, &QObject::destroyed, sub, [guard] {
        if (guard)
            guard->close();
    });
    // Before the main window is visible no show event reaches the mask.
    window->FormShow();
}

// The title is read back from the mask after it was set, so the tab shows the caption as the mask
// holds it. The hint is set even if no subwindow was found.
void MorrinMasks::addWindowTab(TfrmMaske *window, const QString &tabCaption)
{
    if (QMdiSubWindow *sub = subWindowOf(window)) {
        window->setTabCaption(tabCaption);
        sub->setWindowTitle(window->tabCaption());
    }
    m_main.setTabHint(window, window->tableName().toUpper());
}

void MorrinMasks::maskActivated(QMdiSubWindow *window)
{
    // Qt sends a null window when no subwindow is active any more; the test covers that and
    // children that are not masks.
    if (auto *mask = window ? dynamic_cast<TfrmMaske *>(window->widget()) : nullptr)
        mask->FormActivate();
}

QWidget *MorrinMasks::messageParent() const
{
    return &m_main;
}

// --- settings, database, helpers ----------------------------------------------------------------

void MorrinMasks::mirrorActiveMaskLater()
{
    // Waits for the next turn of the event loop, so the mirroring happens after the current work
    // is finished. The main window may be gone by then, hence the test inside the lambda.
    QTimer::singleShot(0, this, [this] {
        if (!m_mainAlive)
            return;
        // Cleared before the lookup: with no active mask the name stays empty, and with one its
        // activation starts from an empty name.
        setActiveChildName(QString());
        if (TfrmMaske *active = activeMask())
            active->FormActivate();
    });
}

BusyState &MorrinMasks::busyState()
{
    return m_main.context().busy;
}

// Builds a new copy from the store on each call, so a changed option is seen at the next call. A
// source set with setSettingsSource replaces the whole result, not single values.
MaskSettings MorrinMasks::settings() const
{
    if (m_settings)
        return m_settings();
    MaskSettings s;
    s.userFolder = m_main.context().userFolder;
    const Settings &c = m_main.settings().settings();
    // The folders get their trailing separator here because users of them append file names
    // directly, as OpenClick does with ZKMask.Ini.
    s.maskFolder = AddPathDelimiter(c.maskFolder);
    s.databaseFolder = AddPathDelimiter(c.databaseFolder);
    s.databaseAlias = c.alias;
    // An empty entry in the store leaves the default that MaskSettings starts with.
    if (!c.cadExtension.isEmpty())
        s.cadExtension = c.cadExtension;
    // The lists extensions and extPrograms grow together, so the same index means the same
    // program. The ticked list holds just the active ones: with two programs of which the second
    // is inactive, the lengths are 2, 2 and 1.
    for (const Settings::ExtProgram &p : c.extPrograms) {
        s.extensions << p.extension;
        if (p.active)
            s.tickedExtensions << p.extension;
        s.extPrograms << p.entry;
    }
    s.editPreview = c.noPreviewOnEdit;
    s.drawingBackgroundBlack = c.dwgPreviewBlack;
    s.fastDwg = c.fastDwg;
    s.dwgView2002 = c.dwg2002;
    s.dwgReadCommand = c.dwgReadCommand;
    s.fieldColor = ColorBox::fromWindows(c.fieldColor);
    s.hotTextBold = c.fieldBold;
    s.skinChosen = !m_main.appliedLook().skinName.isEmpty();
    s.gridEvenColor = ColorBox::fromWindows(c.gridEvenColor);
    s.showCheckBoxes = c.showCheckBoxes;
    s.sqlTimeoutMs = c.sqlTimeout;
    s.databaseUser = c.databaseUser;
    s.treeListExpand = c.treeListExpand;
    s.infoInterval = c.infoInterval;
    return s;
}

zk::db::Connection *MorrinMasks::database()
{
    return m_database ? m_database() : nullptr;
}

// Without a connection the answer is false, so a caller cannot tell a missing table from an
// offline server here.
bool MorrinMasks::tableExists(const QString &table)
{
    zk::db::Connection *db = database();
    return db && db->tableExists(table);
}

void MorrinMasks::setPreviewButtonDown(bool down)
{
    if (QAction *a = m_main.action(QStringLiteral("dxBarVorschau")))
        a->setChecked(down);
}

QString MorrinMasks::expandMacros(const MarkedText &text, const QString &field, TfrmMaske &mask, bool safe)
{
    return m_main.macros().expand(text, field, mask.currentRecord(), safe).text();
}

void MorrinMasks::cancelIniMacro(const QString &text)
{
    m_main.macros().CancelIniMacro(text);
}

std::optional<QString> MorrinMasks::checkForMacro(const QString &typed)
{
    // Checkformacro works on the variable it is given, so a copy is passed and the copy is the
    // result. The key is fixed to Return, as if the typed text had just been confirmed. No value
    // means that the text was not taken as a macro.
    QString text = typed;
    if (m_main.macros().Checkformacro(text, Qt::Key_Return))
        return text;
    return std::nullopt;
}

bool MorrinMasks::checkForAccess(const QString &table, int right)
{
    return m_main.Rights.CheckForAccess(table, right);
}

std::optional<QString> MorrinMasks::readFieldValue(const QString &table, const QString &field, const QString &keyField,
                                                   const QString &key)
{
    // An offline database gives no value, which is different from a field that is present but
    // empty.
    zk::db::Connection *db = database();
    return db ? readFieldValueFrom(*db, table, field, keyField, key) : std::nullopt;
}

QString MorrinMasks::lastSearch() const
{
    return m_mainAlive ? m_main.fLastSearch : QString();
}

bool MorrinMasks::openUrl(const QString &address)
{
    return zk::shell::OpenUrl(address);
}

// --- frame ----------------------------------------------------------------------------------------

bool MorrinMasks::isActive(const TfrmMaske &mask) const
{
    // Comparing as MaskChild pointers needs no cast; with no active child the null pointer matches
    // no mask.
    const MaskChild *active = m_main.activeMaskChild();
    return active == &mask;
}

void MorrinMasks::setPanelText(int index, const QString &text)
{
    m_main.setStatusPanelText(index, text);
}

QString MorrinMasks::panelText(int index) const
{
    const QLabel *panel = m_main.statusPanel(index);
    return panel ? panel->text() : QString();
}

void MorrinMasks::setPanelVisible(int index, bool visible)
{
    // This panel's visibility is handed to the main window's own method instead of being set on
    // the label directly.
    if (index == 7) {
        m_main.setDdePanelVisible(visible);
        return;
    }
    if (QLabel *panel = m_main.statusPanel(index))
        panel->setVisible(visible);
}

bool MorrinMasks::panelVisible(int index) const
{
    // Asks isHidden instead of isVisible: a panel that was not hidden itself counts as visible
    // even while the main window is not shown yet.
    const QLabel *panel = m_main.statusPanel(index);
    return panel && !panel->isHidden();
}

void MorrinMasks::setPanelLook(int index, PanelLook look)
{
    QLabel *panel = m_main.statusPanel(index);
    // The index is tested against the eight entries of m_looks as well as for an existing label,
    // because it is used to write into that array.
    if (!panel || index < 0 || index >= 8)
        return;
    m_looks[index] = look;
    // Starts from the status bar's palette, not the panel's own, so the colours of the previous
    // look do not linger. Going from Alarm to RedText, for instance, loses the red background and
    // the white text and gets red text on the normal ground.
    QPalette p = m_main.dxStatusBar->palette();
    QFont f = panel->font();
    // Panels 4 and 7 are bold in every look; the others become bold for Alarm and go back to
    // normal weight afterwards.
    f.setBold(index == 4 || index == 7 || look == PanelLook::Alarm);
    panel->setAutoFillBackground(look == PanelLook::Alarm);
    if (look == PanelLook::RedText)
        p.setColor(QPalette::WindowText, Qt::red);
    if (look == PanelLook::Alarm) {
        p.setColor(QPalette::Window, Qt::red);
        p.setColor(QPalette::WindowText, Qt::white);
    }
    panel->setPalette(p);
    panel->setFont(f);
}

MaskFrame::PanelLook MorrinMasks::panelLook(int index) const
{
    return index >= 0 && index < 8 ? m_looks[index] : PanelLook::Normal;
}

void MorrinMasks::repaintStatusBar()
{
    m_main.dxStatusBar->repaint();
}

void MorrinMasks::showCalculationError(const QString &error)
{
    m_main.ParserParserError(error);
}

void MorrinMasks::setSqlHistory(const QStringList &entries, const QString &current)
{
    QComboBox *combo = m_main.dxBarSQL_List;
    // Refilling the list moves the combo's current index. With signals blocked nobody takes that
    // for a choice by the user, and the wanted line is put back last, after addItems may have
    // selected the first entry.
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItems(entries);
    combo->setCurrentText(current);
}

QStringList MorrinMasks::sqlHistory() const
{
    QStringList list;
    for (int i = 0; i < m_main.dxBarSQL_List->count(); ++i)
        list << m_main.dxBarSQL_List->itemText(i);
    return list;
}

void MorrinMasks::setSqlButtonDown(bool down)
{
    if (QAction *a = m_main.action(QStringLiteral("dxBarBtnSQL")))
        a->setChecked(down);
}

bool MorrinMasks::sqlButtonDown() const
{
    const QAction *a = m_main.action(QStringLiteral("dxBarBtnSQL"));
    return a && a->isChecked();
}

void MorrinMasks::setFlipOrderButtonDown(bool down)
{
    if (QAction *a = m_main.action(QStringLiteral("dxBarBtnFlipOrder")))
        a->setChecked(down);
}

void MorrinMasks::setLockButton(bool enabled, bool down)
{
    QAction *a = m_main.action(QStringLiteral("dxLockBtn"));
    if (!a)
        return;
    // The button is being matched to the record here, so the change of its checked state must not
    // be reported as a toggle.
    const QSignalBlocker block(a);
    a->setChecked(down);
    // A command whose handler is still pending stays off even when the mask asks for it to be
    // enabled.
    a->setEnabled(enabled && !m_main.isCommandPending(a->objectName()));
}

bool MorrinMasks::lockButtonEnabled() const
{
    const QAction *a = m_main.action(QStringLiteral("dxLockBtn"));
    return a && a->isEnabled();
}

bool MorrinMasks::lockButtonDown() const
{
    const QAction *a = m_main.action(QStringLiteral("dxLockBtn"));
    return a && a->isChecked();
}

void MorrinMasks::setBatchList(const QStringList &names)
{
    m_main.setBatchList(names);
}

void MorrinMasks::setPreviewButton(bool enabled, bool down)
{
    const QString name = QStringLiteral("dxBarVorschau");
    if (QAction *a = m_main.action(name)) {
        // Nothing switches the preview yet: the command stays off until its code is handed in.
        a->setEnabled(enabled && !m_main.isCommandPending(name));
        a->setChecked(down);
    }
}

// The main window has no drop target of its own yet: dropping files and
// records belongs to the record tools, which bring their target along. Until
// then there is nothing to switch, and the grid keeps Qt's default (no drops).
void MorrinMasks::acceptDropsOn(QWidget *)
{
}

void MorrinMasks::setFileDropEnabled(bool)
{
}

void MorrinMasks::setRecordCommandsEnabled(bool enabled)
{
    // The main window's rule first (it enables post and cancel while a
    // record is edited), then the lock of the commands that would leave it.
    m_main.UpdateMenuItems();
    applyWordButton();
    if (enabled)
        return;
    // Locking works by name, and names without an action are skipped. There is no matching loop
    // that unlocks: the commands come back through UpdateMenuItems, which ran above and decides
    // each state anew.
    for (const QString &name : RecordCommands)
        if (QAction *a = m_main.action(name))
            a->setEnabled(false);
}

// The wish is remembered because UpdateMenuItems can enable the button again later;
// applyWordButton then enforces it once more.
void MorrinMasks::setWordButtonEnabled(bool enabled)
{
    m_wordButton = enabled;
    applyWordButton();
}

// The Word button serves only tables whose settings have a [Word] section,
// and only once its command has its code.
void MorrinMasks::applyWordButton()
{
    // This can switch the button off but not on. Enabling is left to the main window's rule, so
    // applyWordButton has to run after UpdateMenuItems, not before it.
    QAction *word = m_main.action(QStringLiteral("dxBarBtnWinword"));
    if (word && word->isEnabled() && (!m_wordButton || m_main.isCommandPending(word->objectName())))
        word->setEnabled(false);
}

// The record lock comes last, because the main window's rule could enable the locked commands
// again. setRecordCommandsEnabled runs that rule a second time before it locks, so the outcome is
// the same.
void MorrinMasks::updateMenuItems()
{
    m_main.UpdateMenuItems();
    applyWordButton();
    // A record being edited keeps its commands locked.
    if (TfrmMaske *mask = activeMask(); mask && mask->MainDataSource() && mask->MainDataSource()->isEditing())
        setRecordCommandsEnabled(false);
}

void MorrinMasks::buildCaption()
{
    m_main.BuiltCaption();
}

void MorrinMasks::refresh()
{
    m_main.Refresh1Click();
}

void MorrinMasks::startMenuTimer()
{
    m_main.MenuTimer1->start();
}

// The name is held twice: the main window uses its own field, while activeChildName answers from
// m_activeChild and so needs no main window. Both must be changed together.
void MorrinMasks::setActiveChildName(const QString &name)
{
    m_activeChild = name;
    m_main.ActiveChildName = name;
}

QString MorrinMasks::statusHint() const
{
    return m_mainAlive ? m_main.statusHint() : QString();
}

void MorrinMasks::setStatusHint(const QString &hint)
{
    if (m_mainAlive)
        m_main.setStatusHint(hint);
}

// --- the main window's commands ---------------------------------------------------------------------

bool MorrinMasks::DatenbankPreOpen(const QString &Datei, const QString &SQLStrg, const QString &SQLOrder,
                                   zk::db::ConditionOrigin origin)
{
    // The same normalised name serves to find the tab, to open the table and as the window's
    // title, so spelling and outer blanks in the caller's text make no second tab.
    const QString name = withoutExtension(Datei.trimmed()).toUpper();
    // a tab already shows the table
    const int tab = m_main.ADVTabIndexOf(name);
    // Turning to an existing tab returns false and leaves the given condition and sort unused.
    // Callers that want to know whether the table is on screen must look at the active mask, not
    // at the result.
    if (tab >= 0) {
        m_main.activateMask(tab);
        return false;
    }
    TfrmMaske *mask = activeMask();
    if (!mask)
        return false;
    mask->setWindowTitle(name);
    const bool opened = mask->Datenbankoeffnen(name, SQLStrg, SQLOrder, origin);
    if (QMdiSubWindow *sub = subWindowOf(mask)) {
        mask->setTabCaption(name);
        sub->setWindowTitle(name);
    }
    m_main.setTabHint(mask, mask->tableName().toUpper());
    if (opened)
        mask->dxBarReloadClick();
    // The state is asked after the reload, so a data set that is closed by then counts as not
    // opened.
    return opened && mask->nxCachedDataSet() && mask->nxCachedDataSet()->isOpen();
}

QString MorrinMasks::labelMacros(const QString &caption, TfrmMaske &mask)
{
    return mask.checkIniMacro(caption, QString(), true);
}

void MorrinMasks::runSharedSearch(TfrmMaske &mask, const QString &table, const QString &condition)
{
    // An empty table name means the mask's own table. The result is ignored on purpose of the
    // check below: false can also mean that a tab with the table was activated.
    if (!table.isEmpty() && table.compare(mask.tableName(), Qt::CaseInsensitive) != 0)
        DatenbankPreOpen(table, QString(), QString());
    // The window that shows the table now: this one, or the tab turned to.
    TfrmMaske *target = activeMask();
    if (!target || !target->nxCachedDataSet() || !target->nxCachedDataSet()->isOpen() || condition.isEmpty())
        return;
    // The order is needed because dxBarSQL_ListCloseUp takes its text from the combo: the
    // condition has to be in the list and in the line before it runs. If the mask already shows
    // exactly this condition, nothing runs again.
    target->rememberSearch(condition);
    setSqlHistory(target->search().SQLList, condition);
    // Another user's condition: checked as one over the table's own columns.
    dxBarSQL_ListCloseUp(zk::db::ConditionOrigin::Outside);
}

void MorrinMasks::openWithSavedSearch(const QString &table)
{
    TfrmMaske *mask = activeMask();
    if (!mask)
        return;
    const UserMaskIni::Search saved = mask->userIni().search(table);
    if (saved.on && !saved.where.trimmed().isEmpty()) {
        // A stored search is text from a file, not typed in this session.
        DatenbankPreOpen(table, saved.where, QString(), zk::db::ConditionOrigin::Outside);
        // The saved search counts only when it took effect.
        if (TfrmMaske *now = activeMask(); now && now->search().SQLActive) {
            now->setSearchFields(saved.fields);
            setSqlButtonDown(true);
        }
    } else {
        DatenbankPreOpen(table, QString(), QString());
    }
}

void MorrinMasks::OpenClick()
{
    // Keeps the state of the old table, opens the chosen one and then judges by what the active
    // mask shows. If the choice did not open in the same window, the old table and its search
    // fields are put back.
    zk::db::Connection *db = database();
    if (!db) {
        zk::ui::error(&m_main, QStringLiteral("Fehler!\nDer Datenbankserver ist offline!\nStellen sie die "
                                              "Datenbankverbindung zum NXServer her."));
        return;
    }
    const QString folder = settings().databaseFolder;
    // The dialog is built once and kept for later calls, with the main window as its owner. The
    // wait cursor covers just the building.
    if (!m_openDialog) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_openDialog = new TfrmOpenDB(folder, &m_main);
        QApplication::restoreOverrideCursor();
    }
    TfrmMaske *current = activeMask();
    // Filled anew for each run, because the tables, the active mask and its remembered files can
    // differ from the last time.
    TfrmOpenDB::Source source;
    source.tables = db->tables();
    source.maskIniFile = folder + QStringLiteral("ZKMask.Ini");
    source.activeMaskFile = current ? current->definitionFile() : QString();
    source.rememberedMask = [current](const QString &table) {
        return current ? current->userIni().maskFile(table) : QString();
    };
    source.newMask = [this](const QString &maskFile) { buildMask(maskFile, QString()); };
    m_openDialog->setSource(source);
    const bool ok = m_runOpenDialog ? m_runOpenDialog(*m_openDialog) : m_openDialog->exec() == QDialog::Accepted;
    if (!ok || m_openDialog->OpenFileName.isEmpty())
        return;
    const QString chosen = m_openDialog->OpenFileName;
    // Asked again after the dialog, which can build a new mask through newMask while it is open. A
    // user who started without a mask may have one now.
    TfrmMaske *mask = activeMask();
    if (!mask) {
        zk::ui::error(&m_main, QStringLiteral("Keine Maske geladen!\nLaden Sie zuerst eine Maske, bevor Sie eine "
                                              "Tabelle öffnen."));
        return;
    }
    // the search of the table shown so far is kept for its return
    const QString previous = mask->tableName();
    const QString previousFields = mask->search().SQLFelder;
    UserMaskIni ini = mask->userIni();
    if (mask->search().SQLActive && mask->hasSearch()) {
        ini.setSearch(previous, mask->search().SQLFelder, mask->queryLine(1));
        if (!mask->queryLine(2).isEmpty())
            ini.setOrder(previous, mask->queryLine(2));
    }
    // The fields belong to the old table's search and must not carry over to the new one;
    // previousFields keeps them for the way back.
    mask->setSearchFields(QString());
    openWithSavedSearch(chosen);
    // The return value of the opening is of no use here, as an activated tab counts as success
    // too. So the test is whether the active mask has an open data set with the chosen table.
    TfrmMaske *now = activeMask();
    if (now && now->nxCachedDataSet() && now->nxCachedDataSet()->isOpen()
        && now->tableName().compare(chosen, Qt::CaseInsensitive) == 0) {
        // The list receives the table that was left, not the one opened: going from A to B puts A
        // on top.
        addToHistory(previous);
        now->userIni().setMaskFile(chosen, now->definitionFile());
    } else if (now == mask) {
        mask->setSearchFields(previousFields);
        DatenbankPreOpen(previous, QString(), QString());
    }
    // the table's search history
    if (TfrmMaske *m = activeMask()) {
        // The search history is kept per table in the user's folder, so TEILE has TEILE.sql. An
        // empty path means the name was not accepted as a file in that folder, and a missing file
        // leaves the mask's history as it is.
        const QString file = zk::fs::safeChildPath(m_main.context().userFolder, m->tableName() + QStringLiteral(".sql"));
        if (!file.isEmpty())
            if (const std::optional<QStringList> lines = zk::text::readTextLines(zk::fs::resolveCase(file)))
                m->setSearchHistory(*lines);
    }
}

// Adds nothing to the history, so the menu is not rebuilt while one of its own actions is still
// being handled.
void MorrinMasks::dxBarMRUClick(const QString &table)
{
    openWithSavedSearch(table);
}

void MorrinMasks::addToHistory(const QString &table)
{
    if (table.isEmpty())
        return;
    // Removing the table first, whatever its case, keeps it from appearing twice. With ten
    // entries, adding one that is listed leaves ten with it on top; adding a new one makes eleven,
    // and the last is dropped.
    m_history.removeIf([&table](const QString &t) { return t.compare(table, Qt::CaseInsensitive) == 0; });
    m_history.prepend(table);
    while (m_history.size() > kHistoryEntries)
        m_history.removeLast();
    rebuildHistoryMenu();
}

void MorrinMasks::rebuildHistoryMenu()
{
    QMenu *menu = m_main.menu(QStringLiteral("History"));
    if (!menu)
        return;
    menu->clear();
    for (const QString &table : std::as_const(m_history)) {
        QAction *a = menu->addAction(table);
        // The table name is copied into the lambda, because the list entry it came from can be
        // moved or removed later.
        connect(a, &QAction::triggered, this, [this, table] { dxBarMRUClick(table); });
    }
}

void MorrinMasks::OpenMaskeExecute()
{
    const QString folder = settings().maskFolder;
    const QString file = m_chooseMaskFile
                           ? m_chooseMaskFile(&m_main, folder)
                           : QFileDialog::getOpenFileName(&m_main, QString(), folder,
                                                          QStringLiteral("Datenbankmaske (*.dbm)"));
    // A cancelled choice gives an empty name. Without a database no mask is built, even if a file
    // was chosen.
    if (file.isEmpty() || !database())
        return;
    buildMask(file, QString());
}

void MorrinMasks::NeuMaskeffnen1Click()
{
    if (TfrmMaske *mask = activeMask())
        buildMask(mask->definitionFile(), QString());
}

void MorrinMasks::CloseMaskItemClick()
{
    TfrmMaske *mask = activeMask();
    if (!mask)
        return;
    if (QMdiSubWindow *sub = subWindowOf(mask))
        sub->close();
    // A closed window is deleted by a posted event. Handling those events now makes the mask
    // disappear before the menu items are worked out; the mask pointer must not be used after
    // this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_main.UpdateMenuItems();
}

void MorrinMasks::dxBarReloadClick()
{
    if (TfrmMaske *mask = activeMask()) {
        mask->dxBarReloadClick();
        mask->refreshRecordState();
    }
}

void MorrinMasks::dxBarSQL_ListCloseUp(zk::db::ConditionOrigin origin)
{
    TfrmMaske *mask = activeMask();
    QComboBox *combo = m_main.dxBarSQL_List;
    // Both forms are needed: the trimmed text is compared and run, while the line exactly as typed
    // goes back into the bar if it fails.
    const QString typed = combo->currentText();
    const QString text = typed.trimmed();
    // One Enter reaches here more than once (the combo's return and its end
    // of editing); the line runs once per event.
    if (!mask || text.isEmpty() || text == mask->queryLine(1) || m_sqlLineRunning)
        return;
    m_sqlLineRunning = true;
    // The flag falls when control returns to the event loop, so repeated calls from the same key
    // press find it set and a later Enter runs normally.
    QTimer::singleShot(0, this, [this] { m_sqlLineRunning = false; });
    // A line of the history the user did not type in this session came from a
    // file or from another user.
    if (mask->search().fromOutside(text))
        origin = zk::db::ConditionOrigin::Outside;
    // A line that was refused or failed stays in the bar to be mended, also
    // while the message says why.
    if (!mask->runCondition(text, {}, true, origin)) {
        {
            const QSignalBlocker block(combo);
            combo->setEditText(typed);
        }
        if (!mask->searchError().isEmpty())
            zk::ui::warning(mask, TfrmMaske::searchFailedText(mask->searchError()));
    }
}

void MorrinMasks::dxLockBtnClick()
{
    TfrmMaske *mask = activeMask();
    // The click has already switched the checkable button, so isChecked gives the wanted state and
    // not the stored one. That is also why the refused and the finished path both end in
    // BuiltLockBtn, which sets the button up again from the mask.
    QAction *button = m_main.action(QStringLiteral("dxLockBtn"));
    if (!mask || !button || !mask->nxCachedDataSet() || !mask->nxCachedDataSet()->isOpen())
        return;
    if (!checkForAccess(mask->tableName(), 3)) {
        zk::ui::warning(&m_main, AccessDeniedText);
        mask->BuiltLockBtn();
        return;
    }
    MaskDataSet *data = mask->nxCachedDataSet();
    {
        BusyGuard busy(m_main.context().busy);
        // The lock command alone writes ZKLock: the lock refusal does not apply.
        const auto beforeEdit = data->beforeEdit;
        data->beforeEdit = nullptr;
        // The chain stops at the first step that fails, so nothing is posted unless the value was
        // set. An edit left open by a failure is cancelled below, so the record does not stay in
        // edit mode.
        const bool ok = data->edit() && data->setValue(QStringLiteral("ZKLock"), button->isChecked()) && data->post();
        // Put back whether the write worked or not; otherwise later edits would run without the
        // mask's check.
        data->beforeEdit = beforeEdit;
        if (!ok && data->isEditing())
            data->cancel();
    }
    mask->dxBarReloadClick();
    mask->BuiltLockBtn();
}
