/*
 * Carries out file operations for names written the Windows way: access check, time stamps, drive
 * kind, deleting a folder tree, and copying, moving or deleting by mask. Names are mapped to local
 * paths first, except in GetDriveKind when the path has no drive letter. Where a mask is allowed,
 * it stands in the last component only; the folder before it is resolved without regard to case
 * and then listed.
 */
#include "platform/fs/FileOps.h"

#include "platform/fs/CaseLookup.h"
#include "platform/fs/FileAccess.h"
#include "platform/fs/FileMask.h"
#include "platform/fs/FileNames.h"
#include "platform/fs/Mounts.h"
#include "platform/fs/PathMap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// The folder part of a path including its last "/", as Windows' ExtractFilePath.
QString folderWithDelimiter(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

// Copies a file over an existing one without ever leaving a half-written target;
// keeps the source's permissions and last write time, as Windows' copy does.
bool copyOverwriting(const QString &source, const QString &target)
{
    const QFileInfo src(source);
    const QFileInfo dst(target);
    // Canonical paths also reveal the same file reached through a link or another spelling.
    if (dst.exists() && src.canonicalFilePath() == dst.canonicalFilePath())
        return false; // a file cannot be copied onto itself
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    out.setDirectWriteFallback(true);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray buffer;
    while (!in.atEnd()) {
        buffer = in.read(1 << 20);
        // An empty read counts as a failure only together with an error. Returning before commit()
        // discards the temporary file.
        if (buffer.isEmpty() && in.error() != QFileDevice::NoError)
            return false;
        if (out.write(buffer) != buffer.size())
            return false;
    }
    if (!out.commit())
        return false;
    // Has to follow commit(), which puts a new file in the target's place.
    QFile::setPermissions(target, in.permissions());
    QFile written(target);
    // Setting the time needs an open file, and ReadWrite keeps the contents that WriteOnly alone
    // would truncate. A failure here does not fail the copy.
    if (written.open(QIODevice::ReadWrite))
        written.setFileTime(src.lastModified(), QFileDevice::FileModificationTime);
    return true;
}

QString changeExtension(const QString &path, const QString &extension)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot counts only after the last slash: with ".dwg", "/a.b/plan" becomes "/a.b/plan.dwg" and
    // not "/a.dwg".
    const QString base = dot > slash ? path.left(dot) : path;
    return base + extension;
}

QString extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

} // namespace

int FileAccessCode(const QString &fileName)
{
    if (fileName.isEmpty())
        return zk::fs::FileNotFound;
    return zk::fs::fileAccessCode(zk::fs::localPath(fileName));
}

// Kind 1 gives the creation time, 2 the last access, 3 the last write. The result is local time,
// or an invalid QDateTime for a bad kind, an empty name or a missing file.
QDateTime GetFileTimeStamp(int kind, const QString &fileName)
{
    if (kind < 1 || kind > 3 || fileName.isEmpty())
        return QDateTime();
    const QString local = zk::fs::pathMap().toLocal(fileName);
    QString path;
    const QString name = local.mid(local.lastIndexOf(QLatin1Char('/')) + 1);
    if (zk::fs::hasWildcards(name)) {
        const QString folder = zk::fs::resolveCase(parentOf(local).isEmpty() ? QStringLiteral(".") : parentOf(local));
        const QStringList matches = zk::fs::entriesMatching(folder, name);
        if (matches.isEmpty())
            return QDateTime();
        // Of several matches, the first in name order supplies the time.
        path = folder + QLatin1Char('/') + matches.first();
    } else {
        path = zk::fs::resolveCase(local);
    }
    const QFileInfo fi(path);
    if (!fi.exists())
        return QDateTime();
    QDateTime stamp;
    switch (kind) {
    case 1:
        stamp = fi.birthTime();
        // Not every file system records a creation time; the last write stands in for it.
        if (!stamp.isValid())
            stamp = fi.lastModified();
        break;
    case 2:
        stamp = fi.lastRead();
        break;
    default:
        stamp = fi.lastModified();
        break;
    }
    stamp = stamp.toLocalTime();
    // Cuts to whole seconds: 12:00:05.750 becomes 12:00:05.000.
    return stamp.addMSecs(-stamp.time().msec());
}

