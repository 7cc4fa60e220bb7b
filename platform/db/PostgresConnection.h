#pragma once
#include "platform/db/Connection.h"

namespace zk::db {

// Server mode: a PostgreSQL session through Qt's QPSQL driver. Internal; create it
// through Connection::create().
class PostgresConnection final : public Connection
{
public:
    explicit PostgresConnection(const ConnectionSettings &settings) : Connection(settings) {}
    ~PostgresConnection() override = default;

    bool lockTable(const QString &table, bool wait = false) override;
    bool unlockTable(const QString &table) override;
    QString fieldDescription(const QString &table, const QString &field) override;
    bool setFieldDescription(const QString &table, const QString &field, const QString &description) override;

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

protected:
    bool openDriver() override;
    bool afterOpen() override;
    QStringList tablesImpl(const QString &schema) override;
    QList<ColumnInfo> readColumns(const QString &table, const QString &schema) override;
    bool tableExistsImpl(const QString &table, const QString &schema) override;
};

} // namespace zk::db
