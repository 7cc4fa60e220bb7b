// Messages between connected clients through the server, with real PostgreSQL
// connections under different logins. Local mode has no relay.
#include "platform/db/Connection.h"
#include "platform/db/Relay.h"
#include "platform/db/Site.h"
#include "tests/support/testdatabase.h"

#include <QSignalSpy>
#include <QTest>

using namespace zk::db;
namespace site = zk::db::site;
using zk::test::TestDatabase;

namespace {

// Plays several program instances in one process, each with its own server connection and Relay,
// and checks who receives a message, whose name it carries and which altered set-ups are refused.
// A server test first calls setUpSite(), since the relay tables must exist; start() then creates
// the login if needed, connects, and hooks the relay's signal to the inbox of its Client. Tests
// send through one Client and look into the inbox of another. Messages arrive only while the event
// loop runs, which waitFor() sees to, so the code between a send and a wait can examine a message
// still on the server. The logins in m_logins belong to one test's database, so each test clears
// them first.
constexpr quint8 kChat = 'd';

// One messageReceived signal, kept for later comparison. start() fills it by position, so the
// order of the fields has to match the order used there.
struct Received
{
    QUuid sender;
    QString login;
    quint8 kind = 0;
    QString text;
};

// One program instance: its main connection and its relay, with what arrived.
struct Client
{
    // Declared before the relay: members are destroyed in reverse order, so the Relay made from
    // this connection goes first.
    std::unique_ptr<Connection> connection;
    std::unique_ptr<Relay> relay;
    // Kept in order of arrival, which the tests rely on when they look at the first or last entry.
    QList<Received> inbox;
    // The login name taken from the connection settings. Tests compare senders with this and not
    // with the short name given to start(), as the two need not be equal.
    QString role;

    // Looks for the text every 20 ms and lets the event loop run in between, because the relay can
    // deliver nothing without it. It returns at once if the message is already there, and
    // otherwise gives up after about timeoutMs, 500 rounds by default. The whole text has to
    // match.
    bool waitFor(const QString &text, int timeoutMs = 10000)
    {
        auto has = [&] {
            return std::any_of(inbox.cbegin(), inbox.cend(), [&](const Received &r) { return r.text == text; });
        };
        for (int waited = 0; !has() && waited < timeoutMs; waited += 20)
            QTest::qWait(20);
        // Asks once more, since the message may have come during the last wait.
        return has();
    }
    // Shows duplicates, which waitFor() cannot: it is content with the first match. It does not
    // wait, so it should follow a waitFor() that has let the events in.
    int count(const QString &text) const
    {
        return int(std::count_if(inbox.cbegin(), inbox.cend(), [&](const Received &r) { return r.text == text; }));
    }
};

} // namespace

class TestDbRelay : public QObject
{
    Q_OBJECT
private slots:
    // Fills the engine column that startAndList() fetches; the other tests need a server and name
    // PostgreSQL themselves.
    void startAndList_data() { zk::test::addEngineRows(); }
    void startAndList();
    void messageArrivesOnceAtItsTarget();
    void allReachesEveryOtherConnection();
    void senderIsStampedByTheServer();
    void goneClientsDisappear();
    void eachClientReadsOnlyItsOwnRows();
    void vanishedClientIdIsNotTakenOver();
    void plantedTablesAreRefused_data();
    void plantedTablesAreRefused();

private:
    // A login of the test server with a relay started as `description`.
    std::unique_ptr<Client> start(TestDatabase &db, const QString &role, const QString &description);
    // For settings that exist already; the overload above ends here too. Both return null on
    // failure, after a warning with the cause, so callers have to check the result before using
    // it.
    std::unique_ptr<Client> start(TestDatabase &db, const ConnectionSettings &login, const QString &description);
    // Settings by short role name, so that a second client of "anna" uses the same login instead
    // of creating it again.
    QHash<QString, ConnectionSettings> m_logins;
};

