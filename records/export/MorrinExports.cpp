/*
 * Connects the main window's export commands to the active mask's record grid. The grid exports
 * ask for a file name, write through exportGrid with a progress display and open the result if the
 * command says so. The Excel command gathers fields, rows and callbacks into a context and hands
 * it to a dialog. Both return quietly without an active mask or its data set.
 */
#include "records/export/MorrinExports.h"

#include "core/context/AppContext.h"
#include "core/mainwindow/Morrin.h"
#include "core/widgets/StatusDlg.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"
#include "records/export/ExportExcelDlg.h"
#include "records/export/GridSource.h"
#include "records/profiles/ProfileDlg.h"

#include <platform/db/RecordSet.h>
#include <platform/shell/Desktop.h>
#include <platform/ui/Dialogs.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QListWidget>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTableView>

using namespace zk::records;

MorrinExports::MorrinExports(TMorrin &main, MorrinMasks &masks) : m_main(main), m_masks(masks)
{
    // Each handler holds its own copy of the kind, so all five share exportGridClick. A debug
    // build stops here if a command name is not accepted.
    for (const GridExportCommand &c : gridExportCommands()) {
        const GridExportKind kind = c.kind;
        const bool known = m_main.setCommandHandler(QLatin1String(c.action),
                                                    [this, kind](QAction *) { exportGridClick(kind); });
        Q_ASSERT_X(known, "MorrinExports", c.action);
    }
    const bool known = m_main.setCommandHandler(QStringLiteral("DatensatzinExcel"),
                                                [this](QAction *) { DatensatzinExcelClick(); });
    Q_ASSERT_X(known, "MorrinExports", "DatensatzinExcel");
}

std::unique_ptr<GridSource> MorrinExports::gridOf(TfrmMaske &mask)
{
    QTableView *view = mask.recordGrid();
    zk::masks::MaskDataSet *set = mask.nxCachedDataSet();
    if (!view || !view->model() || !set)
        return nullptr;
    // The source built here refers to the view and the record set without owning them, so it must
    // not be kept beyond the mask.
    zk::db::RecordSet *records = &set->records();
    // Column n of the record grid shows field n of the mask's data set.
    return viewGridSource(
        *view, [records](int column) { return column < records->fieldCount() ? records->field(column).name : QString(); },
        [records](int row, int column) {
            // Outside the record set's range the answer is an invalid variant, and the source then
            // uses the grid's text.
            return column < records->fieldCount() && row < records->recordCount() ? records->rowValue(row, column)
                                                                                   : QVariant();
        });
}

void MorrinExports::exportGridClick(GridExportKind kind)
{
    TfrmMaske *mask = m_masks.activeMask();
    if (!mask)
        return;
    std::unique_ptr<GridSource> grid = gridOf(*mask);
    if (!grid)
        return;
    // Every kind has an entry in the command table, so the pointer is set after the loop. A new
    // kind needs its entry there first.
    const GridExportCommand *command = nullptr;
    for (const GridExportCommand &c : gridExportCommands()) {
        if (c.kind == kind)
            command = &c;
    }
    const QString title = QString::fromUtf8(command->title);
    // The program's own folder is not writable here; the user's documents are.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString proposed = QDir(folder).filePath(proposedExportName(mask->tableName(), QLatin1String(command->extension)));
    QString file;
    if (m_chooseFile) {
        file = m_chooseFile(title, proposed);
    } else {
        file = QFileDialog::getSaveFileName(&m_main, title, proposed,
                                            QStringLiteral("*.%1").arg(QLatin1String(command->extension)));
    }
    if (file.isEmpty())
        return;
    QString error;
    bool ok = false;
    {
        // The block ends before any message or opened file: the progress run is destroyed first,
        // then the guard restores the cursor, after a cancel or failure too.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        const int rows = grid->rowCount();
        // The maximum is the last row index, but at least 1 for grids with no row or one. With
        // 1200 rows it is 1199, and step() runs at rows 0, 500 and 1000.
        StatusRun run(&m_main, std::max(1, rows - 1), title);
        ok = exportGrid(*grid, kind, file, &error, [&](int row) {
            // The window is polled every few hundred rows: a step lets events through.
            return row % 500 != 0 || run.step(row, QStringLiteral("%1 von %2").arg(row).arg(rows));
        });
    }
    if (!ok) {
        // A cancelled run leaves the error empty and ends without a message.
        if (!error.isEmpty())
            zk::ui::error(&m_main, error);
        return;
    }
    if (command->openAfterwards) {
        if (m_open)
            m_open(file);
        else
            zk::shell::openDocument(file);
    }
}

