// The serial transfer. A socat pseudo-terminal pair stands for the cable: the
// window sends on one end, the test reads (and answers XON/XOFF) on the other.
// Pseudo-terminals have no modem lines, so the pty tests either require none
// or read them from a fake line source; the pacing by the lines is a table
// over the fake source.
#include "manufacturing/dnc/DncCommand.h"
#include "manufacturing/dnc/DncTransfer.h"
#include "manufacturing/dnc/TerminalDlg.h"
#include "manufacturing/textfind/TextFind.h"
#include "platform/serial/ModemLines.h"
#include "platform/serial/PortSetup.h"

#include "tests/support/scripteddialogs.h"
#include "tests/support/testfiles.h"

#include <QBuffer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSerialPort>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

using zk::dnc::RequiredLines;
using zk::serial::ModemLines;

namespace {

// Two linked pseudo-terminals made by socat: `near` for the program, `far`
// for the machine control.
class PtyPair
{
public:
    // The links appear some time after socat has started, so the constructor waits up to 5 s for
    // both of them; opening a port by a link that does not exist yet would fail.
    PtyPair()
    {
        m_near = m_dir.path() + QStringLiteral("/near");
        m_far = m_dir.path() + QStringLiteral("/far");
        m_socat.start(QStringLiteral("socat"), {QStringLiteral("pty,rawer,link=") + m_near,
                                                QStringLiteral("pty,rawer,link=") + m_far});
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_near) && QFileInfo::exists(m_far), 5000);
    }
    // terminate() only asks socat to end, so the destructor waits up to 2 s for it before the
    // members go. Ports opened on the links should be done with by then; the tests declare the
    // pair first, so it is destroyed last.
    ~PtyPair()
    {
        m_socat.terminate();
        m_socat.waitForFinished(2000);
    }
    bool running() const { return m_socat.state() == QProcess::Running; }
    QString nearEnd() const { return m_near; }
    QString farEnd() const { return m_far; }

private:
    // Declared before the process and therefore destroyed after it: the folder with the links is
    // removed once socat is gone.
    QTemporaryDir m_dir;
    QProcess m_socat;
    QString m_near;
    QString m_far;
};

// The far end: collects what arrives.
struct Reader
{
    QSerialPort port;
    QByteArray received;
    // Received bytes are gathered in the event loop, so `received` grows only while a test waits
    // with QTRY_ or qWait. The lambda holds `this`; the reader has to stay where it was built,
    // which the non-copyable port member already enforces.
    explicit Reader(const QString &device)
    {
        port.setPortName(device);
        QVERIFY(port.open(QIODevice::ReadWrite));
        QObject::connect(&port, &QSerialPort::readyRead, [this] { received += port.readAll(); });
    }
};

// One flag switches XON/XOFF for both directions together. It is off by default, and only the test
// that sends the control characters itself turns it on.
zk::serial::PortSetup setupFor(const QString &device, bool xonXoff = false)
{
    zk::serial::PortSetup setup;
    setup.device = device;
    setup.baudRate = 12; // 115200
    setup.xonXoffIn = xonXoff;
    setup.xonXoffOut = xonXoff;
    return setup;
}

// The order is CTS, DSR, RLSD, as linesReady() below fills it. With none of them required, showing
// the window is enough to start sending.
const RequiredLines kNone{false, false, false};

// The block number grows with each line while X wraps at 500 and Y at 300: i = 501 gives "N5010
// G01 X1 Y201 F2000". As no two lines are alike, a lost or repeated one shows when the bytes are
// compared.
QString longProgram(int lines)
{
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("N%1 G01 X%2 Y%3 F2000\n").arg(i * 10).arg(i % 500).arg(i % 300);
    return text;
}

} // namespace

// Qt Test runs each private slot as a test of its own, and linesReady_data() supplies the rows for
// linesReady(). The tests share no members; each builds its own window, cable and line source, so
// their order does not matter.
class TestDnc : public QObject
{
    Q_OBJECT

private slots:
    void linesReady_data();
    void linesReady();
    void pacingFollowsTheLines();
    void shownTextArrivesAsWindows1252WithCrLf();
    void xonXoffPausesFromTheFarEnd();
    void requiredLinesStartTheTransferByThemselves();
    void closingStopsTheTransfer();
    void portThatCannotOpenIsNamed();
    void maskTransferTellsTheClosing();
    void findAndReplace();
};

