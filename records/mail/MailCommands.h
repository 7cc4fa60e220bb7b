#pragma once
// "Senden &an ... (E-mail)" (Sendenan): the files of the active mask's
// marked records offered in "Email senden" and handed to the desktop's mail
// program.

#include "records/mail/MailFiles.h"

#include <QObject>

#include <functional>

class MorrinMasks;
class TfrmMaske;
class TMorrin;

namespace zk::mail {

class TfrmEmail;

class MailCommands : public QObject
{
    Q_OBJECT
public:
    MailCommands(TMorrin &main, MorrinMasks &masks);

    void SendenanExecute();
    // The files of the marked records of the mask, in marking order; the
    // mask is back on its record afterwards.
    static QList<MailFile> markedRecordFiles(TfrmMaske &mask);

    // How the dialog is shown (modal unless set).
    void setDialogRunner(std::function<void(TfrmEmail &)> runner) { m_run = std::move(runner); }

private:
    TMorrin &m_main;
    MorrinMasks &m_masks;
    std::function<void(TfrmEmail &)> m_run;
};

} // namespace zk::mail
