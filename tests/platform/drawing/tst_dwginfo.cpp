// The viewing control as its callers use it: layers, entity walk, picks,
// the red-line overlay, pen widths in a printed PDF and filtered export.

#include <platform/drawing/DWGinfo.h>
#include <platform/drawing/DxfReader.h>
#include <platform/drawing/Thumbnail.h>

#include <QBuffer>

#include <QFile>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace zk::drawing;

namespace {

QString fixture(const QString &name)
{
    return QStringLiteral(ZALKOR_TEST_DATA "/fixtures/") + name;
}

// A small DXF of two lines on two layers with colours 1 and 3.
QByteArray twoLayers()
{
    return "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n"
           "  0\nLAYER\n  2\nROT\n 70\n0\n 62\n1\n  6\nCONTINUOUS\n"
           "  0\nLAYER\n  2\nGRUEN\n 70\n0\n 62\n3\n  6\nCONTINUOUS\n"
           "  0\nENDTAB\n  0\nENDSEC\n"
           "  0\nSECTION\n  2\nENTITIES\n"
           "  0\nLINE\n  5\nA1\n  8\nROT\n 10\n0\n 20\n0\n 11\n100\n 21\n0\n"
           "  0\nLINE\n  5\nA2\n  8\nGRUEN\n 10\n0\n 20\n50\n 11\n100\n 21\n50\n"
           "  0\nENDSEC\n  0\nEOF\n";
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(bytes);
    return path;
}

QStringList walk(DWGinfo &c, int selector)
{
    QStringList types;
    QString h;
    c.GetFirstEntityHandle(selector, h);
    while (!h.isEmpty()) {
        QString t;
        c.GetEntityTypeByHandle(h, t);
        types << t;
        QString next;
        c.GetNextEntityHandle(h, next);
        h = next;
    }
    return types;
}

// The stroke widths of a PDF's content streams (operator "w"), inflated.
QList<double> pdfLineWidths(const QByteArray &pdf)
{
    QList<double> widths;
    qsizetype at = 0;
    while ((at = pdf.indexOf("stream\n", at)) >= 0) {
        at += 7;
        const qsizetype end = pdf.indexOf("endstream", at);
        if (end < 0)
            break;
        QByteArray data = pdf.mid(at, end - at);
        // Qt writes Flate streams; qUncompress wants the size in front.
        QByteArray withSize(4, '\0');
        const quint32 guess = 64u << 20;
        withSize[0] = char(guess >> 24);
        withSize[1] = char(guess >> 16);
        withSize[2] = char(guess >> 8);
        withSize[3] = char(guess);
        const QByteArray plain = qUncompress(withSize + data);
        static const QRegularExpression op(QStringLiteral("([0-9.]+) w\\b"));
        auto it = op.globalMatch(QString::fromLatin1(plain.isEmpty() ? data : plain));
        while (it.hasNext())
            widths << it.next().captured(1).toDouble();
        at = end;
    }
    return widths;
}

} // namespace

class TestDWGinfo : public QObject
{
    Q_OBJECT

private slots:
    void layersAndStates();
    void entityWalkAndPicks();
    void redLineRoundTrip();
    void penWidthsReachThePdf();
    void filteredExportLeavesTheDrawing();
    void savingDwgWithoutConverterSaysSo();
    void damagedFileGivesAMessage();
    void storedPreviews_data();
    void storedPreviews();
    void showThumbnail();
};

