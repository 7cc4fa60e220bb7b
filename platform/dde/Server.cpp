/*
 * Answers DDE transactions that arrive over a local socket. listen claims the path,
 * acceptConnections gives each client its own state, and the readyRead lambda there reads frames,
 * lets the optional handlers decide, replies and only then emits the signal. Slots run inside that
 * read loop and may run an event loop, close the server or destroy it, which is why sockets are
 * deleted late and held through guarded pointers.
 */
#include "platform/dde/Server.h"

#include "platform/dde/Dde.h"
#include "platform/dde/Frame.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <memory>

namespace zk::dde {

using internal::Frame;
using internal::Kind;

// State of one client, shared by the readyRead lambda and a running pass of it. A null socket,
// whether deleted or cleared on purpose, ends the read loop; the reader keeps an unfinished frame
// until more bytes come.
class Server::Connection
{
public:
    QPointer<QLocalSocket> socket;
    internal::FrameReader reader;
    bool serving = false;
};

namespace {

// A live server answers a connect at once; a socket file left by a crashed
// one refuses it at once.
constexpr int kProbeTimeoutMs = 1000;

void reply(QLocalSocket *socket, bool accepted, const QByteArray &data = {})
{
    if (socket->state() != QLocalSocket::ConnectedState)
        return; // the client gave up waiting
    Frame frame;
    frame.kind = accepted ? Kind::Ack : Kind::Nak;
    frame.data = data;
    socket->write(internal::encode(frame));
    // Pushes the answer out now, because a slot that runs next may keep the event loop from
    // writing it.
    socket->flush();
}

} // namespace

Server::Server(const QString &service, const QString &topic, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_topic(topic)
    , m_server(new QLocalServer(this))
{
    connect(m_server, &QLocalServer::newConnection, this, &Server::acceptConnections);
}

Server::~Server()
{
    close();
}

bool Server::listen()
{
    close();
    m_error.clear();
    if (m_service.isEmpty() || m_topic.isEmpty()) {
        m_error = QStringLiteral("DDE service and topic must not be empty");
        return false;
    }
    m_path = zk::dde::socketPath(m_service, m_topic);
    if (m_path.isEmpty()) {
        m_error = QStringLiteral("no private folder for DDE sockets");
        return false;
    }
    {
        // The probe must come before removeServer, which would delete a live server's socket file
        // as readily as a stale one.
        QLocalSocket probe;
        probe.connectToServer(m_path);
        if (probe.waitForConnected(kProbeTimeoutMs)) {
            probe.abort();
            m_error = QStringLiteral("DDE service %1, topic %2 is already offered").arg(m_service, m_topic);
            return false;
        }
    }
    QLocalServer::removeServer(m_path);
    // The option takes effect only when it is set before listening.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        m_error = m_server->errorString();
        return false;
    }
    return true;
}

void Server::close()
{
    if (m_server->isListening())
        m_server->close();
    // Closing the server does not end connections already accepted; their sockets are its children
    // and are found here. They are deleted later because a slot may call this while the read loop
    // still uses one.
    const auto sockets = m_server->findChildren<QLocalSocket *>(Qt::FindDirectChildrenOnly);
    for (QLocalSocket *socket : sockets) {
        socket->abort();
        socket->deleteLater();
    }
}

bool Server::isListening() const
{
    return m_server->isListening();
}

void Server::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // The lambda owns the connection state; it dies with the socket.
        connect(socket, &QLocalSocket::readyRead, this, [this, connection] {
            // A slot that runs an event loop may bring more bytes for this
            // socket; the outer pass reads them, so frames stay in order.
            if (connection->serving)
                return;
            connection->serving = true;
            // self tells whether the server outlived a slot; keep holds the client's state even if
            // the socket and its lambda go meanwhile.
            const QPointer<Server> self(this);
            const std::shared_ptr<Connection> keep = connection;
            // One read can bring several frames, so the loop goes on until the reader has no
            // complete one left.
            while (QLocalSocket *s = keep->socket.data()) {
                if (s->bytesAvailable() > 0)
                    keep->reader.append(s->readAll());
                bool broken = false;
                const std::optional<Frame> frame = keep->reader.next(broken);
                if (broken) {
                    // Not our protocol: drop the peer and what it sent.
                    keep->socket.clear();
                    s->abort();
                    break;
                }
                if (!frame)
                    break;
                switch (frame->kind) {
                case Kind::Execute: {
                    const bool accepted = !m_onExecute || m_onExecute(frame->data);
                    reply(s, accepted);
                    if (accepted)
                        emit executeMacro(frame->data);
                    break;
                }
                case Kind::Poke: {
                    const bool accepted = !m_onPoke || m_onPoke(frame->item, frame->data);
                    reply(s, accepted);
                    if (accepted)
                        emit pokeData(frame->item, frame->data);
                    break;
                }
                case Kind::Request: {
                    // An empty byte array is still an accepted answer; only nullopt is sent as
                    // Nak.
                    const std::optional<QByteArray> data =
                        m_onRequest ? m_onRequest(frame->item) : std::optional<QByteArray>();
                    reply(s, data.has_value(), data.value_or(QByteArray()));
                    break;
                }
                case Kind::Ack:
                case Kind::Nak:
                    // The break below leaves only the switch; the cleared pointer is what ends the
                    // loop.
                    keep->socket.clear();
                    s->abort();
                    break;
                }
                if (!self)
                    return; // a slot destroyed the server
            }
            keep->serving = false;
        });
    }
}

} // namespace zk::dde
