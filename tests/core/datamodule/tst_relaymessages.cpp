// Relay messages between several running programs (data modules with their own
// PostgreSQL logins in one test process), the chat window and the shared search.
#include "FakeHosts.h"

#include "core/data/DM1.h"
#include "core/data/RelayMessage.h"
#include "core/chat/ServerMessageDlg.h"

#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Relay.h"
#include "platform/text/TextFile.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testhome.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>

#include <functional>

using zk::test::ScriptedDialogs;
using zk::test::TestDatabase;
using zk::test::TestHome;

namespace {

bool waitFor(const std::function<bool()> &done, int timeoutMs = 10000)
{
    for (int waited = 0; !done() && waited < timeoutMs; waited += 20)
        QTest::qWait(20);
    return done();
}

// One running program: its main window and masks (fakes) and its data module.
struct Program
{
    FakeMainWindow host;
    FakeMasks masks;
    std::unique_ptr<TDataM1> dm;
    // The chat window as the main window wires it; goes before the data module.
    std::unique_ptr<ChatLink> chatLink;
    QString role;

    TfrmMsgDlg *chat() { return chatLink->window(); }
    QString log() { return chat()->ReceivedMemo->toPlainText(); }
    QUuid id() const { return dm->relay() ? dm->relay()->clientId() : QUuid(); }
    bool hasReceived(const QString &text) { return log().contains(text); }
    int count(const QString &text) { return int(log().count(text)); }
    // Types the text into the chat window and sends it with "Senden" to the
    // recipient entry that is `to`'s connection (null: "Alle").
    bool say(const QString &text, const Program *to = nullptr)
    {
        TfrmMsgDlg *c = chat();
        c->LoadUsers();
        const int index = to ? c->cbxUsers->findData(to->id()) : 0;
        if (index < 0)
            return false;
        c->cbxUsers->setCurrentIndex(index);
        c->cxChatMemo->setPlainText(text);
        return c->btnSendChatClick();
    }
};

} // namespace

class TestRelayMessages : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void chatArrivesOnceAfterReconnect();
    void allReachesEveryOtherConnection();
    void shutdownOrderOnlyFromTheAdministrator();
    void sharedSearchIsShownAndGuarded();
    void sharedSearchChoosesMask_data();
    void sharedSearchChoosesMask();
    void chatLogKeepsItsLastLines();

private:
    // Creates the site (relay tables, user database) once per test database.
    bool setUpSite();
    // A program logged in as `base` (one server login per base) whose database
    // user is `databaseUser` (default: the login).
    std::unique_ptr<Program> start(const QString &base, const QString &databaseUser = {});
    QString roleOf(const QString &base) const { return m_logins.value(base).login; }

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<zk::db::Connection> m_admin;
    QHash<QString, zk::db::ConnectionSettings> m_logins;
    QString m_databaseFolder;
    int m_programs = 0;
};

void TestRelayMessages::init()
{
    m_home = std::make_unique<TestHome>();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_databaseFolder = m_home->path() + QLatin1String("/db");
    QDir().mkpath(m_databaseFolder);
    m_logins.clear();
    m_programs = 0;
}

void TestRelayMessages::cleanup()
{
    m_admin.reset();
    m_db.reset();
    m_dialogs.reset();
    m_home.reset();
}

bool TestRelayMessages::setUpSite()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("postgresql"));
    if (!m_db->isValid()) {
        qWarning() << m_db->error();
        return false;
    }
    m_admin = m_db->connect();
    if (!m_admin)
        return false;
    // What a site's administrator does once (zalkor-admin init-server); the logins
    // made afterwards are members of the site's group.
    if (!m_db->setUpSite()) {
        qWarning() << m_db->error();
        return false;
    }
    return true;
}

