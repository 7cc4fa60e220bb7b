#pragma once
#include "platform/db/Relay.h"

#include <QString>
#include <QStringList>

namespace zk::db {

class Connection;

// What a PostgreSQL server needs before the program's users can work on it, as the
// statements the server's administrator runs (zalkor-admin; the tests run the same
// ones). A site is one database with:
// - the NOLOGIN role roles.owner, which owns the database, the schemas zkuser and
//   zkrelay and the relay's objects, so no user can replace or bypass them;
// - the group role roles.group; every login of the program is a member;
// - rights of the group: reading and writing the data tables of schema public and
//   using their sequences (also for tables made later by the owner or by the
//   administrator), creating tables only in zkuser (each user's own tables: the
//   user database and the order table; zkuser is on no search path, so nothing
//   made there is picked up by others' statements), only reading audit tables;
// - the relay schema (Relay::schemaStatements).
namespace site {

// "name" with inner quotes doubled.
QString ident(const QString &name);
// 'text' with inner quotes doubled (standard-conforming strings).
QString literal(const QString &text);

// Creates the owner (NOLOGIN) and group roles unless they exist. Roles belong to the
// whole server; these run in any database.
QStringList roleStatements(const SiteRoles &roles);
// CREATE DATABASE, owned by the owner role. It cannot run inside a transaction.
QString createDatabaseStatement(const QString &database, const SiteRoles &roles);
// The rights, schemas and default privileges of the site, to run in `database` in
// one transaction by a superuser. withRelay: the schema zkrelay is missing and is
// made (its objects are made as the owner).
QStringList databaseStatements(const QString &database, const SiteRoles &roles, bool withRelay);
// Takes every right to write from the audit tables ("<Table>:Audit Log") of schema
// public except their owner's: their rows are written only by the audit triggers,
// which run as the owner.
QString readOnlyAuditStatement();
// Creates `login` as a login role unless it exists and makes it a member of the group.
QStringList addUserStatements(const QString &login, const SiteRoles &roles);

// Runs roleStatements and databaseStatements on `admin`, a superuser's connection to
// the site's (existing) database. False with the reason in *error.
bool setUp(Connection &admin, const SiteRoles &roles, QString *error = nullptr);

} // namespace site
} // namespace zk::db