// The three flags say what is required, `on` packs what the control reports. Each required line is
// switched off once while the other two stay on, so ignoring any one of them fails a row.
void TestDnc::linesReady_data()
{
    QTest::addColumn<bool>("needCts");
    QTest::addColumn<bool>("needDsr");
    QTest::addColumn<bool>("needRlsd");
    QTest::addColumn<int>("on"); // bits: 1 CTS, 2 DSR, 4 RING, 8 RLSD
    QTest::addColumn<bool>("ready");

    QTest::newRow("nothing required, all off") << false << false << false << 0 << true;
    // 1 | 2 | 8 is 11: everything but RING is on, and that already counts as ready.
    QTest::newRow("all required, all on") << true << true << true << (1 | 2 | 8) << true;
    QTest::newRow("all required, CTS off") << true << true << true << (2 | 8) << false;
    QTest::newRow("all required, DSR off") << true << true << true << (1 | 8) << false;
    QTest::newRow("all required, RLSD off") << true << true << true << (1 | 2) << false;
    // RING is on but must not pass for the missing CTS.
    QTest::newRow("CTS required, only RING on") << true << false << false << 4 << false;
    QTest::newRow("CTS required and on, others off") << true << false << false << 1 << true;
    QTest::newRow("RING alone never counts") << false << false << false << 4 << true;
}

void TestDnc::linesReady()
{
    QFETCH(bool, needCts);
    QFETCH(bool, needDsr);
    QFETCH(bool, needRlsd);
    QFETCH(int, on);
    QFETCH(bool, ready);
    // The bits are unpacked in the field order CTS, DSR, RING, RLSD: 11 becomes true, true, false,
    // true.
    const ModemLines lines{bool(on & 1), bool(on & 2), bool(on & 4), bool(on & 8)};
    QCOMPARE(zk::dnc::linesReady(lines, {needCts, needDsr, needRlsd}), ready);
}

void TestDnc::pacingFollowsTheLines()
{
    // CTS required: nothing leaves while it is off, sending pauses after the
    // current character when it drops and goes on when it returns.
    QBuffer wire;
    // A buffer in place of a port makes the bytes written so far readable at any moment, without
    // the delay of a cable.
    wire.open(QIODevice::WriteOnly);
    zk::serial::FakeLineSource lines;
    zk::dnc::DncTransfer transfer(wire, lines, {true, false, false});
    // With so short a poll, each 100 ms wait below covers many looks at the lines. An unchanged
    // buffer then means that sending is held back, not that it has yet to begin.
    transfer.setPollInterval(5);
    int linesSent = 0;
    bool complete = false;
    QObject::connect(&transfer, &zk::dnc::DncTransfer::lineSent, [&] {
        // The handler runs inside the sending, so CTS drops at a known point: when the second line
        // is reported, before its LF has gone out.
        ++linesSent;
        if (linesSent == 2)
            lines.current.cts = false; // the control is busy after the second line
    });
    QObject::connect(&transfer, &zk::dnc::DncTransfer::finished, [&](bool c) { complete = c; });
    // RING is on from the start, and the empty buffer after the wait shows that it does not
    // replace CTS.
    lines.current.ring = true;
    transfer.start(QStringLiteral("G1\nG2\nG3\n"));
    QTest::qWait(100);
    QCOMPARE(wire.data(), QByteArray());
    lines.current.cts = true;
    QTRY_COMPARE(linesSent, 2);
    QTest::qWait(100);
    // The first line is complete with 4 bytes, the second stands at 3: the LF is held back too, so
    // the pause works by character and not by line.
    QCOMPARE(wire.data(), QByteArray("G1\r\nG2\r")); // paused after the CR
    QVERIFY(transfer.running());
    // Sending resumes with the LF that was held back, so the whole result has neither a gap nor a
    // doubled character.
    lines.current.cts = true;
    QTRY_VERIFY(complete);
    QCOMPARE(wire.data(), QByteArray("G1\r\nG2\r\nG3\r\n"));
    QCOMPARE(linesSent, 3);
}

