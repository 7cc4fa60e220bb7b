#include "platform/db/PostgresConnection.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QtEndian>

namespace zk::db {

PostgresConnection::Endpoint PostgresConnection::endpoint(const ConnectionSettings &settings)
{
    Endpoint ep;
    QString host = settings.serverName.trimmed();
    QString portText;
    if (host.startsWith(QLatin1Char('['))) { // [IPv6]:port
        const qsizetype close = host.indexOf(QLatin1Char(']'));
        if (close > 0) {
            portText = host.mid(close + 1);
            host = host.mid(1, close - 1);
            if (portText.startsWith(QLatin1Char(':')))
                portText.remove(0, 1);
        }
    } else if (host.count(QLatin1Char(':')) == 1) {
        const qsizetype colon = host.indexOf(QLatin1Char(':'));
        portText = host.mid(colon + 1);
        host = host.left(colon);
    }
    bool ok = false;
    const int port = portText.trimmed().toInt(&ok);
    if (ok && port > 0 && port < 65536)
        ep.port = port;

    if (settings.protocol == Protocol::TcpIp) {
        ep.host = host.isEmpty() ? QStringLiteral("localhost") : host;
    } else {
        ep.host = settings.socketDir;
        if (ep.host.isEmpty()) {
            const QString pgHost = qEnvironmentVariable("PGHOST");
            ep.host = pgHost.startsWith(QLatin1Char('/')) ? pgHost : QStringLiteral("/var/run/postgresql");
        }
    }
    return ep;
}

bool PostgresConnection::openDriver()
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    if (!m_db.isValid())
        return fail(ErrorKind::ConnectionFailed, QStringLiteral("Der Datenbanktreiber QPSQL fehlt."));
    const Endpoint ep = endpoint(m_settings);
    m_db.setHostName(ep.host);
    if (ep.port > 0)
        m_db.setPort(ep.port);
    m_db.setDatabaseName(m_settings.alias);
    m_db.setUserName(m_settings.login);
    m_db.setPassword(m_settings.password); // the driver quotes it into the connection string
    const int seconds = qMax(2, (m_settings.connectTimeoutMs + 999) / 1000);
    m_db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(seconds));
    if (!m_db.open()) {
        DbError e = fromSqlError(m_db.lastError(), {});
        e.kind = ErrorKind::ConnectionFailed;
        e.text = QStringLiteral("Keine Verbindung zum Datenbankserver %1: %2").arg(target(), e.text);
        return fail(e);
    }
    return true;
}

bool PostgresConnection::afterOpen()
{
    // Values, not text: the description comes from the settings and must not be
    // able to change the connection string or the statement.
    const Result r = exec(QStringLiteral("SELECT pg_catalog.set_config('application_name', ?, false),"
                                         " pg_catalog.set_config('statement_timeout', ?, false),"
                                         " pg_catalog.set_config('standard_conforming_strings', 'on', false),"
                                         " pg_catalog.set_config('client_min_messages', 'warning', false),"
                                         " pg_catalog.version(), session_user::text"),
                          {m_settings.description, QString::number(qMax(0, m_settings.sqlTimeoutMs))});
    if (!r.ok)
        return false;
    m_serverVersion = r.value(0, 4).toString();
    m_login = r.value(0, 5).toString();

    // Date-times are stored as local wall time; the server's now() should agree with
    // the client's clock. A zone the server does not know leaves its own setting.
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    if (!zone.isEmpty()) {
        QSqlQuery q(m_db);
        if (q.prepare(QStringLiteral("SELECT pg_catalog.set_config('TimeZone', ?, false)"))) {
            q.addBindValue(QString::fromUtf8(zone));
            q.exec();
        }
    }
    return true;
}

QStringList PostgresConnection::tablesImpl(const QString &schema)
{
    static const QString base = QStringLiteral(
        "SELECT c.relname FROM pg_catalog.pg_class c"
        " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
        " WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') AND c.relname NOT LIKE 'zk!_relay!_%' ESCAPE '!'"
        " AND n.nspname = ");
    const Result r = schema.isEmpty()
                         ? exec(base + QLatin1String("pg_catalog.current_schema() ORDER BY 1"))
                         : exec(base + QLatin1String("? ORDER BY 1"), {m_dialect.foldName(schema)});
    QStringList names;
    for (const QVariantList &row : r.rows)
        names << row.at(0).toString();
    return names;
}

