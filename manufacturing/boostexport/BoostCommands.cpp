/*
 * Connects two main-window commands to the Boost exports for parts and for orders. Both need
 * marked rows in a mask, let prepare fill a Run with settings, database, clock and the optional
 * Boost connection, and build an export object on it. The export's tables are created before
 * records are gathered, and the dialog opens only if neither step failed. The Run is a local of
 * the command and has to outlast the export and the dialog.
 */
#include "manufacturing/boostexport/BoostCommands.h"

#include "core/mainwindow/MarksKeeper.h"
#include "core/mainwindow/Morrin.h"
#include "core/settings/SettingsStore.h"
#include "core/widgets/StatusDlg.h"
#include "manufacturing/boostexport/BoostDatabase.h"
#include "manufacturing/boostexport/BoostDialogs.h"
#include "manufacturing/boostexport/BoostExport.h"
#include "masks/data/DataSource.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QLabel>

namespace zk::boost {

namespace {

// Status-bar panel of the program's messages.
constexpr int kMessagePanel = 5;

// The marked rows; none marked, the user may mark all.
QList<int> markedRows(TfrmMaske &mask, QWidget *parent, const QString &question)
{
    QList<int> rows = mask.selectedRows();
    if (!rows.isEmpty())
        return rows;
    // Any answer but Yes gives an empty list, on which both callers stop without a message.
    if (zk::ui::question(parent, question) != zk::ui::Button::Yes)
        return {};
    mask.selectAll();
    return mask.selectedRows();
}

} // namespace

// Time source and dialog start are kept as functions: m_clock reads the current time at each call,
// and m_run runs the dialog through exec.
BoostCommands::BoostCommands(TMorrin &main, MorrinMasks &masks, zk::masks::OrderTable &orders)
    : m_main(main)
    , m_masks(masks)
    , m_orders(orders)
    , m_clock([] { return QDateTime::currentDateTime(); })
    , m_run([](BoostReviewDialog &d) { return d.exec(); })
{
}

BoostCommands::~BoostCommands() = default;

// The handlers look up the active mask when the command is triggered, not at installation, and do
// nothing without one.
void BoostCommands::installMainWindowCommands()
{
    const bool parts = m_main.setCommandHandler(QStringLiteral("dxBarBoostTeile"), [this](QAction *) {
        if (TfrmMaske *mask = m_masks.activeMask())
            CreateBoostParts(*mask);
    });
    const bool orders = m_main.setCommandHandler(QStringLiteral("dxBarBoostAuftrag"), [this](QAction *) {
        if (TfrmMaske *mask = m_masks.activeMask())
            CreateBoostNesting(*mask);
    });
    // The two calls stand outside the assertion, since Q_ASSERT does not evaluate its expression
    // in release builds.
    Q_ASSERT(parts && orders);
}

namespace {

// The environment of one export; false (and said) when the mask has no database.
struct Run
{
    // prepare stores the address of boost in env, so a Run must not be copied or moved afterwards:
    // the copy would point into the old one.
    BoostEnv env;
    BoostDatabase boost;
};

bool prepare(Run &run, TMorrin &main, MorrinMasks &masks, TfrmMaske &mask, const std::function<QDateTime()> &clock)
{
    run.env.settings = main.settings().settings().boost;
    run.env.databaseUser = masks.settings().databaseUser;
    run.env.databaseFolder = masks.settings().databaseFolder;
    run.env.data = mask.host().database();
    run.env.clock = clock;
    run.env.warn = [&main](const QString &text) { zk::ui::warning(&main, text); };
    if (!run.env.data || !mask.MainDataSource()) {
        zk::ui::error(&main, QStringLiteral("Keine Datenbank aktiv!"));
        return false;
    }
    const Settings::Boost &s = run.env.settings;
    // Server and database name are both needed, while user and password may be empty. Otherwise no
    // connection is tried and no message appears.
    if (s.useDatabase && !s.sqlServer.isEmpty() && !s.sqlDatabase.isEmpty()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QString error;
        const bool open = run.boost.open({s.sqlServer, s.sqlDatabase, s.sqlUser, s.sqlPassword}, &error);
        // Qt stacks override cursors, so each set needs its restore; done ahead of the check, it
        // gives the error message the normal cursor.
        QApplication::restoreOverrideCursor();
        // Without Boost's database the export goes on without its look-ups.
        if (!open)
            zk::ui::error(&main, QStringLiteral("Die Boost Datenbank %1 auf %2 ist nicht erreichbar:\n%3")
                                     .arg(s.sqlDatabase, s.sqlServer, error));
    }
    // Set even when nothing was opened, so a non-null pointer says nothing about the connection.
    run.env.boost = &run.boost;
    return true;
}

} // namespace

// Adds the marked rows to the export one by one, then opens the dialog. Once the status panel is
// set, each way out clears it again.
void BoostCommands::CreateBoostParts(TfrmMaske &mask)
{
    const QList<int> rows = markedRows(mask, &m_main,
                                       QStringLiteral("Es wurde kein Datensatz Markiert!\nSollen alle Datensätze Markiert werden?"));
    if (rows.isEmpty())
        return;
    Run run;
    if (!prepare(run, m_main, m_masks, mask, m_clock))
        return;
    m_main.setStatusPanelText(kMessagePanel, QStringLiteral("Erzeuge Boost Teile."));
    // Lets the panel text be painted before the work below holds up the event loop.
    QCoreApplication::processEvents();
    BoostPartsExport work(run.env);
    QString error;
    if (!work.createTables(&error)) {
        zk::ui::error(&m_main, error);
        m_main.setStatusPanelText(kMessagePanel, QString());
        return;
    }
    bool failed = false;
    {
        // The inner block ends marks and status before the error message or the dialog appears.
        const MarksKeeper marks(mask);
        // The loop counts from 0, so the last step is the row count less one: 4 for five rows, 0
        // for one.
        StatusRun status(&m_main, int(rows.size()) - 1, QStringLiteral("Datensätze werden für Boost vorbereitet"));
        if (status.window())
            status.window()->lbStatusCaption->setText(QStringLiteral("Fortschritt:"));
        const zk::masks::DataSource *data = mask.MainDataSource();
        // A missing index field only leaves the name in the progress text empty; the record is
        // added all the same.
        const int indexField = data->fieldIndex(mask.recordFiles().IndexFeld);
        for (int i = 0; i < rows.size(); ++i) {
            const QString index = indexField >= 0 ? zk::masks::DataSource::valueToText(data->field(indexField).type,
                                                                                       data->rowValue(rows.at(i), indexField))
                                                  : QString();
            // A false from step ends the loop but leaves failed unset, so the dialog still opens
            // with the rows added so far.
            if (!status.step(i, QStringLiteral("Datei \"%1\" wird bearbeitet...").arg(index)))
                break;
            if (work.addRecord(mask, rows.at(i), &error) == RowOutcome::Failed) {
                failed = true;
                break;
            }
        }
    }
    if (failed) {
        zk::ui::error(&m_main, error);
    } else {
        TfrmBoostPart dlg(run.env, work, &mask);
        // The locator gets a ZKID, not a row number, so it searches the rows anew each time and
        // takes the first match. Without a data source or a ZKID field f is -1 and the mask stays
        // as it is.
        dlg.setRecordLocator([&mask](qint64 zkid) {
            const zk::masks::DataSource *data = mask.MainDataSource();
            const int f = data ? data->fieldIndex(QStringLiteral("ZKID")) : -1;
            for (int r = 0; f >= 0 && r < data->recordCount(); ++r)
                if (data->rowValue(r, f).toLongLong() == zkid) {
                    // The mask shows the row's record; the marks stay for the export.
                    MarksKeeper marks(mask);
                    marks.stayOnRecord();
                    mask.focusRow(r);
                    return;
                }
        });
        m_run(dlg);
    }
    m_main.setStatusPanelText(kMessagePanel, QString());
}

// The row list only decides whether to start; collect is given the mask itself and gathers
// everything in one call.
void BoostCommands::CreateBoostNesting(TfrmMaske &mask)
{
    const QList<int> rows = markedRows(mask, &m_main,
                                       QStringLiteral("Es wurde kein Datensatz markiert!\nSollen alle Datensätze markiert werden?"));
    if (rows.isEmpty())
        return;
    // The panel is set before prepare here, so the early return below has to clear it too.
    m_main.setStatusPanelText(kMessagePanel, QStringLiteral("Erzeuge Boost Auftrag/Job"));
    QCoreApplication::processEvents();
    Run run;
    if (!prepare(run, m_main, m_masks, mask, m_clock)) {
        m_main.setStatusPanelText(kMessagePanel, QString());
        return;
    }
    BoostOrderExport work(run.env);
    QString error;
    // The short-circuit keeps collect from running without its table, and error holds the text of
    // the step that failed.
    if (!work.createTable(&error) || !work.collect(mask, m_orders, &error)) {
        zk::ui::error(&m_main, error);
    } else {
        TfrmBoostOrder dlg(run.env, work, &mask);
        m_run(dlg);
    }
    m_main.setStatusPanelText(kMessagePanel, QString());
}

} // namespace zk::boost
