#pragma once
#include <QString>

namespace zk::fs {

// Finds an existing file or folder whose name differs from `path` only in case, as
// the program's Windows-born file names expect ("4711.DWG" finds "4711.dwg"; folder
// components too). Returns `path` itself when it exists as given. Otherwise each
// component is matched in turn: an exact match first, else the first name in
// sorted order that equals it without regard to case. Components from the first
// one that cannot be found onwards are kept as given, so the result also serves as
// the path of a file to be created in an existing folder.
QString resolveCase(const QString &path);

} // namespace zk::fs