bool PostgresConnection::tableExistsImpl(const QString &table, const QString &schema)
{
    const Result r = exec(QStringLiteral("SELECT pg_catalog.to_regclass(?) IS NOT NULL"),
                          {m_dialect.quoteName(schema, table)});
    return r.ok && r.value().toBool();
}

QList<ColumnInfo> PostgresConnection::readColumns(const QString &table, const QString &schema)
{
    const Result r = exec(
        QStringLiteral("SELECT a.attname::text, pg_catalog.format_type(a.atttypid, a.atttypmod), a.attnotnull,"
                       " a.attidentity <> '' OR COALESCE(pg_catalog.pg_get_expr(d.adbin, d.adrelid) LIKE 'nextval(%', false)"
                       " FROM pg_catalog.pg_attribute a"
                       " LEFT JOIN pg_catalog.pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum"
                       " WHERE a.attrelid = pg_catalog.to_regclass(?) AND a.attnum > 0 AND NOT a.attisdropped"
                       " ORDER BY a.attnum"),
        {m_dialect.quoteName(schema, table)});
    QList<ColumnInfo> columns;
    for (const QVariantList &row : r.rows) {
        ColumnInfo c;
        c.name = row.at(0).toString();
        c.declaredType = row.at(1).toString();
        c.type = row.at(3).toBool() ? ColumnType::of(ColumnKind::AutoInc) : ColumnType::parse(c.declaredType);
        c.notNull = row.at(2).toBool();
        columns << c;
    }
    return columns;
}

qint64 PostgresConnection::lockKey(const QString &table) const
{
    const QByteArray hash = QCryptographicHash::hash(
        QByteArrayLiteral("zalkor table lock:") + m_dialect.foldName(table).toUtf8(), QCryptographicHash::Sha1);
    return qFromBigEndian<qint64>(hash.constData());
}

bool PostgresConnection::lockTable(const QString &table, bool wait)
{
    const QString sql = wait ? QStringLiteral("SELECT pg_catalog.pg_advisory_lock(?), true")
                             : QStringLiteral("SELECT true, pg_catalog.pg_try_advisory_lock(?)");
    const Result r = exec(sql, {lockKey(table)});
    if (!r.ok)
        return false;
    if (!r.value(0, 1).toBool())
        return fail(ErrorKind::Timeout, QStringLiteral("Die Tabelle %1 ist von einem anderen Benutzer gesperrt.").arg(table),
                    {}, false);
    return true;
}

bool PostgresConnection::unlockTable(const QString &table)
{
    const Result r = exec(QStringLiteral("SELECT pg_catalog.pg_advisory_unlock(?)"), {lockKey(table)});
    return r.ok && r.value().toBool();
}

QString PostgresConnection::fieldDescription(const QString &table, const QString &field)
{
    const Result r = exec(QStringLiteral("SELECT pg_catalog.col_description(a.attrelid, a.attnum)"
                                         " FROM pg_catalog.pg_attribute a"
                                         " WHERE a.attrelid = pg_catalog.to_regclass(?) AND a.attname = ?"
                                         " AND NOT a.attisdropped"),
                          {m_dialect.quoteName(table), m_dialect.foldName(field)});
    return r.value().toString();
}

bool PostgresConnection::setFieldDescription(const QString &table, const QString &field, const QString &description)
{
    // COMMENT takes no parameters; the text goes in as a literal (standard strings on).
    const QString text = description.isEmpty() ? QStringLiteral("NULL") : m_dialect.stringLiteral(description);
    return exec(QStringLiteral("COMMENT ON COLUMN %1.%2 IS %3")
                    .arg(m_dialect.quoteName(table), m_dialect.quoteName(field), text))
        .ok;
}

} // namespace zk::db
