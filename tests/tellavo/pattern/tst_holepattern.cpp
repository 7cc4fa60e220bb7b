#include "tellavo/pattern/HoleDxf.h"
#include "tellavo/pattern/HoleGenerator.h"
#include "tellavo/pattern/ToolSettings.h"

#include "platform/drawing/Document.h"
#include "platform/drawing/DxfReader.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace zk::tellavo;

namespace {

// A colour whose packed level is `level`.
QRgb colourOfLevel(int level)
{
    return qRgb((level & 0x03) << 6, (level & 0x1C) << 3, level & 0xE0);
}

QImage uniformPicture(int width, int height, int level)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colourOfLevel(level));
    return image;
}

struct Circle
{
    QString x, y, radius;
};

struct Written
{
    QByteArray bytes;
    QList<Circle> circles;
    quint32 holes = 0;
    QImage simulation;
};

// Runs the generator into a DXF in `dir` and reads the circles back as the
// text lines they were written as.
Written generate(const QTemporaryDir &dir, const QImage &picture, const ToolSettings &settings,
                 bool simulate = false)
{
    Written out;
    auto prepared = prepareTools(settings);
    if (!std::holds_alternative<HoleTools>(prepared)) {
        qWarning() << std::get<QString>(prepared);
        return out;
    }
    const HoleTools &tools = std::get<HoleTools>(prepared);
    HoleDxf dxf;
    const QString path = dir.filePath(QStringLiteral("out.dxf"));
    if (dxf.BeginDxf(path))
        return out;
    if (simulate)
        out.simulation = makeSimulationPicture(picture.size(), tools.invert);
    out.holes = CreateHoles(picture, tools, dxf, simulate ? &out.simulation : nullptr).holes;
    if (dxf.finish())
        return out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    out.bytes = file.readAll();
    const QList<QByteArray> lines = out.bytes.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i] == "CIRCLE\r")
            out.circles.append({QString::fromLatin1(lines[i + 4].chopped(1)), QString::fromLatin1(lines[i + 6].chopped(1)),
                                QString::fromLatin1(lines[i + 10].chopped(1))});
    }
    return out;
}

ToolSettings settingsWith(int pixels, double faktor, int tol = 0, bool invert = false)
{
    ToolSettings settings = ToolSettings::standard();
    settings.pixels = pixels;
    settings.faktor = faktor;
    settings.tol = tol;
    settings.invert = invert;
    return settings;
}

} // namespace

class TestHolePattern : public QObject
{
    Q_OBJECT

private slots:
    void packedLevel();
    void gridAndPositions_data();
    void gridAndPositions();
    void picturePastTheEdgesCountsAsWhite();
    void bands_data();
    void bands();
    void invertedWhitePictureGetsLargestHoles();
    void radiusAndSimulationSize_data();
    void radiusAndSimulationSize();
    void fileLayout();
    void simulationPicture_data();
    void simulationPicture();
    void refusedSettings_data();
    void refusedSettings();
    void avoRoundTrip();
    void avoFixture();
    void avoErrors();
    void outputName();
    void readBack();
    void writeFailureLeavesOldFile();
};

void TestHolePattern::packedLevel()
{
    QCOMPARE(PackedColorLevel(qRgb(255, 255, 255)), 255);
    QCOMPARE(PackedColorLevel(qRgb(0, 0, 0)), 0);
    // Blue weighs most, red least: the top bits of each, packed BBBGGGRR.
    QCOMPARE(PackedColorLevel(qRgb(0, 0, 0xE0)), 0xE0);
    QCOMPARE(PackedColorLevel(qRgb(0, 0xE0, 0)), 0x1C);
    QCOMPARE(PackedColorLevel(qRgb(0xC0, 0, 0)), 0x03);
    QCOMPARE(PackedColorLevel(qRgb(0x3F, 0x1F, 0x1F)), 0);
    for (int level = 0; level < 256; ++level)
        QCOMPARE(PackedColorLevel(colourOfLevel(level)), level);
}

