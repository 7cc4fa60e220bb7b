/*
 * Takes the place of the main window and keeps what the settings dialog tells it in public members
 * that a test reads afterwards. The hashes hold the last value per name, while looks and started
 * keep the calls in order. In the other direction a test fills mask and onConnect before the
 * dialog asks for them.
 */
#pragma once
// A settings host that records what the settings store tells the main window.

#include "core/context/Busy.h"
#include "core/settingsui/ConfigDlg.h"
#include "core/settingsui/ConfigHost.h"

#include <QApplication>

#include <QHash>
#include <QStandardItemModel>
#include <QStringList>

#include <functional>

class RecordingHost : public StandaloneConfigHost
{
public:
    void startConnection() override
    {
        ++connections;
        // Read before onConnect runs, so the hook can't alter what is noted.
        busyAtConnect = busy.isBusy();
        if (onConnect)
            onConnect();
    }
    BusyState &busyState() override { return busy; }
    void setBarVisible(const QString &caption, bool visible) override { bars[caption] = visible; }
    void setItemVisible(const QString &name, bool visible) override { items[name] = visible; }
    void setCommandEnabled(const QString &name, bool enabled) override { commands[name] = enabled; }
    void setTemplateMenu(const QString &extension, const QStringList &templates) override
    {
        templateMenus[extension] = templates;
    }
    void applyLook(const LookSettings &look) override { looks.append(look); }
    ActiveMaskInfo activeMask() const override { return mask; }
    // Counts requests for either history, but has a model just for the searches. The model stays a
    // member of the host, so the caller must not delete it.
    QAbstractItemModel *historyModel(History which) override
    {
        ++historyRequests;
        return which == History::Searches ? &searches : nullptr;
    }
    bool windowExists(const QString &) const override { return false; }
    void startProgram(const QString &program, const QString &folder) override { started << program + QLatin1Char('|') + folder; }

    BusyState busy;
    int connections = 0;
    bool busyAtConnect = false;
    std::function<void()> onConnect;
    QHash<QString, bool> bars;
    QHash<QString, bool> items;
    QHash<QString, bool> commands;
    QHash<QString, QStringList> templateMenus;
    QList<LookSettings> looks;
    ActiveMaskInfo mask;
    QStandardItemModel searches;
    int historyRequests = 0;
    QStringList started;
};

// The store of the settings dialog that is being built: it connects from its
// constructor, before the test holds it.
inline SettingsStore &storeBeingShown()
{
    // Meant for onConnect, where the dialog exists as a widget but its constructor has not
    // returned. The first settings dialog found is taken, so there should be one at a time.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dlg = qobject_cast<TfrmConfig *>(w))
            return dlg->store();
    qFatal("no settings dialog");
}