void TestDWGinfo::layersAndStates()
{
    QTemporaryDir dir;
    DWGinfo c;
    QCOMPARE(c.DBMOD(), -1);
    QVERIFY(c.Open(writeFile(dir, QStringLiteral("a.dxf"), twoLayers()), true));
    QVERIFY(c.DBMOD() >= 0);
    QCOMPARE(c.GetLayerCount(), 3);
    QString d;
    c.GetLayerByIndex(d, 0);
    QCOMPARE(d, QStringLiteral("ROT,1,64"));
    c.SetLayerState(QStringLiteral("ROT,gruen"), QStringLiteral("OFF"));
    c.GetLayerByIndex(d, 0);
    QCOMPARE(d, QStringLiteral("ROT,-1,64"));
    c.GetLayerByIndex(d, 1);
    QCOMPARE(d, QStringLiteral("GRUEN,-3,64"));
    c.SetLayerState(QStringLiteral("GRUEN"), QStringLiteral("FROZEN"));
    c.SetLayerState(QStringLiteral("GRUEN"), QStringLiteral("ON"));
    c.GetLayerByIndex(d, 1);
    QVERIFY(d.startsWith(QLatin1String("GRUEN,3,")));
    QVERIFY(!d.endsWith(QLatin1String(",64")));
    // A frozen or switched-off layer does not reach the picture.
    c.SetLayerState(QStringLiteral("ROT"), QStringLiteral("ON"));
    c.setBackgroundBlack(false);
    const QImage img = c.image(QSize(200, 200));
    bool red = false, green = false;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            red = red || img.pixel(x, y) == qRgb(255, 0, 0);
            green = green || img.pixel(x, y) == qRgb(0, 255, 0);
        }
    QVERIFY(red);
    QVERIFY(!green);
    c.Close();
    QCOMPARE(c.DBMOD(), -1);
}

void TestDWGinfo::entityWalkAndPicks()
{
    QTemporaryDir dir;
    DWGinfo c;
    c.resize(400, 400);
    QVERIFY(c.Open(writeFile(dir, QStringLiteral("a.dxf"), twoLayers()), true));
    QCOMPARE(walk(c, 1), QStringList({"LINE", "LINE"}));
    // A pick near the upper line selects it.
    c.setInputScript({QPointF(50, 49.5)});
    QString handle;
    QVERIFY(c.Select(handle, false));
    QCOMPARE(handle, QStringLiteral("A2"));
    QString type;
    c.GetEntityType(type);
    QCOMPARE(type, QStringLiteral("LINE"));
    // Nothing near the pick, or a cancelled pick: no selection.
    c.setInputScript({QPointF(50, 25), std::nullopt});
    QVERIFY(!c.Select(handle, false));
    QVERIFY(!c.Select(handle, false));
    Point3 p;
    c.setInputScript({QPointF(3, 4)});
    QVERIFY(c.GetPoint(p, 1, Point3{}));
    QCOMPARE(p.x, 3.0);
    QCOMPARE(p.y, 4.0);
    double x1, y1, z1, x2, y2, z2;
    c.GetLineInfoByHandle(x1, y1, z1, x2, y2, z2, QStringLiteral("A2"));
    QCOMPARE(x2, 100.0);
    QCOMPARE(y2, 50.0);
    c.DeleteEntity(QStringLiteral("A1"));
    QCOMPARE(walk(c, 2), QStringList({"LINE"}));
    // Zoom to a window and back.
    c.ZoomWindow(0, 0, 10, 10);
    QVERIFY(c.viewport().visibleArea().width() < 20);
    c.ZoomPrevious();
    QVERIFY(c.viewport().visibleArea().width() > 90);
}

