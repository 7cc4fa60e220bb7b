#pragma once
// "&Verknüpfte Dateien kopieren / verschieben" (dxBarMoveCopyFile): the
// linked files and NC programs of the active mask's marked records copied
// or moved into a chosen folder, with the progress window and "Abbruch".

#include "records/filecopy/FileCopy.h"

#include <QObject>

#include <functional>

class MorrinMasks;
class TfrmMaske;
class TMorrin;

namespace zk::filecopy {

class TfrmCopyFile;

class FileCopyCommands : public QObject
{
    Q_OBJECT
public:
    FileCopyCommands(TMorrin &main, MorrinMasks &masks);

    void dxBarMoveCopyFileClick();
    // The run over the marked records; the outcome of every file.
    QList<FileOutcome> copyMarked(TfrmMaske &mask, const CopyOptions &options, int *rowsDone);

    // How the dialog is shown (modal unless set; tests fill it in). True for OK.
    void setDialogRunner(std::function<bool(TfrmCopyFile &)> runner) { m_run = std::move(runner); }

private:
    TMorrin &m_main;
    MorrinMasks &m_masks;
    std::function<bool(TfrmCopyFile &)> m_run;
};

} // namespace zk::filecopy
