#pragma once
#include "platform/db/Connection.h"

#include <QSqlQuery>

#include <memory>

namespace zk::db {

// Local mode: one SQLite file in the database folder. Internal; create it through
// Connection::create().
class SqliteConnection final : public Connection
{
public:
    explicit SqliteConnection(const ConnectionSettings &settings);
    ~SqliteConnection() override;

    bool isOpen() const override;

    bool lockTable(const QString &table, bool wait = false) override;
    bool unlockTable(const QString &table) override;
    QString fieldDescription(const QString &table, const QString &field) override;
    bool setFieldDescription(const QString &table, const QString &field, const QString &description) override;

    // The dictionary table of field descriptions.
    static constexpr const char *kFieldDescTable = "zk_field_desc";

protected:
    std::unique_ptr<QueryEngine> createEngine(const QString &sql, Fetch fetch) override;
    bool openDriver() override;
    void closeDriver() override;
    bool afterOpen() override;
    QStringList tablesImpl(const QString &schema) override;
    QList<ColumnInfo> readColumns(const QString &table, const QString &schema) override;
    bool tableExistsImpl(const QString &table, const QString &schema) override;
    void afterDropTable(const QString &table, const QString &schema) override;

private:
    QString master(const QString &schema) const;
    friend class SqliteQuery;

    // The database's schema version, which every change of a table, view or
    // index counts up (-1 when it cannot be read); when it changed since the
    // last call, the session first takes in the current tables.
    qint64 currentSchema();
    QSqlQuery m_schemaQuery;
    quint64 m_schemaSession = 0; // the session m_schemaQuery belongs to
    qint64 m_knownSchema = -1;   // the version the session's tables are from

    // The time each statement has spent in the engine, for the SQL time-out.
    struct StatementClock;
    std::unique_ptr<StatementClock> m_clock;
};

} // namespace zk::db
