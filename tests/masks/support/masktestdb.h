#pragma once
// The SQLite database of the mask tests: a parts table "Teile" with one
// record and a detail table "Positionen".

#include <QString>

namespace zk::test {

// Opens (creates) the database file under the connection name and fills it;
// false when that fails.
bool createMaskTestDatabase(const QString &connectionName, const QString &file);

} // namespace zk::test
