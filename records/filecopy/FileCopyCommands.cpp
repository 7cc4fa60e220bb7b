/*
 * Runs the copy or move command for the marked records of the active mask. The click handler
 * checks the mask, its data set, the user's right and the record folder, then shows the dialog and
 * completes its options with the machines from the settings. copyMarked focuses the marked rows
 * one after the other, because folder and index value are read from the mask's current record, and
 * passes them to copyRecordFiles. The outcomes come back as one list for the closing message.
 */
#include "records/filecopy/FileCopyCommands.h"

#include "core/mainwindow/MarksKeeper.h"
#include "core/mainwindow/Morrin.h"
#include "core/rights/Rights.h"
#include "core/settings/SettingsStore.h"
#include "core/widgets/StatusDlg.h"
#include "masks/data/DataSource.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"
#include "records/filecopy/CopyFileDlg.h"

#include <platform/ui/Dialogs.h>

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTableView>

namespace zk::filecopy {

namespace {

// Checked together with the mask's table name, so access can differ from table to table.
constexpr int RightFiles = 14;

// Turns the machine settings into the form copyRecordFiles expects, in the order of the settings.
QList<NcMachineFolder> machinesOf(const SettingsStore &store)
{
    QList<NcMachineFolder> out;
    const QStringList names = store.settings().ncMachines;
    for (int i = 0; i < names.size(); ++i) {
        const auto [name, machine] = store.ncMachineAt(i);
        // The name becomes a subfolder of the target and, with autoFolder, of the record folder,
        // so an entry without one can't be used.
        if (name.isEmpty())
            continue;
        QString folder = QDir::fromNativeSeparators(machine.ncFolder);
        // File names are appended directly to this path, so it has to end in "/". An empty folder
        // stays empty, as adding the separator would make it the root.
        if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        out.append({name, machine.autoFolder, folder, machine.programExt});
    }
    return out;
}

} // namespace

FileCopyCommands::FileCopyCommands(TMorrin &main, MorrinMasks &masks) : m_main(main), m_masks(masks)
{
    // The lambda holds this object, so the object has to live as long as the command can be
    // triggered.
    const bool known = m_main.setCommandHandler(QStringLiteral("dxBarMoveCopyFile"), [this](QAction *) { dxBarMoveCopyFileClick(); });
    Q_ASSERT_X(known, "FileCopyCommands", "dxBarMoveCopyFile");
}

void FileCopyCommands::dxBarMoveCopyFileClick()
{
    TfrmMaske *mask = m_masks.activeMask();
    zk::masks::MaskDataSet *set = mask ? mask->nxCachedDataSet() : nullptr;
    if (!mask)
        return;
    if (!set || !set->isOpen()) {
        zk::ui::error(&m_main, QStringLiteral("Keine Datenbank aktiv!"));
        return;
    }
    if (!m_main.Rights.CheckForAccess(mask->tableName(), RightFiles)) {
        zk::ui::warning(&m_main, QStringLiteral(
            "Sie haben für die Option keine Berechtigung. Kontaktieren Sie Ihren Systemadministrator!"));
        return;
    }
    // The focused row counts as marked.
    if (QTableView *grid = mask->recordGrid(); grid && grid->selectionModel() && grid->currentIndex().isValid())
        grid->selectionModel()->select(grid->currentIndex(), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (mask->cadFolder().isEmpty()) {
        zk::ui::error(&m_main, QStringLiteral("Diese Maske enthält keine Dateien."));
        return;
    }
    const bool preview = mask->hasPreview();
    mask->setPreview(false);
    // The dialog runs its own event loop, in which the mask window may be closed. The pointer then
    // turns null, and both the guard and the check after the dialog see it.
    QPointer<TfrmMaske> alive(mask);
    // Puts the preview back to its earlier state on every way out below, whether the dialog is
    // cancelled, the folder can't be made or the run is over.
    const auto restore = qScopeGuard([&] {
        if (alive)
            alive->setPreview(preview);
    });
    QStringList extensions;
    for (const Settings::ExtProgram &p : m_main.settings().settings().extPrograms)
        extensions << p.extension;
    TfrmCopyFile dialog(extensions, &m_main);
    // Counted after the focused row was added to the selection, so the number includes it.
    const int marked = int(mask->selectedRows().size());
    dialog.lbStatus->setText(QString::number(marked)
                             + (marked < 2 ? QStringLiteral(" selektierter Datensatz") : QStringLiteral(" selektierte Datensätze")));
    const bool ok = m_run ? m_run(dialog) : dialog.exec() == QDialog::Accepted;
    // A blank target folder is treated like Cancel, without a message.
    if (!ok || !alive || dialog.ExportDir->text().trimmed().isEmpty())
        return;
    CopyOptions options = dialog.options();
    options.machines = machinesOf(m_main.settings());
    if (!QDir().mkpath(options.target)) {
        zk::ui::error(&m_main, QStringLiteral("Das Verzeichnis \"%1\" kann nicht angelegt werden.").arg(options.target));
        return;
    }
    int rows = 0;
    const QList<FileOutcome> outcomes = copyMarked(*mask, options, &rows);
    const QString head = (rows == 1 ? QStringLiteral("%1 Verknüpfte Datei nach %2 kopiert.")
                                    : QStringLiteral("%1 Verknüpfte Dateien nach %2 kopiert."))
                             .arg(rows)
                             .arg(QDir::toNativeSeparators(options.target));
    const QString details = outcomeText(outcomes);
    // No details are left when no file was handled, for example when the marked records already
    // lie in the target folder; the message is then the headline alone.
    zk::ui::information(&m_main, details.isEmpty() ? head : head + QStringLiteral("\n\n") + details);
}

// Returns the outcomes in row order. rowsDone counts the records the run has reached, including a
// row that can't be focused.
QList<FileOutcome> FileCopyCommands::copyMarked(TfrmMaske &mask, const CopyOptions &options, int *rowsDone)
{
    QList<FileOutcome> out;
    *rowsDone = 0;
    zk::masks::MaskDataSet *set = mask.nxCachedDataSet();
    zk::masks::DataSource *data = mask.MainDataSource();
    if (!set || !data)
        return out;
    // Back on the record and its files, with the user's marks.
    const MarksKeeper marks(mask);
    // The row numbers are taken before the loop, since focusRow moves the mask's current record
    // while it runs.
    const QList<int> rows = marks.rows();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([&] { QGuiApplication::restoreOverrideCursor(); });
    // The steps count from 0, so five records end at 4. A single record would give a maximum of 0,
    // which is raised to 1.
    StatusRun run(&m_main, std::max(1, int(rows.size()) - 1), QStringLiteral("Datei Status"));
    for (int k = 0; k < rows.size(); ++k) {
        // Stopping ends the run between two records; files already copied or moved stay where they
        // are and remain in the list.
        if (!run.step(k, QString()))
            break;
        ++*rowsDone;
        // Each record's own folder (MULTIPFAD) and index value.
        if (!mask.focusRow(rows.at(k)))
            continue;
        // Has to come before cadFolder and recordFiles are read, so that both belong to the row
        // just focused.
        mask.refreshRecordState();
        out += copyRecordFiles(options, {mask.cadFolder(), mask.recordFiles().IndexDatei});
    }
    return out;
}

} // namespace zk::filecopy