void TestHolePattern::gridAndPositions_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<double>("faktor");
    QTest::addColumn<int>("holes");
    QTest::addColumn<int>("perRow");
    QTest::addColumn<QStringList>("firstOfRows"); // x, y of the first hole of rows 1, 2 (...)

    // Rows at y 1, 7, 13 hold three blocks each; the blocks at x 19 and the
    // row at y 19 lie mostly outside and are white.
    QTest::newRow("p6 F1") << 20 << 20 << 6 << 1.0 << 9 << 3
                           << QStringList{"7.00", "19.00", "10.00", "13.00", "7.00", "7.00"};
    // Odd pitch: the shifted row sits half a pitch (3.5 px) further, also
    // with a factor: 7 drawing units at F 2, not 6.5.
    QTest::newRow("p7 F1") << 23 << 23 << 7 << 1.0 << 9 << 3
                           << QStringList{"8.00", "22.00", "11.50", "15.00", "8.00", "8.00"};
    QTest::newRow("p7 F2") << 23 << 23 << 7 << 2.0 << 9 << 3
                           << QStringList{"16.00", "21.00", "23.00", "7.00", "16.00", "-7.00"};
    // y is the picture height less y x F: the pattern moves, not scales.
    QTest::newRow("p5 F2 tall") << 11 << 100 << 5 << 2.0 << 40 << 2
                                << QStringList{"12.00", "98.00", "17.00", "88.00"};
    // No wider and no higher than p + 1: one block, one row.
    QTest::newRow("one block") << 7 << 7 << 6 << 1.0 << 1 << 1 << QStringList{"7.00", "6.00"};
}

void TestHolePattern::gridAndPositions()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, pixels);
    QFETCH(double, faktor);
    QFETCH(int, holes);
    QFETCH(int, perRow);
    QFETCH(QStringList, firstOfRows);

    QTemporaryDir dir;
    const Written out = generate(dir, uniformPicture(width, height, 0), settingsWith(pixels, faktor));
    if (QTest::currentDataTag() == QByteArray("one block")) {
        // The one block reaches a column and a row past the picture: 36 of
        // its 49 pixels are black, 13 white, a level of 67: band 15, 3.8 mm.
        QCOMPARE(out.circles.size(), 1);
        QCOMPARE(out.circles[0].radius, QStringLiteral("1.90"));
    }
    QCOMPARE(int(out.holes), holes);
    QCOMPARE(out.circles.size(), holes);
    for (int row = 0; row * 2 < firstOfRows.size(); ++row) {
        const Circle &first = out.circles.at(row * perRow);
        QCOMPARE(first.x, firstOfRows[row * 2]);
        QCOMPARE(first.y, firstOfRows[row * 2 + 1]);
    }
    if (perRow > 1) {
        // Neighbouring holes of a row are one pitch apart in drawing units.
        QCOMPARE(out.circles[1].x.toDouble() - out.circles[0].x.toDouble(), pixels * faktor);
        QCOMPARE(out.circles[1].y, out.circles[0].y);
    }
}

void TestHolePattern::picturePastTheEdgesCountsAsWhite()
{
    // Pixels outside the picture read as level 255: a picture that is white
    // inside has no hole even where its blocks overhang.
    QTemporaryDir dir;
    QCOMPARE(generate(dir, uniformPicture(20, 20, 255), settingsWith(6, 1)).holes, 0u);
    // A block with a black left half and a block edge outside: levels mix.
    QImage picture = uniformPicture(8, 8, 255);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x)
            picture.setPixel(x, y, colourOfLevel(0));
    // Block x 1..7, y 1..7: 21 black of 49 -> (28 x 255) / 49 = 145 -> band 7.
    const Written out = generate(dir, picture, settingsWith(6, 1));
    QCOMPARE(out.circles.size(), 1);
    QCOMPARE(out.circles[0].radius, QStringLiteral("1.10"));
}

