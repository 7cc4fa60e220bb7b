// The per-user settings file: found whatever the case of its name, the mask
// window's keys with their defaults, table keys without regard to case, and
// nothing written outside the user folder.
#include "masks/definition/UserMaskIni.h"
#include "platform/ini/IniFile.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace zk::masks;

// Each test slot creates its own TestHome and works in the Zalkor folder below its data folder.
// Every user file therefore starts out either missing or as the test wrote it.
class TestUserMaskIni : public QObject
{
    Q_OBJECT
private slots:
    void foundWhateverCase_data();
    void foundWhateverCase();
    void maskKeys();
    void unsafeUserName_data();
    void unsafeUserName();
};

// An existing file keeps its spelling, whatever it is; only a new one gets the form "Anna.Ini".
void TestUserMaskIni::foundWhateverCase_data()
{
    QTest::addColumn<QString>("onDisk"); // empty: no file yet
    QTest::addColumn<QString>("expected");
    QTest::newRow(".Ini") << QStringLiteral("Anna.Ini") << QStringLiteral("Anna.Ini");
    QTest::newRow(".ini") << QStringLiteral("Anna.ini") << QStringLiteral("Anna.ini");
    QTest::newRow(".INI and the name in upper case") << QStringLiteral("ANNA.INI") << QStringLiteral("ANNA.INI");
    QTest::newRow("new file") << QString() << QStringLiteral("Anna.Ini");
}

