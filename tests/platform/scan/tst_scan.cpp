// Scanning through SANE's `test` backend, which Debian ships switched off:
// the test points SANE at a configuration folder that lists only it.

#include "platform/scan/Scanner.h"
#include "tests/support/sanetestbackend.h"

#include <QTemporaryDir>
#include <QtTest>

// Runs the scan functions against a simulated device, so no hardware is needed. Qt Test calls
// initTestCase() first, and if it fails the other tests do not run. The configuration folder is a
// member because it has to exist until the last test is done. The tests tell three outcomes apart
// by the result: a picture, an error text, or the cancelled flag with neither.
class tst_Scan : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void testBackendIsListed();
    void scanArrivesAsPicture();
    void unknownDeviceIsReported();
    void cancelStopsTheScan();

private:
    QTemporaryDir m_config;
};

void tst_Scan::initTestCase()
{
    QVERIFY(zk::test::useSaneTestBackend(m_config.path()));
}

void tst_Scan::testBackendIsListed()
{
    QString error;
    const QList<zk::scan::Device> devices = zk::scan::devices(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList names;
    for (const auto &d : devices)
        names << d.name;
    QVERIFY2(names.contains(QStringLiteral("test:0")), qPrintable(names.join(',')));
    QVERIFY(devices.first().label().contains(devices.first().name));
}

void tst_Scan::scanArrivesAsPicture()
{
    const zk::scan::ScanResult r = zk::scan::scan(QStringLiteral("test:0"));
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QVERIFY(!r.cancelled);
    QVERIFY(!r.image.isNull());
    QVERIFY2(r.image.width() > 10 && r.image.height() > 10, qPrintable(QStringLiteral("%1 x %2").arg(r.image.width()).arg(r.image.height())));
    // 80 x 100 mm at 50 dpi.
    QCOMPARE(r.image.width(), 157);
    // Fractions are cut off, not rounded: 100 / 25.4 * 50 = 196.85 gives 196, as 157.48 gives 157
    // for the width.
    QCOMPARE(r.image.height(), 196);
    // The colour pattern: more than one colour, and not only greys.
    QSet<QRgb> colours;
    // Every seventh pixel both ways is enough: 23 columns by 28 rows, 644 samples.
    for (int y = 0; y < r.image.height(); y += 7)
        for (int x = 0; x < r.image.width(); x += 7)
            colours.insert(r.image.pixel(x, y));
    QVERIFY(colours.size() > 1);
    QVERIFY(std::any_of(colours.begin(), colours.end(), [](QRgb c) { return qRed(c) != qGreen(c) || qGreen(c) != qBlue(c); }));
}

void tst_Scan::unknownDeviceIsReported()
{
    const zk::scan::ScanResult r = zk::scan::scan(QStringLiteral("gibtsnicht:7"));
    QVERIFY(r.image.isNull());
    // The message has to name the device that was asked for.
    QVERIFY(r.error.contains(QStringLiteral("gibtsnicht:7")));
}

void tst_Scan::cancelStopsTheScan()
{
    // The flag is set before the scan starts, so the outcome does not depend on timing.
    std::atomic<bool> cancel{true};
    const zk::scan::ScanResult r = zk::scan::scan(QStringLiteral("test:0"), &cancel);
    QVERIFY(r.cancelled);
    QVERIFY(r.image.isNull());
    QVERIFY(r.error.isEmpty());
}

QTEST_GUILESS_MAIN(tst_Scan)
#include "tst_scan.moc"
