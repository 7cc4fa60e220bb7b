/*
 * Starts real child processes and compares what they received, what they returned and whether they
 * were collected afterwards. Most process tests write a small recorder program into a temporary
 * folder, hand it to the code under test as program, opener or mailer, and read back with
 * recorded() the working folder followed by the arguments. A detached start returns without
 * waiting for the child, so those tests poll processGone() before they read the record or let the
 * folder go. The chosen opener and mailer outlive a single call, so tests that set them put them
 * back at the end.
 */
#include "platform/shell/ChildProcess.h"
#include "platform/shell/CommandLine.h"
#include "platform/shell/Desktop.h"
#include "tests/support/testfiles.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>

using namespace zk::shell;
using zk::test::recorded;
using zk::test::writeRecorder;

namespace {

// Looks once and does not wait, so callers poll it through QTRY_VERIFY_WITH_TIMEOUT. It depends on
// the /proc file system of Linux.
bool processGone(qint64 pid)
{
    // A zombie still has its /proc entry; only a collected process is gone.
    return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data fills
// the table for the slot named without that ending, which then runs once per row.
class TestShell : public QObject
{
    Q_OBJECT

private slots:
    void splitCommandLine_data();
    void splitCommandLine();
    void splitArguments_data();
    void splitArguments();
    void argumentsArriveUnchanged();
    void startCodes_data();
    void startCodes();
    void waitReturnsExitCode();
    void waitTimesOutAndLeavesChildRunning();
    void detachedChildIsCollected();
    void openAddress_data();
    void openAddress();
    void openDocumentAndMail();
};

// The first word follows a simpler rule than the rest: in the program a backslash never escapes a
// quote, while in the arguments it does. Rows that use backslashes are therefore about one part or
// the other and cannot be swapped.
void TestShell::splitCommandLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("parts");

    QTest::newRow("plain") << "cad.exe /p x" << QStringList{"cad.exe", "/p", "x"};
    QTest::newRow("quoted program keeps blanks")
        << "\"C:\\Program Files\\CAD\\cad.exe\" %FILE" << QStringList{"C:\\Program Files\\CAD\\cad.exe", "%FILE"};
    QTest::newRow("quoted argument keeps blanks") << "prog \"%DIR\\a b.dwg\" -x"
                                                  << QStringList{"prog", "%DIR\\a b.dwg", "-x"};
    QTest::newRow("quote in the middle of a word") << "prog /P\"a b\"c" << QStringList{"prog", "/Pa bc"};
    QTest::newRow("runs of blanks and tabs") << "  prog \t a   b  " << QStringList{"prog", "a", "b"};
    QTest::newRow("empty quoted argument") << "prog \"\" x" << QStringList{"prog", "", "x"};
    QTest::newRow("escaped quote") << "prog \\\"x\\\"" << QStringList{"prog", "\"x\""};
    // Inside quotes a pair of quotes gives one literal quote and the quoting goes on, so the blank
    // before c does not split the word.
    QTest::newRow("doubled quote inside quotes") << "prog \"a \"\"b\"\" c\"" << QStringList{"prog", "a \"b\" c"};
    // The line reads prog "a\\" b. The two backslashes become one, and the quote after them is not
    // escaped: it closes the word, so b stands alone.
    QTest::newRow("backslashes before a quote halve") << "prog \"a\\\\\" b" << QStringList{"prog", "a\\", "b"};
    QTest::newRow("backslashes elsewhere are literal") << "prog C:\\dir\\\\x" << QStringList{"prog", "C:\\dir\\\\x"};
    // The line reads "C:\dir\"prog x. The backslash stays and the quote ends the quoting, then
    // prog is joined on because no blank comes between.
    QTest::newRow("program backslash before quote is literal")
        << "\"C:\\dir\\\"prog x" << QStringList{"C:\\dir\\prog", "x"};
    QTest::newRow("unterminated quote runs to the end") << "prog \"a b" << QStringList{"prog", "a b"};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("only blanks") << "   " << QStringList{};
}

void TestShell::splitCommandLine()
{
    QFETCH(QString, line);
    QFETCH(QStringList, parts);
    // The qualified name is needed: within the class the plain name finds this test method, which
    // hides the function from the namespace.
    QCOMPARE(zk::shell::splitCommandLine(line), parts);
}

void TestShell::splitArguments_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("parts");

    // The line reads "a\"b" c. The escaped quote stays in the word and the next one closes it, so
    // the argument rules hold from the very first word here.
    QTest::newRow("first element is an argument") << "\"a\\\"b\" c" << QStringList{"a\"b", "c"};
    // Quotes do not nest. The second quote closes the group after "/P " and x is joined on, giving
    // "/P x"; the blank then splits, and y is joined with the quoted " z".
    QTest::newRow("one quoted group") << "\"/P \"x y\" z\"" << QStringList{"/P x", "y z"};
    QTest::newRow("nothing") << "" << QStringList{};
}

