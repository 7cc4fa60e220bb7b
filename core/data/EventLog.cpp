/*
 * Each entry opens, writes and closes the file by itself, so no handle is held between errors; the
 * DbError overload passes its text to the other one.
 */
#include "core/data/EventLog.h"

#include "platform/db/Types.h"
#include "platform/text/German.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

bool EventLog::append(const QString &text) const
{
    if (m_file.isEmpty())
        return false;
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line = zk::text::formatDateTime(QDateTime::currentDateTime()) + QLatin1String("  ") + line + QLatin1String("\r\n");

    QFile f(m_file);
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Append;
    // The size is checked before writing, so one entry can still carry the file past the limit.
    if (QFileInfo(m_file).size() > kMaxBytes)
        mode = QIODevice::WriteOnly | QIODevice::Truncate;
    if (!f.open(mode))
        return false;
    return f.write(line.toUtf8()) >= 0;
}

bool EventLog::append(const zk::db::DbError &error) const
{
    return append(error.logText());
}
