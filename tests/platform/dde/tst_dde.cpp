/*
 * Sends macros, pokes and requests from a DDE client to servers over local sockets and checks what
 * arrives, what is refused and how failures end. The server is either a Peer, a child process
 * whose printed lines are compared with executeLine and pokeLine, or a Server inside the test
 * process, watched through signal spies. A Peer has to report READY before a client connects.
 * Since init and cleanup run around each data row, every row gets its own TestHome, and no socket
 * is carried over from an earlier one.
 */
#include "platform/dde/Client.h"
#include "platform/dde/Dde.h"
#include "platform/dde/Server.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <memory>

namespace {

// A DDE server in another process (dde_peer), reporting what it receives.
class Peer
{
public:
    // The peer prints READY after listen has succeeded, so once ready() is true a client can
    // connect at once. A FAILED line, a program that does not start or ten seconds of silence
    // leave it false.
    Peer(const QString &service, const QString &topic, const QString &refuse = {})
    {
        QStringList args{service, topic};
        if (!refuse.isEmpty())
            args << refuse;
        m_process.start(QStringLiteral(DDE_PEER), args);
        m_ready = m_process.waitForStarted(10000) && nextLine() == "READY";
    }
    // Closing stdin makes the peer's read return 0, which ends its event loop. A peer that does
    // not react within ten seconds is killed, and the last wait collects the process before
    // QProcess is destroyed. After finish() or crash() there is normally nothing left to do.
    ~Peer()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(10000);
    }

    bool ready() const { return m_ready; }

    // One line of the peer's report; empty when none comes.
    QByteArray nextLine()
    {
        // Output can arrive in pieces, so this waits until a whole line is there. The ten seconds
        // count anew for each piece. The line end is cut off before the line is returned.
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(10000))
                return {};
        }
        QByteArray line = m_process.readLine();
        line.chop(1);
        return line;
    }

    // Everything the peer reported until it ended.
    QList<QByteArray> finish()
    {
        // The order matters: the peer ends because its stdin closes, and its output is complete
        // once it has ended. Lines already taken by nextLine are not returned again. The last line
        // end leaves an empty piece after the split, which is removed.
        m_process.closeWriteChannel();
        m_process.waitForFinished(10000);
        QList<QByteArray> lines = m_process.readAllStandardOutput().split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }

    // Dies without cleaning up, as a crashed program does.
    void crash()
    {
        // On Unix this is SIGKILL, which gives the peer no chance to remove its socket file.
        m_process.kill();
        m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
    bool m_ready = false;
};

// Builds the line dde_peer prints for a macro: SHOW becomes "E 53484f57". Hex keeps line ends and
// zero bytes inside a macro from breaking the report, and an empty macro still gives a line, "E "
// with nothing behind it.
QByteArray executeLine(const QByteArray &macro)
{
    return "E " + macro.toHex();
}

QByteArray pokeLine(const QString &item, const QByteArray &data)
{
    return "P " + item.toUtf8().toHex() + ' ' + data.toHex();
}

// Uses lstat, so a symlink is judged itself and not the file it points to. The 0 returned on
// failure is no valid file type, so S_ISSOCK rejects it.
mode_t modeOfType(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode;
}

// The mask drops the file type and leaves the permission bits. A missing path gives 07777, so a
// check for a private mode fails on it instead of passing unnoticed.
mode_t modeOf(const QString &path)
{
    return QFileInfo::exists(path) ? modeOfType(path) & 07777 : 07777;
}

} // namespace

class TestDde : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void macroArrivesByteForByte_data();
    void macroArrivesByteForByte();
    void pokeArrivesWithItemAndData_data();
    void pokeArrivesWithItemAndData();
    void refusedMacroFailsAndConversationGoesOn();
    void missingServiceFailsAtOnceWithoutMessage_data();
    void missingServiceFailsAtOnceWithoutMessage();
    void servicesAndTopicsAreSeparate();
    void secondServerRefusedUntilFirstDies();
    void serverInSameProcess();
    void hungServerTimesOut();
    void socketOnlyForUser_data();
    void socketOnlyForUser();

private:
    std::unique_ptr<zk::test::TestHome> m_home;
};

void TestDde::init()
{
    m_home = std::make_unique<zk::test::TestHome>();
}

