#pragma once
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSqlDriver>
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

// Short messages between the clients connected to one PostgreSQL database
// (chat, shared searches, the administrator's shutdown order; their meaning is the
// caller's). Local mode has no relay.
//
// Each relay keeps a connection of its own, opened with the settings of the
// connection it is given, so a long query or an open transaction on the main
// connection does not hold messages back. A message is a row of zk_relay_message;
// the server stamps its sender (session_user and the sender's client id) in a
// trigger, so no client can send in another's name, and announces it with NOTIFY.
// The receiver takes its rows out (DELETE ... RETURNING), so each arrives once.
// Only the receiving login can read a message (row-level security).
//
// The relay tables belong to whoever creates them first (createSchema(), done by
// start() when they are missing); that role can bypass the triggers, so a site lets
// the administrator's login create them before the first user starts.
class Relay : public QObject
{
    Q_OBJECT
public:
    explicit Relay(const Connection &connection, QObject *parent = nullptr);
    ~Relay() override;

    // Opens the relay's connection, creates the relay tables when missing, listens
    // and registers this client. False with lastError() on failure (also when the
    // connection is a local one).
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

    // Creates the relay tables, triggers and grants in the connection's current
    // schema unless they exist. Safe when several clients start at once.
    static bool createSchema(Connection &connection, QString *error = nullptr);

signals:
    // A message to this client, in the order sent. senderLogin comes from the
    // server, never from the message text. Delivered on the relay's thread.
    void messageReceived(const QUuid &senderClientId, const QString &senderLogin, quint8 kind,
                         const QString &text);

private:
    void onNotification(const QString &name, QSqlDriver::NotificationSource source, const QVariant &payload);
    void fetchMessages();
    bool failed(const QString &text);
    void removeStaleClients();

    std::unique_ptr<Connection> m_connection;
    QString m_schema; // quoted
    QUuid m_clientId;
    bool m_active = false;
    QString m_lastError;
};

} // namespace zk::db
