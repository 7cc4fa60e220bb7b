#include "platform/inventorthumb/InventorThumbnail.h"

#include "tests/support/automationstandin.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using zk::inventorthumb::partThumbnail;

class TestInventorThumb : public QObject
{
    Q_OBJECT

private slots:
    void pictureOnlyForAnExistingPart_data();
    void pictureOnlyForAnExistingPart();
    void noComponentGivesNoPicture();
};

namespace {

// Used by the rows whose script column is empty. The two failing rows replace it with shorter
// scripts that yield no picture.
const QString kScript = QStringLiteral("creatable {48F58AFF-B7A9-4C8E-8E80-F9C57DDC66F8} @thumb\n"
                                       "@thumb is {A4081B9D-BCA1-4910-8BEA-1A771D1ABACF}\n"
                                       "@thumb call #7 = @pic\n"
                                       "@pic call SaveAsFile > $1\n");

// The file is closed when f goes out of scope, so it is on disk before partThumbnail looks for it.
// Its content is no real part, since the scripted component doesn't need one.
void touch(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("part");
}

} // namespace

void TestInventorThumb::pictureOnlyForAnExistingPart_data()
{
    QTest::addColumn<QString>("onDisk"); // the part file made, empty for none
    QTest::addColumn<QString>("script"); // empty: the stand-in's default component
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<QString>("error");
    QTest::newRow("part exists") << "4711.IPT" << QString() << true << true << QString();
    // The log check below expects 4711.ipt here, the name as it is on disk.
    QTest::newRow("saved lower case") << "4711.ipt" << QString() << true << true << QString();
    QTest::newRow("no part file") << QString() << QString() << false << false << QString();
    QTest::newRow("only a drawing") << "4711.idw" << QString() << false << false << QString();
    QTest::newRow("component refuses the file")
        << "4711.IPT"
        << QStringLiteral("creatable {48F58AFF-B7A9-4C8E-8E80-F9C57DDC66F8} @thumb\n"
                          "@thumb call #7 ! \"Datei beschädigt\"\n")
        << true << false << QStringLiteral("Datei beschädigt");
    // The script offers another interface id than kScript does; the expected error names the one
    // that was wanted.
    QTest::newRow("component lacks the interface")
        << "4711.IPT"
        << QStringLiteral("creatable {48F58AFF-B7A9-4C8E-8E80-F9C57DDC66F8} @thumb\n"
                          "@thumb is {00000000-0000-0000-0000-000000000001}\n")
        << true << false << QStringLiteral("Schnittstelle nicht unterstützt: {A4081B9D-BCA1-4910-8BEA-1A771D1ABACF}");
}

void TestInventorThumb::pictureOnlyForAnExistingPart()
{
    QFETCH(QString, onDisk);
    QFETCH(QString, script);
    QFETCH(bool, asked);
    QFETCH(bool, picture);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (!onDisk.isEmpty())
        touch(dir.filePath(onDisk));
    zk::test::AutomationStandIn standIn(script.isEmpty() ? kScript : script);

    // The path carries no extension; finding the part file beside it is left to partThumbnail.
    const auto thumb = partThumbnail(dir.filePath(QStringLiteral("4711")));
    QCOMPARE(thumb.asked, asked);
    QCOMPARE(!thumb.image.isNull(), picture);
    QCOMPARE(thumb.error, error);
    // The component is only asked for a part that exists, and then with that file.
    if (!asked) {
        QVERIFY(standIn.log().isEmpty());
    } else if (error.isEmpty()) {
        const QStringList calls = standIn.log(QStringLiteral("thumb"));
        QVERIFY(!calls.isEmpty());
        QCOMPARE(calls.last(), QStringLiteral("@thumb call #7(\"%1\")").arg(dir.filePath(onDisk)));
    }
}

void TestInventorThumb::noComponentGivesNoPicture()
{
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("4711.IPT")));
    const auto thumb = partThumbnail(dir.filePath(QStringLiteral("4711")));
    QVERIFY(thumb.asked);
    QVERIFY(thumb.image.isNull());
    QCOMPARE(thumb.error, QStringLiteral("Die Inventor-Vorschau ist auf diesem Rechner nicht verfügbar."));
}

QTEST_GUILESS_MAIN(TestInventorThumb)
#include "tst_inventorthumb.moc"
