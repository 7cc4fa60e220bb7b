#pragma once
// The archive of the assembly export: one ZIP holding every listed file that
// exists and the page "Export.html" listing every row. The archive stays flat;
// a later file whose name is already taken by another file goes under a folder
// named after its own folder ("Norm/4711.ipt"), so no file is lost.

#include "cad/assemblyexport/AssemblyList.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace zk::cad::asmexport {

struct ArchivePlan
{
    // Per row (same order as the rows): its path in the archive, empty when
    // its file does not exist.
    QStringList entryOfRow;
    // Every file once: local source path and entry name, in row order.
    QList<std::pair<QString, QString>> files;
};

inline const QString kExportPage = QStringLiteral("Export.html");

ArchivePlan planArchive(const QList<AsmRow> &rows);

// The page: a table of every row in the given (tree) order with "Bezeichnung"
// and "Datei" (the archive path, or "Datei nicht gefunden!" and the path).
QByteArray exportPage(const QList<AsmRow> &rows, const ArchivePlan &plan, const QString &title);

// Writes the archive: the page and the planned files. The old archive of that
// name is replaced only once the new one is complete. `progress` gets the
// number of files packed (called on the thread that writes). False and a
// German sentence on failure.
bool writeAssemblyArchive(const QString &archive, const QList<AsmRow> &rows, const ArchivePlan &plan,
                          const QString &title, const std::function<void(int done)> &progress, QString *error);

} // namespace zk::cad::asmexport
