#pragma once
#include <QString>

namespace zk::fs {

// Marks a file as "in use" while the object lives: an exclusive advisory lock
// (flock) on an open of the file, taken without waiting. fileAccessCode() of the file
// then gives 32 to every other open, in this process or another, until the lock is
// released or the object dies. Zalkor holds one on each file it hands to a program.
// The descriptor is close-on-exec, so started programs do not inherit the lock.
class FileLock
{
public:
    FileLock() = default;
    explicit FileLock(const QString &localPath);
    ~FileLock();
    FileLock(FileLock &&other) noexcept;
    FileLock &operator=(FileLock &&other) noexcept;
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    bool isLocked() const { return m_fd >= 0; }
    QString path() const { return m_path; }
    // Why the lock could not be taken (the system's text); empty when it is held.
    QString errorString() const { return m_error; }
    void release();

private:
    int m_fd = -1;
    QString m_path;
    QString m_error;
};

// Takes a FileLock on the file; check isLocked().
[[nodiscard]] FileLock holdInUse(const QString &localPath);

} // namespace zk::fs