void TestHolePattern::bands_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("tol");
    QTest::addColumn<QList<int>>("switchedOff"); // bands 1-based
    QTest::addColumn<int>("band");               // 1-based, 0 for no hole

    QTest::newRow("255 no hole") << 255 << 0 << QList<int>{} << 0;
    QTest::newRow("210 no hole") << 210 << 0 << QList<int>{} << 0;
    QTest::newRow("209 band 1") << 209 << 0 << QList<int>{} << 1;
    QTest::newRow("200 band 1") << 200 << 0 << QList<int>{} << 1;
    QTest::newRow("199 band 2") << 199 << 0 << QList<int>{} << 2;
    QTest::newRow("10 band 20") << 10 << 0 << QList<int>{} << 20;
    QTest::newRow("9 band 21") << 9 << 0 << QList<int>{} << 21;
    QTest::newRow("0 band 21") << 0 << 0 << QList<int>{} << 21;
    QTest::newRow("T-50 160 no hole") << 160 << -50 << QList<int>{} << 0;
    QTest::newRow("T-50 159 band 1") << 159 << -50 << QList<int>{} << 1;
    QTest::newRow("T-50 0 band 16") << 0 << -50 << QList<int>{} << 16; // 160 - 10k reaches 0 at band 16
    QTest::newRow("T50 255 band 1") << 255 << 50 << QList<int>{} << 1;
    QTest::newRow("T50 59 band 21") << 59 << 50 << QList<int>{} << 21;
    QTest::newRow("band 1 off") << 205 << 0 << QList<int>{1} << 2;
    QTest::newRow("bands 2 3 off") << 185 << 0 << QList<int>{2, 3} << 4;
    QList<int> firstTwenty;
    for (int band = 1; band <= 20; ++band)
        firstTwenty << band;
    QTest::newRow("1-20 off") << 205 << 0 << firstTwenty << 21;
    QTest::newRow("1-20 off, 210") << 210 << 0 << firstTwenty << 0;
    // Band 21 takes what is left even when its box is cleared.
    QTest::newRow("21 off") << 3 << 0 << QList<int>{21} << 21;
}

void TestHolePattern::bands()
{
    QFETCH(int, level);
    QFETCH(int, tol);
    QFETCH(QList<int>, switchedOff);
    QFETCH(int, band);

    ToolSettings settings = settingsWith(6, 1, tol);
    for (int off : switchedOff)
        settings.bands[off - 1].used = false;
    // A 7 x 7 block wholly inside an 8 x 8 picture is one hole of that level.
    QImage picture = uniformPicture(9, 9, 255);
    for (int y = 1; y < 8; ++y)
        for (int x = 1; x < 8; ++x)
            picture.setPixel(x, y, colourOfLevel(level));
    picture = picture.copy(0, 0, 8, 8);
    QTemporaryDir dir;
    const Written out = generate(dir, picture, settings);
    // The blocks that overhang the picture are white enough for no hole
    // unless the tolerance reaches above 210; count only the first.
    QVERIFY(!out.circles.isEmpty() || band == 0);
    if (band == 0) {
        QVERIFY(out.circles.isEmpty() || out.circles[0].x != QStringLiteral("7.00")
                || out.circles[0].y != QStringLiteral("7.00"));
        return;
    }
    QCOMPARE(out.circles[0].x, QStringLiteral("7.00"));
    QCOMPARE(out.circles[0].y, QStringLiteral("7.00"));
    QCOMPARE(out.circles[0].radius, QString::fromLatin1(radiusText(ToolSettings::standard().bands[band - 1].diameter.toFloat())));
}

