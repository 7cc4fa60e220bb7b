// The data module on both engines: connecting and failing to connect, the login,
// the event log, field descriptions, the per-user order table and (server mode)
// the user database.
#include "FakeHosts.h"

#include "core/data/DM1.h"
#include "core/data/UserTables.h"

#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Relay.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

using zk::test::ScriptedDialogs;
using zk::test::TestDatabase;
using zk::test::TestHome;
using namespace zk::data;

namespace {

// First line of the message box for a refused connection. refusedConnectionGoesOn appends the
// server line and compares the whole text, so a change of wording in the module has to be repeated
// here.
const QString kFailure = QStringLiteral("Fehler: Konnte keine Verbindung zum Datenbankserver herstellen.");

// The result ends in a slash because eventLogReceivesErrors appends the log's file name directly
// to it. mkpath also succeeds when the folder exists, so one test may call this twice.
QString userFolder(const TestHome &home)
{
    const QString folder = home.dataHome() + QLatin1String("/Zalkor/");
    QDir().mkpath(folder);
    return folder;
}

// A file that cannot be opened gives the same empty string as an empty file. A check that some
// text is absent would therefore pass without any log, which is why the tests for passwords also
// check that the log has content.
QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// Qt Test runs each private slot as a test and takes a slot ending in _data as the table for its
// namesake. The class has no fields: every test that needs a database builds its own home folder,
// dialogs, database and module, so the tests do not depend on their order.
class TestDataModule : public QObject
{
    Q_OBJECT
private slots:
    // addEngineRows supplies the "engine" column that the test fetches, and the test body runs
    // once for each of its rows.
    void connectShowsWhereItGoes_data() { zk::test::addEngineRows(); }
    void connectShowsWhereItGoes();
    void refusedConnectionGoesOn_data() { zk::test::addEngineRows(); }
    void refusedConnectionGoesOn();
    // Has no engine table because it needs a server session that can be ended from outside; it
    // asks for PostgreSQL directly.
    void lostServerGoesOffline();
    void connectionSettings_data();
    void connectionSettings();
    void loginFallsBackToDatabaseUser();
    void wrongPasswordStaysOutOfTheLog();
    void eventLogReceivesErrors_data() { zk::test::addEngineRows(); }
    void eventLogReceivesErrors();
    void fieldDescriptions_data() { zk::test::addEngineRows(); }
    void fieldDescriptions();
    void getValidZKUser_data();
    void getValidZKUser();
    void orderTablesPerUser_data();
    void orderTablesPerUser();
    void orderQueryStates_data() { zk::test::addEngineRows(); }
    void orderQueryStates();
    void userTableCreatedAndUpgraded();
    void historiesOfTheUserDatabase();
    void longUserNamesStayApart();
    void setUpFailuresAreShownOnce_data();
    void setUpFailuresAreShownOnce();
};

// Runs two starts on one module: the first with settings from a callback, the second in local mode
// with settings handed over directly. For the server row this is a change of mode, for the SQLite
// row a plain reconnect.
void TestDataModule::connectShowsWhereItGoes()
{
    QFETCH(QString, engine);
    TestHome home;
    ScriptedDialogs dialogs;
    ZK_TEST_DATABASE(db, engine);
    // A server is set up the way the administrator does it.
    if (db.isServer())
        QVERIFY2(db.setUpSite(), qPrintable(db.error()));
    // The host is declared before the module, so it is destroyed after it and the pointer held by
    // the module stays valid to the end.
    FakeMainWindow host;
    TDataM1 dm(&host);
    const DatabaseSettings s = databaseSettings(db.settings(), userFolder(home), home.path());
    // The lambda captures `s` by reference, so `s` has to live as long as the module may call it.
    dm.setSettingsSource([&] { return s; });
    dm.StartConnection();

    QVERIFY2(dm.isConnected(), qPrintable(readFile(dm.eventLog().file())));
    QVERIFY(host.connected);
    QCOMPARE(host.startFailed, 0);
    QVERIFY(dialogs.calls().isEmpty());
    if (db.isServer()) {
        // With server name "db:5433" and database "zk1" the panel has to read "db:5433 (zk1)".
        QCOMPARE(host.panel, s.serverName + QLatin1String(" (") + db.databaseName() + QLatin1Char(')'));
        QVERIFY(host.messageButtons);
        QVERIFY2(dm.relay() && dm.relay()->isActive(), qPrintable(readFile(dm.eventLog().file())));
        QVERIFY(dm.serverVersion().startsWith(QLatin1String("PostgreSQL ")));
        QVERIFY(dm.hasUserDatabase());
    } else {
        QCOMPARE(host.panel, QStringLiteral("LOCAL"));
        QVERIFY(!host.messageButtons);
        // The relay exists in server mode alone, so code that uses relay() has to expect a null
        // pointer.
        QVERIFY(!dm.relay());
        QVERIFY(!dm.hasUserDatabase());
        QVERIFY(dm.serverVersion().startsWith(QLatin1String("SQLite ")));
        QVERIFY(QFileInfo(TDataM1::localDatabaseFile(s.databaseFolder)).isFile());
    }
    // The settings are read anew by each start: a reconnect to the other mode
    // hides the message buttons again.
    // Mask windows keep their record sets on the old connection until they
    // reopen: after a reconnect it is closed, but still answers.
    zk::db::Connection *previous = dm.nxDatabase();
    // With the callback emptied, the second start has nothing but the settings given to
    // setSettings to go by.
    dm.setSettingsSource({});
    DatabaseSettings local = s;
    local.local = true;
    local.databaseFolder = home.path();
    dm.setSettings(local);
    dm.StartConnection();
    QVERIFY(dm.isConnected());
    QCOMPARE(host.panel, QStringLiteral("LOCAL"));
    QVERIFY(!host.messageButtons);
    QVERIFY(!dm.relay());
    // The old pointer is still dereferenced below, so the module must keep the previous Connection
    // object alive after the reconnect. Deleting it at once would turn the next two checks into
    // use of freed memory.
    QVERIFY(dm.nxDatabase() != previous);
    QVERIFY(!previous->isOpen());
    QVERIFY(!previous->exec(QStringLiteral("SELECT 1")).ok);
}

// Takes one module through good, bad and good settings again. The failure therefore hits a module
// that already has a connection and an order table, and has to clear both without blocking the
// later start.
void TestDataModule::refusedConnectionGoesOn()
{
    QFETCH(QString, engine);
    TestHome home;
    ScriptedDialogs dialogs;
    ZK_TEST_DATABASE(db, engine);
    // A server is set up the way the administrator does it.
    if (db.isServer())
        QVERIFY2(db.setUpSite(), qPrintable(db.error()));
    FakeMainWindow host;
    TDataM1 dm(&host);
    const DatabaseSettings good = databaseSettings(db.settings(), userFolder(home), home.path());
    DatabaseSettings bad = good;
    // A distinctive password, so that its absence from the log can be checked by a plain text
    // search.
    bad.loginPassword = QStringLiteral("Geheim-4711");
    if (db.isServer()) {
        bad.serverName = QStringLiteral("127.0.0.1:1"); // nothing listens there
        // Index 0 is the tcp transport, as the table in connectionSettings_data shows. Setting it
        // makes the address above count, whatever transport the test database itself uses.
        bad.protocol = 0;
    } else {
        // This folder is not created, so the local database cannot be opened there. The server
        // name is set as well because the expected message ends with it for both engines.
        bad.databaseFolder = home.path() + QLatin1String("/fehlt");
        bad.serverName = QStringLiteral("zeichnungsserver");
    }
    dm.setSettings(good);
    dm.StartConnection();
    QVERIFY(dm.isConnected());
    // Creates the order table without asking for an open query, so that the order calls after the
    // failure meet a module that had one before.
    QVERIFY(dm.CreateZKOrder(false));

    dm.setSettings(bad);
    dm.StartConnection();
    QVERIFY(!dm.isConnected());
    QCOMPARE(dialogs.calls().size(), 1);
    QCOMPARE(dialogs.calls().first().icon, zk::ui::Icon::Error);
    // For the SQLite row this is the failure text, a line break and "Server: zeichnungsserver".
    QCOMPARE(dialogs.calls().first().text, kFailure + QLatin1String("\nServer: ") + bad.serverName);
    QCOMPARE(host.panel, QStringLiteral("OFFLINE"));
    QVERIFY(!host.connected);
    // The count is 1 after one good and one bad start, so the good start did not report a failure.
    QCOMPARE(host.startFailed, 1);
    QVERIFY(!host.messageButtons);
    QVERIFY(!dm.relay());
    const QString log = readFile(dm.eventLog().file());
    QVERIFY2(!log.isEmpty(), "the failed connection is not in the event log");
    QVERIFY(!log.contains(bad.loginPassword));

    // Without a database the program goes on: nothing it is asked for crashes.
    QVERIFY(!dm.isZKOrderActive(true));
    QVERIFY(!dm.CreateZKOrder(true));
    QVERIFY(!dm.ClearAndCloseZKOrder());
    QVERIFY(dm.GetFieldDesc(QStringLiteral("ZKID"), QStringLiteral("teile")).isEmpty());
    QVERIFY(dm.serverVersion().isEmpty());
    QVERIFY(!dm.SendClosingNotice());
    // Closing without an open connection must return normally and leave the module fit for another
    // start.
    dm.CloseDatabase();

    // A later "Datenbank verbinden" with working settings connects again.
    dm.setSettings(good);
    dm.StartConnection();
    QVERIFY(dm.isConnected());
    QVERIFY(host.connected);
    // isZKOrderActive(true) creates a missing order table and opens the query, so this holds
    // whether or not the table outlived the failed start.
    QVERIFY(dm.isZKOrderActive(true));
}

// The server ends the session while the program works (restart, network): the
// program says so once, in German, shows "OFFLINE" and comes back by
// connecting again.
void TestDataModule::lostServerGoesOffline()
{
    TestHome home;
    ScriptedDialogs dialogs;
    ZK_TEST_DATABASE(db, QStringLiteral("postgresql"));
    QVERIFY2(db.setUpSite(), qPrintable(db.error()));
    FakeMainWindow host;
    TDataM1 dm(&host);
    const DatabaseSettings s = databaseSettings(db.settings(), userFolder(home), home.path());
    dm.setSettings(s);
    dm.StartConnection();
    QVERIFY2(dm.isConnected(), qPrintable(readFile(dm.eventLog().file())));
    zk::db::Connection *lost = dm.nxDatabase();
    // pg_backend_pid() names the server process of the session that asks, so the question has to
    // go through the module's own connection.
    const zk::db::Result pid = lost->exec(QStringLiteral("SELECT pg_backend_pid()"));
    QVERIFY(pid.ok);
    // A second session ends the first one. The module gets no call about it and learns of the loss
    // by its next statement.
    ZK_CONNECT(admin, db);
    QVERIFY(admin->exec(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid.value()}).ok);