std::unique_ptr<Program> TestRelayMessages::start(const QString &base, const QString &databaseUser)
{
    if (!m_logins.contains(base)) {
        m_logins.insert(base, m_db->createLogin(base, QStringLiteral("pw-") + base));
    }
    auto p = std::make_unique<Program>();
    p->role = roleOf(base);
    const QString userFolder = m_home->path() + QStringLiteral("/users/%1/").arg(++m_programs);
    QDir().mkpath(userFolder);
    DatabaseSettings s = databaseSettings(m_logins.value(base), userFolder, m_databaseFolder);
    if (!databaseUser.isEmpty())
        s.databaseUser = databaseUser;
    s.maskFolder = m_home->path() + QLatin1String("/masken");
    p->dm = std::make_unique<TDataM1>(&p->host);
    p->dm->setMaskHost(&p->masks);
    p->chatLink = std::make_unique<ChatLink>(*p->dm, nullptr);
    p->dm->setSettings(s);
    p->dm->StartConnection();
    if (!p->dm->relay()) {
        QFile log(p->dm->eventLog().file());
        log.open(QIODevice::ReadOnly);
        qWarning() << "relay not started:" << log.readAll();
        return nullptr;
    }
    return p;
}

void TestRelayMessages::chatArrivesOnceAfterReconnect()
{
    QVERIFY(setUpSite());
    auto bert = start(QStringLiteral("bert"));
    QVERIFY(bert);
    // Bert's chat window exists before the sender connects, so it must learn
    // the sender's name from the server when the message arrives.
    QCOMPARE(bert->chat()->ClientsList.size(), 1);
    QCOMPARE(bert->chat()->cbxUsers->count(), 1); // "Alle"
    QCOMPARE(bert->chat()->cbxUsers->itemText(0), QStringLiteral("Alle"));
    bert->dm->StartConnection();
    bert->dm->StartConnection();
    auto chef = start(QStringLiteral("chef"));
    QVERIFY(chef);

    const QList<zk::db::RelayClient> clients = chef->dm->relay()->clients();
    QCOMPARE(std::count_if(clients.cbegin(), clients.cend(), [&](const zk::db::RelayClient &c) { return c.login == bert->role; }),
             1);

    QVERIFY(chef->say(QStringLiteral("Guten Morgen, die Zeichnung 4711 ist frei.")));
    QVERIFY(chef->say(QStringLiteral("Ende")));
    QVERIFY(waitFor([&] { return bert->hasReceived(QStringLiteral("Ende")); }));
    QCOMPARE(bert->count(QStringLiteral("Guten Morgen")), 1);
    QCOMPARE(bert->chat()->windowTitle(), QLatin1String("**** Nachricht von ") + chef->role + QLatin1String(" ****"));
    QVERIFY(bert->chat()->isVisible());
    QVERIFY(bert->log().contains(QLatin1String(" ") + chef->role + QLatin1String(" ***\nGuten Morgen")));
    // A reply goes back to the sender.
    QCOMPARE(bert->chat()->recipientId(bert->chat()->cbxUsers->currentIndex()), chef->id());
    QCOMPARE(bert->dm->LastChatUser(), chef->id());
    // The sender's own log shows what went to whom.
    QVERIFY(chef->log().contains(QLatin1String(" ") + chef->role + QLatin1String(" an Alle ***\nGuten Morgen")));
    QVERIFY(chef->chat()->cxChatMemo->toPlainText().isEmpty());
}

