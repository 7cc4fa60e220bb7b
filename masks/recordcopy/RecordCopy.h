#pragma once
// Records made from existing ones through the record grid's menu: a copy of
// the current record with or without its files ("Datensatz kopieren
// (Kopfdaten + Dateien)", "Datensatz kopieren (nur Kopfdaten)"), and the
// re-use of the marked records with a new value in the focused column
// ("Datensatz wiederverwenden"). The table settings' sections noCopy,
// noreUse and Change name fields these leave out.

#include <QStringList>

#include <functional>

class TfrmMaske;

namespace zk::masks {

class RecordCopy
{
public:
    // The file list of a copy with files, shown before the files are copied;
    // the list comes back with the ticked files only. False: cancelled.
    using FileListDialog = std::function<bool(TfrmMaske &mask, QStringList &files)>;
    void setFileListDialog(FileListDialog dialog) { m_fileList = std::move(dialog); }
    // Marks the searched columns of the active mask after a re-use (the
    // search dialog's ChangeBrowserTitel); nothing unless set.
    void setMarkSearchedColumns(std::function<void()> mark) { m_markSearched = std::move(mark); }
    // The CAD documents of a copy with files brought up to date (their
    // properties and drawing references), offered after the files were
    // copied; `files` are the copied files in list order. Unless set the copy
    // only reports that it is done.
    using CadUpdate = std::function<void(TfrmMaske &mask, const QStringList &files)>;
    void setCadUpdate(CadUpdate update) { m_cadUpdate = std::move(update); }

    // Adds the copy commands to the mask's record grid menu and serves them,
    // the re-use command and the file copy after the copied record's post.
    void wire(TfrmMaske &mask);

    // `DatasetCopy`: a new record in insert state with the current record's
    // values; with `CopyFiles` its files are copied once it is posted.
    void DatasetCopy(TfrmMaske &mask, bool CopyFiles);
    // `DBCopyFiles`: the files of the pending copy to the new record's names.
    // With `ShowDialog` the list is shown first and the outcome reported.
    void DBCopyFiles(TfrmMaske &mask, bool ShowDialog);
    // `DatensatzWiederVerwendungClick`.
    void DatensatzWiederVerwendungClick(TfrmMaske &mask);

private:
    FileListDialog m_fileList;
    std::function<void()> m_markSearched;
    CadUpdate m_cadUpdate;
};

} // namespace zk::masks
