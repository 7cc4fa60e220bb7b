// The drawing engine on real drawings written by other programs, on drawings
// it writes itself, and on broken files.

#include <platform/drawing/Aci.h>
#include <platform/drawing/DisplayList.h>
#include <platform/drawing/Document.h>
#include <platform/drawing/DwgConverter.h>
#include <platform/drawing/DxfReader.h>
#include <platform/drawing/DxfWriter.h>
#include <platform/drawing/Renderer.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace zk::drawing;

namespace {

// ZALKOR_TEST_DATA has to be defined by the build as a quoted string literal, because it is joined
// to the next literal while compiling. The result is a plain path; whether the file exists is left
// to the caller.
QString fixture(const QString &name)
{
    return QStringLiteral(ZALKOR_TEST_DATA "/fixtures/") + name;
}

// Entities flagged as deleted stay in the block's list and are passed over here. The map keeps its
// keys sorted, so walking it gives the alphabetical order in which fixturesOpen_data() spells its
// expected counts.
QMap<QString, int> typeCounts(const Document &doc, int block)
{
    QMap<QString, int> counts;
    for (const Entity &e : doc.blocks[std::size_t(block)].entities)
        if (!(e.flags & EntityFlag::Deleted))
            ++counts[entityTypeName(e.type)];
    return counts;
}

// Takes the extents from the same renderer that draws afterwards and fits the view to them, so the
// whole model space is in the picture whatever its coordinates are.
QImage render(const Document &doc, QSize size = QSize(800, 500))
{
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    Renderer r;
    Viewport vp;
    vp.setSize(size);
    vp.fit(r.displayList(doc, doc.modelSpace(), vp.rotation()).extents());
    RenderOptions o;
    // The ink counts in the tests treat pure white as empty, so the background has to be the light
    // one.
    o.blackBackground = false;
    r.draw(doc, doc.modelSpace(), p, vp, o);
    return img;
}

// Mean difference of two pictures reduced to 1/8 of their size, 0 to 255:
// tolerant of a pixel here or there, not of a missing or misplaced entity.
double difference(const QImage &a, const QImage &b)
{
    // The default 800 x 500 picture shrinks to 100 x 62 cells, the half cell being dropped. Both
    // sides must be at least 8 pixels, otherwise the division at the end is by zero. The second
    // picture is forced to the size of the first, so a difference in size alone is not reported.
    const QSize small(a.width() / 8, a.height() / 8);
    const QImage x = a.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    const QImage y = b.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int j = 0; j < small.height(); ++j)
        for (int i = 0; i < small.width(); ++i) {
            const QRgb p = x.pixel(i, j), q = y.pixel(i, j);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    // Averaged over three channels. For 100 x 62 cells the divisor is 18600, so one cell that
    // turns from white to black adds 765 / 18600, about 0.04.
    return sum / (3.0 * small.width() * small.height());
}

// Flattened geometry of a layout, as the renderer sees it, for comparisons.
std::vector<double> geometry(const Document &doc)
{
    // The coordinates come out in the order the entities are built. roundTrip() compares them
    // index by index, so it also notices entities that return in another order.
    DisplayList l;
    l.build(doc, doc.modelSpace(), Rotation{}, 0);
    std::vector<double> pts = l.points;
    return pts;
}

// Every entity kind the engine keeps, on two layers.
Document sampleDocument()
{
    // Several tests depend on the exact contents: the type counts, the layer names, the colour of
    // "Kontur", the attribute tag and value, and the position of the line. An added entity has to
    // be matched by the expectations in roundTrip(), layerFilterWritesACopy() and
    // pickingFindsTheNearestEntity().
    Document doc;
    // Must come before modelSpace(), whose result is used as a block index from here on.
    doc.ensureSpaces();
    const int model = doc.modelSpace();
    doc.layerIndex(QStringLiteral("0"));
    const int contour = doc.layerIndex(QStringLiteral("Kontur"));
    doc.layers[std::size_t(contour)].color = 3;
    const int text = doc.layerIndex(QStringLiteral("Text"));
    // Copies the list into v from index 0 without a bounds check, so a list must not be longer
    // than that array. Values left out keep the defaults of Entity; geometry of variable length
    // goes into the pool.
    const auto add = [&](EntityType t, int layer, std::initializer_list<double> v, std::vector<double> pool = {}) {
        Entity e;
        e.type = t;
        e.layer = layer;
        int i = 0;
        for (double d : v)
            e.v[i++] = d;
        return doc.addEntity(model, e, pool);
    };
    add(EntityType::Line, contour, {0, 0, 0, 100, 0, 0});
    add(EntityType::Circle, contour, {50, 50, 0, 10});
    add(EntityType::Arc, contour, {50, 50, 0, 20, 30, 200});
    // Four numbers per vertex, the last being the bulge. The values 0.5 and -1 give arcs turning
    // in opposite directions, so curved segments of both signs go through the round trip.
    add(EntityType::LwPolyline, contour, {}, {0, 10, 0, 0.5, 40, 10, 0, 0, 40, 30, 0, -1, 0, 30, 0, 0});
    // Centre, end of the long axis relative to the centre, ratio of the axes, then start and end
    // parameter. From 0 to 2 pi it is a closed ellipse.
    add(EntityType::Ellipse, contour, {120, 40, 0, 30, 10, 0, 0.4, 0, 2 * M_PI});
    // A cubic spline with four control points and clamped knots.
    add(EntityType::Spline, contour, {3, 8, 4, 0}, {0, 0, 0, 0, 1, 1, 1, 1, 150, 0, 0, 1, 170, 40, 0, 1, 190, -20, 0, 1, 210, 10, 0, 1});
    // The corners run in the zigzag order of a DXF SOLID: the third lies above the first and the
    // fourth above the second. Listed around the outline instead, the shape would be a bow tie.
    add(EntityType::Solid, contour, {0, -20, 0, 20, -20, 0, 0, -10, 0, 20, -10, 0});
    {
        Entity e;
        e.type = EntityType::Text;
        e.layer = text;
        e.v[0] = 5;
        e.v[1] = 60;
        e.v[6] = 5;
        e.v[8] = 1;
        e.text = doc.addString(QStringLiteral("Maß Ø 12"));
        doc.addEntity(model, e);
        // The entity is reused, so the multi-line text keeps the layer, the x position and the
        // height set for the single-line text above; only what differs is assigned.
        e.type = EntityType::MText;
        e.v[1] = 80;
        e.v[10] = 1;
        // \P is the paragraph break inside a multi-line text. It is why releases without MTEXT are
        // expected to give two TEXT entities for this one.
        e.text = doc.addString(QStringLiteral("Zeile eins\\PZeile zwei"));
        doc.addEntity(model, e);
    }
    // A block with a square and an attribute definition, inserted with a value.
    Block b;
    b.name = QStringLiteral("RAHMEN");
    doc.blocks.push_back(b);
    // The block is addressed by its index from here on. The index stays valid when the list of
    // blocks grows, which a reference into it would not.
    const int blk = int(doc.blocks.size()) - 1;
    {
        Entity e;
        e.type = EntityType::LwPolyline;
        // The closing side comes from the flag: four vertices give four sides without repeating
        // the first one.
        e.flags = EntityFlag::Closed;
        doc.addEntity(blk, e, {0, 0, 0, 0, 10, 0, 0, 0, 10, 10, 0, 0, 0, 10, 0, 0});
        Entity d;
        d.type = EntityType::AttDef;
        d.v[6] = 2;
        d.v[8] = 1;
        d.tag = doc.addString(QStringLiteral("NUMMER"));
        doc.addEntity(blk, d);
        Entity ins;
        ins.type = EntityType::Insert;
        ins.layer = contour;
        ins.block = blk;
        ins.v[0] = 200;
        ins.v[1] = 100;
        // Scale 2 on each axis, so the square's sides of 10 come out 20 long. Together with the
        // turn and the shift this makes the geometry comparison cover the transformation of a
        // block.
        ins.v[3] = ins.v[4] = ins.v[5] = 2;
        ins.v[6] = 30;
        ins.v[7] = ins.v[8] = 1;
        doc.addEntity(model, ins);
        // Nothing set here points to the insert; the attribute belongs to it by following it
        // directly in the list. It is on another layer than its insert on purpose, which
        // layerFilterWritesACopy() makes use of.
        Entity a;
        a.type = EntityType::Attrib;
        a.layer = text;
        a.v[0] = 201;
        a.v[1] = 101;
        a.v[6] = 2;
        a.v[8] = 1;
        a.tag = doc.addString(QStringLiteral("NUMMER"));
        a.text = doc.addString(QStringLiteral("4711"));
        doc.addEntity(model, a);
    }
    {
        Entity h;
        h.type = EntityType::Hatch;
        h.layer = contour;
        h.flags = EntityFlag::SolidFill;
        h.text = doc.addString(QStringLiteral("SOLID"));
        // The pool starts with the number of corners, followed by three numbers for each: 1 + 4 *
        // 3 = 13 values.
        doc.addEntity(model, h, {4, 60, 0, 0, 80, 0, 0, 80, 20, 0, 60, 20, 0});
    }
    return doc;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data fills a
// table, and the slot of the same name without the ending runs once per row. A failed QVERIFY or
// QCOMPARE returns from the running function at once, so anything that has to be restored must be
// restored before the check. The class has no fields: each test builds its own documents, and
// folders where it needs them.
class TestDrawingEngine : public QObject
{
    Q_OBJECT

private slots:
    void aciColours_data();
    void aciColours();
    void fixturesOpen_data();
    void fixturesOpen();
    void converterCachesByTimeStamp();
    void roundTrip_data();
    void roundTrip();
    void layerFilterWritesACopy();
    void damagedFiles_data();
    void damagedFiles();
    void zoomedViewTouchesOnlyVisibleEntities();
    void pickingFindsTheNearestEntity();
    void leaderArrowheads_data();
    void leaderArrowheads();
};

// The rows from 10 to 13 show the pattern within a group of ten: even numbers are the pure colour,
// odd ones the same hue paler, and higher ones darker.
void TestDrawingEngine::aciColours_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("10") << 10 << QColor(255, 0, 0);
    QTest::newRow("11") << 11 << QColor(255, 129, 129);
    QTest::newRow("12") << 12 << QColor(178, 0, 0);
    QTest::newRow("13") << 13 << QColor(178, 90, 90);
    QTest::newRow("19") << 19 << QColor(60, 30, 30);
    QTest::newRow("20") << 20 << QColor(255, 63, 0);
    QTest::newRow("30") << 30 << QColor(255, 127, 0);
    QTest::newRow("50") << 50 << QColor(255, 255, 0);
    QTest::newRow("240") << 240 << QColor(255, 0, 63);
    QTest::newRow("254") << 254 << QColor(188, 188, 188);
    QTest::newRow("255 darker than 254") << 255 << QColor(173, 173, 173);
    QTest::newRow("table 3") << 3 << QColor(0, 255, 0);
    QTest::newRow("table 9") << 9 << QColor(128, 128, 128);
}

void TestDrawingEngine::aciColours()
{
    QFETCH(int, index);
    QFETCH(QColor, colour);
    QCOMPARE(aciColor(index), colour);
    // The rows named "table" have an index below 10 and are checked through aciColor() only.
    if (index >= 10)
        QCOMPARE(AciToColor(index), colour);
}

// The counts must be in alphabetical order and joined by a comma and a space, as the test compares
// one string. Empty counts mean that the types are not checked, while an empty skipped column
// means that nothing may have been skipped.
void TestDrawingEngine::fixturesOpen_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("layers");
    QTest::addColumn<QString>("counts");
    QTest::addColumn<QString>("skipped");
    QTest::newRow("sample_2000.dxf") << "sample_2000.dxf" << QStringList{"0", "Tavolo 1"}
                                     << "CIRCLE 1, LINE 3, LWPOLYLINE 1, TEXT 1" << "";
    QTest::newRow("sample_2000.dwg") << "sample_2000.dwg" << QStringList{"0", "Tavolo 1"}
                                     << "CIRCLE 1, LINE 3, LWPOLYLINE 1, TEXT 1" << "";
    QTest::newRow("2000_entities-2d.dwg")
        << "2000_entities-2d.dwg" << QStringList{"0", "Defpoints"}
        << "ARC 1, ATTDEF 1, ATTRIB 1, CIRCLE 1, DIMENSION 1, INSERT 2, LINE 1, LWPOLYLINE 1, POINT 1, SOLID 1, TEXT 1"
        << "SHAPE 1";
    QTest::newRow("2004_HatchG.dwg") << "2004_HatchG.dwg" << QStringList{"0"} << "HATCH 2, LWPOLYLINE 2" << "";
    QTest::newRow("2018_Arc.dwg") << "2018_Arc.dwg" << QStringList{"0"} << "ARC 1" << "";
    QTest::newRow("2018_Leader.dwg") << "2018_Leader.dwg" << QStringList{"0"}
                                     << "IMAGE 5, LEADER 2, LINE 1, LWPOLYLINE 1, MTEXT 1" << "";
    QTest::newRow("r14_v.dwg") << "r14_v.dwg" << QStringList{"0", "R-DOOR-ANNO", "R-DOOR-DETL", "R-DOOR-OTLN", "R-DOOR-PATT"}
                               << "LINE 16, TEXT 1" << "";
    QTest::newRow("2010_Leader.dxf") << "2010_Leader.dxf" << QStringList{"0"}
                                     << "" << "TOLERANCE 1";
}