void TestDWGinfo::redLineRoundTrip()
{
    QTemporaryDir dir;
    const QString red = dir.filePath(QStringLiteral("red.dxf"));
    DWGinfo c;
    QVERIFY(c.Open(writeFile(dir, QStringLiteral("a.dxf"), twoLayers()), true));
    QVERIFY(c.CreateNewDWG(red));
    const QString line = c.CreateLine(-1, 1, 2, 0, 30, 40, 3);
    c.CreateCircle(-1, 10, 10, 0, 5);
    c.CreateTextStyle(QStringLiteral("T1"), QStringLiteral("MONOTXT.SHX"));
    const QString text = c.CreateText(1, QStringLiteral("Prüfen"), QStringLiteral("T1"), 5, 5, 0, 2.5, 30,
                                      QStringLiteral("L"));
    c.SetEntityLayerByHandle(QStringLiteral("GRUEN"), text);
    QVERIFY(!line.isEmpty() && !text.isEmpty() && line != text);
    // Handles of the overlay and the drawing never meet; the walk covers both.
    QCOMPARE(walk(c, 1), QStringList({"LINE", "LINE", "LINE", "CIRCLE", "TEXT"}));
    QString value;
    c.GetTextValueByHandle(value, text);
    QCOMPARE(value, QStringLiteral("Prüfen"));
    c.SetTextValueByHandle(QStringLiteral("Geprüft"), text);
    c.CloseRedLine();
    QVERIFY(QFile::exists(red));
    QVERIFY(c.OpenRedLine(red));
    const Document *doc = c.redLine();
    QVERIFY(doc);
    QCOMPARE(doc->liveEntityCount(doc->modelSpace()), std::size_t(3));
    c.GetTextValueByHandle(value, text);
    QCOMPARE(value, QStringLiteral("Geprüft"));
    QString layer;
    c.GetEntityLayerByHandle(layer, text);
    QCOMPARE(layer, QStringLiteral("GRUEN"));
    double x1, y1, z1, x2, y2, z2;
    c.GetLineInfoByHandle(x1, y1, z1, x2, y2, z2, line);
    QCOMPARE(x1, 1.0);
    QCOMPARE(y2, 40.0);
    QCOMPARE(z2, 3.0);
}

void TestDWGinfo::penWidthsReachThePdf()
{
    QTemporaryDir dir;
    DWGinfo c;
    QVERIFY(c.Open(writeFile(dir, QStringLiteral("a.dxf"), twoLayers()), true));
    c.SetPenWidthInMillimetres(1, 0.5);
    c.SetPenWidthInMillimetres(3, 2.0);
    const QString pdf = dir.filePath(QStringLiteral("druck.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QVERIFY(c.printTo(printer, false, 0));
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QList<double> widths = pdfLineWidths(f.readAll());
    widths.removeAll(0.0);
    std::sort(widths.begin(), widths.end());
    widths.erase(std::unique(widths.begin(), widths.end()), widths.end());
    QVERIFY2(widths.size() >= 2, qPrintable(QString::number(widths.size())));
    // Two pens, four times apart; in points 0.5 mm is about 1.42.
    const double thin = widths.front(), thick = widths.back();
    QVERIFY2(std::fabs(thick / thin - 4.0) < 0.05, qPrintable(QStringLiteral("%1 %2").arg(thin).arg(thick)));
}

void TestDWGinfo::filteredExportLeavesTheDrawing()
{
    QTemporaryDir dir;
    DWGinfo c;
    QVERIFY(c.Open(writeFile(dir, QStringLiteral("a.dxf"), twoLayers()), true));
    const QString out = dir.filePath(QStringLiteral("nur-rot.dxf"));
    const QSet<QString> layers{QStringLiteral("ROT")};
    QVERIFY(c.SaveDXF(out, 4, 6, &layers));
    QCOMPARE(walk(c, 2).size(), 2);
    Document back;
    QVERIFY(readDxfFile(out, back));
    QCOMPARE(back.liveEntityCount(), std::size_t(1));
    QCOMPARE(back.version, QStringLiteral("AC1009"));
}

void TestDWGinfo::savingDwgWithoutConverterSaysSo()
{
    QTemporaryDir dir;
    DWGinfo c;
    QVERIFY(c.Open(writeFile(dir, QStringLiteral("a.dxf"), twoLayers()), true));
    QVERIFY(!c.SaveDWG(dir.filePath(QStringLiteral("a.dwg")), -1, true));
    QVERIFY2(c.lastError().contains(QLatin1String("DWG")), qPrintable(c.lastError()));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("a.dwg"))));
    QVERIFY(!c.SaveAsDWF(dir.filePath(QStringLiteral("a.dwf"))));
    QVERIFY(c.lastError().contains(QLatin1String("DWF")));
    // A converter command is run with input and output as separate arguments.
    ConverterCommand copy;
    copy.program = QStringLiteral("cp");
    copy.arguments = {QStringLiteral("%1"), QStringLiteral("%2")};
    c.setDwgWriter(copy);
    const QString target = dir.filePath(QStringLiteral("mit Leerzeichen.dwg"));
    QVERIFY2(c.SaveDWG(target, 7, true), qPrintable(c.lastError()));
    QVERIFY(QFile::exists(target));
}

