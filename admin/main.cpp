// zalkor-admin: prepares a PostgreSQL server for Zalkor. Run by the server's
// administrator (a superuser login, e.g. `sudo -u postgres zalkor-admin ...`).
//
//   zalkor-admin init-server [-h HOST] [-p PORT] [-U LOGIN] [-d DATABASE] [--owner ROLE] [--group ROLE]
//   zalkor-admin add-user NAME [-h HOST] [-p PORT] [-U LOGIN] [-d DATABASE] [--group ROLE]
//   zalkor-admin add-audit TABLE [-h HOST] [-p PORT] [-U LOGIN] [-d DATABASE] | [--local FOLDER]
//
// Host, port, login and database follow libpq: the options, else PGHOST, PGPORT,
// PGUSER and PGDATABASE, else the local server socket, the system login and the
// database "zalkor". The administrator's password comes from PGPASSWORD or
// ~/.pgpass, or is asked for on the terminal. The new user's password is asked for
// twice on the terminal without echo, or read as one line from standard input; it
// never appears on the command line, and only its SCRAM verifier reaches the server.
// add-audit gives a table of the server's database, or with --local of the local
// database in FOLDER, the program's audit log: the triggers and the table
// "TABLE:Audit Log" that the audit view reads.
#include "platform/auditlog/AuditLog.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Relay.h"
#include "platform/db/Site.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <libpq-fe.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

using namespace zk::db;

