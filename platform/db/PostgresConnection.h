#pragma once
#include "platform/db/Connection.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>

#include <memory>
#include <vector>

class QObject;
class QSocketNotifier;
struct pg_conn;

namespace zk::db {

class PostgresQuery;

// Server mode: a PostgreSQL session over libpq. Every statement, with values or
// without, goes through the extended query protocol (PQexecParams, PQprepare from
// a statement's second run on), so the server itself refuses text with a second
// statement. Notifications arrive through PQnotifies when the session's socket is
// readable. Internal; create it through Connection::create().
class PostgresConnection final : public Connection
{
public:
    explicit PostgresConnection(const ConnectionSettings &settings);
    ~PostgresConnection() override;

    bool isOpen() const override;
    bool lockTable(const QString &table, bool wait = false) override;
    bool unlockTable(const QString &table) override;
    QString fieldDescription(const QString &table, const QString &field) override;
    bool setFieldDescription(const QString &table, const QString &field, const QString &description) override;
    bool listen(const QString &channel, NotificationHandler handler) override;
    void unlisten(const QString &channel) override;

    // The advisory-lock key of a table: the first 8 bytes of a SHA-1 of its folded name.
    qint64 lockKey(const QString &table) const;

    struct Endpoint
    {
        QString host; // a host name or address, or a socket folder
        int port = -1; // -1: the libpq default
    };
    // Where the settings point: "host[:port]" for TCP/IP; the socket folder with the
    // port of the server name for the two local protocols.
    static Endpoint endpoint(const ConnectionSettings &settings);

    // libpq's connection parameters for the settings: every setting its own
    // keyword (expand_dbname off), so no value can add a parameter of its own;
    // an empty setting is left out (the libpq default, PG* variables).
    struct Parameters
    {
        QList<QByteArray> keys;
        QList<QByteArray> values;
        // NUL-terminated arrays for PQconnectdbParams/PQconnectStartParams,
        // valid while this value lives.
        std::vector<const char *> keywordArray() const;
        std::vector<const char *> valueArray() const;
    };
    static Parameters parameters(const ConnectionSettings &settings);

    // `sql` with its "?" marks numbered $1, $2, ... as the server takes them; marks
    // inside literals, quoted names, dollar quotes and comments stay as they are.
    static QString numberedParameters(const QString &sql);

protected:
    std::unique_ptr<QueryEngine> createEngine(const QString &sql, Fetch fetch) override;
    bool openDriver() override;
    void closeDriver() override;
    bool afterOpen() override;
    QStringList tablesImpl(const QString &schema) override;
    QList<ColumnInfo> readColumns(const QString &table, const QString &schema) override;
    bool tableExistsImpl(const QString &table, const QString &schema) override;

private:
    friend class PostgresQuery;
    // Called before each statement: ends a streamed query still running and drops
    // prepared statements whose queries are gone.
    void beforeStatement(PostgresQuery *query);
    void collectNotifications();
    void deliverNotifications();
    void readSocket();

    pg_conn *m_conn = nullptr;
    quint64 m_statementCount = 0;
    PostgresQuery *m_streaming = nullptr;
    QList<QByteArray> m_unused;  // names of prepared statements no query uses any more
    std::unique_ptr<QObject> m_context; // owns the socket notifier; queued deliveries die with it
    QSocketNotifier *m_notifier = nullptr;
    QHash<QString, NotificationHandler> m_handlers; // by folded channel name
    QList<QPair<QString, QString>> m_pending;
    bool m_deliveryQueued = false;
    bool m_delivering = false;
    std::shared_ptr<bool> m_open; // false once the session ends, for a delivery under way
};

} // namespace zk::db
