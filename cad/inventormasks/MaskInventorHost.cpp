/*
 * Connects the Inventor link, the batch and the assembly export to the record of a mask window.
 * One host looks up the active mask whenever a call needs it, so having none open is an ordinary
 * case; the batch host stays bound to one mask. Both take the hand-over path from
 * maskHandOverFile, and values read from a document come back through writeBackToMask, which
 * checks table and key before it touches the record. The two open functions run their dialogs over
 * objects that live on the stack.
 */
#include "cad/inventormasks/MaskInventorHost.h"

#include "cad/assemblyexport/ApprenticeReader.h"
#include "cad/assemblyexport/ExportAsmDlg.h"
#include "cad/handover/HandOver.h"
#include "cad/invbatch/InvBatchDlg.h"
#include "core/mainwindow/MarksKeeper.h"
#include "core/settings/SettingsStore.h"
#include "masks/buttons/CadLink.h"
#include "masks/data/MaskDataSet.h"
#include "masks/gridview/RecordGrid.h"
#include "masks/recordfiles/RecordFiles.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"
#include "masks/window/MaskServices.h"
#include "platform/ui/Dialogs.h"

namespace zk::cad {

MaskInventorHost::MaskInventorHost(MorrinMasks &masks, SettingsStore &settings, zk::masks::CadLink &link)
    : m_masks(masks)
    , m_settings(settings)
    , m_link(link)
{
}

Settings::Inventor MaskInventorHost::inventorSettings() const
{
    return m_settings.settings().inventor;
}

// Starts from a copy of the current settings and changes one field, because save() takes the whole
// Settings value and the other groups must survive. A failed save is shown to the user, not
// reported to the caller.
void MaskInventorHost::keepExportDwgName(const QString &suffix)
{
    Settings s = m_settings.settings();
    s.inventor.exportDwgName = suffix;
    QString error;
    if (!m_settings.save(s, &error))
        zk::ui::error(nullptr, error);
}

QString MaskInventorHost::handOverFile() const
{
    TfrmMaske *mask = m_masks.activeMask();
    return mask ? maskHandOverFile(*mask) : QString();
}

bool MaskInventorHost::writeHandOver(QWidget *parent)
{
    TfrmMaske *mask = m_masks.activeMask();
    if (!mask) {
        zk::ui::error(parent, QStringLiteral("Keine Datenbank aktiv!"));
        return false;
    }
    return m_link.WriteCADFile(*mask, QString(), QString());
}

bool MaskInventorHost::writeBack(QWidget *parent, const QString &table, const QString &key,
                                 const QList<std::pair<QString, double>> &values)
{
    return writeBackToMask(parent, m_masks.activeMask(), table, key, values);
}

void MaskInventorHost::reloadMask()
{
    if (m_masks.activeMask())
        m_masks.dxBarReloadClick();
}

void MaskInventorHost::refreshRecordFiles()
{
    if (TfrmMaske *mask = m_masks.activeMask()) {
        if (auto *view = zk::masks::recordfiles::RecordFilesView::of(*mask))
            view->rebuild();
    }
}

// All identity checks come before the first change. After them the outcome depends on who opened
// the edit: one opened here is also posted or cancelled here, while one the user already had open
// is left for them to finish.
bool writeBackToMask(QWidget *parent, TfrmMaske *mask, const QString &table, const QString &key,
                     const QList<std::pair<QString, double>> &values)
{
    zk::masks::DataSource *record = mask ? mask->MainDataSource() : nullptr;
    zk::masks::MaskDataSet *dataSet = mask ? mask->nxCachedDataSet() : nullptr;
    if (!record || !dataSet || !dataSet->isOpen()) {
        zk::ui::error(parent, QStringLiteral("Keine Datenbank aktiv!"));
        return false;
    }
    // The document must belong to the record the mask shows: another record
    // of the same table, or a record of another table, is never changed.
    bool isNumber = false;
    // The trimmed text must be a number as a whole: " 42 " gives 42, while "42a" or an empty key
    // leaves isNumber false and ends as a mismatch.
    const qint64 tiedKey = key.trimmed().toLongLong(&isNumber);
    const std::optional<qint64> current = dataSet->currentKey();
    if (!isNumber || !current || *current != tiedKey || table.compare(mask->tableName(), Qt::CaseInsensitive) != 0) {
        zk::ui::error(parent, RecordMismatchText);
        return false;
    }
    // Must be read before edit(), which takes the record out of Browse itself; afterwards the two
    // cases could not be told apart.
    const bool wasEditing = record->state() != zk::masks::DataState::Browse;
    if (!wasEditing && !record->edit())
        return false;
    for (const auto &[field, value] : values) {
        if (!record->setValue(field, value)) {
            // Cancelling drops the fields already set by this loop, but in the user's own edit it
            // would also throw away what they had typed.
            if (!wasEditing)
                record->cancel();
            zk::ui::error(parent, QStringLiteral("Das Feld \"%1\" konnte nicht geschrieben werden.").arg(field));
            return false;
        }
    }
    if (wasEditing)
        return true;
    if (!record->post()) {
        // Ends the edit opened above, which could otherwise stay open after a failed post.
        record->cancel();
        return false;
    }
    return true;
}

MaskInvBatchHost::MaskInvBatchHost(TfrmMaske &mask, zk::masks::CadLink &link, std::function<void()> replaceReferences)
    : m_mask(mask)
    , m_link(link)
    , m_replaceReferences(std::move(replaceReferences))
{
}

QList<qint64> MaskInvBatchHost::markedKeys()
{
    auto *grid = m_mask.recordGridBehaviour();
    return grid ? grid->markedKeys() : QList<qint64>();
}

bool MaskInvBatchHost::focusRecord(qint64 key)
{
    zk::masks::MaskDataSet *dataSet = m_mask.nxCachedDataSet();
    if (!dataSet)
        return false;
    // The batch ends on the last record it reached; the marks stay the user's.
    MarksKeeper marks(m_mask);
    // marks is destroyed only after locate() has returned, so it spans the whole move to the
    // record.
    marks.stayOnRecord();
    return dataSet->locate(key);
}

QList<zk::masks::recordfiles::FileNode> MaskInvBatchHost::recordFiles()
{
    // Listed here and now: the window's own tree fills in the background.
    auto *view = zk::masks::recordfiles::RecordFilesView::of(m_mask);
    // The view is needed just for its extension rules; a mask without one yields an empty list.
    if (!view)
        return {};
    return zk::masks::recordfiles::scanRecordFiles(m_mask.cadFolder(), m_mask.recordFiles().IndexDatei,
                                                   m_mask.recordFiles().ErwIndexDatei, view->extensionRules())
        .nodes;
}

bool MaskInvBatchHost::writeHandOver()
{
    return m_link.WriteCADFile(m_mask, QString(), QString());
}

QString MaskInvBatchHost::handOverFile() const
{
    return maskHandOverFile(m_mask);
}

void MaskInvBatchHost::replaceDrawingReferences()
{
    // Calling an empty std::function throws std::bad_function_call, so a host built without the
    // command skips this step.
    if (m_replaceReferences)
        m_replaceReferences();
}

bool MaskInvBatchHost::preview() const
{
    return m_mask.hasPreview();
}

void MaskInvBatchHost::setPreview(bool on)
{
    m_mask.setPreview(on);
}

QString maskHandOverFile(const TfrmMaske &mask)
{
    const zk::masks::MaskSettings settings = mask.host().settings();
    return handOverPath(settings.userFolder, settings.databaseUser);
}

void openExportAsm(QWidget *parent, TfrmMaske &mask, const QString &assemblyFile, const QString &settingsFile)
{
    if (!zk::cad::asmexport::checkApprentice(parent))
        return;
    zk::db::Connection *db = mask.host().database();
    if (!db) {
        zk::ui::error(parent, QStringLiteral("Keine Datenbank aktiv!"));
        return;
    }
    zk::cad::asmexport::ApprenticeReader reader;
    TfrmExportAsm dialog(*db, reader, {mask.recordFiles().IndexDatei, assemblyFile, settingsFile}, parent);
    dialog.exec();
}

void openInvBatch(QWidget *parent, TfrmMaske &mask, zk::masks::CadLink &link, const QString &settingsFile,
                  const QString &commonFolder, std::function<void()> replaceReferences)
{
    // The dialog's callback holds host and companion by reference, so both are declared before the
    // dialog and destroyed after it. replaceReferences is moved from here and must not be used
    // further down.
    MaskInvBatchHost host(mask, link, std::move(replaceReferences));
    const QString companion = zk::cad::invbatch::companionProgram(commonFolder);
    TfrmInvBatch dialog(
        settingsFile,
        [&](const zk::cad::invbatch::InvBatchOptions &options) {
            return zk::cad::invbatch::runInvBatch(parent, host, options, companion);
        },
        parent);
    dialog.exec();
}

} // namespace zk::cad
