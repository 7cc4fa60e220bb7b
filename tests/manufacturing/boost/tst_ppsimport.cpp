// The PPSImport documents byte for byte against golden files (Windows-1252,
// CR LF after every line, the blanks, the five entities), each read back by
// xmllint against a schema of the format, and the file naming: the clock's
// milliseconds, the next free number when a name is taken, never a replaced
// file and never a name Boost would take before the file is whole.

#include "manufacturing/boost/PpsImport.h"
#include "tests/support/testfiles.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace zk::boost;

namespace {

QString data(const QString &name)
{
    return QStringLiteral(ZALKOR_TEST_DATA "/") + name;
}

QList<BoostPart> fixtureParts()
{
    BoostPart a;
    a.partNo = QStringLiteral("4711-A\"1");
    a.partNoExt = QStringLiteral("ST-100");
    a.description = QStringLiteral("Winkel größer");
    a.drawingNo = QStringLiteral("Z-4711");
    a.customerName = QStringLiteral("Müller & Söhne");
    a.customerNo = QStringLiteral("K<17>");
    a.version = QStringLiteral("B");
    a.note = QStringLiteral("O'Neil\r\nZeile 2; Ende");
    a.material = QStringLiteral("1.4301-15");
    a.thickness = QStringLiteral("1,5");
    a.bendPart = true;
    a.cadFilename = QStringLiteral("\\\\BOOST\\cad\\4711-A\"1.ipt");
    BoostPart b;
    b.partNo = QStringLiteral("4712");
    b.material = QStringLiteral("ST37-20");
    b.thickness = QStringLiteral("2");
    b.autoRemoveable = true;
    b.bendPart = false; // no bend-tool list for it
    b.cadFilename = QStringLiteral("X:\\zeich\\4712.dxf");
    return {a, b};
}

QList<BoostOrder> fixtureOrders()
{
    BoostOrder a;
    a.orderNo = QStringLiteral("A\"100");
    a.customerOrderNo = QStringLiteral("FA-7");
    a.category = QStringLiteral("Kommission <Süd>");
    a.customerName = QStringLiteral("Intern");
    a.partNo = QStringLiteral("4711");
    a.partNoExt = QStringLiteral("ST-100");
    a.material = QStringLiteral("1.4301-15");
    a.dueDate = QStringLiteral("05.03.2024 08:07:06");
    a.desiredQuantity = QStringLiteral("3");
    BoostOrder b;
    b.orderNo = QStringLiteral("A101");
    b.customerName = QStringLiteral("Müller");
    b.partNo = QStringLiteral("4712");
    b.desiredQuantity = QStringLiteral("1");
    b.rotationPermission = false;
    b.rollingDirection = true;
    return {a, b};
}

// xmllint's verdict on the bytes against the schema; empty when valid.
QString schemaErrors(const QByteArray &bytes)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("doc.xml"));
    zk::test::writeFile(file, bytes);
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                        data(QStringLiteral("ppsimport.xsd")), file});
    if (!p.waitForFinished(20000))
        return QStringLiteral("xmllint did not run: ") + p.errorString();
    return p.exitCode() == 0 ? QString() : QString::fromLocal8Bit(p.readAllStandardError());
}

// One value as an XML reader sees it.
QString xpath(const QByteArray &bytes, const QString &expression)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("doc.xml"));
    zk::test::writeFile(file, bytes);
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), expression, file});
    p.waitForFinished(20000);
    QString out = QString::fromUtf8(p.readAllStandardOutput());
    if (out.endsWith(u'\n'))
        out.chop(1); // xmllint ends its answer with a line break
    return out;
}

