// zalkor-admin add-audit: a named table of the database gets the program's
// audit log, on the server and in a local database; a name that is no table
// of the database is refused before anything is changed.
#include "platform/auditlog/AuditLog.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "tests/admin/runprogram.h"
#include "tests/support/testdatabase.h"

#include <QTest>

using zk::test::Run;
using zk::test::TestDatabase;
using zk::test::runProgram;

namespace {

// zalkor-admin add-audit `table` on the database of `db`.
Run addAudit(TestDatabase &db, const QString &table)
{
    return runProgram(QStringLiteral(ZALKOR_ADMIN), {QStringLiteral("add-audit"), table,
                                                     db.isServer() ? QStringLiteral("-d") : QStringLiteral("--local"),
                                                     db.databaseName()});
}

// "Teile" with one part, and a view over it.
bool createParts(zk::db::Connection &db)
{
    const zk::db::Dialect &d = db.dialect();
    return db.createTable(QStringLiteral("Teile"),
                          {{QStringLiteral("ZKID"), zk::db::ColumnType::of(zk::db::ColumnKind::AutoInc)},
                           {QStringLiteral("Artikelnummer"), zk::db::ColumnType::string(20)}})
        && db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES ('A-1')").arg(d.quoteName(QStringLiteral("Teile")),
                                                                             d.quoteName(QStringLiteral("Artikelnummer"))))
               .ok
        && db.exec(QStringLiteral("CREATE VIEW %1 AS SELECT * FROM %2")
                       .arg(d.quoteName(QStringLiteral("Teileansicht")), d.quoteName(QStringLiteral("Teile"))))
               .ok;
}

// Changes the part, and returns the audit rows of "Teile" ("U A-2"), or "-"
// when the table has no audit log.
QStringList changeAndReadLog(zk::db::Connection &db)
{
    const zk::db::Dialect &d = db.dialect();
    const QString nummer = d.quoteName(QStringLiteral("Artikelnummer"));
    if (!db.exec(QStringLiteral("UPDATE %1 SET %2 = 'A-2'").arg(d.quoteName(QStringLiteral("Teile")), nummer)).ok)
        return {QStringLiteral("update failed: ") + db.lastError().text};
    if (!zk::audit::hasAuditLog(db, QStringLiteral("Teile")))
        return {QStringLiteral("-")};
    const zk::db::Result log = db.exec(QStringLiteral("SELECT %1, %2, %3 FROM %4")
                                           .arg(d.quoteName(QStringLiteral("Audit Update Type")), nummer,
                                                d.quoteName(QStringLiteral("Audit User ID")),
                                                d.quoteName(zk::audit::auditTableName(QStringLiteral("Teile")))));
    if (!log.ok)
        return {log.error.text};
    QStringList rows;
    for (int r = 0; r < log.rows.size(); ++r)
        rows << log.value(r, 0).toString() + QLatin1Char(' ') + log.value(r, 1).toString()
                    + (log.value(r, 2).toString().isEmpty() ? QStringLiteral(" ohne Benutzer") : QString());
    return rows;
}

} // namespace

class tst_AddAudit : public QObject
{
    Q_OBJECT
private slots:
    void changesOfTheTableAreLogged_data() { zk::test::addEngineRows(); }
    void changesOfTheTableAreLogged();
    void whatIsNoTableIsRefused_data();
    void whatIsNoTableIsRefused();
};

void tst_AddAudit::changesOfTheTableAreLogged()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(conn, db);
    QVERIFY2(createParts(*conn), qPrintable(conn->lastError().text));

    // The name as the administrator types it; the database's own spelling is used.
    const Run r = addAudit(db, QStringLiteral("teile"));
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    QVERIFY(zk::audit::hasAuditLog(*conn, QStringLiteral("Teile")));
    QCOMPARE(changeAndReadLog(*conn), QStringList{QStringLiteral("U A-2")});
    // Running it again makes the log anew; the triggers are not doubled.
    const Run again = addAudit(db, QStringLiteral("Teile"));
    QVERIFY2(again.exitCode == 0, qPrintable(again.out + again.err));
    QCOMPARE(changeAndReadLog(*conn), QStringList{QStringLiteral("U A-2")});
}

void tst_AddAudit::whatIsNoTableIsRefused_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("name");
    for (const QString &engine : zk::test::databaseEngines()) {
        const QByteArray e = engine.toLatin1();
        QTest::newRow(e + ": unknown") << engine << QStringLiteral("Fehlt");
        QTest::newRow(e + ": statement in the name") << engine << QStringLiteral("Teile\" ; DROP TABLE \"Teile");
        QTest::newRow(e + ": quoted name") << engine << QStringLiteral("\"Teile\"");
        // A view is found but cannot carry the triggers: the log table made
        // before them is taken back.
        QTest::newRow(e + ": view") << engine << QStringLiteral("Teileansicht");
    }
}

void tst_AddAudit::whatIsNoTableIsRefused()
{
    QFETCH(QString, engine);
    QFETCH(QString, name);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(conn, db);
    QVERIFY2(createParts(*conn), qPrintable(conn->lastError().text));
    QStringList before = conn->tables();
    before.sort(Qt::CaseInsensitive);

    const Run r = addAudit(db, name);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QLatin1Char('"') + name + QLatin1Char('"'), Qt::CaseInsensitive), qPrintable(r.err));
    QStringList after = conn->tables();
    after.sort(Qt::CaseInsensitive);
    QCOMPARE(after, before);
    QCOMPARE(changeAndReadLog(*conn), QStringList{QStringLiteral("-")});
}

QTEST_MAIN(tst_AddAudit)
#include "tst_addaudit.moc"
