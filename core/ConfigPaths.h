#pragma once
// Paths of the settings file in the form the program uses: through the path
// map, folders with their trailing "/". Shared by the settings store's sources.
#include "core/Morvutil.h"
#include "platform/fs/PathMap.h"

#include <QString>

inline QString ConfigLocalFile(const QString &raw)
{
    const QString t = raw.trimmed();
    return t.isEmpty() ? QString() : zk::fs::pathMap().toLocal(t);
}

inline QString ConfigLocalFolder(const QString &raw)
{
    const QString file = ConfigLocalFile(raw);
    return file.isEmpty() ? file : AddPathDelimiter(file);
}
