// The table settings file: its place whatever the case of its name, every key
// the mask window's core reads with its default, and the copy held in memory.
#include "masks/definition/TableIni.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zk::masks;

namespace {

// WriteOnly truncates, so a second call replaces the old content. The file closes on return, which
// flushes the bytes before a test reads them.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// The slots share no members, and those that need files make their own temporary folder, so they
// can run singly or in any order. Each _data slot supplies the rows for the slot of the same name.
class TestTableIni : public QObject
{
    Q_OBJECT
private slots:
    void keysAndDefaults_data();
    void keysAndDefaults();
    void rounding_data();
    void rounding();
    void pathWhateverCase_data();
    void pathWhateverCase();
    void heldCopyIgnoresLaterChanges();
    void messages();
};

// Each row must stream its values in the order and with the exact types of the columns declared
// here. A new column therefore needs a value both in the full row and in the defaults lambda.
void TestTableIni::keysAndDefaults_data()
{
    QTest::addColumn<QString>("fixture"); // empty: no file at all
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("cadPathHere");   // computer WS-07
    QTest::addColumn<QString>("cadPathOther");  // any other computer
    QTest::addColumn<QStringList>("counterFields"); // name|suffix
    QTest::addColumn<bool>("flip");
    QTest::addColumn<QStringList>("sqlUpdateFields");
    QTest::addColumn<QString>("sqlUpdateIndex");
    QTest::addColumn<QString>("multiPathStahl");
    QTest::addColumn<QString>("multiPathAlu");
    QTest::addColumn<QString>("pageOnInsert1");
    QTest::addColumn<QString>("pageOnInsert2");
    QTest::addColumn<QStringList>("batch");
    QTest::addColumn<bool>("word");

    // The empty value after the steel path is the result for a material that has no path of its
    // own. "Zeichnungs nummer|" stands for a counter field with an empty suffix, and its inner
    // space must survive the reading.
    QTest::newRow("full, keys in any case")
        << QStringLiteral("full.ini") << true << QStringLiteral("Artikelnummer") << QStringLiteral("D:\\Lokal\\Teile\\")
        << QStringLiteral("%DBPFAD%Teile\\")
        << QStringList{QStringLiteral("Artikelnummer|-A"), QStringLiteral("Zeichnungs nummer|"), QStringLiteral("Kurzname|")}
        << true << QStringList{QStringLiteral("Benennung"), QStringLiteral("Werkstoff")} << QStringLiteral("Zeichnungsnummer")
        << QStringLiteral("\\\\server\\cad\\stahl\\") << QString() << QStringLiteral("Technik") << QStringLiteral("Kaufmann")
        << QStringList{QStringLiteral("PDF drucken"), QStringLiteral("DXF export")} << true;
    // An empty file and a missing one must give the same settings and differ only in the found
    // flag. Among these columns ZKID, the key field for SQL updates, is the only default that is
    // not empty or false.
    const auto defaults = [](const char *name, const QString &fixture, bool found) {
        QTest::newRow(name) << fixture << found << QString() << QString() << QString() << QStringList() << false
                            << QStringList() << QStringLiteral("ZKID") << QString() << QString() << QString() << QString()
                            << QStringList() << false;
    };
    // "<empty>" is a marker and not a file name: the test creates a file of zero bytes for it.
    defaults("empty file: defaults", QStringLiteral("<empty>"), true);
    defaults("missing file: defaults", QString(), false);
}

void TestTableIni::keysAndDefaults()
{
    QFETCH(QString, fixture);
    QFETCH(bool, found);
    QTemporaryDir dir;
    // Nothing creates this file unless the marker asks for it, so an empty fixture leaves the path
    // pointing at a missing file.
    QString path = QDir(dir.path()).filePath(QStringLiteral("Teile.ini"));
    if (fixture == QLatin1String("<empty>"))
        QVERIFY(writeFile(path, QByteArray()));
    else if (!fixture.isEmpty())
        path = QStringLiteral(ZALKOR_TEST_DATA "/") + fixture;
    // Starting from the opposite value proves that loadTableIni sets the flag itself in both
    // cases.
    bool wasFound = !found;
    const std::unique_ptr<zk::ini::IniFile> ini = loadTableIni(path, &wasFound);
    // A missing file must still give an object, since the defaults are read through it.
    QVERIFY(ini);
    QCOMPARE(wasFound, found);
    const TableSettings t(*ini);

    QTEST(t.index(), "index");
    // The fixture names the computer WS-07, so asking in lower case checks that case does not
    // matter. WS-08 has no entry of its own and must get the general path.
    QTEST(t.cadPath(QStringLiteral("ws-07")), "cadPathHere");
    QTEST(t.cadPath(QStringLiteral("WS-08")), "cadPathOther");
    // Each counter field is flattened to "name|suffix" so that the whole list can be compared with
    // one column.
    QStringList counters;
    for (const CounterField &f : t.counterFields())
        counters << f.name + QLatin1Char('|') + f.suffix;
    QTEST(counters, "counterFields");
    QTEST(t.flipOrder(), "flip");
    const zk::db::SqlUpdateConfig update = t.sqlUpdate();
    QTEST(update.fields, "sqlUpdateFields");
    QTEST(update.keyField, "sqlUpdateIndex");
    QTEST(t.multiPathFor(QStringLiteral("s235jr")), "multiPathStahl");
    QTEST(t.multiPathFor(QStringLiteral("AlMg3")), "multiPathAlu");
    // QString compares null and empty as equal, so the comparison above would accept an empty
    // text. This line insists on a null one.
    QVERIFY(t.multiPathFor(QStringLiteral("AlMg3")).isNull());
    QTEST(t.insertPage(1), "pageOnInsert1");
    QTEST(t.insertPage(2), "pageOnInsert2");
    QTEST(t.batchEntries(), "batch");
    QTEST(t.hasWord(), "word");

    // Only the real fixture passes both conditions: the missing file has found false, and the
    // marker starts with "<".
    if (found && !fixture.startsWith(QLatin1Char('<'))) {
        QCOMPARE(t.erwIndex(), QStringLiteral("Teileart"));
        QCOMPARE(t.extendedIndexPattern(QStringLiteral("BLECH")), QStringLiteral("<Artikelnummer>_<Dicke>"));
        QCOMPARE(t.extendedEmailField(QStringLiteral("Blech")), QStringLiteral("Vertrieb"));
        QCOMPARE(t.emailField(), QStringLiteral("Email"));
        QCOMPARE(t.focusField(), QStringLiteral("Benennung"));
        QCOMPARE(t.counterFile(), QStringLiteral("Zaehler.ini"));
        QCOMPARE(t.barcode(), QStringLiteral("Artikelnummer"));
        QVERIFY(t.hasMultiPath());
        QCOMPARE(t.multiPathField(), QStringLiteral("Werkstoff"));
        QVERIFY(t.hasOnCalc());
        // QCOMPARE leaves the function on failure, so first() is not reached with an empty list.
        QCOMPARE(t.formulas().size(), 1);
        QCOMPARE(t.formulas().first().first, QStringLiteral("Gewicht"));
        QCOMPARE(t.autoFill().size(), 2);
        QCOMPARE(t.change().value(0).second, QStringLiteral("%NOW"));
        QCOMPARE(t.carriedFields(), (QStringList{QStringLiteral("Kunde"), QStringLiteral("Werkstoff")}));
        QCOMPARE(t.lookUpFile(QStringLiteral("KUNDE")), QStringLiteral("kunden.ini"));
    } else {
        QVERIFY(!t.hasMultiPath());
        QVERIFY(!t.hasOnCalc());
        // -1 means that no rounding is set, which keeps it apart from 0 digits.
        QCOMPARE(t.roundDigits(), -1);
        QVERIFY(t.formulas().isEmpty());
        QVERIFY(t.counterFile().isEmpty());
    }
}

void TestTableIni::rounding_data()
{
    QTest::addColumn<QByteArray>("onCalc");
    QTest::addColumn<int>("digits");
    QTest::newRow("Round alone") << QByteArray("Round=1\n") << 1;
    QTest::newRow("Runden alone") << QByteArray("Runden=4\n") << 4;
    // Round wins although Runden stands first in the file, and its 0 counts as a real value: the
    // result is 0, neither 4 nor -1.
    QTest::newRow("Round wins over Runden") << QByteArray("Runden=4\nRound=0\n") << 0;
    QTest::newRow("neither: shortest form") << QByteArray("Gewicht=<A>*2\n") << -1;
}

void TestTableIni::rounding()
{
    QFETCH(QByteArray, onCalc);
    zk::ini::IniFile ini;
    // The settings are parsed from memory without a file. The section name is in mixed case, so
    // its lookup must not depend on case either.
    ini.loadFromBytes(QByteArray("[onCALC]\n") + onCalc);
    QTEST(TableSettings(ini).roundDigits(), "digits");
}

void TestTableIni::pathWhateverCase_data()
{
    QTest::addColumn<QString>("onDisk");
    QTest::newRow("as the open writes it") << QStringLiteral("Teile.ini");
    QTest::newRow("as the first show writes it") << QStringLiteral("Teile.INI");
    QTest::newRow("all upper case") << QStringLiteral("TEILE.INI");
    QTest::newRow("no file") << QString();
}

// Where the file system tells case apart, the path must carry the spelling found on disk, or the
// load that follows would miss the file. With no file, the name falls back to "Teile.ini".
void TestTableIni::pathWhateverCase()
{
    QFETCH(QString, onDisk);
    QTemporaryDir dir;
    if (!onDisk.isEmpty())
        QVERIFY(writeFile(QDir(dir.path()).filePath(onDisk), "[DatenBank]\nIndex=Artikelnummer\n"));
    const QString path = tableIniPath(dir.path() + QLatin1Char('/'), QStringLiteral("Teile"));
    if (onDisk.isEmpty()) {
        QCOMPARE(path, QDir(dir.path()).filePath(QStringLiteral("Teile.ini")));
        // Set to true beforehand, so only a real report of the missing file can make the check
        // below pass.
        bool found = true;
        QVERIFY(loadTableIni(path, &found));
        QVERIFY(!found);
        QVERIFY(!QFile::exists(path)); // the program never writes the file
    } else {
        QCOMPARE(path, QDir(dir.path()).filePath(onDisk));
        const auto ini = loadTableIni(path);
        QCOMPARE(TableSettings(*ini).index(), QStringLiteral("Artikelnummer"));
    }
}

void TestTableIni::heldCopyIgnoresLaterChanges()
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("Teile.ini"));
    QVERIFY(writeFile(path, "[DatenBank]\nIndex=Artikelnummer\n"));
    const auto ini = loadTableIni(path);
    QVERIFY(writeFile(path, "[DatenBank]\nIndex=Zeichnungsnummer\n"));
    // The object loaded before the overwrite must still give the old index field.
    QCOMPARE(TableSettings(*ini).index(), QStringLiteral("Artikelnummer"));
    // A new load sees the new value. Without this check the line above would also pass if the
    // second write had changed nothing.
    QCOMPARE(TableSettings(*loadTableIni(path)).index(), QStringLiteral("Zeichnungsnummer"));
}

// The texts are compared whole, including quotes and line break, so a change of wording has to be
// made here as well.
void TestTableIni::messages()
{
    QCOMPARE(missingTableIniText(QStringLiteral("/db/Teile.ini")),
             QString::fromUtf8("Konnte die Datei \"/db/Teile.ini\" nicht öffnen.\n"
                               "Bitte überprüfen Sie in den Einstellungen den Datenbankpfad."));
    QCOMPARE(noIndexFieldText(), QStringLiteral("Achtung! Es wurde kein Indexfeld definiert."));
    QCOMPARE(unknownIndexFieldText(QStringLiteral("Nummer")),
             QStringLiteral("Achtung! Angegebener Indexfeld Nummer ist nicht in der Datenbank enthalten."));
    QCOMPARE(cadPathNotFoundText(QStringLiteral("/cad/teile/")),
             QStringLiteral("Achtung! Angegebener CADPfad /cad/teile/ konnte nicht gefunden werden."));
}

// Runs with a QCoreApplication, so these tests need no display. The moc file has to be included
// below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestTableIni)
#include "tst_tableini.moc"