    // Two statements fail before the event loop runs: one message.
    QVERIFY(!lost->exec(QStringLiteral("SELECT 1")).ok);
    // The kind sets a lost session apart from an ordinary SQL error, after which the connection
    // would still be usable.
    QCOMPARE(lost->lastError().kind, zk::db::ErrorKind::ConnectionFailed);
    QVERIFY2(lost->lastError().text.startsWith(QStringLiteral("Die Verbindung zum Datenbankserver ")), qPrintable(lost->lastError().text));
    QVERIFY(!lost->exec(QStringLiteral("SELECT 2")).ok);
    QVERIFY(dialogs.calls().isEmpty()); // not from inside the failing statement
    // QTRY_COMPARE runs the event loop until the panel matches or its time is up. The module's
    // reaction to the lost session, put off until now, happens in here.
    QTRY_COMPARE(host.panel, QStringLiteral("OFFLINE"));
    QVERIFY(!host.connected);
    QVERIFY(!host.messageButtons);
    QVERIFY(!dm.isConnected());
    // Leaves time for a second message, queued by the second failed statement, to appear. Without
    // the wait the count below could be taken too early.
    QTest::qWait(50);
    QCOMPARE(dialogs.calls().size(), 1);
    QCOMPARE(dialogs.calls().first().icon, zk::ui::Icon::Error);
    QVERIFY2(dialogs.calls().first().text.startsWith(QStringLiteral("Die Verbindung zum Datenbankserver ist unterbrochen.")),
             qPrintable(dialogs.calls().first().text));
    QVERIFY(dialogs.calls().first().text.contains(QStringLiteral("\"Datenbank verbinden\"")));
    QVERIFY(readFile(dm.eventLog().file()).contains(QStringLiteral("ist unterbrochen")));

