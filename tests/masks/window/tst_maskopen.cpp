// Opening a table in a mask window: the failures of the first show, the
// first selection of the newest record, the record shown last per table,
// a condition that does not open, the table settings' index field and
// record folder, and the right to open a table. Every row runs on SQLite
// and on PostgreSQL.

#include "maskfixture.h"
#include "maskwindowhost.h"

#include "core/context/Busy.h"
#include "platform/sys/System.h"
#include "core/rights/Rights.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "masks/definition/TableIni.h"
#include "masks/definition/UserMaskIni.h"
#include "platform/db/Connection.h"
#include "platform/db/RecordSet.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace zk::test;

namespace {

// The text opens the [DatenBank] section and ends with a newline, so a key passed in extra lands
// in that section, while extra that begins with its own header starts a new one. Tests that expect
// no message box write this file first, because a table without an index field brings up boxes of
// its own.
QString partsIni(const QString &extra = QString())
{
    return QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n") + extra;
}

} // namespace

// Each test builds its own home, folders, database and window, so no test relies on what another
// left behind and they can run singly or in any order. Qt Test runs a slot once for each row that
// its partner ending in _data supplies, and matches the two by name alone, so they must be renamed
// together.
class TestMaskOpen : public QObject
{
    Q_OBJECT

private slots:

    void firstShowFailures_data();
    void firstShowFailures();
    void firstShowSelectsNewestRecord_data();
    void firstShowSelectsNewestRecord();
    // The test fetches nothing but the engine, so the rows need no further columns. The same holds
    // for the other slots whose data part is this one call.
    void lastRecordPerTable_data() { addEngineRows(); }
    void lastRecordPerTable();
    void conditionThatDoesNotOpen_data();
    void conditionThatDoesNotOpen();
    void tableThatDoesNotOpen_data() { addEngineRows(); }
    void tableThatDoesNotOpen();
    void tableSettings_data();
    void tableSettings();
    void openRightRefused_data() { addEngineRows(); }
    void openRightRefused();
    void updateStatementsFollowTheSettings_data() { addEngineRows(); }
    void updateStatementsFollowTheSettings();
};

// --- first show ----------------------------------------------------------------------

void TestMaskOpen::firstShowFailures_data()
{
    // Values are streamed into a row in the order in which the columns are added here, and QFETCH
    // finds them by name and type. A new column therefore needs a value in every row and a
    // matching fetch in the test.
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("maskText");
    QTest::addColumn<bool>("databaseFolder");
    QTest::addColumn<QString>("message"); // "%DB%" stands for the database folder
    // True where the window deletes itself after the failure, false where it stays although
    // nothing could be opened.
    QTest::addColumn<bool>("windowGoes");
    // Shared by the first two rows: a mask without a Tabelle entry and a mask whose database
    // folder does not exist must report the same text.
    const QString noTable = QStringLiteral("Fehler beim öffnen der Datenbank.\nÜberprüfen Sie Ihre Maske. "
                                           "Verknüpfte Tabelle kann nicht geöffnet werden!");
    engineRows([&](const QString &e) {
        QTest::addRow("%s: no Tabelle", qPrintable(e)) << e << QStringLiteral("[DatenBank]\nTitel=Leer\n") << true
                                                       << noTable << false;
        QTest::addRow("%s: no database folder", qPrintable(e))
            << e << QStringLiteral("[DatenBank]\nTabelle=Teile.db\n") << false << noTable << false;
        // The folder and the connection are good here and Teile exists, but the mask asks for
        // Fehlt. The expected text names the table with the folder in front and without its .db
        // ending, and this is the one case in which the window goes.
        QTest::addRow("%s: missing table", qPrintable(e))
            << e << QStringLiteral("[DatenBank]\nTabelle=Fehlt.db\n") << true
            << QStringLiteral("Achtung!\nIn der Datenbank \"Testdaten\" ist die Tabelle \"%DB%Fehlt\" ist nicht vorhanden.")
            << true;
    });
}

