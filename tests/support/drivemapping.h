#pragma once

#include "platform/fs/PathMap.h"

namespace zk::test {

// The program-wide path map holds one drive for the life of a test.
class DriveMapping
{
public:
    DriveMapping(const QString &drive, const QString &folder)
    {
        zk::fs::pathMap().clear();
        zk::fs::pathMap().add(drive, folder);
    }
    ~DriveMapping() { zk::fs::pathMap().clear(); }
    DriveMapping(const DriveMapping &) = delete;
    DriveMapping &operator=(const DriveMapping &) = delete;
};

} // namespace zk::test