void TestDrawingEngine::fixturesOpen()
{
    QFETCH(QString, file);
    QFETCH(QStringList, layers);
    QFETCH(QString, counts);
    QFETCH(QString, skipped);
    const QString path = fixture(file);
    QVERIFY2(QFile::exists(path), qPrintable(path));
    // A new cache folder per row, so a DWG is converted anew each time and no result of an earlier
    // run can hide a failing converter.
    QTemporaryDir cache;
    Document doc;
    QString dxf = path;
    // A DXF goes to the reader as it is; a DWG is first converted, and the reader then gets the
    // converter's output.
    if (looksLikeDwg(path)) {
        DwgConverter conv;
        conv.setCacheFolder(cache.path());
        // A missing converter fails the test rather than skipping it.
        QVERIFY2(!conv.command().program.isEmpty(), "node or the converter's npm packages are missing");
        const ConvertResult r = conv.toDxf(path);
        QVERIFY2(r.ok, qPrintable(r.error));
        dxf = r.dxfPath;
    }
    const ReadResult r = readDxfFile(dxf, doc);
    QVERIFY2(r.ok, qPrintable(r.error));

    QStringList names;
    for (const Layer &l : doc.layers)
        names << l.name;
    // Sorting both lists makes the order of the layer table irrelevant, while a missing,
    // additional or doubled layer still shows in the joined text.
    names.sort(Qt::CaseInsensitive);
    QStringList expected = layers;
    expected.sort(Qt::CaseInsensitive);
    QCOMPARE(names.join(','), expected.join(','));

    if (!counts.isEmpty()) {
        QStringList got;
        const auto c = typeCounts(doc, doc.modelSpace());
        for (auto it = c.begin(); it != c.end(); ++it)
            got << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
        QCOMPARE(got.join(QStringLiteral(", ")), counts);
    }
    // Compared for every row, unlike the counts, so a type that the reader newly leaves out does
    // not go unnoticed.
    QStringList skippedGot;
    for (auto it = doc.skipped.begin(); it != doc.skipped.end(); ++it)
        skippedGot << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    QCOMPARE(skippedGot.join(QStringLiteral(", ")), skipped);

    // The picture against the one checked by eye (a tolerance, not exact pixels).
    const QImage picture = render(doc);
    QString name = file;
    // The dot before the extension is replaced as well, so sample_2000.dxf and sample_2000.dwg get
    // separate references, sample_2000_dxf.png and sample_2000_dwg.png.
    name.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString reference = QStringLiteral(ZALKOR_TEST_DATA "/reference/%1.png").arg(name);
    // Saved before the reference is loaded, so a run with this variable compares the picture with
    // itself and proves nothing about it. New references have to be looked at before they are
    // kept.
    if (qEnvironmentVariableIsSet("ZALKOR_WRITE_REFERENCES"))
        picture.save(reference);
    const QImage expectedPicture(reference);
    QVERIFY2(!expectedPicture.isNull(), qPrintable(reference));
    const double diff = difference(picture, expectedPicture);
    // With 6200 cells, a mean of 2.0 corresponds to about 48 cells changing fully between black
    // and white.
    QVERIFY2(diff < 2.0, qPrintable(QStringLiteral("%1 differs by %2").arg(file).arg(diff)));
    // And it is not an empty picture.
    int ink = 0;
    // Needed besides the comparison because a drawing of a few thin lines is nearly all white, and
    // a blank picture could stay below the tolerance. Every second pixel in both directions gives
    // 400 x 250 samples.
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2)
            ink += picture.pixel(x, y) != qRgb(255, 255, 255);
    QVERIFY2(ink > 10, qPrintable(file));
}

