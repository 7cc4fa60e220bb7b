// A PostgreSQL site set up from nothing the way the README's server section says
// (zalkor-admin init-server, zalkor-demo --owner, zalkor-admin add-user for two
// users), then used by two running programs: tables open, chat arrives, audit rows
// carry the right login and cannot be forged.
#include "tests/core/datamodule/FakeHosts.h"

#include "core/data/DM1.h"
#include "core/data/RelayMessage.h"
#include "core/chat/ServerMessageDlg.h"
#include "core/data/UserTables.h"

#include "platform/db/Connection.h"
#include "platform/db/Relay.h"
#include "platform/db/Site.h"
#include "tests/admin/runprogram.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testhome.h"

#include <QPlainTextEdit>
#include <QTest>

using zk::db::Connection;
using zk::db::ConnectionSettings;
using zk::db::Result;
using zk::test::Run;
using zk::test::ScriptedDialogs;
using zk::test::TestDatabase;
using zk::test::TestHome;
using zk::test::runProgram;
using namespace zk::data;

// An open connection `var` to the test server with the given settings.
#define CONNECT_AS(var, ...)                                                                                 \
    auto var = m_scratch->connect(__VA_ARGS__);                                                               \
    QVERIFY2(var, qPrintable(m_scratch->error()))

namespace {

bool waitFor(const std::function<bool()> &done, int timeoutMs = 10000)
{
    for (int waited = 0; !done() && waited < timeoutMs; waited += 20)
        QTest::qWait(20);
    return done();
}

} // namespace

class TestSiteSetup : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void siteFromNothingWorksForTwoUsers();
    void commandsRefuseWhatTheyCannotTrust();

private:
    // Settings that open the site's database as `login` (over TCP: password logins).
    ConnectionSettings loginSettings(const QString &login, const QString &password) const;
    Run admin(const QStringList &arguments, const QByteArray &input = {}) const
    {
        return runProgram(QStringLiteral(ZALKOR_ADMIN), QStringList(arguments) << QStringLiteral("-d") << m_site, input);
    }

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<TestDatabase> m_scratch; // the test server; its own database is not the site
    std::unique_ptr<Connection> m_server;
    QString m_site;
    QString m_suffix;
};

void TestSiteSetup::init()
{
    m_home = std::make_unique<TestHome>();
    m_scratch = std::make_unique<TestDatabase>(QStringLiteral("postgresql"));
    QVERIFY2(m_scratch->isValid(), qPrintable(m_scratch->error()));
    m_server = m_scratch->connect();
    QVERIFY2(m_server, qPrintable(m_scratch->error()));
    m_suffix = m_scratch->databaseName().right(6);
    m_site = QLatin1String("zalkor_") + m_suffix;
}

void TestSiteSetup::cleanup()
{
    if (m_server) {
        m_server->exec(QLatin1String("DROP DATABASE IF EXISTS ") + zk::db::site::ident(m_site) + QLatin1String(" WITH (FORCE)"));
        for (const QString &role : {QLatin1String("anna_") + m_suffix, QLatin1String("bert_") + m_suffix,
                                    QLatin1String("mallory_") + m_suffix, QStringLiteral("zalkor_users"),
                                    QStringLiteral("zalkor_owner")})
            m_server->exec(QLatin1String("DROP ROLE IF EXISTS ") + zk::db::site::ident(role));
    }
    m_server.reset();
    m_scratch.reset();
    m_home.reset();
}

ConnectionSettings TestSiteSetup::loginSettings(const QString &login, const QString &password) const
{
    return m_scratch->passwordLogin(login, password, m_site);
}

