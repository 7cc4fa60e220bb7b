#pragma once
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <memory>

namespace zk::db {

class Connection;

// One connected client of the relay: one per relay connection, so a user who is
// logged in twice appears twice.
struct RelayClient
{
    QUuid clientId;
    QString login;       // the login the server authenticated
    QString description; // what the client gave to start(): the database user name
    QDateTime connectedAt;
};

// The schema of the relay's tables. It is made by the server's administrator
// (zalkor-admin init-server, see Site.h) and owned by a role nobody logs in as.
inline const QString kRelaySchema = QStringLiteral("zkrelay");

// The names of a site's two roles: the NOLOGIN role that owns the shared objects
// and the group role of the program's users.
struct SiteRoles
{
    QString owner = QStringLiteral("zalkor_owner");
    QString group = QStringLiteral("zalkor_users");
};

// Short messages between the clients connected to one PostgreSQL database
// (chat, shared searches, the administrator's shutdown order; their meaning is the
// caller's). Local mode has no relay.
//
// Each relay keeps a connection of its own, opened with the settings of the
// connection it is given, so a long query or an open transaction on the main
// connection does not hold messages back. A client is a row of
// zkrelay.zk_relay_client that the server makes for the relay's session (its id
// drawn by the server, tied to the session, dropped when the session is gone); a
// message is a row of zkrelay.zk_relay_message whose sender (session_user and the
// sender's client id) the server stamps in a trigger. NOTIFY only wakes the
// clients up; each reads and takes (DELETE ... RETURNING) the rows addressed to
// its own session, and row-level security lets it see no others.
//
// The relay's objects belong to a role nobody logs in as, with row security forced;
// start() checks this and refuses tables that anybody else made (a user who
// created them first could switch off the triggers and read every message).
class Relay : public QObject
{
    Q_OBJECT
public:
    explicit Relay(const Connection &connection, QObject *parent = nullptr);
    ~Relay() override;

    // Opens the relay's connection, checks the relay tables (checkSchema), listens
    // and registers this client. False with lastError() on failure (also when the
    // connection is a local one); the text is German and meant for the user.
    bool start(const QString &description);
    // Unregisters and closes the relay's connection. Called by the destructor.
    void stop();
    bool isActive() const { return m_active; }

    QUuid clientId() const { return m_clientId; }
    QString login() const;
    QString lastError() const { return m_lastError; }

    // The clients now connected, own client included, oldest first. Rows of
    // connections that ended without stop() are removed first.
    QList<RelayClient> clients();
    // One message to one client; false when it is no longer connected.
    bool send(const QUuid &target, quint8 kind, const QString &text);
    // One message to every connected client but this one; the number sent or -1.
    int sendToAll(quint8 kind, const QString &text);

    // The relay's own connection (null when not started).
    Connection *connection() const { return m_connection.get(); }

    // The statements that make the relay's tables, triggers, functions, policies
    // and grants in the (new, empty) schema zkrelay, usable by the members of
    // roles.group. The administrator runs them in one transaction after SET LOCAL
    // ROLE to roles.owner, so the owner owns everything (see Site.h).
    static QStringList schemaStatements(const SiteRoles &roles);
    // Whether the relay schema is there and trustworthy: the schema and both tables
    // owned by one role that cannot log in and has no members, row security enabled
    // and forced on both tables, the stamping and wake-up triggers enabled and the
    // registration functions the owner's. False with a German reason otherwise.
    static bool checkSchema(Connection &connection, QString *error = nullptr);

signals:
    // A message to this client, in the order sent. senderLogin comes from the
    // server, never from the message text. Delivered on the relay's thread.
    void messageReceived(const QUuid &senderClientId, const QString &senderLogin, quint8 kind,
                         const QString &text);

private:
    void onNotification(const QString &payload);
    void fetchMessages();
    bool failed(const QString &text);

    std::unique_ptr<Connection> m_connection;
    QUuid m_clientId;
    bool m_active = false;
    QString m_lastError;
};

} // namespace zk::db