void TestRelayMessages::allReachesEveryOtherConnection()
{
    QVERIFY(setUpSite());
    auto anna1 = start(QStringLiteral("anna"));
    auto anna2 = start(QStringLiteral("anna"));
    auto bert = start(QStringLiteral("bert"));
    auto chef = start(QStringLiteral("chef"));
    QVERIFY(anna1 && anna2 && bert && chef);

    // Anna's own name is left out of her list both times; Bert sees both of her
    // connections.
    anna1->chat()->LoadUsers();
    QCOMPARE(anna1->chat()->ClientsList.size(), 4);
    QCOMPARE(anna1->chat()->cbxUsers->count(), 3);
    bert->chat()->LoadUsers();
    QCOMPARE(bert->chat()->cbxUsers->count(), 4);
    QCOMPARE(bert->chat()->FindMailUser(anna2->id()), anna1->role);
    QVERIFY(bert->chat()->UserOnline(anna2->id()));

    QVERIFY(bert->say(QStringLiteral("Mittagspause")));
    for (Program *p : {anna1.get(), anna2.get(), chef.get()})
        QVERIFY(waitFor([&] { return p->hasReceived(QStringLiteral("Mittagspause")); }));
    // Markers from one sender show nothing else is on its way.
    for (Program *p : {anna1.get(), anna2.get(), chef.get()})
        QVERIFY(bert->say(QStringLiteral("Marke"), p));
    for (Program *p : {anna1.get(), anna2.get(), chef.get()}) {
        QVERIFY(waitFor([&] { return p->hasReceived(QStringLiteral("Marke")); }));
        QCOMPARE(p->count(QStringLiteral("Mittagspause")), 1);
    }
    QCOMPARE(bert->count(QStringLiteral("Mittagspause")), 1); // his own log line only
}

void TestRelayMessages::shutdownOrderOnlyFromTheAdministrator()
{
    QVERIFY(setUpSite());
    auto chef = start(QStringLiteral("chef"));
    QVERIFY(chef);
    {
        QFile rights(m_databaseFolder + QLatin1String("/ZalkorSec.dat"));
        QVERIFY(rights.open(QIODevice::WriteOnly));
        rights.write(QByteArray("[CONFIG]\r\nADMIN=") + chef->role.toUpper().toUtf8() + "\r\n");
    }
    auto anna = start(QStringLiteral("anna"));
    auto bert = start(QStringLiteral("bert"));
    // Mallory calls herself by the administrator's name; her login is her own.
    auto mallory = start(QStringLiteral("mallory"), chef->role);
    QVERIFY(anna && bert && mallory);
    QVERIFY(chef->dm->isAdministrator());
    QVERIFY(!bert->dm->isAdministrator());
    QVERIFY(!mallory->dm->isAdministrator());

    // A user who is not the administrator sends nothing and keeps what he typed.
    QVERIFY(!bert->say(QStringLiteral("/close"), anna.get()));
    QCOMPARE(bert->chat()->cxChatMemo->toPlainText(), QStringLiteral("/close"));
    QVERIFY(!mallory->say(QStringLiteral("/BEENDEN"), anna.get()));

    // Orders sent past the chat window, one claiming in its text to come from the
    // administrator, are ignored by the receiver.
    QVERIFY(bert->dm->relay()->send(anna->id(), quint8(RelayKind::Shutdown), QStringLiteral("/BEENDEN")));
    QVERIFY(mallory->dm->relay()->send(anna->id(), quint8(RelayKind::Shutdown),
                                       QLatin1String("Nachricht von ") + chef->role + QLatin1String(": /BEENDEN")));
    QVERIFY(bert->say(QStringLiteral("Marke B"), anna.get()));
    QVERIFY(mallory->say(QStringLiteral("Marke M"), anna.get()));
    QVERIFY(waitFor([&] { return anna->hasReceived(QStringLiteral("Marke B")) && anna->hasReceived(QStringLiteral("Marke M")); }));
    QVERIFY(anna->host.exitTimerTags.isEmpty());
    QVERIFY(anna->host.notice.isEmpty());
    QVERIFY(anna->dm->shutdownSender().isNull());
    // Mallory's messages show under her login, whatever name she gave herself.
    QVERIFY(anna->log().contains(chef->role + QLatin1String(" (") + mallory->role + QLatin1String(") ***\nMarke M")));

    // The administrator's order is obeyed.
    QVERIFY(chef->say(QStringLiteral("/BEENDEN"), anna.get()));
    QVERIFY(chef->log().endsWith(QLatin1String("Bitte warten Sie 10 Sekunden...")));
    QVERIFY(chef->chat()->cxChatMemo->toPlainText().isEmpty());
    QVERIFY(waitFor([&] { return !anna->host.exitTimerTags.isEmpty(); }));
    QCOMPARE(anna->host.exitTimerTags, QList<int>{120});
    QCOMPARE(anna->host.notice, QStringLiteral("Zalkor wird in 10 Sekunden beendet"));
    QCOMPARE(anna->dm->shutdownSender(), chef->id());

    // A chat arriving meanwhile does not redirect the closing notice.
    QVERIFY(bert->say(QStringLiteral("Noch eine Frage"), anna.get()));
    QVERIFY(waitFor([&] { return anna->hasReceived(QStringLiteral("Noch eine Frage")); }));
    QCOMPARE(anna->dm->LastChatUser(), bert->id());
    QVERIFY(anna->dm->SendClosingNotice());
    QVERIFY(waitFor([&] { return chef->hasReceived(QStringLiteral("Zalkor wurde geschlossen.")); }));
    QVERIFY(anna->say(QStringLiteral("Marke A"), bert.get()));
    QVERIFY(waitFor([&] { return bert->hasReceived(QStringLiteral("Marke A")); }));
    QVERIFY(!bert->hasReceived(QStringLiteral("Zalkor wurde geschlossen.")));
    QVERIFY(m_dialogs->calls().isEmpty());
}

