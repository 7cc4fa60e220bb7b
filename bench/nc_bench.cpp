// The NC programs beside their floors, in one run:
//  - 1 MB sent through a socat pseudo-terminal pair by the transfer (lines
//    required and faked as always on, so every byte takes the paced road),
//    a reader draining the far end; floor: single-byte write() plus
//    waitForBytesWritten() on the same pty;
//  - the NC program window's list over 20 machine folders of 2,500 files
//    each (5 machines with programs), beside QFileInfo::exists on the 540
//    variant names plus building the same buttons.
//
//   QT_QPA_PLATFORM=offscreen zalkor-bench-nc [--bytes 1048576] [--repeat 5]

#include "core/settings/SettingsStore.h"
#include "manufacturing/dnc/DncTransfer.h"
#include "manufacturing/ncprograms/NcPrograms.h"
#include "manufacturing/ncprograms/ProgrammDlg.h"
#include "platform/serial/ModemLines.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

// Holds a socat process that links two pseudo-terminals as near and far inside a temporary
// directory. The directory is declared first, so it is destroyed last, after the process that
// keeps its links there.
struct Pty
{
    QTemporaryDir dir;
    QProcess socat;
    QString nearEnd, farEnd;
    Pty()
    {
        nearEnd = dir.path() + QStringLiteral("/near");
        farEnd = dir.path() + QStringLiteral("/far");
        socat.start(QStringLiteral("socat"),
                    {QStringLiteral("pty,rawer,link=") + nearEnd, QStringLiteral("pty,rawer,link=") + farEnd});
        // start() returns before socat has made its links, so both are polled for up to 500 x 10
        // ms, five seconds. If they still do not exist, the constructor returns as usual and
        // opening the port fails later.
        for (int i = 0; i < 500 && !(QFileInfo::exists(nearEnd) && QFileInfo::exists(farEnd)); ++i)
            QThread::msleep(10);
    }
    ~Pty()
    {
        socat.terminate();
        // Gives socat up to two seconds to end before the members, and with them the directory,
        // are destroyed.
        socat.waitForFinished(2000);
    }
};

// Reads the far end in a thread of its own until `bytes` arrived.
struct Drain
{
    // Written by the reading thread and polled by the sending one, hence atomic.
    std::atomic<qint64> got{0};
    std::thread thread;
    Drain(const QString &device, qint64 bytes)
    {
        // Opened before the constructor returns, so the far end has its reader before the first
        // byte is sent. O_NOCTTY keeps the pty from becoming this process's controlling terminal.
        const int fd = ::open(QFile::encodeName(device).constData(), O_RDONLY | O_NOCTTY);
        thread = std::thread([this, fd, bytes] {
            char buf[65536];
            while (got < bytes) {
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n <= 0)
                    break;
                got += n;
            }
            ::close(fd);
        });
    }
    ~Drain()
    {
        // The thread uses this object's counter, so it has to end before the counter goes. In both
        // senders the drain is declared after the port and is therefore joined while the port is
        // still open.
        if (thread.joinable())
            thread.join();
    }
};

bool openRaw(QSerialPort &port, const QString &device)
{
    port.setPortName(device);
    port.setBaudRate(115200);
    return port.open(QIODevice::ReadWrite);
}

// Returns microseconds, or -1 if the port does not open.
double floorSend(const QString &nearEnd, const QString &farEnd, qint64 bytes)
{
    QSerialPort port;
    if (!openRaw(port, nearEnd))
        return -1;
    Drain drain(farEnd, bytes);
    QElapsedTimer t;
    t.start();
    // Each byte is waited for before the next is written, which keeps the port from gathering them
    // into larger writes. The data runs through A to Z and starts again.
    for (qint64 i = 0; i < bytes; ++i) {
        const char c = char('A' + i % 26);
        port.write(&c, 1);
        port.waitForBytesWritten(1000);
    }
    // The clock runs until the far end has received everything, not just until the last write
    // returns. Ten minutes is the limit if bytes fail to arrive.
    while (drain.got < bytes && t.elapsed() < 600000)
        QThread::usleep(100);
    return t.nsecsElapsed() / 1e3;
}

