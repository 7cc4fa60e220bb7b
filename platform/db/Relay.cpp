#include "platform/db/Relay.h"

#include "platform/db/Connection.h"

namespace zk::db {

namespace {

const QString kChannel = QStringLiteral("zk_relay");
// Key of the transaction lock under which the relay tables are created.
constexpr qint64 kSchemaLockKey = 0x5A4B52454C4159; // "ZKRELAY"

QStringList schemaStatements(const QString &s)
{
    const QString client = s + QLatin1String(".zk_relay_client");
    const QString message = s + QLatin1String(".zk_relay_message");
    const QString alive = QStringLiteral("EXISTS (SELECT 1 FROM pg_catalog.pg_stat_activity a WHERE a.pid = %1.pid)");
    return {
        QLatin1String("CREATE TABLE ") + client + QLatin1String(" ("
            "client_id uuid PRIMARY KEY, "
            "pid integer NOT NULL UNIQUE, "
            "login name NOT NULL, "
            "description text NOT NULL DEFAULT '', "
            "connected_at timestamptz NOT NULL DEFAULT pg_catalog.now())"),
        QLatin1String("CREATE TABLE ") + message + QLatin1String(" ("
            "id bigserial PRIMARY KEY, "
            "sender name NOT NULL, "
            "sender_client uuid NOT NULL, "
            "target_client uuid NOT NULL REFERENCES ") + client + QLatin1String(" (client_id) ON DELETE CASCADE, "
            "kind smallint NOT NULL CHECK (kind BETWEEN 0 AND 255), "
            "body text NOT NULL DEFAULT '', "
            "sent timestamptz NOT NULL DEFAULT pg_catalog.now())"),
        QLatin1String("CREATE INDEX zk_relay_message_target ON ") + message + QLatin1String(" (target_client)"),

        // The server, not the client, says which connection and which login a row
        // belongs to. search_path is fixed so a temporary table cannot stand in.
        QLatin1String("CREATE FUNCTION ") + s + QLatin1String(".zk_relay_client_stamp() RETURNS trigger"
            " LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $zk$\n"
            "BEGIN\n"
            "  IF TG_OP = 'UPDATE' THEN\n"
            "    NEW.client_id := OLD.client_id; NEW.pid := OLD.pid;\n"
            "    NEW.login := OLD.login; NEW.connected_at := OLD.connected_at;\n"
            "  ELSE\n"
            "    NEW.pid := pg_backend_pid(); NEW.login := session_user; NEW.connected_at := now();\n"
            "  END IF;\n"
            "  RETURN NEW;\n"
            "END\n$zk$"),
        QLatin1String("CREATE TRIGGER zk_relay_client_stamp BEFORE INSERT OR UPDATE ON ") + client
            + QLatin1String(" FOR EACH ROW EXECUTE FUNCTION ") + s + QLatin1String(".zk_relay_client_stamp()"),
        QLatin1String("CREATE FUNCTION ") + s + QLatin1String(".zk_relay_message_stamp() RETURNS trigger"
            " LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $zk$\n"
            "BEGIN\n"
            "  IF TG_OP = 'UPDATE' THEN\n"
            "    RAISE EXCEPTION 'relay messages cannot be changed';\n"
            "  END IF;\n"
            "  NEW.sender := session_user;\n"
            "  NEW.sender_client := (SELECT c.client_id FROM ") + client + QLatin1String(" c WHERE c.pid = pg_backend_pid());\n"
            "  IF NEW.sender_client IS NULL THEN\n"
            "    RAISE EXCEPTION 'this session is not registered with the relay';\n"
            "  END IF;\n"
            "  NEW.sent := now();\n"
            "  RETURN NEW;\n"
            "END\n$zk$"),
        QLatin1String("CREATE TRIGGER zk_relay_message_stamp BEFORE INSERT OR UPDATE ON ") + message
            + QLatin1String(" FOR EACH ROW EXECUTE FUNCTION ") + s + QLatin1String(".zk_relay_message_stamp()"),
        QLatin1String("CREATE FUNCTION ") + s + QLatin1String(".zk_relay_message_notify() RETURNS trigger"
            " LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $zk$\n"
            "BEGIN\n"
            "  PERFORM pg_notify('zk_relay', NEW.id::text || ' ' || NEW.target_client::text);\n"
            "  RETURN NULL;\n"
            "END\n$zk$"),
        QLatin1String("CREATE TRIGGER zk_relay_message_notify AFTER INSERT ON ") + message
            + QLatin1String(" FOR EACH ROW EXECUTE FUNCTION ") + s + QLatin1String(".zk_relay_message_notify()"),

        // A client may change only its own row and remove only its own or dead ones.
        QLatin1String("ALTER TABLE ") + client + QLatin1String(" ENABLE ROW LEVEL SECURITY"),
        QLatin1String("CREATE POLICY zk_relay_client_read ON ") + client + QLatin1String(" FOR SELECT USING (true)"),
        QLatin1String("CREATE POLICY zk_relay_client_add ON ") + client + QLatin1String(" FOR INSERT WITH CHECK (true)"),
        QLatin1String("CREATE POLICY zk_relay_client_change ON ") + client
            + QLatin1String(" FOR UPDATE USING (pid = pg_catalog.pg_backend_pid())"),
        QLatin1String("CREATE POLICY zk_relay_client_remove ON ") + client
            + QLatin1String(" FOR DELETE USING (pid = pg_catalog.pg_backend_pid() OR NOT ")
            + alive.arg(QLatin1String("zk_relay_client")) + QLatin1Char(')'),
        // A message is readable only by the login it is addressed to.
        QLatin1String("ALTER TABLE ") + message + QLatin1String(" ENABLE ROW LEVEL SECURITY"),
        QLatin1String("CREATE POLICY zk_relay_message_send ON ") + message + QLatin1String(" FOR INSERT WITH CHECK (true)"),
        QLatin1String("CREATE POLICY zk_relay_message_read ON ") + message + QLatin1String(" FOR SELECT USING (target_client IN "
            "(SELECT c.client_id FROM ") + client + QLatin1String(" c WHERE c.login = session_user))"),
        QLatin1String("CREATE POLICY zk_relay_message_take ON ") + message + QLatin1String(" FOR DELETE USING (target_client IN "
            "(SELECT c.client_id FROM ") + client + QLatin1String(" c WHERE c.login = session_user))"),
        QLatin1String("GRANT SELECT, INSERT, UPDATE, DELETE ON ") + client + QLatin1String(" TO PUBLIC"),
        QLatin1String("GRANT SELECT, INSERT, DELETE ON ") + message + QLatin1String(" TO PUBLIC"),
        QLatin1String("GRANT USAGE ON SEQUENCE ") + s + QLatin1String(".zk_relay_message_id_seq TO PUBLIC"),
    };
}

QString currentSchema(Connection &c)
{
    const Result r = c.exec(QStringLiteral("SELECT pg_catalog.current_schema()::text"));
    return r.ok ? r.value().toString() : QString();
}

} // namespace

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

bool Relay::failed(const QString &text)
{
    m_lastError = text;
    return false;
}

bool Relay::createSchema(Connection &connection, QString *error)
{
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (!connection.isServer())
        return fail(QStringLiteral("Im lokalen Modus gibt es keine Nachrichten zwischen Benutzern."));
    const QString schema = currentSchema(connection);
    if (schema.isEmpty())
        return fail(QStringLiteral("Die Datenbank hat kein Schema für die Nachrichtentabellen."));
    const QString s = connection.dialect().quoteName(schema);

    Transaction tx(connection);
    if (!tx.isActive())
        return fail(connection.lastError().text);
    // Two clients starting at once: the second waits here and then finds the tables.
    if (!connection.exec(QStringLiteral("SELECT pg_catalog.pg_advisory_xact_lock(?)"), {kSchemaLockKey}).ok)
        return fail(connection.lastError().text);
    const Result exists = connection.exec(QStringLiteral("SELECT pg_catalog.to_regclass(?) IS NOT NULL"),
                                          {s + QLatin1String(".zk_relay_message")});
    if (!exists.ok)
        return fail(connection.lastError().text);
    if (exists.value().toBool())
        return true; // the transaction guard rolls back the empty transaction
    for (const QString &sql : schemaStatements(s)) {
        if (!connection.exec(sql).ok)
            return fail(connection.lastError().text);
    }
    if (!tx.commit())
        return fail(connection.lastError().text);
    return true;
}

bool Relay::start(const QString &description)
{
    stop();
    m_lastError.clear();
    if (!m_connection->isServer())
        return failed(QStringLiteral("Im lokalen Modus gibt es keine Nachrichten zwischen Benutzern."));
    if (!m_connection->open())
        return failed(m_connection->lastError().text);
    QString error;
    if (!createSchema(*m_connection, &error)) {
        m_connection->close();
        return failed(error);
    }
    m_schema = m_connection->dialect().quoteName(currentSchema(*m_connection));

    QSqlDriver *driver = m_connection->database().driver();
    connect(driver, &QSqlDriver::notification, this, &Relay::onNotification, Qt::UniqueConnection);
    // Listen before registering, so nothing sent to the new client is missed.
    if (!driver->subscribeToNotification(kChannel)) {
        m_connection->close();
        return failed(QStringLiteral("Die Nachrichten des Servers können nicht empfangen werden."));
    }
    removeStaleClients();
    const QUuid id = QUuid::createUuid();
    if (!m_connection
             ->exec(QLatin1String("INSERT INTO ") + m_schema
                        + QLatin1String(".zk_relay_client (client_id, description) VALUES (?, ?)"),
                    {id.toString(QUuid::WithoutBraces), description})
             .ok) {
        const QString text = m_connection->lastError().text;
        m_connection->close();
        return failed(text);
    }
    m_clientId = id;
    m_active = true;
    return true;
}

void Relay::stop()
{
    if (!m_active)
        return;
    m_active = false;
    if (m_connection->isOpen()) {
        QSqlDriver *driver = m_connection->database().driver();
        driver->unsubscribeFromNotification(kChannel);
        disconnect(driver, nullptr, this, nullptr);
        m_connection->exec(QLatin1String("DELETE FROM ") + m_schema
                           + QLatin1String(".zk_relay_client WHERE pid = pg_catalog.pg_backend_pid()"));
    }
    m_connection->close();
    m_clientId = QUuid();
}

void Relay::removeStaleClients()
{
    // Only rows of connections that are gone (or this one's own earlier row) pass
    // the delete policy.
    m_connection->exec(QLatin1String("DELETE FROM ") + m_schema + QLatin1String(".zk_relay_client c"
        " WHERE c.pid = pg_catalog.pg_backend_pid()"
        " OR NOT EXISTS (SELECT 1 FROM pg_catalog.pg_stat_activity a WHERE a.pid = c.pid)"));
}

QList<RelayClient> Relay::clients()
{
    QList<RelayClient> list;
    if (!m_active)
        return list;
    m_connection->exec(QLatin1String("DELETE FROM ") + m_schema + QLatin1String(".zk_relay_client c"
        " WHERE NOT EXISTS (SELECT 1 FROM pg_catalog.pg_stat_activity a WHERE a.pid = c.pid)"));
    const Result r = m_connection->exec(QLatin1String("SELECT client_id::text, login::text, description, connected_at FROM ")
                                        + m_schema + QLatin1String(".zk_relay_client ORDER BY connected_at, client_id"));
    if (!r.ok) {
        failed(r.error.text);
        return list;
    }
    for (const QVariantList &row : r.rows)
        list << RelayClient{QUuid::fromString(row.at(0).toString()), row.at(1).toString(), row.at(2).toString(),
                            row.at(3).toDateTime()};
    return list;
}

bool Relay::send(const QUuid &target, quint8 kind, const QString &text)
{
    if (!m_active)
        return failed(QStringLiteral("Der Nachrichtendienst ist nicht gestartet."));
    const Result r = m_connection->exec(QLatin1String("INSERT INTO ") + m_schema
                                            + QLatin1String(".zk_relay_message (target_client, kind, body) VALUES (?, ?, ?)"),
                                        {target.toString(QUuid::WithoutBraces), int(kind), text});
    if (!r.ok) {
        if (r.error.nativeCode == QLatin1String("23503")) // the target's row is gone
            return failed(QStringLiteral("Der Empfänger ist nicht mehr angemeldet."));
        return failed(r.error.text);
    }
    return true;
}

int Relay::sendToAll(quint8 kind, const QString &text)
{
    if (!m_active) {
        failed(QStringLiteral("Der Nachrichtendienst ist nicht gestartet."));
        return -1;
    }
    const Result r = m_connection->exec(
        QLatin1String("INSERT INTO ") + m_schema + QLatin1String(".zk_relay_message (target_client, kind, body)"
            " SELECT c.client_id, ?::smallint, ?::text FROM ") + m_schema + QLatin1String(".zk_relay_client c"
            " WHERE c.pid <> pg_catalog.pg_backend_pid()"
            " AND EXISTS (SELECT 1 FROM pg_catalog.pg_stat_activity a WHERE a.pid = c.pid)"),
        {int(kind), text});
    if (!r.ok) {
        failed(r.error.text);
        return -1;
    }
    return r.rowsAffected;
}

void Relay::onNotification(const QString &name, QSqlDriver::NotificationSource source, const QVariant &payload)
{
    Q_UNUSED(source)
    if (!m_active || name != kChannel)
        return;
    const QUuid target = QUuid::fromString(payload.toString().section(QLatin1Char(' '), 1, 1));
    if (target != m_clientId)
        return;
    fetchMessages();
}

void Relay::fetchMessages()
{
    const Result r = m_connection->exec(
        QLatin1String("WITH taken AS (DELETE FROM ") + m_schema + QLatin1String(".zk_relay_message"
            " WHERE target_client = ? RETURNING id, sender::text, sender_client::text, kind, body)"
            " SELECT sender_client, sender, kind, body FROM taken ORDER BY id"),
        {m_clientId.toString(QUuid::WithoutBraces)});
    if (!r.ok) {
        failed(r.error.text);
        return;
    }
    for (const QVariantList &row : r.rows) {
        if (!m_active)
            break;
        emit messageReceived(QUuid::fromString(row.at(0).toString()), row.at(1).toString(),
                             quint8(row.at(2).toInt()), row.at(3).toString());
    }
}

} // namespace zk::db
