/*
 * Holds the record interface's destructor and builds the paths of the two INI files in the user
 * folder.
 */
#include "cad/viewers/ViewerRecords.h"

#include "cad/viewers/ViewerContext.h"

#include <QDir>

namespace zk::viewers {

ViewerRecords::~ViewerRecords() = default;

QString ViewerContext::userIniFile() const
{
    return QDir(userFolder).filePath(databaseUser + QStringLiteral(".ini"));
}

QString ViewerContext::menuIniFile() const
{
    return QDir(userFolder).filePath(QStringLiteral("Menu.ini"));
}

} // namespace zk::viewers
