/*
 * Reads single parts and raw materials over a Qt SQL connection that each object registers under
 * its own generated name. open() has to succeed first: until then article() and hasMaterial()
 * return nullopt without running a query. Each lookup prepares a forward-only statement, binds the
 * name and reads at most one row, which article() turns into display texts. Driver errors go to
 * the caller's error string, and the destructor takes the connection out of Qt's registry.
 */
#include "manufacturing/boostexport/BoostDatabase.h"

#include "masks/lookup/ExternalDatabase.h"
#include "platform/text/German.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QVariant>

namespace zk::boost {

namespace {

// The columns as Boost's table names them; the units are added here, so the
// statement needs nothing of SQL Server's own functions.
const char *const kArticleSql =
    "SELECT a.Name, a.NameExt, a.Bezeichnung, a.ZeichnungsNr, a.Version, a.ZeichnungsFile, a.GeoFile, "
    "a.Bemerkung, a.ErstelltAm, a.ErstelltVon, a.GeaendertAm, a.GeaendertVon, a.Laenge, a.Breite, a.Flaeche "
    "FROM dbo.Artikel a WHERE a.Name = ?";
// Only the existence of a row counts; the selected column is not read.
const char *const kMaterialSql = "SELECT a.ID Anzahl FROM dbo.Rohmaterial a WHERE a.Name = ?";

QString text(const QVariant &v)
{
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QDateTime)
        return zk::text::formatDateTime(v.toDateTime());
    return v.toString();
}

} // namespace

QString unitText(const QVariant &value, int decimals, const QString &unit)
{
    // Blank and non-numeric values give an empty text, so the panel does not show them as "0.00
    // mm".
    if (value.isNull() || value.toString().trimmed().isEmpty())
        return QString();
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        return QString();
    // The decimal comma becomes a point: 67.8 with two decimals goes from "67,80" to "67.80 mm".
    return zk::text::formatFixed(number, decimals).replace(u',', u'.') + unit;
}

BoostDatabase::BoostDatabase()
    : m_name(QStringLiteral("boost-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

BoostDatabase::~BoostDatabase()
{
    if (m_db.isValid()) {
        m_db.close();
        // The member handle has to be dropped before removeDatabase(), because Qt warns about a
        // connection that is still referenced and its queries stop working.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
}

bool BoostDatabase::open(const BoostLogin &login, QString *error)
{
    zk::masks::lookup::ExternalDb s;
    s.driverId = QStringLiteral("MSSQL");
    s.server = login.server;
    s.database = login.database;
    s.user = login.user;
    s.password = login.password;
    m_db = zk::masks::lookup::openExternalDatabase(s, m_name, error);
    return m_db.isValid() && m_db.isOpen();
}

bool BoostDatabase::isOpen() const
{
    return m_db.isValid() && m_db.isOpen();
}

std::optional<BoostArticle> BoostDatabase::article(const QString &partNo, QString *error)
{
    if (!isOpen())
        return std::nullopt;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(QLatin1String(kArticleSql))) {
        if (error)
            *error = q.lastError().text();
        return std::nullopt;
    }
    q.addBindValue(partNo);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return std::nullopt;
    }
    // An unknown part leaves *error untouched, which tells it apart from a failed query.
    if (!q.next())
        return std::nullopt;
    BoostArticle a;
    // The indexes follow the column order of kArticleSql, so a change there must be made here too.
    a.name = text(q.value(0));
    a.nameExt = text(q.value(1));
    a.description = text(q.value(2));
    a.drawingNo = text(q.value(3));
    a.version = text(q.value(4));
    a.drawingFile = text(q.value(5));
    a.geoFile = text(q.value(6));
    a.note = text(q.value(7));
    a.createdAt = text(q.value(8));
    a.createdBy = text(q.value(9));
    a.changedAt = text(q.value(10));
    a.changedBy = text(q.value(11));
    a.length = unitText(q.value(12), 2, QStringLiteral(" mm"));
    a.width = unitText(q.value(13), 2, QStringLiteral(" mm"));
    a.area = unitText(q.value(14), 3, QStringLiteral(" m²"));
    return a;
}

std::optional<bool> BoostDatabase::hasMaterial(const QString &material, QString *error)
{
    if (!isOpen())
        return std::nullopt;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(QLatin1String(kMaterialSql))) {
        if (error)
            *error = q.lastError().text();
        return std::nullopt;
    }
    q.addBindValue(material);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return std::nullopt;
    }
    // No row is a valid answer, false; nullopt is kept for a closed connection or a failed query.
    return q.next();
}

} // namespace zk::boost