void TestDWGinfo::damagedFileGivesAMessage()
{
    QTemporaryDir dir;
    DWGinfo c;
    const QString bad = writeFile(dir, QStringLiteral("kaputt.dxf"), twoLayers().left(300));
    QVERIFY(!c.Open(bad, true));
    QVERIFY(c.lastError().contains(QLatin1String("kaputt.dxf")));
    QCOMPARE(c.DBMOD(), -1);
    QVERIFY(c.Open(fixture(QStringLiteral("sample_2000.dxf")), true));
    QVERIFY(!c.Open(bad, true));
    // The drawing shown before belongs to another file: it goes, and the
    // control says why it is empty.
    QCOMPARE(c.DBMOD(), -1);
    QVERIFY(c.fileName().isEmpty());
    QVERIFY(c.failure().contains(QLatin1String("kaputt.dxf")));
    c.setBackgroundBlack(true);
    const QImage shown = c.image(QSize(400, 200));
    int lit = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            lit += shown.pixel(x, y) != qRgb(0, 0, 0);
    QVERIFY2(lit > 50, "the message is drawn");
    // A drawing that opens clears the message.
    QVERIFY(c.Open(fixture(QStringLiteral("sample_2000.dxf")), true));
    QVERIFY(c.failure().isEmpty());
}

namespace {

// A DXF whose THUMBNAILIMAGE section holds `dib` as the 310 lines hold it.
QByteArray dxfWithPreview(const QByteArray &dib)
{
    QByteArray text = twoLayers();
    text.chop(QByteArray("  0\nEOF\n").size());
    text += "  0\nSECTION\n  2\nTHUMBNAILIMAGE\n 90\n" + QByteArray::number(dib.size()) + "\n";
    const QByteArray hex = dib.toHex().toUpper();
    for (qsizetype at = 0; at < hex.size(); at += 254)
        text += "310\n" + hex.mid(at, 254) + "\n";
    return text + "  0\nENDSEC\n  0\nEOF\n";
}

QByteArray fixtureBytes(const QString &name)
{
    QFile f(fixture(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

void TestDWGinfo::storedPreviews_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size"); // invalid: no picture

    // BMP pictures in DWG files of releases 14, 2000 and 2004 (encrypted header).
    QTest::newRow("dwg 14") << fixtureBytes(QStringLiteral("r14_v.dwg")) << QSize(180, 116);
    QTest::newRow("dwg 2000") << fixtureBytes(QStringLiteral("sample_2000.dwg")) << QSize(180, 88);
    QTest::newRow("dwg 2004") << fixtureBytes(QStringLiteral("2004_HatchG.dwg")) << QSize(184, 113);
    // Image data with only its header entry.
    QTest::newRow("dwg 2018 without") << fixtureBytes(QStringLiteral("2018_Arc.dwg")) << QSize();
    // A DXF that copies a DWG's image data, offsets and all (those of sample_2000.dwg).
    const QByteArray imageData = fixtureBytes(QStringLiteral("sample_2000.dwg")).mid(0xEC, 17007);
    QTest::newRow("dxf with dwg data") << dxfWithPreview(imageData) << QSize(180, 88);
    // The same written by a program that cut the picture short of its size.
    QTest::newRow("dxf with a cut picture") << fixtureBytes(QStringLiteral("sample_2000.dxf")) << QSize();
    // A DXF with the BMP itself, a 24-bit one without palette.
    QImage small(7, 5, QImage::Format_RGB888);
    small.fill(Qt::blue);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "BMP");
    QTest::newRow("dxf with bmp") << dxfWithPreview(bmp.mid(14)) << QSize(7, 5);
    QTest::newRow("dxf without") << twoLayers() << QSize();

    // Damage: the picture cut off, an address past the end, a sentinel that is
    // not one, a header size no BMP has, picture sizes far beyond the file.
    const QByteArray dwg = fixtureBytes(QStringLiteral("sample_2000.dwg"));
    QTest::newRow("cut in the picture") << dwg.left(0x153 + 200) << QSize();
    QByteArray far = dwg;
    far[0x0D] = char(0xFF);
    far[0x10] = char(0x7F);
    QTest::newRow("address past the end") << far << QSize();
    QByteArray noSentinel = dwg;
    noSentinel[0xDC] = 0;
    QTest::newRow("no sentinel") << noSentinel << QSize();
    QByteArray badHeader = dwg;
    badHeader[0x153] = 41;
    QTest::newRow("no bmp header") << badHeader << QSize();
    QByteArray huge = dwg;
    for (int i = 0; i < 4; ++i)
        huge[0xEC + 5 + 9 + 5 + i] = char(0x7F); // size of the BMP entry
    QTest::newRow("entry size beyond the file") << huge << QSize();
    QTest::newRow("dxf with garbage") << dxfWithPreview(QByteArray(300, '\x55')) << QSize();
    QTest::newRow("old dwg") << QByteArray("AC1009") + QByteArray(100, '\0') << QSize();
    QTest::newRow("empty") << QByteArray() << QSize();
}

void TestDWGinfo::storedPreviews()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("zeichnung.dwg"), bytes);
    const QImage picture = drawingThumbnail(path);
    QCOMPARE(picture.size(), size.isValid() ? size : QSize(0, 0));
    if (!picture.isNull()) {
        // Not one flat colour: the picture's pixels were read.
        QSet<QRgb> colours;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                colours.insert(picture.pixel(x, y));
        QVERIFY(colours.size() >= (size == QSize(7, 5) ? 1 : 2));
        if (size == QSize(7, 5))
            QCOMPARE(picture.pixel(3, 2), qRgb(0, 0, 255));
    }
}

