#pragma once

#include <QString>

namespace zk::dde {

// The socket of one service and topic, in the user's private folder
// (zk::fs::privateTempFolder(): $XDG_RUNTIME_DIR/zalkor or
// <temp>/zalkor-<uid>, mode 0700). DDE names ignore case, so both are
// folded to lower case; any character other than a-z, 0-9, '.' and '_' is
// written as %XX, which keeps the name inside the folder and keeps
// "a-b"/"c" apart from "a"/"b-c". Empty when there is no private folder.
QString socketPath(const QString &service, const QString &topic);

// Default time-out of a client's connect and of each transaction, in ms.
constexpr int kDefaultTimeoutMs = 5000;

} // namespace zk::dde
