#include "platform/fs/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zk::fs {

namespace {

QString withSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// XDG base directory variables must hold absolute paths; anything else is ignored.
QString absoluteEnv(const char *name)
{
    const QString value = qEnvironmentVariable(name);
    return QDir::isAbsolutePath(value) ? value : QString();
}

QString dataHome()
{
    const QString env = absoluteEnv("XDG_DATA_HOME");
    if (!env.isEmpty())
        return env;
    return QDir::homePath() + QLatin1String("/.local/share");
}

QString firstDataDir()
{
    const QStringList dirs = qEnvironmentVariable("XDG_DATA_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &dir : dirs) {
        if (QDir::isAbsolutePath(dir))
            return dir;
    }
    return QStringLiteral("/usr/local/share");
}

// Makes sure `path` is a private folder of this user: created 0700 when missing,
// otherwise a real folder (lstat, so a symlink planted by someone else is refused)
// owned by us, with group and other access removed.
bool ensurePrivateFolder(const QString &path, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = QStringLiteral("cannot create %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("%1 is not a folder of its own: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    if (ok && (st.st_mode & 077) != 0)
        ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    if (!ok && error)
        *error = QStringLiteral("%1 is not a private folder of this user").arg(path);
    return ok;
}

} // namespace

QString userFolder()
{
    return withSlash(QDir::cleanPath(dataHome() + QLatin1String("/Zalkor")));
}

QString commonFolder()
{
    const QString common = QDir::cleanPath(firstDataDir() + QLatin1String("/Zalkor"));
    if (QFileInfo(common).isDir())
        return withSlash(common);
    return userFolder();
}

QString privateTempFolder(QString *error)
{
    const QString runtime = absoluteEnv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        const QString candidate = QDir::cleanPath(runtime + QLatin1String("/zalkor"));
        // The runtime folder itself must be ours; only then is a sub-folder in it safe.
        struct stat st {};
        if (::stat(QFile::encodeName(runtime).constData(), &st) == 0 && S_ISDIR(st.st_mode)
            && st.st_uid == ::geteuid() && ensurePrivateFolder(candidate, nullptr))
            return withSlash(candidate);
    }
    const QString fallback = QDir::cleanPath(QDir::tempPath() + QStringLiteral("/zalkor-%1").arg(::geteuid()));
    if (ensurePrivateFolder(fallback, error))
        return withSlash(fallback);
    return QString();
}

} // namespace zk::fs
