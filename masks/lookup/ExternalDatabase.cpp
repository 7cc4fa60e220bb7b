/*
 * Opens a connection to a foreign database from a stored description and turns statement text with
 * field references into SQL with bound values. The driver id picks either Qt's PostgreSQL driver
 * with separate settings or ODBC with one attribute string, and both end in the same open step.
 * The statement builder shares no state with the connection: it returns SQL and a value list whose
 * order matches the question marks.
 */
#include "masks/lookup/ExternalDatabase.h"

#include "core/placeholders/Placeholders.h"

#include <QSqlError>

namespace zk::masks::lookup {

namespace {

// An ODBC attribute value: braced when it holds what would end it, so a
// password cannot add an attribute.
QString odbcValue(const QString &value)
{
    // Outer spaces also call for braces, since ODBC drivers may trim a bare value. Inside braces a
    // closing brace is doubled: a;b}c becomes {a;b}}c}.
    if (!value.contains(u';') && !value.contains(u'{') && !value.contains(u'}') && value.trimmed() == value)
        return value;
    return u'{' + QString(value).replace(u'}', QLatin1String("}}")) + u'}';
}

} // namespace

// Returns an invalid QSqlDatabase on failure, with the reason in `error` if one was passed. An
// unknown driver id is refused before any connection is registered under `connectionName`.
QSqlDatabase openExternalDatabase(const ExternalDb &s, const QString &connectionName, QString *error)
{
    const QString driver = s.driverId.toUpper();
    QSqlDatabase db;
    if (driver == QLatin1String("PG")) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        // "<local>" (the default) is the server on this machine, over its socket.
        if (!s.server.isEmpty() && s.server.compare(QLatin1String("<local>"), Qt::CaseInsensitive) != 0)
            db.setHostName(s.server);
        db.setPort(s.port.isEmpty() ? 5432 : s.port.toInt());
        db.setDatabaseName(s.database);
        db.setUserName(s.user);
        db.setPassword(s.password);
    } else if (driver == QLatin1String("MSSQL") || driver == QLatin1String("ORA")) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connectionName);
        QStringList attributes;
        if (driver == QLatin1String("MSSQL")) {
            attributes << QStringLiteral("DRIVER={FreeTDS}");
            // "host,port" names the port as SQL Server clients write it.
            const qsizetype comma = s.server.indexOf(u',');
            attributes << QStringLiteral("SERVER=") + odbcValue(comma < 0 ? s.server : s.server.left(comma));
            if (comma >= 0)
                attributes << QStringLiteral("PORT=") + odbcValue(s.server.mid(comma + 1).trimmed());
            attributes << QStringLiteral("DATABASE=") + odbcValue(s.database);
        } else {
            attributes << QStringLiteral("DRIVER={Oracle}") << QStringLiteral("DBQ=") + odbcValue(s.database)
                       << QStringLiteral("DATABASE=") + odbcValue(s.database);
            // The service name says where the server is; a server the file
            // names anyway is passed on for drivers that read it.
            if (!s.server.isEmpty())
                attributes << QStringLiteral("SERVER=") + odbcValue(s.server);
            if (!s.port.isEmpty())
                attributes << QStringLiteral("PORT=") + odbcValue(s.port);
            if (s.pooled)
                db.setConnectOptions(QStringLiteral("SQL_ATTR_CONNECTION_POOLING=SQL_CP_ONE_PER_DRIVER"));
        }
        attributes << QStringLiteral("UID=") + odbcValue(s.user) << QStringLiteral("PWD=") + odbcValue(s.password);
        // QODBC takes a full connection string in place of a data source name, so user and
        // password travel in it too.
        db.setDatabaseName(attributes.join(u';'));
    } else {
        if (error)
            *error = QStringLiteral("Unbekannte DriverID \"%1\".").arg(s.driverId);
        return {};
    }
    // isValid() is false when Qt has no plugin for the driver; the options above must be set
    // before open() to take effect.
    if (!db.isValid() || !db.open()) {
        if (error)
            *error = db.lastError().text();
        return {};
    }
    return db;
}

BoundStatement externalStatement(const QStringList &lines,
                                 const std::function<std::optional<QString>(const QString &field)> &fieldText)
{
    BoundStatement out;
    for (int i = 0; i < lines.size(); ++i) {
        // Pieces of plain text and references in turn; a reference between two
        // quotes becomes a bound value.
        QStringList plain;
        QList<QPair<QString, QString>> refs; // name, whole
        ScanFieldReferences(
            lines.at(i), [&plain](QStringView p) { plain << p.toString(); },
            [&refs](const QString &name, QStringView whole) {
                refs.append({name, whole.toString()});
                return true;
            });
        QString line;
        QVariantList values;
        // Piece k is the text before reference k, so the scanner has to report a plain piece, even
        // an empty one, ahead of each reference.
        for (int k = 0; k < plain.size(); ++k) {
            QString piece = plain.at(k);
            if (k < refs.size()) {
                const std::optional<QString> value = fieldText(refs.at(k).first);
                const bool standsAlone = value && piece.endsWith(u'\'') && k + 1 < plain.size()
                    && plain.at(k + 1).startsWith(u'\'');
                if (standsAlone) {
                    piece.chop(1);
                    // The closing quote is cut from the next piece before the loop reaches it.
                    // With NR='<ref>' the pieces NR=' and ' give NR=? and one bound value.
                    plain[k + 1] = plain.at(k + 1).mid(1);
                    line += piece + u'?';
                    values << *value;
                } else {
                    // Inside a longer literal the text is inserted with quotes doubled, O'Neil as
                    // O''Neil; a reference without a value stays as written.
                    line += piece + (value ? QString(*value).replace(u'\'', QLatin1String("''")) : refs.at(k).second);
                }
            } else {
                line += piece;
            }
        }
        // An empty line after the first ends the statement, and later lines are ignored. The test
        // comes after substitution, so a line whose references all yield empty text ends it too.
        if (i > 0 && line.isEmpty())
            break;
        if (i > 0)
            out.sql += u'\n';
        out.sql += line;
        out.values += values;
    }
    return out;
}

} // namespace zk::masks::lookup
