/*
 * Turns file names in a folder into checked file URLs, which SendFilesToMailRecipient() reads back
 * as local paths for the mail program, reporting failures as ShellError.
 */
#include "platform/shell/FileHandOff.h"

#include "platform/fs/FileNames.h"
#include "platform/fs/PathMap.h"
#include "platform/shell/ChildProcess.h"
#include "platform/shell/Desktop.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace {

const char *const kFileNotFoundText = "Das System kann die angegebene Datei nicht finden: ";

} // namespace

std::unique_ptr<QMimeData> GetFilesDataObject(const QString &folder, const QStringList &fileNames)
{
    if (fileNames.isEmpty())
        return nullptr;
    const QString base = AddPathDelimiter(folder);
    QList<QUrl> urls;
    for (const QString &name : fileNames) {
        const QString local = zk::fs::localPath(base + name);
        const QFileInfo fi(local);
        // The first missing file ends the call, so a list that is returned is complete.
        if (!fi.exists())
            throw ShellError(std::string(kFileNotFoundText) + local.toStdString());
        urls.append(QUrl::fromLocalFile(fi.absoluteFilePath()));
    }
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

void SendFilesToMailRecipient(const QStringList &fileNames, const QString &folder)
{
    // Throws for a missing file before any mail program starts; null means an empty name list, and
    // then nothing happens.
    const std::unique_ptr<QMimeData> data = GetFilesDataObject(folder, fileNames);
    if (!data)
        return;
    QStringList files;
    for (const QUrl &url : data->urls())
        files.append(url.toLocalFile());
    const zk::shell::StartResult r = zk::shell::sendFilesByMail(files);
    // A missing mail program gets its own German text; other failures carry the text of the start.
    if (r.code == zk::shell::StartNoAssociation)
        throw ShellError("Es wurde kein E-Mail-Programm gefunden.");
    if (!r.ok())
        throw ShellError(r.errorString.toStdString());
}
