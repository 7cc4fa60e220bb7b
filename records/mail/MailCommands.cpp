/*
 * Connects the main window's command "Sendenan" to the mail dialog for the active mask window. The
 * command checks the right for the mask's table, walks the marked rows to collect each record's
 * files and opens the dialog with them. Collecting moves the mask's current row, since paths and
 * labels are read from the current record.
 */
#include "records/mail/MailCommands.h"

#include "core/mainwindow/MarksKeeper.h"
#include "core/mainwindow/Morrin.h"
#include "core/rights/Rights.h"
#include "masks/data/DataSource.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"
#include "records/mail/EmailDlg.h"

#include <platform/ui/Dialogs.h>

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopeGuard>

namespace zk::mail {

namespace {

constexpr int RightMail = 12;

} // namespace

MailCommands::MailCommands(TMorrin &main, MorrinMasks &masks) : m_main(main), m_masks(masks)
{
    // The call stands outside the assertion because a release build drops Q_ASSERT_X with its
    // arguments, and the handler would then never be set.
    const bool known = m_main.setCommandHandler(QStringLiteral("Sendenan"), [this](QAction *) { SendenanExecute(); });
    Q_ASSERT_X(known, "MailCommands", "Sendenan");
}

QList<MailFile> MailCommands::markedRecordFiles(TfrmMaske &mask)
{
    QList<MailFile> files;
    zk::masks::MaskDataSet *set = mask.nxCachedDataSet();
    zk::masks::DataSource *data = mask.MainDataSource();
    if (!set || !set->isOpen() || !data)
        return files;
    const MarksKeeper marks(mask);
    const bool preview = mask.hasPreview();
    mask.setPreview(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Runs on every way out of the function. Being declared after the marks keeper, it is
    // destroyed first, so cursor and preview are back before the keeper ends.
    const auto restore = qScopeGuard([&] {
        QGuiApplication::restoreOverrideCursor();
        mask.setPreview(preview);
    });
    for (int row : marks.rows()) {
        if (!mask.focusRow(row))
            continue;
        // Each record's own folder and label (MULTIPFAD, extended index).
        mask.refreshRecordState();
        mask.CheckMultiPfad();
        const QString label = mask.emailField();
        const QString article = !label.isEmpty() && data->hasField(label) ? data->text(label) : QString();
        const QString index = mask.recordFiles().IndexDatei;
        if (index.isEmpty())
            continue;
        const QString folder = mask.cadFolder();
        // completeBaseName cuts only the last extension, so "plan.v2.dwg" gives the stem
        // "plan.v2"; the extended index below is used uncut.
        files.append(recordFiles(folder + QFileInfo(index).completeBaseName(), article));
        const QString extended = mask.recordFiles().ErwIndexDatei;
        if (!extended.isEmpty())
            files.append(recordFiles(folder + extended, article));
    }
    return files;
}

void MailCommands::SendenanExecute()
{
    TfrmMaske *mask = m_masks.activeMask();
    if (!mask)
        return;
    if (!m_main.Rights.CheckForAccess(mask->tableName(), RightMail)) {
        zk::ui::warning(&m_main, QStringLiteral(
            "Sie haben für die Option keine Berechtigung. Kontaktieren Sie Ihren Systemadministrator!"));
        return;
    }
    // With no files found the dialog still opens, with an empty grid.
    TfrmEmail dialog(markedRecordFiles(*mask), &m_main);
    if (m_run)
        m_run(dialog);
    else
        dialog.exec();
}

} // namespace zk::mail