std::unique_ptr<Client> TestDbRelay::start(TestDatabase &db, const QString &role, const QString &description)
{
    // The first client of a role creates its login with a password made from the role, such as
    // "pw-anna"; later ones find it in the hash. Clearing the hash at the start of a test is what
    // makes the logins be created anew for the next database.
    if (!m_logins.contains(role))
        m_logins.insert(role, db.createLogin(role, QStringLiteral("pw-") + role));
    return start(db, m_logins.value(role), description);
}

std::unique_ptr<Client> TestDbRelay::start(TestDatabase &db, const ConnectionSettings &login, const QString &description)
{
    auto c = std::make_unique<Client>();
    c->role = login.login;
    c->connection = db.connect(login);
    if (!c->connection) {
        qWarning() << db.error();
        return nullptr;
    }
    c->relay = std::make_unique<Relay>(*c->connection);
    // The slot keeps a plain pointer to the Client. That stays valid after the return, because
    // moving the unique_ptr does not move the object it owns.
    Client *raw = c.get();
    // Connected before the relay is started, so nothing that arrives early is lost. With the relay
    // as context object too, the connection ends together with it.
    QObject::connect(c->relay.get(), &Relay::messageReceived, c->relay.get(),
                     [raw](const QUuid &sender, const QString &login, quint8 kind, const QString &text) {
                         raw->inbox.append({sender, login, kind, text});
                     });
    if (!c->relay->start(description)) {
        qWarning() << c->relay->lastError();
        return nullptr;
    }
    return c;
}

void TestDbRelay::startAndList()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(admin, db);
    // Logins left from the previous row or test belong to another database and must not be reused.
    m_logins.clear();
    // Without a server start() has to fail with a message for the user, and the remaining calls
    // must still be harmless: an empty list from clients(), false from send().
    if (!db.isServer()) {
        Relay relay(*admin);
        QVERIFY(!relay.start(QStringLiteral("anna")));
        QVERIFY(!relay.isActive());
        QCOMPARE(relay.lastError(), QStringLiteral("Im lokalen Modus gibt es keine Nachrichten zwischen Benutzern."));
        QVERIFY(relay.clients().isEmpty());
        QVERIFY(!relay.send(QUuid::createUuid(), kChat, QStringLiteral("x")));
        return;
    }
    // The site's administrator creates the relay tables; a second run finds them.
    QVERIFY2(db.setUpSite(), qPrintable(db.error()));
    QString error;
    QVERIFY2(zk::db::site::setUp(*admin, db.siteRoles(), &error), qPrintable(error));
    // The check that start() depends on for ordinary users has to accept what the set-up has just
    // made; plantedTablesAreRefused() covers the opposite.
    QVERIFY2(Relay::checkSchema(*admin, &error), qPrintable(error));
    QVERIFY(!admin->tables().contains(QStringLiteral("zk_relay_message"))); // not a user table

    auto anna1 = start(db, QStringLiteral("anna"), QStringLiteral("Anna"));
    auto anna2 = start(db, QStringLiteral("anna"), QStringLiteral("Anna"));
    auto bert = start(db, QStringLiteral("bert"), QStringLiteral("Bert Büro"));
    QVERIFY(anna1 && anna2 && bert);
    // Identity belongs to the connection, not to the login: two instances of one user have
    // different client ids but report the same login.
    QVERIFY(anna1->relay->clientId() != anna2->relay->clientId());
    QCOMPARE(anna1->relay->login(), anna1->role);

    const QList<RelayClient> clients = bert->relay->clients();
    // The list holds all three connections, the one asking included, in the order in which they
    // were started. The checks by index below rest on that order.
    QCOMPARE(clients.size(), 3);
    QCOMPARE(clients.at(0).clientId, anna1->relay->clientId());
    QCOMPARE(clients.at(1).clientId, anna2->relay->clientId());
    QCOMPARE(clients.at(2).clientId, bert->relay->clientId());
    QCOMPARE(clients.at(0).login, anna1->role);
    QCOMPARE(clients.at(1).login, anna1->role);
    QCOMPARE(clients.at(2).login, bert->role);
    QCOMPARE(clients.at(2).description, QStringLiteral("Bert Büro"));
    QVERIFY(clients.at(0).connectedAt.isValid());

    // stop() takes the client off the list; starting again gives a new identity.
    const QUuid old = anna2->relay->clientId();
    anna2->relay->stop();
    // Asked through Bert, so this shows what the server lists and not what Anna's own object
    // believes: three clients, two after stop(), three again after the restart.
    QCOMPARE(bert->relay->clients().size(), 2);
    QVERIFY(anna2->relay->start(QStringLiteral("Anna")));
    QVERIFY(anna2->relay->clientId() != old);
    QCOMPARE(bert->relay->clients().size(), 3);
}