void TestDrawingEngine::converterCachesByTimeStamp()
{
    const QString source = fixture(QStringLiteral("2018_Arc.dwg"));
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("arc.dwg"));
    QVERIFY(QFile::copy(source, copy));
    // QFile::copy takes over the permissions, so the copy of a read-only fixture would be
    // read-only too and could not be opened for the change of its time stamp further down.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    DwgConverter conv;
    conv.setCacheFolder(dir.filePath(QStringLiteral("cache")));
    const ConvertResult first = conv.toDxf(copy);
    QVERIFY2(first.ok, qPrintable(first.error));
    QVERIFY(!first.fromCache);
    // Started after the first conversion, so only the answer from the cache is timed.
    QElapsedTimer t;
    t.start();
    const ConvertResult again = conv.toDxf(copy);
    QVERIFY(again.ok && again.fromCache);
    QCOMPARE(again.dxfPath, first.dxfPath);
    QVERIFY(t.elapsed() < 50);
    // A new time stamp means a new conversion.
    QFile f(copy);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // The file has to be open for this. The content stays the same and only the time moves, by a
    // full minute, so that file systems with coarse time stamps show a difference as well.
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    f.close();
    const ConvertResult changed = conv.toDxf(copy);
    QVERIFY(changed.ok && !changed.fromCache);
    // A DWG the reader cannot read gives a German message.
    const QString broken = dir.filePath(QStringLiteral("kaputt.dwg"));
    QFile b(broken);
    QVERIFY(b.open(QIODevice::WriteOnly));
    // A DWG version tag followed by filler bytes: the start looks like a drawing, the rest does
    // not.
    b.write("AC1015");
    b.write(QByteArray(2000, '\x5a'));
    b.close();
    const ConvertResult bad = conv.toDxf(broken);
    QVERIFY(!bad.ok);
    QVERIFY2(bad.error.contains(QLatin1String("kaputt.dwg")), qPrintable(bad.error));
    // Without a converter nothing is started and the message says so, naming
    // the drawing and, where Node.js is missing, that.
    DwgConverter none;
    none.setCommand({});
    // A cache folder of its own, as the results already stored for this copy could otherwise
    // answer without any command. The same holds for cache3 below.
    none.setCacheFolder(dir.filePath(QStringLiteral("cache2")));
    const QString unset = none.toDxf(copy).error;
    QVERIFY2(unset.contains(QLatin1String("Umwandlungsprogramm")) && unset.contains(copy), qPrintable(unset));
    const QByteArray path = qgetenv("PATH");
    // The temporary folder holds no programs, so Node.js cannot be found through PATH during the
    // next call.
    qputenv("PATH", dir.path().toLocal8Bit());
    const QString noNode = none.toDxf(copy).error;
    // Restored before the result is checked: a failing check leaves the function and would take
    // the changed PATH into the tests that follow.
    qputenv("PATH", path);
    QVERIFY2(noNode.contains(QLatin1String("Node.js")) && noNode.contains(copy), qPrintable(noNode));
    // A command that cannot start names the program and the drawing.
    DwgConverter missing;
    missing.setCommand(parseConverterCommand(QStringLiteral("/opt/fehlt/dwg2dxf %1 %2")));
    missing.setCacheFolder(dir.filePath(QStringLiteral("cache3")));
    const QString cannotStart = missing.toDxf(copy).error;
    QVERIFY2(cannotStart.contains(QLatin1String("/opt/fehlt/dwg2dxf")) && cannotStart.contains(copy),
             qPrintable(cannotStart));
}

