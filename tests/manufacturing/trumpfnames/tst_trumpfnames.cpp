// The TRUMPF material names: the material-thickness designation over
// thickness texts typed either way, and the map file's replacements (case,
// order, part of a name, a file in Windows-1252, no file).

#include "manufacturing/trumpfnames/TrumpfNames.h"
#include "tests/support/testfiles.h"

#include <QTemporaryDir>
#include <QTest>

using zk::trumpf::MapTrumpfMaterial;
using zk::trumpf::MaterialThicknessText;

class TstTrumpfNames : public QObject
{
    Q_OBJECT
private slots:
    void thickness_data();
    void thickness();
    void thicknessNotANumber();
    void map_data();
    void map();
    void mapWithoutFile();
};

// The expected text is the material, a dash and the thickness times ten: 1,5 gives 15. A thickness
// below one gets a zero in front, so 0.8 gives 08 and 0,05 gives 00.5.
void TstTrumpfNames::thickness_data()
{
    QTest::addColumn<QString>("material");
    QTest::addColumn<QString>("thickness");
    QTest::addColumn<QString>("expected");
    QTest::newRow("comma") << "DC01" << "1,5" << "DC01-15";
    QTest::newRow("point below one") << "DC01" << "0.8" << "DC01-08";
    QTest::newRow("half tenth") << "DC01" << "2,25" << "DC01-22.5";
    QTest::newRow("whole") << "DC01" << "10" << "DC01-100";
    // 1.13 * 10 is 11.299999999999999 in binary: 15 digits write it as 11.3.
    QTest::newRow("15 significant digits") << "DC01" << "1,13" << "DC01-11.3";
    QTest::newRow("small") << "AL" << "0,05" << "AL-00.5";
    QTest::newRow("slash removed") << "X5CrNi18/10" << "1" << "X5CrNi1810-10";
    // A comma in the material becomes a point, while the thickness accepts either sign as decimal
    // separator.
    QTest::newRow("comma in material") << "St 1,2" << "3" << "St 1.2-30";
    QTest::newRow("blanks around") << "DC01" << " 1,5 " << "DC01-15";
    QTest::newRow("empty thickness") << "DC01" << "" << "DC01-";
}

void TstTrumpfNames::thickness()
{
    QFETCH(QString, material);
    QFETCH(QString, thickness);
    QFETCH(QString, expected);
    const auto result = MaterialThicknessText(material, thickness);
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(result.text, expected);
}

// A failed conversion gives an error and no text, so a caller cannot go on with half a
// designation.
void TstTrumpfNames::thicknessNotANumber()
{
    for (const QString &bad : {QStringLiteral("abc"), QStringLiteral("1,5mm"), QStringLiteral("1.2.3")}) {
        const auto result = MaterialThicknessText(QStringLiteral("DC01"), bad);
        QVERIFY2(!result.ok(), qPrintable(bad));
        QVERIFY(result.text.isEmpty());
        // The message quotes the input after its points were turned into commas: "1.2.3" appears
        // as "1,2,3". The copy is needed because replace() changes the string it is called on.
        QVERIFY2(result.error.contains(QString(bad).replace(QLatin1Char('.'), QLatin1Char(','))),
                 qPrintable(result.error));
    }
}

// Each row is a whole map file, a text and the text after the replacements. The entries are
// applied one after the other in file order.
void TstTrumpfNames::map_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QByteArray dc01 = "[Global]\r\nDC01=1.0330\r\n";
    QTest::newRow("designation") << dc01 << "DC01-15" << "1.0330-15";
    QTest::newRow("case ignored") << dc01 << "dc01-15" << "1.0330-15";
    QTest::newRow("no match") << dc01 << "S235-20" << "S235-20";
    QTest::newRow("every occurrence") << dc01 << "DC01/dc01" << "1.0330/1.0330";
    // The match is on part of a name: files rely on "S235" covering "S235JR".
    QTest::newRow("part of a name") << QByteArray("[Global]\nS235=1.0038\n") << "S235JR-30" << "1.0038JR-30";
    // DC01 first becomes ST12, and the next entry turns that into 1.0330. With the two lines
    // swapped, as in the row after this, the result stops at ST12: there is no second pass over
    // the file.
    QTest::newRow("later entry acts on earlier result")
        << QByteArray("[Global]\nDC01=ST12\nST12=1.0330\n") << "DC01-10" << "1.0330-10";
    QTest::newRow("earlier entry does not see later result")
        << QByteArray("[Global]\nST12=1.0330\nDC01=ST12\n") << "DC01-10" << "ST12-10";
    // The section name is matched without regard to case, so [global] counts, while the entry
    // under [Local] leaves DC01 alone.
    QTest::newRow("other section ignored")
        << QByteArray("[Local]\nDC01=X\n[global]\nAL=AlMg3\n") << "DC01 AL" << "DC01 AlMg3";
    // The byte E4 is "ä" in Windows-1252 and would be invalid as UTF-8 here. The expected value
    // spells the same letter in UTF-8.
    QTest::newRow("Windows-1252 value") << QByteArray("[Global]\nEdelstahl=Edelst\xe4hl 1.4301\n")
                                        << "EDELSTAHL-10" << QString::fromUtf8("Edelst\xc3\xa4hl 1.4301-10");
}

void TstTrumpfNames::map()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    // The name as an administrator on Windows may have written it.
    zk::test::writeFile(dir.filePath(QStringLiteral("trumpfmaterial.DAT")), file);
    // The folder is accepted with and without a closing slash. On a file system that respects
    // case, finding the file also needs a search that ignores it.
    QCOMPARE(MapTrumpfMaterial(text, dir.path()), expected);
    QCOMPARE(MapTrumpfMaterial(text, dir.path() + QLatin1Char('/')), expected);
}

// Without a map file the text comes back unchanged. The second call passes no folder at all and
// has to behave the same.
void TstTrumpfNames::mapWithoutFile()
{
    QTemporaryDir dir;
    QCOMPARE(MapTrumpfMaterial(QStringLiteral("DC01-15"), dir.path()), QStringLiteral("DC01-15"));
    QCOMPARE(MapTrumpfMaterial(QStringLiteral("DC01-15"), QString()), QStringLiteral("DC01-15"));
}

QTEST_GUILESS_MAIN(TstTrumpfNames)
#include "tst_trumpfnames.moc"
