#pragma once
#include "platform/db/Connection.h"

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

    // The time each statement has spent in the engine, for the SQL time-out.
    struct StatementClock;
    std::unique_ptr<StatementClock> m_clock;
};

} // namespace zk::db
