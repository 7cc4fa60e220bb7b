/*
 * Builds the surroundings of an export test: a database connection, a parts mask opened on it, a
 * mapped drive and the settings the export asks for. A test calls connect() first, because
 * insert(), openParts() and partValue() all use the connection it creates. openParts() writes the
 * table settings and the mask description to files, opens the mask from them and then fills in the
 * host for the export. That host reads the scene's settings through a callback, so both have to
 * live equally long. The destructor closes the mask while its host and the connection still exist.
 */
#pragma once
// What the TruTops export tests share: a database per engine, a parts mask
// over it, the drive T: mapped to a folder of the test's home, and the
// export's view of the program.

#include "core/settings/Settings.h"
#include "manufacturing/trutopsexport/TruTopsHost.h"
#include "masks/window/MaskDlg.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/fs/PathMap.h"
#include "tests/masks/window/maskfixture.h"
#include "tests/masks/window/maskwindowhost.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QPointer>

#include <memory>

namespace zk::test {

struct TruTopsScene
{
    explicit TruTopsScene(const QString &engine)
        : db(engine)
    {
    }
    // The body runs before the members are destroyed, so the mask goes while host and c are alive.
    // The path map is shared by the process and would carry T: into the next scene.
    ~TruTopsScene()
    {
        closeMask(mask);
        zk::fs::pathMap().clear();
    }
    // Connects and maps T: to the folder `root`.
    bool connect()
    {
        // Stays null if no connection is made. The return value reports that, and a test has to
        // stop then, since the other methods use c without a check.
        c = db.connect();
        root = home.path() + QStringLiteral("/T/");
        QDir().mkpath(root);
        zk::fs::pathMap().add(QStringLiteral("T:"), root);
        return bool(c);
    }
    // Names are quoted by the dialect and values are bound to question marks, so one call works
    // for the different engines. Columns and values have to match in number and order.
    bool insert(const QString &table, const QStringList &columns, const QVariantList &values, const QString &schema = {})
    {
        QStringList names, marks;
        for (const QString &column : columns) {
            names << c->dialect().quoteName(column);
            marks << QStringLiteral("?");
        }
        const QString target = schema.isEmpty() ? c->dialect().quoteName(table) : c->dialect().quoteName(schema, table);
        return c->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(target, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                       values)
            .ok;
    }
    // The mask of table "Teile" with an edit for each field, opened with the
    // table settings given.
    bool openParts(const QString &tableSettings, const QStringList &fields)
    {
        // Has to be written before the mask is opened below, so that the opening finds these
        // settings.
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"), tableSettings);
        // Field sections are numbered from 1. Each edit is 120 wide and starts 130 after the one
        // before, at 10, 140, 270 and so on, so neighbours do not overlap.
        QString text = QStringLiteral("[DatenBank]\nTabelle=Teile.db\nTitel=Teile\n\n");
        for (int i = 0; i < fields.size(); ++i)
            text += QStringLiteral("[Field_%1]\nName=%2\nLeft=%3\nTop=10\nWidth=120\nHeight=22\n")
                        .arg(i + 1)
                        .arg(fields.at(i))
                        .arg(10 + 130 * i);
        text += QStringLiteral("[Browser]\nLeft=0\nTop=60\nHeight=300\nWidth=700\n");
        const QString maskFile = folders.maskFolder + QStringLiteral("teile.dbm");
        writeText(maskFile, text);
        // The host receives a bare pointer to the connection; c keeps the ownership and must not
        // be replaced while the mask is open.
        host = std::make_unique<MaskWindowHost>(c.get(), folders.databaseFolder, folders.userFolder);
        mask = openMask(*host, maskFile);
        settings.databaseUser = QStringLiteral("tester");
        settings.databaseFolder = folders.databaseFolder;
        settings.truTopsMachines = {QStringLiteral("Laser 1")};
        // Returns the settings as they are at the time of the call, so a test may change
        // `settings` after openParts(). The capture of `this` ties the host to this scene object.
        trutops.settings = [this] { return settings; };
        trutops.userFolder = folders.userFolder;
        return mask != nullptr;
    }
    // Looks the row up by its article number, so the test's table needs a column "Artikelnummer".
    QVariant partValue(const QString &nr, const QString &field)
    {
        const zk::db::Dialect &d = c->dialect();
        return dbValue(*c, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                               .arg(d.quoteName(field), d.quoteName(QStringLiteral("Teile")),
                                    d.quoteName(QStringLiteral("Artikelnummer"))),
                       {nr});
    }

    TestHome home;
    MaskFolders folders;
    TestDatabase db;
    std::unique_ptr<zk::db::Connection> c;
    std::unique_ptr<MaskWindowHost> host;
    // QPointer turns null by itself when the mask is deleted elsewhere, for instance when a test
    // closes it. The scene does not own the window through this member.
    QPointer<TfrmMaske> mask;
    Settings settings;
    zk::trutops::TruTopsHost trutops;
    QString root; // the folder of drive T:, ending in "/"
};

} // namespace zk::test
