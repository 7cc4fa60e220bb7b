// The single-instance guard with the real program: a second start asks the
// running Zalkor to come forward and ends with status 0; a Zalkor killed
// without cleaning up does not block the next start.

#include "core/app/SingleInstance.h"

#include "platform/dde/Client.h"
#include "tests/support/testhome.h"

#include <QProcess>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

const QString kProgram = QStringLiteral(ZALKOR_BINARY_DIR "/zalkor/Zalkor");
const QByteArray kForwardNotice = "asked this instance to come to the front";

std::unique_ptr<QProcess> startZalkor()
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(kProgram);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->start();
    return process;
}

// Whether a running Zalkor answers on the guard's socket.
bool guardAnswers()
{
    zk::dde::Client client;
    client.setTimeout(2000);
    return client.connectTo(SingleInstanceGuard::MutexName, SingleInstanceGuard::WindowCaption);
}

// Whether the first instance's main window is up (its DDE service is offered).
bool mainWindowUp()
{
    zk::dde::Client client;
    client.setTimeout(2000);
    return client.connectTo(QStringLiteral("Zalkor"), QStringLiteral("ZKSystem"));
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void secondStartBringsTheFirstForward();
};

void TestSingleInstance::secondStartBringsTheFirstForward()
{
    QVERIFY2(QFileInfo::exists(kProgram), qPrintable(kProgram));
    zk::test::TestHome home;

    std::unique_ptr<QProcess> first = startZalkor();
    QVERIFY(first->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(mainWindowUp(), 60000);
    QCOMPARE(first->state(), QProcess::Running);

    std::unique_ptr<QProcess> second = startZalkor();
    QVERIFY(second->waitForFinished(60000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QByteArray firstLog;
    QTRY_VERIFY_WITH_TIMEOUT((firstLog += first->readAllStandardError()).contains(kForwardNotice), 30000);
    QCOMPARE(first->state(), QProcess::Running);

    // Killed without a chance to clean up: its lock file and socket stay behind.
    ::kill(pid_t(first->processId()), SIGKILL);
    QVERIFY(first->waitForFinished(30000));
    QVERIFY(!guardAnswers());

    std::unique_ptr<QProcess> third = startZalkor();
    QVERIFY(third->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(mainWindowUp(), 60000);
    QCOMPARE(third->state(), QProcess::Running);

    // The new start is the one now: a further start reaches it.
    std::unique_ptr<QProcess> fourth = startZalkor();
    QVERIFY(fourth->waitForFinished(60000));
    QCOMPARE(fourth->exitCode(), 0);
    QByteArray thirdLog;
    QTRY_VERIFY_WITH_TIMEOUT((thirdLog += third->readAllStandardError()).contains(kForwardNotice), 30000);

    // Still running: it ended on its own only by a fault, whose output says which.
    QVERIFY2(third->state() == QProcess::Running,
             qPrintable(QString::fromLocal8Bit(thirdLog + third->readAllStandardError())));
    third->kill();
    QVERIFY(third->waitForFinished(30000));
}

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