QStringList names(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class TestPpsImport : public QObject
{
    Q_OBJECT

private slots:
    void documents_data();
    void documents();
    void emptyListsAreValid();
    void valuesReadBackUnchanged_data();
    void valuesReadBackUnchanged();
    void freeNumber_data();
    void freeNumber();
    void refusals_data();
    void refusals();
};

void TestPpsImport::documents_data()
{
    QTest::addColumn<QStringList>("document");
    QTest::addColumn<QString>("golden");
    QTest::newRow("parts") << partsDocument(fixtureParts(), QStringLiteral("Oberwerkzeug 1")) << "golden-parts.xml";
    QTest::newRow("production orders") << ordersDocument(fixtureOrders()) << "golden-orders.xml";
    QTest::newRow("jobs") << jobsDocument(QStringLiteral("Blech & Co"), {QStringLiteral("A\"100"), QStringLiteral("A101")})
                          << "golden-jobs.xml";
}

void TestPpsImport::documents()
{
    QFETCH(QStringList, document);
    QFETCH(QString, golden);
    const QByteArray bytes = documentBytes(document);
    QCOMPARE(bytes, zk::test::readFile(data(golden)));
    QVERIFY(bytes.endsWith("</PPSImport>\r\n"));
    QCOMPARE(schemaErrors(bytes), QString());
}

void TestPpsImport::emptyListsAreValid()
{
    // OK with every order inactive still writes the document, without elements.
    const QByteArray orders = documentBytes(ordersDocument({}));
    QCOMPARE(orders, QByteArray("<?xml version=\"1.0\" encoding=\"Windows-1252\" ?>\r\n<PPSImport Version=\"1.1\">\r\n"
                                "  <ProductionOrders>\r\n  </ProductionOrders>\r\n</PPSImport>\r\n"));
    QCOMPARE(schemaErrors(orders), QString());
    QCOMPARE(schemaErrors(documentBytes(jobsDocument(QStringLiteral("A"), {}))), QString());
    // Without a bend-tool list no bend part gets the element.
    const QByteArray parts = documentBytes(partsDocument(fixtureParts(), QString()));
    QVERIFY(!parts.contains("FavoriteBendToolList"));
    QCOMPARE(schemaErrors(parts), QString());
}

void TestPpsImport::valuesReadBackUnchanged_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    // A reader turns CR LF inside an element into LF, as XML asks; the ";" and
    // the quotes arrive as typed, and no value adds an element.
    QTest::newRow("note with CR LF, ; and apostrophe")
        << "string(//Part[1]/Note)" << QStringLiteral("O'Neil\nZeile 2; Ende");
    QTest::newRow("part number with a double quote") << "string(//Part[1]/@PartNo)" << "4711-A\"1";
    QTest::newRow("customer with & and umlauts") << "string(//Part[1]/CustomerName)"
                                                 << QStringLiteral("Müller & Söhne");
    QTest::newRow("customer number with < >") << "string(//Part[1]/CustomerNo)" << "K<17>";
    QTest::newRow("no element added") << "count(//Part[1]/*)" << "13";
}

void TestPpsImport::valuesReadBackUnchanged()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    const QByteArray bytes = documentBytes(partsDocument(fixtureParts(), QStringLiteral("Oberwerkzeug 1")));
    // The umlaut is its one Windows-1252 byte.
    QVERIFY(bytes.contains("Winkel gr\xf6\xdf" "er"));
    QCOMPARE(xpath(bytes, expression), expected);
}

void TestPpsImport::freeNumber_data()
{
    QTest::addColumn<QTime>("now");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("expected");
    QTest::newRow("free") << QTime(14, 3, 17, 42) << QStringList{} << "MasterDataImp042.xml";
    QTest::newRow("taken: the next number")
        << QTime(14, 3, 17, 42) << QStringList{"MasterDataImp042.xml", "MasterDataImp043.xml"} << "MasterDataImp044.xml";
    QTest::newRow("taken at 999: from 000 on")
        << QTime(9, 0, 0, 999) << QStringList{"MasterDataImp999.xml"} << "MasterDataImp000.xml";
}

void TestPpsImport::freeNumber()
{
    QFETCH(QTime, now);
    QFETCH(QStringList, taken);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    for (const QString &name : taken)
        zk::test::writeFile(dir.filePath(name), "earlier file Boost has not taken yet");
    const QStringList doc = jobsDocument(QStringLiteral("A"), {QStringLiteral("1")});
    QString error;
    const QString written = writeImportFile(dir.path() + u'/', QStringLiteral("MasterDataImp.xml"), doc, now, &error);
    QCOMPARE(error, QString());
    QCOMPARE(written, dir.filePath(expected));
    QCOMPARE(zk::test::readFile(written), documentBytes(doc));
    for (const QString &name : taken)
        QCOMPARE(zk::test::readFile(dir.filePath(name)), QByteArray("earlier file Boost has not taken yet"));
    // Nothing else is left behind: no temporary file.
    QStringList all = taken;
    all << expected;
    all.sort();
    QCOMPARE(names(dir.path()), all);
    // Boost reads the folder as another user.
    QVERIFY(QFileInfo(written).permissions() & QFileDevice::ReadOther);
}

void TestPpsImport::refusals_data()
{
    QTest::addColumn<QString>("folder"); // "<tmp>" is a fresh folder
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("no folder set") << "" << "ProdOrderImp.xml" << "kein Importordner";
    QTest::newRow("folder missing") << "<tmp>/fehlt/" << "ProdOrderImp.xml" << "existiert nicht";
    QTest::newRow("no name set") << "<tmp>/" << "" << "kein Dateiname";
}

void TestPpsImport::refusals()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QTemporaryDir dir;
    folder.replace(QStringLiteral("<tmp>"), dir.path());
    QString error;
    QCOMPARE(writeImportFile(folder, name, ordersDocument({}), QTime(1, 2, 3, 4), &error), QString());
    QVERIFY2(error.contains(message), qPrintable(error));
    QCOMPARE(names(dir.path()), QStringList());
}

QTEST_GUILESS_MAIN(TestPpsImport)
#include "tst_ppsimport.moc"
