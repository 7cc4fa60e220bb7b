/*
 * Drives the CAD program over DDE to print the current record's drawing, a list of names or the
 * records of the active mask. The runs go through printRecord(), which writes the hand-over file,
 * opens the drawing, waits and then sends the utility and print commands. The status hint of
 * MorrinMasks is shared state: it holds the index of the drawing opened last, and printCurrent()
 * skips the open command when it matches. Waiting keeps the event loop running, so "Abbruch" can
 * stop a run.
 */
#include "records/batchprint/BatchPrint.h"

#include "core/mainwindow/MarksKeeper.h"
#include "core/mainwindow/Morrin.h"
#include "core/placeholders/Placeholders.h"
#include "core/settings/ExtPrg.h"
#include "core/widgets/StatusDlg.h"
#include "masks/buttons/CadLink.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"
#include "platform/dde/Client.h"
#include "platform/ui/Dialogs.h"
#include "records/batchprint/DruckenDlg.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QCheckBox>

namespace zk::batchprint {

namespace {

// The first two texts are shown when the open command is not taken, in a list run and in a run
// over all records. The third is the Escape character, sent as a DDE command of its own.
const QString kListStop = QStringLiteral("Kein DDE Activ, bitte starten Sie das CAD-Programm");
const QString kAllStop = QStringLiteral("Kein DDE-Server aktiv, bitte starten Sie das CAD-Programm");
const QString kEscape = QString(QChar(27));

QString withoutExtension(const QString &name)
{
    // Cuts at the first dot, so "A12.B.DWG" becomes "A12".
    const int dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

} // namespace

BatchPrint::BatchPrint(MorrinMasks &masks, zk::masks::CadLink &link)
    : m_masks(masks)
    , m_link(link)
{
    TMorrin &main = masks.main();
    // The result is read only by the assertion, which release builds drop; Q_UNUSED below keeps
    // them free of a warning.
    bool known = main.setCommandHandler(QStringLiteral("Seriendruck1"), [this](QAction *) { Seriendruck1Click(); });
    Q_ASSERT_X(known, "BatchPrint", "Seriendruck1");
    known = main.setCommandHandler(QStringLiteral("Zeichnungdrucken1"), [this](QAction *) { Zeichnungdrucken1Click(); });
    Q_ASSERT_X(known, "BatchPrint", "Zeichnungdrucken1");
    Q_UNUSED(known)
}

std::optional<PExtList> BatchPrint::entryOf(TfrmMaske &mask) const
{
    const QList<PExtList> entries = m_masks.settings().extPrograms;
    // The mask names its program by position in the settings list. A negative or too large
    // position yields no entry, and the callers then do not print.
    const int index = mask.extensionEntry();
    if (index < 0 || index >= entries.size())
        return std::nullopt;
    return entries.at(index);
}

void BatchPrint::wait(int seconds, const std::function<bool()> &aborted)
{
    if (m_wait) {
        m_wait(seconds, aborted);
        return;
    }
    // Events are handled in slices of up to 50 ms, with the abort checked between them. Zero
    // seconds returns at once. User actions can run inside this call, so the state of the mask may
    // change while it waits.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < qint64(seconds) * 1000 && !aborted())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void BatchPrint::Zeichnungdrucken1Click()
{
    TfrmMaske *mask = m_masks.activeMask();
    if (!mask || !mask->nxCachedDataSet() || !mask->nxCachedDataSet()->isOpen())
        return;
    if (const std::optional<PExtList> entry = entryOf(*mask))
        printCurrent(*mask, *entry);
}

void BatchPrint::printCurrent(TfrmMaske &mask, const PExtList &entry)
{
    // The status hint serves as the memory of what the CAD program has open. During a run
    // printRecord() has already set it to this index, so only the print command goes out from
    // here.
    const QString index = mask.recordFiles().IndexDatei;
    // The drawing is opened only when it is not the one opened last.
    if (m_masks.statusHint() != index) {
        const QString open = Parameter(entry.PrgDDEOpen, mask.cadFolder() + index + mask.cadExtension(), &mask);
        if (entry.PrgDDEESC)
            mask.CallDDE(kEscape, entry.PrgDDEItem, false);
        // The hint changes only when the command was taken, so after a refusal the next print of
        // the same record tries to open it again. This wait cannot be aborted.
        if (mask.CallDDE(open, entry.PrgDDEItem, entry.PrgDDEReturn)) {
            m_masks.setStatusHint(index);
            wait(entry.PrgDDEWait, [] { return false; });
        }
    }
    if (entry.PrgDDEESC)
        mask.CallDDE(kEscape, entry.PrgDDEItem, false);
    mask.CallDDE(entry.PrgDDEPrint, entry.PrgDDEItem, entry.PrgDDEReturn);
}

// Returning false ends the whole run, not just this record. With neither `util` nor `print` set,
// only the hand-over file is written and the run goes on.
bool BatchPrint::printRecord(TfrmMaske &mask, const PExtList &entry, bool util, bool print, const QString &stopText,
                             const std::function<bool()> &aborted)
{
    const QString index = mask.recordFiles().IndexDatei;
    // Each record's own drawing, always named with the extension.
    const QString file = mask.cadFolder() + index + mask.cadExtension();
    // Must be set before printCurrent() is called below, which would otherwise open the same
    // drawing a second time.
    m_masks.setStatusHint(index);
    if (!m_link.WriteCADFile(mask, QString(), file))
        return false;
    bool opened = false;
    if (util) {
        const bool taken = mask.CallDDE(Parameter(entry.PrgDDEOpen, file, &mask), entry.PrgDDEItem, entry.PrgDDEReturn);
        opened = true;
        wait(entry.PrgDDEWait, aborted);
        // Checked before `taken`, so a user who aborts does not also get the message about the
        // missing DDE server.
        if (aborted())
            return false;
        if (!taken) {
            zk::ui::error(&mask, stopText);
            return false;
        }
        mask.CallDDE(Parameter(entry.PrgDDEUtil, file, &mask), entry.PrgDDEItem, entry.PrgDDEReturn);
    }
    if (print) {
        // If the utility step ran, the drawing is open and was taken, as a refusal has returned
        // above. Only a run without that step opens it here.
        bool taken = opened;
        if (!opened) {
            taken = mask.CallDDE(Parameter(entry.PrgDDEOpen, file, &mask), entry.PrgDDEItem, entry.PrgDDEReturn);
            wait(entry.PrgDDEWait, aborted);
            if (aborted())
                return false;
        }
        if (!taken) {
            zk::ui::error(&mask, stopText);
            return false;
        }
        printCurrent(mask, entry);
    }
    return true;
}

void BatchPrint::printList(TfrmMaske &mask, const QStringList &names, bool util, bool print)
{
    const std::optional<PExtList> entry = entryOf(mask);
    zk::masks::MaskDataSet *data = mask.nxCachedDataSet();
    if (!entry || !data || !data->isOpen() || names.isEmpty())
        return;
    // A negative index, for a field the data set does not have, makes the search below find
    // nothing, so each name is skipped.
    const int field = data->fieldIndex(mask.recordFiles().IndexFeld);
    // The run ends on the last record it printed; the marks stay the user's.
    MarksKeeper marks(mask);
    marks.stayOnRecord();
    // Steps count from 0, so five names give a maximum of 4.
    StatusRun run(&m_masks.main(), int(names.size()) - 1);
    const auto aborted = [&run] { return run.aborted(); };
    for (int i = 0; i < names.size(); ++i) {
        if (!run.step(i, names.at(i)))
            break;
        // A name typed with its extension still finds its record. The first matching row wins, and
        // a name listed twice is printed twice.
        const QString wanted = withoutExtension(names.at(i));
        int found = -1;
        for (int row = 0; field >= 0 && row < data->recordCount() && found < 0; ++row)
            if (data->rowValue(row, field).toString().compare(wanted, Qt::CaseInsensitive) == 0)
                found = row;
        if (found < 0 || !data->setCurrentRow(found))
            continue; // a name no record has is skipped
        if (!printRecord(mask, *entry, util, print, kListStop, aborted))
            break;
    }
}

void BatchPrint::printAll(TfrmMaske &mask, bool fromFirst, bool util, bool print)
{
    const std::optional<PExtList> entry = entryOf(mask);
    zk::masks::MaskDataSet *data = mask.nxCachedDataSet();
    if (!entry || !data || !data->isOpen() || data->recordCount() == 0)
        return;
    if (fromFirst)
        data->first();
    // Sent whatever PrgDDEESC says, unlike in printCurrent().
    mask.CallDDE(kEscape, entry->PrgDDEItem, false);
    mask.CallDDE(kEscape, entry->PrgDDEItem, false);
    const int count = data->recordCount();
    // Counts the records after the current one: with 10 records and row 3 current, 10 - 4 = 6, so
    // steps 0 to 6 cover the seven left. With the SQL button down the maximum is that of the full
    // set.
    const int maximum = m_masks.sqlButtonDown() ? count - 1 : count - (data->currentRow() + 1);
    StatusRun run(&m_masks.main(), maximum);
    const auto aborted = [&run] { return run.aborted(); };
    // `n` only feeds the progress and bounds the loop; next() below moves to the following record.
    for (int n = 0; n < count; ++n) {
        if (!run.step(n, mask.recordFiles().IndexDatei + mask.cadExtension()))
            break;
        if (!printRecord(mask, *entry, util, print, kAllStop, aborted))
            break;
        // The run ends at the last record; it is not printed again.
        if (data->currentRow() + 1 >= count || !data->next())
            break;
        m_masks.setStatusHint(mask.recordFiles().IndexDatei);
    }
}

void BatchPrint::Seriendruck1Click()
{
    TfrmMaske *mask = m_masks.activeMask();
    if (!mask || !mask->nxCachedDataSet() || !mask->nxCachedDataSet()->isOpen())
        return;
    const std::optional<PExtList> entry = entryOf(*mask);
    // One attempt to connect when there is no live link. The check after it covers both a failed
    // attempt and a mask without an entry.
    if (entry && (!mask->ddeClient() || !mask->ddeClient()->isConnected()))
        m_link.DDEVerbinden(*mask, entry->PrgDDEService, entry->PrgDDETopic, entry->PrgDDEItem, entry->PrgDDEESC);
    if (!entry || !mask->ddeClient() || !mask->ddeClient()->isConnected()) {
        zk::ui::error(mask, QStringLiteral("Seriendruck ist nur im DDE Betrieb möglich!"));
        return;
    }
    TfrmDrucken dialog(&m_masks.main());
    dialog.setFileFolder(mask->cadFolder());
    zk::masks::MaskDataSet *data = mask->nxCachedDataSet();
    const int field = data->fieldIndex(mask->recordFiles().IndexFeld);
    // The marked records prefill the list with the values of their index field, which printList()
    // later looks up in the same field.
    for (const int row : mask->selectedRows())
        if (field >= 0 && row < data->recordCount())
            dialog.addName(data->rowValue(row, field).toString());
    // The check boxes are read after the dialog has ended, which works because it lives on the
    // stack until this method returns. It is hidden before the run starts its progress window.
    const int result = m_runDialog ? m_runDialog(dialog) : dialog.exec();
    const bool util = dialog.DDEUtil->isChecked();
    const bool print = dialog.DDEDrucken->isChecked();
    dialog.hide();
    // OK prints the names in the list, mrAll ignores them and walks the records, and another
    // result prints nothing.
    if (result == QDialog::Accepted)
        printList(*mask, dialog.names(), util, print);
    else if (result == TfrmDrucken::mrAll)
        printAll(*mask, dialog.GoFirst->isChecked(), util, print);
}

} // namespace zk::batchprint
