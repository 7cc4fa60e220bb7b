// The picture editor's operations on small pictures whose every pixel is
// known, and reading and writing the formats the editor offers.

#include "platform/picture/PictureFile.h"
#include "platform/picture/PictureHistory.h"
#include "platform/picture/PictureOps.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace zk::picture;

namespace {

// 3 x 2: red, green, blue / black, white, grey.
QImage fixture()
{
    // Six different colours on a picture that is wider than high, so a misplaced pixel or a
    // forgotten swap of width and height changes what the tests compare.
    QImage img(3, 2, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(255, 0, 0));
    img.setPixel(1, 0, qRgb(0, 255, 0));
    img.setPixel(2, 0, qRgb(0, 0, 255));
    img.setPixel(0, 1, qRgb(0, 0, 0));
    img.setPixel(1, 1, qRgb(255, 255, 255));
    img.setPixel(2, 1, qRgb(100, 100, 100));
    return img;
}

// Flattens a picture row by row, so pixel (x, y) sits at index y * width + x: in the 3 x 2 fixture
// the second row starts at index 3. The alpha byte is forced to 0xff because RGB32, ARGB32 and
// indexed pictures may differ there while showing the same colour.
QList<QRgb> pixels(const QImage &img)
{
    QList<QRgb> out;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            out << (img.pixel(x, y) | 0xff000000u);
    return out;
}

} // namespace

// QtTest runs the private slots by name: a slot ending in _data fills the table for the slot of
// the same name without that ending. The slots share no members, so each builds its own pictures
// and folders.
class tst_Picture : public QObject
{
    Q_OBJECT
private slots:
    void operations_data();
    void operations();
    void anyAngleGrowsAndKeepsCentre();
    void filtersAndEffects();
    void cutAndPaste();
    void history();
    void roundTrip_data();
    void roundTrip();
    void pcxAndDcxRoundTrip_data();
    void pcxAndDcxRoundTrip();
    void failedSaveKeepsOldFile();
    void multiPageTiff();
    void nextFreeNameCounts();
};

void tst_Picture::operations_data()
{
    // The values streamed into a row must follow the order and the exact types of these columns.
    // The op number is the case label in operations(), so the two lists have to be changed
    // together.
    QTest::addColumn<int>("op");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<QRgb>>("expected");
    const QRgb R = qRgb(255, 0, 0), G = qRgb(0, 255, 0), B = qRgb(0, 0, 255), K = qRgb(0, 0, 0),
               W = qRgb(255, 255, 255), Y = qRgb(100, 100, 100);
    // Clockwise 90: the left column (red over black) becomes the top row read right to left.
    QTest::newRow("90") << 0 << QSize(2, 3) << QList<QRgb>{K, R, W, G, Y, B};
    // A half turn reverses the flattened list: R G B K W Y becomes Y W K B G R.
    QTest::newRow("180") << 1 << QSize(3, 2) << QList<QRgb>{Y, W, K, B, G, R};
    // The right column (blue over grey) becomes the top row read left to right, the opposite of
    // the 90 degree case.
    QTest::newRow("270") << 2 << QSize(2, 3) << QList<QRgb>{B, Y, G, W, R, K};
    // Mirroring left to right reverses the pixels inside a row and keeps the row order; the
    // vertical case below swaps the two rows and keeps the order inside them.
    QTest::newRow("horizontal") << 3 << QSize(3, 2) << QList<QRgb>{B, G, R, Y, W, K};
    QTest::newRow("vertical") << 4 << QSize(3, 2) << QList<QRgb>{K, W, Y, R, G, B};
    // Each channel becomes 255 minus itself, so black and white change places and grey 100 becomes
    // 155.
    QTest::newRow("negative") << 5 << QSize(3, 2)
                              << QList<QRgb>{qRgb(0, 255, 255), qRgb(255, 0, 255), qRgb(255, 255, 0), W, K,
                                             qRgb(155, 155, 155)};
    // The weights are 0.299, 0.587 and 0.114 with rounding: green gives 0.587 * 255 = 149.7, so
    // 150. Qt's qGray() uses other weights and would give 87 for red. The weights add up to 1,
    // which is why black, white and grey stay as they are.
    QTest::newRow("grey") << 6 << QSize(3, 2)
                          << QList<QRgb>{qRgb(76, 76, 76), qRgb(150, 150, 150), qRgb(29, 29, 29), K, W, Y};
}