void TestDrawingEngine::roundTrip_data()
{
    QTest::addColumn<int>("version");
    // One row per output version, named after it, so a failure shows which version broke.
    for (int v = 0; v <= 7; ++v)
        QTest::newRow(qPrintable(dxfVersionName(v))) << v;
}

void TestDrawingEngine::roundTrip()
{
    QFETCH(int, version);
    const Document doc = sampleDocument();
    WriteOptions o;
    o.version = version;
    // The coordinates pass through decimal text, and its rounding must stay below the 1e-6 allowed
    // in the comparison of the geometry.
    o.precision = 10;
    const QByteArray bytes = writeDxf(doc, o);
    QVERIFY(bytes.contains(dxfVersionName(version).toLatin1()));
    QVERIFY(bytes.contains("\r\n"));
    Document back;
    const ReadResult r = readDxf(bytes, back, QStringLiteral("rt.dxf"));
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(back.skipped.isEmpty());

    const auto counts = typeCounts(back, back.modelSpace());
    // The number is an index into the versions, not a release number. From 5 on the newer types
    // are expected back as themselves.
    if (version < 5) {
        // Types that release 12 and older lack are mapped down.
        QVERIFY(!bytes.contains("\nLWPOLYLINE\r") && !bytes.contains("\nELLIPSE\r") && !bytes.contains("\nSPLINE\r")
                && !bytes.contains("\nMTEXT\r"));
        QCOMPARE(counts.value(QStringLiteral("MTEXT")), 0);
        QCOMPARE(counts.value(QStringLiteral("TEXT")), 3); // the text and the two lines of the multi-line text
    } else {
        QCOMPARE(counts.value(QStringLiteral("ELLIPSE")), 1);
        QCOMPARE(counts.value(QStringLiteral("SPLINE")), 1);
        QCOMPARE(counts.value(QStringLiteral("MTEXT")), 1);
    }
    QCOMPARE(counts.value(QStringLiteral("INSERT")), 1);
    QCOMPARE(counts.value(QStringLiteral("ATTRIB")), 1);
    // The limit is one version later than for the other types: version 5 keeps ELLIPSE, SPLINE and
    // MTEXT but is expected to give no HATCH.
    QCOMPARE(counts.value(QStringLiteral("HATCH")), version >= 6 ? 1 : 0);

    // Same geometry: the flattened lines of the shown drawing match point for
    // point (texts aside), whatever the entity types became.
    const std::vector<double> a = geometry(doc), b = geometry(back);
    // Has to come before the loop, which runs over the length of a and indexes b with it.
    QCOMPARE(b.size(), a.size());
    double worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::fabs(a[i] - b[i]));
    QVERIFY2(worst < 1e-6, qPrintable(QString::number(worst)));

    // Layers, colours, attribute tag and value and the German text survive.
    const int kontur = back.findLayer(QStringLiteral("Kontur"));
    QVERIFY(kontur >= 0);
    QCOMPARE(int(back.layers[std::size_t(kontur)].color), 3);
    // The attribute flag is assigned anew for each attribute, which is enough because exactly one
    // was counted above. The text flag is only ever set, since old versions return three texts and
    // just one of them is the one looked for.
    bool attrib = false, text = false;
    for (const Entity &e : back.blocks[std::size_t(back.modelSpace())].entities) {
        if (e.type == EntityType::Attrib)
            attrib = back.string(e.tag) == QLatin1String("NUMMER") && back.string(e.text) == QLatin1String("4711");
        if (e.type == EntityType::Text && back.string(e.text) == QStringLiteral("Maß Ø 12"))
            text = true;
    }
    QVERIFY(attrib);
    QVERIFY(text);
}