void TestDbRelay::messageArrivesOnceAtItsTarget()
{
    ZK_TEST_DATABASE(db, QStringLiteral("postgresql"));
    ZK_CONNECT(admin, db);
    m_logins.clear();
    QVERIFY2(db.setUpSite(), qPrintable(db.error()));
    auto anna1 = start(db, QStringLiteral("anna"), QStringLiteral("Anna"));
    auto anna2 = start(db, QStringLiteral("anna"), QStringLiteral("Anna"));
    auto bert = start(db, QStringLiteral("bert"), QStringLiteral("Bert"));
    QVERIFY(anna1 && anna2 && bert);

    // Line break, umlauts, both kinds of quotes and comment marks in one text. It has to arrive
    // unaltered, because waitFor() compares the whole string.
    const QString text = QString::fromUtf8("Hallo Anna,\r\nZeichnung 4711 ist fertig. 'ä' \"ß\" ;--");
    QVERIFY2(bert->relay->send(anna1->relay->clientId(), kChat, text), qPrintable(bert->relay->lastError()));
    QVERIFY(anna1->waitFor(text));
    const Received got = anna1->inbox.first();
    QCOMPARE(got.sender, bert->relay->clientId());
    QCOMPARE(got.login, bert->role);
    QCOMPARE(got.kind, kChat);

    // Messages from one sender arrive in order; once the later one is there, a
    // second copy of the first would have been too.
    QVERIFY(bert->relay->send(anna1->relay->clientId(), 'n', QStringLiteral("danach")));
    QVERIFY(bert->relay->send(anna2->relay->clientId(), kChat, QStringLiteral("an die zweite")));
    QVERIFY(anna1->waitFor(QStringLiteral("danach")));
    QVERIFY(anna2->waitFor(QStringLiteral("an die zweite")));
    QCOMPARE(anna1->count(text), 1);
    // Exactly two: the long text and the marker. The message for Anna's second connection is not
    // among them, though it went to the same login.
    QCOMPARE(anna1->inbox.size(), 2);
    QCOMPARE(anna1->inbox.at(1).kind, quint8('n'));
    QCOMPARE(anna2->inbox.size(), 1); // the other connection of the same login got only its own
    QVERIFY(bert->inbox.isEmpty());
    // Taken messages are gone from the server.
    const Result left = admin->exec(QStringLiteral("SELECT count(*) FROM zkrelay.zk_relay_message"));
    // All three messages have been waited for by now, so no row may be left. The count is made by
    // the administrator, who is not limited to rows of his own.
    QCOMPARE(left.value().toInt(), 0);

    // A client that is not connected cannot be reached.
    QVERIFY(!bert->relay->send(QUuid::createUuid(), kChat, QStringLiteral("niemand")));
    QCOMPARE(bert->relay->lastError(), QStringLiteral("Der Empfänger ist nicht mehr angemeldet."));
}