    // The settings are not set again: the module has to reconnect with those it already holds.
    dm.StartConnection();
    QVERIFY(dm.isConnected());
    QVERIFY(host.connected);
    QCOMPARE(host.panel, s.serverName + QLatin1String(" (") + db.databaseName() + QLatin1Char(')'));
    QVERIFY(dm.nxDatabase()->exec(QStringLiteral("SELECT 1")).ok);
    // Still the one message from the loss, so the successful reconnect showed nothing.
    QCOMPARE(dialogs.calls().size(), 1);
}

// `previous` is the transport passed in as the second argument of connectionSettings; it matters
// when the protocol index is unknown. The values of each row must follow the order of the columns.
void TestDataModule::connectionSettings_data()
{
    QTest::addColumn<bool>("local");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("login");
    QTest::addColumn<int>("previous");
    QTest::addColumn<int>("expectedProtocol");
    QTest::addColumn<QString>("expectedLogin");

    // Index 0 wins over the previous transport 2, and the login given is used in place of the
    // database user.
    QTest::newRow("tcp, own login") << false << 0 << "anmeldung" << 2 << 0 << "anmeldung";
    QTest::newRow("named pipe, empty login") << false << 1 << "" << 0 << 1 << "Büro Süß";
    // Two spaces count as no login, so the database user steps in just as for an empty string.
    QTest::newRow("shared memory, blank login") << false << 2 << "  " << 0 << 2 << "Büro Süß";
    // 7 is no known index, so the previous transport 1 is kept.
    QTest::newRow("unknown index keeps the transport") << false << 7 << "" << 1 << 1 << "Büro Süß";
    // The protocol columns are fillers here: in local mode the test compares the folder and leaves
    // protocol, server name and alias out.
    QTest::newRow("local mode") << true << 0 << "" << 0 << 0 << "Büro Süß";
}

// connectionSettings is static and just translates one struct into another, so neither a module
// nor a database is needed.
void TestDataModule::connectionSettings()
{
    QFETCH(bool, local);
    QFETCH(int, protocol);
    QFETCH(QString, login);
    QFETCH(int, previous);
    QFETCH(int, expectedProtocol);
    QFETCH(QString, expectedLogin);

    DatabaseSettings s;
    s.local = local;
    s.databaseFolder = QStringLiteral("/srv/zalkor/db/");
    s.serverName = QStringLiteral("db.firma.local:5433");
    s.alias = QStringLiteral("Zalkor");
    s.protocol = protocol;
    s.login = login;
    s.loginPassword = QStringLiteral("pw");
    s.databaseUser = QStringLiteral("Büro Süß");
    s.sqlTimeoutMs = 4500;
    const zk::db::ConnectionSettings c = TDataM1::connectionSettings(s, zk::db::Protocol(previous));
    QCOMPARE(c.engine, local ? zk::db::Engine::SQLite : zk::db::Engine::PostgreSQL);
    QCOMPARE(c.login, expectedLogin);
    QCOMPARE(c.password, QStringLiteral("pw"));
    // The description carries the database user even when someone else logs in: in the first row
    // the login is "anmeldung" and the description "Büro Süß".
    QCOMPARE(c.description, s.databaseUser);
    QCOMPARE(c.sqlTimeoutMs, 4500);
    if (local) {
        QCOMPARE(c.folder, s.databaseFolder);
    } else {
        QCOMPARE(int(c.protocol), expectedProtocol);
        QCOMPARE(c.serverName, s.serverName);
        QCOMPARE(c.alias, s.alias);
    }
}

// With the login left empty, the database user's name has to serve as the login, not just for the
// main connection but for the relay too.
void TestDataModule::loginFallsBackToDatabaseUser()
{
    TestHome home;
    ScriptedDialogs dialogs;
    ZK_TEST_DATABASE(db, QStringLiteral("postgresql"));
    ZK_CONNECT(admin, db);
    QVERIFY2(db.setUpSite(), qPrintable(db.error()));
    QString role;
    // The role's name is taken from the out parameter and not assumed to equal the name asked for.
    const zk::db::ConnectionSettings login = db.createLogin(QStringLiteral("werkstatt"), QStringLiteral("pw-werkstatt"), &role);

    FakeMainWindow host;
    TDataM1 dm(&host);
    DatabaseSettings s = databaseSettings(login, userFolder(home), home.path());
    // The password stays that of the new role. The server accepts it only together with this
    // role's name, so a connection proves that the name came from databaseUser.
    s.login.clear();
    s.databaseUser = role;
    dm.setSettings(s);
    dm.StartConnection();
    QVERIFY2(dm.isConnected(), qPrintable(readFile(dm.eventLog().file())));
    QCOMPARE(dm.authenticatedLogin(), role);
    QVERIFY(dm.relay());
    QCOMPARE(dm.relay()->login(), role);
    QVERIFY(dm.hasUserDatabase());
}

// Checks both places where the text of a failed login ends up, the event log and the message
// boxes.
void TestDataModule::wrongPasswordStaysOutOfTheLog()
{
    TestHome home;
    ScriptedDialogs dialogs;
    ZK_TEST_DATABASE(db, QStringLiteral("postgresql"));
    const zk::db::ConnectionSettings login = db.createLogin(QStringLiteral("lager"), QStringLiteral("richtig"));
    FakeMainWindow host;
    TDataM1 dm(&host);
    DatabaseSettings s = databaseSettings(login, userFolder(home), home.path());
    // The quotes in the password may be escaped or doubled on the way into a message. The checks
    // below therefore look for "Falsch", the part before the first quote, which looks the same in
    // either case.
    s.loginPassword = QStringLiteral("Falsch'Passwort\"99");
    dm.setSettings(s);
    dm.StartConnection();
    QVERIFY(!dm.isConnected());
    QCOMPARE(host.panel, QStringLiteral("OFFLINE"));
    const QString log = readFile(dm.eventLog().file());
    // The login name has to be in the log. This also proves that an entry was written, without
    // which the next check would say nothing.
    QVERIFY(log.contains(login.login));
    QVERIFY(!log.contains(QLatin1String("Falsch")));
    QVERIFY(!dialogs.texts().join(QLatin1Char(' ')).contains(QLatin1String("Falsch")));
}

