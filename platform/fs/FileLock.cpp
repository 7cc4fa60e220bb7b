/*
 * Ties an flock to the lifetime of an object that can be moved but not copied. The descriptor is
 * the whole state: it is 0 or above only while the lock is held, and a move hands it over and
 * leaves -1 behind, so it is closed once.
 */
#include "platform/fs/FileLock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <utility>

namespace zk::fs {

FileLock::FileLock(const QString &localPath)
    : m_path(localPath)
{
    const QByteArray native = QFile::encodeName(localPath);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // The error text is read before close(), which may change errno.
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return;
    }
    m_fd = fd;
}

FileLock::~FileLock()
{
    release();
}

FileLock::FileLock(FileLock &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_path(std::move(other.m_path))
    , m_error(std::move(other.m_error))
{
}

FileLock &FileLock::operator=(FileLock &&other) noexcept
{
    if (this != &other) {
        // Drops the lock held so far; overwriting m_fd first would leak its descriptor.
        release();
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
        m_error = std::move(other.m_error);
    }
    return *this;
}

void FileLock::release()
{
    if (m_fd >= 0) {
        // Closing the only descriptor of this open releases the flock.
        ::close(m_fd);
        m_fd = -1;
    }
}

FileLock holdInUse(const QString &localPath)
{
    return FileLock(localPath);
}

} // namespace zk::fs
