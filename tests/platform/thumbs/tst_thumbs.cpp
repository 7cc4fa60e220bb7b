// Thumbnails are drawn on worker threads, arrive on the loader's thread and
// are served from the cache the second time.

#include "platform/thumbs/DrawingThumbnail.h"
#include "platform/thumbs/ThumbnailLoader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

using zk::thumbs::ThumbnailLoader;

class tst_Thumbs : public QObject
{
    Q_OBJECT
private slots:
    void deliversOnTheOwnersThreadAndCaches();
    void changedFileIsDrawnAgain();
    void cancelDropsWaitingRequests();
    void drawingsAreDrawnWhole_data();
    void drawingsAreDrawnWhole();
};

namespace {

QString touch(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return f.fileName();
}

} // namespace

void tst_Thumbs::deliversOnTheOwnersThreadAndCaches()
{
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < 20; ++i)
        files << touch(dir, QStringLiteral("f%1").arg(i), QByteArray::number(i));
    std::atomic<int> drawn{0};
    std::atomic<bool> onMainThread{false};
    QThread *mainThread = QThread::currentThread();
    auto renderer = [&](const QString &path, QSize bound) {
        ++drawn;
        if (QThread::currentThread() == mainThread)
            onMainThread = true;
        QImage img(bound, QImage::Format_RGB32);
        img.fill(QColor::fromHsv(path.size() * 10 % 360, 200, 200));
        return img;
    };
    ThumbnailLoader loader;
    QSignalSpy ready(&loader, &ThumbnailLoader::ready);
    for (int i = 0; i < files.size(); ++i)
        loader.request(i, files[i], QSize(40, 30), renderer);
    QTRY_COMPARE(ready.count(), 20);
    QCOMPARE(drawn.load(), 20);
    QVERIFY(!onMainThread);
    QSet<int> tickets;
    for (const auto &args : ready) {
        tickets.insert(args.at(0).toInt());
        QCOMPARE(args.at(2).value<QImage>().size(), QSize(40, 30));
    }
    QCOMPARE(tickets.size(), 20);

    // A second page of the same files is served from the cache.
    ThumbnailLoader again;
    QSignalSpy second(&again, &ThumbnailLoader::ready);
    QVERIFY(!again.cached(files[3], QSize(40, 30)).isNull());
    QVERIFY(again.cached(files[3], QSize(41, 30)).isNull());
    for (int i = 0; i < files.size(); ++i)
        again.request(i, files[i], QSize(40, 30), renderer);
    QTRY_COMPARE(second.count(), 20);
    QCOMPARE(drawn.load(), 20);
}

void tst_Thumbs::changedFileIsDrawnAgain()
{
    QTemporaryDir dir;
    const QString file = touch(dir, QStringLiteral("bild"), "1");
    std::atomic<int> drawn{0};
    auto renderer = [&](const QString &, QSize bound) {
        ++drawn;
        QImage img(bound, QImage::Format_RGB32);
        img.fill(Qt::red);
        return img;
    };
    ThumbnailLoader loader;
    QSignalSpy ready(&loader, &ThumbnailLoader::ready);
    loader.request(0, file, QSize(10, 10), renderer);
    QTRY_COMPARE(ready.count(), 1);
    touch(dir, QStringLiteral("bild"), "längerer Inhalt");
    loader.request(0, file, QSize(10, 10), renderer);
    QTRY_COMPARE(ready.count(), 2);
    QCOMPARE(drawn.load(), 2);
    // A file that cannot be drawn arrives as a null picture and is not cached.
    loader.request(1, dir.filePath("fehlt"), QSize(10, 10), [](const QString &, QSize) { return QImage(); });
    QTRY_COMPARE(ready.count(), 3);
    QVERIFY(ready.last().at(2).value<QImage>().isNull());
}

void tst_Thumbs::cancelDropsWaitingRequests()
{
    QTemporaryDir dir;
    std::atomic<int> drawn{0};
    std::atomic<bool> open{false};
    // Every picture waits until the test has cancelled: those already running
    // finish after the cancel, the rest never start.
    auto slow = [&](const QString &, QSize bound) {
        while (!open)
            QThread::msleep(1);
        ++drawn;
        QImage img(bound, QImage::Format_RGB32);
        img.fill(Qt::blue);
        return img;
    };
    QStringList files;
    for (int i = 0; i < 200; ++i)
        files << touch(dir, QStringLiteral("c%1").arg(i), "x");
    ThumbnailLoader loader;
    QSignalSpy ready(&loader, &ThumbnailLoader::ready);
    for (int i = 0; i < 200; ++i)
        loader.request(i, files[i], QSize(8, 8), slow);
    loader.cancel();
    open = true;
    QVERIFY(loader.waitForDone(10000));
    QCOMPARE(loader.pending(), 0);
    QVERIFY(drawn.load() <= QThread::idealThreadCount() + 2);
    QTest::qWait(50);
    QCOMPARE(ready.count(), 0);
}

// A drawing's thumbnail shows all of it, fitted, nothing cut off; DWG comes
// through the converter; a file that is no drawing gives no picture.
void tst_Thumbs::drawingsAreDrawnWhole_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // empty: a fixture file; "-": missing
    QTest::addColumn<bool>("drawn");
    QTest::newRow("line") << "line.dxf"
                          << QByteArray("0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n62\n5\n10\n0\n20\n0\n30\n0\n"
                                        "11\n200\n21\n100\n31\n0\n0\nENDSEC\n0\nEOF\n")
                          << true;
    QTest::newRow("DWG") << "sample_2000.dwg" << QByteArray() << true;
    QTest::newRow("no drawing") << "text.dxf" << QByteArray("Stueckliste\n") << false;
    QTest::newRow("missing") << "fehlt.dxf" << QByteArray("-") << false;
}

void tst_Thumbs::drawingsAreDrawnWhole()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, drawn);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (content.isEmpty())
        QVERIFY(QFile::copy(QStringLiteral(ZALKOR_SOURCE_DIR "/tests/platform/drawing/fixtures/") + name, path));
    else if (content != "-")
        touch(dir, name, content);
    const QImage picture = zk::thumbs::drawingThumbnail(path, QSize(120, 90));
    QCOMPARE(!picture.isNull(), drawn);
    if (!drawn)
        return;
    QCOMPARE(picture.size(), QSize(120, 90));
    QRect inked;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) != qRgb(255, 255, 255))
                inked |= QRect(x, y, 1, 1);
    const QString shown = QString("%1,%2 %3x%4").arg(inked.x()).arg(inked.y()).arg(inked.width()).arg(inked.height());
    QVERIFY2(inked.left() > 0 && inked.top() > 0 && inked.right() < 119 && inked.bottom() < 89, qPrintable(shown));
    // The line's extents are exactly what is drawn: it spans the width. A
    // real drawing's text extents are estimates: it fills half the picture.
    if (name == "line.dxf")
        QVERIFY2(inked.left() <= 6 && inked.right() >= 113, qPrintable(shown));
    else
        QVERIFY2(inked.width() * inked.height() > 120 * 90 / 2, qPrintable(shown));
}

QTEST_MAIN(tst_Thumbs)
#include "tst_thumbs.moc"