void TestDrawingEngine::layerFilterWritesACopy()
{
    const Document doc = sampleDocument();
    const std::size_t before = doc.liveEntityCount();
    WriteOptions o;
    o.filterLayers = true;
    // Written in capitals while the layer is called "Text", so the filter has to match names
    // regardless of case.
    o.layers = {QStringLiteral("TEXT")};
    Document back;
    QVERIFY(readDxf(writeDxf(doc, o), back));
    // The filter may leave entities out of the output only; the source document must keep all of
    // its own.
    QCOMPARE(doc.liveEntityCount(), before);
    const auto counts = typeCounts(back, back.modelSpace());
    QCOMPARE(counts.value(QStringLiteral("LINE")), 0);
    QCOMPARE(counts.value(QStringLiteral("TEXT")), 1);
    // Holds only as long as the default version of WriteOptions is one that keeps multi-line
    // texts.
    QCOMPARE(counts.value(QStringLiteral("MTEXT")), 1);
    // The attribute goes with its insert, whose layer is not chosen.
    QCOMPARE(counts.value(QStringLiteral("ATTRIB")), 0);
    QCOMPARE(counts.value(QStringLiteral("INSERT")), 0);
}

void TestDrawingEngine::damagedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QByteArray good = writeDxf(sampleDocument(), WriteOptions{});
    // Half of a valid file has lost its end marker, wherever the cut happens to fall.
    QTest::newRow("cut in the middle") << good.left(good.size() / 2) << "unvollständig";
    QTest::newRow("cut after a group code") << QByteArray("  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nLINE\r\n 10")
                                            << "unvollständig";
    QByteArray wrong = good;
    // Three characters are replaced by three, so only the group code is spoilt and all that
    // follows stays in place. The pattern includes the line end to avoid longer numbers that start
    // with 10.
    wrong.replace(wrong.indexOf(" 10\r\n"), 3, "x10");
    QTest::newRow("group code no number") << wrong << "Gruppencode";
    // Eleven digits, beyond the 2147483647 that a 32-bit integer can hold.
    QTest::newRow("huge group code") << QByteArray("99999999999\r\nX\r\n") << "Gruppencode";
    // The largest double is about 1.8e308, so 1e999 has no finite value. It must be reported
    // instead of entering the drawing as infinity.
    QTest::newRow("number too large")
        << QByteArray("  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nLINE\r\n  8\r\n0\r\n 10\r\n1e999\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n")
        << "Zahl";
    // Number parsers often accept "nan" as a valid value, hence a row of its own.
    QTest::newRow("not a number")
        << QByteArray("  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nCIRCLE\r\n 40\r\nnan\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n")
        << "Zahl";
    QTest::newRow("no end")
        << QByteArray("  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nLINE\r\n  8\r\n0\r\n  0\r\nENDSEC\r\n") << "unvollständig";
    QTest::newRow("empty") << QByteArray() << "unvollständig";
}

