#pragma once

#include <QString>
#include <QStringList>

class BusyState;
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
// implementation. Every call but the busy state has a harmless default, so
// the store also works alone (first start, tests).
class ConfigHost
{
public:
    virtual ~ConfigHost() = default;

    enum class History { Configurations, Chat, Searches };

    // The store the main window read at its start, which the settings dialog
    // then shows; nullptr: the dialog keeps a store of its own.
    virtual SettingsStore *settingsStore() { return nullptr; }

    // The program's busy state: the dialog's load holds it, and pages shown
    // while it is set open nothing.
    virtual BusyState &busyState() = 0;

    // TDataM1.StartConnection: opens the database with the settings now in the
    // store. Failures are reported by the data module.
    virtual void startConnection() {}

    // Module switches and Inventor add-ins: bars by caption ("Inventor",
    // "Trumpf TruTops", ...) and items by name ("ProgrammMenu",
    // "ZeichnungImportieren1", "INV_SaveAll", ...).
    virtual void setBarVisible(const QString &caption, bool visible) {}
    virtual void setItemVisible(const QString &name, bool visible) {}
    // Commands switched by the Inventor viewer rule; a command disabled here
    // stays disabled in the mask's state updates.
    virtual void setCommandEnabled(const QString &name, bool enabled) {}
    // The template drop-down of a load button (".IDW", ".SLDPRT", ".SLDASM",
    // ".SLDDRW", ".DFT"): one entry per template, none for a single template.
    virtual void setTemplateMenu(const QString &extension, const QStringList &templates) {}

    virtual void applyLook(const LookSettings &) {}

    virtual ActiveMaskInfo activeMask() const { return {}; }

    // The history grids of the page "Persönliche Daten" (server mode only);
    // nullptr when the data module has none.
    virtual QAbstractItemModel *historyModel(History) { return nullptr; }
    virtual void closeHistories() {}
    virtual bool clearHistory(History, QString *error) { return false; }

    // The NC program window that refills the NC machine list; created the first
    // time the page "NC Programme" is shown and released by OK.
    virtual void createProgramWindow() {}
    virtual void releaseProgramWindow() {}

    // The ERP connector: whether its window exists, and its start (hidden, in
    // the given working folder). Defaults use the platform's window finder and
    // program launch.
    virtual bool windowExists(const QString &title) const;
    virtual void startProgram(const QString &program, const QString &workingFolder);
};
