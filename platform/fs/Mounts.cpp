/*
 * Tells what kind of drive a path lies on by looking it up in the kernel's mount table. The
 * mountinfo text is parsed into entries, the entry whose mount point holds the path most closely
 * is picked, and its type, source and device number are then tested in a fixed order. The
 * one-argument driveKindOf supplies the live table and a resolved path, while the other overload
 * works on the list and the removable test it is handed. mountOf returns a pointer into the
 * caller's list, so that list must stay alive and unchanged while the result is in use.
 */
#include "platform/fs/Mounts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zk::fs {

namespace {

QString unescape(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // A backslash counts as an escape only with three octal digits behind it: "\040" gives
        // byte 32, a blank. Anything else is copied as it stands.
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = digits.size() == 3;
            for (char c : digits)
                ok = ok && c >= '0' && c <= '7';
            if (ok) {
                out.append(static_cast<char>(digits.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.append(field.at(i));
    }
    // Decoded only once all bytes are together, since one character may be spread over several
    // escapes.
    return QFile::decodeName(out);
}

bool isRemoteType(const QString &type)
{
    static const char *const kinds[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph", "9p",
                                        "sshfs", "fuse.sshfs", "davfs", "fuse.davfs2", "glusterfs",
                                        "fuse.glusterfs", "fuse.rclone", "lustre", "gfs2", "ocfs2"};
    for (const char *k : kinds) {
        if (type == QLatin1String(k))
            return true;
    }
    return false;
}

bool contains(const QString &mountPoint, const QString &path)
{
    // The root needs its own case, because appending a slash below would give "//", which matches
    // no ordinary path.
    if (mountPoint == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    // The added slash keeps "/mnt/a" from claiming "/mnt/ab".
    return path == mountPoint || path.startsWith(mountPoint + QLatin1Char('/'));
}

} // namespace

QList<MountEntry> parseMountInfo(const QByteArray &text)
{
    QList<MountEntry> mounts;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // A varying number of optional fields stands before the "-", so type and source are
        // counted from it. In "21 1 8:2 / / rw shared:1 - ext4 /dev/sda2 rw" it has index 7, the
        // type 8 and the source 9. Six fixed fields come first, hence the lower bound of 6.
        const qsizetype dash = fields.indexOf(QByteArrayLiteral("-"));
        if (fields.size() < 5 || dash < 6 || dash + 2 >= fields.size())
            continue;
        MountEntry e;
        const QList<QByteArray> dev = fields.at(2).split(':');
        if (dev.size() == 2) {
            e.major = dev.at(0).toUInt();
            e.minor = dev.at(1).toUInt();
        }
        e.mountPoint = unescape(fields.at(4));
        e.fsType = unescape(fields.at(dash + 1));
        e.source = unescape(fields.at(dash + 2));
        mounts.append(e);
    }
    return mounts;
}

const MountEntry *mountOf(const QString &absolutePath, const QList<MountEntry> &mounts)
{
    const MountEntry *best = nullptr;
    // Later entries stack over earlier ones on the same mount point.
    for (const MountEntry &e : mounts) {
        if (contains(e.mountPoint, absolutePath) && (!best || e.mountPoint.size() >= best->mountPoint.size()))
            best = &e;
    }
    return best;
}

bool isRemovableDevice(unsigned major, unsigned minor)
{
    const QString dev = QStringLiteral("/sys/dev/block/%1:%2").arg(major).arg(minor);
    // The link must be resolved first, or the step to the parent folder below would end in
    // /sys/dev/block instead of the disk's folder. The result is empty when there is no such
    // device.
    QString folder = QFileInfo(dev).canonicalFilePath();
    if (folder.isEmpty())
        return false;
    // A partition carries its disk's flag one folder up.
    if (QFileInfo::exists(folder + QLatin1String("/partition")))
        folder = QFileInfo(folder).path();
    QFile flag(folder + QLatin1String("/removable"));
    if (!flag.open(QIODevice::ReadOnly))
        return false;
    return flag.readAll().trimmed() == "1";
}

int driveKindOf(const QString &absolutePath, const QList<MountEntry> &mounts,
                const std::function<bool(unsigned, unsigned)> &removable)
{
    const MountEntry *m = mountOf(absolutePath, mounts);
    if (!m)
        return DriveNoRoot;
    if (isRemoteType(m->fsType) || m->source.startsWith(QLatin1String("//")))
        return DriveRemote;
    if (m->fsType == QLatin1String("iso9660") || m->fsType == QLatin1String("udf"))
        return DriveCdRom;
    // Major 0 marks file systems without a block device of their own, for which sysfs has no entry
    // to ask.
    if (m->major != 0 && removable && removable(m->major, m->minor))
        return DriveRemovable;
    return DriveFixed;
}

int driveKindOf(const QString &absolutePath)
{
    if (!QDir::isAbsolutePath(absolutePath))
        return DriveNoRoot;
    QString path = QDir::cleanPath(absolutePath);
    // Climbs to the nearest existing parent, so "/a/b/c" is judged by "/a" when only that exists.
    // The test for "/" guarantees an end.
    while (!QFileInfo::exists(path) && path != QLatin1String("/"))
        path = QFileInfo(path).path();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    QFile info(QStringLiteral("/proc/self/mountinfo"));
    if (!info.open(QIODevice::ReadOnly))
        return DriveUnknown;
    // /proc files report size 0; readAll reads until the end.
    return driveKindOf(canonical.isEmpty() ? path : canonical, parseMountInfo(info.readAll()));
}

} // namespace zk::fs
