#pragma once
// The masks library plugged into the main window TMorrin: it builds mask
// windows for it (MaskHost), gives them the main window's settings, database,
// rights and macros (MaskServices), mirrors the active mask on the main
// window's status bar and buttons (MaskFrame), and hands in the main window's
// mask commands: open a table in the active mask ("&Tabelle öffnen", the
// "History" list), open, reopen and close mask windows, reload, the SQL bar's
// search and the lock button.

#include "core/mainwindow/MaskHost.h"
#include "masks/wiring/LastRun.h"
#include "masks/window/MaskFrame.h"
#include "masks/window/MaskServices.h"
#include "masks/wiring/OpenDbDlg.h"
#include "platform/db/ConditionGuard.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QMdiSubWindow;
class TfrmMaske;
class TMorrin;

namespace zk::db {
class Connection;
}

class MorrinMasks : public QObject,
                    public MaskHost,
                    public zk::masks::MaskServices,
                    public zk::masks::MaskFrame,
                    public LastRunMasks
{
    Q_OBJECT
public:
    // Hands the main window its mask commands and the last run. It must live
    // at least as long as the main window's mask windows; it may outlive the
    // main window itself.
    explicit MorrinMasks(TMorrin &main);
    ~MorrinMasks() override;

    // The main window it serves, for the program's later rooms that act on both.
    TMorrin &main() const { return m_main; }

    // Where the database comes from: the data module's connection unless set.
    void setDatabaseSource(std::function<zk::db::Connection *()> source) { m_database = std::move(source); }
    // The settings the masks read: the settings store's unless set.
    void setSettingsSource(std::function<zk::masks::MaskSettings()> source) { m_settings = std::move(source); }
    // Picks a mask file for "&Maske öffnen" (a file dialog unless set); empty: none.
    void setMaskFileChooser(std::function<QString(QWidget *parent, const QString &folder)> chooser)
    {
        m_chooseMaskFile = std::move(chooser);
    }
    // Runs for every mask window built, after its controls exist (the mask
    // buttons' commands are wired this way).
    void setMaskWiring(std::function<void(TfrmMaske &)> wiring) { m_wireMask = std::move(wiring); }
    // Runs the open-table dialog ("&Tabelle öffnen"; modal unless set); true for OK.
    void setOpenDialogRunner(std::function<bool(TfrmOpenDB &dialog)> runner) { m_runOpenDialog = std::move(runner); }

    // The active mask window; nullptr when there is none.
    TfrmMaske *activeMask() const override;
    QList<TfrmMaske *> masks() const override;

    // --- MaskHost -------------------------------------------------------------
    MaskChild *CreateMDIChild(const QString &maskFile, const QString &title) override;
    TfrmMaske *buildMask(const QString &maskFile, const QString &title) override;

    // --- the main window's mask commands ------------------------------------------
    // Switches the active mask window to the table (with the condition and sort),
    // unless a tab already shows it, which is activated instead (false then).
    // False also when the table did not open.
    bool DatenbankPreOpen(const QString &Datei, const QString &SQLStrg, const QString &SQLOrder,
                          zk::db::ConditionOrigin origin = zk::db::ConditionOrigin::Typed) override;

    // --- LastRunMasks ---------------------------------------------------------
    zk::masks::MaskServices &services() override { return *this; }
    void mirrorActiveMaskLater() override;
    void OpenClick();
    void dxBarMRUClick(const QString &table);
    void OpenMaskeExecute();
    void NeuMaskeffnen1Click();
    void CloseMaskItemClick();
    void dxBarReloadClick();
    // Runs the bar's line; `origin` Outside when it was put there for another
    // user's shared search rather than chosen or typed here.
    void dxBarSQL_ListCloseUp(zk::db::ConditionOrigin origin = zk::db::ConditionOrigin::Typed);
    void dxLockBtnClick();
    // The "History" list: tables left by "&Tabelle öffnen", most recent first.
    QStringList history() const { return m_history; }
    void addToHistory(const QString &table);
    TfrmOpenDB *openDialog() const { return m_openDialog; }

    // --- MaskServices -----------------------------------------------------------------
    zk::masks::MaskSettings settings() const override;
    BusyState &busyState() override;
    bool tableExists(const QString &table) override;
    zk::db::Connection *database() override;
    zk::masks::MaskFrame &frame() override { return *this; }
    void showMaskWindow(TfrmMaske *window) override;
    QWidget *messageParent() const override;
    void addWindowTab(TfrmMaske *window, const QString &tabCaption) override;
    void setPreviewButtonDown(bool down) override;
    void acceptDropsOn(QWidget *grid) override;
    QString expandMacros(const MarkedText &text, const QString &field, TfrmMaske &mask, bool safe) override;
    void cancelIniMacro(const QString &text) override;
    QString labelMacros(const QString &caption, TfrmMaske &mask) override;
    std::optional<QString> checkForMacro(const QString &typed) override;
    bool checkForAccess(const QString &table, int right) override;
    bool openUrl(const QString &address) override;
    QString lastSearch() const override;
    std::optional<QString> readFieldValue(const QString &table, const QString &field, const QString &keyField,
                                          const QString &key) override;
    void runSharedSearch(TfrmMaske &mask, const QString &table, const QString &condition) override;

    // --- MaskFrame ----------------------------------------------------------------------
    bool isActive(const TfrmMaske &mask) const override;
    void setPanelText(int index, const QString &text) override;
    QString panelText(int index) const override;
    void setPanelVisible(int index, bool visible) override;
    bool panelVisible(int index) const override;
    void setPanelLook(int index, PanelLook look) override;
    PanelLook panelLook(int index) const override;
    void repaintStatusBar() override;
    void showCalculationError(const QString &error) override;
    void setSqlHistory(const QStringList &entries, const QString &current) override;
    QStringList sqlHistory() const override;
    void setSqlButtonDown(bool down) override;
    bool sqlButtonDown() const override;
    void setFlipOrderButtonDown(bool down) override;
    void setLockButton(bool enabled, bool down) override;
    bool lockButtonEnabled() const override;
    bool lockButtonDown() const override;
    void setBatchList(const QStringList &names) override;
    void setWordButtonEnabled(bool enabled) override;
    void setPreviewButton(bool enabled, bool down) override;
    void setRecordCommandsEnabled(bool enabled) override;
    void setFileDropEnabled(bool enabled) override;
    void updateMenuItems() override;
    void buildCaption() override;
    void refresh() override;
    void startMenuTimer() override;
    QString activeChildName() const override { return m_activeChild; }
    QString statusHint() const override;
    void setStatusHint(const QString &hint) override;
    void setActiveChildName(const QString &name) override;

    // The main window's commands locked while a record is edited.
    static const QStringList RecordCommands;

private:
    void installCommands();
    void rebuildHistoryMenu();
    void maskActivated(QMdiSubWindow *window);
    QMdiSubWindow *subWindowOf(const TfrmMaske *mask) const;
    // The search state saved for the table, applied after it opened.
    void openWithSavedSearch(const QString &table);
    void applyWordButton();

    TMorrin &m_main;
    QPointer<QObject> m_mainAlive; // null once the main window is being destroyed
    std::unique_ptr<LastRun> m_lastRun;
    std::function<zk::db::Connection *()> m_database;
    std::function<zk::masks::MaskSettings()> m_settings;
    std::function<QString(QWidget *, const QString &)> m_chooseMaskFile;
    std::function<bool(TfrmOpenDB &)> m_runOpenDialog;
    QPointer<TfrmOpenDB> m_openDialog;
    QStringList m_history;
    QString m_activeChild;
    std::function<void(TfrmMaske &)> m_wireMask;
    PanelLook m_looks[8] = {};
    bool m_sqlLineRunning = false; // the SQL bar's line runs once per event
    bool m_wordButton = false;     // the active mask's table has a [Word] section
};