void TestDbRelay::allReachesEveryOtherConnection()
{
    ZK_TEST_DATABASE(db, QStringLiteral("postgresql"));
    ZK_CONNECT(admin, db);
    m_logins.clear();
    QVERIFY2(db.setUpSite(), qPrintable(db.error()));
    auto anna1 = start(db, QStringLiteral("anna"), QStringLiteral("Anna"));
    auto anna2 = start(db, QStringLiteral("anna"), QStringLiteral("Anna"));
    auto bert = start(db, QStringLiteral("bert"), QStringLiteral("Bert"));
    auto carl = start(db, QStringLiteral("carl"), QStringLiteral("Carl"));
    QVERIFY(anna1 && anna2 && bert && carl);

    // The return value counts the clients reached, without the sender: four are connected, so
    // three.
    QCOMPARE(bert->relay->sendToAll(kChat, QStringLiteral("an alle")), 3);
    // Nothing was sent before, so the first entry of each inbox has to be this message.
    for (Client *c : {anna1.get(), anna2.get(), carl.get()}) {
        QVERIFY(c->waitFor(QStringLiteral("an alle")));
        QCOMPARE(c->inbox.first().login, bert->role);
    }
    // From one of two connections of a login: the other one is reached too.
    QCOMPARE(anna1->relay->sendToAll(kChat, QStringLiteral("von Anna")), 3);
    for (Client *c : {anna2.get(), bert.get(), carl.get()})
        QVERIFY(c->waitFor(QStringLiteral("von Anna")));
    // Markers show nothing else is on its way; the sender got neither message.
    for (Client *c : {anna1.get(), anna2.get(), bert.get(), carl.get()}) {
        // Carl is in the loop himself, so this also shows that a client can send to its own id,
        // although sendToAll() skips the sender.
        QVERIFY(carl->relay->send(c->relay->clientId(), kChat, QStringLiteral("Ende")));
        QVERIFY(c->waitFor(QStringLiteral("Ende")));
    }
    QCOMPARE(anna1->count(QStringLiteral("an alle")), 1);
    QCOMPARE(anna1->count(QStringLiteral("von Anna")), 0);
    QCOMPARE(bert->count(QStringLiteral("an alle")), 0);
    QCOMPARE(bert->count(QStringLiteral("von Anna")), 1);
    // Three entries for Carl: one from Bert, one from Anna and his own marker. A doubled delivery
    // would make it more.
    QCOMPARE(carl->inbox.size(), 3);
}

