#pragma once
#include "platform/db/Types.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

class QSocketNotifier;
struct pg_conn;

namespace zk::db {

// The databases a PostgreSQL server offers a login (those that take
// connections, no templates, by name), found without blocking the thread that
// asks: libpq's non-blocking connect and query are driven by the event loop
// through socket notifiers, and a server that does not answer within the
// settings' connect time-out ends the scan with an error.
class DatabaseScan : public QObject
{
    Q_OBJECT
public:
    // `settings`: server name, protocol, login, password and connect time-out;
    // the scan asks the maintenance database "postgres" whatever the alias is.
    explicit DatabaseScan(const ConnectionSettings &settings, QObject *parent = nullptr);
    ~DatabaseScan() override;

    // Starts the scan; finished() follows once, never from within start().
    void start();

signals:
    // The names found, or an error text naming the server (never the password).
    void finished(const QStringList &databases, const QString &error);

private:
    void advance();
    void readResult();
    void watchSocket(bool forWriting);
    void dropNotifiers();
    void finish(const QStringList &databases, const QString &error);
    QString failure(const QString &why) const;

    ConnectionSettings m_settings;
    pg_conn *m_conn = nullptr;
    int m_socket = -1;
    QSocketNotifier *m_read = nullptr;
    QSocketNotifier *m_write = nullptr;
    QTimer m_timeout;
    bool m_querying = false;
    bool m_done = false;
    QStringList m_names;
};

} // namespace zk::db
