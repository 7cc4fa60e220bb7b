#pragma once
// The last run: the mask windows open when the program ended, kept in
// LastSets.ini of the user folder (section "LastOpen"), and opened again at
// the next start with their tables, searches, records and top rows.

#include "core/mainwindow/MaskHost.h"
#include "platform/db/ConditionGuard.h"

#include <QList>
#include <QString>

class TfrmMaske;

namespace zk::masks {
class MaskServices;
}

// What the last run needs of the mask windows' wiring (MorrinMasks): the
// services the windows share (user folder, busy state, frame) and the
// windows themselves.
class LastRunMasks
{
public:
    virtual ~LastRunMasks();

    virtual zk::masks::MaskServices &services() = 0;
    // Builds the mask window and makes it the active one; nullptr when it
    // cannot be built (the builder said why).
    virtual TfrmMaske *buildMask(const QString &maskFile, const QString &title) = 0;
    virtual TfrmMaske *activeMask() const = 0;
    virtual QList<TfrmMaske *> masks() const = 0;
    virtual bool DatenbankPreOpen(const QString &Datei, const QString &SQLStrg, const QString &SQLOrder,
                                  zk::db::ConditionOrigin origin = zk::db::ConditionOrigin::Typed) = 0;
    // Once the first show has activated the stored tab, the active window
    // mirrors itself on the main window (from the message loop).
    virtual void mirrorActiveMaskLater() = 0;
};

class LastRun : public LastRunHandler
{
public:
    explicit LastRun(LastRunMasks &masks);
    ~LastRun() override;

    // The file in the user folder.
    static QString fileName(const QString &userFolder);

    // Opens the masks of the last run; a mask file that cannot be built ends
    // the restore there (the masks before it stay). The tab to activate, -1
    // for none.
    int restore(const std::function<void(const QString &status)> &loading) override;
    // Writes the open masks, in tab order, to LastSets.ini.
    void save() override;

private:
    LastRunMasks &m_masks;
};
