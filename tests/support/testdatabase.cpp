/*
 * Gives a test a throwaway database and takes it away again. The constructor either makes a
 * temporary folder or opens m_server, a maintenance connection that creates the database and later
 * the login roles; m_valid turns true as the last step of that. settings() turns this state into
 * connection settings, and connect(), createLogin() and passwordLogin() build on it. Role names
 * collect in m_roles, which the destructor works through from the end once the database is gone.
 * Call setUpSite() before createLogin() when the logins should belong to the site's group.
 */
#include "tests/support/testdatabase.h"

#include "platform/db/Site.h"

#include <QRandomGenerator>
#include <QTest>

namespace zk::test {

using zk::db::Connection;
using zk::db::ConnectionSettings;
using zk::db::Engine;

namespace {

// Joins 32-bit random numbers as hex, each padded to 8 digits (0x1a2b gives "00001a2b"), and keeps
// 16 digits. Without the padding the length would vary, and callers that cut to 8 digits rely on
// it.
QString randomSuffix()
{
    QString s;
    for (int i = 0; i < 3; ++i)
        s += QString::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, QLatin1Char('0'));
    return s.left(16);
}

// Makes an SQL identifier of any name: a"b becomes "a""b". The quotes also keep upper case, which
// PostgreSQL would otherwise fold to lower case.
QString quoted(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

} // namespace

// The constructor compares against these exact strings, so a new engine needs a branch there as
// well.
QStringList databaseEngines()
{
    return {QStringLiteral("sqlite"), QStringLiteral("postgresql")};
}

void addEngineRows()
{
    QTest::addColumn<QString>("engine");
    for (const QString &e : databaseEngines())
        QTest::newRow(qPrintable(e)) << e;
}

// Returns false so that a bool method can end with it. It also makes the whole object invalid,
// after which connect() returns null; connect() and createLogin() write m_error directly and leave
// m_valid alone.
bool TestDatabase::fail(const QString &text)
{
    m_error = text;
    m_valid = false;
    return false;
}

// Each early return leaves m_valid false with m_error set. An unknown engine name keeps the
// default m_engine, SQLite.
TestDatabase::TestDatabase(const QString &engine)
{
    if (engine == QLatin1String("sqlite")) {
        m_engine = Engine::SQLite;
        m_dir = std::make_unique<QTemporaryDir>();
        if (!m_dir->isValid()) {
            fail(QStringLiteral("Temporärer Ordner fehlt: ") + m_dir->errorString());
            return;
        }
        // For SQLite the name is the folder's path, and settings() passes it on as the folder.
        m_name = m_dir->path();
        m_valid = true;
        return;
    }
    if (engine != QLatin1String("postgresql")) {
        fail(QStringLiteral("Unbekannte Datenbank-Engine: ") + engine);
        return;
    }
    m_engine = Engine::PostgreSQL;
    const QString host = qEnvironmentVariable("PGHOST");
    const QString port = qEnvironmentVariable("PGPORT");
    // PGPASSWORD and PGDATABASE may be missing: the password is then empty and the maintenance
    // database is "postgres".
    if (host.isEmpty() || port.isEmpty() || qEnvironmentVariable("PGUSER").isEmpty()) {
        fail(QStringLiteral("PostgreSQL-Testserver fehlt (PGHOST/PGPORT/PGUSER nicht gesetzt): "
                            "Tests über make test starten oder mit pg_virtualenv -v 15 ctest"));
        return;
    }
    m_serverSettings.engine = Engine::PostgreSQL;
    // As in libpq, a host that begins with a slash is a socket folder. PGHOST=/tmp with
    // PGPORT=5433 gives socketDir "/tmp" and serverName ":5433"; passwordLogin() later puts a host
    // name in front of that.
    if (host.startsWith(QLatin1Char('/'))) {
        m_serverSettings.protocol = zk::db::Protocol::NamedPipe;
        m_serverSettings.socketDir = host;
        m_serverSettings.serverName = QLatin1Char(':') + port;
    } else {
        m_serverSettings.serverName = host + QLatin1Char(':') + port;
    }
    // The maintenance connection sits in another database because PostgreSQL cannot drop the one a
    // session is connected to.
    m_serverSettings.alias = qEnvironmentVariable("PGDATABASE", QStringLiteral("postgres"));
    m_serverSettings.login = qEnvironmentVariable("PGUSER");
    m_serverSettings.password = qEnvironmentVariable("PGPASSWORD");
    m_serverSettings.description = QStringLiteral("zalkor-test");
    m_server = Connection::create(m_serverSettings);
    if (!m_server->open()) {
        fail(QStringLiteral("PostgreSQL-Testserver nicht erreichbar: ") + m_server->lastError().text);
        return;
    }
    m_name = QLatin1String("zk_test_") + randomSuffix();
    // template0 accepts an encoding that differs from the server's default and carries none of the
    // additions an installation may have made to template1.
    const zk::db::Result r = m_server->exec(QLatin1String("CREATE DATABASE ") + quoted(m_name)
                                            + QLatin1String(" ENCODING 'UTF8' TEMPLATE template0"));
    if (!r.ok) {
        fail(QStringLiteral("Testdatenbank nicht angelegt: ") + r.error.text);
        // An empty name tells the destructor that there is no database to drop.
        m_name.clear();
        return;
    }
    m_valid = true;
}

// SQLite has no m_server and leaves at once; m_dir deletes its folder itself. On the server the
// database goes before the roles, since PostgreSQL refuses to drop a role that still owns
// something. FORCE ends sessions that are still open.
TestDatabase::~TestDatabase()
{
    if (!m_server || !m_server->isOpen())
        return;
    if (!m_name.isEmpty())
        m_server->exec(QLatin1String("DROP DATABASE IF EXISTS ") + quoted(m_name) + QLatin1String(" WITH (FORCE)"));
    // Logins first: the site's roles go after their members.
    for (auto it = m_roles.crbegin(); it != m_roles.crend(); ++it)
        m_server->exec(QLatin1String("DROP ROLE IF EXISTS ") + quoted(*it));
}

ConnectionSettings TestDatabase::settings(const QString &description) const
{
    ConnectionSettings s;
    if (m_engine == Engine::SQLite) {
        s.engine = Engine::SQLite;
        s.folder = m_name;
    } else {
        s = m_serverSettings;
        s.alias = m_name;
    }
    s.description = description;
    s.sqlTimeoutMs = 30000;
    return s;
}

std::unique_ptr<Connection> TestDatabase::connect(const QString &description)
{
    return connect(settings(description));
}

// The settings may name another login or database. A failed open changes m_error alone, so a test
// can expect a refusal and then go on using the object.
std::unique_ptr<Connection> TestDatabase::connect(const ConnectionSettings &settings)
{
    if (!m_valid)
        return nullptr;
    std::unique_ptr<Connection> c = Connection::create(settings);
    if (!c->open()) {
        m_error = c->lastError().text;
        return nullptr;
    }
    return c;
}

// Returns settings in every case, so a failure shows in error() and not in the result. On SQLite
// or an invalid object they are the plain settings(), and roleName stays untouched.
ConnectionSettings TestDatabase::createLogin(const QString &base, const QString &password, QString *roleName)
{
    ConnectionSettings s = settings(base);
    if (m_engine != Engine::PostgreSQL || !m_valid) {
        m_error = QStringLiteral("Anmeldungen gibt es nur auf dem Server.");
        return s;
    }
    // "anna" becomes something like "anna_1a2b3c4d". PostgreSQL cuts names to 63 bytes, so a base
    // longer than 54 bytes would lose part of the unique ending.
    const QString role = base + QLatin1Char('_') + randomSuffix().left(8);
    // CREATE ROLE takes no bound parameters, so the password goes in as a literal quoted by the
    // connection's dialect.
    const zk::db::Result r = m_server->exec(QLatin1String("CREATE ROLE ") + quoted(role) + QLatin1String(" LOGIN PASSWORD ")
                                            + m_server->dialect().stringLiteral(password));
    // A role is noted for dropping once it exists; a failed GRANT below leaves it noted.
    if (!r.ok)
        m_error = r.error.text;
    else
        m_roles << role;
    if (r.ok && m_hasSite) {
        const zk::db::Result joined =
            m_server->exec(QLatin1String("GRANT ") + quoted(m_site.group) + QLatin1String(" TO ") + quoted(role));
        if (!joined.ok)
            m_error = joined.error.text;
    }
    if (roleName)
        *roleName = role;
    s = passwordLogin(role, password);
    // passwordLogin() used the full role name as the description; this puts the caller's base
    // back.
    s.description = base;
    return s;
}

ConnectionSettings TestDatabase::passwordLogin(const QString &login, const QString &password, const QString &database) const
{
    ConnectionSettings s = settings(login);
    if (!database.isEmpty())
        s.alias = database;
    s.login = login;
    s.password = password;
    if (s.protocol != zk::db::Protocol::TcpIp) {
        // Local sockets authenticate the system user (peer); a password login needs TCP.
        s.protocol = zk::db::Protocol::TcpIp;
        // serverName holds just ":port" for a socket, so ":5433" becomes "localhost:5433". The
        // server must listen on TCP for this to work.
        s.serverName = QStringLiteral("localhost") + s.serverName;
    }
    return s;
}

// Both roles are noted before setUp() runs, so roles left by a setup that failed halfway are still
// dropped; IF EXISTS covers those never made. On SQLite the call makes the object invalid.
bool TestDatabase::setUpSite()
{
    if (m_engine != Engine::PostgreSQL || !m_valid)
        return fail(QStringLiteral("Einen Standort gibt es nur auf dem Server."));
    const QString suffix = randomSuffix().left(8);
    m_site.owner = QLatin1String("zk_owner_") + suffix;
    m_site.group = QLatin1String("zk_users_") + suffix;
    // Dropped last (the list is dropped from its end).
    m_roles.prepend(m_site.group);
    // The list now begins with owner, group. With one login added it is owner, group, login, and
    // the destructor drops login, group, owner.
    m_roles.prepend(m_site.owner);
    // setUp() gets a connection to the test database, not m_server, which is connected to the
    // maintenance database.
    std::unique_ptr<Connection> admin = connect();
    if (!admin)
        return false;
    QString error;
    if (!zk::db::site::setUp(*admin, m_site, &error)) {
        m_error = error;
        return false;
    }
    m_hasSite = true;
    return true;
}

} // namespace zk::test
