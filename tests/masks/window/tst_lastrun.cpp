// The last run: the main window closes with three mask windows open and the
// next main window opens them again with their tables, searches, records and
// active tab; entries that cannot be restored end the restore cleanly. On
// SQLite and PostgreSQL.

#include "maskfixture.h"

#include "core/context/Busy.h"
#include "core/context/AppContext.h"
#include "core/mainwindow/Morrin.h"
#include "masks/wiring/LastRun.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"
#include "platform/db/Connection.h"
#include "platform/ini/IniFile.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testhome.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

using namespace zk::test;

namespace {

// A main window on the test database with the masks plugged in.
struct MainWindow
{
    // The main window must exist first, since its context names the user folder. That folder is
    // passed on instead of the one in `folders`, so the masks and the tests look for the last
    // run's file in the same place.
    MainWindow(zk::db::Connection &c, const MaskFolders &folders)
    {
        main = new TMorrin;
        masks = std::make_unique<MorrinMasks>(*main);
        plugMasks(*masks, &c, folders.databaseFolder, main->context().userFolder);
    }
    // The first show, as the program runs it from the message loop.
    void show()
    {
        main->show();
        // Handling one event can post others, so the queue is worked through three times before a
        // test looks at the masks.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Closing comes first, while the masks object still exists and can take part in it. Windows
    // that asked to be deleted later are then freed at once instead of waiting for an event loop.
    // `main` is a guarded pointer: if the close already freed the window it is null and the delete
    // does nothing. The masks object goes last, after this body.
    ~MainWindow()
    {
        if (main)
            main->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete main.data();
    }
    QPointer<TMorrin> main;
    std::unique_ptr<MorrinMasks> masks;
};

// The masks' tables and what they show: table, tab caption, WHERE line, key.
QStringList describe(MorrinMasks &masks)
{
    // A "-" stands for a search that is off and for a missing current record, so a lost search or
    // position changes the text. The record is named by its key, not its row, and the result is
    // plain strings that outlive the windows.
    QStringList out;
    for (TfrmMaske *m : masks.masks()) {
        const std::optional<qint64> key = m->nxCachedDataSet() ? m->nxCachedDataSet()->currentKey() : std::nullopt;
        out << QStringLiteral("%1|%2|%3|%4|%5")
                   .arg(m->tableName(), m->table().TabCaption, m->search().SQLActive ? m->queryLine(1) : QStringLiteral("-"),
                        m->queryLine(2), key ? QString::number(*key) : QStringLiteral("-"));
    }
    return out;
}

} // namespace

// The slots run once for each row of their data function, and each run makes its own folders,
// database and main window.
class TestLastRun : public QObject
{
    Q_OBJECT

private slots:

