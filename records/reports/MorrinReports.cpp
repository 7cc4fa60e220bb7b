/*
 * Runs the main window's preview, print, design and report-picker commands on one shared report
 * object. Preview, print and design start from the active mask and check a right for its table
 * first. Preview and print then hold the mask's dataset, reload the report's file, bind the mask's
 * data and variables, and only then prepare or print. The report gets plain pointers to the data
 * set adapters kept here, so it has to drop them before the adapters are replaced. The file name
 * of the report last used is stored on the mask, which is how a mask gets its report back on
 * activation.
 */
#include "records/reports/MorrinReports.h"

#include "core/context/AppContext.h"
#include "core/context/Busy.h"
#include "core/mainwindow/Morrin.h"
#include "core/rights/Rights.h"
#include "core/settings/SettingsStore.h"
#include "masks/data/MaskDataSet.h"
#include "masks/grid/DetailQuery.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"
#include "records/reports/OpenReportDlg.h"
#include "records/reports/ReportQueries.h"
#include "records/reports/ReportVariables.h"
#include "records/reports/ScriptFunctions.h"

#include <platform/db/RecordSet.h>
#include <platform/report/DesignerWindow.h>
#include <platform/report/PreviewWindow.h>
#include <platform/ui/Dialogs.h>

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScopeGuard>

namespace {

const QString NoRightText = QStringLiteral(
    "Sie haben für die Option keine Berechtigung. Kontaktieren Sie Ihren Systemadministrator!");

// These are checked together with the mask's table name. Preview and print share one right, while
// the designer has its own.
constexpr int RightReportDesign = 15;
constexpr int RightReportPrint = 16;

// The mask's query as the report's data set "DB": its rows as the record set
// holds them, its current record outside data bands.
std::unique_ptr<zk::report::DataSet> maskData(zk::masks::MaskDataSet &set)
{
    // The callbacks borrow this pointer and read on demand; no rows are copied. The adapter
    // therefore has to be replaced whenever the mask gets another dataset.
    zk::db::RecordSet *records = &set.records();
    return std::make_unique<zk::report::CallbackDataSet>(
        records->fieldNames(), [records] { return records->recordCount(); },
        [records](int row, int field) { return records->rowValue(row, field); },
        [records] { return records->currentRow(); });
}

// A linked table of the mask as the report's data set "DB_" + T. Outside a
// data band, and in a band of its own, it shows the rows the mask shows for
// its current record; as the detail of another band it reads the rows of that
// band's current row through a query of its own, so walking the report never
// moves the mask's detail grids.
class LinkedTableData final : public zk::report::DataSet
{
public:
    explicit LinkedTableData(zk::masks::grid::DetailQuery &maskQuery) : m_mask(&maskQuery) {}

    QStringList fieldNames() const override { return records() ? records()->fieldNames() : QStringList(); }
    int rowCount() const override { return records() ? records()->recordCount() : 0; }
    // An unknown field or a vanished query gives an invalid QVariant instead of an error.
    QVariant value(int row, const QString &field) const override
    {
        zk::db::RecordSet *set = records();
        const int index = set ? set->fieldIndex(field) : -1;
        return index < 0 ? QVariant() : set->rowValue(row, index);
    }
    int currentRow() const override
    {
        // While following a master, the first of its detail rows counts as current. Otherwise it
        // is the mask's own position, with a negative one raised to 0.
        return m_following ? 0 : (records() ? std::max(0, records()->currentRow()) : 0);
    }
    // Switches back to the mask's rows but keeps the own query, so the next master move can reuse
    // it.
    void rewind() override { m_following = false; }
    void masterMoved(const std::function<QVariant(const QString &)> &master) override
    {
        // Cleared first, so that every early return below leaves records() on the mask's query.
        m_following = false;
        if (!master || !m_mask)
            return;
        const zk::masks::grid::DetailDb &settings = m_mask->settings();
        const QVariant value = master(settings.masterIndex);
        // The own query is built on the first master row, with the mask query's connection, table
        // and settings. Later rows only pass their key value to follow(), so a band of 50 master
        // rows needs one query object, not 50.
        if (!m_own) {
            m_own = std::make_unique<zk::masks::grid::DetailQuery>(m_mask->records().connection(), m_mask->table(),
                                                                    settings);
            // A query that failed to open is discarded, so the next master row tries again from
            // scratch.
            if (!m_own->open(value)) {
                m_own.reset();
                return;
            }
        } else if (!m_own->follow(value)) {
            return;
        }
        m_following = true;
    }

private:
    // The single place that decides whose rows are shown. The result is null once the mask's query
    // is gone and no master is being followed, so callers have to test it.
    zk::db::RecordSet *records() const
    {
        if (m_following && m_own)
            return &m_own->records();
        return m_mask ? &m_mask->records() : nullptr;
    }

