#pragma once
// The main window's command "Information erstellen": the dialog
// "Nachricht erstellen:" for the active mask's current record.

#include <QObject>

#include <functional>

class MorrinMasks;
class TfrmMaske;

namespace zk::records::messages {

class TfrmDataMSG;

// The author a message of this window is written by and compared with: the
// server's login in server mode, else the database user name of the settings.
QString messageAuthor(TfrmMaske &mask);

// `OpenDataSetMessage`: the current record's message in the dialog (read
// only for a reader who is not its author), then its delete option:
// 0 deletes it, 1 and (for its author) 2 ask first, 3 keeps it. The runner
// shows the dialog (modally when empty).
void openRecordMessage(TfrmMaske &mask, const std::function<void(TfrmDataMSG &dialog)> &runner);

class MessageCommands : public QObject
{
    Q_OBJECT
public:
    explicit MessageCommands(MorrinMasks &masks);

    // Shows the dialog modally; tests replace it to act on the dialog instead.
    using Runner = std::function<void(TfrmDataMSG &dialog)>;
    void setRunner(Runner runner) { m_runner = std::move(runner); }

    // `Informationerstellen1Click`.
    void Informationerstellen1Click();
    // The same for a given window.
    void createMessage(TfrmMaske &mask);
    // `OpenDataSetMessage` for the given window, through this runner.
    void OpenDataSetMessage(TfrmMaske &mask) { openRecordMessage(mask, m_runner); }
    // Gives every mask window of the program this as its message opener.
    void wire(TfrmMaske &mask);

private:
    MorrinMasks &m_masks;
    Runner m_runner;
};

} // namespace zk::records::messages