void TestDde::cleanup()
{
    // The test object outlives the single rows, so the home has to be released here and not in a
    // destructor.
    m_home.reset();
}

void TestDde::macroArrivesByteForByte_data()
{
    QTest::addColumn<QByteArray>("macro");

    // Windows-1252: ö F6, ß DF, Ä C4, ä E4, ü FC, € 80.
    QTest::newRow("lines with umlauts") << QByteArray("open C:\\Zeichnungen\\Blech-Gr\xF6\xDF" "e.zkx\r\n"
                                                      "FINDREC\r\nBEZEICHNUNG\r\n\xC4u\xDF" "eres Geh\xE4use\r\n"
                                                      "Preis 12 \x80 f\xFCr alle");
    QTest::newRow("line feed and terminating zero") << QByteArray("FILEOPEN42\n", 11) + QByteArray(1, '\0');
    QTest::newRow("escape alone") << QByteArray("\x1B");
    // An empty macro is still a transaction: it has to be reported and answered like any other.
    QTest::newRow("empty") << QByteArray();
    QByteArray big;
    // Grows past 3 * 1024 * 1024 bytes, far more than a socket usually hands over in one read, so
    // the receiver has to put the pieces together. The running number makes a lost or swapped
    // piece show. The literal is split after \xF6 because a hex escape takes in all hex digits
    // that follow, and the f of "fen" is one.
    for (int i = 0; big.size() < 3 * 1024 * 1024; ++i)
        big += "INSERT Teil-" + QByteArray::number(i) + " \xD6l\xF6" "fen\r\n";
    QTest::newRow("three megabytes") << big;
}

void TestDde::macroArrivesByteForByte()
{
    QFETCH(QByteArray, macro);

    Peer peer(QStringLiteral("Zalkor"), QStringLiteral("ZKSystem"));
    QVERIFY(peer.ready());
    zk::dde::Client client;
    QVERIFY(client.connectTo(QStringLiteral("Zalkor"), QStringLiteral("ZKSystem")));
    QVERIFY2(client.execute(macro), qPrintable(client.errorString()));
    QCOMPARE(peer.nextLine(), executeLine(macro));
    // The server keeps the last macro for the item "echo".
    QCOMPARE(client.request(QStringLiteral("echo")), std::optional<QByteArray>(macro));
}

void TestDde::pokeArrivesWithItemAndData_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("command to an item") << QStringLiteral("DDE_Item") << QByteArray("PRINT Geh\xE4use.dwg\n", 19)
                                                                          + QByteArray(1, '\0');
    QTest::newRow("item with blank and umlaut") << QStringLiteral("Befehl Größe") << QByteArray("\x1B\x1B");
}

void TestDde::pokeArrivesWithItemAndData()
{
    QFETCH(QString, item);
    QFETCH(QByteArray, data);

    Peer peer(QStringLiteral("AutoCAD"), QStringLiteral("System"));
    QVERIFY(peer.ready());
    zk::dde::Client client;
    QVERIFY(client.connectTo(QStringLiteral("AutoCAD"), QStringLiteral("System")));
    QVERIFY2(client.poke(item, data), qPrintable(client.errorString()));
    // The second transaction gives the report an order to check: the poke has to come first, then
    // the execute.
    QVERIFY(client.execute("OPEN x"));
    // A poke is never taken for an execute, and transactions keep their order.
    QCOMPARE(peer.nextLine(), pokeLine(item, data));
    QCOMPARE(peer.nextLine(), executeLine("OPEN x"));
    // An item the server does not serve is refused; the conversation stays.
    QCOMPARE(client.request(QStringLiteral("nichts")), std::nullopt);
    QVERIFY(client.isConnected());
}

void TestDde::refusedMacroFailsAndConversationGoesOn()
{
    Peer peer(QStringLiteral("Quorlink"), QStringLiteral("QuorSystem"), QStringLiteral("VERBOTEN"));
    QVERIFY(peer.ready());
    zk::dde::Client client;
    QVERIFY(client.connectTo(QStringLiteral("Quorlink"), QStringLiteral("QuorSystem")));
    // The macro contains the marker, so the peer's handler returns false. That fails this one
    // command and must leave the connection usable for CLOSE.
    QVERIFY(!client.execute("VERBOTEN 1"));
    QVERIFY(client.isConnected());
    QVERIFY(client.execute("CLOSE"));
    // The refused macro never reached the program.
    QCOMPARE(peer.finish(), QList<QByteArray>({executeLine("CLOSE")}));
}