void TestDnc::shownTextArrivesAsWindows1252WithCrLf()
{
    PtyPair pty;
    Reader far(pty.farEnd());
    QTemporaryDir tmp;
    // A program with LF line ends in UTF-8, an umlaut in its comment.
    const QString file = tmp.path() + QStringLiteral("/4711.NC");
    // The literal is split after \x9C and \x9F because a hex escape takes every hex digit that
    // follows; the "b" and the "e" would otherwise become part of it.
    zk::test::writeFile(file, "%\nN10 G00 X0 (Lochblech \xC3\x9C" "bergr\xC3\xB6\xC3\x9F" "e)\nM30\n");
    zk::test::ScriptedDialogs dialogs;
    TfrmTerminal window;
    // The port settings have to be in place before openPort(), which opens the device named in
    // them.
    window.SetComProbs(setupFor(pty.nearEnd()), kNone);
    QVERIFY(window.openPort());
    QVERIFY(window.loadFile(file));
    // The text shown is the text sent: an edit before sending goes along.
    window.Memo1->moveCursor(QTextCursor::End);
    // The text goes in after the last LF and so forms a fourth line without a line end.
    window.Memo1->insertPlainText(QStringLiteral("(Ende)"));
    int steps = 0;
    // The highest value is kept while the transfer runs, so the test can tell that the bar really
    // moved up to its end.
    QObject::connect(window.ProgressBar, &QProgressBar::valueChanged, [&](int v) { steps = std::max(steps, v); });
    window.show(); // no line required: it starts at once
    QTRY_VERIFY(!window.isVisible());
    QCOMPARE(window.result(), int(QDialog::Accepted));
    // Each two-byte UTF-8 letter becomes one byte (C3 9C turns into DC, C3 B6 into F6, C3 9F into
    // DF) and each LF becomes CR LF. "(Ende)" had no line end and gets none.
    const QByteArray expected = "%\r\nN10 G00 X0 (Lochblech \xDC" "bergr\xF6\xDF" "e)\r\nM30\r\n(Ende)";
    // The window may close while the last bytes are still on their way through the pair, hence the
    // wait.
    QTRY_COMPARE(far.received, expected);
    QCOMPARE(window.StatusBar1->currentMessage(), QStringLiteral("Programm gesendet."));
    // Four lines give a maximum of 3, as the scale starts at 0.
    QCOMPARE(window.ProgressBar->maximum(), 3);
    QCOMPARE(steps, 3);
    // A pseudo-terminal has no modem lines: reading them fails, the port stays.
    zk::serial::PortLineSource lines(*window.Comport1);
    // A failed read returns a default ModemLines; readable() is what tells this apart from lines
    // that were read and found off.
    QCOMPARE(lines.lines(), ModemLines{});
    QVERIFY(!lines.readable());
    QVERIFY(window.isPortOpen());
    QVERIFY(dialogs.texts().isEmpty());
}

void TestDnc::xonXoffPausesFromTheFarEnd()
{
    PtyPair pty;
    Reader far(pty.farEnd());
    TfrmTerminal window;
    window.SetComProbs(setupFor(pty.nearEnd(), true), kNone);
    QVERIFY(window.openPort());
    // A line takes at most 28 bytes on the wire, so 8000 lines make up to about 220 kB. That
    // leaves plenty unsent when the XOFF goes out after the first 1000 bytes.
    const QString text = longProgram(8000);
    window.Memo1->setPlainText(text);
    bool paused = false;
    // This is the second slot on the same signal. Slots run in the order they were connected, so
    // the reader has already added the new bytes when the size is looked at. The flag keeps the
    // XOFF to a single one.
    QObject::connect(&far.port, &QSerialPort::readyRead, [&] {
        if (!paused && far.received.size() > 1000) {
            paused = true;
            far.port.write("\x13"); // XOFF
        }
    });
    window.show();
    QTRY_VERIFY(paused);
    QTest::qWait(300); // what was on its way arrives
    const qsizetype atPause = far.received.size();
    // The count is taken after the first wait and must not change during a second one. The two
    // checks that follow exclude the other reason for silence, a transfer that has already ended.
    QTest::qWait(400);
    QCOMPARE(far.received.size(), atPause);
    QVERIFY(window.transfer()->running());
    QVERIFY(atPause < zk::dnc::transferBytes(text).size());
    far.port.write("\x11"); // XON
    // The rest of the long program needs more than the 5 s that QTRY_VERIFY allows by default.
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 20000);
    QTRY_COMPARE(far.received.size(), zk::dnc::transferBytes(text).size());
    // Equal size alone would not reveal swapped or damaged bytes around the pause, so the content
    // is compared as well.
    QCOMPARE(far.received, zk::dnc::transferBytes(text));
}