void tst_Picture::operations()
{
    QFETCH(int, op);
    QFETCH(QSize, size);
    QFETCH(QList<QRgb>, expected);
    QImage out;
    // An op without a case would leave the picture null, and the size check below would then fail.
    switch (op) {
    case 0: out = rotatedSteps(fixture(), 90); break;
    case 1: out = rotatedSteps(fixture(), 180); break;
    case 2: out = rotatedSteps(fixture(), 270); break;
    case 3: out = mirroredHorizontally(fixture()); break;
    case 4: out = mirroredVertically(fixture()); break;
    case 5: out = negative(fixture()); break;
    case 6: out = greyscale(fixture()); break;
    }
    // The size is compared first because the flattened list doesn't tell a 2 x 3 picture from a 3
    // x 2 one.
    QCOMPARE(out.size(), size);
    QCOMPARE(pixels(out), expected);
}

void tst_Picture::anyAngleGrowsAndKeepsCentre()
{
    QImage img(100, 50, QImage::Format_RGB32);
    img.fill(Qt::black);
    const QImage turned = rotatedBy(img, 45, true, Qt::white);
    // The bounding box of a 100 x 50 rectangle turned by 45 degrees is 106 x 106.
    QVERIFY(qAbs(turned.width() - 107) <= 1);
    // Both sides come to (100 + 50) * cos 45 = 106.07 pixels, 107 when rounded up. The tolerance
    // accepts 106 to 108, so the exact rounding isn't fixed here.
    QVERIFY(qAbs(turned.height() - 107) <= 1);
    // The black rectangle still covers the middle after the turn, while pixel (1, 1) lies about 73
    // pixels from the centre along the diagonal, beyond the rectangle's half length of 50, and has
    // to show the fill colour.
    QCOMPARE(QColor(turned.pixel(turned.width() / 2, turned.height() / 2)), QColor(Qt::black));
    QCOMPARE(QColor(turned.pixel(1, 1)), QColor(Qt::white));
    // Whole quarter turns go the exact way.
    QCOMPARE(pixels(rotatedBy(fixture(), 90, true)), pixels(rotatedSteps(fixture(), 90)));
    // A turn by 0 degrees gives back the same pixels, also with the flag set to false.
    QCOMPARE(pixels(rotatedBy(fixture(), 0, false)), pixels(fixture()));
}

