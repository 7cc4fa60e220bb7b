// STEP and IGES through OpenCASCADE. block.stp is written by hand: a faceted
// block 30 x 20 x 10 mm whose corner lies at (5, 0, 0). block.igs is a block
// 40 x 20 x 10 mm at the origin as OpenCASCADE's IGES writer puts it. The box
// with a hole is made by the test with OpenCASCADE and written as STEP.

#include "platform/shape3d/ShapeModel.h"
#include "platform/shape3d/ShapeView.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_Printer.hxx>
#include <STEPControl_Writer.hxx>
#include <gp_Ax2.hxx>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace zk::shape3d;

namespace {

QString fixture(const char *name)
{
    return QStringLiteral(ZALKOR_TEST_DATA "/") + QLatin1String(name);
}

bool near(const QVector3D &a, const QVector3D &b)
{
    return (a - b).length() < 1e-3f;
}

// A box 40 x 30 x 20 mm at the origin with a hole of 5 mm radius through it
// along Z at (20, 15), written as STEP; false when OpenCASCADE refused.
bool writeBoxWithHole(const QString &path)
{
    // the writer's progress report is of no use in a test log
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(40, 30, 20).Shape();
    const TopoDS_Shape drill = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(20, 15, -5), gp::DZ()), 5, 30).Shape();
    BRepAlgoAPI_Cut cut(box, drill);
    if (!cut.IsDone())
        return false;
    STEPControl_Writer writer;
    return writer.Transfer(cut.Shape(), STEPControl_AsIs) == IFSelect_RetDone
           && writer.Write(QFile::encodeName(path).constData()) == IFSelect_RetDone;
}

} // namespace

class tst_Shape3d : public QObject
{
    Q_OBJECT
private slots:
    void blocksLoad_data();
    void blocksLoad();
    void boxWithHoleShowsAndExports();
    void filesThatAreNoneAreRefused_data();
    void filesThatAreNoneAreRefused();
    void exportsReadBack_data();
    void exportsReadBack();
    void failedExportKeepsTheEarlierFile();
    void viewShowsTheWholeModel();
    void rectangleZoomEnlargesItsPart();
};

void tst_Shape3d::blocksLoad_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QVector3D>("min");
    QTest::addColumn<QVector3D>("max");
    QTest::newRow("STEP") << fixture("block.stp") << QVector3D(5, 0, 0) << QVector3D(35, 20, 10);
    QTest::newRow("IGES") << fixture("block.igs") << QVector3D(0, 0, 0) << QVector3D(40, 20, 10);
}

void tst_Shape3d::blocksLoad()
{
    QFETCH(QString, file);
    QFETCH(QVector3D, min);
    QFETCH(QVector3D, max);
    const ShapeModel model = ShapeModel::load(file);
    QVERIFY2(!model.isNull(), qPrintable(model.error()));
    QCOMPARE(model.shapeCount(), 1);
    QCOMPARE(model.solidCount(), 1);
    QCOMPARE(model.faceCount(), 6);
    QVERIFY2(near(model.bounds().min, min), qPrintable(QString("%1 %2 %3").arg(model.bounds().min.x()).arg(model.bounds().min.y()).arg(model.bounds().min.z())));
    QVERIFY(near(model.bounds().max, max));
    // Two triangles per side at least, and every one faces away from the
    // block's centre: a reversed face would be shaded from inside.
    QVERIFY(model.triangles().size() >= 12);
    const QVector3D centre = (min + max) / 2;
    double area = 0;
    for (const Triangle &t : model.triangles()) {
        const QVector3D mid = (t.a + t.b + t.c) / 3;
        QVERIFY(QVector3D::dotProduct(t.normal, mid - centre) > 0);
        area += QVector3D::crossProduct(t.b - t.a, t.c - t.a).length() / 2;
    }
    const QVector3D s = max - min;
    QVERIFY(qAbs(area - 2 * (s.x() * s.y() + s.y() * s.z() + s.x() * s.z())) < 1e-2);
}

void tst_Shape3d::boxWithHoleShowsAndExports()
{
    QTemporaryDir dir;
    const QString step = dir.filePath(QStringLiteral("4711.stp"));
    QVERIFY(writeBoxWithHole(step));
    const ShapeModel model = ShapeModel::load(step);
    QVERIFY2(!model.isNull(), qPrintable(model.error()));
    // six sides and the wall of the hole
    QCOMPARE(model.solidCount(), 1);
    QCOMPARE(model.faceCount(), 7);
    QVERIFY(near(model.bounds().min, QVector3D(0, 0, 0)));
    QVERIFY(near(model.bounds().max, QVector3D(40, 30, 20)));
    // The meshed surface is the box's less the two openings plus the wall,
    // the round edges a little short of the circle.
    const double pi = 3.14159265358979;
    const double expected = 2 * (40 * 30 + 30 * 20 + 40 * 20) - 2 * pi * 25 + 2 * pi * 5 * 20;
    double area = 0;
    for (const Triangle &t : model.triangles())
        area += QVector3D::crossProduct(t.b - t.a, t.c - t.a).length() / 2;
    QVERIFY2(qAbs(area - expected) < 0.005 * expected, qPrintable(QString("%1 / %2").arg(area).arg(expected)));

    // The view shows it: the hole's axis seen from above is open, the
    // box around it is not.
    ShapeView view;
    view.resize(400, 300);
    QString error;
    QVERIFY2(view.load(step, &error), qPrintable(error));
    const QImage picture = view.grab().toImage();
    const QRgb background = picture.pixel(2, 2);
    const QPointF solid = view.project(QVector3D(5, 5, 20));
    QVERIFY(picture.pixel(solid.toPoint()) != background);

    // The STL export carries the same triangles, a number fixed for this
    // mesh: a changed tessellation or a lost face changes it.
    const QString stl = dir.filePath(QStringLiteral("4711.STL"));
    QVERIFY2(model.exportTo(stl, QStringLiteral(".STL"), &error), qPrintable(error));
    QFile f(stl);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const qsizetype facets = f.readAll().count("facet normal");
    QCOMPARE(facets, qsizetype(model.triangles().size()));
    QCOMPARE(facets, qsizetype(160));
}

