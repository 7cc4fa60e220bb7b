// The WiCAM files read (material list in its three layouts, machine folders,
// sheet pool in its three layouts) and the blocks written into the loops,
// byte for byte where WiCAM reads them.

#include "manufacturing/camexport/LoopValue.h"
#include "manufacturing/wicam/WicamFiles.h"
#include "manufacturing/wicam/WicamLoop.h"
#include "platform/text/TextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zk::wicam;

namespace {

// The parent folders are created first because the tests write into paths such as
// machine_0007/config that do not exist yet. A failing QVERIFY leaves only this helper: the test
// is marked as failed, but its caller runs on.
void writeLines(const QString &path, const QStringList &lines)
{
    QDir().mkpath(QFileInfo(path).path());
    QVERIFY(zk::text::writeTextLines(path, lines));
}

// A file that cannot be opened gives an empty array, so the problem shows up in partBlocks as a
// difference from the written block.
QByteArray golden(const char *name)
{
    QFile f(QStringLiteral(ZALKOR_TEST_DATA "/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The lines go through a real file, so encoding and line ends take part in the comparison. The
// file object is declared after the folder and is therefore closed before the folder is removed.
QByteArray bytesOf(const QStringList &lines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out"));
    if (!zk::text::writeTextLines(path, lines))
        return {};
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class tst_WicamFiles : public QObject
{
    Q_OBJECT
private slots:
    void materialLayouts_data();
    void materialLayouts();
    void machineFolders();
    void sheetPoolLayouts_data();
    void sheetPoolLayouts();
    void missingFilesGiveEmptyLists();
    void partBlocks_data();
    void partBlocks();
    void nestingNumbersAndSheets();
    void loopValuesStayOnTheirLine();
};

void tst_WicamFiles::materialLayouts_data()
{
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("newLayout");
    QTest::addColumn<QList<int>>("numbers"); // -1: no number

    // The first line is recognised with blanks around it. Blanks at the end of an entry are
    // dropped, so the AlMg3 line loses its last two. An entry without a number stays in the list
    // and becomes -1 through value_or.
    QTest::newRow("3.000: two head lines, blank lines left out")
        << QStringList{" 3.000 ", "KOPF", "DC01 Stahl                 1", "", "   ", "AlMg3                    12  ",
                       "zu kurz"}
        << QStringList{"DC01 Stahl                 1", "AlMg3                    12", "zu kurz"} << false
        << QList<int>{1, 12, -1};
    QStringList v1{"VERSION  1.00", "a", "b", "c"};
    // Two records of 11 lines; the second cut short after its line 8.
    v1 << "12 Stahl" << "1,5" << "x" << "x" << "x" << "x" << "x" << "DC01" << "x" << "x" << "x";
    // Eight lines are enough for an entry because the lines after the eighth add nothing to it.
    // The blanks around the name are trimmed.
    v1 << " 107 Alu " << "2" << "x" << "x" << "x" << "x" << "x" << "AlMg3";
    // The runs of blanks between the parts differ from entry to entry (7 and 16, then 9 and 15),
    // so each one is written out and compared exactly.
    QTest::newRow("VERSION 1.00: records of 11 lines, one cut short")
        << v1
        << QStringList{QStringLiteral("12 Stahl  ") + QString(7, u' ') + QStringLiteral("1,5  ") + QString(16, u' ') + QStringLiteral("DC01"),
                       QStringLiteral("107 Alu  ") + QString(9, u' ') + QStringLiteral("2  ") + QString(15, u' ') + QStringLiteral("AlMg3")}
        << true << QList<int>{12, 107};
    QStringList v2{"VERSION  2.00", "a", "b", "c"};
    QStringList record{"105 Edelstahl", "2,0"};
    for (int i = 3; i <= 21; ++i)
        record << (i == 8 ? QStringLiteral("1.4301") : QStringLiteral("-"));
    v2 << record << record.mid(0, 7); // the second lacks its line 8
    QTest::newRow("VERSION 2.00: records of 21 lines, one without line 8")
        << v2
        << QStringList{QStringLiteral("105 Edelstahl  ") + QString(7, u' ') + QStringLiteral("2,0  ") + QString(14, u' ')
                       + QStringLiteral("1.4301")}
        << true << QList<int>{105};
    // There is one blank before 1.00 where the recognised line has two. That is enough to give an
    // empty list and leave newLayout false.
    QTest::newRow("other first line: no list") << QStringList{"VERSION 1.00", "12 Stahl"} << QStringList() << false
                                               << QList<int>();
}

void tst_WicamFiles::materialLayouts()
{
    QFETCH(QStringList, file);
    QFETCH(QStringList, entries);
    QFETCH(bool, newLayout);
    QFETCH(QList<int>, numbers);
    QTemporaryDir dir;
    // The file is found without regard to case, as on Windows.
    writeLines(dir.filePath(QStringLiteral("U/PN/GFILES/MATCFG")), file);
    const MaterialList list = readMaterialFile(materialFile(dir.path() + u'/'));
    QCOMPARE(list.entries, entries);
    QCOMPARE(list.newLayout, newLayout);
    // The comparison of the entries above returns on a difference, and each row has as many
    // numbers as entries, so at(i) stays in range.
    for (int i = 0; i < numbers.size(); ++i)
        QCOMPARE(materialNumber(list.entries.at(i), newLayout).value_or(-1), numbers.at(i));
}

// The folders are created out of order, while the result is expected in ascending order. Number
// 0000, the folder with five digits and the loose text file must not appear.
void tst_WicamFiles::machineFolders()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("u/pn/Machine/"));
    writeLines(root + QStringLiteral("machine_0007/config/MACHINE__NAME_.TXT"), {"NAME", "TruPunch 5000"});
    writeLines(root + QStringLiteral("machine_0000/config/MACHINE__NAME_.TXT"), {"NAME", "Vorlage"});
    writeLines(root + QStringLiteral("machine_00123/config/MACHINE__NAME_.TXT"), {"NAME", "fünf Ziffern"});
    writeLines(root + QStringLiteral("machine_0012/config/MACHINE__NAME_.TXT"), {"NAME"}); // no second line
    QDir().mkpath(root + QStringLiteral("machine_0020"));                                  // no name file
    writeLines(root + QStringLiteral("liesmich.txt"), {"x"});
    // A machine whose name cannot be read stays in the list as its number and one blank, so the
    // blank at the end of "0012 " and "0020 " belongs to the result.
    QCOMPARE(readMachines(machineFolder(dir.path() + u'/')),
             (QStringList{"0007 TruPunch 5000", "0012 ", "0020 "}));
}

void tst_WicamFiles::sheetPoolLayouts_data()
{
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<QList<SheetFormat>>("pool");
    auto record = [](int size, const QString &name, int countLine, const QString &count, int sizeLine,
                     const QString &sizes) {
        QStringList r;
        for (int i = 1; i <= size; ++i)
            r << (i == 1 ? name : i == countLine ? count : i == sizeLine ? sizes : QStringLiteral("-"));
        return r;
    };
    // The count sits behind 39 blanks, and the x after it must not become part of the 25.
    const QString c5 = QString(39, u' ') + QStringLiteral("   25  x");
    const QString s5 = QStringLiteral("ABMESSUNG    ") + QStringLiteral("       2000 ") + QStringLiteral("       1000  ende");
    // The second record has an empty name and is still kept, so an empty first line does not end
    // the pool.
    QTest::newRow("5.: 31 lines") << QStringList{"5.1"} + record(31, "ST-2000", 27, c5, 29, s5)
                                        + record(31, "", 27, c5, 29, s5)
                                  << QList<SheetFormat>{{"ST-2000", "2000", "1000", "25"}, {"", "2000", "1000", "25"}};
    const QString c3 = QString(34, u' ') + QStringLiteral("     40");
    QTest::newRow("3. but not 5.: 28 lines") << QStringList{"V 3.0"} + record(28, "AL-3000", 24, c3, 26, s5)
                                             << QList<SheetFormat>{{"AL-3000", "2000", "1000", "40"}};
    // In this layout the second size runs on to the end of the line, so "1250 mm" keeps its unit,
    // while "ende" is cut off in the layouts above.
    const QString s2 = QStringLiteral("ABMESSUNG      ") + QStringLiteral("       2500  ") + QStringLiteral("1250 mm");
    QTest::newRow("only 2.: 10 lines") << QStringList{"2.0"} + record(10, "V-2500", 9, "  8", 7, s2)
                                       << QList<SheetFormat>{{"V-2500", "2500", "1250 mm", "8"}};
    // The record itself would be readable in the 31-line layout; the first line alone makes the
    // pool empty.
    QTest::newRow("none of them: empty pool") << QStringList{"4.0"} + record(31, "X", 27, c5, 29, s5)
                                              << QList<SheetFormat>();
}

void tst_WicamFiles::sheetPoolLayouts()
{
    QFETCH(QStringList, file);
    QFETCH(QList<SheetFormat>, pool);
    QTemporaryDir dir;
    writeLines(sheetPoolFile(dir.path() + u'/'), file);
    QCOMPARE(readSheetPool(sheetPoolFile(dir.path() + u'/')), pool);
}

void tst_WicamFiles::missingFilesGiveEmptyLists()
{
    QTemporaryDir dir;
    const QString drive = dir.path() + QStringLiteral("/nichts/");
    QVERIFY(readMaterialFile(materialFile(drive)).entries.isEmpty());
    QVERIFY(readMachines(machineFolder(drive)).isEmpty());
    QVERIFY(readSheetPool(sheetPoolFile(drive)).isEmpty());
    // An empty list has no first entry to fall back on, hence -1 and not 0.
    QCOMPARE(proposedMaterial({}, QStringLiteral("DC01")), -1);
    // The first entry holding the proposal (case-sensitive), else the first.
    const QStringList entries{"S235JR", "DC01 kalt", "dc01"};
    // "DC01 kalt" at index 1 holds the proposal, while "dc01" at index 2 differs in case. DC04 is
    // in no entry and falls back to index 0.
    QCOMPARE(proposedMaterial(entries, QStringLiteral("DC01")), 1);
    QCOMPARE(proposedMaterial(entries, QStringLiteral("DC04")), 0);
    QCOMPARE(proposedMaterial(entries, QString()), 0);
}

void tst_WicamFiles::partBlocks_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("machining");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("inputFormat");
    QTest::addColumn<int>("archive");
    QTest::addColumn<QString>("goldenFile");
    // An archive of -1 means that none was chosen.
    QTest::newRow("DXF, punching, archive chosen") << "DXF" << true << "Stanzen" << "" << 12 << "block-2d.lop";
    QTest::newRow("Dxf without machining, no archive, own input format")
        << "Dxf" << false << "Lasern" << "DXF12" << -1 << "block-2d-plain.lop";
    QTest::newRow("IPT: the 3D block") << "IPT" << true << "Stanzen" << "DXF12" << -1 << "block-3d.lop";
    QTest::newRow("IPT without machining") << "IPT" << false << "Stanzen" << "" << -1 << "block-3d-plain.lop";
}

void tst_WicamFiles::partBlocks()
{
    QFETCH(QString, format);
    QFETCH(bool, machining);
    QFETCH(QString, menu);
    QFETCH(QString, inputFormat);
    QFETCH(int, archive);
    QFETCH(QString, goldenFile);
    // Both structs are filled by position, so a new or moved member shifts the values after it.
    LoopSettings s{QStringLiteral("0007 TruPunch 5000"), 12, QStringLiteral("1,5"), inputFormat, archive};
    // The umlaut and the sharp s in the folder make the encoding of the written block part of the
    // test.
    PartBlock p{QStringLiteral("W:\\Teile\\Größe\\"), QStringLiteral("T-1_A"), QStringLiteral("0007"), format,
                QStringLiteral("CONTOUR"), QStringLiteral("4"), QStringLiteral("45"), menu, machining};
    QCOMPARE(bytesOf(partBlock(p, s)), golden(qPrintable(goldenFile)));
}

void tst_WicamFiles::nestingNumbersAndSheets()
{
    const LoopSettings s{QStringLiteral("0012 Laser"), 3, QStringLiteral("2"), {}, -1};
    const OrderRow row{"T-1", "F-9", "10", "100946310", "1000", "6", "0", "4", "1"};
    const QStringList order = orderBlock(1000, row, s);
    // Order numbers are padded to three digits but not cut: 7 becomes 007 and 1000 stays as it is.
    QCOMPARE(order.first(), QStringLiteral("ORDER_1000_NC_FILE    = T-1"));
    // Without a chosen archive (-1) the number in front of the machine name is written. The call
    // below passes 90, which takes its place.
    QCOMPARE(order.at(1), QStringLiteral("ORDER_1000_NC_ARCHIV  = 0012"));
    QCOMPARE(orderBlock(7, row, {QStringLiteral("0012 Laser"), 3, {}, {}, 90}).at(1),
             QStringLiteral("ORDER_007_NC_ARCHIV  = 90"));
    QList<SheetRow> sheets;
    for (int i = 1; i <= 10; ++i)
        sheets << SheetRow{QStringLiteral("F%1").arg(i), QStringLiteral("3000"), QStringLiteral("1500"), QStringLiteral("5")};
    const QStringList tail = nestingTail(sheets);
    // One opening line, six lines for each of the ten sheets and three closing lines make 64. The
    // tenth sheet therefore starts at index 1 + 9 * 6 = 55.
    QCOMPARE(tail.size(), 1 + 10 * 6 + 3);
    QCOMPARE(tail.at(1 + 9 * 6), QStringLiteral("PLAT_010_NAME         = F10"));
    QCOMPARE(tail.last(), QStringLiteral("NESTING_END"));
    QCOMPARE(scriptLines(true, QStringLiteral("W:\\home\\Zalkor_Parts.lop")),
             (QStringList{"START_3D", "START_AUTOLOOP       :  W:\\home\\Zalkor_Parts.lop"}));
}

void tst_WicamFiles::loopValuesStayOnTheirLine()
{
    // Each carriage return and each line feed becomes one blank, so the pair \r\n leaves two.
    // Semicolons and quotes pass unchanged.
    QCOMPARE(zk::cam::loopValue(QStringLiteral("a\r\nb\rc\nd; \"e\" 'f'")), QStringLiteral("a  b c d; \"e\" 'f'"));
    const LoopSettings s{QStringLiteral("0007 X"), 1, QStringLiteral("1\r\n#"), {}, -1};
    const QStringList head = nestingHead({QStringLiteral("J\n1"), QStringLiteral("P;\"q\""), QStringLiteral("K\r\nX")}, s);
    // One list element is one line of the loop; a break left inside a value would split it and
    // turn the rest, such as the #, into a line of its own.
    for (const QString &line : head)
        QVERIFY2(!line.contains(u'\r') && !line.contains(u'\n'), qPrintable(line));
    QVERIFY(head.contains(QStringLiteral("NESTING_INFO_002      = P;\"q\"")));
    QVERIFY(head.contains(QStringLiteral("NESTING_INFO_003      = K  X")));
    QVERIFY(head.contains(QStringLiteral("THICKNESS             = 1  #")));
}

// Runs with a core application only, as no test here needs a window or a display.
QTEST_GUILESS_MAIN(tst_WicamFiles)
#include "tst_wicamfiles.moc"
