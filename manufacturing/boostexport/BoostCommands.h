#pragma once
// The main window's "Boost - Teile" and "Boost - Auftrag" on the active mask:
// the marked records become part rows or production-order rows, the user
// reviews them, OK hands them to Boost's import folders.

#include <QDateTime>
#include <QObject>

#include <functional>

class MorrinMasks;
class TMorrin;
class TfrmMaske;

namespace zk::masks {
class OrderTable;
}

namespace zk::boost {

class BoostReviewDialog;

class BoostCommands final : public QObject
{
    Q_OBJECT
public:
    // All must outlive the commands.
    BoostCommands(TMorrin &main, MorrinMasks &masks, zk::masks::OrderTable &orders);
    ~BoostCommands() override;

    // Hands the main window its two commands.
    void installMainWindowCommands();

    // `CreateBoostParts` and `CreateBoostNesting` of the mask.
    void CreateBoostParts(TfrmMaske &mask);
    void CreateBoostNesting(TfrmMaske &mask);

    // Tests: the clock of file names, and what runs the review dialog
    // (default: exec()); its result is the dialog's.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    void setDialogRunner(std::function<int(BoostReviewDialog &)> run) { m_run = std::move(run); }

private:
    TMorrin &m_main;
    MorrinMasks &m_masks;
    zk::masks::OrderTable &m_orders;
    std::function<QDateTime()> m_clock;
    std::function<int(BoostReviewDialog &)> m_run;
};

} // namespace zk::boost
