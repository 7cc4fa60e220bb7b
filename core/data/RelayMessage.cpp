/*
 * Turns shared searches into message text and back, and finds names in paths, the rights file and
 * client entries. compose() and parse() must keep the same line order, since position alone tells
 * the fields apart.
 */
#include "core/data/RelayMessage.h"

#include "platform/db/Relay.h"
#include "platform/fs/FileNames.h"
#include "platform/fs/PathMap.h"
#include "platform/ini/IniFile.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

QString SharedSearchText::compose() const
{
    return QStringList{condition, maskFile, table, text}.join(QLatin1String("\r\n"));
}

SharedSearchText SharedSearchText::parse(const QString &message)
{
    // CR LF comes first so that it counts as one break; tried after a lone CR, it would yield an
    // extra empty line.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = message.split(lineEnd);
    SharedSearchText s;
    s.condition = lines.value(0);
    s.maskFile = lines.value(1);
    s.table = lines.value(2);
    s.text = lines.mid(3).join(QLatin1Char('\n'));
    return s;
}

QString FileNamePart(const QString &path)
{
    // Without a separator both searches give -1, so mid(0) returns the whole text.
    const qsizetype slash = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

QString RightsFileAdministrator(const QString &databaseFolder)
{
    if (databaseFolder.trimmed().isEmpty())
        return {};
    const QString file = zk::fs::localPath(AddPathDelimiter(databaseFolder) + QLatin1String("ZalkorSec.dat"));
    if (!QFileInfo(file).isFile())
        return {};
    const zk::ini::IniFile ini(file);
    return ini.readString(QStringLiteral("CONFIG"), QStringLiteral("ADMIN")).trimmed();
}

QString RelayClientName(const zk::db::RelayClient &client)
{
    return client.description.isEmpty() ? client.login : client.description;
}