    void restoresWhatWasOpen_data() { addEngineRows(); }
    void restoresWhatWasOpen();
    void entriesThatCannotBeRestored_data();
    void entriesThatCannotBeRestored();
};

// The first main window lives in an inner block, so leaving that block closes it and writes the
// last run; a second one on the same connection then has to show the same masks.
void TestLastRun::restoresWhatWasOpen()
{
    QFETCH(QString, engine);
    TestHome home;
    MaskFolders folders;
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c, 5));
    QVERIFY(createParts(*c, 4, QStringLiteral("Lager")));
    QVERIFY(createParts(*c, 3, QStringLiteral("Kunden")));
    // The index field of each table comes from its ini file in the database folder. The mask files
    // are opened further down by lower-case names, such as teile.dbm for "Teile".
    for (const char *t : {"Teile", "Lager", "Kunden"}) {
        writeText(folders.databaseFolder + QLatin1String(t) + QStringLiteral(".ini"),
                  QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n"));
        writePartsMask(folders.maskFolder, QLatin1String(t));
    }
    // Made before either main window, so the check at the end covers messages of the close as well
    // as of the restore.
    ScriptedDialogs dialogs;
    QStringList before;
    QString userFolder;
    {
        MainWindow w(*c, folders);
        userFolder = w.main->context().userFolder;
        QVERIFY(w.masks->buildMask(folders.maskFolder + QStringLiteral("teile.dbm"), QStringLiteral("Blech")));
        TfrmMaske *teile = w.masks->activeMask();
        // The three masks differ on purpose: "Teile" has a condition and a sort order, "Lager" a
        // condition alone, "Kunden" its whole table without a search.
        QVERIFY(teile->runCondition(QStringLiteral("Where Menge > 1"), QStringLiteral("ORDER BY Benennung DESC")));
        teile->setSearchFields(QStringLiteral("Menge"));
        // Rows count from 0, so this is the third record found. A restore that stopped at the
        // first record would give another key.
        QVERIFY(teile->nxCachedDataSet()->setCurrentRow(2));

        QVERIFY(w.masks->buildMask(folders.maskFolder + QStringLiteral("lager.dbm"), QString()));
        TfrmMaske *lager = w.masks->activeMask();
        QVERIFY(lager->runCondition(QStringLiteral("Where Menge < 4")));
        QVERIFY(lager->nxCachedDataSet()->setCurrentRow(1));

        QVERIFY(w.masks->buildMask(folders.maskFolder + QStringLiteral("kunden.dbm"), QString()));
        TfrmMaske *kunden = w.masks->activeMask();
        QVERIFY(kunden->Datenbankoeffnen(QStringLiteral("Kunden"), QString(), QString()));
        QVERIFY(kunden->nxCachedDataSet()->setCurrentRow(1));

        // "Kunden" was opened last. Going back to "Lager" makes sure the active tab is restored
        // from the file and is not just the window built last.
        w.main->activateMask(lager);
        QCOMPARE(w.masks->activeMask(), lager);
        before = describe(*w.masks);
        QCOMPARE(before.size(), 3);
        QVERIFY(!w.main->context().busy.isBusy());
    }
    // Count is the number of the last entry, not how many there are: three masks are the entries 0
    // to 2. The default of -1 makes a missing file or key fail here.
    QCOMPARE(zk::ini::IniFile(LastRun::fileName(userFolder)).readInteger(QStringLiteral("LastOpen"), QStringLiteral("Count"), -1), 2);

    MainWindow again(*c, folders);
    again.show();
    // The lists are compared in order, so the tabs must also come back in their old sequence.
    QCOMPARE(describe(*again.masks), before);
    QCOMPARE(again.masks->activeMask()->tableName(), QStringLiteral("Lager"));
    // The search fields are not part of the described text and need a check of their own.
    QCOMPARE(again.masks->masks().at(0)->search().SQLFelder, QStringLiteral("Menge"));
    QVERIFY(again.masks->masks().at(0)->search().SQLActive);
    QVERIFY(!again.masks->masks().at(2)->search().SQLActive);
    // the active tab's search shows on the main window
    QVERIFY(again.masks->sqlButtonDown());
    QCOMPARE(again.main->dxBarSQL_List->currentText(), QStringLiteral("Where Menge < 4"));
    QVERIFY(!again.main->context().busy.isBusy());
    QCOMPARE(dialogs.texts(), QStringList());
}