void MorrinExports::DatensatzinExcelClick()
{
    TfrmMaske *mask = m_masks.activeMask();
    zk::masks::MaskDataSet *set = mask ? mask->nxCachedDataSet() : nullptr;
    if (!set || !set->records().isOpen())
        return;
    zk::db::RecordSet &records = set->records();
    QTableView *view = mask->recordGrid();
    // The same user folder and database user as the mask's own per-user files.
    const zk::masks::MaskSettings settings = m_masks.settings();

    TfrmExportExcel::Context c;
    c.table = mask->tableName();
    c.settingsFile = excelProfileFile(settings.userFolder, settings.databaseUser);
    // The program's folder is not writable here and the temporary one is
    // private: a first export goes to the user's documents.
    c.tempFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Field numbers start at 1 while the record set counts from 0. The caption comes from the
    // grid's header where the model has that column; otherwise the field name stands in.
    for (int i = 0; i < records.fieldCount(); ++i) {
        const QString name = records.field(i).name;
        QString desc = name;
        if (view && view->model() && i < view->model()->columnCount())
            desc = view->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString().trimmed();
        c.fields.append({i + 1, name, desc});
    }
    c.markedRows = mask->selectedRows();
    c.currentRow = records.currentRow();
    QPointer<QTableView> grid(view);
    // Prefers the text shown in the grid. Without a view, or for a field beyond the model's
    // columns, the record set's value is used, with null as empty text.
    c.text = [grid, &records](int row, const QString &field) -> QString {
        const int column = records.fieldIndex(field);
        if (column < 0)
            return {};
        if (grid && grid->model() && column < grid->model()->columnCount())
            return grid->model()->data(grid->model()->index(row, column), Qt::DisplayRole).toString();
        const QVariant v = records.rowValue(row, column);
        return v.isNull() ? QString() : v.toString();
    };
    c.clearMarks = [grid] {
        if (grid && grid->selectionModel())
            grid->selectionModel()->clearSelection();
    };
    c.open = [this](const QString &file) {
        if (m_open)
            m_open(file);
        else
            zk::shell::openDocument(file);
    };
    c.busy = &m_main.context().busy;
    // Field lists kept as named profiles in the same per-user file.
    c.profiles = [this, settings, table = c.table](QListWidget *list) {
        // The table name is copied into the lambda because c is moved into the dialog below. A
        // table "kunden.db" gives the section "kunden.db_".
        zk::profiles::TfrmProfile profiles(settings.userFolder, settings.databaseUser, &m_main);
        profiles.fProfil = QStringLiteral("_XLSprofile.ini");
        profiles.fSection = table + QLatin1Char('_');
        profiles.fListbox = list;
        if (m_runProfile)
            m_runProfile(profiles);
        else
            profiles.exec();
    };

    // The file preview rests while the dialog is open.
    const bool preview = mask->hasPreview();
    mask->setPreview(false);
    // The mask can be closed while the dialog runs its event loop; the guarded pointer then turns
    // null and no preview is restored. Otherwise the mask gets back the state saved above.
    QPointer<TfrmMaske> alive(mask);
    TfrmExportExcel dialog(std::move(c), &m_main);
    if (m_runExcel)
        m_runExcel(dialog);
    else
        dialog.exec();
    if (alive)
        alive->setPreview(preview);
}
