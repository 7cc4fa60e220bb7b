#pragma once
// TRUMPF Boost's own SQL Server database, read through ODBC (FreeTDS): the
// part as Boost knows it and whether a raw material exists. The statements
// are plain SQL with bound values, so they run on SQL Server and on any
// other ODBC source with the same tables (the tests use PostgreSQL).

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace zk::boost {

struct BoostLogin
{
    QString server;   // "host", "host\instance" or "host,port"
    QString database;
    QString user;
    QString password; // in clear here
};

// Boost's record of one part, ready for the panel's labels.
struct BoostArticle
{
    QString name, nameExt, description, drawingNo, version, drawingFile, geoFile, note;
    QString createdAt, createdBy, changedAt, changedBy;
    QString length; // "123.45 mm"
    QString width;  // "67.80 mm"
    QString area;   // "0.008 m²"
};

// Number texts of the panel: two or three decimals with ".", then the unit;
// a missing value stays empty.
QString unitText(const QVariant &value, int decimals, const QString &unit);

class BoostDatabase
{
public:
    BoostDatabase();
    ~BoostDatabase();
    BoostDatabase(const BoostDatabase &) = delete;
    BoostDatabase &operator=(const BoostDatabase &) = delete;

    // Opens the connection; false with the driver's text in *error.
    bool open(const BoostLogin &login, QString *error);
    bool isOpen() const;

    // The part named `partNo`; nullopt when Boost has none (or the query
    // failed: the reason in *error when given).
    std::optional<BoostArticle> article(const QString &partNo, QString *error = nullptr);
    // Whether Boost has the raw material; nullopt when the query failed.
    std::optional<bool> hasMaterial(const QString &material, QString *error = nullptr);

private:
    QString m_name;
    QSqlDatabase m_db;
};

} // namespace zk::boost
