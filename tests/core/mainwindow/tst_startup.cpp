// The start-up: version and build from the build system, the intro's bar and
// its report of the connection attempt, the splash fade and the about box.

#include "core/widgets/AboutDlg.h"
#include "core/context/Busy.h"
#include "core/settingsui/ConfigDlg.h"
#include "core/data/DM1.h"
#include "core/widgets/IntroDlg.h"
#include "core/context/AppContext.h"
#include "core/mainwindow/Morrin.h"
#include "core/app/ProgramStartup.h"
#include "core/widgets/SplashDlg.h"
#include "core/context/version.h"

#include "tests/support/scripteddialogs.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTcpServer>
#include <QTest>

namespace {

// Creates the missing parent folders first, because opening a file for writing does not make them.
// A failed open marks the test as failed, but by default it leaves only this helper, so the
// calling test runs on.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    f.write(content);
}

// A TCP port on which nobody listens.
quint16 closedPort()
{
    // Listening without a port number lets the system pick a free one. After the close nothing
    // answers there, so a connection attempt is refused at once rather than running into a
    // timeout.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return 1;
    // Read before the close, since a server that is not listening reports port 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// Runs the start-up up to the intro's report, without the fade, and frees
// what it made afterwards.
struct Startup
{
    // The windows are made before the intro is presented. When the constructor returns, the
    // connection attempt is over and its outcome can be read from the intro and the main window.
    Startup()
        : run(QStringList())
    {
        run.createWindows();
        run.presentIntro(false);
    }
    // This body runs before the member run is destroyed, so the windows go while the context they
    // belong to still exists. Deleting a null pointer does nothing, so a window that is already
    // gone does no harm.
    ~Startup()
    {
        delete run.context().intro.data();
        delete run.context().splash.data();
        delete run.mainWindow();
    }
    ProgramStartup run;
};

} // namespace

// QtTest runs a slot once for each row of the slot with the same name plus "_data"; the two must
// keep matching names.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void versionFromTheBuild();
    void productVersionNumbers();
    void introBarFollowsLastRun_data();
    void introBarFollowsLastRun();
    void introReportsTheTrueOutcome_data();
    void introReportsTheTrueOutcome();
    void splashFadeSteps();
    void premultiply_data();
    void premultiply();
    void splashCannotBeClosed();
    void aboutBox();
};

void TestStartup::versionFromTheBuild()
{
    const ProductVersion version = ProductVersionFromBuild();
    QCOMPARE(version.text, QStringLiteral(ZALKOR_VERSION_TEXT));
    QCOMPARE(version.buildNumber, QString::number(ZALKOR_BUILD_NUMBER));
}

// The first three numbers are joined by dots, and the fourth stays out of the text and becomes the
// build number alone.
void TestStartup::productVersionNumbers()
{
    const ProductVersion version = ProductVersionFrom(18, 4, 7501, 123);
    QCOMPARE(version.text, QStringLiteral("18.4.7501"));
    QCOMPARE(version.buildNumber, QStringLiteral("123"));
}

// The expected maximum is 185 plus 25 for each set counted in the last run: Count=3 gives 185 + 75
// = 260, Count=1 gives 210. A missing file or a count that is not a number adds nothing.
void TestStartup::introBarFollowsLastRun_data()
{
    QTest::addColumn<QByteArray>("lastSets"); // empty: no file
    QTest::addColumn<int>("maximum");
    QTest::newRow("no file") << QByteArray() << 185;
    QTest::newRow("three") << QByteArray("[LastOpen]\r\nCount=3\r\nCountSet=1\r\n") << 260;
    // Section and key are found whatever their case, and plain line feeds do as well as CR LF.
    QTest::newRow("section in another case") << QByteArray("[LASTOPEN]\ncount=1\n") << 210;
    QTest::newRow("no number") << QByteArray("[Lastopen]\nCount=drei\n") << 185;
}

