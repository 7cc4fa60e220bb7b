#include "platform/dde/Client.h"

#include "platform/dde/Frame.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

namespace zk::dde {

using internal::Frame;
using internal::Kind;

Client::Client(QObject *parent)
    : QObject(parent)
{
}

Client::~Client()
{
    close();
}

bool Client::connectTo(const QString &service, const QString &topic)
{
    close();
    m_service = service;
    m_topic = topic;
    m_error.clear();
    if (service.isEmpty() || topic.isEmpty()) {
        m_error = QStringLiteral("DDE service and topic must not be empty");
        return false;
    }
    const QString path = socketPath(service, topic);
    // No socket: nobody offers the service. Say so at once instead of
    // waiting, as DDE does when no server answers the initiate.
    if (path.isEmpty() || !QFileInfo(path).exists()) {
        m_error = QStringLiteral("no DDE server for service %1, topic %2").arg(service, topic);
        return false;
    }
    m_socket = new QLocalSocket(this);
    m_socket->connectToServer(path);
    if (!m_socket->waitForConnected(m_timeout)) {
        m_error = m_socket->errorString();
        close();
        return false;
    }
    return true;
}

void Client::close()
{
    if (!m_socket)
        return;
    m_socket->abort();
    // A transaction of this client may still be on the stack (close() from a
    // slot run by its wait); delete once control is back in the event loop.
    m_socket->deleteLater();
    m_socket = nullptr;
}

bool Client::isConnected() const
{
    return m_socket && m_socket->state() == QLocalSocket::ConnectedState;
}

bool Client::execute(const QByteArray &macro)
{
    const std::optional<Reply> r = transact(char(Kind::Execute), QString(), macro);
    return r && r->accepted;
}

bool Client::poke(const QString &item, const QByteArray &data)
{
    const std::optional<Reply> r = transact(char(Kind::Poke), item, data);
    return r && r->accepted;
}

std::optional<QByteArray> Client::request(const QString &item)
{
    const std::optional<Reply> r = transact(char(Kind::Request), item, QByteArray());
    if (!r || !r->accepted)
        return std::nullopt;
    return r->data;
}

std::optional<Client::Reply> Client::transact(char kind, const QString &item, const QByteArray &data)
{
    if (!isConnected()) {
        m_error = QStringLiteral("DDE conversation is not connected");
        return std::nullopt;
    }
    // A timer slot run by the wait below may use this client again; its
    // answer would be read as ours.
    if (m_waiting) {
        m_error = QStringLiteral("DDE conversation is busy with another transaction");
        return std::nullopt;
    }
    m_waiting = true;
    const auto done = qScopeGuard([this] { m_waiting = false; });
    Frame out;
    out.kind = Kind(kind);
    out.item = item;
    out.data = data;
    const QPointer<QLocalSocket> socket = m_socket;
    socket->write(internal::encode(out));
    socket->flush();

    internal::FrameReader reader;
    std::optional<Frame> answer;
    bool broken = false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    {
        QObject context; // ends the connections below when the wait is over
        const auto readReply = [&] {
            if (!socket || socket->bytesAvailable() <= 0)
                return;
            reader.append(socket->readAll());
            answer = reader.next(broken);
            if (answer || broken)
                loop.quit();
        };
        connect(socket, &QLocalSocket::readyRead, &context, readReply);
        connect(socket, &QLocalSocket::disconnected, &context, [&] { loop.quit(); });
        connect(socket, &QLocalSocket::errorOccurred, &context, [&] { loop.quit(); });
        connect(socket, &QObject::destroyed, &context, [&] { loop.quit(); });
        connect(&timer, &QTimer::timeout, &context, [&] { loop.quit(); });
        readReply();
        if (!answer && !broken && socket && socket->state() == QLocalSocket::ConnectedState) {
            timer.start(m_timeout);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
        if (!answer && !broken)
            readReply(); // an answer that came just before the peer hung up
    }

    const bool ours = socket && socket == m_socket;
    if (answer && (answer->kind == Kind::Ack || answer->kind == Kind::Nak)) {
        Reply r;
        r.accepted = answer->kind == Kind::Ack;
        r.data = answer->data;
        if (!r.accepted)
            m_error = QStringLiteral("DDE server refused the transaction");
        return r;
    }
    if (answer || broken)
        m_error = QStringLiteral("DDE server sent an unknown answer");
    else if (!timer.isActive() && socket && socket->state() == QLocalSocket::ConnectedState)
        m_error = QStringLiteral("DDE server did not answer within %1 ms").arg(m_timeout);
    else
        m_error = QStringLiteral("DDE conversation was closed");
    // The stream may still bring the late answer; nothing after it could be
    // trusted, so the conversation ends here.
    if (ours)
        close();
    return std::nullopt;
}

} // namespace zk::dde