void TestMaskOpen::firstShowFailures()
{
    QFETCH(QString, engine);
    QFETCH(QString, maskText);
    QFETCH(bool, databaseFolder);
    QFETCH(QString, message);
    QFETCH(bool, windowGoes);
    TestHome home;
    MaskFolders folders;
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c, 2));
    // The host keeps working with the connection behind c, so c has to outlive it. The path with
    // nix lies inside the temporary folder but is not created by this test.
    MaskWindowHost host(c.get(), databaseFolder ? folders.databaseFolder : folders.dir.path() + QStringLiteral("/nix/"),
                        folders.userFolder);
    const QString maskFile = folders.maskFolder + QStringLiteral("fehler.dbm");
    writeText(maskFile, maskText);
    // Has to exist before the window is shown, since the boxes to be recorded come up during
    // show().
    ScriptedDialogs dialogs;

    // Built by hand rather than with buildMask, so that the failure happens under the test's own
    // show(). The QPointer turns null when the window is deleted, which makes the later checks
    // possible without touching a dead object.
    QPointer<TfrmMaske> mask = new TfrmMaske(host, maskFile);
    mask->show();
    // Comparing the whole list also proves that exactly one box appeared. The folder is known only
    // at run time, hence the replacement here and not in the row.
    QCOMPARE(dialogs.texts(), QStringList{QString(message).replace(QLatin1String("%DB%"), folders.databaseFolder)});
    // A window already gone, one without a data source and one whose source is closed all count as
    // not open.
    QVERIFY(!mask || !mask->MainDataSource() || !mask->MainDataSource()->isOpen());
    QVERIFY(!host.busy.isBusy());
    // A window that asks for its own deletion with deleteLater() lives on until the event is
    // handled. No event loop runs here, so the pending deletions are carried out by hand; without
    // this the pointer would still be set in the row where the window goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(mask.isNull(), windowGoes);
    closeMask(mask);
}

void TestMaskOpen::firstShowSelectsNewestRecord_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("rows");
    engineRows([](const QString &e) {
        QTest::addRow("%s: three records", qPrintable(e)) << e << 3;
        // The boundary case: there is no newest record, yet the opening must succeed without a
        // box.
        QTest::addRow("%s: empty table", qPrintable(e)) << e << 0;
    });
}

void TestMaskOpen::firstShowSelectsNewestRecord()
{
    QFETCH(QString, engine);
    QFETCH(int, rows);
    TestHome home;
    MaskFolders folders;
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c, rows));
    writeText(folders.databaseFolder + QStringLiteral("Teile.ini"), partsIni());
    MaskWindowHost host(c.get(), folders.databaseFolder, folders.userFolder);
    ScriptedDialogs dialogs;

    QPointer<TfrmMaske> mask = buildMask(host, writePartsMask(folders.maskFolder));
    QVERIFY(mask);
    QCOMPARE(dialogs.texts(), QStringList());
    QVERIFY(mask->nxCachedDataSet()->isOpen());
    // The records are keyed from 1, so the newest key equals the number of rows. Three rows give
    // "Where ZKID = 3" and one record found; an empty table gives "Where ZKID = 0", which matches
    // nothing, and the data set is open with a count of 0.
    const QString where = QStringLiteral("Where ZKID = %1").arg(rows);
    QCOMPARE(mask->nxCachedDataSet()->sqlLines(), (QStringList{QStringLiteral("SELECT * FROM \"Teile\""), where}));
    QCOMPARE(mask->nxCachedDataSet()->recordCount(), rows ? 1 : 0);
    // An empty result has no current key to compare.
    if (rows)
        QCOMPARE(mask->nxCachedDataSet()->currentKey(), std::optional<qint64>(rows));
    // The automatic selection is treated like a search: it is marked active, its condition is
    // kept, and it is entered both in the host's history and in the window's own list.
    QVERIFY(mask->search().SQLActive);
    QCOMPARE(mask->search().SQLWhere, where);
    QVERIFY(host.sqlHistory().contains(where));
    QVERIFY(mask->search().SQLList.contains(where));
    // The measured time differs from run to run, so only the text around the number is checked.
    QVERIFY(host.panelText(3).startsWith(QLatin1String("Zeit ")));
    QVERIFY(host.panelText(3).endsWith(QLatin1String(" msec")));
    QVERIFY(!host.busy.isBusy());
    closeMask(mask);
}

// --- the record shown last ------------------------------------------------------------------------

