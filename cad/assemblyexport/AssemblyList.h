#pragma once
// The rows of the assembly export: the assembly, every file it references at
// any depth and the drawings beside them, kept in a temporary table of the
// database session (its own per session, so two users never meet) and read
// back in tree order.

#include "cad/assemblyexport/AssemblyStructure.h"

#include <QList>
#include <QString>

namespace zk::db {
class Connection;
}

namespace zk::cad::asmexport {

// Pictures of a row.
enum AsmImage : int { ImgPart = 93, ImgAssembly = 94, ImgDrawing = 95 };

struct AsmRow
{
    qint64 autoId = 0;
    int imgIndex = ImgAssembly;
    QString filename;    // full path as the server gave it
    QString displayName; // a drawing row shows its model's display name
    int iamIndex = 0;    // position among the parent's references, from 1
    qint64 parent = -1;  // AutoID of the row above; -1 the assembly, 0 its drawing
    int depth = 0;       // filled by treeOrder()
};

// The drawing beside a model: the path with the extension ".idw".
QString drawingOf(const QString &path);
// True when the file (a local or Windows path) exists.
bool asmFileExists(const QString &path);

struct AsmListResult
{
    bool ok = true;
    QString error;       // the server's or the database's text when !ok
    QString displayName; // the assembly's display name, once it was read
    QList<AsmRow> rows;  // the rows in the table (also those before an error), tree order
};

// Drops and creates the session's table, walks the assembly and reads the rows
// back. An error ends the walk; the rows inserted so far stay.
AsmListResult buildAssemblyList(zk::db::Connection &db, StructureReader &reader, const QString &assemblyFile);

// Rows in tree order (each row followed by the rows below it, siblings by
// AutoID), depth set. The assembly's drawing and the rows hung below it stand
// under the assembly row; any other row whose parent is no listed row stands
// at the top.
QList<AsmRow> treeOrder(QList<AsmRow> rows);

} // namespace zk::cad::asmexport
