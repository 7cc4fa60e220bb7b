/*
 * Answers requests for well-known folders with the local desktop's locations. Most ids go to
 * QStandardPaths, while the application data ids are derived from the program's own user and
 * common folders, so both sources agree on where data lives. An id without a case leaves the
 * result empty.
 */
#include "platform/fs/SpecialFolders.h"

#include "platform/fs/Folders.h"

#include <QDir>
#include <QStandardPaths>

QString GetTempDir()
{
    // The reason for a failure is dropped here; callers see only the empty text.
    return zk::fs::privateTempFolder();
}

QString GetSpecialFolderPath(QWidget *owner, int folderId)
{
    Q_UNUSED(owner);
    auto location = [](QStandardPaths::StandardLocation l) { return QStandardPaths::writableLocation(l); };
    // The data folders come from the same place as the user and common folders.
    const QString userFolder = zk::fs::userFolder();
    // The user folder ends in a slash, so ".." can be appended directly:
    // "/home/u/.local/share/Zalkor/.." is cleaned to "/home/u/.local/share".
    const QString dataHome = QDir::cleanPath(userFolder + QLatin1String(".."));
    QString result;
    switch (folderId) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
        result = location(QStandardPaths::DesktopLocation);
        break;
    case CSIDL_PERSONAL:
        result = location(QStandardPaths::DocumentsLocation);
        break;
    case CSIDL_MYMUSIC:
        result = location(QStandardPaths::MusicLocation);
        break;
    case CSIDL_MYVIDEO:
        result = location(QStandardPaths::MoviesLocation);
        break;
    case CSIDL_MYPICTURES:
        result = location(QStandardPaths::PicturesLocation);
        break;
    case CSIDL_FONTS:
        result = location(QStandardPaths::FontsLocation);
        break;
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA:
        result = dataHome;
        break;
    case CSIDL_COMMON_APPDATA: {
        const QString common = zk::fs::commonFolder();
        // commonFolder() falls back to the user folder when there is no common one, so equal paths
        // mean none exists and the answer is empty.
        result = common == userFolder ? QString() : QDir::cleanPath(common + QLatin1String(".."));
        break;
    }
    case CSIDL_INTERNET_CACHE:
        result = location(QStandardPaths::GenericCacheLocation);
        break;
    case CSIDL_PROFILE:
        result = QDir::homePath();
        break;
    default:
        break;
    }
    return result;
}