void TestDWGinfo::showThumbnail()
{
    DWGinfo c;
    c.resize(360, 176);
    QVERIFY(c.Open(fixture(QStringLiteral("sample_2000.dxf")), true));
    QVERIFY(c.ShowThumbnailInDWG(fixture(QStringLiteral("sample_2000.dwg")), 0));
    // The picture only: no drawing is open.
    QCOMPARE(c.DBMOD(), -1);
    QCOMPARE(c.thumbnail().size(), QSize(180, 88));
    QVERIFY(c.fileName().endsWith(QLatin1String("sample_2000.dwg")));
    // Scaled up to the control, the picture's own pixels reach it.
    const QImage shown = c.image(QSize(360, 176));
    const QImage expected = c.thumbnail().scaled(360, 176, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    int differing = 0;
    for (int y = 0; y < 176; y += 4)
        for (int x = 0; x < 360; x += 4)
            differing += std::abs(qGray(shown.pixel(x, y)) - qGray(expected.pixel(x, y))) > 60;
    QVERIFY2(differing < 90 * 44 / 20, qPrintable(QString::number(differing)));
    // A file without a picture leaves the control as it was.
    QVERIFY(!c.ShowThumbnailInDWG(fixture(QStringLiteral("2018_Arc.dwg")), 0));
    QVERIFY(!c.ShowThumbnailInDWG(fixture(QStringLiteral("missing.dwg")), 0));
    QCOMPARE(c.thumbnail().size(), QSize(180, 88));
    // Opening a drawing replaces the picture.
    QVERIFY(c.Open(fixture(QStringLiteral("sample_2000.dxf")), true));
    QVERIFY(c.thumbnail().isNull());
    QVERIFY(c.DBMOD() >= 0);
}

QTEST_MAIN(TestDWGinfo)
#include "tst_dwginfo.moc"
