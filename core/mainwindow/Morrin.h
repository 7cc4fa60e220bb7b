#pragma once

#include "core/settingsui/ConfigHost.h"
#include "core/data/MainWindowHost.h"
#include "core/mainwindow/MaskHost.h"
#include "core/rights/Rights.h"
#include "core/data/SharedSearchMasks.h"
#include "core/macros/TextMacros.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class ChatLink;
class QAction;
class QComboBox;
class QDialog;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QStatusBar;
class QTabBar;
class QTimer;
class QToolBar;
class SettingsStore;
class AppContext;
struct ProductVersion;
class TDataM1;
class TfrmConfig;
class TfrmMacro;

namespace zk::dde {
class Server;
}

// The main window: the MDI frame of all mask windows with its menus, bars,
// status bar, timers and the DDE conversation "ZKSystem". One instance,
// created first of all windows; the data module and the settings store hang
// off it. It serves the settings store (ConfigHost), the data module
// (MainWindowHost) and the shared searches of other users (SharedSearchMasks).
//
// Commands whose code belongs to a later part of the program exist from the
// start but stay disabled until that part hands in its handler
// (setCommandHandler); pendingCommands() lists them.
class TMorrin : public QMainWindow, public ConfigHost, public MainWindowHost, public SharedSearchMasks
{
    Q_OBJECT
public:
    // `arguments`: the program's command-line arguments without the program.
    // The window fills the context's folders and settings file and keeps the
    // start's outcome there; the context outlives the window.
    TMorrin(AppContext &context, const QStringList &arguments, QWidget *parent = nullptr);
    // A window with a context of its own (a window built alone, as in tests).
    explicit TMorrin(const QStringList &arguments = {}, QWidget *parent = nullptr);
    ~TMorrin() override;

    // The main window's own help context.
    static constexpr int HelpContextNumber = 1000;
    // Tag of the exit timer after a shutdown order from the relay.
    static constexpr int ShutdownOrderTag = 120;

    // --- wiring of later parts ------------------------------------------
    void setMaskHost(MaskHost *host) { m_maskHost = host; }
    MaskHost *maskHost() const { return m_maskHost; }
    void setLastRunHandler(LastRunHandler *handler) { m_lastRun = handler; }
    void setDdeCommandHandler(DdeCommandHandler *handler) { m_ddeHandler = handler; }
    // The settings dialog that "Einstellungen" opens and the skin gallery
    // drives (it applies the look).
    void setSettingsWindow(TfrmConfig *window);
    // Hands in the code of a command created disabled; the command then follows
    // the enabling rule like the others. An empty handler makes it pending again.
    // False (and a critical log line) for a name that is no such command, so a
    // misspelt name fails the wiring's assertion instead of leaving a command
    // disabled without a word.
    [[nodiscard]] bool setCommandHandler(const QString &name, std::function<void(QAction *)> handler);
    // For a command whose own menu or box does the work (the history menu, the
    // SQL box): it leaves the pending list and follows the enabling rule.
    [[nodiscard]] bool setCommandServedByItsWidget(const QString &name);
    bool isCommandPending(const QString &name) const;
    QStringList pendingCommands() const;

    // --- state of the window ----------------------------------------------
    // Every DDE "OPEN" command line received, in order (it only grows).
    std::optional<QStringList> DDEBefehl;
    // Keeps an "OPEN" command line to run once the busy flag is clear; with
    // `tryLater` false it waits for the first show (a first start's
    // "OPEN <path>" argument comes this way).
    void keepOpenCommand(const QString &line, bool tryLater = true);
    // The signed-in user's rights: Admin, GroupAccess, StartSetup.
    AccessRights Rights;
    QString Dbm;             // mask file of the mask window being built
    QString ActiveChildName; // component name of the last activated mask window
    bool ReferenzOpen = false;
    QString fLastSearch;
    // The database folder read at creation (with "/") and the stored build.
    QString databaseFolder() const { return m_databaseFolder; }
    QString storedBuild() const { return m_storedBuild; }
    QString menuIniFile() const;
    QString settingsFile() const;
    // The settings store, read when the window was created; everyone who
    // needs a setting reads its value.
    SettingsStore &settings() const { return *m_settings; }
    // The look the settings last asked for (skin, bar style).
    const LookSettings &appliedLook() const { return m_look; }

    TDataM1 *dataModule() const { return m_dataModule; }
    AppContext &context() const { return m_context; }
    bool startFailed() const;
    TextMacros &macros() { return m_macros; }

