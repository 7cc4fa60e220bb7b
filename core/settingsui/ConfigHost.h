#pragma once

#include "core/context/Busy.h"

#include <QHash>
#include <QString>
#include <QStringList>

class QAbstractItemModel;
class SettingsStore;

// What the settings store asks of the main window's look when a look setting
// changes; the main window applies it to its bars (ApplyLookToApplication in
// LookAndFeel.h does the application-wide part).
struct LookSettings
{
    int barStyle = 4;        // 0 Normal, 1 Flach, 2 Ultraflach, 3 XP, 4 Office, 5 Skin
    bool largeIcons = false;
    bool nativeStyle = false;
    int scrollBars = 3;      // 0 Standard, 1 Touch, 2 Klassik, 3 Hybrid
    QString skinName;        // empty: no skin
    QString skinStyleSheet;  // the skin's Qt style sheet
    QString skinBaseStyle;   // Qt style under the sheet ("Fusion" when empty)

    bool operator==(const LookSettings &) const = default;
};

// The mask window that is active when the page "Aktive Maske" is shown.
struct ActiveMaskInfo
{
    bool open = false;
    QString maskFile;       // the window's hint
    QString databaseFolder; // with trailing "/"
    QString table;
    QString tableIniFile;   // the table settings file (path)
};

// The settings store's calls into the rest of the program: the main window,
// the data module and the active mask window wire themselves in through one
// implementation. Every call is pure: whoever builds the dialog says what each
// one does; where there is no main window (first start, tests, the helper
// settings) the StandaloneConfigHost below answers.
class ConfigHost
{
public:
    virtual ~ConfigHost() = default;

    enum class History { Configurations, Chat, Searches };

    // The store the main window read at its start, which the settings dialog
    // then shows; nullptr: the dialog keeps a store of its own.
    virtual SettingsStore *settingsStore() = 0;

    // The program's busy state: the dialog's load holds it, and pages shown
    // while it is set open nothing.
    virtual BusyState &busyState() = 0;

    // TDataM1.StartConnection: opens the database with the settings now in the
    // store. Failures are reported by the data module.
    virtual void startConnection() = 0;

    // Module switches and Inventor add-ins: bars by caption ("Inventor",
    // "Trumpf TruTops", ...) and items by name ("ProgrammMenu",
    // "ZeichnungImportieren1", "INV_SaveAll", ...).
    virtual void setBarVisible(const QString &caption, bool visible) = 0;
    virtual void setItemVisible(const QString &name, bool visible) = 0;
    // Commands switched by the Inventor viewer rule; a command disabled here
    // stays disabled in the mask's state updates.
    virtual void setCommandEnabled(const QString &name, bool enabled) = 0;
    // The template drop-down of a load button (".IDW", ".SLDPRT", ".SLDASM",
    // ".SLDDRW", ".DFT"): one entry per template, none for a single template.
    virtual void setTemplateMenu(const QString &extension, const QStringList &templates) = 0;

    virtual void applyLook(const LookSettings &) = 0;

    virtual ActiveMaskInfo activeMask() const = 0;

    // The history grids of the page "Persönliche Daten" (server mode only);
    // nullptr when the data module has none.
    virtual QAbstractItemModel *historyModel(History) = 0;
    virtual void closeHistories() = 0;
    virtual bool clearHistory(History, QString *error) = 0;

    // The ERP connector: whether its window exists, and its start (hidden, in
    // the given working folder).
    virtual bool windowExists(const QString &title) const = 0;
    virtual void startProgram(const QString &program, const QString &workingFolder) = 0;
};

// The host of a settings dialog without a main window: it keeps what the store
// tells the bars, commands and look, has no data module (no connection, no
// histories, no active mask) and finds and starts the ERP connector through
// the platform.
class StandaloneConfigHost : public ConfigHost
{
public:
    SettingsStore *settingsStore() override { return nullptr; }
    // A busy state of its own: nothing else runs beside a dialog alone.
    BusyState &busyState() override { return m_busy; }
    void startConnection() override { ++m_connections; }
    void setBarVisible(const QString &caption, bool visible) override { m_bars[caption] = visible; }
    void setItemVisible(const QString &name, bool visible) override { m_items[name] = visible; }
    void setCommandEnabled(const QString &name, bool enabled) override { m_commands[name] = enabled; }
    void setTemplateMenu(const QString &extension, const QStringList &templates) override
    {
        m_templateMenus[extension] = templates;
    }
    void applyLook(const LookSettings &look) override { m_look = look; }
    ActiveMaskInfo activeMask() const override { return {}; }
    QAbstractItemModel *historyModel(History) override { return nullptr; }
    void closeHistories() override {}
    // Without a data module there is no history to clear; the grids are
    // not filled either.
    bool clearHistory(History, QString *) override { return false; }
    bool windowExists(const QString &title) const override;
    void startProgram(const QString &program, const QString &workingFolder) override;

    // What the store told it, for whoever shows the settings later.
    int connectionRequests() const { return m_connections; }
    QHash<QString, bool> bars() const { return m_bars; }
    QHash<QString, bool> items() const { return m_items; }
    QHash<QString, bool> commands() const { return m_commands; }
    QHash<QString, QStringList> templateMenus() const { return m_templateMenus; }
    LookSettings look() const { return m_look; }

private:
    BusyState m_busy;
    int m_connections = 0;
    QHash<QString, bool> m_bars;
    QHash<QString, bool> m_items;
    QHash<QString, bool> m_commands;
    QHash<QString, QStringList> m_templateMenus;
    LookSettings m_look;
};
