/*
 * Connects two menu commands to dialogs that work on the active mask. Each handler fetches the
 * mask and its open data set anew on every click and returns silently when there is none. The
 * index command also needs an index table named in the mask's settings and the right to insert
 * into it, then appends revisions for the marked records when OK is clicked. The audit command
 * opens its dialog on the current record. Either dialog can be run by a stored callback instead of
 * exec().
 */
#include "records/audit/AuditCommands.h"

#include "core/mainwindow/Morrin.h"
#include "core/rights/Rights.h"
#include "core/settings/SettingsStore.h"
#include "masks/data/MaskDataSet.h"
#include "masks/definition/TableIni.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"
#include "records/audit/AuditDlg.h"
#include "records/audit/IndexDlg.h"
#include "records/edittools/RecordUpdate.h"

#include <platform/db/Connection.h>
#include <platform/db/RecordSet.h>
#include <platform/ini/IniFile.h>
#include <platform/ui/Dialogs.h>

#include <QAction>
#include <QGuiApplication>
#include <QPushButton>

namespace zk::audit {

namespace {

constexpr int RightInsert = 2;

} // namespace

AuditCommands::AuditCommands(TMorrin &main, MorrinMasks &masks) : m_main(main), m_masks(masks)
{
    auto serve = [this](const char *name, void (AuditCommands::*slot)()) {
        // The handler captures this, so the object has to outlive any triggering of the command.
        const bool known = m_main.setCommandHandler(QLatin1String(name), [this, slot](QAction *) { (this->*slot)(); });
        Q_ASSERT_X(known, "AuditCommands", name);
    };
    serve("dxBarAddIndex", &AuditCommands::dxBarAddIndexClick);
    serve("dxBarAudit", &AuditCommands::dxBarAuditClick);
}

void AuditCommands::dxBarAddIndexClick()
{
    TfrmMaske *mask = m_masks.activeMask();
    zk::masks::MaskDataSet *set = mask ? mask->nxCachedDataSet() : nullptr;
    const zk::ini::IniFile *ini = mask ? mask->tableSettings() : nullptr;
    if (!set || !set->isOpen() || !ini)
        return;
    const QString indexTable = ini->readString(QStringLiteral("DB"), QStringLiteral("IndexTabelle"), QString()).trimmed();
    zk::db::RecordSet &records = set->records();
    zk::db::Connection &db = records.connection();
    // A mask without an index table, or one whose table is absent from the database, makes the
    // command do nothing.
    if (indexTable.isEmpty() || !db.tableExists(indexTable))
        return;
    if (!m_main.Rights.CheckForAccess(indexTable, RightInsert)) {
        zk::ui::warning(&m_main, QStringLiteral(
            "Sie haben für die Option keine Berechtigung. Kontaktieren Sie Ihren Systemadministrator!"));
        return;
    }
    const auto indexIni = zk::masks::loadTableIni(zk::masks::tableIniPath(mask->databaseFolder(), indexTable));
    // CadID is the key field when the index table's own settings name none.
    const QString keyField = indexIni->readString(QStringLiteral("DB"), QStringLiteral("Index"), QStringLiteral("CadID"));
    const QString indexField = mask->recordFiles().IndexFeld;
    TfrmIndex dialog(db, indexTable, m_main.settings().settings().userName, &m_main);
    // The mask may be destroyed while the dialog is open; the click handler checks this before it
    // touches the records.
    QPointer<TfrmMaske> alive(mask);
    // Capturing locals by reference works because the dialog is a local too and runs before this
    // method returns.
    connect(dialog.OkBtn, &QPushButton::clicked, &dialog, [&] {
        if (!alive)
            return;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        QString error;
        QVariantList values;
        const auto marked = zk::edittools::selectedRecords(records, alive->selectedRows(), {indexField}, &error);
        bool ok = bool(marked);
        if (marked) {
            // One field was requested per record, so value 0 is its index value.
            for (const auto &entry : *marked)
                values << entry.second.value(0);
            ok = appendRevisions(db, indexTable, keyField, values, dialog.entry(), &error);
        }
        // Restored before any error box opens, so the user does not face it with a wait cursor.
        QGuiApplication::restoreOverrideCursor();
        if (!ok) {
            zk::ui::error(&dialog, QStringLiteral("Der Index wurde nicht fortgeschrieben:\n") + error);
            // The dialog stays open with its entries, so the user can try again.
            return;
        }
        dialog.accept();
    });
    if (m_runIndex)
        m_runIndex(dialog);
    else
        dialog.exec();
}

void AuditCommands::dxBarAuditClick()
{
    TfrmMaske *mask = m_masks.activeMask();
    zk::masks::MaskDataSet *set = mask ? mask->nxCachedDataSet() : nullptr;
    if (!set || !set->isOpen())
        return;
    // Without a current record the key passed is 0.
    TfrmAudit dialog(set->records().connection(), mask->tableName(), mask->recordFiles().IndexFeld,
                     set->currentKey().value_or(0), &m_main);
    // The error is reported first, but the dialog is still run afterwards.
    if (!dialog.lastError().isEmpty())
        zk::ui::error(&m_main, dialog.lastError());
    if (m_runAudit)
        m_runAudit(dialog);
    else
        dialog.exec();
}

} // namespace zk::audit
