#pragma once
// The main window's record tools that write to the marked records of the
// active mask: "alle Bearbeiten" (batch edit, Ctrl+E), "alle Ersetzten"
// (replace a text in one column) and "neu Berechnen" (the table settings'
// formulas). Each runs in one transaction over the records in effect and
// leaves locked records alone.

#include <QObject>
#include <QStringList>

#include <functional>

class MorrinMasks;
class QListWidget;
class TfrmMaske;
class TMorrin;

namespace zk::edittools {

struct UpdateOutcome;
class TfrmEditAll;
class TfrmReplace;

class EditTools : public QObject
{
    Q_OBJECT
public:
    EditTools(TMorrin &main, MorrinMasks &masks);

    void EditAllValues1Execute();
    void dxBarButton_ReplaceAllClick();
    void dxBarCalcClick();

    // The batch edit's run: the assignment lines over the records in effect;
    // false (after the message) when nothing was written.
    bool runAssignments(TfrmMaske &mask, const QStringList &lines);
    // The replace's run over the marked records.
    bool runReplace(TfrmMaske &mask, const QString &field, const QString &search, const QString &replacement);

    // How the dialogs are shown (modal unless set; tests answer them).
    void setEditAllRunner(std::function<void(TfrmEditAll &)> runner) { m_runEditAll = std::move(runner); }
    void setReplaceRunner(std::function<void(TfrmReplace &)> runner) { m_runReplace = std::move(runner); }

private:
    bool checkOpenAndRight(TfrmMaske *mask, const QString &noDatabaseText);
    // Reloads the mask and tells the user the outcome; true when written.
    bool finish(TfrmMaske &mask, const UpdateOutcome &outcome);
    void profiles(QListWidget &lines);

    TMorrin &m_main;
    MorrinMasks &m_masks;
    std::function<void(TfrmEditAll &)> m_runEditAll;
    std::function<void(TfrmReplace &)> m_runReplace;
};

} // namespace zk::edittools