void TestHolePattern::invertedWhitePictureGetsLargestHoles()
{
    QTemporaryDir dir;
    // Inverted, white is level 0 - also outside the picture - so every block
    // of the 4 x 4 grid gets band 21's 5.0 mm.
    const Written out = generate(dir, uniformPicture(20, 20, 255), settingsWith(6, 1, 0, true));
    QCOMPARE(out.holes, 16u);
    for (const Circle &circle : out.circles)
        QCOMPARE(circle.radius, QStringLiteral("2.50"));
    // Black inverted is white inside, but the blocks that overhang the
    // picture take the outside's 255 as 0: the last column and row of blocks
    // (3 + 4) get holes.
    QCOMPARE(generate(dir, uniformPicture(20, 20, 0), settingsWith(6, 1, 0, true)).holes, 7u);
}

void TestHolePattern::radiusAndSimulationSize_data()
{
    QTest::addColumn<QString>("diameter");
    QTest::addColumn<QString>("radius");
    QTest::addColumn<int>("size");

    QTest::newRow("5.0") << "5.0" << "2.50" << 5;
    QTest::newRow("1.1") << "1.1" << "0.55" << 1;
    QTest::newRow("2.5 halves to even") << "2.5" << "1.25" << 2;
    QTest::newRow("3.5 halves to even") << "3.5" << "1.75" << 4;
    QTest::newRow("1.25 half away") << "1.25" << "0.63" << 1;
    QTest::newRow("0.2 at least 1") << "0.2" << "0.10" << 1;
    QTest::newRow("five characters") << "300" << "150.0" << 255;
}

void TestHolePattern::radiusAndSimulationSize()
{
    QFETCH(QString, diameter);
    QFETCH(QString, radius);
    QFETCH(int, size);
    ToolSettings settings = ToolSettings::standard();
    settings.bands[20].diameter = diameter;
    const auto prepared = prepareTools(settings);
    QVERIFY(std::holds_alternative<HoleTools>(prepared));
    const BandTool &tool = std::get<HoleTools>(prepared).bands[20];
    QCOMPARE(QString::fromLatin1(tool.radius), radius);
    QCOMPARE(tool.size, size);
}

void TestHolePattern::fileLayout()
{
    QTemporaryDir dir;
    const Written out = generate(dir, uniformPicture(8, 8, 0), settingsWith(6, 1));
    QCOMPARE(out.holes, 1u);
    QCOMPARE(out.bytes, QByteArray("  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\n"
                                   "CIRCLE\r\n8\r\nCONTOUR\r\n 10\r\n7.00\r\n 20\r\n7.00\r\n 30\r\n0.0\r\n 40\r\n2.50\r\n0\r\n"
                                   "ENDSEC\r\n  0\r\nEOF\r\n"));

    QCOMPARE(formatFixed2(7.0f), QByteArray("7.00"));
    QCOMPARE(formatFixed2(-2.5f), QByteArray("-2.50"));
    QCOMPARE(formatFixed2(1234567.0f), QByteArray("1234567.00"));
    QCOMPARE(formatFixed2(-0.125f), QByteArray("-0.13"));
    QCOMPARE(formatFixed2(0.001f), QByteArray("0.00"));
}

void TestHolePattern::simulationPicture_data()
{
    QTest::addColumn<double>("faktor");
    QTest::addColumn<bool>("invert");
    QTest::newRow("F1") << 1.0 << false;
    QTest::newRow("F3") << 3.0 << false;
    QTest::newRow("negative") << 1.0 << true;
}

void TestHolePattern::simulationPicture()
{
    QFETCH(double, faktor);
    QFETCH(bool, invert);
    QTemporaryDir dir;
    // Black picture (white when negative): every inner block is band 21, d 5.
    const Written out = generate(dir, uniformPicture(40, 40, invert ? 255 : 0), settingsWith(6, faktor, 0, invert), true);
    QVERIFY(out.holes > 0);
    QCOMPARE(out.simulation.size(), QSize(40, 40));
    const QRgb hole = invert ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    const QRgb sheet = invert ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    // The first hole: X 7 x F, Y 1 x F -> X1 = 7 - 6 = 1, Y1 = 1 + 6 = 7;
    // the second row (shift 3): X1 = 4, Y1 = 13.
    QCOMPARE(out.simulation.pixel(1 + 5 / 2, 7 + 5 / 2), hole);
    QCOMPARE(out.simulation.pixel(4 + 5 / 2, 13 + 5 / 2), hole);
    // The outline is drawn with the pen, and nothing above the first row.
    QCOMPARE(out.simulation.pixel(1, 7 + 5 / 2), sheet);
    QCOMPARE(out.simulation.pixel(3, 3), sheet);
}