void tst_Picture::filtersAndEffects()
{
    // One bright dot in the middle of an even 5 x 5 area: a 3 x 3 operation reaches the dot from
    // the eight pixels around it, but not from the outer ring.
    QImage flat(5, 5, QImage::Format_RGB32);
    flat.fill(qRgb(80, 80, 80));
    flat.setPixel(2, 2, qRgb(200, 200, 200));

    // Identity kernel leaves the picture; a box blur spreads the bright dot.
    QCOMPARE(pixels(userFilter(flat, {0, 0, 0, 0, 1, 0, 0, 0, 0}, 1, 0)), pixels(flat));
    // The nine weights of 1 are divided by 9, so brightness is kept on average. The dot and its
    // neighbour (1, 1) both see eight pixels of 80 and one of 200: 840 / 9 = 93 in whole numbers.
    const QImage blurred = userFilter(flat, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, 0);
    QCOMPARE(qRed(blurred.pixel(2, 2)), (8 * 80 + 200) / 9);
    QCOMPARE(qRed(blurred.pixel(1, 1)), (8 * 80 + 200) / 9);
    // The corner must keep 80, so pixels beyond the edge can't count as black: that would give 4 *
    // 80 / 9 = 35.
    QCOMPARE(qRed(blurred.pixel(0, 0)), 80);

    // Dilate grows the dot to 3 x 3, erode removes it.
    const QImage dilated = morph(flat, Morph::Dilate, 1);
    // Dilating takes the brightest value within one pixel, so (1, 1) gets the dot's 200 and the
    // corner, two pixels away, doesn't. Eroding takes the darkest, and the dot has 80 all around
    // it.
    QCOMPARE(qRed(dilated.pixel(1, 1)), 200);
    QCOMPARE(qRed(dilated.pixel(0, 0)), 80);
    QCOMPARE(qRed(morph(flat, Morph::Erode, 1).pixel(2, 2)), 80);

    // Bump map: a flat picture stays flat, the slope lights one side and darkens the other.
    QCOMPARE(pixels(bumpMap(flat, 0)), pixels(flat));
    // The dot lies up left of (3, 3) and down right of (1, 1), so the two see opposite slopes and
    // move to opposite sides of 80. Around (4, 0) there is no slope, and the value must be exactly
    // 80.
    const QImage bumped = bumpMap(flat, 1.0);
    QVERIFY(qRed(bumped.pixel(3, 3)) > 80);
    QVERIFY(qRed(bumped.pixel(1, 1)) < 80);
    QCOMPARE(qRed(bumped.pixel(4, 0)), 80);

    // Wave: row 0 has no shift, a quarter wavelength shifts by the amplitude.
    QImage stripes(20, 8, QImage::Format_RGB32);
    // A single upright edge at x = 10 makes the shift of a row readable as the place where black
    // turns to white.
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 8; ++y)
            stripes.setPixel(x, y, x < 10 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    // Amplitude 3 and wavelength 8: row 2 is a quarter wave, 3 * sin(90 degrees) = 3, so the edge
    // moves from x 10 to x 13.
    const QImage waved = wave(stripes, 3, 8);
    QCOMPARE(qRed(waved.pixel(9, 0)), 0);
    QCOMPARE(qRed(waved.pixel(10, 0)), 255);
    QCOMPARE(qRed(waved.pixel(12, 2)), 0);   // row 2: black reaches x 12
    QCOMPARE(qRed(waved.pixel(13, 2)), 255);

    // Lens: outside the radius nothing moves; at the centre the enlarged dot stays.
    const QImage lensed = lens(flat, QPoint(2, 2), 2, 2.0);
    // The corner is about 2.8 pixels from the centre and so outside the radius of 2.
    QCOMPARE(qRed(lensed.pixel(0, 0)), 80);
    QCOMPARE(qRed(lensed.pixel(2, 2)), 200);
    QVERIFY(qRed(lensed.pixel(2, 3)) > 80); // the dot grew

    // A side of 0 is worked out from the other one with the proportions kept, so 5 x 5 at width 10
    // becomes 10 x 10. With both sides given, as in the next line, the proportions may change.
    QCOMPARE(resized(flat, QSize(10, 0)).size(), QSize(10, 10));
    QCOMPARE(resized(flat, QSize(3, 7)).size(), QSize(3, 7));

    // Soft shadow: the picture on a larger white canvas, its shadow darker down right.
    const QImage shadowed = softShadow(flat, 4, QPoint(3, 3));
    // The canvas has to grow by more than twice the shadow's offset of 3, which leaves space for
    // the soft edge.
    QVERIFY(shadowed.width() > flat.width() + 6);
    // The picture sits in the middle of the canvas, so half the growth is its top left corner and
    // margin + 2 is the bright dot. The picture ends at margin + 4; margin + 6 is outside it but
    // inside the shadow, which is moved by 3.
    const int margin = (shadowed.width() - flat.width()) / 2;
    QCOMPARE(qRed(shadowed.pixel(margin + 2, margin + 2)), 200);
    QCOMPARE(QColor(shadowed.pixel(0, 0)), QColor(Qt::white));
    QVERIFY(qRed(shadowed.pixel(margin + 6, margin + 6)) < 255);
}

