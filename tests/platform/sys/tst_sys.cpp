/*
 * Checks the platform helpers for machine and user facts, registry-style settings and running OLE
 * servers against sources the test controls or can ask itself. User names are compared with the
 * passwd entry, settings are written with QSettings and read back through registry paths, and the
 * OLE query is answered by a probe installed for the test.
 */
#include "platform/sys/Registry.h"
#include "platform/sys/System.h"
#include "tests/support/testhome.h"

#include <QSettings>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

class TestSys : public QObject
{
    Q_OBJECT

private slots:
    void systemFacts();
    void readRegString();
    void oleServerProbe();
};

void TestSys::systemFacts()
{
    zk::test::TestHome home;
    const QString computer = GetComputerNameText();
    QVERIFY(!computer.isEmpty());
    // The name has the form of a NetBIOS name: at most 15 characters, upper case, and without the
    // domain part that a host name can carry after a dot.
    QVERIFY(computer.size() <= 15);
    QCOMPARE(computer, computer.toUpper());
    QVERIFY(!computer.contains(QLatin1Char('.')));

    const struct passwd *pw = ::getpwuid(::geteuid());
    QVERIFY(pw);
    QCOMPARE(GetUserNameText(), QString::fromLocal8Bit(pw->pw_name));
    QCOMPARE(UserNameOrEmpty(), QString::fromLocal8Bit(pw->pw_name));
    // Nothing is claimed for other users, whose rights depend on the machine.
    if (::geteuid() == 0)
        QVERIFY(IsUserAdmin());
    QVERIFY(!RunningUnderWow64());
}

void TestSys::readRegString()
{
    zk::test::TestHome home;
    {
        QSettings reg(QStringLiteral("Ostrand"), QStringLiteral("Zalkor"));
        reg.setValue(QStringLiteral("DBPfad"), QStringLiteral("X:\\DB\\"));
        reg.setValue(QStringLiteral("Sub/Tiefer/Wert"), QStringLiteral("ja; 100%"));
        // Together with the end of the block this puts the values on disk before ReadRegString
        // looks for them.
        reg.sync();
    }
    QCOMPARE(ReadRegString(RegRoot::CurrentUser, QStringLiteral("Software\\Ostrand\\Zalkor"), QStringLiteral("DBPfad")),
             QStringLiteral("X:\\DB\\"));
    // QSettings keys are case-sensitive on Unix, so the reader has to match path and value name
    // without regard to case itself.
    QCOMPARE(ReadRegString(RegRoot::CurrentUser, QStringLiteral("SOFTWARE\\ostrand\\ZALKOR"), QStringLiteral("dbpfad")),
             QStringLiteral("X:\\DB\\"));
    // The parts of the path after organisation and application become groups, here Sub/Tiefer. The
    // semicolon and percent sign in the value must survive the escaping of the settings file.
    QCOMPARE(ReadRegString(RegRoot::CurrentUser, QStringLiteral("Software\\Ostrand\\Zalkor\\sub\\TIEFER"),
                           QStringLiteral("Wert")),
             QStringLiteral("ja; 100%"));
    // A missing value, application or group gives an empty string and no error, so a caller cannot
    // tell it from a stored empty text.
    QCOMPARE(ReadRegString(RegRoot::CurrentUser, QStringLiteral("Software\\Ostrand\\Zalkor"), QStringLiteral("Fehlt")),
             QString());
    QCOMPARE(ReadRegString(RegRoot::CurrentUser, QStringLiteral("Software\\Ostrand\\Andere"), QStringLiteral("DBPfad")),
             QString());
    QCOMPARE(ReadRegString(RegRoot::CurrentUser, QStringLiteral("Software\\Ostrand\\Zalkor\\Nix"),
                           QStringLiteral("DBPfad")),
             QString());
}

void TestSys::oleServerProbe()
{
    QVERIFY(!IsWordRunning());
    QStringList asked;
    // The probe keeps a reference to the local list, so it has to be removed before that list goes
    // out of scope.
    SetOleServerProbe([&](const QString &progId) {
        asked << progId;
        if (progId == QLatin1String("Broken.App"))
            throw std::runtime_error("server gone");
        return progId == QLatin1String("Word.Application");
    });
    QVERIFY(IsWordRunning());
    QVERIFY(!IsOleServerRunning(QStringLiteral("Inventor.Application")));
    // An exception from the probe counts as "not running" and does not reach the caller.
    QVERIFY(!IsOleServerRunning(QStringLiteral("Broken.App")));
    // Three queries give three entries in order, so each one asks the probe exactly once and
    // nothing is cached.
    QCOMPARE(asked, (QStringList{"Word.Application", "Inventor.Application", "Broken.App"}));
    SetOleServerProbe(nullptr);
    QVERIFY(!IsWordRunning());
}

QTEST_MAIN(TestSys)
#include "tst_sys.moc"