void TestHolePattern::refusedSettings_data()
{
    QTest::addColumn<int>("pixels");
    QTest::addColumn<double>("faktor");
    QTest::addColumn<QString>("diameter");
    QTest::newRow("pitch 0") << 0 << 1.0 << "5.0";
    QTest::newRow("pitch -3") << -3 << 1.0 << "5.0";
    QTest::newRow("pitch 65536") << 65536 << 1.0 << "5.0";
    QTest::newRow("factor 0") << 6 << 0.0 << "5.0";
    QTest::newRow("factor -1") << 6 << -1.0 << "5.0";
    QTest::newRow("factor 0.5") << 6 << 0.5 << "5.0";
    QTest::newRow("factor nan") << 6 << qQNaN() << "5.0";
    QTest::newRow("empty diameter") << 6 << 1.0 << "";
    QTest::newRow("comma diameter") << 6 << 1.0 << "5,0";
}

void TestHolePattern::refusedSettings()
{
    QFETCH(int, pixels);
    QFETCH(double, faktor);
    QFETCH(QString, diameter);
    ToolSettings settings = settingsWith(pixels, faktor);
    settings.bands[20].diameter = diameter;
    const auto prepared = prepareTools(settings);
    QVERIFY(std::holds_alternative<QString>(prepared));
    QVERIFY(!std::get<QString>(prepared).isEmpty());

    // An empty diameter in a band switched off is fine: it never takes a hole.
    ToolSettings unused = ToolSettings::standard();
    unused.bands[5].used = false;
    unused.bands[5].diameter.clear();
    QVERIFY(std::holds_alternative<HoleTools>(prepareTools(unused)));
}

void TestHolePattern::avoRoundTrip()
{
    ToolSettings settings = ToolSettings::standard();
    settings.pixels = 9;
    settings.tol = -35;
    settings.faktor = 2.5;
    settings.invert = true;
    settings.bands[0].used = false;
    settings.bands[4].diameter = QStringLiteral("11.9");
    settings.bands[20].diameter = QString(); // the empty last entry
    settings.bands[20].used = false;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("werkzeug.avo"));
    QVERIFY(!SaveToolSettings(path, settings));
    QCOMPARE(QFileInfo(path).size(), 528);

    ToolSettings read = ToolSettings::standard();
    QCOMPARE(LoadToolSettings(path, read), std::nullopt);
    QCOMPARE(read.pixels, 9);
    QCOMPARE(read.tol, -35);
    QCOMPARE(read.faktor, 2.5);
    QCOMPARE(read.invert, true);
    for (int band = 0; band < BandCount; ++band) {
        QCOMPARE(read.bands[band].used, settings.bands[band].used);
        QCOMPARE(read.bands[band].diameter, settings.bands[band].diameter);
    }

    // A typed diameter that is no entry of the list is kept as the default.
    settings.bands[7].diameter = QStringLiteral("3.25");
    QVERIFY(!SaveToolSettings(path, settings));
    QVERIFY(!LoadToolSettings(path, read));
    QCOMPARE(read.bands[7].diameter, QStringLiteral("2.4"));
}

