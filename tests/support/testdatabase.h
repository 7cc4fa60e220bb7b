#pragma once
#include "platform/db/Connection.h"
#include "platform/db/Relay.h"
#include "platform/db/Types.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace zk::test {

// The engines every database test runs on, as the rows of a QTest data table:
// "sqlite" and "postgresql".
QStringList databaseEngines();
// Adds the column "engine" (QString) and one row per engine. For tables that
// combine engines with other cases, add the column yourself and name rows
// "<engine>: <case>".
void addEngineRows();

// A fresh, empty database for one test, removed again when the object dies.
// SQLite: a file in a temporary folder. PostgreSQL: CREATE DATABASE with a random
// name on the server named by the PG* variables (make test runs the tests inside
// pg_virtualenv, which sets them); without them the object is invalid and error()
// says so, so the PostgreSQL row fails instead of being skipped.
//
// Declare it before the connections it hands out, so they close first.
class TestDatabase
{
public:
    explicit TestDatabase(const QString &engine);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    bool isValid() const { return m_valid; }
    QString error() const { return m_error; }
    zk::db::Engine engine() const { return m_engine; }
    bool isServer() const { return m_engine == zk::db::Engine::PostgreSQL; }

    // Settings that open this database as the administrator of the test server.
    zk::db::ConnectionSettings settings(const QString &description = QStringLiteral("test")) const;
    // An open connection, or null with error() set.
    std::unique_ptr<zk::db::Connection> connect(const QString &description = QStringLiteral("test"));
    std::unique_ptr<zk::db::Connection> connect(const zk::db::ConnectionSettings &settings);

    // PostgreSQL: a login role that lives as long as this object. The role's name is
    // `base` with a unique ending (roles belong to the whole server, and tests run in
    // parallel); the settings open this database as that role.
    zk::db::ConnectionSettings createLogin(const QString &base, const QString &password,
                                           QString *roleName = nullptr);

    // PostgreSQL: settings that open `database` (empty: this one) on the test server
    // as `login` with its password.
    zk::db::ConnectionSettings passwordLogin(const QString &login, const QString &password,
                                             const QString &database = {}) const;

    QString databaseName() const { return m_name; }

    // PostgreSQL: sets this database up as a site the way zalkor-admin init-server
    // does, with owner and group roles of unique names that live as long as this
    // object. Logins created afterwards are members of the group.
    bool setUpSite();
    const zk::db::SiteRoles &siteRoles() const { return m_site; }

private:
    bool fail(const QString &text);

    zk::db::Engine m_engine = zk::db::Engine::SQLite;
    bool m_valid = false;
    QString m_error;
    QString m_name;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<zk::db::Connection> m_server; // maintenance connection (PostgreSQL)
    zk::db::ConnectionSettings m_serverSettings;
    QStringList m_roles;
    zk::db::SiteRoles m_site;
    bool m_hasSite = false;
};

} // namespace zk::test

// Declares `var`, a TestDatabase for `engine`, and fails the test when it could not
// be created (the PostgreSQL server missing included).
#define ZK_TEST_DATABASE(var, engine)                                                                        \
    zk::test::TestDatabase var(engine);                                                                        \
    QVERIFY2(var.isValid(), qPrintable(var.error()))

// An open connection `var` to `db`.
#define ZK_CONNECT(var, db, ...)                                                                             \
    std::unique_ptr<zk::db::Connection> var = (db).connect(__VA_ARGS__);                                       \
    QVERIFY2(var, qPrintable((db).error()))
