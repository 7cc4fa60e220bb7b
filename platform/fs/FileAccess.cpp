#include "platform/fs/FileAccess.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zk::fs {

namespace {

int codeForMissing(const QString &path)
{
    // Windows tells a missing file in an existing folder (2) from a missing folder (3).
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return FileNotFound;
    const QString parent = slash == 0 ? QStringLiteral("/") : path.left(slash);
    return QFileInfo(parent).isDir() ? FileNotFound : PathNotFound;
}

bool heldExclusivelyElsewhere(int fd)
{
    // flock: a shared lock is refused while someone else holds an exclusive one.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return true;
    ::flock(fd, LOCK_UN);
    // OFD and POSIX record locks: would a read lock over the whole file conflict?
    struct flock fl {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    fl.l_pid = 0;
    if (::fcntl(fd, F_OFD_GETLK, &fl) == 0)
        return fl.l_type != F_UNLCK;
    return false;
}

} // namespace

int fileAccessCode(const QString &localPath)
{
    if (localPath.isEmpty())
        return FileNotFound;
    if (localPath.contains(QChar(0)))
        return InvalidName;
    const QByteArray native = QFile::encodeName(localPath);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        switch (errno) {
        case ENOENT:
            return codeForMissing(localPath);
        case ENOTDIR:
            return PathNotFound;
        case ENAMETOOLONG:
        case ELOOP:
        case EILSEQ:
            return InvalidName;
        default:
            return AccessDenied;
        }
    }
    int code = AccessOk;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
        code = AccessDenied; // a folder is no file to read, as on Windows
    else if (heldExclusivelyElsewhere(fd))
        code = FileInUse;
    ::close(fd);
    return code;
}

} // namespace zk::fs
