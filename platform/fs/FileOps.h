#pragma once
// File access codes, time stamps, drive kinds and operations over file masks.
//
// Paths: the routines accept the program's local form ("/" separators) and the
// Windows form found in INI files and records ("X:\dir\file", "\\server\share\x");
// the latter goes through the path map. File names are looked up without regard
// to case.

#include <QDateTime>
#include <QString>

// 0 when the file can be opened for reading, else a Windows error code: 2 missing
// (also for an empty name), 3 folder missing, 5 denied, 32 in use (an exclusive
// advisory lock held by another open, see zk::fs::fileAccessCode), 123 invalid name.
int FileAccessCode(const QString &fileName);

// Local time of the file to whole seconds: kind 1 creation (the birth time where the
// file system keeps one, else the last write), 2 last access, 3 last write. The name
// may hold wildcards; the first match in name order counts. Invalid when no file
// matches or the kind is unknown (the original's -1).
QDateTime GetFileTimeStamp(int kind, const QString &fileName);

// 4 remote for a path with "\\" in it, a UNC path or a network mount (nfs, cifs,
// sshfs, ...); 5 CD/DVD; 2 removable; 3 fixed; 1 for an empty path or a drive
// letter the path map does not know.
int GetDriveKind(const QString &path);

// Deletes the folder with all its contents, silently. Refuses (false) an empty path,
// "/", the home folder and every folder that contains the home folder. A symlink is
// removed itself; nothing is deleted through it.
bool DeleteFolderTree(const QString &folder);

// For every file matching the mask (folder and Windows mask; folders and names
// beginning with "." skipped): mode 0 copies it into the target's folder,
// overwriting; 1 moves it there (fails when the target exists; works across file
// systems); 2 deletes it; 3 copies it to the target's name with the file's own
// extension. Stops at the first failure. False when nothing matched or an operation
// failed, true otherwise (also when every match was skipped).
bool FileOpByMask(const QString &sourceMask, const QString &target, int mode);