// Failing statements go straight to the connection here, so the entries must come from the
// connection's own error reporting and not from a method of the module.
void TestDataModule::eventLogReceivesErrors()
{
    QFETCH(QString, engine);
    TestHome home;
    ScriptedDialogs dialogs;
    ZK_TEST_DATABASE(db, engine);
    // A server is set up the way the administrator does it.
    if (db.isServer())
        QVERIFY2(db.setUpSite(), qPrintable(db.error()));
    FakeMainWindow host;
    TDataM1 dm(&host);
    dm.setSettings(databaseSettings(db.settings(), userFolder(home), home.path()));
    dm.StartConnection();
    QVERIFY(dm.isConnected());
    // The module appends the file name to the user folder as given, which is why databaseSettings
    // makes sure of the closing slash.
    QCOMPARE(dm.eventLog().file(), userFolder(home) + QLatin1String("ZK17Error.txt"));

    QVERIFY(!dm.nxDatabase()->exec(QStringLiteral("SELECT * FROM fehlende_tabelle_4711")).ok);
    QVERIFY(!dm.nxDatabase()->exec(QStringLiteral("SELECT nichtda FROM fehlende_tabelle_0815")).ok);
    // Entries end in CR LF, and the empty piece after the last one is skipped. Exactly two lines
    // also means that the start itself logged nothing, so the server has to be fully set up
    // beforehand.
    const QStringList lines = readFile(dm.eventLog().file()).split(QLatin1String("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    // One line per error: the time, the engine's text and the statement.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d  .*fehlende_tabelle_4711"))
                .match(lines.at(0))
                .hasMatch());
    QVERIFY(lines.at(1).contains(QLatin1String("fehlende_tabelle_0815")));
}

// Writes the table and its descriptions through a separate connection before the module starts,
// then reads them back through the module.
void TestDataModule::fieldDescriptions()
{
    QFETCH(QString, engine);
    TestHome home;
    ScriptedDialogs dialogs;
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(admin, db);
    QVERIFY(admin->createTable(QStringLiteral("Teile"),
                               {{QStringLiteral("ZKID"), zk::db::ColumnType::parse(QStringLiteral("AUTOINC"))},
                                {QStringLiteral("Benennung"), zk::db::ColumnType::string(60)},
                                {QStringLiteral("ZKLock"), zk::db::ColumnType::of(zk::db::ColumnKind::Boolean)}}));
    QVERIFY(admin->setFieldDescription(QStringLiteral("Teile"), QStringLiteral("Benennung"), QStringLiteral("Bezeichnung des Teils")));
    QVERIFY(admin->setFieldDescription(QStringLiteral("Teile"), QStringLiteral("ZKLock"), QStringLiteral("Zalkor Internes Feld")));

    FakeMainWindow host;
    TDataM1 dm(&host);
    dm.setSettings(databaseSettings(db.settings(), userFolder(home), home.path()));
    dm.StartConnection();
    QVERIFY(dm.isConnected());
    // Both names are given in another case than at creation, so the lookup must not depend on
    // upper or lower case.
    QCOMPARE(dm.GetFieldDesc(QStringLiteral("benennung"), QStringLiteral("TEILE")), QStringLiteral("Bezeichnung des Teils"));
    // This field does have a description, but the module answers with an empty string for that
    // text. The line after it gets the same answer for a field without a description, so a caller
    // cannot tell the two apart.
    QCOMPARE(dm.GetFieldDesc(QStringLiteral("ZKLock"), QStringLiteral("Teile")), QString());
    QCOMPARE(dm.GetFieldDesc(QStringLiteral("ZKID"), QStringLiteral("Teile")), QString());
}

// The rows show the rules together: umlauts and sharp s become two letters, other special
// characters become an underscore, and a run of them becomes a single one. "Büro Süß" turns into
// "Buero_Suess".
void TestDataModule::getValidZKUser_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("expected");
    QTest::newRow("umlauts, blank, sharp s") << QStringLiteral("Büro Süß") << QStringLiteral("Buero_Suess");
    // The result is cut to 128 characters, not refused.
    QTest::newRow("200 letters keep 128") << QString(200, QLatin1Char('a')) << QString(128, QLatin1Char('a'));
    // Blanks at the ends are replaced and not trimmed, so " mueller " and "mueller" remain two
    // users.
    QTest::newRow("blanks around") << QStringLiteral(" mueller ") << QStringLiteral("_mueller_");
    // The quote gives one underscore, and the four characters slash, dot, dot and backslash give
    // one more: "Ma_x_y".
    QTest::newRow("quote and separators") << QStringLiteral("Ma\"x/..\\y") << QStringLiteral("Ma_x_y");
    QTest::newRow("domain login") << QStringLiteral("FIRMA\\Jörg.Weiß") << QStringLiteral("FIRMA_Joerg_Weiss");
    // An empty name gives "_", so a table name built from it is not empty.
    QTest::newRow("empty") << QString() << QStringLiteral("_");
}

void TestDataModule::getValidZKUser()
{
    QFETCH(QString, user);
    QFETCH(QString, expected);
    QCOMPARE(TDataM1::GetValidZKUser(user), expected);
}

// Crosses each engine with four user names. Blanks, umlauts and double quotes matter because the
// order table carries the name unchanged, unlike the user database, where GetValidZKUser rewrites
// it first.
void TestDataModule::orderTablesPerUser_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("user");
    for (const QString &engine : zk::test::databaseEngines()) {
        for (const QString &user : {QStringLiteral("Anna Müller"), QStringLiteral("Bert \"der Bieger\""),
                                    QStringLiteral("Büro Süß"), QStringLiteral("IPrimary")}) {
            QTest::newRow(qPrintable(engine + QLatin1String(": ") + user)) << engine << user;
        }
    }
}

