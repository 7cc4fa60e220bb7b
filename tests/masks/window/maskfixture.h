#pragma once
// Folders, tables and mask files of the mask window tests.

#include "platform/db/ColumnType.h"
#include "tests/support/testdatabase.h"

#include <QPointer>
#include <QString>
#include <QTemporaryDir>

#include <functional>

class MorrinMasks;
class TfrmMaske;

namespace zk::db {
class Connection;
}

namespace zk::test {

class MaskWindowHost;

// A database folder, a user folder and a mask folder in a temporary folder.
struct MaskFolders
{
    MaskFolders();
    QTemporaryDir dir;
    QString databaseFolder; // ends in "/"
    QString userFolder;     // ends in "/"
    QString maskFolder;     // ends in "/"
};

// Adds the rows of a data table once per database engine.
inline void engineRows(const std::function<void(const QString &engine)> &rows)
{
    for (const QString &e : databaseEngines())
        rows(e);
}

void writeText(const QString &path, const QString &text);
QString readText(const QString &path);
zk::db::ColumnDef col(const char *name, const char *type, bool notNull = false);

// "Teile": ZKID, ZKLock, Artikelnummer, Benennung, Dicke, Menge, Zeichnungsnummer,
// with `rows` records "A-1", "Teil 1", ... (Benennung rising with the key).
bool createParts(zk::db::Connection &c, int rows, const QString &table = QStringLiteral("Teile"));
// A mask file for the table with an edit for each of its text fields and a grid.
QString writePartsMask(const QString &maskFolder, const QString &table = QStringLiteral("Teile"));
// Builds the mask window as the main window does; nullptr when it was not built.
TfrmMaske *buildMask(MaskWindowHost &host, const QString &maskFile);
// Builds the mask window and opens its whole table on the first record, the
// record's files and folder worked out; nullptr when either fails.
TfrmMaske *openMask(MaskWindowHost &host, const QString &maskFile, const QString &table = QStringLiteral("Teile"));
// Closes the window and frees it before its connection goes.
void closeMask(QPointer<TfrmMaske> &mask);
// Hands the main window's masks the connection and the database folder, with
// the user folder given and the database user "tester".
void plugMasks(MorrinMasks &masks, zk::db::Connection *connection, const QString &databaseFolder,
               const QString &userFolder);
// One value of the database, bound key.
QVariant dbValue(zk::db::Connection &c, const QString &sql, const QVariantList &values = {});

} // namespace zk::test
