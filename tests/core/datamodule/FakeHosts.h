/*
 * Takes the place of the data module's surroundings: the window object keeps the last value or a
 * count, the mask object lists the calls it gets, and a test reads these public fields after it
 * has driven the module. No window or database is opened here; databaseSettings just copies
 * connection values into the struct that a test passes to setSettings.
 */
#pragma once
// Recording stand-ins for the main window and the mask windows, and a helper
// that turns a test database's settings into the data module's settings.

#include "core/data/DM1.h"
#include "core/data/MainWindowHost.h"
#include "core/data/SharedSearchMasks.h"

#include "platform/db/Types.h"

#include <QDir>
#include <QList>
#include <QStringList>

class FakeMainWindow : public MainWindowHost
{
public:
    void setConnectionPanel(const QString &text, bool isConnected) override
    {
        panel = text;
        connected = isConnected;
    }
    // Counted and not just flagged, so a test can tell one failed start from two.
    void setStartFailed() override { ++startFailed; }
    void setMessageButtonsVisible(bool visible) override { messageButtons = visible; }
    void startExitTimer(int tag) override { exitTimerTags << tag; }
    void setStatusNotice(const QString &text) override { notice = text; }
    QWidget *dialogParent() const override { return nullptr; }

    QString panel;
    bool connected = false;
    int startFailed = 0;
    bool messageButtons = false;
    QList<int> exitTimerTags;
    QString notice;
};

class FakeMasks : public SharedSearchMasks
{
public:
    QList<OpenMask> openMasks() const override { return masks; }
    void activateMask(int index) override { activated << index; }
    // Reports success for any name, so the caller goes on as if the mask had been built.
    bool buildMask(const QString &maskFile) override
    {
        built << maskFile;
        return true;
    }
    void runSearch(const QString &table, const QString &condition) override
    {
        searches << table + QLatin1Char('|') + condition;
    }

    QList<OpenMask> masks;
    QList<int> activated;
    QStringList built;
    QStringList searches;
};

// The data module's settings that open the database `c` points at, with the
// given user folder and database folder.
inline DatabaseSettings databaseSettings(const zk::db::ConnectionSettings &c, const QString &userFolder,
                                         const QString &databaseFolder = {})
{
    DatabaseSettings s;
    s.local = c.engine == zk::db::Engine::SQLite;
    // SQLite takes the folder from `c` and ignores the argument; a server takes the argument,
    // which is empty by default.
    s.databaseFolder = s.local ? c.folder : databaseFolder;
    s.serverName = c.serverName;
    s.alias = c.alias;
    s.protocol = int(c.protocol);
    s.login = c.login;
    s.loginPassword = c.password;
    // An empty login falls back to a fixed name, and windowsUser below follows it.
    s.databaseUser = c.login.isEmpty() ? QStringLiteral("anwender") : c.login;
    s.sqlTimeoutMs = 30000;
    // "/a" becomes "/a/", while "/a/" stays as it is.
    s.userFolder = userFolder.endsWith(QLatin1Char('/')) ? userFolder : userFolder + QLatin1Char('/');
    s.windowsUser = s.databaseUser;
    return s;
}