// Two modules with their own connections work on one database, differing in the user name alone.
// Each must create, read and drop its own order table without touching the other's.
void TestDataModule::orderTablesPerUser()
{
    QFETCH(QString, engine);
    QFETCH(QString, user);
    TestHome home;
    ScriptedDialogs dialogs;
    ZK_TEST_DATABASE(db, engine);
    if (db.isServer())
        QVERIFY2(db.setUpSite(), qPrintable(db.error()));
    FakeMainWindow host1, host2;
    TDataM1 first(&host1), second(&host2);
    DatabaseSettings s1 = databaseSettings(db.settings(), userFolder(home), home.path());
    s1.databaseUser = user;
    DatabaseSettings s2 = s1;
    s2.databaseUser = QStringLiteral("Zweiter");
    first.setSettings(s1);
    second.setSettings(s2);
    first.StartConnection();
    second.StartConnection();
    QVERIFY(first.isConnected() && second.isConnected());

    // Both users' tables exist at once, each with its own index.
    QVERIFY2(first.CreateZKOrder(true), qPrintable(first.lastError()));
    QVERIFY2(second.CreateZKOrder(true), qPrintable(second.lastError()));
    // The reference belongs to the first module's connection. It stays usable because that module
    // is not started again or closed in this test, and it sees the second user's tables as well.
    zk::db::Connection &c = *first.nxDatabase();
    const zk::db::Dialect &d = c.dialect();
    // On the server the users' own tables live in the user database's schema.
    const QString schema = orderTableSchema(c);
    // SQLite has no such schema, so the schema name is empty there and the table name stands
    // alone.
    QCOMPARE(schema, db.isServer() ? kUserSchema : QString());
    // The name is appended as it is, so a user such as Bert "der Bieger" puts double quotes into
    // the table name. Each statement that uses it has to go through quoteName.
    QCOMPARE(first.orderTable(), QLatin1String("ZKOrder_") + user);
    QVERIFY(c.tableExists(first.orderTable(), schema));
    QVERIFY(c.tableExists(QStringLiteral("ZKOrder_Zweiter"), schema));
    QCOMPARE(c.columns(first.orderTable(), schema).size(), 23);
    // at() counts from zero, so this is the fifteenth of the 23 columns. A change in the column
    // order of the layout breaks this check.
    QCOMPARE(c.columns(first.orderTable(), schema).at(14).type, zk::db::ColumnType::decimal(15, 2));

    // Names cannot be bound as parameters and are quoted into the text; the values are bound. The
    // text holds no state of the table, so it is used again after the table has been created anew.
    const QString insert = QLatin1String("INSERT INTO ") + d.quoteName(schema, first.orderTable()) + QLatin1String(" (")
                         + d.quoteName(QStringLiteral("Auftrag")) + QLatin1String(", ") + d.quoteName(QStringLiteral("CadID"))
                         + QLatin1String(", ") + d.quoteName(QStringLiteral("Laenge")) + QLatin1String(") VALUES (?, ?, ?)");
    QVERIFY(c.exec(insert, {QStringLiteral("A-1001"), QStringLiteral("4711"), 1234.55}).ok);
    // The row was inserted past the order query, which was opened while the table was empty.
    // isZKOrderActive(true) has to read again for the row to show up.
    QVERIFY(first.isZKOrderActive(true));
    QCOMPARE(first.nxOrderQuery().rows().rows.size(), 1);
    QVERIFY(second.isZKOrderActive(true));
    QCOMPARE(second.nxOrderQuery().rows().rows.size(), 0);

    // CreateZKOrder twice in a row leaves one empty table.
    QVERIFY(first.CreateZKOrder(false));
    QVERIFY(first.CreateZKOrder(true));
    QVERIFY(first.nxOrderQuery().isOpen());
    QCOMPARE(first.nxOrderQuery().rows().rows.size(), 0);
    const QStringList tables = c.tables(schema);
    // tables() lists names as the engine stores them, so the expected name is folded in the same
    // way before the exact comparison.
    QCOMPARE(tables.count(d.foldName(first.orderTable())), 1);
    // Puts a row back in, so that the drop below is tried on a table that is not empty.
    QVERIFY(c.exec(insert, {QStringLiteral("A-1002"), QStringLiteral("0815"), 10}).ok);

    // Dropped by one user, the other's table stays.
    QVERIFY(first.ClearAndCloseZKOrder());
    QVERIFY(!first.nxOrderQuery().isOpen());
    QVERIFY(first.nxOrderQuery().sql().isEmpty());
    QVERIFY(!c.tableExists(first.orderTable(), schema));
    QVERIFY(c.tableExists(QStringLiteral("ZKOrder_Zweiter"), schema));
    QVERIFY(first.ClearAndCloseZKOrder()); // a missing table is no error
    // Closing the database also drops that user's order table. The check goes through the first
    // module's connection, as the second one's is closed by then.
    second.CloseDatabase();
    QVERIFY(!c.tableExists(QStringLiteral("ZKOrder_Zweiter"), schema));
}

// Follows the order query through its states: missing table, closed query, filled and filtered,
// refused filter, filter dropped, and table created anew.
void TestDataModule::orderQueryStates()
{
    QFETCH(QString, engine);
    TestHome home;
    ScriptedDialogs dialogs;
    ZK_TEST_DATABASE(db, engine);
    if (db.isServer())
        QVERIFY2(db.setUpSite(), qPrintable(db.error()));
    FakeMainWindow host;
    TDataM1 dm(&host);
    dm.setSettings(databaseSettings(db.settings(), userFolder(home), home.path()));
    dm.StartConnection();
    QVERIFY(dm.isConnected());
    zk::db::Connection &c = *dm.nxDatabase();
    const QString schema = orderTableSchema(c);

    // A missing table is created; the query stays closed when asked so.
    QVERIFY(!c.tableExists(dm.orderTable(), schema));
    // The result tells whether the query is open, not whether the table could be created. Here it
    // is false although all went well, so a caller has to look at lastError() to recognise a
    // failure.
    QVERIFY(!dm.isZKOrderActive(false));
    QVERIFY(dm.lastError().isEmpty());
    QVERIFY(c.tableExists(dm.orderTable(), schema));
    QVERIFY(!dm.nxOrderQuery().isOpen());

    // A filled table keeps its rows and tag; isZKOrderActive drops the filter.
    const zk::db::Dialect &d = c.dialect();
    // Two rows, so that a filter on one CadID gives a different count from no filter.
    for (const char *cad : {"4711", "0815"}) {
        QVERIFY(c.exec(QLatin1String("INSERT INTO ") + d.quoteName(schema, dm.orderTable()) + QLatin1String(" (")
                           + d.quoteName(QStringLiteral("CadID")) + QLatin1String(") VALUES (?)"),
                       {QString::fromLatin1(cad)})
                    .ok);
    }
    dm.nxOrderQuery().tag = OrderQuery::kTagFilled;
    dm.nxOrderQuery().filter = QStringLiteral("CadID = '4711'");
    // The filter text takes effect together with this flag and the next open(): one of the two
    // rows is left.
    dm.nxOrderQuery().filtered = true;
    QVERIFY(dm.nxOrderQuery().open());
    QCOMPARE(dm.nxOrderQuery().rows().rows.size(), 1);
    // A filter that would start a second statement is refused, not run.
    dm.nxOrderQuery().filter = QStringLiteral("CadID = '4711'; DELETE FROM ") + d.quoteName(schema, dm.orderTable());
    QVERIFY(!dm.nxOrderQuery().open());
    QVERIFY(!dm.nxOrderQuery().lastError().isEmpty());
    // Recovers from the refused filter: the flag and the text are cleared and the query is opened
    // over the whole table.
    QVERIFY(dm.isZKOrderActive(true));
    QVERIFY(!dm.nxOrderQuery().filtered);
    QVERIFY(dm.nxOrderQuery().filter.isEmpty());
    // Both rows are still there. Had the DELETE in the refused filter been run, the count would be
    // 0.
    QCOMPARE(dm.nxOrderQuery().rows().rows.size(), 2);
    // The tag set by hand above has survived the reopening; kTagFilled is 10.
    QCOMPARE(dm.nxOrderQuery().tag, 10);

    // A new order table starts empty with tag 0.
    QVERIFY(dm.CreateZKOrder(true));
    QCOMPARE(dm.nxOrderQuery().tag, 0);
    QCOMPARE(dm.nxOrderQuery().rows().rows.size(), 0);
}

