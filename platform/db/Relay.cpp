/*
 * Passes messages between the sessions of a PostgreSQL server through two tables: one row per
 * registered session, one per message not yet fetched. schemaStatements() supplies the tables,
 * triggers, functions and policies, and checkSchema() must find them in order before start()
 * listens and registers. An inserted message makes a trigger notify the channel with an empty
 * payload; onNotification() then lets fetchMessages() delete the rows addressed to this session
 * and emit them as signals. Sending, listing and receiving work only while m_active is set,
 * between a successful start() and stop().
 */
#include "platform/db/Relay.h"

#include "platform/db/Connection.h"

namespace zk::db {

namespace {

// The notify function in schemaStatements() spells this channel name out as a literal; if the two
// differ, messages are stored but nobody is woken.
const QString kChannel = QStringLiteral("zk_relay");
// Written with the schema because the trigger and SECURITY DEFINER functions run with search_path
// set to pg_catalog and pg_temp, where a bare table name would not be found. checkSchema() holds
// the bare names in its own query, so a rename has to be made there too.
const QString kClient = QStringLiteral("zkrelay.zk_relay_client");
const QString kMessage = QStringLiteral("zkrelay.zk_relay_message");
const QString kNotStarted = QStringLiteral("Der Nachrichtendienst ist nicht gestartet.");
const QString kGone = QStringLiteral("Der Empfänger ist nicht mehr angemeldet.");

// Whether the client row `row` belongs to a session that still runs. Only pid and
// login of other sessions are visible to an ordinary login; a pid taken over by
// another login counts as gone.
QString alive(const QString &row)
{
    // arg() replaces both places of %1: alive("c") compares a.pid with c.pid and a.usename with
    // c.login. The argument must therefore be the alias or table name by which the surrounding
    // statement knows the client row.
    return QStringLiteral("EXISTS (SELECT 1 FROM pg_catalog.pg_stat_activity a WHERE a.pid = %1.pid AND a.usename = %1.login)")
        .arg(row);
}
// The client rows of this very session.
const QString kOwnSession = QStringLiteral("c.pid = pg_catalog.pg_backend_pid() AND c.login = session_user");

// Quotes a name as an SQL identifier, doubling quotes inside it: a"b becomes "a""b". Case is kept,
// since PostgreSQL folds only unquoted names.
QString ident(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

} // namespace

// The pieces depend on each other. zk_relay_register() inserts pid 0, which the stamp trigger
// replaces with the real backend pid before the INSERT policy compares it; without the trigger the
// policy would refuse the row. The DELETE policy on clients repeats the conditions of sweep,
// register and unregister. As row security is forced, a row that the policy does not cover is
// skipped without an error, so a changed condition must be changed in both places.
QStringList Relay::schemaStatements(const SiteRoles &roles)
{
    // The one role that receives rights here. EXECUTE is first revoked from PUBLIC because
    // PostgreSQL grants it to PUBLIC on every new function.
    const QString group = ident(roles.group);
    // A scalar subquery, assigned to sender_client in the message trigger and used with IN by the
    // policies. The UNIQUE pid keeps it to one row at most; with no row it gives NULL, which the
    // trigger turns into the "not registered" exception. It tests session_user, not current_user,
    // because inside a SECURITY DEFINER function current_user is the owner while session_user is
    // still the login.
    const QString own = QLatin1String("(SELECT c.client_id FROM ") + kClient + QLatin1String(" c WHERE ") + kOwnSession
                      + QLatin1Char(')');
    // To be run in this order: triggers, policies and grants name objects created above them, and
    // the bodies of LANGUAGE sql functions are checked at creation, so their tables must exist.
    // The schema zkrelay itself must already be there. The CREATE statements have no IF NOT EXISTS
    // or OR REPLACE, so a second run over existing objects fails.
    return {
        QLatin1String("CREATE TABLE ") + kClient + QLatin1String(" ("
            "client_id uuid PRIMARY KEY, "
            "pid integer NOT NULL UNIQUE, "
            "login name NOT NULL, "
            "description text NOT NULL DEFAULT '', "
            "connected_at timestamptz NOT NULL DEFAULT pg_catalog.now())"),
        QLatin1String("CREATE TABLE ") + kMessage + QLatin1String(" ("
            "id bigserial PRIMARY KEY, "
            "sender name NOT NULL, "
            "sender_client uuid NOT NULL, "
            "target_client uuid NOT NULL REFERENCES ") + kClient + QLatin1String(" (client_id) ON DELETE CASCADE, "
            "kind smallint NOT NULL CHECK (kind BETWEEN 0 AND 255), "
            "body text NOT NULL DEFAULT '', "
            "sent timestamptz NOT NULL DEFAULT pg_catalog.now())"),
        QLatin1String("CREATE INDEX zk_relay_message_target ON ") + kMessage + QLatin1String(" (target_client)"),

        // The server, not the client, says which id, session and login a client row
        // has; a row is never changed. search_path is fixed so a temporary table
        // cannot stand in.
        QLatin1String("CREATE FUNCTION zkrelay.zk_relay_client_stamp() RETURNS trigger"
            " LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $zk$\n"
            "BEGIN\n"
            "  IF TG_OP = 'UPDATE' THEN\n"
            "    RAISE EXCEPTION 'relay clients cannot be changed';\n"
            "  END IF;\n"
            "  NEW.client_id := gen_random_uuid(); NEW.pid := pg_backend_pid();\n"
            "  NEW.login := session_user; NEW.connected_at := now();\n"
            "  RETURN NEW;\n"
            "END\n$zk$"),
        QLatin1String("CREATE TRIGGER zk_relay_client_stamp BEFORE INSERT OR UPDATE ON ") + kClient
            + QLatin1String(" FOR EACH ROW EXECUTE FUNCTION zkrelay.zk_relay_client_stamp()"),
        QLatin1String("CREATE FUNCTION zkrelay.zk_relay_message_stamp() RETURNS trigger"
            " LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $zk$\n"
            "BEGIN\n"
            "  IF TG_OP = 'UPDATE' THEN\n"
            "    RAISE EXCEPTION 'relay messages cannot be changed';\n"
            "  END IF;\n"
            "  NEW.sender := session_user;\n"
            "  NEW.sender_client := ") + own + QLatin1String(";\n"
            "  IF NEW.sender_client IS NULL THEN\n"
            "    RAISE EXCEPTION 'this session is not registered with the relay';\n"
            "  END IF;\n"
            "  NEW.sent := now();\n"
            "  RETURN NEW;\n"
            "END\n$zk$"),
        QLatin1String("CREATE TRIGGER zk_relay_message_stamp BEFORE INSERT OR UPDATE ON ") + kMessage
            + QLatin1String(" FOR EACH ROW EXECUTE FUNCTION zkrelay.zk_relay_message_stamp()"),
        // Any login may listen on the channel: it learns only that something came.
        QLatin1String("CREATE FUNCTION zkrelay.zk_relay_message_notify() RETURNS trigger"
            " LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $zk$\n"
            "BEGIN\n"
            "  PERFORM pg_notify('zk_relay', '');\n"
            "  RETURN NULL;\n"
            "END\n$zk$"),
        QLatin1String("CREATE TRIGGER zk_relay_message_notify AFTER INSERT ON ") + kMessage
            + QLatin1String(" FOR EACH ROW EXECUTE FUNCTION zkrelay.zk_relay_message_notify()"),

        // Users get no right to write client rows: these functions, running as the
        // owner under the policies below, are the only way in and out.
        QLatin1String("CREATE FUNCTION zkrelay.zk_relay_sweep() RETURNS integer"
            " LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $zk$\n"
            "WITH gone AS (DELETE FROM ") + kClient + QLatin1String(" c WHERE NOT ") + alive(QStringLiteral("c"))
            + QLatin1String(" RETURNING 1) SELECT count(*)::integer FROM gone\n$zk$"),
        QLatin1String("CREATE FUNCTION zkrelay.zk_relay_register(description text) RETURNS uuid"
            " LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $zk$\n"
            "DECLARE id uuid;\n"
            "BEGIN\n"
            "  DELETE FROM ") + kClient + QLatin1String(" c WHERE c.pid = pg_backend_pid() OR NOT ") + alive(QStringLiteral("c")) + QLatin1String(";\n"
            "  INSERT INTO ") + kClient + QLatin1String(" (client_id, pid, login, description)"
            " VALUES (gen_random_uuid(), 0, session_user, coalesce(description, ''))"
            " RETURNING client_id INTO id;\n"
            "  RETURN id;\n"
            "END\n$zk$"),
        QLatin1String("CREATE FUNCTION zkrelay.zk_relay_unregister() RETURNS integer"
            " LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $zk$\n"
            "WITH gone AS (DELETE FROM ") + kClient + QLatin1String(" c WHERE ") + kOwnSession
            + QLatin1String(" RETURNING 1) SELECT count(*)::integer FROM gone\n$zk$"),

        // Forced, so the policies bind the owner's functions too.
        QLatin1String("ALTER TABLE ") + kClient + QLatin1String(" ENABLE ROW LEVEL SECURITY"),
        QLatin1String("ALTER TABLE ") + kClient + QLatin1String(" FORCE ROW LEVEL SECURITY"),
        QLatin1String("CREATE POLICY zk_relay_client_read ON ") + kClient + QLatin1String(" FOR SELECT USING (true)"),
        QLatin1String("CREATE POLICY zk_relay_client_add ON ") + kClient
            + QLatin1String(" FOR INSERT WITH CHECK (pid = pg_catalog.pg_backend_pid() AND login = session_user)"),
        QLatin1String("CREATE POLICY zk_relay_client_remove ON ") + kClient
            + QLatin1String(" FOR DELETE USING (pid = pg_catalog.pg_backend_pid() OR NOT ")
            + alive(QStringLiteral("zk_relay_client")) + QLatin1Char(')'),
        // A message is readable only by the session it is addressed to.
        QLatin1String("ALTER TABLE ") + kMessage + QLatin1String(" ENABLE ROW LEVEL SECURITY"),
        QLatin1String("ALTER TABLE ") + kMessage + QLatin1String(" FORCE ROW LEVEL SECURITY"),
        QLatin1String("CREATE POLICY zk_relay_message_send ON ") + kMessage
            + QLatin1String(" FOR INSERT WITH CHECK (sender = session_user)"),
        QLatin1String("CREATE POLICY zk_relay_message_read ON ") + kMessage
            + QLatin1String(" FOR SELECT USING (target_client IN ") + own + QLatin1Char(')'),
        QLatin1String("CREATE POLICY zk_relay_message_take ON ") + kMessage
            + QLatin1String(" FOR DELETE USING (target_client IN ") + own + QLatin1Char(')'),

        QLatin1String("GRANT USAGE ON SCHEMA zkrelay TO ") + group,
        QLatin1String("GRANT SELECT ON ") + kClient + QLatin1String(" TO ") + group,
        QLatin1String("GRANT SELECT, INSERT, DELETE ON ") + kMessage + QLatin1String(" TO ") + group,
        QLatin1String("GRANT USAGE ON SEQUENCE zkrelay.zk_relay_message_id_seq TO ") + group,
        QLatin1String("REVOKE ALL ON FUNCTION zkrelay.zk_relay_sweep(), zkrelay.zk_relay_register(text),"
                      " zkrelay.zk_relay_unregister() FROM PUBLIC"),
        QLatin1String("GRANT EXECUTE ON FUNCTION zkrelay.zk_relay_sweep(), zkrelay.zk_relay_register(text),"
                      " zkrelay.zk_relay_unregister() TO ") + group,
    };
}

// Reads one catalog row per relay table and stops at the first deviation, leaving its German
// reason in `error`, which may be null. It changes nothing on the server. The expected names and
// counts mirror schemaStatements(): a trigger or login function added there must be added here as
// well.
bool Relay::checkSchema(Connection &connection, QString *error)
{
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QString refused = QStringLiteral(
        "Die Nachrichtentabellen im Schema zkrelay sind nicht wie erwartet eingerichtet (%1). Der Nachrichtendienst "
        "bleibt aus; der Administrator des Servers richtet ihn mit \"zalkor-admin init-server\" ein.");
    // The catalogs, not to_regclass: they are readable without any right on the schema.
    const Result tables = connection.exec(QStringLiteral(
        "SELECT c.relname::text, o.rolname::text, o.rolcanlogin,"
        " EXISTS (SELECT 1 FROM pg_catalog.pg_auth_members m WHERE m.roleid = c.relowner),"
        " n.nspowner = c.relowner, c.relrowsecurity, c.relforcerowsecurity,"
        " (SELECT count(*) FROM pg_catalog.pg_trigger t JOIN pg_catalog.pg_proc p ON p.oid = t.tgfoid"
        "  WHERE t.tgrelid = c.oid AND t.tgenabled IN ('O', 'A') AND p.proowner = c.relowner"
        "  AND p.pronamespace = n.oid AND t.tgname::text = ANY (string_to_array(?, ',')))::integer,"
        " (SELECT count(*) FROM pg_catalog.pg_proc p WHERE p.pronamespace = n.oid AND p.proowner = c.relowner"
        "  AND p.prosecdef AND p.proname::text IN ('zk_relay_sweep', 'zk_relay_register', 'zk_relay_unregister'))::integer"
        " FROM pg_catalog.pg_namespace n"
        " LEFT JOIN pg_catalog.pg_class c ON c.relnamespace = n.oid AND c.relkind = 'r'"
        "  AND c.relname IN ('zk_relay_client', 'zk_relay_message')"
        " LEFT JOIN pg_catalog.pg_roles o ON o.oid = c.relowner"
        " WHERE n.nspname = 'zkrelay' ORDER BY 1"),
        {QStringLiteral("zk_relay_client_stamp,zk_relay_message_stamp,zk_relay_message_notify")});
    if (!tables.ok)
        return fail(tables.error.text);
    // No row at all means that the schema is missing. A schema without the tables still gives one
    // row, with a NULL table name, because the tables are LEFT JOINed.
    if (tables.rows.isEmpty())
        return fail(QStringLiteral("Der Nachrichtendienst ist auf diesem Server nicht eingerichtet: das Schema zkrelay "
                                   "fehlt. Der Administrator des Servers richtet ihn mit \"zalkor-admin init-server\" ein."));
    QString owner;
    QStringList found;
    for (const QVariantList &row : tables.rows) {
        const QString table = row.at(0).toString();
        // The NULL row of an empty schema; it is skipped here and ends in the "Tabellen fehlen"
        // refusal below.
        if (table.isEmpty())
            continue;
        found << table;
        const QString rowOwner = row.at(1).toString();
        // An owner can switch off triggers and row security on its tables, so the owner must be a
        // role that nobody can log in as and, by the next test, one without members who could act
        // with its rights.
        if (row.at(2).toBool())
            return fail(refused.arg(QStringLiteral("%1 gehört der Anmeldung %2").arg(table, rowOwner)));
        if (row.at(3).toBool())
            return fail(refused.arg(QStringLiteral("%1 gehört der Rolle %2, die Mitglieder hat").arg(table, rowOwner)));
        // `owner` is empty only for the first table; the second must then belong to the same role.
        if (!owner.isEmpty() && owner != rowOwner)
            return fail(refused.arg(QStringLiteral("die Tabellen gehören verschiedenen Rollen")));
        owner = rowOwner;
        if (!row.at(4).toBool())
            return fail(refused.arg(QStringLiteral("das Schema gehört nicht dem Eigentümer der Tabellen")));
        // Both flags are needed: ENABLE alone leaves the table's owner exempt from the policies,
        // and the SECURITY DEFINER functions run as that owner.
        if (!row.at(5).toBool() || !row.at(6).toBool())
            return fail(refused.arg(QStringLiteral("%1 erzwingt keine Zeilensicherheit").arg(table)));
        // The client table has only its stamp trigger, the message table has stamp and notify. The
        // query counts a trigger only when it is enabled and its function lies in zkrelay and
        // belongs to the table's owner, so a disabled notify trigger gives 1 instead of 2.
        const int triggers = table == QLatin1String("zk_relay_client") ? 1 : 2;
        if (row.at(7).toInt() != triggers)
            return fail(refused.arg(QStringLiteral("Trigger von %1 fehlen oder sind abgeschaltet").arg(table)));
        if (row.at(8).toInt() != 3)
            return fail(refused.arg(QStringLiteral("Anmeldefunktionen fehlen")));
    }
    if (found.size() != 2)
        return fail(refused.arg(QStringLiteral("Tabellen fehlen")));
    return true;
}

// Works on a connection of its own, obtained from reopen(), which start() opens and stop() closes.
Relay::Relay(const Connection &connection, QObject *parent) : QObject(parent), m_connection(connection.reopen())
{
}

Relay::~Relay()
{
    stop();
}

QString Relay::login() const
{
    return m_connection ? m_connection->login() : QString();
}

// Keeps the text as last error and returns false, so that a bool method can end with "return
// failed(...)". Of the methods here only start() clears the text; after a later success it may
// still hold an older failure.
bool Relay::failed(const QString &text)
{
    m_lastError = text;
    return false;
}

// May be called again while running: stop() first gives up the old registration, and the new one
// gets a new client id. Until m_active is set at the end stop() does nothing, so each failure
// after open() has to close the connection itself.
bool Relay::start(const QString &description)
{
    stop();
    m_lastError.clear();
    if (!m_connection->isServer())
        return failed(QStringLiteral("Im lokalen Modus gibt es keine Nachrichten zwischen Benutzern."));
    if (!m_connection->open())
        return failed(m_connection->lastError().text);
    QString error;
    if (!checkSchema(*m_connection, &error)) {
        m_connection->close();
        return failed(error);
    }

    // Listen before registering, so nothing sent to the new client is missed.
    if (!m_connection->listen(kChannel, [this](const QString &, const QString &payload) { onNotification(payload); })) {
        m_connection->close();
        return failed(QStringLiteral("Die Nachrichten des Servers können nicht empfangen werden."));
    }
    const Result r = m_connection->exec(QStringLiteral("SELECT zkrelay.zk_relay_register(?)::text"), {description});
    // A failed call and an unreadable id both end as a null QUuid, so one test covers them; r.ok
    // then decides whether there is a server message to append.
    const QUuid id = r.ok ? QUuid::fromString(r.value().toString()) : QUuid();
    if (id.isNull()) {
        const QString text = r.ok ? QStringLiteral("Die Anmeldung beim Nachrichtendienst ist fehlgeschlagen.")
                                  : QStringLiteral("Die Anmeldung beim Nachrichtendienst ist fehlgeschlagen: ")
                                        + r.error.text;
        m_connection->close();
        return failed(text);
    }
    m_clientId = id;
    m_active = true;
    return true;
}

// Deleting the client row also deletes the messages still waiting for it, through ON DELETE
// CASCADE.
void Relay::stop()
{
    if (!m_active)
        return;
    // Cleared before the statements below, so that a notification arriving while they run is
    // ignored.
    m_active = false;
    // On a lost connection the row cannot be removed from here. It stays until another session's
    // sweep or registration finds its backend gone.
    if (m_connection->isOpen()) {
        m_connection->unlisten(kChannel);
        m_connection->exec(QStringLiteral("SELECT zkrelay.zk_relay_unregister()"));
    }
    m_connection->close();
    m_clientId = QUuid();
}

// Lists this session too, oldest connection first, with the id settling equal times. An empty list
// means not started or a failed query; only the latter sets the last error.
QList<RelayClient> Relay::clients()
{
    QList<RelayClient> list;
    if (!m_active)
        return list;
    // Removes the rows of ended sessions first, because the SELECT below does not test for them.
    // The result is not looked at: if the sweep fails, the list is still read.
    m_connection->exec(QStringLiteral("SELECT zkrelay.zk_relay_sweep()"));
    const Result r = m_connection->exec(QLatin1String("SELECT client_id::text, login::text, description, connected_at FROM ")
                                        + kClient + QLatin1String(" ORDER BY connected_at, client_id"));
    if (!r.ok) {
        failed(r.error.text);
        return list;
    }
    for (const QVariantList &row : r.rows)
        list << RelayClient{QUuid::fromString(row.at(0).toString()), row.at(1).toString(), row.at(2).toString(),
                            row.at(3).toDateTime()};
    return list;
}

// The message is inserted by selecting the target's client row, so an unknown or ended target
// inserts nothing and is reported as gone instead of raising an error.
bool Relay::send(const QUuid &target, quint8 kind, const QString &text)
{
    if (!m_active)
        return failed(kNotStarted);
    const Result r = m_connection->exec(
        QLatin1String("INSERT INTO ") + kMessage + QLatin1String(" (target_client, kind, body)"
            " SELECT c.client_id, ?::smallint, ?::text FROM ") + kClient + QLatin1String(" c WHERE c.client_id = ?::uuid AND ")
            + alive(QStringLiteral("c")),
        {int(kind), text, target.toString(QUuid::WithoutBraces)});
    if (!r.ok) {
        if (r.error.nativeCode == QLatin1String("23503")) // the target's row went meanwhile
            return failed(kGone);
        return failed(r.error.text);
    }
    if (r.rowsAffected < 1)
        return failed(kGone);
    return true;
}

// Returns the number of sessions addressed, 0 when no other is registered, and -1 on failure.
// PostgreSQL merges equal notifications of one transaction, so a statement that inserts five
// messages wakes each listener once.
int Relay::sendToAll(quint8 kind, const QString &text)
{
    if (!m_active) {
        failed(kNotStarted);
        return -1;
    }
    const Result r = m_connection->exec(
        QLatin1String("INSERT INTO ") + kMessage + QLatin1String(" (target_client, kind, body)"
            " SELECT c.client_id, ?::smallint, ?::text FROM ") + kClient + QLatin1String(" c WHERE NOT (")
            + kOwnSession + QLatin1String(") AND ") + alive(QStringLiteral("c")),
        {int(kind), text});
    if (!r.ok) {
        failed(r.error.text);
        return -1;
    }
    return r.rowsAffected;
}

void Relay::onNotification(const QString &payload)
{
    Q_UNUSED(payload) // a wake-up only: what arrived is read from the rows this session may see
    if (!m_active)
        return;
    fetchMessages();
}

// Every listening session is woken by each message, so finding no rows here is normal. Deleting
// and reading in one statement hands out a message once; the outer SELECT is needed because DELETE
// ... RETURNING promises no order, while the ids give the order of sending.
void Relay::fetchMessages()
{
    const Result r = m_connection->exec(
        QLatin1String("WITH taken AS (DELETE FROM ") + kMessage + QLatin1String(
            " WHERE target_client = ?::uuid RETURNING id, sender::text, sender_client::text, kind, body)"
            " SELECT sender_client, sender, kind, body FROM taken ORDER BY id"),
        {m_clientId.toString(QUuid::WithoutBraces)});
    if (!r.ok) {
        failed(r.error.text);
        return;
    }
    for (const QVariantList &row : r.rows) {
        // A receiver of the signal may call stop(); the rest of the batch is then dropped, as its
        // rows are already deleted from the table.
        if (!m_active)
            break;
        emit messageReceived(QUuid::fromString(row.at(0).toString()), row.at(1).toString(),
                             quint8(row.at(2).toInt()), row.at(3).toString());
    }
}

} // namespace zk::db
