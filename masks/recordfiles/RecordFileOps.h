#pragma once
// What the linked-files tree does with a record's files: rename in place,
// pack into an archive for sending, put on the clipboard or into a drag, and
// the private folder that sent copies wait in.

#include <QString>
#include <QStringList>

#include <memory>

class QMimeData;

namespace zk::masks::recordfiles {

// Renames the file within its folder. The new name must be one name (no
// separator, "..", wildcard or drive) and no file of that name, in any case,
// may exist. Empty on success (and *newPath set), else the German reason,
// naming the file.
QString renameInFolder(const QString &path, const QString &newName, QString *newPath = nullptr);

// Writes the archive with every file deflated under its own name, without
// folders; an existing archive is replaced. Empty on success, else the reason.
QString packFiles(const QString &archive, const QStringList &files);

// The folder that copies for sending (archives, attachments) wait in, ending
// in "/": below the user's private temporary folder. The mail program may
// read them long after the hand-off, so they stay until clearSendFolder().
// Empty when there is no private temporary folder (*error says why).
QString sendFolder(QString *error = nullptr);
// Removes what the send folder holds; at the program's end and next start.
void clearSendFolder();

// Packs the files into "<name>.zip" in the send folder and hands the archive
// to a new mail of the desktop's mail program. Empty on success, else the
// German reason.
QString sendAsArchive(const QString &name, const QStringList &files);

// The files as the desktop's file managers put them on the clipboard and into
// drags: file URLs ("text/uri-list") and the GNOME copy list.
std::unique_ptr<QMimeData> fileListMimeData(const QStringList &paths);

} // namespace zk::masks::recordfiles
