// The connection page against a real PostgreSQL server: server and database
// discovery, and a clear password of an old file that still connects after
// it has been sealed.
#include "RecordingHost.h"

#include "core/settingsui/ConfigDlg.h"
#include "core/widgets/RadioGroup.h"
#include "core/settings/Secrets.h"

#include "tests/support/scripteddialogs.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testhome.h"

#include <platform/db/Connection.h>
#include <platform/fs/PathMap.h>
#include <platform/ini/IniFile.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableView>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

namespace {

QStringList comboItems(const QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

} // namespace

class TestConfigServer : public QObject
{
    Q_OBJECT

private:
    struct Env
    {
        zk::test::TestHome home;
        zk::test::ScriptedDialogs dialogs;
        RecordingHost host;
        QString userFolder;
        std::unique_ptr<TfrmConfig> dlg;

        Env()
        {
            userFolder = home.dataHome() + QStringLiteral("/Zalkor/");
            QDir().mkpath(userFolder);
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.configHome());
            zk::fs::pathMap().clear();
        }
        ~Env() { dlg.reset(); }
        QString iniPath() const { return userFolder + QStringLiteral("Zalkor.ini"); }
        TfrmConfig *open()
        {
            dlg.reset();
            ConfigContext ctx;
            ctx.userFolder = userFolder;
            ctx.host = &host;
            dlg = std::make_unique<TfrmConfig>(ctx);
            return dlg.get();
        }
    };

private slots:
    void serverAndAliasDiscovery();
    void clearPasswordStillConnects();
    void aliasScanOfASilentServer();
    void historiesOnlyInServerMode();
};

void TestConfigServer::serverAndAliasDiscovery()
{
    ZK_TEST_DATABASE(db, QStringLiteral("postgresql"));
    const zk::db::ConnectionSettings s = db.createLogin(QStringLiteral("zkcfg"), QStringLiteral("Pass wort;1"));
    QVERIFY2(db.error().isEmpty(), qPrintable(db.error()));
    Env env;
    TfrmConfig *cfg = env.open();

    // Local mode: the server fields are off.
    QVERIFY(!cfg->btnServerScan->isEnabled());
    QVERIFY(!cfg->btnScanAlias->isEnabled());
    cfg->cbDBServer->setChecked(true);
    QVERIFY(cfg->btnServerScan->isEnabled());

    // The test server listens on TCP at the port of the PG* variables.
    cfg->rbServerProtokoll->setItemIndex(0);
    cfg->btnServerScanClick();
    // The scan answers later; meanwhile the button waits and the dialog works.
    QVERIFY(!cfg->btnServerScan->isEnabled());
    QTRY_VERIFY(cfg->btnServerScan->isEnabled());
    // The scan names a server on the default port by its host alone.
    QString expected = s.serverName;
    if (expected.endsWith(QLatin1String(":5432")))
        expected.chop(5);
    QVERIFY2(comboItems(cfg->cbNXDBServerName).contains(expected),
             qPrintable(comboItems(cfg->cbNXDBServerName).join(QLatin1Char(',')) + QStringLiteral(" / ") + s.serverName));

    cfg->cbNXDBServerName->setEditText(s.serverName);
    QVERIFY(cfg->btnScanAlias->isEnabled());
    cfg->edNXUserlogin->setText(s.login);
    cfg->edNXUserPassword->setText(s.password);
    cfg->btnScanAliasClick();
    // The answer comes later; meanwhile the button waits.
    QVERIFY(!cfg->btnScanAlias->isEnabled());
    QTRY_VERIFY(cfg->btnScanAlias->isEnabled());
    QVERIFY2(env.dialogs.calls().isEmpty(), qPrintable(env.dialogs.texts().join(QLatin1Char('\n'))));
    QVERIFY(comboItems(cfg->cbNXDBAlias).contains(db.databaseName()));
    QCOMPARE(comboItems(cfg->cbNXDBBackupAlias), comboItems(cfg->cbNXDBAlias));
    QVERIFY(!comboItems(cfg->cbNXDBAlias).contains(QStringLiteral("template0")));

    // A wrong password is reported without the password in the text.
    cfg->edNXUserPassword->setText(QStringLiteral("falsch-XYZ"));
    cfg->btnScanAliasClick();
    QTRY_COMPARE(env.dialogs.calls().size(), 1);
    QVERIFY(env.dialogs.texts().first().startsWith(QStringLiteral("Keine Verbindung zum Datenbankserver ")
                                                   + s.serverName));
    QVERIFY(!env.dialogs.texts().first().contains(QStringLiteral("falsch-XYZ")));

    // No server name: the German hint, nothing else.
    env.dialogs.clear();
    cfg->cbNXDBServerName->clear();
    cfg->cbNXDBServerName->setEditText(QString());
    cfg->btnScanAliasClick();
    QCOMPARE(env.dialogs.texts(), QStringList{QStringLiteral(
                                      "Keine Datenbank Server gefunden.\nBitte stellen Sie sicher das der "
                                      "Datenbankserver installiert und aktiv ist.")});
}