void TestHolePattern::avoFixture()
{
    // sample.avo was written from the record layout: record 0 zeros; band k
    // index 2(k-1), used, invert 1, pixels 5, tolerance -20, factor 2.0;
    // band 3 not used, band 5 index 7 ("1.7"), band 21 index 110 ("12.0").
    QFile fixture(QStringLiteral(ZALKOR_TEST_DATA "/sample.avo"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    const QByteArray bytes = fixture.readAll();

    ToolSettings expected = ToolSettings::standard();
    expected.invert = true;
    expected.pixels = 5;
    expected.tol = -20;
    expected.faktor = 2.0;
    expected.bands[2].used = false;
    expected.bands[4].diameter = QStringLiteral("1.7");
    expected.bands[20].diameter = QStringLiteral("12.0");

    ToolSettings read = ToolSettings::standard();
    QVERIFY(!LoadToolSettings(fixture.fileName(), read));
    QCOMPARE(read.invert, true);
    QCOMPARE(read.pixels, 5);
    QCOMPARE(read.tol, -20);
    QCOMPARE(read.faktor, 2.0);
    for (int band = 0; band < BandCount; ++band) {
        QCOMPARE(read.bands[band].used, expected.bands[band].used);
        QCOMPARE(read.bands[band].diameter, expected.bands[band].diameter);
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("again.avo"));
    QVERIFY(!SaveToolSettings(path, expected));
    QFile again(path);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), bytes);

    // Only record 1 carries invert, pixels, tolerance and factor.
    QByteArray changed = bytes;
    for (int record = 2; record <= 21; ++record) {
        char *p = changed.data() + 24 * record;
        p[5] = 0;
        qToLittleEndian<qint32>(99, p + 8);
        qToLittleEndian<qint32>(7, p + 12);
    }
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(changed);
    out.close();
    ToolSettings fromRecordOne = ToolSettings::standard();
    QVERIFY(!LoadToolSettings(path, fromRecordOne));
    QCOMPARE(fromRecordOne.invert, true);
    QCOMPARE(fromRecordOne.pixels, 5);
    QCOMPARE(fromRecordOne.tol, -20);
}