// Starts the module four times against the same user tables and changes them in between through a
// second connection, so that each start meets another state: none, complete, one nested table
// missing, and an old layout.
void TestDataModule::userTableCreatedAndUpgraded()
{
    TestHome home;
    ScriptedDialogs dialogs;
    ZK_TEST_DATABASE(db, QStringLiteral("postgresql"));
    QVERIFY2(db.setUpSite(), qPrintable(db.error()));
    ZK_CONNECT(admin, db);
    FakeMainWindow host;
    TDataM1 dm(&host);
    DatabaseSettings s = databaseSettings(db.settings(), userFolder(home), home.path());
    // The user tables are named after the Windows user, not the login. The blank and the quote
    // beside it form one run, so the name becomes "Joerg_Chef_Weiss".
    s.windowsUser = QStringLiteral("Jörg \"Chef\" Weiß");
    dm.setSettings(s);
    dm.StartConnection();
    QVERIFY(dm.hasUserDatabase());
    const QString user = dm.ValidUser();
    QCOMPARE(user, QStringLiteral("Joerg_Chef_Weiss"));
    const zk::db::Dialect &d = admin->dialect();
    const QString main = d.quoteName(kUserSchema, user);
    // The nested tables are separate tables whose names are built from the user and a short name.
    // Test and module must both use nestedName, or they would look at different tables.
    const QString chat = d.quoteName(kUserSchema, zk::db::Dialect::nestedName(user, QStringLiteral("ZKChat")));
    const QString search = d.quoteName(kUserSchema, zk::db::Dialect::nestedName(user, QStringLiteral("ZKSQL")));
    // userTableName returns the name with its schema and already quoted, ready to be put into a
    // statement. Quoting it once more would break it.
    QCOMPARE(dm.userTableName(QStringLiteral("ZKChat")), chat);
    for (const QString &nested : {QStringLiteral("ZKChat"), QStringLiteral("ZKSQL"), QStringLiteral("ZKConfig")})
        QVERIFY(admin->tableExists(zk::db::Dialect::nestedName(user, nested), kUserSchema));
    zk::db::Result r = admin->exec(QLatin1String("SELECT built, createtime FROM ") + main);
    QCOMPARE(r.rows.size(), 1);
    // The layout number kept in the main table; the next starts decide by it whether the tables
    // may stay.
    QCOMPARE(r.value(0, 0).toInt(), 4);
    // An hour's margin leaves room for slow runs while still catching a time that is missing or
    // far in the past.
    QVERIFY(r.value(0, 1).toDateTime().secsTo(QDateTime::currentDateTime()) < 3600);
    QCOMPARE(dm.nxQueryZKSQLText(), QLatin1String("SELECT * FROM ") + search + QLatin1String(" ORDER BY \"searchtime\" DESC"));
    // The text above is merely compared; running it proves that the table and the sort column
    // exist.
    QVERIFY(admin->exec(dm.nxQueryZKSQLText()).ok);

    // A second start keeps the table and its history.
    QVERIFY(admin->exec(QLatin1String("INSERT INTO ") + chat + QLatin1String(" (msg, msguser) VALUES (?, ?)"),
                        {QStringLiteral("Hallo"), QStringLiteral("anna")})
                .ok);
    // The chat row serves as a probe: if it is gone after a start, the tables were created anew.
    dm.StartConnection();
    QCOMPARE(admin->exec(QLatin1String("SELECT count(*) FROM ") + chat).value().toInt(), 1);

    // A missing nested table is added without touching the others.
    QVERIFY(admin->dropTable(zk::db::Dialect::nestedName(user, QStringLiteral("ZKSQL")), kUserSchema));
    dm.StartConnection();
    QVERIFY(admin->tableExists(zk::db::Dialect::nestedName(user, QStringLiteral("ZKSQL")), kUserSchema));
    QCOMPARE(admin->exec(QLatin1String("SELECT count(*) FROM ") + chat).value().toInt(), 1);

    // An older layout (Built 3) is dropped and created anew with Built 4.
    QVERIFY(admin->exec(QLatin1String("UPDATE ") + main + QLatin1String(" SET built = 3")).ok);
    // The number 3 no longer matches, so this start replaces the nested tables along with the main
    // one. The chat count of 0 below shows that the old history is lost in the process.
    dm.StartConnection();
    QVERIFY(dm.hasUserDatabase());
    r = admin->exec(QLatin1String("SELECT built FROM ") + main);
    QCOMPARE(r.rows.size(), 1);
    QCOMPARE(r.value().toInt(), 4);
    QCOMPARE(admin->exec(QLatin1String("SELECT count(*) FROM ") + chat).value().toInt(), 0);
    // Creating, completing and replacing the tables all happened without a message to the user.
    QVERIFY(dialogs.calls().isEmpty());
}

