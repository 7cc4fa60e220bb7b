#pragma once
// Small tools around the active mask's current record: the record copied to
// the clipboard as text ("Feld=Wert" lines) and pasted into another, the
// file information box, the folder of the focused file ("Info zur Datei"),
// and "Zeichnung löschen" (the record's drawings and documents).

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class MorrinMasks;
class TfrmMaske;
class TMorrin;

namespace zk::masks {
class DataSource;
}

namespace zk::recordtools {

class TfrmCadMemo;

// The record as the clipboard holds it: one "name=value" line per field in
// field order, joined by CR LF.
QString clipboardText(const zk::masks::DataSource &record);

// Sets the fields named in the text (the value after the first "=") of a
// record being edited or inserted. The key ZKID, the lock ZKLock and the
// counter fields `counters` are never taken; other unknown names are passed
// over. The fields that could not take their value, named; empty when all did.
QStringList pasteClipboardText(zk::masks::DataSource &record, const QString &text, const QStringList &counters);

// The file information box: folder, name, the creation, write and access
// dates and the size in KB, or "Datei im Zugriff" when the file is not found.
QString fileInfoText(const QString &file);

// The record's drawings and documents: every file `folder` + `index` + ".*"
// except the record's side files (.ZKmsg, .link, the order data .txt), which
// stay, as do the "_" variants. Stops at the first file it cannot delete.
// False when nothing was deleted or a deletion failed.
bool deleteRecordDrawings(const QString &folder, const QString &index, QStringList *deleted = nullptr);

class RecordTools : public QObject
{
    Q_OBJECT
public:
    RecordTools(TMorrin &main, MorrinMasks &masks);

    void dxBarDBClipCopyClick();
    void dxBarDBClipPasteClick();
    void CadInfo1Click();
    void EraseCadExecute();
    // `MSGFileInfo`: the file information box.
    void MSGFileInfo(const QString &file);
    // The memo window of the record grid (TfrmCadMemo) for the field; the
    // mask's record is posted after OK.
    void editMemo(TfrmMaske &mask, zk::masks::DataSource &record, const QString &field);
    // How the memo window is shown (modal unless set). True for OK.
    void setMemoRunner(std::function<bool(TfrmCadMemo &)> runner) { m_runMemo = std::move(runner); }

private:
    TMorrin &m_main;
    MorrinMasks &m_masks;
    std::function<bool(TfrmCadMemo &)> m_runMemo;
};

} // namespace zk::recordtools
