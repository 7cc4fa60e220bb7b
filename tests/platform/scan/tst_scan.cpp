// Scanning through SANE's `test` backend, which Debian ships switched off:
// the test points SANE at a configuration folder that lists only it.

#include "platform/scan/Scanner.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>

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
    QFile dll(m_config.filePath(QStringLiteral("dll.conf")));
    QVERIFY(dll.open(QIODevice::WriteOnly));
    dll.write("test\n");
    dll.close();
    // Without its own settings the backend scans a single pixel; a colour
    // pattern of 80 x 100 mm at 50 dpi tests the RGB path.
    QFile conf(m_config.filePath(QStringLiteral("test.conf")));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("number_of_devices 1\nmode Color\ndepth 8\nthree-pass false\nresolution_min 1.0\n"
               "resolution_max 1200.0\nresolution_quant 1.0\nresolution 50.0\n"
               "test-picture \"Color pattern\"\ngeometry_min 0.0\ngeometry_max 200.0\ngeometry_quant 1.0\n"
               "tl_x 0.0\ntl_y 0.0\nbr_x 80.0\nbr_y 100.0\n");
    conf.close();
    // SANE unloads its test backend at exit, before the leak check runs; kept
    // loaded, the backend's own leftovers are named and suppressed
    // (scripts/lsan.supp) instead of showing as leaks of an unknown module.
    QVERIFY(dlopen("libsane-test.so.1", RTLD_NOW | RTLD_NODELETE)
            || dlopen("/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1", RTLD_NOW | RTLD_NODELETE));
    // SANE reads the variable when it starts, on first use.
    qputenv("SANE_CONFIG_DIR", m_config.path().toLocal8Bit());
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
    QCOMPARE(r.image.height(), 196);
    // The colour pattern: more than one colour, and not only greys.
    QSet<QRgb> colours;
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
    QVERIFY(r.error.contains(QStringLiteral("gibtsnicht:7")));
}

void tst_Scan::cancelStopsTheScan()
{
    std::atomic<bool> cancel{true};
    const zk::scan::ScanResult r = zk::scan::scan(QStringLiteral("test:0"), &cancel);
    QVERIFY(r.cancelled);
    QVERIFY(r.image.isNull());
    QVERIFY(r.error.isEmpty());
}

QTEST_GUILESS_MAIN(tst_Scan)
#include "tst_scan.moc"