    // --- controls other parts use by name ----------------------------------
    QMdiArea *MainAdvOfficeMDITabSet;
    QStatusBar *dxStatusBar;
    QComboBox *dxBarSQL_List;
    QMenu *dxBarBatchList;
    QTimer *ExitTimer;
    QTimer *MessageTimer;
    QTimer *MenuTimer1;
    zk::dde::Server *ZKSystem = nullptr;

    QAction *action(const QString &name) const { return m_actions.value(name); }
    QList<QAction *> allActions() const;
    // The bars by caption ("Database I Menu", "Inventor", ...).
    QToolBar *bar(const QString &caption) const { return m_bars.value(caption); }
    QList<QToolBar *> allBars() const;
    // The menus and sub-menus by caption ("D&atei", "Batch Ablauf", ...).
    QMenu *menu(const QString &caption) const { return m_menus.value(caption); }

    // Status-bar panels 0 to 7.
    QLabel *statusPanel(int index) const;
    void setStatusPanelText(int index, const QString &text);
    bool connectionIndicatorGreen() const { return m_connected; }
    // The bar's hint: base name of the file this user last opened in a CAD program.
    QString statusHint() const;
    void setStatusHint(const QString &hint);
    // Panel 7: shown exactly while the active mask holds its DDE link.
    void setDdePanelVisible(bool visible);

    // --- mask windows -------------------------------------------------------
    // Puts a built mask window into the frame as a new tab and activates it.
    QMdiSubWindow *addMaskChild(MaskChild *child);
    QList<MaskChild *> maskChildren() const; // in tab order
    MaskChild *activeMaskChild() const;
    int maskCount() const { return maskChildren().size(); }
    void activateMask(MaskChild *child);
    // The tab of a mask window: its hint title (the upper-cased table name).
    void setTabHint(MaskChild *child, const QString &hintTitle);
    void setTabText(MaskChild *child, const QString &caption);
    QString tabHint(int tabIndex) const;
    QString tabText(int tabIndex) const;
    // The tab set's pop-up menu ("Neue Maske öffnen...", "Reiter umbenennen").
    QMenu *tabPopupMenu() const { return m_tabPopup; }

    int ADVTabIndexOf(const QString &TabName) const;
    int FindChild(const QString &Table) const;
    int FindChild(const QString &Maskname, const QString &Table) const;
    void BuiltCaption();
    // The batch list ("Batch Ablauf"): the key names of the active mask's table
    // settings section "Batch"; the sub-menu shows only when there are some.
    void setBatchList(const QStringList &names);
    QStringList batchList() const;

    // --- routines -------------------------------------------------------------
    // The help handler: opens the web help page for contexts from 1 on.
    // Returns false always, so no other help system runs.
    static bool HelpHandler(int Command, int Data);
    // Shows a notice window that closes and frees itself after the given
    // seconds. Returns at once: the window goes by a timer, so the program
    // keeps working (and painting) meanwhile. The pointer is for tests.
    static QDialog *DialogBoxAutoClose(const QString &ACaption, const QString &APrompt, int DuracaoEmSegundos);
    void UpdateMenuItems();
    // The expression parser's error: shown in panel 5 for nine seconds.
    void ParserParserError(const QString &error);
    // A later start asked this instance to come to the front.
    void BringToFront();

    // --- first show and close ---------------------------------------------
    void FormShow();
    bool firstShowDone() const { return m_firstShowDone; }

    // --- commands -------------------------------------------------------------
    // Batch run of the named batch command over the marked rows of the active mask.
    void dxBarBatchListClick(const QString &name);
    void dxBarDBConnectClick();
    void Einstellungen2Click();
    void Makrosndern1Click();
    void HelpAboutClick();
    void HelpItemClick();
    void ZalkorHomepage1Click();
    void dxBarSupportClick();
    void WindowArrangeClick();
    void WindowCascadeClick();
    void WindowTileHorizontalClick();
    void WindowTileVerticalClick();
    void WindowCloseClick();
    void WindowMinimizeItemClick();
    void Allevergrern1Click();
    void Reiterumbenennen1Click();
    void Refresh1Click();
    void Allemarkieren1Click();
    void FileExitItemClick();
    void FormClick();
    void dxBarSendMSGClick();
    void dxBarBtnSendSQLClick();
    void ZKSystemExecuteMacro(const QStringList &Msg);
    // Runs the kept "OPEN" commands in turn while the window is not busy;
    // the rest wait for the next try.
    void runKeptOpenCommands();

