#pragma once

#include "platform/dde/Dde.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

class QLocalSocket;

namespace zk::dde {

// The client side of a DDE conversation with one service and topic.
//
// Connecting to a service nobody offers fails at once: no wait, no program
// start, no message. Each transaction waits for the server's answer at most
// timeout() ms while socket and timer events go on (user input is held back
// until it returns); a server that does not answer in time counts as
// refusing, and the conversation is closed so the next caller connects anew.
class Client : public QObject
{
    Q_OBJECT
public:
    explicit Client(QObject *parent = nullptr);
    ~Client() override;

    void setTimeout(int milliseconds) { m_timeout = milliseconds; }
    int timeout() const { return m_timeout; }

    [[nodiscard]] bool connectTo(const QString &service, const QString &topic);
    void close();
    bool isConnected() const;

    QString service() const { return m_service; }
    QString topic() const { return m_topic; }
    // What went wrong last, for logs; the conversation itself shows nothing.
    QString errorString() const { return m_error; }

    // True when the server accepted the transaction.
    [[nodiscard]] bool execute(const QByteArray &macro);
    [[nodiscard]] bool poke(const QString &item, const QByteArray &data);
    // The item's data, nullopt when refused or failed.
    [[nodiscard]] std::optional<QByteArray> request(const QString &item);

private:
    struct Reply
    {
        bool accepted = false;
        QByteArray data;
    };
    std::optional<Reply> transact(char kind, const QString &item, const QByteArray &data);

    QLocalSocket *m_socket = nullptr;
    QString m_service;
    QString m_topic;
    QString m_error;
    int m_timeout = kDefaultTimeoutMs;
    bool m_waiting = false;
};

} // namespace zk::dde