void TestConfigServer::aliasScanOfASilentServer()
{
    // A server that takes the connection and never says a word.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> taken;
    connect(&silent, &QTcpServer::newConnection, &silent, [&] {
        while (QTcpSocket *s = silent.nextPendingConnection())
            taken << s;
    });
    Env env;
    TfrmConfig *cfg = env.open();
    cfg->cbDBServer->setChecked(true);
    cfg->rbServerProtokoll->setItemIndex(0);
    const QString server = QStringLiteral("127.0.0.1:%1").arg(silent.serverPort());
    cfg->cbNXDBServerName->setEditText(server);
    cfg->edNXUserlogin->setText(QStringLiteral("zkscan"));
    cfg->edNXUserPassword->setText(QStringLiteral("geheim-Scan"));
    cfg->spNXScanTimeout->setValue(1500);
    cfg->cbNXDBAlias->clear();
    cfg->cbNXDBAlias->addItem(QStringLiteral("bisher"));

    // The UI thread keeps turning while the server is silent: a timer of
    // 20 ms ticks on.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    QElapsedTimer clock;
    clock.start();
    cfg->btnScanAliasClick();
    QVERIFY(clock.elapsed() < 500);
    QVERIFY(!cfg->btnScanAlias->isEnabled());
    QTRY_VERIFY(!taken.isEmpty());
    QTest::qWait(600);
    QVERIFY2(ticks >= 15, qPrintable(QString::number(ticks)));
    QVERIFY(env.dialogs.calls().isEmpty());
    // A second click meanwhile starts no second scan.
    cfg->btnScanAliasClick();

    // At the scan timeout the German message names the server, not the password.
    QTRY_COMPARE_WITH_TIMEOUT(env.dialogs.calls().size(), 1, 5000);
    QVERIFY(clock.elapsed() >= 1400);
    QCOMPARE(env.dialogs.texts().first(),
             QStringLiteral("Keine Verbindung zum Datenbankserver %1: keine Antwort nach 1,5 Sekunden").arg(server));
    QVERIFY(cfg->btnScanAlias->isEnabled());
    QCOMPARE(comboItems(cfg->cbNXDBAlias), QStringList{QStringLiteral("bisher")});
    QTest::qWait(200);
    QCOMPARE(env.dialogs.calls().size(), 1);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TestConfigServer::clearPasswordStillConnects()
{
    ZK_TEST_DATABASE(db, QStringLiteral("postgresql"));
    const zk::db::ConnectionSettings s = db.createLogin(QStringLiteral("zkold"), QStringLiteral("alt-Passwort 7"));
    QVERIFY2(db.error().isEmpty(), qPrintable(db.error()));
    Env env;
    QFile f(env.iniPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("[Configuration]\r\nDBConnect=0\r\nServer_Protocol=0\r\nDBServer=%1\r\nDBSAlias=%2\r\n"
                           "Userlogin=%3\r\nUserpasswort=%4\r\nSQLTimOut=3000\r\n")
                .arg(s.serverName, db.databaseName(), s.login, s.password)
                .toUtf8());
    f.close();

    QStringList outcomes;
    env.host.onConnect = [&] {
        // What the data module does with the store's settings.
        zk::db::ConnectionSettings c;
        c.engine = zk::db::Engine::PostgreSQL;
        const Settings &v = storeBeingShown().settings();
        c.serverName = v.serverName;
        c.alias = v.alias;
        c.login = v.login;
        c.password = v.loginPassword;
        c.protocol = zk::db::Protocol(v.serverProtocol);
        c.sqlTimeoutMs = v.sqlTimeout;
        auto conn = zk::db::Connection::create(c);
        outcomes << (conn->open() ? QStringLiteral("ok") : conn->lastError().text);
    };
    env.open();
    QCOMPARE(outcomes, QStringList{QStringLiteral("ok")});
    QByteArray bytes;
    {
        QFile r(env.iniPath());
        QVERIFY(r.open(QIODevice::ReadOnly));
        bytes = r.readAll();
    }
    QVERIFY(!bytes.contains(s.password.toUtf8()));
    QVERIFY(bytes.contains("Userpasswort=ZKENC2:"));

    env.open(); // the sealed value connects just the same
    QCOMPARE(outcomes, (QStringList{QStringLiteral("ok"), QStringLiteral("ok")}));
}

void TestConfigServer::historiesOnlyInServerMode()
{
    Env env;
    TfrmConfig *cfg = env.open();
    cfg->setActivePage(2);
    QVERIFY(!cfg->cxGridZKSQL->isEnabled());
    QVERIFY(!cfg->btnSuchhistorie->isEnabled());
    QCOMPARE(env.host.historyRequests, 0);
    cfg->cbDBServer->setChecked(true);
    cfg->setActivePage(0);
    cfg->setActivePage(2);
    QVERIFY(cfg->cxGridZKSQL->isEnabled());
    QVERIFY(cfg->btnChatverlauf->isEnabled());
    QCOMPARE(cfg->cxGridZKSQL->model(), &env.host.searches);
    QVERIFY(cfg->cxGridZKChat->model() == nullptr); // the chat and configuration grids stay closed
    // While the main window is busy nothing is opened.
    const int requests = env.host.historyRequests;
    {
        BusyGuard busy(env.host.busy);
        cfg->setActivePage(0);
        cfg->setActivePage(2);
    }
    QVERIFY(cfg->cxGridZKSQL->model() == nullptr);
    QCOMPARE(env.host.historyRequests, requests);
}

QTEST_MAIN(TestConfigServer)
#include "tst_configserver.moc"
