/*
 * Checks the calls that take Windows-style input, such as verbs, drive paths and parameters in one
 * string, and turn it into local files and processes. Tests build a temporary folder, map P: to it
 * where drive paths matter, and compare result codes, exceptions or the log of recorder programs.
 * The opener and mailer are settings shared by the whole process, so scope guards reset them.
 * Where a call gives back neither an exit nor a pid to wait for, the test polls the log or has the
 * child write its pid to a file.
 */
#include "platform/shell/Desktop.h"
#include "platform/shell/FileHandOff.h"
#include "platform/shell/FileIcon.h"
#include "platform/shell/ShellExecute.h"
#include "tests/support/drivemapping.h"
#include "tests/support/testfiles.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>

using zk::test::DriveMapping;
using zk::test::readFile;
using zk::test::writeFile;
using zk::test::recorded;
using zk::test::writeRecorder;

class TestShellExecute : public QObject
{
    Q_OBJECT

private slots:
    void programFileAccessCode_data();
    void programFileAccessCode();
    void shellExecuteWait_data();
    void shellExecuteWait();
    void startProgramAndWaitIdle();
    void waitProcessingMessages();
    void filesForMail();
    void environmentAndIcon();
};

// Code 0 means the program was found, 2 that the file is missing and 3 that its folder is.
void TestShellExecute::programFileAccessCode_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<int>("code");

    QTest::newRow("through .exe, arguments ignored") << "P:\\Prog\\cad.exe /p x" << 0;
    // The file on disk is cad.exe, so the lookup has to ignore case even on a file system that
    // does not.
    QTest::newRow(".exe in other case") << "P:\\Prog\\CAD.EXE" << 0;
    // Cutting at the first blank would leave P:\Mit, which does not exist; the path has to be read
    // on up to .exe.
    QTest::newRow("unquoted path with blanks") << "P:\\Mit Blank\\tool.exe -a" << 0;
    QTest::newRow("quoted existing") << "\"P:\\Prog\\cad.exe\" /p" << 0;
    QTest::newRow("quoted missing gives 2") << "\"P:\\Prog\\none.exe\" /p" << 2;
    QTest::newRow("unquoted missing gives 2") << "P:\\Prog\\none.exe /p" << 2;
    QTest::newRow("missing folder") << "P:\\Fehlt\\cad.exe" << 3;
    QTest::newRow("program without .exe, quoted with blank") << "\"P:\\Mit Blank\\run\" %FILE" << 0;
    QTest::newRow("bare name found in PATH") << "sh -c x" << 0;
    // The opposite case: sh is the program, and the .exe further on must not draw the text before
    // it into one path.
    QTest::newRow("program before an .exe argument") << "sh \"C:\\Prog\\cad.exe\"" << 0;
    QTest::newRow("bare name not in PATH") << "zalkor-no-such-program %1" << 2;
    QTest::newRow("empty") << "" << 2;
}

void TestShellExecute::programFileAccessCode()
{
    QFETCH(QString, commandLine);
    QFETCH(int, code);
    QTemporaryDir dir;
    writeFile(dir.path() + QLatin1String("/Prog/cad.exe"));
    writeFile(dir.path() + QLatin1String("/Mit Blank/tool.exe"));
    writeFile(dir.path() + QLatin1String("/Mit Blank/run"));
    // Declared after the folder, so it is destroyed first and the mapping is gone before the
    // folder is removed.
    DriveMapping map(QStringLiteral("P:"), dir.path());
    QCOMPARE(ProgramFileAccessCode(commandLine), code);
}