void TestShell::splitArguments()
{
    QFETCH(QString, line);
    QFETCH(QStringList, parts);
    QCOMPARE(zk::shell::splitArguments(line), parts);
}

void TestShell::argumentsArriveUnchanged()
{
    QTemporaryDir dir;
    const QString rec = writeRecorder(dir.path(), QStringLiteral("rec"));
    QVERIFY(!rec.isEmpty());
    // The blank in the folder's name checks that the working folder, too, is passed on in one
    // piece.
    const QString work = dir.path() + QLatin1String("/work dir");
    QVERIFY(QDir().mkpath(work));
    // Everything a shell would act on: blanks, both quotes, $, *, ;, backslash, umlauts.
    const QStringList args{QString::fromUtf8("Größe \"1/2\" – Teil 'x'"), QStringLiteral("$HOME; rm -rf *"),
                           QStringLiteral("a\\b"), QString(), QStringLiteral("-x")};
    // The 30 seconds only keep a hanging child from blocking the test run.
    const WaitResult r = startAndWait(rec, args, work, ShowMode::ShowMaximized, 30000);
    QCOMPARE(int(r.outcome), int(WaitResult::Outcome::Finished));
    QCOMPARE(r.exitCode, 0);
    // The folder is compared in canonical form because the temporary folder may be reached through
    // a symbolic link. The empty argument in the list must arrive as an entry of its own, or the
    // ones after it would move up.
    QCOMPARE(recorded(rec), QStringList{QFileInfo(work).canonicalFilePath()} + args);
}

void TestShell::startCodes_data()
{
    QTest::addColumn<QString>("program"); // relative to the temporary folder, or a bare name
    QTest::addColumn<QString>("workingFolder");
    QTest::addColumn<int>("code");

    QTest::newRow("started") << "rec" << "" << int(Started);
    QTest::newRow("missing program") << "none" << "" << int(StartFileNotFound);
    QTest::newRow("program in a missing folder") << "gone/rec" << "" << int(StartPathNotFound);
    // A leading = makes the test pass on the rest as it stands instead of joining it to the
    // temporary folder, so a bare name can be tried.
    QTest::newRow("not in PATH") << "=zalkor-no-such-program" << "" << int(StartFileNotFound);
    QTest::newRow("not executable") << "plain.txt" << "" << int(StartAccessDenied);
    QTest::newRow("a folder") << "." << "" << int(StartAccessDenied);
    QTest::newRow("no interpreter line") << "noshebang" << "" << int(StartBadFormat);
    QTest::newRow("missing working folder") << "rec" << "nowhere" << int(StartPathNotFound);
    // Nothing is left after the = is cut off, so the start functions get an empty program name.
    QTest::newRow("empty program") << "=" << "" << int(StartFileNotFound);
}