void TestDnc::requiredLinesStartTheTransferByThemselves()
{
    PtyPair pty;
    Reader far(pty.farEnd());
    TfrmTerminal window;
    zk::serial::FakeLineSource lines;
    // The pseudo-terminal could never report the three required lines, so the window reads them
    // from the fake source while the bytes still go through the real pair.
    window.setLineSource(&lines);
    window.SetComProbs(setupFor(pty.nearEnd()), {true, true, true});
    QVERIFY(window.openPort());
    window.Memo1->setPlainText(QStringLiteral("G01\nM30\n"));
    window.show();
    // There is no wait here: the message has to stand as soon as show() returns.
    QCOMPARE(window.StatusBar1->currentMessage(),
             QStringLiteral("Warte auf Steuerung! Transfer an der Maschine starten."));
    lines.current = {true, true, true, false}; // RING alone would change nothing
    lines.current.rlsd = false;
    // Time enough for the window to look at the lines. CTS and DSR are on, RLSD is off, and one
    // missing required line must hold everything back.
    QTest::qWait(300);
    QVERIFY(!window.StartSending);
    QCOMPARE(far.received, QByteArray());
    lines.current.rlsd = true; // the control asks for the program
    QTRY_VERIFY(!window.isVisible());
    QTRY_COMPARE(far.received, QByteArray("G01\r\nM30\r\n"));
    // Two lines on a scale of one: the bar ends full.
    QCOMPARE(window.ProgressBar->maximum(), 1);
    QCOMPARE(window.ProgressBar->value(), 1);
}

void TestDnc::closingStopsTheTransfer()
{
    PtyPair pty;
    Reader far(pty.farEnd());
    zk::test::ScriptedDialogs dialogs;
    TfrmTerminal window;
    zk::serial::FakeLineSource lines;
    window.setLineSource(&lines);
    window.SetComProbs(setupFor(pty.nearEnd()), {true, false, false});
    QVERIFY(window.openPort());
    // Long enough that closing after the first 100 bytes falls in the middle of the program.
    const QString text = longProgram(3000);
    window.Memo1->setPlainText(text);
    window.show();
    window.TransferClick(); // "&Senden ->": waits for CTS
    // The buttons are locked from the click on, though CTS is still off and nothing has been sent.
    QVERIFY(!window.Transfer->isEnabled());
    QVERIFY(!window.Button1->isEnabled());
    lines.current.cts = true;
    QTRY_VERIFY(far.received.size() > 100);
    window.BitBtn1Click();
    QVERIFY(!window.isVisible());
    // The transfer object can still be asked after the window has closed. Its count is in bytes on
    // the wire, with CR LF for each line end, and so is the total in the message.
    const qint64 sent = window.transfer()->sent();
    QVERIFY(sent < zk::dnc::transferBytes(text).size());
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Übertragung abgebrochen: %1 von %2 Zeichen gesendet.")
                                              .arg(sent)
                                              .arg(zk::dnc::transferBytes(text).size())});
    QTest::qWait(200);
    // After the wait the far end holds exactly the number reported: nothing trickles out after the
    // closing, and no byte counted as sent was lost.
    QCOMPARE(far.received.size(), sent);
    QVERIFY(window.StatusBar1->currentMessage() != QStringLiteral("Programm gesendet."));
}

void TestDnc::portThatCannotOpenIsNamed()
{
    // The port index starts at 0, the name shown to the user at 1.
    QCOMPARE(zk::dnc::comPortName(1), QStringLiteral("COM 2"));
    TfrmTerminal window;
    window.SetComProbs(setupFor(QStringLiteral("/nowhere/tty")), kNone);
    QString why;
    // A failed open returns false, gives the reason through the pointer and leaves the port
    // closed.
    QVERIFY(!window.openPort(&why));
    QVERIFY(!why.isEmpty());
    QVERIFY(!window.isPortOpen());
}