void TestMaskOpen::lastRecordPerTable()
{
    QFETCH(QString, engine);
    TestHome home;
    MaskFolders folders;
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c, 4));
    QVERIFY(createParts(*c, 2, QStringLiteral("Lager")));
    writeText(folders.databaseFolder + QStringLiteral("Teile.ini"), partsIni());
    // Lager needs its own settings file, otherwise opening it would add boxes and the check for an
    // empty list at the end would not hold.
    writeText(folders.databaseFolder + QStringLiteral("Lager.ini"), partsIni());
    MaskWindowHost host(c.get(), folders.databaseFolder, folders.userFolder);
    ScriptedDialogs dialogs;
    QPointer<TfrmMaske> mask = buildMask(host, writePartsMask(folders.maskFolder));
    QVERIFY(mask);

    // The first show has selected a single record. Opening again with an empty condition brings in
    // all four, so there is a row other than the newest to move to.
    QVERIFY(mask->Datenbankoeffnen(QStringLiteral("Teile"), QString(), QString()));
    QCOMPARE(mask->nxCachedDataSet()->recordCount(), 4);
    QVERIFY(mask->nxCachedDataSet()->setCurrentRow(2));
    // The key is read back instead of being assumed from the row number, so the test does not
    // depend on the order in which the engine returns the records.
    const std::optional<qint64> shown = mask->nxCachedDataSet()->currentKey();
    QVERIFY(shown);

    // Leaving Teile is what stores its current key, and it is stored under the name of the table
    // being left, not of the one being opened.
    QVERIFY(mask->Datenbankoeffnen(QStringLiteral("Lager"), QString(), QString()));
    QCOMPARE(mask->tableName(), QStringLiteral("Lager"));
    QCOMPARE(mask->nxCachedDataSet()->recordCount(), 2);
    QCOMPARE(mask->userIni().lastRec(QStringLiteral("Teile")), *shown);

    QVERIFY(mask->Datenbankoeffnen(QStringLiteral("Teile"), QString(), QString()));
    // Coming back lands on the remembered record. The data source has to follow the data set as
    // well: if the key was 3, Benennung must read "Teil 3".
    QCOMPARE(mask->nxCachedDataSet()->currentKey(), shown);
    QCOMPARE(mask->MainDataSource()->text(QStringLiteral("Benennung")), QStringLiteral("Teil %1").arg(*shown));
    QCOMPARE(dialogs.texts(), QStringList());
    closeMask(mask);
}

// --- conditions ----------------------------------------------------------------------------------------

void TestMaskOpen::conditionThatDoesNotOpen_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("order");
    engineRows([](const QString &e) {
        // This condition fails because of the column alone. The sort order is valid and must
        // survive when the condition is dropped.
        QTest::addRow("%s: missing column, sort kept", qPrintable(e))
            << e << QStringLiteral("Where Nichtda = 1") << QStringLiteral("ORDER BY Benennung DESC");
        QTest::addRow("%s: second statement", qPrintable(e))
            << e << QStringLiteral("Where ZKID = 1; DROP TABLE \"Teile\"") << QString();
        // Run as it stands, this condition would find one record. The test expects all three, so
        // the comment marker alone must be enough to have the condition dropped.
        QTest::addRow("%s: comment", qPrintable(e))
            << e << QStringLiteral("Where ZKID = 1 -- ") << QString();
    });
}