void TestDbRelay::senderIsStampedByTheServer()
{
    ZK_TEST_DATABASE(db, QStringLiteral("postgresql"));
    ZK_CONNECT(admin, db);
    m_logins.clear();
    QVERIFY2(db.setUpSite(), qPrintable(db.error()));
    auto chef = start(db, QStringLiteral("chef"), QStringLiteral("Administrator"));
    auto bert = start(db, QStringLiteral("bert"), QStringLiteral("Bert"));
    auto mallory = start(db, QStringLiteral("mallory"), QStringLiteral("Administrator")); // a description is no identity
    QVERIFY(chef && bert && mallory);
    // The connection her relay itself runs on, not a new one. Its session is registered as her
    // client, which is why the server can put her own client id on the row.
    Connection &raw = *mallory->relay->connection();

    // Mallory writes the row herself, claiming to be the administrator's client.
    const Result forged = raw.exec(QStringLiteral("INSERT INTO zkrelay.zk_relay_message (sender, sender_client, target_client, kind, body)"
                                                  " VALUES (?, ?, ?, ?, ?)"),
                                   {chef->role, chef->relay->clientId().toString(QUuid::WithoutBraces),
                                    bert->relay->clientId().toString(QUuid::WithoutBraces), int('x'), QStringLiteral("/BEENDEN")});
    // The insert is expected to succeed. The false sender is not refused but replaced, as the two
    // comparisons after the delivery show.
    QVERIFY2(forged.ok, qPrintable(forged.error.text));
    QVERIFY(bert->waitFor(QStringLiteral("/BEENDEN")));
    QCOMPARE(bert->inbox.first().login, mallory->role);
    QCOMPARE(bert->inbox.first().sender, mallory->relay->clientId());

    // Nor can she change a message on its way, read one addressed to another login,
    // or touch a client row: those are the server's alone.
    QVERIFY(chef->relay->send(bert->relay->clientId(), kChat, QStringLiteral("vertraulich"))); // not yet delivered
    // The pair of counts belongs together: the administrator's 1 proves that the row is there, so
    // Mallory's 0 means that it is hidden from her. No event loop runs in between, so Bert's relay
    // cannot have taken it yet.
    QCOMPARE(raw.exec(QStringLiteral("SELECT count(*) FROM zkrelay.zk_relay_message")).value().toInt(), 0);
    QCOMPARE(admin->exec(QStringLiteral("SELECT count(*) FROM zkrelay.zk_relay_message")).value().toInt(), 1);
    const Result changed = raw.exec(QStringLiteral("UPDATE zkrelay.zk_relay_message SET sender = ?"), {chef->role});
    // Two outcomes are fine, a refusal or an update that finds no row she may touch. What counts
    // is that nothing changes.
    QVERIFY(!changed.ok || changed.rowsAffected == 0);
    QCOMPARE(raw.exec(QStringLiteral("DELETE FROM zkrelay.zk_relay_message")).rowsAffected, 0);
    // On the client table it is stricter: changing or deleting rows has to fail as a statement,
    // not just match nothing.
    QVERIFY(!raw.exec(QStringLiteral("UPDATE zkrelay.zk_relay_client SET login = ?, pid = 0"), {mallory->role}).ok);
    QVERIFY(!raw.exec(QStringLiteral("DELETE FROM zkrelay.zk_relay_client WHERE client_id = ?::uuid"),
                      {chef->relay->clientId().toString(QUuid::WithoutBraces)})
                 .ok);
    // The message comes through with its real sender after all the attempts on it, so neither the
    // update nor the delete had an effect.
    QVERIFY(bert->waitFor(QStringLiteral("vertraulich")));
    QCOMPARE(bert->inbox.last().login, chef->role);
    const QList<RelayClient> clients = bert->relay->clients();
    // The clients are listed in order of start: chef 0, bert 1, mallory 2. All three are still
    // there, and the logins checked are the true ones.
    QCOMPARE(clients.size(), 3);
    QCOMPARE(clients.at(2).login, mallory->role);
    QCOMPARE(clients.at(0).login, chef->role);
}

void TestDbRelay::eachClientReadsOnlyItsOwnRows()
{
    ZK_TEST_DATABASE(db, QStringLiteral("postgresql"));
    ZK_CONNECT(admin, db);
    m_logins.clear();
    QVERIFY2(db.setUpSite(), qPrintable(db.error()));
    auto anna1 = start(db, QStringLiteral("anna"), QStringLiteral("Anna"));
    auto anna2 = start(db, QStringLiteral("anna"), QStringLiteral("Anna"));
    auto bert = start(db, QStringLiteral("bert"), QStringLiteral("Bert"));
    QVERIFY(anna1 && anna2 && bert);
    // Another login that only listens on the relay's channel.
    ZK_CONNECT(listener, db, m_logins.value(QStringLiteral("bert")));
    QList<QPair<QString, QString>> heard;
    // Registered before the message is sent, since PostgreSQL passes a notification only to
    // sessions that are listening already.
    QVERIFY(listener->listen(QStringLiteral("zk_relay"), [&heard](const QString &channel, const QString &payload) {
        heard << qMakePair(channel, payload);
    }));

    QVERIFY(bert->relay->send(anna1->relay->clientId(), kChat, QStringLiteral("nur für Anna 1")));
    // Before it is taken: neither the other connection of the same login nor another
    // login sees the row; the owner of the tables cannot log in.
    for (Client *c : {anna2.get(), bert.get()}) {
        QCOMPARE(c->relay->connection()->exec(QStringLiteral("SELECT count(*) FROM zkrelay.zk_relay_message")).value().toInt(), 0);
        QCOMPARE(c->relay->connection()->exec(QStringLiteral("DELETE FROM zkrelay.zk_relay_message")).rowsAffected, 0);
    }
    // The lambda copies Bert's settings and changes only the login to the owner role. connect()
    // has to return null for it.
    QVERIFY(!db.connect([&] {
                   ConnectionSettings s = m_logins.value(QStringLiteral("bert"));
                   s.login = db.siteRoles().owner;
                   return s;
               }()));
    QVERIFY(anna1->waitFor(QStringLiteral("nur für Anna 1")));
    // The same login on another connection has received nothing; the target is one client, not one
    // user.
    QVERIFY(anna2->inbox.isEmpty());

    // The notification says only that something came.
    QTRY_VERIFY_WITH_TIMEOUT(!heard.isEmpty(), 5000);
    // PostgreSQL lets every login listen on a channel, so a payload would be readable by all. It
    // has to be empty, and the text stays in the table, where row security applies.
    for (const auto &n : std::as_const(heard)) {
        QCOMPARE(n.first, QStringLiteral("zk_relay"));
        QVERIFY2(n.second.isEmpty(), qPrintable(n.second));
    }
}