void TestDde::missingServiceFailsAtOnceWithoutMessage_data()
{
    QTest::addColumn<bool>("crashedServer");

    QTest::newRow("never offered") << false;
    QTest::newRow("server crashed, socket left behind") << true;
}

void TestDde::missingServiceFailsAtOnceWithoutMessage()
{
    QFETCH(bool, crashedServer);

    zk::test::ScriptedDialogs dialogs;
    std::unique_ptr<Peer> peer;
    if (crashedServer) {
        peer = std::make_unique<Peer>(QStringLiteral("SldWorks"), QStringLiteral("System"));
        QVERIFY(peer->ready());
        peer->crash();
        // Without the leftover socket file this row would merely repeat the case of a service that
        // was never offered.
        QVERIFY(QFileInfo::exists(zk::dde::socketPath(QStringLiteral("SldWorks"), QStringLiteral("System"))));
    }
    zk::dde::Client client;
    // A time-out far beyond the test's own makes a wait instead of an
    // immediate failure show up as a hung test.
    client.setTimeout(24 * 3600 * 1000);
    QVERIFY(!client.connectTo(QStringLiteral("SldWorks"), QStringLiteral("System")));
    QVERIFY(!client.isConnected());
    QVERIFY(!client.errorString().isEmpty());
    QVERIFY(!client.execute("\x1B"));
    QVERIFY(!client.poke(QStringLiteral("x"), "y"));
    // The failures above are reported through return values and errorString, with no dialog
    // opened.
    QVERIFY(dialogs.calls().isEmpty());
}

void TestDde::servicesAndTopicsAreSeparate()
{
    // Without escaping, the last two would share the socket
    // "inventor-system-zeichnung".
    const QList<QStringList> names = {
        {QStringLiteral("Inventor"), QStringLiteral("System"), QStringLiteral("INVENTOR"), QStringLiteral("system")},
        {QStringLiteral("Inventor"), QStringLiteral("System-Zeichnung"), QStringLiteral("inventor"),
         QStringLiteral("SYSTEM-zeichnung")},
        {QStringLiteral("Inventor-System"), QStringLiteral("Zeichnung"), QStringLiteral("Inventor-System"),
         QStringLiteral("Zeichnung")},
    };
    // The peers run at the same time, so two names that led to the same socket would make the
    // later peer fail to listen and report FAILED. They are held by pointer because a QProcess
    // member can be neither copied nor moved.
    std::vector<std::unique_ptr<Peer>> peers;
    for (const QStringList &n : names) {
        peers.push_back(std::make_unique<Peer>(n[0], n[1]));
        QVERIFY2(peers.back()->ready(), qPrintable(n.join(QLatin1Char('/'))));
    }
    // DDE names ignore case: the client may spell them otherwise.
    for (int i = 0; i < names.size(); ++i) {
        zk::dde::Client client;
        QVERIFY(client.connectTo(names[i][2], names[i][3]));
        QVERIFY(client.execute("Makro " + QByteArray::number(i)));
    }
    // Each peer must have received its own number and nothing else; a macro sent to the wrong
    // service would show up in two lists.
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(peers[i]->finish(), QList<QByteArray>({executeLine("Makro " + QByteArray::number(i))}));
}

void TestDde::secondServerRefusedUntilFirstDies()
{
    Peer first(QStringLiteral("Zalkor"), QStringLiteral("ZKSystem"));
    QVERIFY(first.ready());
    zk::dde::Server second(QStringLiteral("ZALKOR"), QStringLiteral("zksystem"));
    QVERIFY(!second.listen());
    QVERIFY(!second.errorString().isEmpty());

    // The first still serves its clients.
    {
        zk::dde::Client client;
        QVERIFY(client.connectTo(QStringLiteral("Zalkor"), QStringLiteral("ZKSystem")));
        QVERIFY(client.execute("SHOW"));
        QCOMPARE(first.nextLine(), executeLine("SHOW"));
    }

    // A server that crashed leaves its socket; the next start takes it over.
    first.crash();
    // The same Server object whose listen failed above can try again. The socket file alone must
    // not count as a running server.
    QVERIFY2(second.listen(), qPrintable(second.errorString()));
    QSignalSpy macros(&second, &zk::dde::Server::executeMacro);
    zk::dde::Client client;
    QVERIFY(client.connectTo(QStringLiteral("Zalkor"), QStringLiteral("ZKSystem")));
    QVERIFY(client.execute("ZKNEXT"));
    // Waits for the signal, since execute may return before the server has emitted it.
    QTRY_COMPARE(macros.size(), 1);
}

