/*
 * Builds the SQL that prepares a PostgreSQL database for the program's users, and runs it. Most
 * functions here only return statement text and leave running it to the caller; setUp() executes
 * the role statements first and then the database statements in one transaction. The roles must
 * exist before the rest, because the later grants and ownership changes name them. Names reach the
 * SQL through ident() or literal(), which do the quoting.
 */
#include "platform/db/Site.h"

#include "platform/db/Connection.h"

namespace zk::db::site {

// Doubles embedded quotes, so a"b becomes "a""b". The quoting also keeps upper case and spaces,
// which PostgreSQL would otherwise fold or reject.
QString ident(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString literal(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

namespace {

// CREATE ROLE has no IF NOT EXISTS, hence the DO block. The name is needed twice: as a string to
// compare with rolname and as an identifier to create. A role that already exists keeps its
// options, so the options apply to a new role only.
QString createRoleUnlessExists(const QString &role, const QString &options)
{
    return QStringLiteral("DO $zk$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = %1) THEN "
                          "CREATE ROLE %2 %3; END IF; END $zk$")
        .arg(literal(role), ident(role), options);
}

} // namespace

QStringList roleStatements(const SiteRoles &roles)
{
    return {
        createRoleUnlessExists(roles.owner, QStringLiteral("NOLOGIN")),
        // Whatever it was before: the owner is trusted only as long as nobody logs in as it.
        QLatin1String("ALTER ROLE ") + ident(roles.owner) + QLatin1String(" NOLOGIN"),
        createRoleUnlessExists(roles.group, QStringLiteral("NOLOGIN")),
    };
}

// PostgreSQL refuses CREATE DATABASE inside a transaction block, so this stands apart from
// databaseStatements(). The owner role must already exist. template0 allows an encoding that
// differs from template1's.
QString createDatabaseStatement(const QString &database, const SiteRoles &roles)
{
    return QLatin1String("CREATE DATABASE ") + ident(database) + QLatin1String(" OWNER ") + ident(roles.owner)
         + QLatin1String(" ENCODING 'UTF8' TEMPLATE template0");
}

// Takes the write rights on public tables whose name ends in "audit log", in any letter case, from
// everyone but the table's owner. Grantee 0 in the access list stands for PUBLIC, which has no
// role name and so gets its own REVOKE before the inner loop.
QString readOnlyAuditStatement()
{
    return QStringLiteral(
        "DO $zk$\n"
        "DECLARE t regclass; g oid;\n"
        "BEGIN\n"
        "  FOR t IN SELECT c.oid::regclass FROM pg_catalog.pg_class c"
        " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
        " WHERE n.nspname = 'public' AND c.relkind IN ('r', 'p') AND c.relname ILIKE '%audit log' LOOP\n"
        "    EXECUTE pg_catalog.format('REVOKE INSERT, UPDATE, DELETE, TRUNCATE ON %s FROM PUBLIC', t);\n"
        "    FOR g IN SELECT DISTINCT a.grantee FROM pg_catalog.pg_class c, pg_catalog.aclexplode(c.relacl) a"
        " WHERE c.oid = t AND a.grantee <> 0 AND a.grantee <> c.relowner LOOP\n"
        "      EXECUTE pg_catalog.format('REVOKE INSERT, UPDATE, DELETE, TRUNCATE ON %s FROM %I', t,"
        " pg_catalog.pg_get_userbyid(g));\n"
        "    END LOOP;\n"
        "  END LOOP;\n"
        "END\n"
        "$zk$");
}

QStringList databaseStatements(const QString &database, const SiteRoles &roles, bool withRelay)
{
    const QString owner = ident(roles.owner);
    const QString group = ident(roles.group);
    const QString tableRights = QStringLiteral("SELECT, INSERT, UPDATE, DELETE");
    const QString sequenceRights = QStringLiteral("USAGE, SELECT");
    QStringList s = {
        // Only the administrator makes schemas.
        QLatin1String("REVOKE CREATE ON DATABASE ") + ident(database) + QLatin1String(" FROM PUBLIC"),
        QLatin1String("GRANT CONNECT, TEMPORARY ON DATABASE ") + ident(database) + QLatin1String(" TO ") + group,
        // No CREATE in public: a function a user put there could be picked up by
        // everybody's statements through the search path.
        QLatin1String("REVOKE CREATE ON SCHEMA public FROM PUBLIC"),
        QLatin1String("REVOKE CREATE ON SCHEMA public FROM ") + group,
        QLatin1String("GRANT USAGE ON SCHEMA public TO ") + group,
        // The data tables may be made as the owner (zalkor-demo --owner).
        QLatin1String("GRANT USAGE, CREATE ON SCHEMA public TO ") + owner,
        QLatin1String("CREATE SCHEMA IF NOT EXISTS zkuser AUTHORIZATION ") + owner,
        // One that a user made earlier would let that user drop others' tables.
        QLatin1String("ALTER SCHEMA zkuser OWNER TO ") + owner,
        QLatin1String("GRANT USAGE, CREATE ON SCHEMA zkuser TO ") + group,
        QLatin1String("GRANT ") + tableRights + QLatin1String(" ON ALL TABLES IN SCHEMA public TO ") + group,
        QLatin1String("GRANT ") + sequenceRights + QLatin1String(" ON ALL SEQUENCES IN SCHEMA public TO ") + group,
    };
    // Tables made later by the owner or by the administrator running this.
    for (const QString &forRole : {QLatin1String(" FOR ROLE ") + owner, QString()}) {
        s << QLatin1String("ALTER DEFAULT PRIVILEGES") + forRole + QLatin1String(" IN SCHEMA public GRANT ") + tableRights
                 + QLatin1String(" ON TABLES TO ") + group
          << QLatin1String("ALTER DEFAULT PRIVILEGES") + forRole + QLatin1String(" IN SCHEMA public GRANT ")
                 + sequenceRights + QLatin1String(" ON SEQUENCES TO ") + group;
    }
    // Must follow the grant on all tables above, which gives the group write rights on the audit
    // tables too; in the other order they would stay writable.
    s << readOnlyAuditStatement();
    if (withRelay) {
        // No IF NOT EXISTS: the statement fails when the schema is there, so withRelay must be
        // false then.
        s << QLatin1String("CREATE SCHEMA zkrelay AUTHORIZATION ") + owner
          << QLatin1String("SET LOCAL ROLE ") + owner;
        s << Relay::schemaStatements(roles);
        s << QStringLiteral("RESET ROLE");
    }
    return s;
}

// The login gets no rights of its own here; they come through membership in the group.
QStringList addUserStatements(const QString &login, const SiteRoles &roles)
{
    return {
        createRoleUnlessExists(login, QStringLiteral("LOGIN")),
        QLatin1String("GRANT ") + ident(roles.group) + QLatin1String(" TO ") + ident(login),
    };
}

bool setUp(Connection &admin, const SiteRoles &roles, QString *error)
{
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    for (const QString &sql : roleStatements(roles)) {
        if (!admin.exec(sql).ok)
            return fail(admin.lastError().text);
    }
    // Column 0 names the database for the grants; column 1 tells whether zkrelay exists, in which
    // case its statements are left out and a second run does not fail on them.
    const Result current = admin.exec(QStringLiteral(
        "SELECT pg_catalog.current_database()::text,"
        " EXISTS (SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = 'zkrelay')"));
    if (!current.ok)
        return fail(admin.lastError().text);
    // SET LOCAL ROLE works only inside a transaction; without one the relay's objects would belong
    // to the administrator instead of the owner role.
    Transaction tx(admin);
    if (!tx.isActive())
        return fail(admin.lastError().text);
    for (const QString &sql : databaseStatements(current.value(0, 0).toString(), roles, !current.value(0, 1).toBool())) {
        if (!admin.exec(sql).ok)
            return fail(admin.lastError().text);
    }
    if (!tx.commit())
        return fail(admin.lastError().text);
    return true;
}

} // namespace zk::db::site