// The mask folder is a temporary one and not known yet, so the rows write %M% and the test puts
// the folder in.
void TestLastRun::entriesThatCannotBeRestored_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("entries"); // the section's lines; %M% the mask folder
    QTest::addColumn<QStringList>("tables");
    QTest::addColumn<QStringList>("messages");
    engineRows([](const QString &e) {
        // Entry 2 is good, yet one table is expected: the missing file of entry 1 stops the
        // restore instead of being passed over.
        QTest::addRow("%s: missing mask file ends the restore", qPrintable(e))
            << e
            << QStringLiteral("Count=2\nCountSet=1\nMaske-0=%M%teile.dbm\nMaskeDB-0=Teile\n"
                              "Maske-1=%M%fehlt.dbm\nMaskeDB-1=Teile\nMaske-2=%M%teile.dbm\nMaskeDB-2=Teile\n")
            << QStringList{QStringLiteral("Teile")} << QStringList{QStringLiteral("Maske %M%fehlt.dbm nicht gefunden!")};
        // The counterpart of the row above: entry 1 has no mask file at all, so it is stepped over
        // without a message and entry 2 still opens, giving "Teile" twice.
        QTest::addRow("%s: entry without mask file skipped", qPrintable(e))
            << e << QStringLiteral("Count=2\nCountSet=1\nMaske-0=%M%teile.dbm\nMaske-2=%M%teile.dbm\nMaskeSQLON-2=1\n"
                                   "MaskeSQL-2=Where Menge = 2\n")
            << QStringList{QStringLiteral("Teile"), QStringLiteral("Teile")} << QStringList();
        // The column does not exist, so the search fails, but the mask stays open and nothing is
        // shown. The record count at the end of the test would reveal a second statement that had
        // run.
        QTest::addRow("%s: stored condition that fails", qPrintable(e))
            << e << QStringLiteral("Count=0\nCountSet=0\nMaske-0=%M%teile.dbm\nMaskeDB-0=Teile\nMaskeSQLOn-0=1\n"
                                   "MaskeSQL-0=Where Nichtda = 1; DROP TABLE Teile\n")
            << QStringList{QStringLiteral("Teile")} << QStringList();
        // A stored search is text from a file: held to the table's own columns.
        QTest::addRow("%s: stored condition reading another table", qPrintable(e))
            << e << QStringLiteral("Count=0\nCountSet=0\nMaske-0=%M%teile.dbm\nMaskeDB-0=Teile\nMaskeSQLOn-0=1\n"
                                   "MaskeSQL-0=Where ZKID IN (SELECT ZKID FROM Teile WHERE Menge > 1)\n")
            << QStringList{QStringLiteral("Teile")} << QStringList();
        QTest::addRow("%s: search on but empty", qPrintable(e))
            << e << QStringLiteral("Count=0\nMaske-0=%M%teile.dbm\nMaskeSQLOn-0=1\nMaskeSQL-0=\n")
            << QStringList{QStringLiteral("Teile")} << QStringList();
    });
}

void TestLastRun::entriesThatCannotBeRestored()
{
    QFETCH(QString, engine);
    QFETCH(QString, entries);
    QFETCH(QStringList, tables);
    QFETCH(QStringList, messages);
    TestHome home;
    MaskFolders folders;
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c, 3));
    writeText(folders.databaseFolder + QStringLiteral("Teile.ini"), QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n"));
    writePartsMask(folders.maskFolder);
    ScriptedDialogs dialogs;
    MainWindow w(*c, folders);
    // The file's path comes from the main window's context, so the window is made first; the text
    // must be in place before show(), which starts the restore.
    writeText(LastRun::fileName(w.main->context().userFolder), QStringLiteral("[LastOpen]\n") + QString(entries).replace(QLatin1String("%M%"), folders.maskFolder));

    w.show();
    QStringList shown;
    for (TfrmMaske *m : w.masks->masks())
        shown << m->tableName();
    QCOMPARE(shown, tables);
    QStringList expected;
    for (const QString &m : messages)
        expected << QString(m).replace(QLatin1String("%M%"), folders.maskFolder);
    QCOMPARE(dialogs.texts(), expected);
    QVERIFY(!w.main->context().busy.isBusy());
    for (TfrmMaske *m : w.masks->masks()) {
        // Nothing but the one statement ran: the table is whole; a condition in
        // effect is the one shown.
        QVERIFY(m->nxCachedDataSet()->isOpen());
        // With the search on but its text empty, or its condition refused, both sides must be
        // false; the button may not claim a search that the records do not follow.
        QCOMPARE(m->search().SQLActive, m->nxCachedDataSet()->records().whereLine() != QString());
        QVERIFY(!m->nxCachedDataSet()->records().whereLine().contains(QLatin1String("SELECT")));
    }
    // The three records made at the start are still there, counted by a statement of its own and
    // not by the mask.
    QCOMPARE(dbValue(*c, QStringLiteral("SELECT COUNT(*) FROM ") + c->dialect().quoteName(QStringLiteral("Teile"))).toInt(), 3);
}

// The tests need widgets, hence an application object from this macro. The moc file is included
// below because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestLastRun)
#include "tst_lastrun.moc"