namespace {

QTextStream out(stdout);
QTextStream err(stderr);

// Where to connect, as given on the command line or by libpq's environment.
struct Target
{
    QString host;
    QString port;
    QString login;
    QString database;
};

// Clears a secret held in a string before the memory goes back.
void wipe(std::string &secret)
{
    if (!secret.empty())
        explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

// One line from standard input; without echo when it is a terminal.
bool readLine(const char *prompt, std::string &line)
{
    const bool terminal = isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        std::fputs(prompt, stderr);
        std::fflush(stderr);
        tcgetattr(STDIN_FILENO, &saved);
        termios silent = saved;
        silent.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    const bool ok = bool(std::getline(std::cin, line));
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return ok;
}

ConnectionSettings settingsFor(const Target &t, const QString &database, const std::string &password)
{
    ConnectionSettings s;
    s.engine = Engine::PostgreSQL;
    const QString host = t.host.isEmpty() ? qEnvironmentVariable("PGHOST") : t.host;
    const QString port = t.port.isEmpty() ? qEnvironmentVariable("PGPORT") : t.port;
    if (host.isEmpty() || host.startsWith(QLatin1Char('/'))) {
        s.protocol = Protocol::NamedPipe; // the local socket
        s.socketDir = host;
        s.serverName = port.isEmpty() ? QString() : QLatin1Char(':') + port;
    } else {
        s.protocol = Protocol::TcpIp;
        s.serverName = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
        if (!port.isEmpty())
            s.serverName += QLatin1Char(':') + port;
    }
    s.alias = database;
    s.login = t.login.isEmpty() ? qEnvironmentVariable("PGUSER") : t.login;
    s.password = QString::fromStdString(password);
    s.description = QStringLiteral("zalkor-admin");
    return s;
}

// An open connection as the administrator, asking for the password on the
// terminal when the server wants one that libpq did not find.
std::unique_ptr<Connection> connectAs(const Target &t, const QString &database, std::string &password)
{
    auto c = Connection::create(settingsFor(t, database, password));
    if (c->open())
        return c;
    const QString first = c->lastError().text;
    // libpq's own text is English; the server's may be German.
    const bool wantsPassword = first.contains(QLatin1String("password"), Qt::CaseInsensitive)
                            || first.contains(QLatin1String("Passwort"), Qt::CaseInsensitive);
    if (isatty(STDIN_FILENO) && wantsPassword) {
        if (readLine("Passwort des Administrators: ", password)) {
            c = Connection::create(settingsFor(t, database, password));
            if (c->open())
                return c;
            err << c->lastError().text << Qt::endl;
            return nullptr;
        }
    }
    err << first << Qt::endl;
    return nullptr;
}

bool run(Connection &c, const QString &sql)
{
    if (c.exec(sql).ok)
        return true;
    err << c.lastError().text << Qt::endl;
    return false;
}

int initServer(const Target &t, const SiteRoles &roles)
{
    std::string adminPassword;
    struct Wipe { std::string &s; ~Wipe() { wipe(s); } } wipeLater{adminPassword};
    {
        // Roles and the database are made from the server's maintenance database.
        std::unique_ptr<Connection> server = connectAs(t, QStringLiteral("postgres"), adminPassword);
        if (!server)
            return 1;
        for (const QString &sql : site::roleStatements(roles)) {
            if (!run(*server, sql))
                return 1;
        }
        const Result exists = server->exec(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_database WHERE datname = ?"),
                                           {t.database});
        if (!exists.ok) {
            err << exists.error.text << Qt::endl;
            return 1;
        }
        if (exists.value().toInt() == 0) {
            if (!run(*server, site::createDatabaseStatement(t.database, roles)))
                return 1;
            out << "Datenbank " << t.database << " angelegt (Eigentümer " << roles.owner << ")." << Qt::endl;
        } else {
            out << "Datenbank " << t.database << " ist vorhanden." << Qt::endl;
        }
    }
    std::unique_ptr<Connection> db = connectAs(t, t.database, adminPassword);
    if (!db)
        return 1;
    // A relay schema that is there already must be the site's own: one made by
    // somebody else is not built upon.
    const Result relay = db->exec(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_namespace WHERE nspname = ?"),
                                  {kRelaySchema});
    QString error;
    if (relay.value().toInt() > 0 && !Relay::checkSchema(*db, &error)) {
        err << error << Qt::endl
            << "Das vorhandene Schema zkrelay wird nicht übernommen. Prüfen Sie, wer es angelegt hat, löschen Sie es "
               "(DROP SCHEMA zkrelay CASCADE) und rufen Sie init-server erneut auf."
            << Qt::endl;
        return 1;
    }
    if (!site::setUp(*db, roles, &error)) {
        err << "Einrichten fehlgeschlagen: " << error << Qt::endl;
        return 1;
    }
    if (!Relay::checkSchema(*db, &error)) {
        err << error << Qt::endl;
        return 1;
    }
    out << "Datenbank " << t.database << " eingerichtet: Gruppe " << roles.group << ", Schemas zkuser und zkrelay, "
        << "Rechte auf die Datentabellen." << Qt::endl
        << "Benutzer anlegen: zalkor-admin add-user NAME" << Qt::endl;
    return 0;
}

// The SCRAM verifier of the password, made by libpq as psql's \password does, on a
// connection of its own with the same target (and the administrator's password
// when it was typed in).
QByteArray verifierOf(const Target &t, const std::string &adminPassword, const std::string &password,
                      const QString &login, QString *error)
{
    // libpq reads the environment itself; only what was given is passed.
    QByteArrayList keys, values;
    auto add = [&](const char *key, const QByteArray &value) {
        if (!value.isEmpty()) {
            keys << key;
            values << value;
        }
    };
    add("host", t.host.toUtf8());
    add("port", t.port.toUtf8());
    add("user", t.login.toUtf8());
    add("dbname", t.database.toUtf8());
    add("password", QByteArray::fromStdString(adminPassword));
    add("application_name", "zalkor-admin");
    std::vector<const char *> k, v;
    for (int i = 0; i < keys.size(); ++i) {
        k.push_back(keys.at(i).constData());
        v.push_back(values.at(i).constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    PGconn *conn = PQconnectdbParams(k.data(), v.data(), 0);
    for (QByteArray &value : values)
        value.fill('\0');
    QByteArray verifier;
    if (PQstatus(conn) != CONNECTION_OK) {
        *error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    } else if (char *encrypted = PQencryptPasswordConn(conn, password.c_str(), login.toUtf8().constData(), nullptr)) {
        verifier = encrypted;
        PQfreemem(encrypted);
    } else {
        *error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    }
    PQfinish(conn);
    return verifier;
}

int addUser(const Target &t, const SiteRoles &roles, const QString &login)
{
    if (login.trimmed().isEmpty() || login != login.trimmed()) {
        err << "Bitte einen Benutzernamen ohne Leerzeichen am Anfang oder Ende angeben." << Qt::endl;
        return 2;
    }
    std::string password;
    std::string again;
    const QByteArray prompt = QStringLiteral("Passwort für %1: ").arg(login).toUtf8();
    if (!readLine(prompt.constData(), password)) {
        err << "Kein Passwort gelesen." << Qt::endl;
        return 2;
    }
    if (isatty(STDIN_FILENO)) {
        const bool read = readLine("Passwort wiederholen: ", again);
        const bool same = read && again == password;
        wipe(again);
        if (!same) {
            wipe(password);
            err << "Die Passwörter stimmen nicht überein." << Qt::endl;
            return 2;
        }
    }
    if (password.empty()) {
        err << "Ein leeres Passwort ist nicht erlaubt." << Qt::endl;
        return 2;
    }

    std::string adminPassword;
    std::unique_ptr<Connection> db = connectAs(t, t.database, adminPassword);
    if (!db) {
        wipe(password);
        return 1;
    }
    const Result group = db->exec(
        QStringLiteral("SELECT count(*) FROM pg_catalog.pg_roles WHERE rolname = ? AND NOT rolcanlogin"), {roles.group});
    if (group.value().toInt() == 0) {
        wipe(password);
        err << "Die Gruppe " << roles.group << " fehlt: zuerst zalkor-admin init-server aufrufen." << Qt::endl;
        return 1;
    }
    for (const QString &sql : site::addUserStatements(login, roles)) {
        if (!run(*db, sql)) {
            wipe(password);
            return 1;
        }
    }
    QString error;
    const QByteArray verifier = verifierOf(t, adminPassword, password, login, &error);
    wipe(password);
    wipe(adminPassword);
    if (verifier.isEmpty()) {
        err << "Das Passwort kann nicht verschlüsselt werden: " << error << Qt::endl;
        return 1;
    }
    if (!run(*db, QLatin1String("ALTER ROLE ") + site::ident(login) + QLatin1String(" PASSWORD ")
                      + site::literal(QString::fromLatin1(verifier))))
        return 1;
    out << "Benutzer " << login << " angelegt (Gruppe " << roles.group << ")." << Qt::endl;
    return 0;
}

// The table's name as the database spells it, when the database has a table
// of that name (table names are compared as the engine compares them).
QString realTable(Connection &db, const QString &name)
{
    if (name.isEmpty())
        return {};
    const Dialect &d = db.dialect();
    const QString wanted = d.foldName(name);
    for (const QString &table : db.tables()) {
        if (d.foldName(table).compare(wanted, Qt::CaseInsensitive) == 0)
            return table;
    }
    return {};
}

int addAudit(const Target &t, const QString &localFolder, const QString &name)
{
    std::string adminPassword;
    struct Wipe { std::string &s; ~Wipe() { wipe(s); } } wipeLater{adminPassword};
    std::unique_ptr<Connection> db;
    if (localFolder.isEmpty()) {
        db = connectAs(t, t.database, adminPassword);
        if (!db)
            return 1;
    } else {
        ConnectionSettings s;
        s.engine = Engine::SQLite;
        s.folder = localFolder;
        s.description = QStringLiteral("zalkor-admin");
        db = Connection::create(s);
        if (!db->open()) {
            err << "Keine Verbindung zur Datenbank: " << db->lastError().text << Qt::endl;
            return 1;
        }
    }
    // The name goes into statements: only a table the database really has is taken.
    const QString table = realTable(*db, name);
    if (table.isEmpty()) {
        err << "Die Tabelle \"" << name << "\" gibt es in der Datenbank nicht; es wurde nichts geändert." << Qt::endl;
        return 1;
    }
    // All or nothing: a log table without its triggers would pass for an audited table.
    Transaction tx(*db);
    if (!tx.isActive()) {
        err << db->lastError().text << Qt::endl;
        return 1;
    }
    if (db->isServer()) {
        // The log, its function and triggers belong to the table's owner, so the
        // site's default rights reach the users and the trigger does not run
        // with the administrator's rights.
        const Result owner = db->exec(QStringLiteral("SELECT pg_catalog.pg_get_userbyid(c.relowner) FROM pg_catalog.pg_class c "
                                                     "WHERE c.oid = pg_catalog.to_regclass(?)"),
                                      {db->dialect().quoteName(table)});
        if (!owner.ok || owner.rows.isEmpty()
            || !run(*db, QLatin1String("SET LOCAL ROLE ") + site::ident(owner.value().toString())))
            return 1;
    }
    QString error;
    if (!zk::audit::createAuditLog(*db, table, &error) || !tx.commit()) {
        if (error.isEmpty())
            error = db->lastError().text;
        err << "Das Audit-Protokoll der Tabelle \"" << table << "\" kann nicht angelegt werden: " << error << Qt::endl;
        return 1;
    }
    out << "Audit-Protokoll der Tabelle " << table << " angelegt: " << zk::audit::auditTableName(table) << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Richtet einen PostgreSQL-Server für Zalkor ein.\n\n"
        "  init-server       Datenbank, Rollen, Rechte, Benutzerdatenbank und Nachrichtendienst anlegen\n"
        "  add-user NAME     Anmeldung NAME in der Gruppe der Benutzer anlegen (Passwort ohne Anzeige\n"
        "                    vom Terminal oder als eine Zeile von der Standardeingabe)\n"
        "  add-audit TABELLE Änderungen der Tabelle TABELLE im Audit-Protokoll aufzeichnen (Trigger und\n"
        "                    Tabelle \"TABELLE:Audit Log\"; mit --local in der lokalen Datenbank)"));
    // -h is the host, as in psql; help is --help only.
    const QCommandLineOption help(QStringLiteral("help"), QStringLiteral("Diese Hilfe."));
    parser.addPositionalArgument(QStringLiteral("befehl"), QStringLiteral("init-server, add-user oder add-audit"));
    const QCommandLineOption host({QStringLiteral("h"), QStringLiteral("host")},
                                  QStringLiteral("Server oder Socket-Ordner (sonst PGHOST)."), QStringLiteral("host"));
    const QCommandLineOption port({QStringLiteral("p"), QStringLiteral("port")}, QStringLiteral("Port (sonst PGPORT)."),
                                  QStringLiteral("port"));
    const QCommandLineOption user({QStringLiteral("U"), QStringLiteral("username")},
                                  QStringLiteral("Anmeldung des Administrators (sonst PGUSER)."), QStringLiteral("login"));
    const QCommandLineOption database({QStringLiteral("d"), QStringLiteral("dbname")},
                                      QStringLiteral("Datenbank (sonst PGDATABASE, sonst zalkor)."),
                                      QStringLiteral("datenbank"));
    const SiteRoles defaults;
    const QCommandLineOption owner(QStringLiteral("owner"), QStringLiteral("Eigentümerrolle ohne Anmeldung."),
                                   QStringLiteral("rolle"), defaults.owner);
    const QCommandLineOption group(QStringLiteral("group"), QStringLiteral("Gruppe der Benutzer."),
                                   QStringLiteral("rolle"), defaults.group);
    const QCommandLineOption local(QStringLiteral("local"), QStringLiteral("Ordner der lokalen Datenbank (nur add-audit)."),
                                   QStringLiteral("ordner"));
    parser.addOptions({help, host, port, user, database, owner, group, local});
    parser.process(app);
    if (parser.isSet(help))
        parser.showHelp(0);

    const QStringList args = parser.positionalArguments();
    Target t;
    t.host = parser.value(host);
    t.port = parser.value(port);
    t.login = parser.value(user);
    t.database = parser.isSet(database) ? parser.value(database)
                                        : qEnvironmentVariable("PGDATABASE", QStringLiteral("zalkor"));
    SiteRoles roles;
    roles.owner = parser.value(owner);
    roles.group = parser.value(group);
    if (roles.owner.isEmpty() || roles.group.isEmpty() || roles.owner == roles.group) {
        err << "Eigentümerrolle und Gruppe müssen zwei verschiedene Namen haben." << Qt::endl;
        return 2;
    }
    if (parser.isSet(local) && args.value(0) != QLatin1String("add-audit")) {
        err << "--local gilt nur für add-audit." << Qt::endl;
        return 2;
    }
    if (args.value(0) == QLatin1String("init-server") && args.size() == 1)
        return initServer(t, roles);
    if (args.value(0) == QLatin1String("add-user") && args.size() == 2)
        return addUser(t, roles, args.at(1));
    if (args.value(0) == QLatin1String("add-audit") && args.size() == 2)
        return addAudit(t, parser.value(local), args.at(1));
    err << "Aufruf: zalkor-admin init-server | add-user NAME | add-audit TABELLE [Optionen]; siehe --help" << Qt::endl;
    return 2;
}
