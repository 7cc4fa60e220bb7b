#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace zk::dde {

// The server side of DDE conversations on one service and topic: a local
// socket in the user's private folder (see socketPath()), open to this user only.
//
// Payloads are the bytes the client sent (the program's macros are
// Windows-1252 text; converting them is the caller's business). The server
// answers each transaction at once and then emits its signal on the thread
// that owns it, so a client never waits for the work behind a macro.
class Server : public QObject
{
    Q_OBJECT
public:
    // Decides whether a transaction is accepted; return false to refuse it.
    // A handler only decides: the work belongs in the slots of the signals,
    // which run after the client has its answer. Without a handler every
    // execute and poke is accepted and every request refused.
    using ExecuteHandler = std::function<bool(const QByteArray &macro)>;
    using PokeHandler = std::function<bool(const QString &item, const QByteArray &data)>;
    using RequestHandler = std::function<std::optional<QByteArray>(const QString &item)>;

    Server(const QString &service, const QString &topic, QObject *parent = nullptr);
    ~Server() override;

    // Registers the service and topic. Fails when another live server holds
    // them, when either name is empty or when there is no private
    // folder. A socket left behind by a crashed server is replaced.
    [[nodiscard]] bool listen();
    // Unregisters and drops the connected clients.
    void close();
    bool isListening() const;

    QString service() const { return m_service; }
    QString topic() const { return m_topic; }
    QString socketPath() const { return m_path; }
    QString errorString() const { return m_error; }

    void setExecuteHandler(ExecuteHandler handler) { m_onExecute = std::move(handler); }
    void setPokeHandler(PokeHandler handler) { m_onPoke = std::move(handler); }
    void setRequestHandler(RequestHandler handler) { m_onRequest = std::move(handler); }

signals:
    // An accepted execute transaction: the macro as sent.
    void executeMacro(const QByteArray &macro);
    // Accepted data poked to an item.
    void pokeData(const QString &item, const QByteArray &data);

private:
    class Connection;

    void acceptConnections();

    QString m_service;
    QString m_topic;
    QString m_path;
    QString m_error;
    QLocalServer *m_server;
    ExecuteHandler m_onExecute;
    PokeHandler m_onPoke;
    RequestHandler m_onRequest;
};

} // namespace zk::dde