void TestSiteSetup::siteFromNothingWorksForTwoUsers()
{
    ScriptedDialogs dialogs;
    const QString anna = QLatin1String("anna_") + m_suffix;
    const QString bert = QLatin1String("bert_") + m_suffix;

    // The administrator's steps.
    Run r = admin({QStringLiteral("init-server")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    QVERIFY2(r.out.contains(QLatin1String("angelegt")), qPrintable(r.out));
    r = admin({QStringLiteral("init-server")}); // a second run changes nothing and says so
    QVERIFY2(r.exitCode == 0 && r.out.contains(QLatin1String("vorhanden")), qPrintable(r.out + r.err));
    const ConnectionSettings adminLogin = loginSettings(m_scratch->settings().login, m_scratch->settings().password);
    // The demo tables, made as the owner role. (The test server's socket logs in
    // only the system user, so this goes over TCP with the administrator's password.)
    r = runProgram(QStringLiteral(ZALKOR_DEMO),
                   {QStringLiteral("--server"), adminLogin.serverName, QStringLiteral("--alias"), m_site,
                    QStringLiteral("--login"), adminLogin.login, QStringLiteral("--owner"), QStringLiteral("zalkor_owner")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    for (const QString &user : {anna, bert}) {
        r = admin({QStringLiteral("add-user"), user}, ("pw-" + user + "\n").toUtf8());
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QVERIFY(!(r.out + r.err).contains(QLatin1String("pw-")));
    }
    // Only a verifier of each password reached the server.
    CONNECT_AS(siteAdmin, adminLogin);
    QCOMPARE(siteAdmin->exec(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_authid WHERE rolname IN (?, ?)"
                                            " AND rolpassword LIKE 'SCRAM-SHA-256$%'"),
                             {anna, bert})
                 .value()
                 .toInt(),
             2);

    // Two users start the program.
    struct Program
    {
        FakeMainWindow host;
        FakeMasks masks;
        std::unique_ptr<TDataM1> dm;
        std::unique_ptr<ChatLink> chat; // goes before the data module
        QString log() { return chat->window()->ReceivedMemo->toPlainText(); }
    };
    auto start = [&](const QString &login) {
        auto p = std::make_unique<Program>();
        const QString folder = m_home->path() + QLatin1Char('/') + login + QLatin1Char('/');
        QDir().mkpath(folder);
        p->dm = std::make_unique<TDataM1>(&p->host);
        p->dm->setMaskHost(&p->masks);
        p->chat = std::make_unique<ChatLink>(*p->dm, nullptr);
        p->dm->setSettings(databaseSettings(loginSettings(login, QLatin1String("pw-") + login), folder,
                                            m_home->path() + QLatin1String("/db")));
        p->dm->StartConnection();
        return p;
    };
    auto a = start(anna);
    auto b = start(bert);
    QVERIFY2(dialogs.calls().isEmpty(), qPrintable(dialogs.texts().join(QLatin1Char('\n'))));
    // Users make tables only in the schema of their own tables, where another
    // user's table of the same name is refused, never in public.
    Connection &bertsOwn = *b->dm->nxDatabase();
    QVERIFY(!bertsOwn.exec(QStringLiteral("CREATE TABLE public.falle (x integer)")).ok);
    QVERIFY(!bertsOwn.exec(QStringLiteral("CREATE FUNCTION public.lower(character varying) RETURNS text"
                                          " LANGUAGE sql AS $f$SELECT 1::text$f$")).ok);
    QVERIFY(bertsOwn.createTable(a->dm->orderTable(), orderTableColumns(), kUserSchema));
    QVERIFY(!a->dm->CreateZKOrder(true));
    QVERIFY2(a->dm->lastError().contains(QStringLiteral("gehört")), qPrintable(a->dm->lastError()));
    QVERIFY(!a->dm->isZKOrderActive(true));
    QVERIFY(bertsOwn.dropTable(a->dm->orderTable(), kUserSchema));
    for (Program *p : {a.get(), b.get()}) {
        QVERIFY(p->dm->isConnected());
        QVERIFY(p->dm->relay() && p->dm->relay()->isActive());
        QVERIFY(p->dm->hasUserDatabase());
        QVERIFY2(p->dm->CreateZKOrder(true), qPrintable(p->dm->lastError()));
    }

    // Tables open, and both may edit and add records (sequences included).
    Connection &annaDb = *a->dm->nxDatabase();
    Connection &bertDb = *b->dm->nxDatabase();
    const Result parts = annaDb.exec(QStringLiteral("SELECT zkid, benennung FROM teile ORDER BY zkid"));
    QVERIFY2(parts.ok, qPrintable(parts.error.text));
    QVERIFY(parts.rows.size() > 10);
    const int first = parts.value(0, 0).toInt();
    QVERIFY(annaDb.exec(QStringLiteral("UPDATE teile SET benennung = ? WHERE zkid = ?"), {QStringLiteral("Winkel neu"), first}).ok);
    const std::optional<qint64> added =
        bertDb.insertReturning(QStringLiteral("INSERT INTO teile (benennung) VALUES (?)"), {QStringLiteral("Halter")});
    QVERIFY2(added, qPrintable(bertDb.lastError().text));

    // The audit rows name the login that made each change.
    const zk::db::Dialect &d = annaDb.dialect();
    const QString audit = d.quoteName(zk::db::Dialect::nestedName(QStringLiteral("Teile"), QStringLiteral("Audit Log")));
    const QString user = d.quoteName(QStringLiteral("Audit User ID"));
    const QString type = d.quoteName(QStringLiteral("Audit Update Type"));
    const Result trail = bertDb.exec(QLatin1String("SELECT ") + user + QLatin1String(", ") + type + QLatin1String(", zkid FROM ")
                                         + audit + QLatin1String(" WHERE ") + user + QLatin1String(" IN (?, ?) ORDER BY ")
                                         + d.quoteName(QStringLiteral("Audit Changed At")),
                                     {anna, bert});
    QVERIFY2(trail.ok, qPrintable(trail.error.text));
    QCOMPARE(trail.rows.size(), 2);
    QCOMPARE(trail.value(0, 0).toString(), anna);
    QCOMPARE(trail.value(0, 1).toString(), QStringLiteral("U"));
    QCOMPARE(trail.value(0, 2).toInt(), first);
    QCOMPARE(trail.value(1, 0).toString(), bert);
    QCOMPARE(trail.value(1, 1).toString(), QStringLiteral("I"));
    QCOMPARE(trail.value(1, 2).toLongLong(), *added);
    // ... and nobody can write one in another's name, or change or remove one.
    QVERIFY(!annaDb.exec(QLatin1String("INSERT INTO ") + audit + QLatin1String(" (") + user + QLatin1String(", ") + type
                             + QLatin1String(", zkid) VALUES (?, 'D', ?)"),
                         {bert, first})
                 .ok);
    QVERIFY(!annaDb.exec(QLatin1String("UPDATE ") + audit + QLatin1String(" SET ") + user + QLatin1String(" = ?"), {bert}).ok);
    QVERIFY(!annaDb.exec(QLatin1String("DELETE FROM ") + audit).ok);
    QVERIFY(!annaDb.exec(QStringLiteral("ALTER TABLE teile DISABLE TRIGGER USER")).ok);

    // Chat arrives, stamped with the sender's login.
    QVERIFY(a->dm->relay()->send(b->dm->relay()->clientId(), quint8(RelayKind::Chat), QStringLiteral("Zeichnung 4711 ist frei")));
    QVERIFY(waitFor([&] { return b->log().contains(QLatin1String("Zeichnung 4711 ist frei")); }));
    QVERIFY(b->log().contains(anna));
    QCOMPARE(b->dm->LastChatUser(), a->dm->relay()->clientId());
}

void TestSiteSetup::commandsRefuseWhatTheyCannotTrust()
{
    // A database the administrator made by hand, without the set-up.
    QVERIFY(m_server->exec(QLatin1String("CREATE DATABASE ") + zk::db::site::ident(m_site)).ok);
    // add-user before init-server: there is no group to join.
    Run r = admin({QStringLiteral("add-user"), QLatin1String("anna_") + m_suffix}, "pw\n");
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QLatin1String("zuerst zalkor-admin init-server")), qPrintable(r.err));
    // An empty password is refused before anything is made.
    r = admin({QStringLiteral("add-user"), QLatin1String("anna_") + m_suffix}, "\n");
    QCOMPARE(r.exitCode, 2);

    // A relay schema that a login made before the administrator is not built upon.
    const QString mallory = QLatin1String("mallory_") + m_suffix;
    QVERIFY(m_server->exec(QLatin1String("CREATE ROLE ") + zk::db::site::ident(mallory) + QLatin1String(" LOGIN PASSWORD 'pw-m'")).ok);
    QVERIFY(m_server->exec(QLatin1String("GRANT CREATE ON DATABASE ") + zk::db::site::ident(m_site) + QLatin1String(" TO ")
                           + zk::db::site::ident(mallory)).ok);
    {
        CONNECT_AS(planter, loginSettings(mallory, QStringLiteral("pw-m")));
        QVERIFY(planter->exec(QStringLiteral("CREATE SCHEMA zkrelay")).ok);
    }
    r = admin({QStringLiteral("init-server")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QLatin1String("DROP SCHEMA zkrelay CASCADE")), qPrintable(r.err));
    // Once the administrator has removed it, the set-up goes through.
    CONNECT_AS(siteAdmin, [&] {
        ConnectionSettings s = m_scratch->settings();
        s.alias = m_site;
        return s;
    }());
    QVERIFY(siteAdmin->exec(QStringLiteral("DROP SCHEMA zkrelay CASCADE")).ok);
    r = admin({QStringLiteral("init-server")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    QString error;
    QVERIFY2(zk::db::Relay::checkSchema(*siteAdmin, &error), qPrintable(error));
}

QTEST_MAIN(TestSiteSetup)
#include "tst_sitesetup.moc"