// Each row goes through the waiting and the detached start, which must report the same code for
// the same cause.
void TestShell::startCodes()
{
    QFETCH(QString, program);
    QFETCH(QString, workingFolder);
    QFETCH(int, code);
    QTemporaryDir dir;
    writeRecorder(dir.path(), QStringLiteral("rec"));
    QFile plain(dir.path() + QLatin1String("/plain.txt"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    QFile bare(dir.path() + QLatin1String("/noshebang"));
    QVERIFY(bare.open(QIODevice::WriteOnly));
    // The literal is split because E is a hexadecimal digit: written in one piece, the escape
    // would run on into it. The file starts with the ELF signature but holds no valid header after
    // it.
    bare.write("\x7f" "ELF garbage");
    // Closed before the start because Linux refuses to execute a file that is still open for
    // writing.
    bare.close();
    // The execute right sets this file apart from plain.txt: without it the start would end with
    // access denied before the format mattered.
    bare.setPermissions(QFile::ReadOwner | QFile::ExeOwner);

    const QString path = program.startsWith(QLatin1Char('=')) ? program.mid(1)
                                                              : dir.path() + QLatin1Char('/') + program;
    const QString folder = workingFolder.isEmpty() ? QString() : dir.path() + QLatin1Char('/') + workingFolder;
    const WaitResult r = startAndWait(path, {}, folder, ShowMode::ShowNormal, 30000);
    QCOMPARE(r.startCode, code);
    // Compares two truth values: the outcome is FailedToStart exactly when the row expects a code
    // other than Started.
    QCOMPARE(r.outcome == WaitResult::Outcome::FailedToStart, code != int(Started));
    const StartResult s = startDetached(path, {}, folder);
    QCOMPARE(s.code, code);
    QCOMPARE(s.errorString.isEmpty(), code == int(Started));
    if (s.ok())
        QTRY_VERIFY_WITH_TIMEOUT(processGone(s.pid), 10000); // before the folder goes
}

void TestShell::waitReturnsExitCode()
{
    QTemporaryDir dir;
    // The last argument adds a line to the recorder's script, which sets its exit code.
    const QString rec = writeRecorder(dir.path(), QStringLiteral("rec"), "exit 7");
    const WaitResult r = startAndWait(rec, {QStringLiteral("a")}, QString(), ShowMode::Hide, -1);
    // A non-zero exit code still counts as finished; only the code itself tells 7 from success.
    QCOMPARE(int(r.outcome), int(WaitResult::Outcome::Finished));
    QCOMPARE(r.exitCode, 7);
}

void TestShell::waitTimesOutAndLeavesChildRunning()
{
    // The child sleeps 30 seconds against a wait of half a second, so the time-out comes first
    // even on a slow machine.
    const WaitResult r = startAndWait(QStringLiteral("sleep"), {QStringLiteral("30")}, QString(),
                                      ShowMode::ShowNormal, 500);
    QCOMPARE(int(r.outcome), int(WaitResult::Outcome::TimedOut));
    // Must hold before the signals below: kill() with pid 0 would reach the whole process group of
    // the test.
    QVERIFY(r.pid > 0);
    // The child was not killed by the time-out...
    QCOMPARE(::kill(static_cast<pid_t>(r.pid), 0), 0);
    ::kill(static_cast<pid_t>(r.pid), SIGTERM);
    // ...and is collected once it ends: no zombie stays behind.
    QTRY_VERIFY_WITH_TIMEOUT(processGone(r.pid), 10000);
}

void TestShell::detachedChildIsCollected()
{
    QTemporaryDir dir;
    const QString rec = writeRecorder(dir.path(), QStringLiteral("rec"));
    const StartResult s = startDetached(rec, {QStringLiteral("detached")}, dir.path());
    QVERIFY(s.ok());
    // Waiting for the end also makes sure that the record is complete before it is read.
    QTRY_VERIFY_WITH_TIMEOUT(processGone(s.pid), 10000);
    // Entry 0 is the working folder, so the argument is entry 1. value() gives an empty string if
    // the record is too short, which fails the comparison instead of aborting.
    QCOMPARE(recorded(rec).value(1), QStringLiteral("detached"));
}

// Each accepted row gives the exact text the opener must receive, since normalising may trim,
// lower the case of the scheme or encode characters.
void TestShell::openAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("handedOn"); // empty: refused

    QTest::newRow("http") << "http://example.com/a?b=c" << "http://example.com/a?b=c";
    QTest::newRow("https upper-case scheme") << " HTTPS://example.com " << "https://example.com";
    // The letter ü is the two bytes C3 BC in UTF-8, and each byte is encoded on its own.
    QTest::newRow("umlauts encoded") << "https://example.com/Prüfung" << "https://example.com/Pr%C3%BCfung";
    QTest::newRow("mailto") << "mailto:info@example.com" << "mailto:info@example.com";
    // Refused for the raw blank in the subject. The next row has the same subject with %20 in its
    // place and passes unchanged.
    QTest::newRow("mailto with subject and body")
        << "mailto:chef@werk.de?subject=Angebot 4711&body=Hallo" << "";
    QTest::newRow("mailto with encoded subject and body")
        << "mailto:chef@werk.de?subject=Angebot%204711&body=Gr%C3%BC%C3%9Fe%0Aaus%20Ostrand"
        << "mailto:chef@werk.de?subject=Angebot%204711&body=Gr%C3%BC%C3%9Fe%0Aaus%20Ostrand";
    // Some mail programs take an attach field as the order to add a local file, so the address is
    // refused as a whole rather than passed on without the field.
    QTest::newRow("mailto attaching a key") << "mailto:chef@werk.de?attach=/home/u/.ssh/id_rsa" << "";
    QTest::newRow("mailto attach among allowed fields")
        << "mailto:chef@werk.de?subject=x&Attach=/home/u/.ssh/id_rsa" << "";
    // Decoded, %3F, %3D and %2F are ?, = and /, so a mail program that decodes first would see an
    // attach field. The check has to look at the decoded address as well.
    QTest::newRow("mailto hiding attach in the address") << "mailto:chef@werk.de%3Fattach%3D%2Fetc%2Fpasswd" << "";
    QTest::newRow("mailto with cc") << "mailto:chef@werk.de?cc=spy@example.com" << "";
    QTest::newRow("mailto with two addresses") << "mailto:chef@werk.de,spy@example.com" << "";
    QTest::newRow("mailto without address") << "mailto:?subject=x" << "";
    QTest::newRow("option after the address") << "https://x.de/ --new-window file:///etc/passwd" << "";
    QTest::newRow("line break") << "https://x.de/a\nfile:///etc/passwd" << "";
    QTest::newRow("carriage return") << "https://x.de/a\r--new-window" << "";
    QTest::newRow("tab") << "https://x.de/a\t-x" << "";
    QTest::newRow("file") << "file:///etc/passwd" << "";
    QTest::newRow("javascript") << "javascript:alert(1)" << "";
    QTest::newRow("local path") << "/usr/bin/xterm" << "";
    QTest::newRow("option") << "--help" << "";
    QTest::newRow("http without host") << "http://" << "";
    // With a single slash the text parses as a URL with a path but an empty host.
    QTest::newRow("http with path only") << "http:/etc/passwd" << "";
    QTest::newRow("empty") << "" << "";
}

void TestShell::openAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, handedOn);
    const bool opened = !handedOn.isEmpty();
    QTemporaryDir dir;
    const QString rec = writeRecorder(dir.path(), QStringLiteral("opener"));
    setOpenerProgram(rec);
    // A failed QCOMPARE or QVERIFY returns from the method at once, so the reset hangs on the
    // scope and not on the last line.
    auto reset = qScopeGuard([] { setOpenerProgram(QString()); });
    QCOMPARE(normalizedAddress(address), handedOn);
    QCOMPARE(isOpenableAddress(address), opened);
    const StartResult r = zk::shell::openAddress(address);
    QCOMPARE(r.ok(), opened);
    if (!opened) {
        QCOMPARE(r.code, int(StartNoAssociation));
        // The recorder writes its log when it runs, so a missing log shows that nothing was
        // started for a refused address.
        QVERIFY(!QFile::exists(rec + QLatin1String(".log")));
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(processGone(r.pid), 10000);
    QCOMPARE(recorded(rec).mid(1), QStringList{handedOn});
}