void TestRelayMessages::sharedSearchIsShownAndGuarded()
{
    QVERIFY(setUpSite());
    QVERIFY(m_admin->exec(QStringLiteral("CREATE TABLE teile (zkid serial PRIMARY KEY, benennung varchar(60))")).ok);
    QVERIFY(m_admin->exec(QStringLiteral("INSERT INTO teile (benennung) VALUES ('Blech; gekantet')")).ok);
    QVERIFY(m_admin->exec(QStringLiteral("GRANT ALL ON teile TO PUBLIC")).ok);
    auto chef = start(QStringLiteral("chef"));
    auto bert = start(QStringLiteral("bert"));
    QVERIFY(chef && bert);
    bert->masks.masks = {{QStringLiteral("Zeichnungen"), QStringLiteral("/m/Zeichnung.dbm")},
                         {QStringLiteral("TEILE"), QStringLiteral("/srv/masken/teile.DBM")}};

    // "SQL Senden an..." without a search stops with a message.
    QVERIFY(!ShowShareSearchWindow(*chef->chatLink, QString(), QString(), QString(), nullptr));
    QCOMPARE(m_dialogs->texts(), QStringList{QStringLiteral("Keine SQL-Suche Aktiv.\nFunktion wird abgebrochen.")});
    m_dialogs->clear();

    // A condition that would run a second statement is refused at the receiver:
    // no question, no search, the table survives.
    const QString evil = QStringLiteral("ZKID = 1; DROP TABLE teile");
    QVERIFY(ShowShareSearchWindow(*chef->chatLink, evil, QStringLiteral("C:\\Masken\\Teile.dbm"), QStringLiteral("Teile"), nullptr));
    QVERIFY(chef->chat()->isVisible());
    QVERIFY(chef->say(QStringLiteral("Schau mal"), bert.get()));
    QVERIFY(!chef->chat()->isVisible()); // a shared search closes the window
    QVERIFY(waitFor([&] { return !m_dialogs->calls().isEmpty(); }));
    QCOMPARE(m_dialogs->calls().size(), 1);
    QCOMPARE(m_dialogs->calls().first().icon, zk::ui::Icon::Error);
    QVERIFY(m_dialogs->calls().first().text.startsWith(QLatin1String("Die Suche aus der Nachricht von ") + chef->role));
    QVERIFY(bert->masks.searches.isEmpty());
    QVERIFY(bert->masks.activated.isEmpty());
    QVERIFY(m_admin->tableExists(QStringLiteral("teile")));
    QCOMPARE(m_admin->exec(QStringLiteral("SELECT count(*) FROM teile")).value().toInt(), 1);
    m_dialogs->clear();

    // A sound one is shown with its condition, and runs in the tab of that table.
    const QString good = QStringLiteral("Benennung = 'Blech; gekantet'");
    m_dialogs->answer(zk::ui::Button::Yes);
    QVERIFY(ShowShareSearchWindow(*chef->chatLink, good, QStringLiteral("C:\\Masken\\Teile.dbm"), QStringLiteral("Teile"), nullptr));
    QVERIFY(chef->say(QStringLiteral("Schau mal\r\nbitte"), bert.get()));
    QVERIFY(waitFor([&] { return !bert->masks.searches.isEmpty(); }));
    QCOMPARE(m_dialogs->calls().size(), 1);
    QCOMPARE(m_dialogs->calls().first().kind, ScriptedDialogs::Kind::Question);
    QCOMPARE(m_dialogs->calls().first().text,
             QLatin1String("Nachricht von: ") + chef->role + QLatin1String("\nSchau mal\nbitte\n\nSuche in Teile: ") + good
                 + QLatin1String("\nSoll die Verknüpfung angezeigt werden?"));
    QCOMPARE(bert->masks.activated, QList<int>{1});
    QCOMPARE(bert->masks.searches, QStringList{QStringLiteral("Teile|") + good});
    QCOMPARE(bert->dm->LastChatUser(), chef->id());
}