// As with ShellExecute on Windows, results above 32 mean success, here 42, and smaller ones name
// the error: 2 for a missing file, 3 for a missing folder, 31 for a scheme or verb that is not
// handled.
void TestShellExecute::shellExecuteWait_data()
{
    QTest::addColumn<QString>("verb");
    QTest::addColumn<QString>("file"); // "@" stands for the temporary folder
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("ran");        // which stand-in ran: "prog", "opener" or ""
    QTest::addColumn<QStringList>("arguments");

    // The parameters read /P "a b" c\"d and have to arrive as three arguments, split by the
    // Windows rules.
    QTest::newRow("program with Windows parameters")
        << "open" << "@/prog" << "/P \"a b\" c\\\"d" << 42 << "prog" << QStringList{"/P", "a b", "c\"d"};
    QTest::newRow("empty verb is open") << "" << "@/prog" << "" << 42 << "prog" << QStringList{};
    QTest::newRow("runas starts normally") << "runas" << "@/prog" << "x" << 42 << "prog" << QStringList{"x"};
    // Parameters are meant for programs, so the opener gets the document's path and nothing else.
    QTest::newRow("document goes to the opener")
        << "open" << "@/Angebot 1.PDF" << "ignored" << 42 << "opener" << QStringList{"@/Angebot 1.PDF"};
    // The file has the execute right, so that right alone must not decide whether something is
    // started as a program.
    QTest::newRow("executable document is still a document")
        << "open" << "@/exec.pdf" << "" << 42 << "opener" << QStringList{"@/exec.pdf"};
    QTest::newRow("https address") << "open" << "https://example.com/hilfe?id=12" << "" << 42 << "opener"
                                   << QStringList{"https://example.com/hilfe?id=12"};
    QTest::newRow("other scheme refused") << "open" << "file:///etc/passwd" << "" << 31 << "" << QStringList{};
    QTest::newRow("missing file") << "open" << "@/none.pdf" << "" << 2 << "" << QStringList{};
    QTest::newRow("missing folder") << "open" << "@/gone/x.pdf" << "" << 3 << "" << QStringList{};
    QTest::newRow("unknown verb") << "edit" << "@/Angebot 1.PDF" << "" << 31 << "" << QStringList{};
    QTest::newRow("empty file") << "open" << "" << "" << 2 << "" << QStringList{};
}

void TestShellExecute::shellExecuteWait()
{
    QFETCH(QString, verb);
    QFETCH(QString, file);
    QFETCH(QString, parameters);
    QFETCH(int, result);
    QFETCH(QString, ran);
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    const QString prog = writeRecorder(dir.path(), QStringLiteral("prog"));
    const QString opener = writeRecorder(dir.path(), QStringLiteral("opener"));
    writeFile(dir.path() + QLatin1String("/Angebot 1.PDF"));
    writeFile(dir.path() + QLatin1String("/exec.pdf"), "%PDF-1.4");
    QFile::setPermissions(dir.path() + QLatin1String("/exec.pdf"), QFile::ReadOwner | QFile::ExeOwner);
    zk::shell::setOpenerProgram(opener);
    auto reset = qScopeGuard([] { zk::shell::setOpenerProgram(QString()); });
    const QString work = dir.path() + QLatin1String("/work");
    QVERIFY(QDir().mkpath(work));

    // The table is filled before the temporary folder exists, so the rows carry @ and the real
    // path is put in here.
    file.replace(QLatin1Char('@'), dir.path());
    // The logs are read right after this call without polling, so it must not return before the
    // child has ended.
    QCOMPARE(ShellExecuteWait(nullptr, verb, file, parameters, work, 1, true, 30000), result);
    // Both logs are looked at in every row, so a start of the wrong program is noticed as well as
    // a missing one.
    for (const QString &who : {QStringLiteral("prog"), QStringLiteral("opener")}) {
        const QStringList lines = recorded(dir.path() + QLatin1Char('/') + who);
        if (who != ran) {
            QVERIFY2(lines.isEmpty(), qPrintable(who));
            continue;
        }
        QStringList expected = arguments;
        expected.replaceInStrings(QStringLiteral("@"), dir.path());
        // The work folder, not the folder of the program or document, must be the child's current
        // one.
        QCOMPARE(lines.value(0), QFileInfo(work).canonicalFilePath());
        QCOMPARE(lines.mid(1), expected);
    }
}

void TestShellExecute::startProgramAndWaitIdle()
{
    QTemporaryDir dir;
    // Offscreen no window can be seen: a program that keeps running is idle.
    const QByteArray pidFile = QFile::encodeName(dir.path() + QLatin1String("/stays.pid"));
    // $$ is the pid of the script's shell, and exec puts sleep in its place under the same pid, so
    // the number in the file belongs to the process that keeps running.
    const QString stays = writeRecorder(dir.path(), QStringLiteral("stays"),
                                        "echo $$ > '" + pidFile + "'; exec sleep 30");
    const QString ends = writeRecorder(dir.path(), QStringLiteral("ends"), "exit 0");
    QVERIFY(StartProgramAndWaitIdle(stays, QStringLiteral(" a b \"c\" "), dir.path()));
    const qint64 pid = readFile(QString::fromLocal8Bit(pidFile)).trimmed().toLongLong();
    // A missing or unreadable file gives 0, and kill() with 0 would signal the test's own process
    // group.
    QVERIFY(pid > 0);
    QCOMPARE(::kill(static_cast<pid_t>(pid), 0), 0); // still running after the call
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    // Both parts are quoted on one command line, as a Windows program would get
    // ""stays" "a b "c""": the parameters arrive as the one argument "a b c".
    QCOMPARE(recorded(stays).mid(1), (QStringList{"a b c"}));
    // A program that ends by itself never becomes idle, so the call reports false although the
    // start worked.
    QVERIFY(!StartProgramAndWaitIdle(ends, QString(), dir.path()));
    QCOMPARE(recorded(ends).mid(1), QStringList{QString()}); // "" is one empty argument
    QVERIFY(!StartProgramAndWaitIdle(dir.path() + QLatin1String("/none"), QString(), QString()));
}

