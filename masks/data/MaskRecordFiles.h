#pragma once
// The files of a mask window's current record: the index value that names
// them, the memo file and the files a record copy or a delete still has to
// handle. The window owns it; other code reads it through recordFiles().

#include <QString>
#include <QStringList>

namespace zk::masks {

struct MaskRecordFiles
{
    QString IndexDatei;    // the current record's index value: the base name of its files
    QString ErwIndexDatei; // its extended index file name
    QString IndexFeld = QStringLiteral("ZKID"); // the field that holds the index value
    QString ErwIndex;      // the field that names the table settings' extended index section
    // The record folder and index value of a record being deleted whose files
    // may go with it.
    QString LastCadFile;
    QString LastViewerFile; // the file a viewer page showed last
    QString MemoFile;       // the memo editor's file; cleared on a record change
    bool MemoObject = false; // the memo editor holds the record's memo file
    QStringList LinkList;    // the current record's external references
    // Files to copy after the next post (a record copy fills it) and the
    // "field=value" lines remembered before an insert.
    QStringList CopyFileListe;
    QStringList CopyFieldListe;
    bool CopyFilesAfterPost = false;
};

} // namespace zk::masks