void TestDataModule::longUserNamesStayApart()
{
    // PostgreSQL cuts names at 63 bytes: two long login names that differ only at
    // the end must still get two tables.
    TestHome home;
    ScriptedDialogs dialogs;
    ZK_TEST_DATABASE(db, QStringLiteral("postgresql"));
    ZK_CONNECT(admin, db);
    // This part alone is 66 characters long, past the limit of 63. Cutting the names off would
    // give both users the same table, so the shortened name has to keep something of the ending.
    const QString head = QStringLiteral("Konstruktionsabteilung_Blechbearbeitung_Standort_Nord_Mitarbeiter_");
    FakeMainWindow host1, host2;
    TDataM1 first(&host1), second(&host2);
    DatabaseSettings s = databaseSettings(db.settings(), userFolder(home), home.path());
    // The two endings become "Mueller" and "Moeller", so the names still differ before they are
    // shortened.
    s.windowsUser = head + QStringLiteral("Müller");
    first.setSettings(s);
    s.windowsUser = head + QStringLiteral("Möller");
    second.setSettings(s);
    first.StartConnection();
    second.StartConnection();
    QVERIFY(first.hasUserDatabase() && second.hasUserDatabase());
    QVERIFY(first.ValidUser() != second.ValidUser());
    QVERIFY(first.userTableName(QStringLiteral("ZKChat")) != second.userTableName(QStringLiteral("ZKChat")));
    const QStringList tables = admin->tables(kUserSchema);
    // Two users with a main table and three nested tables each make eight. A smaller number would
    // mean that two names fell together.
    QCOMPARE(tables.size(), 8);
    // Measured in UTF-8 bytes, because the server's limit counts bytes and not characters.
    for (const QString &t : tables)
        QVERIFY2(t.toUtf8().size() <= 63, qPrintable(t));
    QVERIFY(admin->exec(QLatin1String("INSERT INTO ") + first.userTableName(QStringLiteral("ZKSQL"))
                        + QLatin1String(" (searchtable) VALUES ('teile')"))
                .ok);
    // The row written for the first user must not turn up in the table of the second.
    QCOMPARE(admin->exec(QLatin1String("SELECT count(*) FROM ") + second.userTableName(QStringLiteral("ZKSQL"))).value().toInt(), 0);
}

// `failure` picks the branch that spoils the server, `shown` is the heading expected in the
// message, and `logged` has to appear in both the message and the event log.
void TestDataModule::setUpFailuresAreShownOnce_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("logged");
    QTest::newRow("no right in the user database") << "userdb" << "Benutzerdatenbank: " << "Benutzertabelle";
    QTest::newRow("relay tables planted by a login") << "planted" << "Nachrichtendienst (Chat): " << "nicht wie erwartet";
    QTest::newRow("user's chat table made by another login")
        << "usertable" << "Benutzerdatenbank: " << "gehört";
}

// Each row spoils one part of a server that is otherwise set up, then starts the module as an
// ordinary login. The start has to succeed with the rest and report the failed part in a single
// warning.
void TestDataModule::setUpFailuresAreShownOnce()
{
    QFETCH(QString, failure);
    QFETCH(QString, shown);
    QFETCH(QString, logged);
    TestHome home;
    ScriptedDialogs dialogs;
    ZK_TEST_DATABASE(db, QStringLiteral("postgresql"));
    ZK_CONNECT(admin, db);
    QVERIFY2(db.setUpSite(), qPrintable(db.error()));
    const QString group = admin->dialect().quoteName(db.siteRoles().group);
    QString role;
    const zk::db::ConnectionSettings login = db.createLogin(QStringLiteral("gast"), QStringLiteral("pw-gast"), &role);
    // Declared outside the branches because the last block connects once more as the same login.
    zk::db::ConnectionSettings plantLogin;
    if (failure == QLatin1String("userdb")) {
        // Without CREATE on the schema, members of the site's group can no longer make tables
        // there, so the start cannot create the user's tables.
        QVERIFY(admin->exec(QLatin1String("REVOKE CREATE ON SCHEMA zkuser FROM ") + group).ok);
    } else if (failure == QLatin1String("usertable")) {
        // Another user makes the chat table of this one first, to read it later.
        ZK_CONNECT(planter, db, db.createLogin(QStringLiteral("mallory"), QStringLiteral("pw-m")));
        // Builds the name just as the module will. databaseSettings sets windowsUser to the
        // login's name, so GetValidZKUser(role) gives the same user part.
        const QString chat = zk::db::Dialect::nestedName(TDataM1::GetValidZKUser(role), QStringLiteral("ZKChat"));
        // Takes the columns from the real layout, whose second entry is the chat table, so the
        // table differs in its owner and not in its form. The grant that follows gives everyone
        // full rights, so the refusal cannot come from missing rights either.
        QVERIFY(planter->createTable(chat, userTableLayouts().at(1).columns, kUserSchema));
        QVERIFY(planter->exec(QLatin1String("GRANT ALL ON ") + planter->dialect().quoteName(kUserSchema, chat)
                              + QLatin1String(" TO PUBLIC")).ok);
    } else {
        // A login that could make schemas made the relay before the administrator.
        QVERIFY(admin->exec(QStringLiteral("DROP SCHEMA zkrelay CASCADE")).ok);
        // CREATE on the database is the right to make schemas, which the planter needs to create
        // zkrelay anew after the drop.
        QVERIFY(admin->exec(QLatin1String("GRANT CREATE ON DATABASE ") + admin->dialect().quoteName(db.databaseName())
                            + QLatin1String(" TO ") + group).ok);
        QString mallory;
        plantLogin = db.createLogin(QStringLiteral("mallory"), QStringLiteral("pw-m"), &mallory);
        ZK_CONNECT(planter, db, plantLogin);
        QVERIFY(planter->exec(QStringLiteral("CREATE SCHEMA zkrelay")).ok);
        // Uses the relay's own statements with this login as the first role. The tables thus have
        // the expected shape, and the module has to notice who stands behind them.
        for (const QString &sql : zk::db::Relay::schemaStatements({mallory, db.siteRoles().group}))
            QVERIFY2(planter->exec(sql).ok, qPrintable(sql));
    }

    FakeMainWindow host;
    TDataM1 dm(&host);
    dm.setSettings(databaseSettings(login, userFolder(home), home.path()));
    dm.StartConnection();
    // The program goes on with what works.
    QVERIFY(dm.isConnected());
    QVERIFY(host.connected);
    QCOMPARE(host.startFailed, 0);
    // The two parts fail independently: refused relay tables leave the user database working, and
    // refused user tables leave the relay working.
    QCOMPARE(dm.hasUserDatabase(), failure == QLatin1String("planted"));
    QCOMPARE(dm.relay() != nullptr, failure != QLatin1String("planted"));
    QCOMPARE(dialogs.calls().size(), 1);
    const QString notice = dialogs.calls().first().text;
    // A warning, not the error icon of a refused connection, because the program is connected and
    // goes on.
    QCOMPARE(dialogs.calls().first().icon, zk::ui::Icon::Warning);
    QVERIFY2(notice.contains(shown) && notice.contains(logged), qPrintable(notice));
    // The message has to name the command with which the administrator can set up the server
    // again.
    QVERIFY2(notice.contains(QLatin1String("zalkor-admin init-server")), qPrintable(notice));
    QVERIFY(!notice.contains(QLatin1String("pw-gast")));
    const QString log = readFile(dm.eventLog().file());
    QVERIFY2(log.contains(logged), qPrintable(log));
    QVERIFY(!log.contains(QLatin1String("pw-gast")));
    // A reconnect that meets the same fault does not show it again.
    dm.StartConnection();
    QVERIFY(dm.isConnected());
    QCOMPARE(dialogs.calls().size(), 1);

    if (failure == QLatin1String("planted")) {
        // What the owner of planted tables would do with them: a shutdown order in
        // the administrator's name, written with the stamping switched off.
        {
            // Makes "chef" the administrator in the rights file of the database folder, so a
            // message from that sender would carry weight if it were accepted. The inner block
            // closes the file before anything else happens.
            QFile rights(home.path() + QLatin1String("/ZalkorSec.dat"));
            QVERIFY(rights.open(QIODevice::WriteOnly));
            rights.write("[CONFIG]\r\nADMIN=chef\r\n");
        }
        ZK_CONNECT(planter, db, plantLogin);
        // The owner of a table may switch off its triggers, so the sender written below is not
        // replaced. The next statement exempts the owner from the row policies.
        QVERIFY(planter->exec(QStringLiteral("ALTER TABLE zkrelay.zk_relay_message DISABLE TRIGGER USER")).ok);
        QVERIFY(planter->exec(QStringLiteral("ALTER TABLE zkrelay.zk_relay_message NO FORCE ROW LEVEL SECURITY")).ok);
        // Addresses one message to each registered client, with that client as both sender and
        // target.
        const zk::db::Result forged = planter->exec(
            QStringLiteral("INSERT INTO zkrelay.zk_relay_message (sender, sender_client, target_client, kind, body)"
                           " SELECT 'chef', c.client_id, c.client_id, 120, '/BEENDEN' FROM zkrelay.zk_relay_client c"));
        QVERIFY2(forged.ok, qPrintable(forged.error.text));
        // Wakes whoever listens on the channel, so the test does not depend on a listener looking
        // by itself.
        QVERIFY(planter->exec(QStringLiteral("SELECT pg_catalog.pg_notify('zk_relay', '')")).ok);
        // Something that must not happen cannot be polled for, so the test gives it half a second
        // and then checks that neither an exit timer nor a notice has reached the window.
        QTest::qWait(500);
        QVERIFY(host.exitTimerTags.isEmpty());
        QVERIFY(host.notice.isEmpty());
    }
}

