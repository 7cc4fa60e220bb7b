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

} // namespace zk::fs