void TestDde::serverInSameProcess()
{
    // The client waits in a local event loop, so a server of the same
    // process (the program talking to its own service, or a test) answers.
    zk::dde::Server server(QStringLiteral("Zalkor"), QStringLiteral("ZKSystem"));
    // The three handlers give both outcomes: a macro beginning with SQLUPDATE is refused, a poke
    // is accepted for the item Befehl alone, and a request is answered for any item. Refused
    // transactions must not reach the spies, so two executes and two pokes leave one signal of
    // each kind.
    server.setExecuteHandler([](const QByteArray &macro) { return !macro.startsWith("SQLUPDATE"); });
    server.setPokeHandler([](const QString &item, const QByteArray &) { return item == QLatin1String("Befehl"); });
    server.setRequestHandler([](const QString &item) -> std::optional<QByteArray> {
        return "Wert von " + item.toUtf8();
    });
    QVERIFY2(server.listen(), qPrintable(server.errorString()));
    QSignalSpy macros(&server, &zk::dde::Server::executeMacro);
    QSignalSpy pokes(&server, &zk::dde::Server::pokeData);

    zk::dde::Client client;
    QVERIFY(client.connectTo(QStringLiteral("zalkor"), QStringLiteral("zksystem")));
    QVERIFY(client.execute("ZKFIRST\r\n"));
    QVERIFY(!client.execute("SQLUPDATE\r\nUPDATE x SET y = 1"));
    QVERIFY(client.poke(QStringLiteral("Befehl"), "OPEN"));
    QVERIFY(!client.poke(QStringLiteral("Anderes"), "OPEN"));
    QCOMPARE(client.request(QStringLiteral("Item")), std::optional<QByteArray>("Wert von Item"));

    QTRY_COMPARE(macros.size(), 1);
    QCOMPARE(macros.first().first().toByteArray(), QByteArray("ZKFIRST\r\n"));
    QCOMPARE(pokes.size(), 1);
    QCOMPARE(pokes.first().at(0).toString(), QStringLiteral("Befehl"));
    QCOMPARE(pokes.first().at(1).toByteArray(), QByteArray("OPEN"));

    // Closing the server ends the conversation; the next command fails.
    server.close();
    QVERIFY(!client.execute("ZKLAST"));
    QVERIFY(!client.isConnected());
    // An orderly close removes the socket file, unlike the crash in the tests above.
    QVERIFY(!QFileInfo::exists(server.socketPath()));
}

void TestDde::hungServerTimesOut()
{
    // A peer that takes the connection and never answers, like a CAD program
    // stuck in a modal dialog.
    const QString path = zk::dde::socketPath(QStringLiteral("Hung"), QStringLiteral("Topic"));
    QLocalServer hung;
    QVERIFY(hung.listen(path));

    zk::dde::Client client;
    client.setTimeout(300);
    // Connecting succeeds although the other side never sends a byte, so the time-out is met by
    // the first transaction.
    QVERIFY(client.connectTo(QStringLiteral("Hung"), QStringLiteral("Topic")));
    // Timers run during the wait; one that uses the same conversation must
    // not take over the answer of the transaction that waits.
    std::optional<bool> inner;
    QString innerError;
    // The timer fires inside the local event loop in which the outer execute waits. Its error text
    // is copied at once, because the time-out of the outer call replaces it afterwards.
    QTimer::singleShot(0, &client, [&] {
        inner = client.execute("ZKNEXT");
        innerError = client.errorString();
    });
    QVERIFY(!client.execute("OPEN a.dwg"));
    // An empty optional would mean that the timer never ran during the wait; false means that it
    // ran and its command was turned down.
    QCOMPARE(inner, std::optional<bool>(false));
    QVERIFY2(innerError.contains(QLatin1String("busy")), qPrintable(innerError));
    QVERIFY(client.errorString().contains(QLatin1String("300")));
    // A late answer could be taken for the next command's: the conversation
    // is closed, and the caller connects anew.
    QVERIFY(!client.isConnected());
    QVERIFY(!client.execute("OPEN b.dwg"));
}