void TestDrawingEngine::damagedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    Document doc;
    const ReadResult r = readDxf(bytes, doc, QStringLiteral("kaputt.dxf"));
    // A damaged file must be refused with a message that names both the problem and the file. What
    // was read up to that point is not looked at.
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(message), qPrintable(r.error));
    QVERIFY2(r.error.contains(QLatin1String("kaputt.dxf")), qPrintable(r.error));
}

void TestDrawingEngine::zoomedViewTouchesOnlyVisibleEntities()
{
    // A grid of 100 x 100 circles; a window of 1 % of the area sees about 1 % of them.
    Document doc;
    doc.ensureSpaces();
    for (int i = 0; i < 100; ++i)
        for (int j = 0; j < 100; ++j) {
            Entity e;
            e.type = EntityType::Circle;
            e.v[0] = i * 10;
            e.v[1] = j * 10;
            e.v[3] = 3;
            doc.blocks[std::size_t(doc.modelSpace())].entities.push_back(e);
        }
    // Also entities far too large or broken for display do not disturb.
    Entity huge;
    huge.type = EntityType::Circle;
    huge.v[3] = 1e300;
    doc.blocks[std::size_t(doc.modelSpace())].entities.push_back(huge);
    // The entities were pushed straight into the block instead of through addEntity(), so the
    // document has to be told of the change before it is drawn.
    doc.touch();
    Renderer r;
    Viewport vp;
    vp.setSize(QSizeF(400, 400));
    QImage img(400, 400, QImage::Format_RGB32);
    QPainter p(&img);
    const QRectF ext = r.displayList(doc, doc.modelSpace(), vp.rotation()).extents();
    // The grid reaches from -3 to 993, a width of 996. With the circle of radius 1e300 included,
    // the extents would be useless for fitting the view.
    QVERIFY(ext.width() < 2000);
    vp.fit(ext, 0);
    r.draw(doc, doc.modelSpace(), p, vp, RenderOptions{});
    // Exactly the grid: the huge circle is not among the items drawn.
    QCOMPARE(r.lastItemsDrawn(), std::size_t(10000));
    // The window is given in drawing units. Circles of radius 3 touch it when their centre lies
    // between 397 and 503, which is 11 per axis or 121 in all; the limits of 100 and 200 leave
    // room for a coarser selection.
    vp.zoomWindow(QPointF(400, 400), QPointF(500, 500));
    r.draw(doc, doc.modelSpace(), p, vp, RenderOptions{});
    QVERIFY2(r.lastItemsDrawn() <= 200, qPrintable(QString::number(r.lastItemsDrawn())));
    QVERIFY(r.lastItemsDrawn() >= 100);
}