    // Owned by the mask, which can close before this adapter is replaced; the QPointer then turns
    // null.
    QPointer<zk::masks::grid::DetailQuery> m_mask;
    std::unique_ptr<zk::masks::grid::DetailQuery> m_own;
    bool m_following = false;
};

} // namespace

MorrinReports::MorrinReports(TMorrin &main, MorrinMasks &masks) : m_main(main), m_masks(masks)
{
    // The handler is registered outside the assertion, so it also happens in release builds, where
    // Q_ASSERT_X compiles to nothing. In debug builds a command name the main window does not know
    // stops here.
    auto serve = [this](const char *name, void (MorrinReports::*slot)()) {
        const bool known = m_main.setCommandHandler(QLatin1String(name), [this, slot](QAction *) { (this->*slot)(); });
        Q_ASSERT_X(known, "MorrinReports", name);
    };
    serve("DruckVorschau", &MorrinReports::DruckVorschauClick);
    serve("Drucken1", &MorrinReports::Drucken1Click);
    serve("dxBarFR3", &MorrinReports::dxBarFR3Click);
    serve("dxBarOpenReport", &MorrinReports::dxBarOpenReportClick);
    connect(main.MainAdvOfficeMDITabSet, &QMdiArea::subWindowActivated, this, &MorrinReports::maskActivated);
}

MorrinReports::~MorrinReports() = default;

void MorrinReports::maskActivated(QMdiSubWindow *)
{
    // Qt also emits this signal when no subwindow is active any more. That case and a return to
    // the same mask leave the loaded report alone.
    TfrmMaske *mask = m_masks.activeMask();
    if (!mask || mask == m_activeMask)
        return;
    m_activeMask = mask;
    m_report.clear();
    bindMaskData(mask);
    // The file is tested beforehand, so a last report that has since been deleted leaves the
    // report empty without a message.
    if (!mask->lastReport().isEmpty() && QFileInfo(mask->lastReport()).isFile())
        m_report.load(mask->lastReport());
}

void MorrinReports::bindMaskData(TfrmMaske *mask)
{
    // The mask's data set exists once its table opened, which may be after
    // the window became active; every run binds it anew.
    zk::masks::MaskDataSet *set = mask ? mask->nxCachedDataSet() : nullptr;
    const QStringList linked = mask ? mask->reportDataSources() : QStringList();
    // Rebuilding is skipped only if the dataset and the list of linked names are both unchanged. A
    // linked table added to the mask thus leads to a fresh binding.
    if (set == m_dbSet && m_db && linked == m_linkedNames)
        return;
    // The report has to let go of its data set pointers before the adapters behind them are
    // destroyed.
    m_report.clearDataSets();
    m_db.reset();
    m_linked.clear();
    m_linkedNames.clear();
    m_dbSet = set;
    if (!set)
        return;
    m_db = maskData(*set);
    m_report.setDataSet(QStringLiteral("DB"), m_db.get());
    m_linkedNames = linked;
    for (const QString &name : linked) {
        // mid(3) cuts off the "DB_" prefix: "DB_Parts" looks for the component "Query_Parts". A
        // name without such a query gets no data set.
        auto *query = qobject_cast<zk::masks::grid::DetailQuery *>(
            mask->FindComponent(QStringLiteral("Query_") + name.mid(3)));
        if (!query)
            continue;
        // The vector holds pointers, so the adapter addresses given to the report stay valid when
        // it grows.
        m_linked.push_back(std::make_unique<LinkedTableData>(*query));
        m_report.setDataSet(name, m_linked.back().get());
    }
}

