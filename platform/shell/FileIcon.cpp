/*
 * Chooses an icon from the name's extension alone: the MIME type's own theme icon first, then its
 * generic one, then, where a widget application exists, Qt's stock file icon.
 */
#include "platform/shell/FileIcon.h"

#include "platform/fs/PathMap.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QIcon>
#include <QMimeDatabase>

bool GetFileIcon(const QString &fileName, QIcon &icon)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(zk::fs::localPath(fileName), QMimeDatabase::MatchExtension);
    QIcon found = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (found.isNull() && qobject_cast<QApplication *>(QCoreApplication::instance()))
        found = QFileIconProvider().icon(QAbstractFileIconProvider::File);
    if (found.isNull())
        return false;
    icon = found;
    return true;
}