void tst_Picture::cutAndPaste()
{
    const QImage img = fixture();
    const QImage part = cut(img, QRect(1, 0, 5, 1)); // clipped to the picture
    // The rectangle asks for five columns from x = 1, and the picture has two left there.
    QCOMPARE(part.size(), QSize(2, 1));
    QCOMPARE(part.pixel(0, 0) | 0xff000000u, qRgb(0, 255, 0));
    // The result is a new picture and img stays as it was; the later steps start from it again.
    const QImage left = cleared(img, QRect(1, 0, 2, 1));
    QCOMPARE(QColor(left.pixel(1, 0)), QColor(Qt::white));
    QCOMPARE(QColor(left.pixel(0, 0)), QColor(Qt::red));
    QImage blue(1, 1, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    // The single blue pixel is stretched over the 3 x 1 target, so the whole second row turns
    // blue. mid(3) skips the first row.
    const QImage pasted = pastedInto(img, blue, QRect(0, 1, 3, 1));
    QCOMPARE(pixels(pasted).mid(3), (QList<QRgb>{qRgb(0, 0, 255), qRgb(0, 0, 255), qRgb(0, 0, 255)}));
    // The stamp needs a format with alpha: RGB32 would drop the transparency and paint a black
    // pixel.
    QImage stamp(1, 1, QImage::Format_ARGB32);
    stamp.fill(QColor(0, 0, 0, 0)); // fully transparent: nothing changes
    QCOMPARE(pixels(stamped(img, stamp, QPoint(1, 1))), pixels(img));
}

void tst_Picture::history()
{
    PictureHistory h(2);
    // The copies share one pixel buffer until fill() gives each its own, so the four end up with
    // different colours.
    QImage a(1, 1, QImage::Format_RGB32), b = a, c = a, d = a;
    a.fill(Qt::red); b.fill(Qt::green); c.fill(Qt::blue); d.fill(Qt::black);
    h.push(a); h.push(b); h.push(c); // limit 2: a is gone
    QImage shown = d;
    // undo() is given the picture now shown so that redo() can bring it back: undo(black) gives
    // blue, undo(blue) gives green, and redo(green) gives blue again.
    shown = h.undo(shown);
    QCOMPARE(QColor(shown.pixel(0, 0)), QColor(Qt::blue));
    shown = h.undo(shown);
    QCOMPARE(QColor(shown.pixel(0, 0)), QColor(Qt::green));
    // Two steps back use up the history, which shows that the red picture was dropped at the
    // limit.
    QVERIFY(!h.canUndo());
    shown = h.redo(shown);
    QCOMPARE(QColor(shown.pixel(0, 0)), QColor(Qt::blue));
    // Black was still waiting as a redo step here, so the check below would fail if push() kept
    // it.
    h.push(shown); // a new change drops the redo steps
    QVERIFY(!h.canRedo());
}

// PCX and DCX are written by ourselves and read back through FreeImage's PCX
// reader: 8 bits with a palette for grey and palette pictures, three planes
// for colour; odd widths, runs longer than a count byte holds and values that
// look like count bytes.
void tst_Picture::pcxAndDcxRoundTrip_data()
{
    // planes is the number of colour planes expected in the PCX header: 3 for colour, 1 for
    // pictures stored as 8 bits with a palette.
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("planes");
    // The first 40 pixels of a row form a run. 250 and 200 have both top bits set, as a PCX count
    // byte does, so they must be written with a count in front even when they stand alone.
    QImage colour(65, 3, QImage::Format_RGB32);
    for (int y = 0; y < colour.height(); ++y)
        for (int x = 0; x < colour.width(); ++x)
            colour.setPixel(x, y, x < 40 ? qRgb(250, 200, 7) : qRgb(x * 3, y * 80, 255 - x));
    // The largest value is 6 * 40 + 13 = 253, so nothing wraps round in a byte, and several values
    // lie above 191, where count bytes begin.
    QImage grey(7, 2, QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            grey.scanLine(y)[x] = uchar(x * 40 + y * 13);
    // The colour table must be set before the pixels, because setPixel() takes an index here and
    // the index has to exist in the table.
    QImage palette(5, 2, QImage::Format_Indexed8);
    palette.setColorTable({qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(10, 20, 230)});
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            palette.setPixel(x, y, (x + y) % 3);
    // Nine pixels need a second byte per row in the one-bit format, so the last pixel tests the
    // step to the next byte.
    QImage mono(9, 3, QImage::Format_Mono);
    mono.fill(0);
    mono.setPixel(4, 1, 1);
    // A count byte holds at most 63, so 200 equal pixels need four runs: 63 + 63 + 63 + 11.
    QImage run(200, 2, QImage::Format_RGB32);
    run.fill(qRgb(255, 255, 255));
    // FreeImage reads no PCX narrower or lower than 2 pixels.
    QImage dot(2, 2, QImage::Format_RGB32);
    // The three channels differ in both colours, so exchanged planes would show.
    dot.fill(qRgb(1, 2, 3));
    dot.setPixel(1, 1, qRgb(200, 201, 202));
    for (const char *ext : {"pcx", "dcx"}) {
        const QString e = QString::fromLatin1(ext);
        QTest::addRow("%s colour, odd width", ext) << e << colour << 3;
        QTest::addRow("%s grey", ext) << e << grey << 1;
        QTest::addRow("%s palette", ext) << e << palette << 1;
        QTest::addRow("%s black and white", ext) << e << mono << 1;
        QTest::addRow("%s long run", ext) << e << run << 3;
        QTest::addRow("%s smallest", ext) << e << dot << 3;
    }
}

void tst_Picture::pcxAndDcxRoundTrip()
{
    QFETCH(QString, ext);
    QFETCH(QImage, image);
    QFETCH(int, planes);
    QTemporaryDir dir;
    const QString path = dir.filePath("scan." + ext);
    QString error;
    QVERIFY2(savePicture(image, path, &error), qPrintable(error));
    // The raw bytes are checked before loading, since a reader that tolerates a wrong header would
    // hide it.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // the PCX page: after the DCX table of page offsets
    const int at = ext == "dcx" ? int(qFromLittleEndian<quint32>(bytes.constData() + 4)) : 0;
    // A DCX file starts with its magic number, followed by a table of page offsets that ends with
    // 0. One page means its offset at byte 4 and the ending 0 at byte 8.
    if (ext == "dcx") {
        QCOMPARE(qFromLittleEndian<quint32>(bytes.constData()), quint32(987654321));
        QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 8), quint32(0));
    }
    QCOMPARE(int(uchar(bytes.at(at))), 0x0A);
    QCOMPARE(int(bytes.at(at + 65)), planes);
    // runs are encoded: a white line of 200 pixels takes a few bytes per plane
    if (image.width() == 200)
        QVERIFY(bytes.size() - at < 128 + 2 * 3 * 20);
    const LoadResult back = loadPicture(path);
    QVERIFY2(back.error.isEmpty(), qPrintable(back.error));
    QCOMPARE(back.pageCount, 1);
    QCOMPARE(back.image.size(), image.size());
    // The reader may return another pixel format than the one saved, so both sides are brought to
    // RGB32 and compared by colour.
    QCOMPARE(pixels(back.image.convertToFormat(QImage::Format_RGB32)), pixels(image.convertToFormat(QImage::Format_RGB32)));
    // Pages count from 0, so page 1 would be a second one, which this file doesn't have.
    if (ext == "dcx")
        QVERIFY(loadPicture(path, 1).image.isNull());
}

