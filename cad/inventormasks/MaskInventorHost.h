#pragma once
// The Inventor link, the Inventor batch and the assembly export over the
// active mask window: its record for the hand-over file and for values taken
// from a document, its marked records and their files for the batch.

#include "cad/inventor/InventorHost.h"
#include "cad/invbatch/InvBatch.h"

#include <functional>

class MorrinMasks;
class SettingsStore;
class TfrmMaske;

namespace zk::masks {
class CadLink;
}

namespace zk::cad {

class MaskInventorHost final : public InventorHost
{
public:
    MaskInventorHost(MorrinMasks &masks, SettingsStore &settings, zk::masks::CadLink &link);

    Settings::Inventor inventorSettings() const override;
    void keepExportDwgName(const QString &suffix) override;
    QString handOverFile() const override;
    bool writeHandOver(QWidget *parent) override;
    bool writeBack(QWidget *parent, const QString &table, const QString &key,
                   const QList<std::pair<QString, double>> &values) override;
    void reloadMask() override;
    void refreshRecordFiles() override;

private:
    MorrinMasks &m_masks;
    SettingsStore &m_settings;
    zk::masks::CadLink &m_link;
};

// Writes the values into the mask's current record when the tie (table, key)
// names exactly it: through the record set, whose edit checks the record's
// lock and right 3 and whose post checks the old values. An edit the user has
// open gets the values and stays open. False when nothing was written; the
// user has been told why.
bool writeBackToMask(QWidget *parent, TfrmMaske *mask, const QString &table, const QString &key,
                     const QList<std::pair<QString, double>> &values);

// The batch over a mask window.
class MaskInvBatchHost final : public zk::cad::invbatch::InvBatchHost
{
public:
    // `replaceReferences`: the main window's drawing-reference command.
    MaskInvBatchHost(TfrmMaske &mask, zk::masks::CadLink &link, std::function<void()> replaceReferences);

    QList<qint64> markedKeys() override;
    bool focusRecord(qint64 key) override;
    QList<zk::masks::recordfiles::FileNode> recordFiles() override;
    bool writeHandOver() override;
    QString handOverFile() const override;
    void replaceDrawingReferences() override;
    bool preview() const override;
    void setPreview(bool on) override;

private:
    TfrmMaske &m_mask;
    zk::masks::CadLink &m_link;
    std::function<void()> m_replaceReferences;
};

// The hand-over file of the mask's user: user folder, database user, ".cad".
QString maskHandOverFile(const TfrmMaske &mask);

// The main window's "Baugruppe exportieren" for the mask's record, once the
// caller has checked right 13 and that the record's assembly (record folder,
// index value, ".iam") exists: without the Apprentice server its message,
// else the window over the mask's database. `settingsFile`: the settings
// file in the user folder ([ExportAsm]).
void openExportAsm(QWidget *parent, TfrmMaske &mask, const QString &assemblyFile, const QString &settingsFile);

// The main window's "Batchbearbeitung" over the mask's marked records (the
// caller has checked that some are marked): the "Inventor Batchmanager" with
// [INVBatch] of `settingsFile`, the companion program of `commonFolder` and
// the drawing-reference command.
void openInvBatch(QWidget *parent, TfrmMaske &mask, zk::masks::CadLink &link, const QString &settingsFile,
                  const QString &commonFolder, std::function<void()> replaceReferences);

} // namespace zk::cad
