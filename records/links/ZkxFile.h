#pragma once
// Data-set link files (.zkx): a mask file, a table, a WHERE line and, when
// present, an ORDER line, one per line, Windows-1252 with CR LF. Written for
// the marked records or the current selection of a mask window and opened by
// the DDE command OPEN.

#include <QString>

#include <optional>

namespace zk::links {

struct ZkxLink
{
    QString maskFile;
    QString table;
    QString whereLine;
    QString orderLine; // read when present, never written
};

// Reads a link file; missing lines read as empty. nullopt when the file
// cannot be read.
std::optional<ZkxLink> readZkx(const QString &path);

// Writes mask file, table and WHERE line (an older file is replaced as a
// whole). False when it cannot be written; `error` says why.
bool writeZkx(const QString &path, const ZkxLink &link, QString *error = nullptr);

// The link file's name in `folder` (with trailing separator): the table, "-",
// the record's index value and ".zkx". The index value is made a safe name
// component: separators and characters a file name cannot hold become "_",
// so a value never moves the file out of the folder.
QString zkxFileName(const QString &folder, const QString &table, const QString &indexValue);

// "WHERE ZKID in (12,5,9)" for the keys in the given order; empty for none.
QString keyListWhere(const QList<qint64> &keys);

} // namespace zk::links