double transferSend(const QString &nearEnd, const QString &farEnd, qint64 bytes)
{
    QSerialPort port;
    if (!openRaw(port, nearEnd))
        return -1;
    QString text;
    text.reserve(bytes);
    // Only whole 24-character lines are added, so the text can overshoot: 1,048,576 bytes asked
    // for give 43,691 lines or 1,048,584 characters.
    while (text.size() < bytes)
        text += QStringLiteral("N10 G01 X100 Y200 F2000\n");
    // The drain must wait for the length after conversion, which need not equal the text's.
    const qint64 total = zk::dnc::transferBytes(text).size();
    zk::serial::FakeLineSource lines;
    lines.current = {true, true, false, true};
    zk::dnc::DncTransfer transfer(port, lines, {true, true, true});
    Drain drain(farEnd, total);
    bool done = false;
    // Connected before start(), so that a finish signalled during start() is not missed. Its
    // argument is ignored: either outcome ends the wait below.
    QObject::connect(&transfer, &zk::dnc::DncTransfer::finished, [&](bool) { done = true; });
    QElapsedTimer t;
    t.start();
    transfer.start(text);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    while (drain.got < total && t.elapsed() < 600000)
        QThread::usleep(100);
    // Scales the time to the size asked for, so it compares with floorSend() although more or
    // fewer bytes went out. With twice as many bytes sent, half the time is returned.
    return t.nsecsElapsed() / 1e3 * double(bytes) / double(total);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    qint64 bytes = 1 << 20;
    int repeat = 5;
    const QStringList args = app.arguments();
    // Stops one short of the end because a flag needs a value after it; a flag in last place is
    // ignored and the default stays.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--bytes"))
            bytes = args.at(i + 1).toLongLong();
        if (args.at(i) == QLatin1String("--repeat"))
            repeat = args.at(i + 1).toInt();
    }

    {
        Pty pty;
        const double floorUs = floorSend(pty.nearEnd, pty.farEnd, bytes);
        const double oursUs = transferSend(pty.nearEnd, pty.farEnd, bytes);
        std::printf("serial transfer of %lld bytes: %.0f ms (%.2f us/byte); floor write+waitForBytesWritten %.0f ms "
                    "(%.2f us/byte); beyond the floor %.2f us/byte (aim < 10)\n",
                    (long long)bytes, oursUs / 1000, oursUs / bytes, floorUs / 1000, floorUs / bytes,
                    (oursUs - floorUs) / bytes);
    }

    QTemporaryDir home;
    const QString rec = home.path() + QStringLiteral("/zeich/");
    const QString user = home.path() + QStringLiteral("/user/");
    QDir().mkpath(user);
    // The machines count from 0, so 19 is the last index of twenty. Each Maschine entry names the
    // section, M0 to M19, that is written below.
    QByteArray ini = "[PrgMasch]\r\nMaxMasch=19\r\n";
    for (int m = 0; m < 20; ++m)
        ini += QStringLiteral("Maschine-%1=M%1\r\n").arg(m).toLatin1();
    for (int m = 0; m < 20; ++m)
        ini += QStringLiteral("[M%1]\r\nPrgExt=.NC\r\nAutoPfad=1\r\nProgramm=/bin/true\r\n").arg(m).toLatin1();
    {
        QFile f(user + QStringLiteral("Zalkor.ini"));
        f.open(QIODevice::WriteOnly);
        f.write(ini);
    }
    QStringList names;
    for (int m = 0; m < 20; ++m) {
        const QString folder = rec + QStringLiteral("M%1/").arg(m);
        QDir().mkpath(folder);
        for (int i = 0; i < 2500; ++i) {
            // Other drawings' programs; five machines hold some of drawing 4711.
            QString name = QStringLiteral("%1.NC").arg(100000 + i);
            // In the first five folders, indexes 0 to 5 become 4711.NC and 4711B.NC to 4711F.NC.
            // They replace ordinary names, so each folder still holds 2,500 files.
            if (m < 5 && i < 6)
                name = QStringLiteral("4711%1.NC").arg(i ? QString(QChar(u'A' + i)) : QString());
            QFile f(folder + name);
            f.open(QIODevice::WriteOnly);
        }
        for (const QString &letter : zk::nc::variantLetters())
            names << folder + QStringLiteral("4711") + letter + QStringLiteral(".NC");
    }
    SettingsLocation where;
    where.userFolder = user;
    where.commonFolder = user;
    where.programFolder = user;
    SettingsStore store(where);
    store.load();
    TfrmProgramm window(store, {});
    window.PrgDWG = QStringLiteral("4711");
    window.PrgPfad = rec;
    QWidget floorBox;
    double first = 0, best = 1e18, bestFloor = 1e18;
    for (int r = 0; r < repeat; ++r) {
        QElapsedTimer t;
        t.start();
        window.ListPrograms();
        if (r == 0)
            first = t.nsecsElapsed() / 1e6;
        best = std::min(best, t.nsecsElapsed() / 1e6);
        t.restart();
        // The last round's buttons are deleted inside the timed stretch, so from the second round
        // on the floor pays for clearing as well as building.
        qDeleteAll(floorBox.findChildren<QToolButton *>());
        int top = 4;
        for (const QString &name : std::as_const(names)) {
            if (!QFileInfo::exists(name))
                continue;
            auto *b = new QToolButton(&floorBox);
            b->setText(QFileInfo(name).completeBaseName());
            b->setGeometry(10, top, 540, 30);
            b->setMenu(nullptr);
            top += 35;
            b->show();
        }
        bestFloor = std::min(bestFloor, t.nsecsElapsed() / 1e6);
    }
    std::printf("NC program window over 20 folders x 2,500 files (%lld buttons): first listing %.2f ms (ratio %.2f), "
                "listing again %.2f ms; floor exists x %lld + buttons %.2f ms; ratio %.2f (aim <= 1.5)\n",
                (long long)window.Die_PButton.size(), first, first / bestFloor, best, (long long)names.size(),
                bestFloor, best / bestFloor);
    return 0;
}
