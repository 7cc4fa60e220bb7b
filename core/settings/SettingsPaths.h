#pragma once
// Paths of the settings file in the form the program uses: through the path
// map, folders with their trailing "/".
#include <platform/fs/PathMap.h>

#include <QString>

namespace zk::settings {

inline QString ConfigLocalFile(const QString &raw)
{
    const QString t = raw.trimmed();
    return t.isEmpty() ? QString() : zk::fs::pathMap().toLocal(t);
}

inline QString ConfigLocalFolder(const QString &raw)
{
    const QString file = ConfigLocalFile(raw);
    if (file.isEmpty() || file.endsWith(QLatin1Char('/')) || file.endsWith(QLatin1Char('\\')))
        return file;
    return file + QLatin1Char('/');
}

} // namespace zk::settings