void TestShellExecute::waitProcessingMessages()
{
    bool queued = false;
    // A queued call runs only when events are processed, so the flag shows that even a wait of 0
    // ms makes one pass through the queue.
    QMetaObject::invokeMethod(qApp, [&] { queued = true; }, Qt::QueuedConnection);
    WaitProcessingMessages(0);
    QVERIFY(queued);

    bool timer = false;
    QTimer::singleShot(20, qApp, [&] { timer = true; });
    // The timer fires after 20 ms, well within the 200 ms, which shows that events are still
    // handled during the wait and not just at its start.
    WaitProcessingMessages(200);
    QVERIFY(timer);
}

void TestShellExecute::filesForMail()
{
    QTemporaryDir dir;
    writeFile(dir.path() + QLatin1String("/Teil 1.zip"));
    writeFile(dir.path() + QLatin1String("/4711.pdf"));
    // An empty list gives a null result instead of an exception.
    QVERIFY(!GetFilesDataObject(dir.path(), {}));
    DriveMapping map(QStringLiteral("P:"), dir.path());
    // The first name differs in case from the file, and the folder is a drive path. The URLs must
    // carry the local path with the spelling found on disk.
    const auto data = GetFilesDataObject(QStringLiteral("P:\\"), {QStringLiteral("teil 1.ZIP"), QStringLiteral("4711.pdf")});
    QVERIFY(data);
    QCOMPARE(data->urls(), (QList<QUrl>{QUrl::fromLocalFile(dir.path() + QLatin1String("/Teil 1.zip")),
                                        QUrl::fromLocalFile(dir.path() + QLatin1String("/4711.pdf"))}));
    QVERIFY_THROWS_EXCEPTION(ShellError, GetFilesDataObject(dir.path(), {QStringLiteral("none.pdf")}));

    const QString mailer = writeRecorder(dir.path(), QStringLiteral("mailer"));
    zk::shell::setMailProgram(mailer);
    auto reset = qScopeGuard([] { zk::shell::setMailProgram(QString()); });
    SendFilesToMailRecipient({QStringLiteral("Teil 1.zip")}, QStringLiteral("P:\\"));
    // The call returns no pid, so the log itself is polled: folder, --attach and path make the
    // three entries.
    QTRY_VERIFY_WITH_TIMEOUT(recorded(mailer).size() >= 3, 10000);
    QCOMPARE(recorded(mailer).mid(1), (QStringList{"--attach", dir.path() + QLatin1String("/Teil 1.zip")}));
    QVERIFY_THROWS_EXCEPTION(ShellError, SendFilesToMailRecipient({QStringLiteral("none.zip")}, dir.path()));
    // The file exists this time, so the exception can only come from the mailer that cannot be
    // started.
    zk::shell::setMailProgram(dir.path() + QLatin1String("/no-mailer"));
    QVERIFY_THROWS_EXCEPTION(ShellError, SendFilesToMailRecipient({QStringLiteral("4711.pdf")}, dir.path()));
}

void TestShellExecute::environmentAndIcon()
{
    zk::test::TestHome home;
    // The blank and the semicolon check that the value comes back whole, without being split or
    // quoted.
    qputenv("ZALKOR_TEST_VALUE", "a b;c");
    QCOMPARE(GetEnvVar(QStringLiteral("ZALKOR_TEST_VALUE")), QStringLiteral("a b;c"));
    qunsetenv("ZALKOR_TEST_VALUE");
    // Qt treats a null and an empty string as equal here, so the test does not tell which of the
    // two an unset variable gives.
    QCOMPARE(GetEnvVar(QStringLiteral("ZALKOR_TEST_VALUE")), QString());

    QIcon icon;
    // The test neither maps X: nor creates the file, so the icon has to be found from the name
    // alone.
    QVERIFY(GetFileIcon(QStringLiteral("X:\\teil\\4711.pdf"), icon));
    QVERIFY(!icon.isNull());
}

// Icons need a GUI application, which this macro creates and the guiless one does not.
QTEST_MAIN(TestShellExecute)
#include "tst_shellexecute.moc"
