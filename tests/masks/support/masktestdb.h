#pragma once
// The database of the mask field tests, on the engine of the current run:
// "Teile" with one record (ZKID 1) and the empty "Positionen", created through
// the program's own connection layer.

#include "tests/support/testdatabase.h"

#include <QString>
#include <QVariant>

#include <memory>

class QObject;

namespace zk::test {

class MaskTestDatabase
{
public:
    explicit MaskTestDatabase(const QString &engine);

    bool isValid() const { return m_connection != nullptr && m_error.isEmpty(); }
    QString error() const { return m_error; }
    zk::db::Connection &connection() { return *m_connection; }

    // The value of a field of record 1 of "Teile", as the database holds it.
    QVariant stored(const QString &field);
    // Runs a statement (names unquoted: folded on both engines).
    bool exec(const QString &sql, const QVariantList &values = {});
    // Record 1 gets back the values it was created with.
    bool resetPart();

private:
    TestDatabase m_db;
    std::unique_ptr<zk::db::Connection> m_connection;
    QString m_error;
};

// The engine of the current run of a test program started by runPerEngine().
QString currentEngine();
// Runs the test object once per engine ("sqlite", then "postgresql"), each run
// with currentEngine() set; the result counts the failures of both. The
// PostgreSQL run fails, never skips, without the test server.
int runPerEngine(QObject &test, int argc, char **argv);

} // namespace zk::test