void TestMaskOpen::conditionThatDoesNotOpen()
{
    QFETCH(QString, engine);
    QFETCH(QString, where);
    QFETCH(QString, order);
    TestHome home;
    MaskFolders folders;
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c, 3));
    writeText(folders.databaseFolder + QStringLiteral("Teile.ini"), partsIni());
    MaskWindowHost host(c.get(), folders.databaseFolder, folders.userFolder);
    ScriptedDialogs dialogs;
    QPointer<TfrmMaske> mask = buildMask(host, writePartsMask(folders.maskFolder));
    QVERIFY(mask);
    // Pressed beforehand, so that finding it released below shows that the failed condition
    // released it.
    host.setSqlButtonDown(true);

    // Opened again without the condition; the search state says so.
    QVERIFY(mask->Datenbankoeffnen(QStringLiteral("Teile"), where, order));
    QCOMPARE(dialogs.texts(), QStringList());
    QVERIFY(!mask->search().SQLActive);
    QVERIFY(mask->search().SQLWhere.isEmpty());
    QVERIFY(!host.sqlButtonDown());
    QCOMPARE(mask->nxCachedDataSet()->recordCount(), 3);
    // The statement that finally ran has no Where line. With a sort order it has two lines, and
    // descending by Benennung puts "Teil 3" first, which shows that the order was really applied
    // and not just listed.
    QStringList lines{QStringLiteral("SELECT * FROM \"Teile\"")};
    if (!order.isEmpty()) {
        lines << order;
        QVERIFY(mask->nxCachedDataSet()->first());
        QCOMPARE(mask->MainDataSource()->text(QStringLiteral("Benennung")), QStringLiteral("Teil 3"));
    }
    QCOMPARE(mask->nxCachedDataSet()->sqlLines(), lines);
    // Nothing but the one statement ever ran: the table is whole.
    QVERIFY(c->tableExists(QStringLiteral("Teile")));
    // The name is quoted by the dialect because PostgreSQL folds unquoted names to lower case and
    // would not find Teile.
    QCOMPARE(dbValue(*c, QStringLiteral("SELECT COUNT(*) FROM ") + c->dialect().quoteName(QStringLiteral("Teile"))).toInt(), 3);
    closeMask(mask);
}

void TestMaskOpen::tableThatDoesNotOpen()
{
    QFETCH(QString, engine);
    TestHome home;
    MaskFolders folders;
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c, 1));
    writeText(folders.databaseFolder + QStringLiteral("Teile.ini"), partsIni());
    // Settings exist for a table that does not, so no box about a missing file or index field can
    // mix with the one under test.
    writeText(folders.databaseFolder + QStringLiteral("Fehlt.ini"), partsIni());
    MaskWindowHost host(c.get(), folders.databaseFolder, folders.userFolder);
    ScriptedDialogs dialogs;
    QPointer<TfrmMaske> mask = buildMask(host, writePartsMask(folders.maskFolder));
    QVERIFY(mask);

    // One box, with the engine's reason, with and without a condition.
    const QString head = QStringLiteral("Achtung! Kann Fehlt nicht öffnen, Datenbank inkompatibel.\n");
    // With a condition the table could be tried a second time without it; even then the user must
    // see only one box. The list is cleared in each pass so that the count applies to that pass
    // alone.
    for (const QString &where : {QStringLiteral("Where ZKID = 1"), QString()}) {
        dialogs.clear();
        QVERIFY(!mask->Datenbankoeffnen(QStringLiteral("Fehlt"), where, QString()));
        const QStringList texts = dialogs.texts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.at(0).startsWith(head), qPrintable(texts.at(0)));
        // The reason after the fixed first line is worded differently by each engine, so the test
        // asks only that some text follows.
        QVERIFY(texts.at(0).size() > head.size());
        QCOMPARE(dialogs.calls().at(0).icon, zk::ui::Icon::Information);
    }
    // Unlike a refused right, a failed opening does not leave the earlier table on show: Teile was
    // open before and the data set is now closed.
    QVERIFY(!mask->nxCachedDataSet()->isOpen());
    QVERIFY(!mask->search().SQLActive);
    QVERIFY(!host.sqlButtonDown());
    QVERIFY(!host.busy.isBusy());
    closeMask(mask);
}

// --- table settings -----------------------------------------------------------------------------------------

