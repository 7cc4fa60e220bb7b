#pragma once
// The files of records handed to the desktop's mail program: which files a
// record has, the readable names they are sent under, and the send folder
// the copies (and the archive) are put in.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace zk::mail {

struct MailFile
{
    QString name;       // the file's name and extension, lower-cased
    QString article;    // the record's e-mail label text; may be empty
    qint64 size = 0;    // bytes
    QString source;     // full path
    QString attachment; // the name it is sent under
    bool send = false;
    bool zip = false;
};

// The files of one file stem (folder + name without extension): first every
// file stem + ".*" except SolidWorks' ".sldprtdt"/".slddrwdt" side files,
// then every file stem + "_*.*". Names are matched without regard to case.
QList<MailFile> recordFiles(const QString &stem, const QString &article);

// The readable name of a file: article + "_(" + name without extension + ")"
// with an article, else the name without extension; characters a file name
// cannot hold removed; the extension lower-cased.
QString attachmentName(const QString &fileName, const QString &article);

struct SendFolder
{
    QString folder;             // the fresh folder, ending in "/"
    QString archive;            // the archive, when one was written
    QStringList attachments;    // in the order they are attached
    QString error;              // what failed; nothing is handed on then
    bool ok() const { return error.isEmpty(); }
};

// Copies the ticked files under their attachment names into a fresh
// subfolder of `root` (send folders older than a day are removed first:
// the mail program may read a hand-off long after it) and packs those ticked
// "als ZIP" into `archiveName` (".zip" added; "Zalkor" when empty). Two
// attachments of the same name get distinct names. Every copy is checked.
SendFolder prepareSend(const QList<MailFile> &files, const QString &archiveName, const QString &root,
                       const QDateTime &now = QDateTime::currentDateTime());

// "Markiert 12 KB von 40 KB".
QString statusText(const QList<MailFile> &files);

} // namespace zk::mail