// The file has to be in place before Startup is constructed, because the constructor already runs
// the start-up that reads it.
void TestStartup::introBarFollowsLastRun()
{
    QFETCH(QByteArray, lastSets);
    QFETCH(int, maximum);
    zk::test::TestHome home;
    zk::test::ScriptedDialogs dialogs;
    if (!lastSets.isEmpty())
        writeFile(home.dataHome() + QStringLiteral("/Zalkor/LastSets.ini"), lastSets);
    Startup startup;
    QVERIFY(startup.run.context().intro);
    QCOMPARE(startup.run.context().intro->ProgressBar->maximum(), maximum);
    QCOMPARE(startup.run.context().intro->BuiltNr->text(),
             QStringLiteral("Version:%1 Built:%2").arg(QStringLiteral(ZALKOR_VERSION_TEXT)).arg(ZALKOR_BUILD_NUMBER));
    QCOMPARE(startup.run.context().intro->windowTitle(), QStringLiteral("....wird geladen"));
    // Two steps so far: the intro's show and the connection report.
    QCOMPARE(startup.run.context().intro->ProgressBar->value(), 50);
    QVERIFY(!startup.run.context().busy.isBusy());
}

void TestStartup::introReportsTheTrueOutcome_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<bool>("connected");
    QTest::newRow("local database") << false << true;
    QTest::newRow("refused server") << true << false;
}

// Without a server entry no settings file is written and the start-up opens its local database.
// With one, the file names a port nobody listens on, and the same host and port must come back in
// the label and in the message.
void TestStartup::introReportsTheTrueOutcome()
{
    QFETCH(bool, server);
    QFETCH(bool, connected);
    zk::test::TestHome home;
    zk::test::ScriptedDialogs dialogs;
    const QString serverName = QStringLiteral("127.0.0.1:%1").arg(closedPort());
    if (server) {
        const QString db = home.path() + QStringLiteral("/db");
        QDir().mkpath(db);
        writeFile(home.dataHome() + QStringLiteral("/Zalkor/Zalkor.ini"),
                  "[Configuration]\nDatenbankPfad=" + db.toUtf8() + "\nDBConnect=0\nDBServer=" + serverName.toUtf8()
                      + "\nDBSAlias=zalkor\n");
    }
    Startup startup;
    TMorrin *window = startup.run.mainWindow();
    // Data module, indicator and start-up result have to tell the same story; startFailed is the
    // exact opposite of connected.
    QCOMPARE(window->dataModule()->isConnected(), connected);
    QCOMPARE(window->connectionIndicatorGreen(), connected);
    QCOMPARE(window->startFailed(), !connected);

    const QString status = startup.run.context().intro->StatusLabel->text();
    if (connected) {
        QCOMPARE(status, QStringLiteral("Verbunden..."));
        QCOMPARE(startup.run.context().intro->ServerLabel->text(), QStringLiteral("Server: LOCAL"));
        QVERIFY2(startup.run.context().intro->NXNr->text().contains(QStringLiteral("SQLite")), qPrintable(startup.run.context().intro->NXNr->text()));
        QVERIFY(dialogs.calls().isEmpty());
    } else {
        // "Keine Verbindung" does not contain "Verbunden", so this catches a success text left
        // standing after a failed attempt.
        QVERIFY2(!status.contains(QStringLiteral("Verbunden")), qPrintable(status));
        QCOMPARE(status, QStringLiteral("Keine Verbindung zum Datenbankserver!"));
        QCOMPARE(startup.run.context().intro->ServerLabel->text(), QStringLiteral("Server: ") + serverName);
        QVERIFY(startup.run.context().intro->NXNr->text().isEmpty());
        QCOMPARE(window->statusPanel(1)->text(), QStringLiteral("OFFLINE"));
        // Exactly one message may appear. The count is checked before first() is used, which needs
        // a list that is not empty.
        QVERIFY2(dialogs.calls().size() == 1, qPrintable(dialogs.texts().join(QStringLiteral("\n--\n"))));
        QCOMPARE(dialogs.calls().first().text,
                 QStringLiteral("Fehler: Konnte keine Verbindung zum Datenbankserver herstellen.\nServer: ") + serverName);
    }
    // Asks whether the label would show if the intro did, so the answer does not depend on the
    // intro being on screen.
    QVERIFY(startup.run.context().intro->ServerLabel->isVisibleTo(startup.run.context().intro));
}

