#pragma once
// The reference file of a record: the record folder, the index file name and
// ".link"; one file path per line, lines ended by CR LF.

#include <QString>
#include <QStringList>

namespace zk::references {

// The record's reference file; empty when the folder or the index file name
// is empty or the name would leave the folder.
QString referenceFilePath(const QString &recordFolder, const QString &indexFile);

// The paths the file lists, blank lines skipped; empty when it does not exist.
QStringList readReferenceFile(const QString &path);

// Writes the list whole or not at all (an older file is replaced). Windows-1252
// as the other releases read it; a path that code page cannot hold makes the
// whole file UTF-8 with a byte order mark, so that no path is mangled.
bool writeReferenceFile(const QString &path, const QStringList &paths, QString *error = nullptr);

} // namespace zk::references
