/*
 * Renames, packs and hands over a record's files. A function that can fail returns an empty string
 * for success and a German message for the user otherwise, or, for a folder, an empty path with
 * the reason in the error argument. Sending chains these steps: the private folder is made, the
 * archive is packed into it, and only a finished archive goes to the mail program.
 */
#include "masks/recordfiles/RecordFileOps.h"

#include "platform/fs/CaseLookup.h"
#include "platform/fs/Folders.h"
#include "platform/fs/SafeName.h"
#include "platform/shell/FileHandOff.h"

#include "platform/zip/ZipWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace zk::masks::recordfiles {

QString renameInFolder(const QString &path, const QString &newName, QString *newPath)
{
    const QFileInfo from(path);
    if (!zk::fs::isSafeFileNameComponent(newName))
        return QStringLiteral("Der Name \"%1\" ist kein gültiger Dateiname.").arg(newName);
    const QString target = from.absolutePath() + u'/' + newName;
    // The same name again is a success without touching the disk.
    if (target == from.absoluteFilePath())
        return {};
    // Another name that differs only in case is the same file to the users'
    // Windows programs: it is taken as well, unless it is this file itself.
    const QString existing = zk::fs::resolveCase(target);
    // Renaming "a.dwg" to "A.dwg" resolves back to "a.dwg", the file itself, and goes on; with
    // another file "B.dwg" in the folder, "b.dwg" resolves to that one and is refused.
    if (QFileInfo::exists(existing) && QFileInfo(existing).absoluteFilePath() != from.absoluteFilePath())
        return QStringLiteral("Die Datei \"%1\" existiert bereits.").arg(newName);
    if (!QFile::rename(from.absoluteFilePath(), target))
        return QStringLiteral("Die Datei \"%1\" konnte nicht in \"%2\" umbenannt werden.").arg(from.fileName(), newName);
    if (newPath)
        *newPath = target;
    return {};
}

QString packFiles(const QString &archive, const QStringList &files)
{
    // QFile::rename does not replace an existing file, so the old archive has to go before the
    // finished one can take its name.
    QFile::remove(archive);
    const QString partial = archive + QStringLiteral(".part");
    QString error;
    {
        // The inner block ends the writer's life before the partial file is renamed or removed
        // below.
        zk::zip::ZipWriter zip(partial);
        if (!zip.isOpen())
            error = QStringLiteral("Das Archiv \"%1\" konnte nicht angelegt werden: %2").arg(archive, zip.errorString());
        // The first error ends the loop and also skips finish(), so the message names the step
        // that failed first.
        for (const QString &f : files) {
            if (!error.isEmpty())
                break;
            if (!zip.addFile(QFileInfo(f).fileName(), f))
                error = QStringLiteral("Die Datei \"%1\" konnte nicht ins Archiv geschrieben werden: %2")
                            .arg(f, zip.errorString());
        }
        if (error.isEmpty() && !zip.finish())
            error = QStringLiteral("Das Archiv \"%1\" konnte nicht geschrieben werden: %2").arg(archive, zip.errorString());
    }
    // never a half-written archive under the name the mail gets
    if (error.isEmpty() && !QFile::rename(partial, archive))
        error = QStringLiteral("Das Archiv \"%1\" konnte nicht geschrieben werden.").arg(archive);
    if (!error.isEmpty())
        QFile::remove(partial);
    return error;
}

QString sendFolder(QString *error)
{
    const QString base = zk::fs::privateTempFolder(error);
    if (base.isEmpty())
        return {};
    const QString folder = base + QStringLiteral("versand/");
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("Der Ordner \"%1\" konnte nicht angelegt werden.").arg(folder);
        return {};
    }
    return folder;
}

void clearSendFolder()
{
    const QString base = zk::fs::privateTempFolder();
    if (base.isEmpty())
        return;
    // Removes the folder itself too; sendFolder() makes it again when it is next asked for.
    QDir(base + QStringLiteral("versand")).removeRecursively();
}

QString sendAsArchive(const QString &name, const QStringList &files)
{
    QString error;
    const QString folder = sendFolder(&error);
    if (folder.isEmpty())
        return error;
    const QString archive = name + QStringLiteral(".zip");
    error = packFiles(folder + archive, files);
    if (!error.isEmpty())
        return error;
    try {
        // The archive is passed as a bare name together with its folder; a ShellError becomes the
        // returned message.
        SendFilesToMailRecipient({archive}, folder);
    } catch (const ShellError &e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

std::unique_ptr<QMimeData> fileListMimeData(const QStringList &paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    QByteArray gnome("copy");
    for (const QString &p : paths) {
        const QUrl url = QUrl::fromLocalFile(QFileInfo(p).absoluteFilePath());
        urls << url;
        gnome += '\n' + url.toEncoded();
    }
    data->setUrls(urls);
    data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    return data;
}

} // namespace zk::masks::recordfiles