void TestMaskOpen::tableSettings_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("ini"); // empty: no file; "%F%" the temporary folder
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("indexField");
    QTest::addColumn<QString>("cadPath"); // relative to the temporary folder; empty: none
    engineRows([](const QString &e) {
        // Two boxes are expected, in this order: first the unreadable file, then the index field
        // that is missing as a result. ZKID takes its place.
        QTest::addRow("%s: no file", qPrintable(e))
            << e << QString()
            << QStringList{QStringLiteral("Konnte die Datei \"%DB%Teile.ini\" nicht öffnen.\n"
                                          "Bitte überprüfen Sie in den Einstellungen den Datenbankpfad."),
                           QStringLiteral("Achtung! Es wurde kein Indexfeld definiert.")}
            << QStringLiteral("ZKID") << QString();
        QTest::addRow("%s: keys in another case", qPrintable(e))
            << e << QStringLiteral("[DATENBANK]\nindex=Benennung\n") << QStringList() << QStringLiteral("Benennung")
            << QString();
        // The name is given but the table has no such column, so there is one box and again the
        // fallback to ZKID.
        QTest::addRow("%s: unknown index field", qPrintable(e))
            << e << QStringLiteral("[DatenBank]\nIndex=Nummer\n")
            << QStringList{QStringLiteral("Achtung! Angegebener Indexfeld Nummer ist nicht in der Datenbank enthalten.")}
            << QStringLiteral("ZKID") << QString();
        // Neither of the two folder levels exists beforehand. The setting has no slash at its end,
        // while the folder the window reports does.
        QTest::addRow("%s: record folder created", qPrintable(e))
            << e << QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%F%/Ablage/Teile\n") << QStringList()
            << QStringLiteral("Artikelnummer") << QStringLiteral("/Ablage/Teile/");
        // Both keys are present, and the one that starts with the computer's name wins over the
        // general one.
        QTest::addRow("%s: folder of this computer", qPrintable(e))
            << e
            << QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%F%/Alle\n%C%-CadPath=%F%/Meiner\n")
            << QStringList() << QStringLiteral("Artikelnummer") << QStringLiteral("/Meiner/");
        // A plain file named datei stands where a folder would be needed, so nothing can be
        // created beneath it. The path is reported in the box but still kept as the window's
        // folder.
        QTest::addRow("%s: folder that cannot be made", qPrintable(e))
            << e << QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%F%/datei/unter\n")
            << QStringList{QStringLiteral("Achtung! Angegebener CADPfad %F%/datei/unter/ konnte nicht gefunden werden.")}
            << QStringLiteral("Artikelnummer") << QStringLiteral("/datei/unter/");
    });
}

void TestMaskOpen::tableSettings()
{
    QFETCH(QString, engine);
    QFETCH(QString, ini);
    QFETCH(QStringList, messages);
    QFETCH(QString, indexField);
    QFETCH(QString, cadPath);
    TestHome home;
    MaskFolders folders;
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c, 1));
    const QString root = folders.dir.path();
    writeText(root + QStringLiteral("/datei"), QStringLiteral("kein Ordner"));
    // Takes its text by value because replace() changes it in place. Settings and expected
    // messages both go through it, so the same paths appear on both sides: with a root of /tmp/x,
    // "%F%/Alle" becomes "/tmp/x/Alle".
    const auto fill = [&](QString s) {
        return s.replace(QLatin1String("%F%"), root)
            .replace(QLatin1String("%DB%"), folders.databaseFolder)
            .replace(QLatin1String("%C%"), GetComputerNameText());
    };
    // An empty text means that no file is written at all; an empty file would be a different case
    // from the one the row describes.
    if (!ini.isEmpty())
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"), fill(ini));
    MaskWindowHost host(c.get(), folders.databaseFolder, folders.userFolder);
    ScriptedDialogs dialogs;
    QPointer<TfrmMaske> mask = buildMask(host, writePartsMask(folders.maskFolder));
    QVERIFY(mask);
    // Building the window has already opened the table with these settings. Its boxes are dropped
    // so that only those of the explicit opening below are compared.
    dialogs.clear();

    QVERIFY(mask->Datenbankoeffnen(QStringLiteral("Teile"), QString(), QString()));
    QStringList expected;
    for (const QString &m : messages)
        expected << fill(m);
    QCOMPARE(dialogs.texts(), expected);
    QCOMPARE(mask->recordFiles().IndexFeld, indexField);
    QCOMPARE(mask->cadFolder(), cadPath.isEmpty() ? QString() : root + cadPath);
    // The row whose folder cannot be made also has a path, but it expects a message and is left
    // out here.
    if (!cadPath.isEmpty() && messages.isEmpty())
        QVERIFY(QFileInfo(root + cadPath).isDir());
    // Settings must be there even when no file could be read.
    QVERIFY(mask->tableSettings());
    closeMask(mask);
}