void TestDrawingEngine::pickingFindsTheNearestEntity()
{
    const Document doc = sampleDocument();
    DisplayList l;
    l.build(doc, doc.modelSpace(), Rotation{}, 0);
    // The line runs along y = 0 from x = 0 to 100, so it is 0.5 away from this point and within
    // the reach of 2.
    const int hit = l.nearest(50, 0.5, 2);
    QVERIFY(hit >= 0);
    // The hit is an index into the display list, not into the block. The item's entity field leads
    // back to the entity it was made from.
    QCOMPARE(doc.blocks[std::size_t(doc.modelSpace())].entities[std::size_t(l.items[std::size_t(hit)].entity)].type,
             EntityType::Line);
    // With nothing within reach the answer is -1, which must not be used as an index.
    QCOMPARE(l.nearest(-500, -500, 2), -1);
}

namespace {

// A drawing of the given entities, its arrowhead size 2.5 (a metric drawing).
QByteArray withArrowSize(const QByteArray &entities)
{
    // Lines end in a bare line feed here, whereas the writer uses CR and LF, so these rows also
    // show that the reader takes both.
    return "  0\nSECTION\n  2\nHEADER\n  9\n$DIMASZ\n 40\n2.5\n  9\n$DIMSCALE\n 40\n1.0\n  0\nENDSEC\n"
           "  0\nSECTION\n  2\nENTITIES\n" + entities + "  0\nENDSEC\n  0\nEOF\n";
}

} // namespace

// The list of sizes also fixes the number of arrowheads: an empty list means that there must be
// none.
void TestDrawingEngine::leaderArrowheads_data()
{
    QTest::addColumn<QByteArray>("dxf");
    QTest::addColumn<QList<double>>("sizes"); // per arrowhead, in drawing order

    // Three points, (0, 0), (30, 40) and (60, 40). The first stretch has length 50 and direction
    // (0.6, 0.8), which keeps the expected arrowheads easy to work out.
    const QByteArray leader = "  0\nLEADER\n  8\n0\n 10\n0\n 20\n0\n 10\n30\n 20\n40\n 10\n60\n 20\n40\n";
    QTest::newRow("leader, size of the drawing") << withArrowSize(leader) << QList<double>{2.5};
    QTest::newRow("leader without arrowhead")
        << withArrowSize("  0\nLEADER\n  8\n0\n 71\n0\n 10\n0\n 20\n0\n 10\n30\n 20\n40\n") << QList<double>{};
    // The leader's own dimension style override: key 41 (arrowhead size); the
    // value 41 of key 40 before it is no key.
    QTest::newRow("leader with its own size")
        << withArrowSize(leader + "1001\nACAD\n1000\nDSTYLE\n1002\n{\n1070\n40\n1070\n41\n1070\n41\n1040\n5.0\n1002\n}\n")
        << QList<double>{5.0};
    // One point, or two equal ones in the next row, gives no direction to align an arrowhead with.
    QTest::newRow("leader of one point") << withArrowSize("  0\nLEADER\n  8\n0\n 10\n5\n 20\n5\n") << QList<double>{};
    QTest::newRow("leader of one spot")
        << withArrowSize("  0\nLEADER\n  8\n0\n 10\n5\n 20\n5\n 10\n5\n 20\n5\n") << QList<double>{};
    // Two leader lines with arrowheads, the landing line without.
    QTest::newRow("multileader")
        << withArrowSize("  0\nMULTILEADER\n  8\n0\n300\nCONTEXT_DATA{\n 40\n1.0\n 41\n2.5\n140\n4.0\n"
                         "302\nLEADER{\n 10\n50\n 20\n40\n 11\n1\n 21\n0\n 40\n8\n"
                         "304\nLEADER_LINE{\n 10\n0\n 20\n0\n305\n}\n"
                         "304\nLEADER_LINE{\n 10\n0\n 20\n80\n305\n}\n303\n}\n301\n}\n")
        << QList<double>{4.0, 4.0};
    // A drawing without the header: AutoCAD's default size.
    QTest::newRow("no header") << QByteArray("  0\nSECTION\n  2\nENTITIES\n" + leader + "  0\nENDSEC\n  0\nEOF\n")
                               << QList<double>{0.18};
}

