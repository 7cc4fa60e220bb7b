#include "platform/fs/SafeName.h"

namespace zk::fs {

bool isSafeFileNameComponent(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0)
            return false;
    }
    return true;
}

QString safeChildPath(const QString &folder, const QString &name)
{
    if (!isSafeFileNameComponent(name))
        return QString();
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

} // namespace zk::fs
