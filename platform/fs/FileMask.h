#pragma once
#include <QString>
#include <QStringList>

namespace zk::fs {

// True when a file name matches a mask the way Windows matches it: case-insensitive;
// "*" any run of characters, "?" one character (or none at the end of the name or
// before a dot); a mask ending in ".*" also matches names without that extension
// ("*.*" matches "README", "4711.*" matches "4711"); a mask ending in "." matches
// names without a dot ("*." matches "README" but not "a.txt").
bool matchesFileMask(const QString &name, const QString &mask);

// True when the text holds "*" or "?".
bool hasWildcards(const QString &text);

// The names of the entries of `folder` (files, folders, hidden ones included;
// not "." and "..") that match `mask`, in name order.
QStringList entriesMatching(const QString &folder, const QString &mask);

// The names of the files in `folder` (regular files and links to them, hidden
// ones included), in name order (case-sensitive, as QDir::Name sorts). One
// pass over the folder that asks the file system about an entry only when the
// folder does not say what it is (a link, or a file system without entry
// types): a record folder of thousands of files is read at the speed of the
// folder itself. Empty when the folder cannot be read.
QStringList fileNamesIn(const QString &folder);

} // namespace zk::fs