void tst_Shape3d::filesThatAreNoneAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // empty: the file is missing
    QTest::newRow("missing") << "fehlt.stp" << QByteArray();
    QTest::newRow("not STEP inside") << "text.stp" << QByteArray("Stueckliste 4711\n");
    QTest::newRow("STEP without shapes") << "leer.step" << QByteArray("ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n");
    QTest::newRow("IGES garbage") << "kaputt.igs" << QByteArray(200, 'x');
    QTest::newRow("other format") << "teil.sat" << QByteArray("700 0 1 0\n");
}

void tst_Shape3d::filesThatAreNoneAreRefused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    const ShapeModel model = ShapeModel::load(path);
    QVERIFY(model.isNull());
    QVERIFY2(model.error().contains(name), qPrintable(model.error()));
    QVERIFY(model.triangles().isEmpty());
    QVERIFY(model.bounds().isEmpty());
}

void tst_Shape3d::exportsReadBack_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("STEP") << ".STP";
    QTest::newRow("IGES") << ".IGS";
    QTest::newRow("STL") << ".STL";
}

void tst_Shape3d::exportsReadBack()
{
    QFETCH(QString, format);
    QTemporaryDir dir;
    const ShapeModel model = ShapeModel::load(fixture("block.stp"));
    QVERIFY(!model.isNull());
    const QString target = dir.filePath("4711" + format);
    QString error;
    QVERIFY2(model.exportTo(target, format, &error), qPrintable(error));
    // nothing left beside it
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"4711" + format});
    if (format == ".STL") {
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QCOMPARE(text.count("facet normal"), qsizetype(model.triangles().size()));
        return;
    }
    const ShapeModel back = ShapeModel::load(target);
    QVERIFY2(!back.isNull(), qPrintable(back.error()));
    QCOMPARE(back.faceCount(), 6);
    QVERIFY(near(back.bounds().min, model.bounds().min));
    QVERIFY(near(back.bounds().max, model.bounds().max));
}

void tst_Shape3d::failedExportKeepsTheEarlierFile()
{
    QTemporaryDir dir;
    const ShapeModel model = ShapeModel::load(fixture("block.igs"));
    const QString target = dir.filePath("4711.DXF");
    QFile f(target);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("earlier");
    f.close();
    QString error;
    QVERIFY(!model.exportTo(target, ".DXF", &error));
    QVERIFY(error.contains(".DXF"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("earlier"));
    // a folder that does not exist
    QVERIFY(!model.exportTo(dir.filePath("fehlt/4711.STL"), ".STL", &error));
    QVERIFY(error.contains("4711.STL"));
}

void tst_Shape3d::viewShowsTheWholeModel()
{
    ShapeView view;
    view.resize(400, 300);
    QString error;
    QVERIFY(!view.load(fixture("fehlt.stp"), &error));
    QVERIFY(error.contains("fehlt.stp"));
    QVERIFY2(view.load(fixture("block.igs"), &error), qPrintable(error));
    // every corner of the box lands inside the view
    const Bounds b = view.model().bounds();
    for (int i = 0; i < 8; ++i) {
        const QVector3D corner(i & 1 ? b.max.x() : b.min.x(), i & 2 ? b.max.y() : b.min.y(), i & 4 ? b.max.z() : b.min.z());
        QVERIFY(QRectF(0, 0, 400, 300).contains(view.project(corner)));
    }
    // The top (+Z) is seen from above: its centre lies above the bottom's.
    QVERIFY(view.project(QVector3D(20, 10, 10)).y() < view.project(QVector3D(20, 10, 0)).y());
    const QImage picture = view.grab().toImage();
    const QRgb background = picture.pixel(2, 2);
    QCOMPARE(picture.pixel(200, 150) == background, false);
    // The isometric picture shows three sides in three shades.
    const QImage thumb = renderShape(view.model(), QSize(120, 90));
    QSet<QRgb> shades;
    for (int y = 0; y < thumb.height(); ++y)
        for (int x = 0; x < thumb.width(); ++x)
            shades.insert(thumb.pixel(x, y));
    QVERIFY(shades.size() >= 4);
    QCOMPARE(thumb.pixel(0, 0), background);
}

void tst_Shape3d::rectangleZoomEnlargesItsPart()
{
    ShapeView view;
    view.resize(400, 300);
    QString error;
    QVERIFY(view.load(fixture("block.stp"), &error));
    const QVector3D a(5, 0, 0), c(35, 20, 10);
    const double before = QLineF(view.project(a), view.project(c)).length();
    view.startRectangleZoom();
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(150, 100));
    QTest::mouseMove(&view, QPoint(250, 175));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(250, 175));
    QVERIFY(!view.rectangleZoomPending());
    const double after = QLineF(view.project(a), view.project(c)).length();
    QVERIFY2(after > 3.5 * before, qPrintable(QString("%1 -> %2").arg(before).arg(after)));
    // Fitting again gives the first view back.
    view.fitToSize();
    QCOMPARE(QLineF(view.project(a), view.project(c)).length(), before);
}

QTEST_MAIN(tst_Shape3d)
#include "tst_shape3d.moc"
