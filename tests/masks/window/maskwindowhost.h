#pragma once
// The main window's services for the mask window tests: a real database
// connection, fixed settings, a frame that keeps what the mask shows on it,
// rights that can be refused and recording stand-ins of the text macros.

#include "core/context/Busy.h"
#include "masks/window/MaskFrame.h"
#include "masks/window/MaskServices.h"

#include <QSet>
#include <QStringList>

namespace zk::db {
class Connection;
}

namespace zk::test {

class MaskWindowHost : public zk::masks::MaskServices, public zk::masks::StandaloneMaskFrame
{
public:
    MaskWindowHost(zk::db::Connection *db, const QString &databaseFolder, const QString &userFolder);

    zk::db::Connection *db;
    zk::masks::MaskSettings values;
    QSet<int> refusedRights;
    QStringList cancelledMacros;
    QStringList calculationErrors;
    QList<bool> recordCommands; // setRecordCommandsEnabled calls, in order
    int menuUpdates = 0;
    QString search; // the last search condition, as the main window keeps it

    BusyState busy;

    zk::masks::MaskSettings settings() const override { return values; }
    BusyState &busyState() override { return busy; }
    bool tableExists(const QString &table) override;
    zk::db::Connection *database() override { return db; }
    zk::masks::MaskFrame &frame() override { return *this; }
    void showMaskWindow(TfrmMaske *window) override;
    QWidget *messageParent() const override { return nullptr; }
    void addWindowTab(TfrmMaske *, const QString &) override {}
    void setPreviewButtonDown(bool) override {}
    void acceptDropsOn(QWidget *) override {}
    std::optional<QString> checkForMacro(const QString &) override { return std::nullopt; }
    // "%USER" gives "tester"; a "%NUM" code counts a number kept here. Only
    // configured parts are expanded.
    QString expandMacros(const MarkedText &text, const QString &field, TfrmMaske &mask, bool safe) override;
    void cancelIniMacro(const QString &text) override { cancelledMacros << text; }
    QString labelMacros(const QString &caption, TfrmMaske &mask) override;
    // Shared searches run in the mask itself (no main window to route them).
    void runSharedSearch(TfrmMaske &mask, const QString &table, const QString &condition) override;
    bool checkForAccess(const QString &table, int right) override { return !refusedRights.contains(right); }
    std::optional<QString> readFieldValue(const QString &table, const QString &field, const QString &keyField,
                                          const QString &key) override;
    QString lastSearch() const override { return search; }

    void showCalculationError(const QString &error) override;
    void setRecordCommandsEnabled(bool enabled) override { recordCommands << enabled; }
    void updateMenuItems() override { ++menuUpdates; }

    int macroCounter = 0;
};

} // namespace zk::test