int GetDriveKind(const QString &path)
{
    if (path.contains(QLatin1String("\\\\")) || path.startsWith(QLatin1String("//")))
        return zk::fs::DriveRemote;
    if (path.isEmpty())
        return zk::fs::DriveNoRoot;
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':')) {
        // Windows asks the root of the drive; here it is the drive's mount point.
        const QString root = zk::fs::pathMap().toLocal(path.left(2) + QLatin1Char('\\'));
        // A drive letter that does not map to an absolute path counts as having no root.
        if (!QDir::isAbsolutePath(root))
            return zk::fs::DriveNoRoot;
        return zk::fs::driveKindOf(root);
    }
    return zk::fs::driveKindOf(QFileInfo(path).absoluteFilePath());
}
bool DeleteFolderTree(const QString &folder)
{
    if (folder.trimmed().isEmpty())
        return false;
    const QString local = zk::fs::localPath(folder);
    const QFileInfo fi(local);
    // For a link only the link itself goes; the folder it points to stays.
    if (fi.isSymLink())
        return QFile::remove(fi.absoluteFilePath());
    const QString target = fi.canonicalFilePath();
    if (target.isEmpty() || !fi.isDir())
        return false;
    const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
    // Refuses the root, the home folder and every folder above it: with home "/home/user", "/home"
    // is refused as well. The root needs its own test, because adding "/" to it gives "//", which
    // home does not begin with.
    if (target == QLatin1String("/") || target == home || home.startsWith(target + QLatin1Char('/')))
        return false;
    return QDir(target).removeRecursively();
}

// Mode 0 copies over existing files, 1 moves without overwriting, 2 deletes, and 3 copies to the
// target's name with each source's extension. The first failure ends the run with false, and files
// handled before it stay as they are.
bool FileOpByMask(const QString &sourceMask, const QString &target, int mode)
{
    if (mode < 0 || mode > 3)
        return false;
    // Made absolute so that a bare mask such as "*.dwg" still has a parent folder to list.
    const QString source = QFileInfo(zk::fs::pathMap().toLocal(sourceMask)).absoluteFilePath();
    const QString mask = source.mid(source.lastIndexOf(QLatin1Char('/')) + 1);
    const QString folder = zk::fs::resolveCase(parentOf(source));
    const QStringList matches = zk::fs::entriesMatching(folder, mask);
    if (matches.isEmpty())
        return false;

    const QString targetLocal = zk::fs::pathMap().toLocal(target);
    // Modes 0 and 1 use only the part up to the last "/", so a target folder has to end in one:
    // "/out/x" puts the files into "/out/".
    QString targetFolder = folderWithDelimiter(targetLocal);
    if (!targetFolder.isEmpty())
        targetFolder = AddPathDelimiter(zk::fs::resolveCase(targetFolder));
    const QString sourceFolder = AddPathDelimiter(folder);

    for (const QString &name : matches) {
        const QString from = sourceFolder + name;
        // Names beginning with a dot and folders are passed over without counting as failures.
        if (name.startsWith(QLatin1Char('.')) || QFileInfo(from).isDir())
            continue;
        bool ok = false;
        switch (mode) {
        case 0:
            ok = copyOverwriting(from, targetFolder + name);
            break;
        case 1: {
            // exists() follows links and reports false for a dangling one, hence the separate
            // isSymLink test.
            const QString to = targetFolder + name;
            // QFile::rename refuses an existing target and copies across file systems.
            ok = !QFileInfo(to).exists() && !QFileInfo(to).isSymLink() && QFile::rename(from, to);
            break;
        }
        case 2:
            ok = QFile::remove(from);
            break;
        case 3:
            // Target "/out/plan.tmp" and source "a.dwg" give "/out/plan.dwg"; an existing
            // "Plan.DWG" is found by resolveCase and overwritten instead of gaining a twin.
            ok = copyOverwriting(from, zk::fs::resolveCase(changeExtension(targetLocal, extensionOf(name))));
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}