void TestHolePattern::avoErrors()
{
    QFile fixture(QStringLiteral(ZALKOR_TEST_DATA "/sample.avo"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    const QByteArray good = fixture.readAll();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.avo"));
    auto load = [&](const QByteArray &bytes, ToolSettings &into) {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
        file.close();
        return LoadToolSettings(path, into);
    };
    const ToolSettings standard = ToolSettings::standard();
    auto unchanged = [&](const ToolSettings &s) {
        return s.pixels == 6 && s.faktor == 1.0 && !s.invert && s.tol == 0 && s.bands[2].used
            && s.bands[4].diameter == standard.bands[4].diameter;
    };

    // Pitch and factor out of range refuse the whole file.
    const struct { int pixels; double faktor; } ranges[] = {{0, 1}, {-6, 1}, {65536, 1}, {6, 0}, {6, -2}, {6, 0.5}};
    for (const auto &range : ranges) {
        QByteArray bytes = good;
        qToLittleEndian<qint32>(range.pixels, bytes.data() + 24 + 8);
        quint64 bits;
        std::memcpy(&bits, &range.faktor, 8);
        qToLittleEndian<quint64>(bits, bytes.data() + 24 + 16);
        ToolSettings s = standard;
        const auto error = load(bytes, s);
        QVERIFY2(error && error->contains(path), qPrintable(QString::number(range.pixels)));
        QVERIFY(unchanged(s));
    }

    // Too short, and missing.
    ToolSettings s = standard;
    QVERIFY(load(good.left(527), s));
    QVERIFY(unchanged(s));
    QVERIFY(LoadToolSettings(dir.filePath(QStringLiteral("missing.avo")), s));

    // An index outside band 6's list stops there: bands 1 to 5 and record
    // 1's values are read, band 6 on keep theirs.
    QByteArray bytes = good;
    qToLittleEndian<qint32>(112, bytes.data() + 24 * 6);
    s = standard;
    s.bands[5].diameter = QStringLiteral("9.9");
    QVERIFY(load(bytes, s));
    QCOMPARE(s.pixels, 5);
    QCOMPARE(s.bands[4].diameter, QStringLiteral("1.7"));
    QCOMPARE(s.bands[2].used, false);
    QCOMPARE(s.bands[5].diameter, QStringLiteral("9.9"));
    // Band 1 and 2 have no empty entry: index 111 is outside their list,
    // while it is the empty entry of the others.
    bytes = good;
    qToLittleEndian<qint32>(111, bytes.data() + 24 * 2);
    s = standard;
    QVERIFY(load(bytes, s));
    bytes = good;
    qToLittleEndian<qint32>(111, bytes.data() + 24 * 3);
    QVERIFY(!load(bytes, s));
    QCOMPARE(s.bands[2].diameter, QString());
}

void TestHolePattern::outputName()
{
    QTemporaryDir dir;
    const QString d = dir.path() + QLatin1Char('/');
    QCOMPARE(dxfOutputName(d + "a.dxf"), d + "a.dxf");
    QCOMPARE(dxfOutputName(d + "a.DXF"), d + "a.DXF");
    QCOMPARE(dxfOutputName(d + "a.png"), d + "a.Dxf");
    QCOMPARE(dxfOutputName(d + "a"), d + "a.Dxf");
    QCOMPARE(dxfOutputName(d + "x.y.png"), d + "x.y.Dxf");
    // An existing drawing keeps its spelling, so no second file appears beside it.
    QFile existing(d + "a.dxf");
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();
    QCOMPARE(dxfOutputName(d + "a.png"), d + "a.dxf");
    QCOMPARE(dxfOutputName(d + "a"), d + "a.dxf");
    QCOMPARE(dxfOutputName(d + "ab.png"), d + "ab.Dxf");
}

void TestHolePattern::readBack()
{
    // A picture with a gradient from black to white: several bands.
    QImage picture(120, 90, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 2, x * 2, x * 2));
    QTemporaryDir dir;
    const Written out = generate(dir, picture, settingsWith(4, 2));
    QVERIFY(out.holes > 200);
    const QString path = dir.filePath(QStringLiteral("out.dxf"));

    zk::drawing::Document document;
    const auto read = zk::drawing::readDxfFile(path, document);
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(document.liveEntityCount(), std::size_t(out.holes));
    const auto &entities = document.blocks[std::size_t(document.modelSpace())].entities;
    QCOMPARE(entities.front().type, zk::drawing::EntityType::Circle);
    QCOMPARE(document.layers[std::size_t(entities.front().layer)].name, QStringLiteral("CONTOUR"));
    QCOMPARE(entities.front().v[0], out.circles[0].x.toDouble());
    QCOMPARE(entities.front().v[3], out.circles[0].radius.toDouble());

    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, ezdxf\n"
                                 "doc = ezdxf.readfile(sys.argv[1])\n"
                                 "circles = doc.modelspace().query('CIRCLE')\n"
                                 "print(len(circles), len(circles.query('*[layer==\"CONTOUR\"]')),"
                                 " min(c.dxf.radius for c in circles), max(c.dxf.radius for c in circles))\n"),
                  path});
    QVERIFY(python.waitForFinished(60000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    const QStringList fields = QString::fromLatin1(python.readAllStandardOutput()).simplified().split(' ');
    QCOMPARE(fields.size(), 4);
    QCOMPARE(fields[0].toUInt(), out.holes);
    QCOMPARE(fields[1].toUInt(), out.holes);
    QVERIFY(fields[2].toDouble() < fields[3].toDouble());
}

void TestHolePattern::writeFailureLeavesOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.dxf"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    HoleDxf dxf;
    QVERIFY(!dxf.BeginDxf(path));
    dxf.WriteDxfEntity("1.00", "2.00", "0.50");
    dxf.cancel();
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old"));
    old.close();
    // A folder that does not exist: the message names the file.
    const auto error = dxf.BeginDxf(dir.filePath(QStringLiteral("no/such/out.dxf")));
    QVERIFY(error && error->contains(QStringLiteral("out.dxf")));
}

QTEST_GUILESS_MAIN(TestHolePattern)
#include "tst_holepattern.moc"