    // --- ConfigHost ---------------------------------------------------------
    void startConnection() override;
    void setBarVisible(const QString &caption, bool visible) override;
    void setItemVisible(const QString &name, bool visible) override;
    void setCommandEnabled(const QString &name, bool enabled) override;
    void setTemplateMenu(const QString &extension, const QStringList &templates) override;
    void applyLook(const LookSettings &look) override;
    ActiveMaskInfo activeMask() const override;
    SettingsStore *settingsStore() override { return m_settings.get(); }
    BusyState &busyState() override;
    QAbstractItemModel *historyModel(History which) override;
    void closeHistories() override;
    bool clearHistory(History which, QString *error) override;
    bool windowExists(const QString &title) const override;
    void startProgram(const QString &program, const QString &workingFolder) override;

    // --- MainWindowHost -----------------------------------------------------
    void setConnectionPanel(const QString &text, bool connected) override;
    void setStartFailed() override;
    void setMessageButtonsVisible(bool visible) override;
    void startExitTimer(int tag) override;
    void setStatusNotice(const QString &text) override;
    QWidget *dialogParent() const override;

    // --- SharedSearchMasks ----------------------------------------------------
    QList<OpenMask> openMasks() const override;
    void activateMask(int index) override;
    bool buildMask(const QString &maskFile) override;
    void runSearch(const QString &table, const QString &condition) override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TMorrin(std::unique_ptr<AppContext> own, AppContext *context, const QStringList &arguments, QWidget *parent);

    // creation (Morrin.cpp)
    void FormCreate(const QStringList &arguments);
    void buildFrame();
    void buildStatusBar();
    void buildTimers();
    void startDdeServer();
    void setupTabBar();
    QTabBar *tabBar() const;
    void maskActivated(QMdiSubWindow *window);
    void maskDestroyed(QObject *widget);
    MaskChild *maskOf(QMdiSubWindow *window) const;

    // menus and bars (MorrinMenus.cpp)
    void buildActions();
    void buildMenus();
    void buildBars();
    void connectCommands();
    bool acceptsLaterCode(const QString &name) const;
    void loadBarLayout();
    void saveBarLayout();
    void applyBarVisibility(QToolBar *bar, bool settingsChanged);
    void refreshSkinGallery();
    void chooseSkin(int index);
    QAction *createAction(const QString &name, const QString &caption);
    void setEnabledByRule(QAction *action, bool enabled);

    // close (MorrinShow.cpp)
    void FormClose();

    std::unique_ptr<AppContext> m_ownContext;
    AppContext &m_context;
    TDataM1 *m_dataModule = nullptr;
    // The chat window of the data module; goes before the data module.
    std::unique_ptr<ChatLink> m_chat;
    // The history grids' models of the settings dialog, one per history.
    std::map<History, std::unique_ptr<QAbstractItemModel>> m_histories;
    TextMacros m_macros;
    MaskHost *m_maskHost = nullptr;
    LastRunHandler *m_lastRun = nullptr;
    DdeCommandHandler *m_ddeHandler = nullptr;
    QStringList m_keptOpens;              // "OPEN" lines that wait for the busy flag to clear
    QTimer *m_keptOpenTimer = nullptr;    // tries them again while any wait
    TfrmMacro *m_frmMacro = nullptr;
    std::unique_ptr<SettingsStore> m_settings;
    QPointer<TfrmConfig> m_settingsWindow;
    LookSettings m_look;

    QString m_databaseFolder;
    QString m_storedBuild;

    QHash<QString, QAction *> m_actions;
    QList<QAction *> m_actionOrder;
    QHash<QString, QToolBar *> m_bars;
    QList<QToolBar *> m_barOrder;
    QHash<QString, QMenu *> m_menus;
    QHash<QString, bool> m_barRequested; // visibility asked for by the settings
    QSet<QToolBar *> m_hiddenAsEmpty;    // hidden only because no item shows
    QSet<QString> m_servedLater;         // commands whose code a later part hands in
    QSet<QString> m_pending;             // of those, the ones still waiting for it
    QSet<QString> m_forcedOff;           // disabled by the settings (Inventor viewer rule)
    QHash<QString, std::function<void(QAction *)>> m_handlers;
    QMenu *m_tabPopup = nullptr;
    QMenu *m_skinMenu = nullptr;

    QList<QLabel *> m_panels;
    bool m_connected = false;

    bool m_firstShowDone = false;
    bool m_closing = false;
};

// The main window's caption for a mask, joined without separators: "Zalkor ",
// the version, "  B", the build, six blanks, the mask title, three blanks,
// for a mask with a record folder "Ablagepfad: ", the folder and five blanks,
// and last the word "Tabelle".
QString BuiltCaptionText(const ProductVersion &version, const QString &maskTitle, const QString &cadPath);

// The batch command of that name: section "Batch" of the settings file, else
// of the active mask's table settings; empty when neither has it.
QString BatchCommand(const QString &name, const QString &settingsFile, const zk::ini::IniFile *tableSettings);
