/*
 * Supplies the fixture steps for mask window tests: folders, a parts table, a mask file describing
 * it, and opening and closing the window. The table and the mask file are tied together by the
 * table name and the column names, so createParts and writePartsMask have to agree on both.
 * openMask builds the window from the file first and then opens the table in it. Failures are
 * reported through return values, except in writeText, which stays silent.
 */
#include "maskfixture.h"

#include "maskwindowhost.h"

#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskBuilder.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"
#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zk::test {

MaskFolders::MaskFolders()
{
    // The trailing slashes matter: writePartsMask appends the file name directly to the folder it
    // is given.
    databaseFolder = dir.path() + QStringLiteral("/db/");
    userFolder = dir.path() + QStringLiteral("/user/");
    maskFolder = dir.path() + QStringLiteral("/masks/");
    for (const QString &f : {databaseFolder, userFolder, maskFolder})
        QDir().mkpath(f);
}

void writeText(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text.toUtf8());
}

QString readText(const QString &path)
{
    // A file that cannot be opened gives the same empty string as an empty file.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

zk::db::ColumnDef col(const char *name, const char *type, bool notNull)
{
    return {QString::fromUtf8(name), zk::db::ColumnType::parse(QString::fromUtf8(type)), notNull};
}

bool createParts(zk::db::Connection &c, int rows, const QString &table)
{
    if (!c.createTable(table, {col("ZKID", "AUTOINC"), col("ZKLock", "BOOLEAN"), col("Artikelnummer", "SHORTSTRING(30)"),
                               col("Benennung", "SHORTSTRING(60)"), col("Dicke", "DECIMAL(8,2)"),
                               col("Menge", "INTEGER"), col("Zeichnungsnummer", "SHORTSTRING(30)")}))
        return false;
    const zk::db::Dialect &d = c.dialect();
    // Dicke and Zeichnungsnummer get no value, and ZKID is left to its AUTOINC type. With rows = 2
    // the table holds A-1 / Teil 1 / 1 and A-2 / Teil 2 / 2; with 0 it stays empty.
    for (int i = 1; i <= rows; ++i) {
        const zk::db::Result r = c.exec(QStringLiteral("INSERT INTO ") + d.quoteName(table) + QStringLiteral(" (")
                                            + d.quoteName(QStringLiteral("ZKLock")) + QStringLiteral(", ")
                                            + d.quoteName(QStringLiteral("Artikelnummer")) + QStringLiteral(", ")
                                            + d.quoteName(QStringLiteral("Benennung")) + QStringLiteral(", ")
                                            + d.quoteName(QStringLiteral("Menge")) + QStringLiteral(") VALUES (?, ?, ?, ?)"),
                                        {false, QStringLiteral("A-%1").arg(i), QStringLiteral("Teil %1").arg(i), i});
        if (!r)
            return false;
    }
    return true;
}

void plugMasks(MorrinMasks &masks, zk::db::Connection *connection, const QString &databaseFolder,
               const QString &userFolder)
{
    // Only the pointer is captured, so the connection must outlive any use of this source; the
    // folder strings below are copied into their lambda.
    masks.setDatabaseSource([connection] { return connection; });
    masks.setSettingsSource([databaseFolder, userFolder] {
        zk::masks::MaskSettings s;
        s.databaseFolder = databaseFolder;
        s.userFolder = userFolder;
        s.databaseUser = QStringLiteral("tester");
        return s;
    });
}

QString writePartsMask(const QString &maskFolder, const QString &table)
{
    // Only the file name is lowercased: table "Parts" gives parts.dbm, while Tabelle and Titel
    // inside keep "Parts".
    const QString path = maskFolder + table.toLower() + QStringLiteral(".dbm");
    writeText(path, QStringLiteral("[DatenBank]\nTabelle=%1.db\nTitel=%1\n\n"
                                   "[Field_1]\nName=Artikelnummer\nLeft=10\nTop=10\nWidth=120\nHeight=22\n"
                                   "[Field_2]\nName=Benennung\nLeft=140\nTop=10\nWidth=200\nHeight=22\n"
                                   "[Field_3]\nName=Zeichnungsnummer\nLeft=350\nTop=10\nWidth=120\nHeight=22\n"
                                   "[Browser]\nLeft=0\nTop=60\nHeight=300\nWidth=700\n")
                        .arg(table));
    return path;
}

TfrmMaske *buildMask(MaskWindowHost &host, const QString &maskFile)
{
    zk::masks::MaskBuilder builder(host);
    return builder.CreateMDIChild(maskFile, QString());
}

TfrmMaske *openMask(MaskWindowHost &host, const QString &maskFile, const QString &table)
{
    TfrmMaske *mask = buildMask(host, maskFile);
    if (!mask || !mask->Datenbankoeffnen(table, QString(), QString()))
        return nullptr;
    mask->nxCachedDataSet()->first();
    mask->refreshRecordState();
    return mask;
}

void closeMask(QPointer<TfrmMaske> &mask)
{
    // A record left in edit state by a test is dropped without a question.
    if (mask && mask->MainDataSource())
        mask->MainDataSource()->cancel();
    if (mask)
        mask->close();
    // Runs deletions queued with deleteLater now, without waiting for an event loop. If that
    // destroys the mask, the QPointer turns null and the delete below does nothing; otherwise the
    // delete destroys it directly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete mask.data();
}

QVariant dbValue(zk::db::Connection &c, const QString &sql, const QVariantList &values)
{
    const zk::db::Result r = c.exec(sql, values);
    // A failed statement yields an invalid QVariant.
    return r ? r.value() : QVariant();
}

} // namespace zk::test
