#pragma once
#include <QString>

namespace zk::fs {

// True when `name` can be used as one component of a file name built from record
// data or user input without leaving the folder it is put in: not empty, not "." or
// "..", and no "/", "\" or NUL.
bool isSafeFileNameComponent(const QString &name);

// folder + "/" + name when the name is a safe component (see above), else an empty
// text. The folder may end in "/" or not.
QString safeChildPath(const QString &folder, const QString &name);

} // namespace zk::fs