// The steps shrink as the fade goes on: 8 at the start (8, 16, 24, 32), then 7 (39, 46), and 1 at
// the end (253, 254, 255). Each value must exceed the one before, so no step is wasted, and the
// last is full opacity.
void TestStartup::splashFadeSteps()
{
    const QList<int> steps = SplashAlphaSequence();
    QCOMPARE(steps.size(), 85);
    QCOMPARE(steps.mid(0, 6), (QList<int>{8, 16, 24, 32, 39, 46}));
    QCOMPARE(steps.mid(steps.size() - 3), (QList<int>{253, 254, 255}));
    for (int i = 1; i < steps.size(); ++i)
        QVERIFY(steps.at(i) > steps.at(i - 1));
}

void TestStartup::premultiply_data()
{
    QTest::addColumn<QRgb>("straight");
    QTest::addColumn<QRgb>("premultiplied");
    QTest::newRow("transparent becomes black") << qRgba(200, 100, 50, 0) << qRgba(0, 0, 0, 0);
    QTest::newRow("opaque keeps its colours") << qRgba(200, 100, 50, 255) << qRgba(200, 100, 50, 255);
    // 128 * 200 / 255 = 100.39 -> 100 (integer division), 128 * 255 / 255 = 128.
    QTest::newRow("half") << qRgba(200, 255, 1, 128) << qRgba(100, 128, 0, 128);
}

// Each colour channel becomes channel * alpha / 255, rounded down. In the row "half" blue is 1 *
// 128 / 255 = 0. The opaque second pixel must come through unchanged, which shows that the
// conversion goes beyond the first one.
void TestStartup::premultiply()
{
    QFETCH(QRgb, straight);
    QFETCH(QRgb, premultiplied);
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, straight);
    image.setPixel(1, 0, qRgba(1, 2, 3, 255));
    const QImage result = PremultiplyAlpha(image);
    QCOMPARE(result.format(), QImage::Format_ARGB32_Premultiplied);
    // The format is checked before this cast, which relies on 32-bit pixels; the scan line gives
    // the stored values directly.
    QCOMPARE(reinterpret_cast<const QRgb *>(result.constScanLine(0))[0], premultiplied);
    QCOMPARE(reinterpret_cast<const QRgb *>(result.constScanLine(0))[1], qRgba(1, 2, 3, 255));
}

// Execute runs the fade to its end, so alpha stands at 255 afterwards. close() returns false when
// the window refuses the close event, and the splash must then still be visible.
void TestStartup::splashCannotBeClosed()
{
    TfrmSplash splash;
    splash.Execute();
    QCOMPARE(splash.alpha(), 255);
    QCOMPARE(splash.picture().size(), QSize(599, 399));
    QVERIFY(splash.isVisible());
    QVERIFY(!splash.close());
    QVERIFY(splash.isVisible());
}

void TestStartup::aboutBox()
{
    // 2 GiB are 2147483648 bytes, and divided by 1024 that makes 2097152 KB, grouped with dots.
    // The ull suffix matters, as the product does not fit a signed 32-bit int.
    QCOMPARE(AboutMemoryText(2ull * 1024 * 1024 * 1024), QStringLiteral("2.097.152 KB"));
    TfrmAbout about(ProductVersionFrom(18, 4, 7501, 123), QStringLiteral("PostgreSQL 15.8"));
    QCOMPARE(about.windowTitle(), QStringLiteral("Programm Info"));
    QCOMPARE(about.lbProduct->text(), QStringLiteral("Zalkor Pro 18.4.7501  Built: 123 (D25)"));
    QCOMPARE(about.NexusDB->text(), QStringLiteral("PostgreSQL 15.8"));
    // The amount depends on the machine that runs the test, so only the unit is compared.
    QVERIFY(about.PhysMem->text().endsWith(QStringLiteral(" KB")));
    QVERIFY(about.lbMail->toolTip().contains(QLatin1Char('@')));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