void TestDrawingEngine::leaderArrowheads()
{
    QFETCH(QByteArray, dxf);
    QFETCH(QList<double>, sizes);
    Document doc;
    const ReadResult r = readDxf(dxf, doc);
    QVERIFY2(r.ok, qPrintable(r.error));
    const Block &model = doc.blocks[std::size_t(doc.modelSpace())];
    QCOMPARE(model.entities.size(), std::size_t(1));
    const Entity &e = model.entities.front();
    // The pool is shared by the whole block, so the entity's own numbers begin at poolBegin.
    const std::vector<LeaderArrow> arrows = leaderArrows(e, model.pool.data() + e.poolBegin);
    QCOMPARE(int(arrows.size()), int(sizes.size()));
    for (std::size_t i = 0; i < arrows.size(); ++i) {
        const LeaderArrow &a = arrows[i];
        const double size = sizes[qsizetype(i)];
        // The tip on the line's first point, as long as the size, a third of it wide,
        // its axis along the line.
        const double *first = model.pool.data() + e.poolBegin + 1;
        // Corner 0 is the tip, 1 and 2 are the base. For size 2.5 along (0.6, 0.8) from the
        // origin, the middle of the base is (1.5, 2) and the base is about 0.833 wide.
        const double baseX = (a.x[1] + a.x[2]) / 2, baseY = (a.y[1] + a.y[2]) / 2;
        QCOMPARE(std::hypot(baseX - a.x[0], baseY - a.y[0]), size);
        QVERIFY(std::abs(std::hypot(a.x[2] - a.x[1], a.y[2] - a.y[1]) - size / 3) < 1e-9);
        // The points looked at belong to the first line, so position and direction are checked for
        // the first arrowhead only; later ones are checked for their size.
        if (i == 0) {
            QCOMPARE(a.x[0], first[0]);
            QCOMPARE(a.y[0], first[1]);
            // A point takes three numbers in the pool, so the second point starts at index 3.
            const double lx = first[3] - first[0], ly = first[4] - first[1];
            // The cross product is zero for parallel directions but also for opposite ones; the
            // positive dot product in the next check rules those out.
            QVERIFY(std::abs(lx * (baseY - a.y[0]) - ly * (baseX - a.x[0])) < 1e-9); // parallel
            QVERIFY(lx * (baseX - a.x[0]) + ly * (baseY - a.y[0]) > 0);            // same way
        }
    }
    // Drawn filled: the pixels at the middle of the first arrowhead are inked
    // (where it is large enough to be seen).
    if (!arrows.empty() && sizes.front() >= 1) {
        const QImage picture = render(doc, QSize(400, 400));
        // render() keeps its view to itself, so the same view is set up again. Size and fit must
        // stay as they are there, or the point below would land beside the arrowhead.
        Renderer renderer;
        Viewport vp;
        vp.setSize(QSize(400, 400));
        vp.fit(renderer.displayList(doc, doc.modelSpace(), vp.rotation()).extents());
        const LeaderArrow &a = arrows.front();
        // The centre of gravity lies inside the triangle. An arrowhead drawn as a mere outline
        // would leave white pixels in the 3 x 3 square around it.
        const QPointF mid = vp.toScreen((a.x[0] + a.x[1] + a.x[2]) / 3, (a.y[0] + a.y[1] + a.y[2]) / 3);
        int ink = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                ink += picture.pixel(mid.toPoint() + QPoint(dx, dy)) != qRgb(255, 255, 255);
        QCOMPARE(ink, 9);
    }
    // Written as filled triangles beside the lines, for every version.
    for (int version : {4, 7}) {
        // One version on either side of the limit in roundTrip(), below and above 5. Leaders
        // without arrowheads must give no triangles at all.
        WriteOptions o;
        o.version = version;
        Document again;
        QVERIFY(readDxf(writeDxf(doc, o), again).ok);
        QCOMPARE(typeCounts(again, again.modelSpace()).value(QStringLiteral("SOLID")), int(sizes.size()));
    }
}

// Provides main() with the application object that drawing text into images needs. The moc output
// is included because the class with Q_OBJECT is declared in a source file, not in a header.
QTEST_MAIN(TestDrawingEngine)
#include "tst_drawingengine.moc"