void TestDbRelay::vanishedClientIdIsNotTakenOver()
{
    ZK_TEST_DATABASE(db, QStringLiteral("postgresql"));
    ZK_CONNECT(admin, db);
    m_logins.clear();
    QVERIFY2(db.setUpSite(), qPrintable(db.error()));
    auto anna = start(db, QStringLiteral("anna"), QStringLiteral("Anna"));
    auto bert = start(db, QStringLiteral("bert"), QStringLiteral("Bert"));
    auto mallory = start(db, QStringLiteral("mallory"), QStringLiteral("Mallory"));
    QVERIFY(anna && bert && mallory);
    // Has to be read now, because the next line destroys the relay that knows it.
    const QUuid annasId = anna->relay->clientId();
    anna->relay.reset(); // Anna logs off
    // A second session of Mallory without a Relay, so that she can try the statements by hand
    // while her first client stays connected to receive the marker later.
    ZK_CONNECT(second, db, m_logins.value(QStringLiteral("mallory")));
    Connection &raw = *second;

    // Mallory wants Anna's old id: she can neither write it nor be given it.
    const Result written = raw.exec(QStringLiteral("INSERT INTO zkrelay.zk_relay_client (client_id, pid, login)"
                                                   " VALUES (?::uuid, pg_backend_pid(), session_user)"),
                                    {annasId.toString(QUuid::WithoutBraces)});
    QVERIFY(!written.ok);
    // Registering through the function is open to her, even under the description 'Anna', but the
    // server chooses the id. The cast to text makes the result readable as a string for the
    // comparison.
    const Result registered = raw.exec(QStringLiteral("SELECT zkrelay.zk_relay_register('Anna')::text"));
    QVERIFY2(registered.ok, qPrintable(registered.error.text));
    QVERIFY(QUuid::fromString(registered.value().toString()) != annasId);

    // Bert's reply to Anna goes nowhere.
    QVERIFY(!bert->relay->send(annasId, kChat, QStringLiteral("Antwort an Anna")));
    QCOMPARE(bert->relay->lastError(), QStringLiteral("Der Empfänger ist nicht mehr angemeldet."));
    // A marker to Mallory: once it has arrived, an inbox of one entry shows that the reply meant
    // for Anna did not reach her.
    QVERIFY(bert->relay->send(mallory->relay->clientId(), kChat, QStringLiteral("Ende")));
    QVERIFY(mallory->waitFor(QStringLiteral("Ende")));
    QCOMPARE(mallory->inbox.size(), 1);
    // The refused reply must not lie on the server either, where a later holder of the id could
    // fetch it.
    QCOMPARE(admin->exec(QStringLiteral("SELECT count(*) FROM zkrelay.zk_relay_message WHERE target_client = ?::uuid"),
                         {annasId.toString(QUuid::WithoutBraces)})
                 .value()
                 .toInt(),
             0);
}