void TestUserMaskIni::foundWhateverCase()
{
    QFETCH(QString, onDisk);
    QFETCH(QString, expected);
    zk::test::TestHome home;
    // The trailing slash matters, because the expected path is formed by joining folder and file
    // name directly.
    const QString folder = home.dataHome() + QStringLiteral("/Zalkor/");
    QVERIFY(QDir().mkpath(folder));
    if (!onDisk.isEmpty()) {
        // The file object ends with this block, so its content is flushed to disk before
        // UserMaskIni looks for it.
        QFile f(folder + onDisk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[LastRec]\nTeile=42\n");
    }
    UserMaskIni ini(folder, QStringLiteral("Anna"));
    QCOMPARE(ini.path(), folder + expected);
    // 42 shows that the existing file was really read; without a file the default 0 comes back.
    QCOMPARE(ini.lastRec(QStringLiteral("Teile")), onDisk.isEmpty() ? 0 : 42);
    QVERIFY(ini.setLastRec(QStringLiteral("Auftraege"), 7));
    // The file that was there is the one written: no second file beside it.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{expected});
    // A second object has to read the value from disk, so this proves that setLastRec saved it.
    QCOMPARE(UserMaskIni(folder, QStringLiteral("Anna")).lastRec(QStringLiteral("Auftraege")), 7);
}

// Checks the defaults before any write, then writes the keys, reads them back through a second
// object, and finally looks at the raw entries in the file.
void TestUserMaskIni::maskKeys()
{
    zk::test::TestHome home;
    const QString folder = home.dataHome() + QStringLiteral("/Zalkor/");
    QVERIFY(QDir().mkpath(folder));
    UserMaskIni ini(folder, QStringLiteral("Bert"));

    // A table opened for the first time: the defaults.
    QCOMPARE(ini.lastRec(QStringLiteral("Teile")), 0);
    // The caller passes the default: with no entry stored, the given 145 comes back unchanged.
    QCOMPARE(ini.treeListWidth(QStringLiteral("Teile"), 145), 145);
    QCOMPARE(ini.lastReport(QStringLiteral("Teile"), QStringLiteral("/r/held.fr3")), QStringLiteral("/r/held.fr3"));
    QVERIFY(!ini.findPanel(QStringLiteral("Teile")));
    QVERIFY(!ini.search(QStringLiteral("Teile")).on);
    QCOMPARE(ini.geoViewerBackground(QStringLiteral("clWhite")), QStringLiteral("clWhite"));

    QVERIFY(ini.setLastRec(QStringLiteral("Teile"), 4711));
    QVERIFY(ini.setTreeListH(QStringLiteral("Teile"), 300));
    // The 0 is stored on purpose: the read below must raise it to 1 and not fall back to the
    // caller's 145, because an entry exists.
    QVERIFY(ini.setTreeListWidth(QStringLiteral("Teile"), 0));
    QVERIFY(ini.setLastReport(QStringLiteral("Teile"), QStringLiteral("/r/liste.fr3")));
    QVERIFY(ini.setFindPanel(QStringLiteral("Teile"), true));
    // The order is set before the search so that the later check can show that setSearch does not
    // clear it.
    QVERIFY(ini.setOrder(QStringLiteral("Teile"), QStringLiteral("ORDER BY Benennung")));
    QVERIFY(ini.setSearch(QStringLiteral("Teile"), QStringLiteral("Benennung;"),
                          QStringLiteral("Where (Benennung LIKE 'Wink%')")));
    QVERIFY(ini.setMaskFile(QStringLiteral("Teile"), QStringLiteral("/masken/teile.dbm")));
    QVERIFY(ini.setGeoViewerBackground(QStringLiteral("16777215")));

    // Read back through a fresh object, table names in another case.
    const UserMaskIni again(folder, QStringLiteral("Bert"));
    QCOMPARE(again.lastRec(QStringLiteral("TEILE")), 4711);
    QCOMPARE(again.treeListWidth(QStringLiteral("teile"), 145), 1); // at least 1
    QCOMPARE(again.lastReport(QStringLiteral("Teile"), QString()), QStringLiteral("/r/liste.fr3"));
    QVERIFY(again.findPanel(QStringLiteral("Teile")));
    const UserMaskIni::Search s = again.search(QStringLiteral("Teile"));
    // No call above switches the search on by itself; setSearch has to do that along with storing
    // fields and condition.
    QVERIFY(s.on);
    QCOMPARE(s.fields, QStringLiteral("Benennung;"));
    QCOMPARE(s.where, QStringLiteral("Where (Benennung LIKE 'Wink%')"));
    QCOMPARE(s.order, QStringLiteral("ORDER BY Benennung")); // the search left it
    QCOMPARE(again.maskFile(QStringLiteral("Teile")), QStringLiteral("/masken/teile.dbm"));
    QCOMPARE(again.geoViewerBackground(QString()), QStringLiteral("16777215"));

    // The sections and keys as other programs see them.
    const zk::ini::IniFile file(again.path());
    // These reads bypass UserMaskIni, so they pin the section and key names. A rename made in both
    // its getters and setters would pass the checks above but fail here.
    QCOMPARE(file.readString(QStringLiteral("LastRec"), QStringLiteral("Teile")), QStringLiteral("4711"));
    QCOMPARE(file.readString(QStringLiteral("TreeList-H"), QStringLiteral("Teile")), QStringLiteral("300"));
    QCOMPARE(file.readString(QStringLiteral("Teile_Report"), QStringLiteral("LastReport")), QStringLiteral("/r/liste.fr3"));
    QCOMPARE(file.readString(QStringLiteral("Teile_DBSQL"), QStringLiteral("FindPanel")), QStringLiteral("1"));
    QCOMPARE(file.readString(QStringLiteral("Teile_DBSQL"), QStringLiteral("SQLOn")), QStringLiteral("1"));
    QCOMPARE(file.readString(QStringLiteral("Maske"), QStringLiteral("Teile")), QStringLiteral("/masken/teile.dbm"));
    QCOMPARE(file.readString(QStringLiteral("GeoViewer"), QStringLiteral("HinterGrundFarbe")), QStringLiteral("16777215"));
    // A dialog's own section beside them.
    QVERIFY(ini.writeString(QStringLiteral("PDFPrint"), QStringLiteral("Drucker"), QStringLiteral("PDF")));
    // The object again was created before this write, so it must see what another object saved
    // later. Section and key are also asked for in lower case.
    QCOMPARE(again.readString(QStringLiteral("pdfprint"), QStringLiteral("drucker")), QStringLiteral("PDF"));
    // The added section must leave the entries written earlier in place.
    QCOMPARE(again.lastRec(QStringLiteral("Teile")), 4711);
}

// Each name holds a path separator. Joined to the folder, "../Bert" would lead out of Zalkor into
// the data folder above it. The backslash form must be refused too, even where the system treats
// that character as an ordinary part of a name.
void TestUserMaskIni::unsafeUserName_data()
{
    QTest::addColumn<QString>("user");
    QTest::newRow("parent folder") << QStringLiteral("../Bert");
    QTest::newRow("absolute") << QStringLiteral("/tmp/x");
    QTest::newRow("backslash") << QStringLiteral("..\\Bert");
}

// A refused name leaves an object without a path: writes report false, reads give the default, and
// no file appears.
void TestUserMaskIni::unsafeUserName()
{
    QFETCH(QString, user);
    zk::test::TestHome home;
    const QString folder = home.dataHome() + QStringLiteral("/Zalkor/");
    QVERIFY(QDir().mkpath(folder));
    UserMaskIni ini(folder, user);
    QVERIFY(ini.path().isEmpty());
    QVERIFY(!ini.setLastRec(QStringLiteral("Teile"), 1));
    QCOMPARE(ini.lastRec(QStringLiteral("Teile")), 0);
    // This is the folder where "../Bert" would have put its file. QDir::Files leaves out
    // directories, so the Zalkor folder itself does not disturb the comparison.
    QCOMPARE(QDir(home.dataHome()).entryList(QDir::Files), QStringList());
    // A name with a backslash could have become a plain file in here, so this folder is checked as
    // well.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
}

QTEST_GUILESS_MAIN(TestUserMaskIni)
#include "tst_usermaskini.moc"