zk::records::ReportFacts MorrinReports::factsOf(TfrmMaske &mask) const
{
    const Settings &s = m_main.settings().settings();
    zk::records::ReportFacts f;
    f.cadFolder = mask.cadFolder();
    f.table = mask.tableName();
    f.tableIni = mask.tableSettingsFile();
    f.databaseFolder = mask.databaseFolder();
    f.maskTitle = mask.maskTitle();
    f.userName = s.userName;
    f.databaseUser = s.databaseUser;
    f.shortName = s.userShortName;
    if (zk::masks::MaskDataSet *set = mask.nxCachedDataSet()) {
        f.sqlLines = set->sqlLines();
        zk::db::RecordSet &records = set->records();
        // Selected rows are passed on as ZKID values, not as row numbers. Without a ZKID field the
        // index is -1 and no key is collected; rows out of range and null keys are skipped one by
        // one.
        const int key = records.fieldIndex(QStringLiteral("ZKID"));
        for (int row : mask.selectedRows()) {
            if (key < 0 || row < 0 || row >= records.recordCount())
                continue;
            const QVariant v = records.rowValue(row, key);
            if (v.isValid() && !v.isNull())
                f.selectedKeys.append(v.toLongLong());
        }
    }
    return f;
}

// Can be called without an active mask: the variables are then cleared, but the script functions
// are still installed.
void MorrinReports::FillReportSystemVariables()
{
    TfrmMaske *mask = m_masks.activeMask();
    bindMaskData(mask);
    m_report.clearFunctions();
    if (mask)
        zk::records::FillReportSystemVariables(m_report, factsOf(*mask));
    else
        m_report.clearVariables();
    zk::records::installScriptFunctions(m_report, &m_main);
    zk::db::Connection *db = m_masks.database();
    // Without a database an empty runner is set, so that none from an earlier call stays in place.
    m_report.setQueryRunner(db ? zk::records::reportQueryRunner(*db) : zk::report::QueryRunner{});
}

// Shows the refusal itself, so callers simply return on false.
bool MorrinReports::allowed(TfrmMaske &mask, int right)
{
    if (m_main.Rights.CheckForAccess(mask.tableName(), right))
        return true;
    zk::ui::warning(&m_main, NoRightText);
    return false;
}

void MorrinReports::runHeld(TfrmMaske &mask, const std::function<void()> &work)
{
    BusyGuard busy(m_main.context().busy);
    zk::masks::MaskDataSet *set = mask.nxCachedDataSet();
    std::optional<qint64> key;
    if (set) {
        set->disableControls();
        // The position is remembered by key because the work may move the current record, and a
        // row number need not still fit afterwards.
        key = set->currentKey();
    }
    // The work can open modal windows, whose event loop may let the mask be destroyed; the restore
    // is then skipped.
    QPointer<TfrmMaske> alive(&mask);
    // Declared after the busy guard and so destroyed before it: the dataset is restored while the
    // busy flag is still set. The record is found again first, and only then are the controls
    // enabled.
    const auto restore = qScopeGuard([&] {
        if (!alive || !set)
            return;
        if (key)
            set->locate(*key);
        set->enableControls();
    });
    work();
}

bool MorrinReports::loadForRun(TfrmMaske &mask)
{
    // The report's file becomes the mask's last report and is read anew, so
    // a report changed on disk runs as it now is.
    const QString file = m_report.fileName();
    mask.setLastReport(file);
    QString error;
    if (!m_report.load(file, &error)) {
        zk::ui::error(&m_main, error);
        return false;
    }
    // Done after the load, so the variables, functions and data sets are set on the definition
    // that is about to run.
    FillReportSystemVariables();
    return true;
}