void TestRelayMessages::sharedSearchChoosesMask_data()
{
    QTest::addColumn<QStringList>("open");       // "caption|mask file" per window
    QTest::addColumn<QStringList>("inFolder");   // files in the mask folder
    QTest::addColumn<QString>("maskLine");       // line 2 of the message
    QTest::addColumn<int>("activated");          // -1: none
    QTest::addColumn<QString>("built");          // file name built from, empty: none
    QTest::addColumn<QString>("error");          // the message shown, empty: none

    const QStringList none;
    QTest::newRow("tab of that table and mask") << QStringList{"Zeichnungen|/m/Teile.dbm", "teile|/m/TEILE.DBM"} << none
                                                << "C:\\Masken\\Teile.dbm" << 1 << "" << "";
    QTest::newRow("mask open for another table") << QStringList{"Zeichnungen|/m/zeich.dbm", "Lager|/n/teile.dbm"} << none
                                                 << "C:\\Masken\\Teile.dbm" << 1 << "" << "";
    QTest::newRow("in the mask folder") << QStringList{"Zeichnungen|/m/zeich.dbm"} << QStringList{"teile.dbm"}
                                        << "C:\\Masken\\Teile.dbm" << -1 << "teile.dbm" << "";
    QTest::newRow("nowhere") << none << none << "C:\\Masken\\Teile.dbm" << -1 << ""
                             << "Konnte Maske \"Teile.dbm\" nicht finden";
    QTest::newRow("sender's folder is not looked in") << none << QStringList{"../fremd/teile.dbm"} << "../fremd/teile.dbm"
                                                      << -1 << "" << "Konnte Maske \"teile.dbm\" nicht finden";
    QTest::newRow("no way out of the mask folder") << none << QStringList{"../geheim"} << "C:\\Masken\\.." << -1 << ""
                                                   << "Konnte Maske \"..\" nicht finden";
}