// Fills the chat and search tables through a second connection, reads them through the module's
// models, empties one of them, and then repeats the calls in local mode.
void TestDataModule::historiesOfTheUserDatabase()
{
    TestHome home;
    ScriptedDialogs dialogs;
    ZK_TEST_DATABASE(db, QStringLiteral("postgresql"));
    QVERIFY2(db.setUpSite(), qPrintable(db.error()));
    ZK_CONNECT(admin, db);
    FakeMainWindow host;
    TDataM1 dm(&host);
    dm.setSettings(databaseSettings(db.settings(), userFolder(home), home.path()));
    dm.StartConnection();
    QVERIFY(dm.hasUserDatabase());
    const QString chat = dm.userTableName(QStringLiteral("ZKChat"));
    const QString search = dm.userTableName(QStringLiteral("ZKSQL"));
    QVERIFY(admin->exec(QLatin1String("INSERT INTO ") + chat + QLatin1String(" (msg, msguser) VALUES (?, ?)"),
                        {QStringLiteral("Hallo"), QStringLiteral("anna")})
                .ok);
    QVERIFY(admin->exec(QLatin1String("INSERT INTO ") + search + QLatin1String(" (searchtable, searchvalue1) VALUES (?, ?)"),
                        {QStringLiteral("Teile"), QStringLiteral("T-1%")})
                .ok);

    auto headings = [](const QAbstractItemModel &m) {
        QStringList h;
        for (int i = 0; i < m.columnCount(); ++i)
            h << m.headerData(i, Qt::Horizontal).toString();
        return h;
    };
    // The caller owns the model that is returned, and a null pointer stands for "no user
    // database".
    std::unique_ptr<QAbstractItemModel> chats = dm.historyModel(TDataM1::History::Chat);
    QVERIFY(chats);
    QCOMPARE(chats->rowCount(), 1);
    // The headings are German display texts, not the column names: msg appears as "Nachricht" and
    // msguser as "Benutzer".
    QVERIFY(headings(*chats).contains(QStringLiteral("Nachricht")));
    QVERIFY(headings(*chats).contains(QStringLiteral("Benutzer")));
    std::unique_ptr<QAbstractItemModel> searches = dm.historyModel(TDataM1::History::Searches);
    QVERIFY(searches);
    QCOMPARE(searches->rowCount(), 1);
    QVERIFY(headings(*searches).contains(QStringLiteral("Tabelle")));
    QVERIFY(headings(*searches).contains(QStringLiteral("Suche 1")));
    // Nothing was written to this table, yet a model comes back: an empty history is not the same
    // as a missing one.
    QVERIFY(dm.historyModel(TDataM1::History::Configurations));

    // Emptying the chat history leaves the search history alone.
    QString error;
    QVERIFY2(dm.clearHistory(TDataM1::History::Chat, &error), qPrintable(error));
    // Asks for a new model instead of using the earlier one, so the count comes from a fresh read
    // of the table.
    QCOMPARE(dm.historyModel(TDataM1::History::Chat)->rowCount(), 0);
    QCOMPARE(dm.historyModel(TDataM1::History::Searches)->rowCount(), 1);

    // Local mode has no user database, and so no histories.
    DatabaseSettings local = databaseSettings(db.settings(), userFolder(home), home.path());
    local.local = true;
    local.databaseFolder = home.path();
    dm.setSettings(local);
    dm.StartConnection();
    // Callers have to check for null before they use the model. In local mode both calls decline
    // quietly, and no message box appears.
    QVERIFY(!dm.historyModel(TDataM1::History::Searches));
    QVERIFY(!dm.clearHistory(TDataM1::History::Searches, &error));
    QVERIFY(dialogs.calls().isEmpty());
}

// The test class is declared in a source file, so the moc output has to be included after it for
// Q_OBJECT to link.
QTEST_MAIN(TestDataModule)
#include "tst_datamodule.moc"