void MorrinReports::DruckVorschauClick()
{
    TfrmMaske *mask = m_masks.activeMask();
    if (!mask || !allowed(*mask, RightReportPrint))
        return;
    if (m_report.fileName().isEmpty()) {
        zk::ui::error(&m_main, QStringLiteral("Es ist kein Report geladen. Bitte zuerst einen Report öffnen."));
        return;
    }
    // The checks above stay outside runHeld, so their message boxes appear before the busy flag is
    // set and the dataset is held.
    runHeld(*mask, [&] {
        if (!loadForRun(*mask))
            return;
        QString error;
        // Only Failed ends the run here; every other outcome goes on to the preview.
        if (m_report.prepare(&error) == zk::report::Outcome::Failed) {
            zk::ui::error(&m_main, error);
            return;
        }
        if (m_preview) {
            m_preview(m_report);
            return;
        }
        zk::report::PreviewWindow window(m_report, &m_main);
        // The designer opened from the preview runs inside this held run, for the mask the preview
        // was started on.
        window.setDesignHandler([this, mask] { design(mask); });
        window.exec();
    });
}

void MorrinReports::Drucken1Click()
{
    TfrmMaske *mask = m_masks.activeMask();
    if (!mask || !allowed(*mask, RightReportPrint))
        return;
    if (m_report.fileName().isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Qt stacks override cursors, so each one set needs exactly one restore, on early returns too.
    const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    runHeld(*mask, [&] {
        if (!loadForRun(*mask))
            return;
        QString error;
        std::unique_ptr<QPrinter> printer;
        // A printer factory takes precedence over the system's default printer. If it returns
        // null, the default is not tried and the message below appears.
        if (m_printer) {
            printer = m_printer();
        } else if (!QPrinterInfo::defaultPrinter().isNull()) {
            printer = std::make_unique<QPrinter>(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
        }
        if (!printer) {
            zk::ui::error(&m_main, QStringLiteral("Es ist kein Drucker eingerichtet."));
            return;
        }
        if (m_report.print(*printer, &error) == zk::report::Outcome::Failed)
            zk::ui::error(&m_main, error);
    });
}

void MorrinReports::design(TfrmMaske *mask)
{
    // The designer can be requested from a preview or from the picker while it is already open; a
    // second request is ignored.
    if (m_designing)
        return;
    m_designing = true;
    QPointer<TfrmMaske> alive(mask);
    BusyGuard busy(m_main.context().busy);
    // The name is read after the designer closes, so a report saved under another file name
    // becomes the mask's last report.
    const auto after = qScopeGuard([&] {
        if (alive)
            alive->setLastReport(m_report.fileName());
        m_designing = false;
    });
    FillReportSystemVariables();
    // With no report loaded, the designer starts on a new definition instead of an empty object.
    if (!m_report.isLoaded())
        m_report.setDefinition(zk::report::newDefinition());
    if (m_designer) {
        m_designer(m_report);
        return;
    }
    zk::report::DesignerWindow designer(m_report, &m_main);
    designer.exec();
}

void MorrinReports::dxBarFR3Click()
{
    TfrmMaske *mask = m_masks.activeMask();
    if (!mask || !allowed(*mask, RightReportDesign))
        return;
    design(mask);
}

void MorrinReports::dxBarOpenReportClick()
{
    TfrmMaske *mask = m_masks.activeMask();
    FillReportSystemVariables();
    const QString folder = m_reportsFolder ? m_reportsFolder() : m_main.settings().settings().reportsFolder;
    // The picker's Designer button goes through the ordinary design command, so the design right
    // is checked there as well.
    TfrmOpenReport dialog(folder, m_report, [this] { dxBarFR3Click(); }, &m_main);
    const bool ok = m_picker ? m_picker(dialog) : dialog.exec() == QDialog::Accepted;
    if (ok && mask && !dialog.SelectedReport.isEmpty()) {
        mask->setLastReport(dialog.SelectedReport);
        // A click in the picker has already loaded the file. Loading is needed only if the choice
        // was made without one, for example with the arrow keys and OK.
        if (m_report.fileName() != dialog.SelectedReport)
            m_report.load(dialog.SelectedReport);
    }
}