void TestMaskOpen::openRightRefused()
{
    QFETCH(QString, engine);
    TestHome home;
    MaskFolders folders;
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c, 2));
    QVERIFY(createParts(*c, 1, QStringLiteral("Lager")));
    writeText(folders.databaseFolder + QStringLiteral("Teile.ini"), partsIni());
    MaskWindowHost host(c.get(), folders.databaseFolder, folders.userFolder);
    ScriptedDialogs dialogs;
    QPointer<TfrmMaske> mask = buildMask(host, writePartsMask(folders.maskFolder));
    QVERIFY(mask);
    // Set only after the window is built, so that the first opening of Teile is not affected.
    host.refusedRights = {1};

    // Lager exists but has no settings file. Since exactly one box is expected, the right has to
    // be checked before the settings are read; otherwise the missing file would be reported too.
    QVERIFY(!mask->Datenbankoeffnen(QStringLiteral("Lager"), QString(), QString()));
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Sie haben für die Option keine Berechtigung. Kontaktieren Sie Ihren Systemadministrator!")});
    QCOMPARE(dialogs.calls().at(0).icon, zk::ui::Icon::Warning);
    // Nothing changed: the table shown before stays open.
    QCOMPARE(mask->tableName(), QStringLiteral("Teile"));
    QVERIFY(mask->nxCachedDataSet()->isOpen());
    QCOMPARE(mask->nxCachedDataSet()->table(), QStringLiteral("Teile"));
    closeMask(mask);
}

void TestMaskOpen::updateStatementsFollowTheSettings()
{
    QFETCH(QString, engine);
    TestHome home;
    MaskFolders folders;
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c, 2));
    writeText(folders.databaseFolder + QStringLiteral("Teile.ini"), partsIni());
    MaskWindowHost host(c.get(), folders.databaseFolder, folders.userFolder);
    ScriptedDialogs dialogs;
    QPointer<TfrmMaske> mask = buildMask(host, writePartsMask(folders.maskFolder));
    QVERIFY(mask);
    // The length with no [SQLUpdate] section, kept as the baseline for the check after the file is
    // rewritten.
    QCOMPARE(mask->BuiltnxSqlUpdateObject().modifyLines.size(), 3);

    // The held settings change at the next open only, and then the second
    // update writes Benennung into every record of the same Artikelnummer.
    writeText(folders.databaseFolder + QStringLiteral("Teile.ini"),
              partsIni(QStringLiteral("[SQLUpdate]\nFelder=Benennung\nIndex=Artikelnummer\n")));
    // The file on disk has changed, but without a new opening the statements are still built from
    // the settings read earlier.
    QCOMPARE(mask->BuiltnxSqlUpdateObject().modifyLines.size(), 3);
    QVERIFY(mask->Datenbankoeffnen(QStringLiteral("Teile"), QString(), QString()));
    const QStringList lines = mask->BuiltnxSqlUpdateObject().modifyLines;
    // The comparison is exact for a list entry, so the semicolon and the carriage return are part
    // of what is expected. On failure the lines are printed, joined by a bar.
    QVERIFY2(lines.contains(QStringLiteral("Where Artikelnummer = :old$Artikelnummer;\r")), qPrintable(lines.join(u'|')));
    // Gives both records the same Artikelnummer, so that an edit to one of them can reach the
    // other through the second update.
    QVERIFY(c->exec(QStringLiteral("UPDATE ") + c->dialect().quoteName(QStringLiteral("Teile")) + QStringLiteral(" SET ")
                    + c->dialect().quoteName(QStringLiteral("Artikelnummer")) + QStringLiteral(" = 'A-1'")));
    QVERIFY(mask->nxCachedDataSet()->first());
    QVERIFY(mask->MainDataSource()->edit());
    QVERIFY(mask->MainDataSource()->setText(QStringLiteral("Benennung"), QStringLiteral("Für beide")));
    QVERIFY(mask->MainDataSource()->post());
    // Only one record was edited, so a count of 1 would mean that the second update did not run or
    // matched too little. The text is bound as a parameter and needs no quoting in the statement.
    QCOMPARE(dbValue(*c, QStringLiteral("SELECT COUNT(*) FROM ") + c->dialect().quoteName(QStringLiteral("Teile"))
                             + QStringLiteral(" WHERE ") + c->dialect().quoteName(QStringLiteral("Benennung")) + QStringLiteral(" = ?"),
                     {QStringLiteral("Für beide")})
                 .toInt(),
             2);
    QCOMPARE(dialogs.texts(), QStringList());
    closeMask(mask);
}

// Supplies main() and runs the slots above. The moc output included after it is needed because a
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestMaskOpen)
#include "tst_maskopen.moc"