void TestDnc::maskTransferTellsTheClosing()
{
    PtyPair pty;
    QTemporaryDir tmp;
    const QString program = tmp.path() + QStringLiteral("/A-1.LST");
    zk::test::writeFile(program, "N10 G00 X0\r\n");
    Settings::Serial serial;
    serial.port = true;
    serial.comPort = 1;
    // comPort picks the entry of the device list, so index 1 leads to this end of the pair and is
    // called COM 2 in the messages.
    serial.devices[1] = pty.nearEnd();
    const QStringList closing{QStringLiteral("Schnittstelle COM 2 wird geschlossen."),
                              QStringLiteral("frmTerminal wird geschlossen"), QString()};
    QStringList panel;
    const auto record = [&panel](const QString &text) { panel << text; };
    // The close is queued instead of called, so it runs when the event loop gets its turn. With
    // the window as context object, the timer is dropped if the window goes first.
    const auto closeAtOnce = [](TfrmTerminal &w) { QTimer::singleShot(0, &w, [&w] { w.close(); }); };

    // The window was shown: the port and the window close in the panel.
    {
        zk::test::ScriptedDialogs dialogs;
        QCOMPARE(zk::dnc::transferForMask(nullptr, serial, program, record, closeAtOnce),
                 zk::dnc::TransferOutcome::Shown);
        QCOMPARE(panel, closing);
        QVERIFY(dialogs.texts().isEmpty());
    }
    // The window could not load the program: the same closing steps.
    panel.clear();
    {
        zk::test::ScriptedDialogs dialogs;
        // The port is opened before the program is loaded. That is why a missing file still brings
        // the closing steps, after one dialog about the file.
        QCOMPARE(zk::dnc::transferForMask(nullptr, serial, tmp.path() + QStringLiteral("/fehlt.LST"), record, closeAtOnce),
                 zk::dnc::TransferOutcome::NotLoaded);
        QCOMPARE(dialogs.texts().size(), 1);
        QCOMPARE(panel, closing);
    }
    // The port did not open: said, and nothing closes.
    panel.clear();
    // Only the device changes; the index and thus the name COM 2 stay.
    serial.devices[1] = QStringLiteral("/nowhere/tty");
    {
        zk::test::ScriptedDialogs dialogs;
        QCOMPARE(zk::dnc::transferForMask(nullptr, serial, program, record, closeAtOnce),
                 zk::dnc::TransferOutcome::PortNotOpened);
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Schnittstelle COM 2 kann nicht geöffnet werden.")});
        QVERIFY(panel.isEmpty());
    }
}

void TestDnc::findAndReplace()
{
    zk::test::ScriptedDialogs dialogs;
    TfrmTerminal window;
    window.Memo1->setPlainText(QStringLiteral("G01 X1\ng01 X2\nG02 X3\n"));
    auto *find = window.findDialog();
    // The second value makes the search heed the case, the fourth makes it run downwards.
    find->setOptions({QStringLiteral("g01"), true, false, true});
    window.FindNext();
    // "G01 X1" and its line end take 7 characters, so the match is the small g01 that opens the
    // second line; the G01 at 0 differs in case.
    QCOMPARE(window.Memo1->textCursor().selectionStart(), 7);
    // The search does not wrap round to the start: below the selection there is no further g01,
    // and the message comes.
    window.FindNext();
    QCOMPARE(dialogs.texts(), QStringList{"Der Suchtext g01 konnte nicht gefunden werden."});
    dialogs.clear();
    // Up from the selection: the X before it.
    find->setOptions({QStringLiteral("X"), false, false, false});
    window.FindNext();
    // The X at 4 and not the one at 11 is found, so the failed search before left the selection at
    // 7.
    QCOMPARE(window.Memo1->textCursor().selectionStart(), 4);
    // Replace all, from the start: every occurrence, case ignored.
    QTextCursor start = window.Memo1->textCursor();
    start.setPosition(0);
    window.Memo1->setTextCursor(start);
    auto *replace = window.replaceDialog();
    replace->setOptions({QStringLiteral("g01"), false, false, true});
    replace->ReplaceText->setText(QStringLiteral("G1"));
    window.ReplaceAll();
    // G01 and g01 are both replaced now that case is ignored, and G02 stays.
    QCOMPARE(window.Memo1->toPlainText(), QStringLiteral("G1 X1\nG1 X2\nG02 X3\n"));
    replace->setOptions({QStringLiteral("G77"), false, false, true});
    window.ReplaceAll();
    // The list was cleared after the search, so these two texts are all that both replacements
    // brought up.
    QCOMPARE(dialogs.texts(), (QStringList{"Alle ersetzen", "Text nicht gefunden"}));
}

// Supplies main() with a GUI application, which the windows need. The moc file is included after
// it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestDnc)
#include "tst_dnc.moc"
