#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace zk::fs {

// The Windows drive types the program asks for.
enum DriveKind : int {
    DriveUnknown = 0,
    DriveNoRoot = 1,
    DriveRemovable = 2,
    DriveFixed = 3,
    DriveRemote = 4,
    DriveCdRom = 5,
    DriveRamDisk = 6,
};

struct MountEntry
{
    QString mountPoint;
    QString fsType;
    QString source;
    unsigned major = 0;
    unsigned minor = 0;
};

// The entries of a /proc/self/mountinfo text (octal escapes such as "\040" decoded).
QList<MountEntry> parseMountInfo(const QByteArray &text);

// The mount that holds the absolute path (the longest mount point containing it),
// or nullptr when none does.
const MountEntry *mountOf(const QString &absolutePath, const QList<MountEntry> &mounts);

// Whether the block device major:minor is removable (from /sys/dev/block).
bool isRemovableDevice(unsigned major, unsigned minor);

// The drive kind of a local absolute path under the given mounts: 4 for network file
// systems (nfs, cifs/smb, sshfs, ...), 5 for CD/DVD file systems, 2 for a removable
// block device, 3 otherwise; 1 when no mount holds the path.
int driveKindOf(const QString &absolutePath, const QList<MountEntry> &mounts,
                const std::function<bool(unsigned, unsigned)> &removable = isRemovableDevice);

// The same, for the mounts of this process. A path that does not exist is judged by
// its nearest existing folder; symlinks are resolved first.
int driveKindOf(const QString &absolutePath);

} // namespace zk::fs