void tst_Picture::roundTrip_data()
{
    QTest::addColumn<QString>("ext");
    QTest::addColumn<bool>("lossless");
    QTest::newRow("png") << "png" << true;
    QTest::newRow("bmp") << "bmp" << true;
    QTest::newRow("tif") << "tif" << true;
    QTest::newRow("tiff") << "tiff" << true;
    QTest::newRow("tga") << "tga" << true;
    QTest::newRow("ppm") << "ppm" << true;
    // The last two formats are saved with loss and are compared by tolerance instead of pixel by
    // pixel.
    QTest::newRow("jpg") << "jpg" << false;
    QTest::newRow("jp2") << "jp2" << false;
}

void tst_Picture::roundTrip()
{
    QFETCH(QString, ext);
    QFETCH(bool, lossless);
    QTemporaryDir dir;
    // JPEG 2000 needs some size for its resolution levels.
    QImage img(64, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            img.setPixel(x, y, x < 32 ? qRgb(200, 30, 30) : qRgb(30, 30, 200));
    const QString path = dir.filePath(QStringLiteral("bild.") + ext);
    QString error;
    QVERIFY2(savePicture(img, path, &error), qPrintable(error));
    const LoadResult back = loadPicture(path);
    QVERIFY2(back.error.isEmpty(), qPrintable(back.error));
    QCOMPARE(back.image.size(), img.size());
    // The size read from the file by itself must agree with the size of the loaded picture.
    QCOMPARE(pictureSize(path), img.size());
    if (lossless) {
        QCOMPARE(pixels(back.image), pixels(img));
    } else {
        // The sampled points lie well away from the colour edge at x = 32, where lossy formats
        // blur most.
        QVERIFY(qAbs(qRed(back.image.pixel(2, 4)) - 200) < 40);
        QVERIFY(qAbs(qBlue(back.image.pixel(50, 4)) - 200) < 40);
    }
    // No temporary file may stay behind after a save. Hidden files are listed too because names
    // that start with a dot are hidden on Unix.
    QVERIFY(!QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(' ').contains(".zk-"));
}

void tst_Picture::failedSaveKeepsOldFile()
{
    QTemporaryDir dir;
    // The ending is one the save can't write, so it has to fail before the existing content is
    // touched.
    const QString path = dir.filePath(QStringLiteral("alt.xyz"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("vorher");
    f.close();
    QString error;
    QVERIFY(!savePicture(fixture(), path, &error));
    QVERIFY(error.contains(QStringLiteral("alt.xyz")));
    QVERIFY(error.contains(QStringLiteral("\".xyz\"")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("vorher"));
    f.close();

    // Here the format is fine but the folder doesn't exist, and the message must still name the
    // file.
    QVERIFY(!savePicture(fixture(), dir.filePath(QStringLiteral("fehlt/bild.png")), &error));
    QVERIFY(error.contains(QStringLiteral("bild.png")));
    const LoadResult missing = loadPicture(dir.filePath(QStringLiteral("nichts.png")));
    QVERIFY(missing.image.isNull());
    QVERIFY(missing.error.contains(QStringLiteral("nichts.png")));
}

void tst_Picture::multiPageTiff()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("seiten.tiff"));
    {
        // The block ends the writer's life without a commit(), so its destructor has to clear up.
        MultiPageTiffWriter abandoned(path);
        QVERIFY(abandoned.append(fixture()));
    }
    QVERIFY(!QFile::exists(path)); // never committed: nothing under the name
    MultiPageTiffWriter writer(path);
    // Width and red value differ per page (10, 11, 12 and 0, 100, 200), so a page in the wrong
    // place is noticed.
    for (int i = 0; i < 3; ++i) {
        QImage page(10 + i, 20, QImage::Format_RGB32);
        page.fill(QColor(i * 100, 0, 0));
        QVERIFY(writer.append(page));
    }
    QVERIFY2(writer.commit(), qPrintable(writer.error()));
    const LoadResult first = loadPicture(path, 0);
    QCOMPARE(first.pageCount, 3);
    QCOMPARE(first.image.size(), QSize(10, 20));
    const LoadResult third = loadPicture(path, 2);
    QCOMPARE(third.image.size(), QSize(12, 20));
    QCOMPARE(qRed(third.image.pixel(0, 0)), 200);
}

void tst_Picture::nextFreeNameCounts()
{
    QTemporaryDir dir;
    QCOMPARE(nextFreeName(dir.path(), "4711", ".tif"), dir.filePath("4711_1.tif"));
    // The temporary QFile closes at the end of the statement, and the empty file it created stays
    // and takes the first number.
    QFile(dir.filePath("4711_1.tif")).open(QIODevice::WriteOnly);
    // A folder given with a slash at the end must lead to the same path, without a doubled slash.
    QCOMPARE(nextFreeName(dir.path() + "/", "4711", ".tif"), dir.filePath("4711_2.tif"));
}

// No test opens a window, so a main without a GUI application is enough and no display is needed.
QTEST_GUILESS_MAIN(tst_Picture)
#include "tst_picture.moc"
