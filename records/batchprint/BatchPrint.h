#pragma once
// Printing drawings through the CAD program of the active mask's extension
// over its CAD DDE link: "Zeichnung &drucken (DDE)" for the current record and
// "Seriendruck" for the names of a list or for all records, each with its
// hand-over file, the DDE open command and the print or utility command, in
// the shared progress window with "Abbruch".

#include "core/settings/ExtPrg.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class MorrinMasks;
class TfrmDrucken;
class TfrmMaske;

namespace zk::masks {
class CadLink;
}

namespace zk::batchprint {

class BatchPrint : public QObject
{
    Q_OBJECT
public:
    // Hands the main window of `masks` the two commands.
    BatchPrint(MorrinMasks &masks, zk::masks::CadLink &link);

    // Waits the seconds the CAD program needs while window messages go on;
    // returns early when `aborted` says so. A wait with the event loop unless set.
    using Waiter = std::function<void(int seconds, const std::function<bool()> &aborted)>;
    void setWaiter(Waiter waiter) { m_wait = std::move(waiter); }
    // Runs the dialog (modal unless set); its result.
    void setDialogRunner(std::function<int(TfrmDrucken &)> runner) { m_runDialog = std::move(runner); }

    void Seriendruck1Click();
    void Zeichnungdrucken1Click();

    // The runs of the dialog's OK and "Alle Drucken".
    void printList(TfrmMaske &mask, const QStringList &names, bool util, bool print);
    void printAll(TfrmMaske &mask, bool fromFirst, bool util, bool print);

private:
    std::optional<PExtList> entryOf(TfrmMaske &mask) const;
    void printCurrent(TfrmMaske &mask, const PExtList &entry);
    // One record of a run; false when the run stops.
    bool printRecord(TfrmMaske &mask, const PExtList &entry, bool util, bool print, const QString &stopText,
                     const std::function<bool()> &aborted);
    void wait(int seconds, const std::function<bool()> &aborted);

    MorrinMasks &m_masks;
    zk::masks::CadLink &m_link;
    Waiter m_wait;
    std::function<int(TfrmDrucken &)> m_runDialog;
};

} // namespace zk::batchprint