void TestRelayMessages::sharedSearchChoosesMask()
{
    QFETCH(QStringList, open);
    QFETCH(QStringList, inFolder);
    QFETCH(QString, maskLine);
    QFETCH(int, activated);
    QFETCH(QString, built);
    QFETCH(QString, error);

    const QString folder = m_home->path() + QLatin1String("/masken/");
    QDir().mkpath(folder);
    QDir().mkpath(m_home->path() + QLatin1String("/fremd"));
    for (const QString &f : inFolder) {
        QFile file(folder + f);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    FakeMainWindow host;
    FakeMasks masks;
    for (const QString &m : open)
        masks.masks << SharedSearchMasks::OpenMask{m.section(QLatin1Char('|'), 0, 0), m.section(QLatin1Char('|'), 1)};
    TDataM1 dm(&host);
    DatabaseSettings s;
    s.userFolder = m_home->path() + QLatin1String("/");
    s.maskFolder = folder;
    dm.setSettings(s);
    dm.setMaskHost(&masks);

    m_dialogs->answer(zk::ui::Button::Yes);
    const QString condition = QStringLiteral("Material = 'DC01'");
    dm.MessageReceived(QUuid::createUuid(), QStringLiteral("anna"), quint8(RelayKind::SharedSearch),
                       SharedSearchText{condition, maskLine, QStringLiteral("Teile"), QStringLiteral("Bitte prüfen")}.compose());
    QCOMPARE(m_dialogs->calls().first().kind, ScriptedDialogs::Kind::Question);
    QCOMPARE(masks.activated, activated < 0 ? QList<int>() : QList<int>{activated});
    QCOMPARE(masks.built, built.isEmpty() ? QStringList() : QStringList{folder + built});
    if (error.isEmpty()) {
        QCOMPARE(m_dialogs->calls().size(), 1);
        QCOMPARE(masks.searches, QStringList{QStringLiteral("Teile|") + condition});
    } else {
        QCOMPARE(m_dialogs->calls().size(), 2);
        QCOMPARE(m_dialogs->calls().at(1).icon, zk::ui::Icon::Error);
        QCOMPARE(m_dialogs->calls().at(1).text, error);
        QVERIFY(masks.searches.isEmpty());
    }
}

void TestRelayMessages::chatLogKeepsItsLastLines()
{
    const QString userFolder = m_home->path() + QLatin1String("/user/");
    QDir().mkpath(userFolder);
    FakeMainWindow host;
    TDataM1 dm(&host);
    DatabaseSettings s;
    s.userFolder = userFolder;
    s.databaseUser = QStringLiteral("../Büro Süß");
    s.chatLineCount = 500;
    dm.setSettings(s);

    // The database user is typed in the settings: its separators cannot move the
    // file out of the user folder.
    const QString file = userFolder + QStringLiteral("Chat_..Büro Süß.dat");
    QStringList lines;
    for (int i = 1; i <= 600; ++i)
        lines << QStringLiteral("Zeile %1 äöü").arg(i);
    QVERIFY(zk::text::writeTextLines(file, lines, zk::text::Encoding::Windows1252));

    ChatLink link(dm, nullptr);
    TfrmMsgDlg *chat = link.window();
    QCOMPARE(chat->chatLogFile(), file);
    QCOMPARE(chat->ReceivedMemo->blockCount(), 600);
    QCOMPARE(chat->cbxUsers->count(), 1); // "Alle" only: local mode has no relay

    // A key typed into the log goes to the input.
    chat->show();
    QTest::keyClicks(chat->ReceivedMemo, QStringLiteral("Hallo"));
    QCOMPARE(chat->cxChatMemo->toPlainText(), QStringLiteral("Hallo"));
    QCOMPARE(chat->ReceivedMemo->blockCount(), 600);

    link.free();
    QVERIFY(!link.window(false));
    const std::optional<QStringList> saved = zk::text::readTextLines(file);
    QVERIFY(saved);
    QCOMPARE(saved->size(), 501);
    QCOMPARE(saved->first(), QStringLiteral("Zeile 100 äöü"));
    QCOMPARE(saved->last(), QStringLiteral("Zeile 600 äöü"));
    QCOMPARE(QDir(userFolder).entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});
}

QTEST_MAIN(TestRelayMessages)
#include "tst_relaymessages.moc"