// Each row names one way to spoil a correct set-up and a piece of the German message expected for
// it. Only a piece is compared, so names in the rest of the message do not matter.
void TestDbRelay::plantedTablesAreRefused_data()
{
    QTest::addColumn<QString>("plant");
    QTest::addColumn<QString>("reason");
    QTest::newRow("made by an ordinary login first") << "login" << "gehört der Anmeldung";
    QTest::newRow("handed to the users' group") << "group" << "die Mitglieder hat";
    QTest::newRow("triggers switched off") << "triggers" << "Trigger von zk_relay_message";
    QTest::newRow("row security not forced") << "force" << "erzwingt keine Zeilensicherheit";
    QTest::newRow("missing") << "missing" << "nicht eingerichtet";
}

// Starts from a complete set-up, spoils one thing and then expects the same refusal in two places:
// from checkSchema() for the administrator and from start() for an ordinary user.
void TestDbRelay::plantedTablesAreRefused()
{
    QFETCH(QString, plant);
    QFETCH(QString, reason);
    ZK_TEST_DATABASE(db, QStringLiteral("postgresql"));
    ZK_CONNECT(admin, db);
    m_logins.clear();
    QVERIFY2(db.setUpSite(), qPrintable(db.error()));
    const SiteRoles roles = db.siteRoles();
    // Role names cannot be bound as parameters in GRANT or ALTER, so they are put into the
    // statement text, passed through site::ident() first.
    const QString group = site::ident(roles.group);
    // Returns the outcome instead of checking it here: QVERIFY leaves the function it stands in,
    // so it has to stand in the test itself to end it. The warning keeps the statement and the
    // server's message.
    auto run = [](Connection &c, const QString &sql) {
        const Result r = c.exec(sql);
        if (!r.ok)
            qWarning() << sql << r.error.text;
        return r.ok;
    };
    // Filled by createLogin() with the real role name, which schemaStatements() needs below as the
    // owner.
    QString malloryRole;
    const ConnectionSettings malloryLogin = db.createLogin(QStringLiteral("mallory"), QStringLiteral("pw"), &malloryRole);
    m_logins.insert(QStringLiteral("mallory"), malloryLogin);
    if (plant == QLatin1String("login")) {
        // A site whose users could make schemas, before the administrator's set-up:
        // Mallory makes the relay exactly as it should be, but as its owner.
        QVERIFY(run(*admin, QStringLiteral("DROP SCHEMA zkrelay CASCADE")));
        QVERIFY(run(*admin, QLatin1String("GRANT CREATE ON DATABASE ") + site::ident(db.databaseName())
                                + QLatin1String(" TO ") + group));
        ZK_CONNECT(mallory, db, malloryLogin);
        QVERIFY(run(*mallory, QStringLiteral("CREATE SCHEMA zkrelay")));
        // The same statements the relay supplies for a proper set-up, with Mallory in the owner's
        // place. The tables are right in every detail, so only a check of the owner can tell the
        // difference.
        for (const QString &sql : Relay::schemaStatements({malloryRole, roles.group}))
            QVERIFY(run(*mallory, sql));
    } else if (plant == QLatin1String("group")) {
        // Schema and both tables go to the role that the users are members of. In PostgreSQL
        // members can act with the rights of the owning role, so each user could change the
        // tables.
        for (const QString &object : {QStringLiteral("SCHEMA zkrelay"), QStringLiteral("TABLE zkrelay.zk_relay_client"),
                                      QStringLiteral("TABLE zkrelay.zk_relay_message")})
            QVERIFY(run(*admin, QLatin1String("ALTER ") + object + QLatin1String(" OWNER TO ") + group));
    } else if (plant == QLatin1String("triggers")) {
        QVERIFY(run(*admin, QStringLiteral("ALTER TABLE zkrelay.zk_relay_message DISABLE TRIGGER zk_relay_message_stamp")));
    } else if (plant == QLatin1String("force")) {
        // PostgreSQL exempts a table's owner from row security unless it is forced. The policies
        // themselves stay in place here, so the check has to look at this flag as well.
        QVERIFY(run(*admin, QStringLiteral("ALTER TABLE zkrelay.zk_relay_message NO FORCE ROW LEVEL SECURITY")));
    } else {
        QVERIFY(run(*admin, QStringLiteral("DROP SCHEMA zkrelay CASCADE")));
    }

    QString error;
    // Even the administrator's connection gets a refusal; the check judges the state of the
    // tables, not the rights of the one who asks.
    QVERIFY(!Relay::checkSchema(*admin, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    // A user who had no part in the change. He has to learn the reason too, because his start() is
    // what keeps his messages out of the altered tables.
    ZK_CONNECT(bertConnection, db, db.createLogin(QStringLiteral("bert"), QStringLiteral("pw")));
    Relay bert(*bertConnection);
    QVERIFY(!bert.start(QStringLiteral("Bert")));
    QVERIFY(!bert.isActive());
    QVERIFY2(bert.lastError().contains(reason), qPrintable(bert.lastError()));
    // The message also names the command that sets the server up, so a user can pass it on to the
    // administrator.
    QVERIFY(bert.lastError().contains(QLatin1String("zalkor-admin init-server")));
    if (plant == QLatin1String("login")) {
        // What the owner of planted tables would do with them reaches nobody.
        ZK_CONNECT(mallory, db, malloryLogin);
        // As owner she is able to switch off the triggers and to register under any description.
        // Both have to succeed, or the counts below would show nothing.
        QVERIFY(run(*mallory, QStringLiteral("ALTER TABLE zkrelay.zk_relay_message DISABLE TRIGGER USER")));
        QVERIFY(run(*mallory, QStringLiteral("SELECT zkrelay.zk_relay_register('Administrator')")));
        // The single row is the registration she has just made. Bert's refused start() left no
        // entry, so there is no client she could write to, and the message table is empty too.
        QCOMPARE(mallory->exec(QStringLiteral("SELECT count(*) FROM zkrelay.zk_relay_client")).value().toInt(), 1);
        QCOMPARE(mallory->exec(QStringLiteral("SELECT count(*) FROM zkrelay.zk_relay_message")).value().toInt(), 0);
    }
}

void TestDbRelay::goneClientsDisappear()
{
    ZK_TEST_DATABASE(db, QStringLiteral("postgresql"));
    ZK_CONNECT(admin, db);
    m_logins.clear();
    QVERIFY2(db.setUpSite(), qPrintable(db.error()));
    auto anna = start(db, QStringLiteral("anna"), QStringLiteral("Anna"));
    auto bert = start(db, QStringLiteral("bert"), QStringLiteral("Bert"));
    QVERIFY(anna && bert);
    QCOMPARE(bert->relay->clients().size(), 2);
    // Anna's program dies without stop(): her server session ends.
    const Result pid = anna->relay->connection()->exec(QStringLiteral("SELECT pg_backend_pid()"));
    // With the second argument the server waits up to 10000 ms for the session to end and returns
    // true only then. Without the wait the list could be read while she is still on it.
    const Result killed = admin->exec(QStringLiteral("SELECT pg_terminate_backend(?, 10000)"), {pid.value()});
    QVERIFY2(killed.value().toBool(), qPrintable(killed.error.text));
    const QList<RelayClient> clients = bert->relay->clients();
    // Nothing removed her entry by a call to stop(); the list has to leave out clients whose
    // session is gone.
    QCOMPARE(clients.size(), 1);
    QCOMPARE(clients.first().clientId, bert->relay->clientId());
    // Her Relay object still exists in this process, so its id can be used as the target, yet the
    // send has to fail.
    QVERIFY(!bert->relay->send(anna->relay->clientId(), kChat, QStringLiteral("noch da?")));
    // Bert is the only one left, and the sender does not count, so nobody is reached.
    QCOMPARE(bert->relay->sendToAll(kChat, QStringLiteral("alle")), 0);
}

QTEST_GUILESS_MAIN(TestDbRelay)
#include "tst_dbrelay.moc"