void TestDde::socketOnlyForUser_data()
{
    QTest::addColumn<QString>("runtime"); // "xdg", "open" (0755), "unset", "symlink"

    QTest::newRow("XDG runtime folder") << QStringLiteral("xdg");
    QTest::newRow("XDG runtime folder open to others") << QStringLiteral("open");
    QTest::newRow("no XDG runtime folder") << QStringLiteral("unset");
    QTest::newRow("private folder is a symlink") << QStringLiteral("symlink");
}

void TestDde::socketOnlyForUser()
{
    QFETCH(QString, runtime);

    const QByteArray savedTmp = qgetenv("TMPDIR");
    const QString tmp = m_home->path() + QStringLiteral("/tmp");
    QVERIFY(QDir().mkpath(tmp));
    // The fallback folder is looked for under TMPDIR, so pointing it into the test's home keeps
    // the real temporary folder out of play.
    qputenv("TMPDIR", QFile::encodeName(tmp));
    // A failed check returns from the function at once, and the symlink row returns early. The
    // guard restores TMPDIR on those paths too, and tells an unset variable from an empty one.
    const auto restore = qScopeGuard([&] {
        if (savedTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmp);
    });
    const QString fallback = tmp + QStringLiteral("/zalkor-%1").arg(::getuid());

    QString expectedFolder = m_home->runtimeDir() + QStringLiteral("/zalkor");
    // The runtime folder becomes 0755 while the expected place stays the same: the zalkor folder
    // inside it still has to be 0700.
    if (runtime == QLatin1String("open")) {
        QVERIFY(QFile::setPermissions(m_home->runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                                 | QFile::ReadGroup | QFile::ExeGroup
                                                                 | QFile::ReadOther | QFile::ExeOther));
    } else if (runtime == QLatin1String("unset")) {
        qunsetenv("XDG_RUNTIME_DIR");
        expectedFolder = fallback;
    } else if (runtime == QLatin1String("symlink")) {
        qunsetenv("XDG_RUNTIME_DIR");
        // Someone else's folder planted under the private name.
        QVERIFY(QDir().mkpath(tmp + QStringLiteral("/elsewhere")));
        QVERIFY(QFile::link(tmp + QStringLiteral("/elsewhere"), fallback));
        // An empty expectation means that listen has to fail and that nothing may be created
        // behind the link.
        expectedFolder.clear();
    }

    zk::dde::Server server(QStringLiteral("Zalkor"), QStringLiteral("ZKSystem"));
    if (expectedFolder.isEmpty()) {
        QVERIFY(!server.listen());
        QVERIFY(!server.errorString().isEmpty());
        QVERIFY(QDir(tmp + QStringLiteral("/elsewhere")).isEmpty());
        zk::dde::Client client;
        QVERIFY(!client.connectTo(QStringLiteral("Zalkor"), QStringLiteral("ZKSystem")));
        return;
    }
    QVERIFY2(server.listen(), qPrintable(server.errorString()));
    QCOMPARE(QFileInfo(server.socketPath()).absolutePath(), expectedFolder);
    QCOMPARE(modeOf(expectedFolder), mode_t(0700));
    // Masks out the owner's bits: neither the group nor others may have any access to the socket.
    QCOMPARE(modeOf(server.socketPath()) & 077, mode_t(0));
    QVERIFY(S_ISSOCK(modeOfType(server.socketPath())));

    zk::dde::Client client;
    QVERIFY(client.connectTo(QStringLiteral("Zalkor"), QStringLiteral("ZKSystem")));
    QVERIFY(client.execute("SHOW"));
}

// Sockets, timers and child processes need a core application with its event dispatcher, but no
// display.
QTEST_GUILESS_MAIN(TestDde)
#include "tst_dde.moc"
