// CreateZKX registers the .zkx type for the user: the registry's six values,
// the MIME type, the desktop entry that starts Zalkor with "OPEN" and the
// file, and the entry as the type's default, which xdg-mime answers. A folder
// without Zalkor writes nothing; a folder typed without its separator gets one.

#include "createzkx/registration/CreateZkxWindow.h"
#include "createzkx/registration/ZkxRegistration.h"
#include "platform/sys/Registry.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

using namespace zk::createzkx;
using zk::test::ScriptedDialogs;
using zk::test::TestHome;

namespace {

// Gives a program's standard output without the trailing line end, so it can be compared with a
// plain name. If the program can't start, the result is empty and the caller's comparison fails;
// after 30 seconds it returns what has arrived so far.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(30000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// A folder with an executable named Zalkor.
QString zalkorFolder(const TestHome &home, const QString &name)
{
    // Ends in a slash, because the tests append "Zalkor" directly and cut that slash off where
    // they need a folder without it.
    const QString folder = home.path() + QLatin1Char('/') + name + QLatin1Char('/');
    QDir().mkpath(folder);
    QFile program(folder + QStringLiteral("Zalkor"));
    if (program.open(QIODevice::WriteOnly)) {
        program.write("#!/bin/sh\n");
        program.close();
        // A file created by QFile has no execute permission, so the owner's is added to those it
        // already has.
        program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
    }
    return folder;
}

// A file that can't be opened reads as empty text, so a missing file shows up as a failed
// contains() check.
QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// Qt Test runs the private slots in the order declared, and execQuoting() once for each row of
// execQuoting_data(), which it finds by the name's ending.
class TestCreateZkx : public QObject
{
    Q_OBJECT
private slots:
    void registersTheType();
    void execQuoting_data();
    void execQuoting();
    void folderWithoutZalkor();
    void windowAddsTheSeparator();
};

void TestCreateZkx::registersTheType()
{
    TestHome home;
    // The blank in the folder name makes the Exec line depend on its quotes: unquoted, the path
    // would split into two arguments.
    const QString folder = zalkorFolder(home, QStringLiteral("Zalkor Pro"));
    QString error;
    QVERIFY2(registerZkxType(folder, &error), qPrintable(error));
    // Twice writes the same again.
    QVERIFY2(registerZkxType(folder, &error), qPrintable(error));

    // Needs xdg-mime on the machine; without it run() returns nothing and the comparison fails.
    QCOMPARE(run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), kMimeType}), kDesktopEntry);
    QVERIFY(QFile::exists(home.configHome() + QStringLiteral("/mimeapps.list")));
    const QString entry = readAll(home.dataHome() + QStringLiteral("/applications/") + kDesktopEntry);
    // The closing quote comes before OPEN, so OPEN and %f stay arguments of their own, and the
    // line end shows that nothing follows them.
    QVERIFY2(entry.contains(QStringLiteral("Exec=\"") + folder + QStringLiteral("Zalkor\" OPEN %f\n")), qPrintable(entry));
    QVERIFY(entry.contains(QStringLiteral("MimeType=application/x-zkx;")));
    // The shared MIME database of the user knows the pattern.
    QVERIFY(readAll(home.dataHome() + QStringLiteral("/mime/globs2")).contains(QStringLiteral("application/x-zkx:*.zkx")));

    const QString program = QDir::toNativeSeparators(folder + QStringLiteral("Zalkor"));
    // The open command holds only the quoted program; the file's placeholder %1 stands in the
    // ddeexec value instead.
    const QList<QPair<QString, QString>> expected = {
        {QStringLiteral("Software\\Classes\\.zkx"), QStringLiteral("Zalkor.Dataset")},
        {QStringLiteral("Software\\Classes\\Zalkor.Dataset\\DefaultIcon"), QLatin1Char('"') + program + QStringLiteral("\",0")},
        {QStringLiteral("Software\\Classes\\Zalkor.Dataset\\Shell\\open\\command"), QLatin1Char('"') + program + QLatin1Char('"')},
        {QStringLiteral("Software\\Classes\\Zalkor.Dataset\\Shell\\open\\ddeexec"), QStringLiteral("open %1")},
        {QStringLiteral("Software\\Classes\\Zalkor.Dataset\\Shell\\open\\ddeexec\\application"), QStringLiteral("Zalkor")},
        {QStringLiteral("Software\\Classes\\Zalkor.Dataset\\Shell\\open\\ddeexec\\topic"), QStringLiteral("ZKSystem")},
    };
    for (const auto &[key, value] : expected)
        QCOMPARE(ReadRegString(RegRoot::CurrentUser, key, QString()), value);
}

void TestCreateZkx::execQuoting_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << "/opt/zalkor/" << "\"/opt/zalkor/Zalkor\" OPEN %f";
    // This folder has no final slash, yet the expected path has one before Zalkor, so
    // desktopExec() must add it; the row above already ends in one and must not get a second.
    QTest::newRow("blank") << "/opt/Zalkor Pro" << "\"/opt/Zalkor Pro/Zalkor\" OPEN %f";
    // Two layers of escaping meet here. Inside quotes, $ and " each need a backslash, and the
    // desktop file's string rules double that backslash, so $ becomes \\$ in the result. A percent
    // sign is doubled because a single one starts a field code such as %f.
    QTest::newRow("dollar, quote, percent") << "/a$b\"c%d/" << "\"/a\\\\$b\\\\\"c%%d/Zalkor\" OPEN %f";
}

void TestCreateZkx::execQuoting()
{
    QFETCH(QString, folder);
    QFETCH(QString, exec);
    QCOMPARE(desktopExec(folder), exec);
}

void TestCreateZkx::folderWithoutZalkor()
{
    TestHome home;
    QDir().mkpath(home.path() + QStringLiteral("/leer"));
    QString error;
    QVERIFY(!registerZkxType(home.path() + QStringLiteral("/leer/"), &error));
    // The message has to name the refused folder, not just report a failure.
    QVERIFY(error.contains(QStringLiteral("leer")));
    // Nothing was written.
    QVERIFY(!QFile::exists(home.dataHome() + QStringLiteral("/applications/") + kDesktopEntry));
    QVERIFY(ReadRegString(RegRoot::CurrentUser, QStringLiteral("Software\\Classes\\.zkx"), QString()).isEmpty());
}

void TestCreateZkx::windowAddsTheSeparator()
{
    TestHome home;
    const QString folder = zalkorFolder(home, QStringLiteral("bin"));
    ScriptedDialogs dialogs;
    TForm4 window;
    QCOMPARE(window.windowTitle(), QStringLiteral("ZKX"));
    QVERIFY(window.Edit1->text().endsWith(QLatin1Char('/')));
    // Cuts the final slash off, as a user might type the folder.
    window.Edit1->setText(folder.chopped(1));
    QVERIFY(window.Button1Click());
    // The click corrects the field itself, so the window shows the folder that was registered.
    QCOMPARE(window.Edit1->text(), folder);
    // Comparing the whole list also proves that no second message appeared.
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("ZKX Einträge in die Registry geschrieben!")});
    QVERIFY(readAll(home.dataHome() + QStringLiteral("/applications/") + kDesktopEntry).contains(folder + QStringLiteral("Zalkor\"")));
}

// The window test needs an application object, which this macro's main() creates before the slots
// run.
QTEST_MAIN(TestCreateZkx)
#include "tst_createzkx.moc"
