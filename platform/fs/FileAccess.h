#pragma once
#include <QString>

namespace zk::fs {

// The Windows error codes the program's file checks know. Callers tell 0, 2, 3 and
// 32 apart; every other value means the file cannot be used.
enum AccessCode : int {
    AccessOk = 0,
    FileNotFound = 2,
    PathNotFound = 3,
    AccessDenied = 5,
    FileInUse = 32,
    InvalidName = 123,
};

// Opens the local file for reading and closes it again at once:
//   0 readable; 2 missing (also for an empty path); 3 its folder is missing;
//   5 no permission, or a folder; 123 a name the system cannot hold (NUL, too long);
//   32 "in use": another open of the file holds an exclusive advisory lock on it
//   (flock, or an OFD/POSIX write lock) - the way Zalkor marks files it hands to a
//   program (FileLock), and the way other programs keep a file while they write it.
// Shared (read) locks do not count, as other readers do not block a Windows reader.
int fileAccessCode(const QString &localPath);

} // namespace zk::fs
