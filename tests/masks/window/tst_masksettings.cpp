// The settings the masks read come from the main window's settings store:
// what the settings file holds, the ticked extensions among all, and the
// switch that keeps the reference preview off while editing.

#include "core/mainwindow/Morrin.h"
#include "core/settings/SettingsStore.h"
#include "masks/wiring/MorrinMasks.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testhome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTest>

class TestMaskSettings : public QObject
{
    Q_OBJECT

private slots:
    void valuesOfTheSettingsFile();
};

// The settings file has to be complete and closed before the main window is created, as the test
// expects its contents to be there without a further load.
void TestMaskSettings::valuesOfTheSettingsFile()
{
    zk::test::TestHome home;
    zk::test::ScriptedDialogs dialogs;
    const QString user = home.dataHome() + QStringLiteral("/Zalkor/");
    QDir().mkpath(user + QStringLiteral("DB"));
    QFile ini(user + QStringLiteral("Zalkor.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Configuration]\r\nDatenbankUser=meier\r\nDatenbankPfad=" + QFile::encodeName(user)
              + "DB\r\nMaskenPfad=" + QFile::encodeName(home.path())
              + "/masken\r\nDBSAlias=teile\r\nCadExt=.ipt\r\nFieldColor=255\r\nEditPreview=1\r\nSQLTimOut=4500\r\nInfoInterval=4500\r\n"
                "ShowCheckBoxes=1\r\n"
                "[PrgExt]\r\nMaxExt=2\r\nExt-0=.DWG\r\nOn-0=1\r\nExt-1=.PDF\r\nOn-1=0\r\nExt-2=.DXF\r\nOn-2=1\r\n"
                "[.PDF]\r\nProgram=/usr/bin/okular %FILE\r\n");
    ini.close();

    QPointer<TMorrin> main = new TMorrin;
    {
        // The masks object refers to the main window, so the block ends its life before the window
        // is closed.
        MorrinMasks masks(*main);
        const zk::masks::MaskSettings s = masks.settings();
        // Some values are normalized on the way: user name and extensions become upper case, and
        // both folders, written without one, get a closing slash.
        QCOMPARE(s.databaseUser, QStringLiteral("MEIER"));
        QCOMPARE(s.databaseFolder, user + QStringLiteral("DB/"));
        QCOMPARE(s.maskFolder, home.path() + QStringLiteral("/masken/"));
        QCOMPARE(s.databaseAlias, QStringLiteral("teile"));
        QCOMPARE(s.cadExtension, QStringLiteral(".IPT"));
        // 255 is red because the lowest byte holds the red part; read as a QRgb value the same
        // number would be blue.
        QCOMPARE(s.fieldColor, QColor(Qt::red));
        QCOMPARE(s.sqlTimeoutMs, 4500);
        QCOMPARE(s.infoInterval, 4500);
        QVERIFY(s.showCheckBoxes);
        QVERIFY(s.editPreview);
        // MaxExt=2 is the highest index, not a count, so Ext-0 to Ext-2 give three entries. On-1=0
        // keeps .PDF out of the ticked list but not out of this one.
        QCOMPARE(s.extensions, (QStringList{".DWG", ".PDF", ".DXF"}));
        QCOMPARE(s.tickedExtensions, (QStringList{".DWG", ".DXF"}));
        QCOMPARE(s.extPrograms.size(), 3);
        QCOMPARE(s.extPrograms.at(1).PrgFile, QStringLiteral("/usr/bin/okular %FILE"));

        // A change handed to the store is what the masks read next.
        Settings changed = main->settings().settings();
        changed.cadExtension = QStringLiteral(".DXF");
        // Entry 1 is .PDF; ticking it puts it between .DWG and .DXF, in the order of the list.
        changed.extPrograms[1].active = true;
        changed.infoInterval = 800;
        QVERIFY(main->settings().save(changed));
        QCOMPARE(masks.settings().cadExtension, QStringLiteral(".DXF"));
        QCOMPARE(masks.settings().infoInterval, 800);
        QCOMPARE(masks.settings().tickedExtensions, (QStringList{".DWG", ".PDF", ".DXF"}));
    }
    main->close();
    // No event loop runs here, so deletions requested by close() have to be delivered by hand. The
    // QPointer then tells whether the window is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete main.data(); // closing may have freed it already
}

QTEST_MAIN(TestMaskSettings)

#include "tst_masksettings.moc"