void TestShell::openDocumentAndMail()
{
    zk::test::TestHome home;
    QTemporaryDir dir;
    const QString opener = writeRecorder(dir.path(), QStringLiteral("opener"));
    const QString mailer = writeRecorder(dir.path(), QStringLiteral("mailer"));
    const QString doc = dir.path() + QLatin1String("/Angebot 1.pdf");
    const QString zip = dir.path() + QLatin1String("/4711.zip");
    // Empty files are enough, as the recorders only log the paths and do not open them.
    for (const QString &f : {doc, zip}) {
        QFile file(f);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The environment chooses the programs when nothing was set.
    qputenv("ZALKOR_OPENER", QFile::encodeName(opener));
    qputenv("ZALKOR_MAILER", QFile::encodeName(mailer));
    auto reset = qScopeGuard([] {
        qunsetenv("ZALKOR_OPENER");
        qunsetenv("ZALKOR_MAILER");
    });

    StartResult r = openDocument(doc);
    QVERIFY(r.ok());
    QTRY_VERIFY_WITH_TIMEOUT(processGone(r.pid), 10000);
    QCOMPARE(recorded(opener).mid(1), QStringList{doc});
    // A missing document is reported by the code under test itself, before an opener could fail on
    // it.
    QCOMPARE(openDocument(dir.path() + QLatin1String("/none.pdf")).code, int(StartFileNotFound));

    r = sendFilesByMail({doc, zip}, QStringLiteral("Teil 4711"), QString(),
                        {QStringLiteral("a@example.com"), QStringLiteral("--utf8")});
    QVERIFY(r.ok());
    QTRY_VERIFY_WITH_TIMEOUT(processGone(r.pid), 10000);
    // Every file has its own --attach and the recipient comes last. The entry --utf8 is left out,
    // since a mailer would read it as an option, and the empty third argument adds nothing.
    QCOMPARE(recorded(mailer).mid(1), (QStringList{"--subject", "Teil 4711", "--attach", doc, "--attach", zip,
                                                   "a@example.com"}));
    QCOMPARE(sendFilesByMail({dir.path() + QLatin1String("/none.zip")}).code, int(StartFileNotFound));

    // ZALKOR_MAILER still names a working recorder here, so the failure below shows that a program
    // set in code goes before the environment.
    setMailProgram(dir.path() + QLatin1String("/no-mailer"));
    QCOMPARE(sendFilesByMail({zip}).code, int(StartNoAssociation));
    setMailProgram(QString());
}

// No test here needs a window, so a QCoreApplication without a display is enough.
QTEST_GUILESS_MAIN(TestShell)
#include "tst_shell.moc"
