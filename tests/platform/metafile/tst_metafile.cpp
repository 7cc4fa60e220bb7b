// Windows metafiles written here record by record, shown through wmf2svg and
// compared with the picture they describe; the aspect control's geometry.

#include "platform/metafile/ImageAspect.h"
#include "platform/metafile/Metafile.h"
#include "tests/support/testhome.h"

#include <QDataStream>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using namespace zk::metafile;

namespace {

// A placeable metafile of 200 x 100 units at 96 units per inch: a blue square
// on the left half and a red circle on the right half, no outlines.
QByteArray twoShapes()
{
    QByteArray records;
    QDataStream r(&records, QIODevice::WriteOnly);
    r.setByteOrder(QDataStream::LittleEndian);
    auto rec = [&](quint16 function, const QList<qint16> &params) {
        r << quint32(3 + params.size()) << function;
        for (qint16 p : params)
            r << p;
    };
    rec(0x020B, {0, 0});     // SETWINDOWORG y, x
    rec(0x020C, {100, 200}); // SETWINDOWEXT y, x
    rec(0x02FA, {5, 0, 0, 0, 0});           // CREATEPENINDIRECT null pen -> object 0
    rec(0x012D, {0});                       // SELECTOBJECT 0
    rec(0x02FC, {0, qint16(0x0000), qint16(0x00FF), 0}); // CREATEBRUSHINDIRECT solid blue -> object 1
    rec(0x012D, {1});
    rec(0x041B, {100, 100, 0, 0});          // RECTANGLE bottom, right, top, left
    rec(0x02FC, {0, qint16(0x00FF), 0, 0}); // solid red -> object 2
    rec(0x012D, {2});
    rec(0x0418, {100, 200, 0, 100});        // ELLIPSE
    rec(0x0000, {});                        // EOF

    QByteArray file;
    QDataStream f(&file, QIODevice::WriteOnly);
    f.setByteOrder(QDataStream::LittleEndian);
    // Placeable header with its checksum over the first ten words.
    QList<quint16> head = {0xCDD7, 0x9AC6, 0, 0, 0, 200, 100, 96, 0, 0};
    quint16 sum = 0;
    for (quint16 w : head)
        sum ^= w;
    for (quint16 w : head)
        f << w;
    f << sum;
    const quint32 words = quint32((18 + records.size()) / 2);
    f << quint16(1) << quint16(9) << quint16(0x0300) << words << quint16(3) << quint32(8) << quint16(0);
    file.append(records);
    return file;
}

QImage reference(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size.width() / 200.0, size.height() / 100.0);
    p.fillRect(QRectF(0, 0, 100, 100), Qt::blue);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::red);
    p.drawEllipse(QRectF(100, 0, 100, 100));
    return img;
}

// Share of pixels whose colour differs by more than a quarter in any channel.
double differingShare(const QImage &a, const QImage &b)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (qAbs(qRed(p) - qRed(q)) > 64 || qAbs(qGreen(p) - qGreen(q)) > 64 || qAbs(qBlue(p) - qBlue(q)) > 64)
                ++differing;
        }
    return double(differing) / (a.width() * a.height());
}

} // namespace

class tst_Metafile : public QObject
{
    Q_OBJECT
private slots:
    void rendersLikeTheReference();
    void failuresNameTheFile();
    void aspectRect_data();
    void aspectRect();
    void controlPaintsIntoTheAspectRect();

private:
    zk::test::TestHome m_home;
};

void tst_Metafile::rendersLikeTheReference()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("form & farbe.wmf"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(twoShapes());
    f.close();
    const Metafile wmf = Metafile::load(path);
    QVERIFY2(!wmf.isNull(), qPrintable(wmf.error()));
    QVERIFY(wmf.size().isValid());
    // The picture keeps the metafile's 2:1 shape.
    QVERIFY(qAbs(double(wmf.size().width()) / wmf.size().height() - 2.0) < 0.05);
    for (const QSize size : {QSize(200, 100), QSize(400, 200)}) {
        const QImage shown = wmf.toImage(size);
        const double share = differingShare(shown, reference(size));
        QVERIFY2(share < 0.03, qPrintable(QString::number(share)));
    }
    // Nothing is left in the private temporary folder.
    QTRY_VERIFY(QDir(m_home.runtimeDir()).entryList({QStringLiteral("*.svg")}, QDir::Files).isEmpty());
}

void tst_Metafile::failuresNameTheFile()
{
    QTemporaryDir dir;
    const Metafile missing = Metafile::load(dir.filePath(QStringLiteral("fehlt.wmf")));
    QVERIFY(missing.isNull());
    QVERIFY(missing.error().contains(QStringLiteral("fehlt.wmf")));

    const QString junk = dir.filePath(QStringLiteral("kaputt.wmf"));
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("kein Metafile");
    f.close();
    const Metafile broken = Metafile::load(junk);
    QVERIFY(broken.isNull());
    QVERIFY(broken.error().contains(QStringLiteral("kaputt.wmf")));

    setConverter(QStringLiteral("/nonexistent/wmf2svg"));
    const Metafile noTool = Metafile::load(junk);
    setConverter(QStringLiteral("wmf2svg"));
    QVERIFY(noTool.isNull());
    QVERIFY(noTool.error().contains(QStringLiteral("/nonexistent/wmf2svg")));
}

void tst_Metafile::aspectRect_data()
{
    QTest::addColumn<QSize>("control");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("target");
    QTest::newRow("wide picture, square control") << QSize(400, 400) << QSize(200, 100) << QRect(0, 100, 400, 200);
    QTest::newRow("tall picture") << QSize(400, 400) << QSize(100, 200) << QRect(100, 0, 200, 400);
    QTest::newRow("truncated") << QSize(101, 50) << QSize(3, 1) << QRect(0, 8, 101, 33);
    QTest::newRow("odd free space") << QSize(401, 100) << QSize(1, 1) << QRect(150, 0, 100, 100);
    QTest::newRow("no picture") << QSize(400, 400) << QSize() << QRect();
}

void tst_Metafile::aspectRect()
{
    QFETCH(QSize, control);
    QFETCH(QSize, picture);
    QFETCH(QRect, target);
    QCOMPARE(zk::metafile::aspectRect(control, picture), target);
}

void tst_Metafile::controlPaintsIntoTheAspectRect()
{
    TImageAspect control;
    QCOMPARE(control.size(), QSize(32, 32));
    control.show(); // size changes reach a shown control
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::black);
    control.setPicture(picture);
    QCOMPARE(control.size(), QSize(200, 100)); // AutoSize takes the picture's size
    QVERIFY(control.autoSize());
    control.resize(400, 400);
    QVERIFY(!control.autoSize()); // a size of its own switches AutoSize off
    QImage shot(400, 400, QImage::Format_RGB32);
    shot.fill(Qt::white);
    control.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    QCOMPARE(QColor(shot.pixel(200, 99)), QColor(Qt::white));
    QCOMPARE(QColor(shot.pixel(200, 100)), QColor(Qt::black));
    QCOMPARE(QColor(shot.pixel(200, 299)), QColor(Qt::black));
    QCOMPARE(QColor(shot.pixel(200, 300)), QColor(Qt::white));
    control.setAutoSize(true);
    QCOMPARE(control.size(), QSize(200, 100));
}

QTEST_MAIN(tst_Metafile)
#include "tst_metafile.moc"
