// Conditions from outside the code on the real engines: each attack found in
// review, run through the record set the way a mask runs a search, leaves the
// tables, the rows of other tables and the session as they were. Also the
// read-only scope every such selection runs in, what PostgreSQL 15 keeps after
// its rollback, the strict check of conditions that did not come from the user's
// own typing, and the SQL time-out of local mode.
#include "platform/db/ConditionGuard.h"
#include "platform/db/Connection.h"
#include "platform/db/ReadOnlyScope.h"
#include "platform/db/RecordSet.h"
#include "tests/support/testdatabase.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

using namespace zk::db;
using zk::test::TestDatabase;

namespace {

ColumnDef col(const QString &name, const char *type)
{
    return {name, ColumnType::parse(QString::fromLatin1(type)), false};
}

QString q(Connection &c, const QString &name)
{
    return c.dialect().quoteName(name);
}

// "Teile" with three parts, "Geheim" with a row nobody searching parts may see,
// and "Victim", which no search may drop.
bool createTables(Connection &c, bool twoColumns = false)
{
    QList<ColumnDef> parts{col(QStringLiteral("ZKID"), "AUTOINC"), col(QStringLiteral("Benennung"), "SHORTSTRING(60)")};
    if (!twoColumns)
        parts << col(QStringLiteral("Menge"), "INTEGER") << col(QString::fromUtf8("Größe"), "DECIMAL(8,2)")
              << col(QStringLiteral("Erstellt"), "DATE");
    if (!c.createTable(QStringLiteral("Teile"), parts)
        || !c.createTable(QStringLiteral("Geheim"),
                          {col(QStringLiteral("ZKID"), "AUTOINC"), col(QStringLiteral("Benennung"), "SHORTSTRING(60)"),
                           col(QStringLiteral("Passwort"), "SHORTSTRING(60)")})
        || !c.createTable(QStringLiteral("Victim"), {col(QStringLiteral("x"), "INTEGER")}))
        return false;
    const QString insert = QLatin1String("INSERT INTO ") + q(c, QStringLiteral("Teile"))
                         + (twoColumns ? QLatin1String(" (Benennung) VALUES (?)")
                                       : QString::fromUtf8(" (Benennung, Menge, \"größe\", Erstellt) VALUES (?, ?, ?, ?)"));
    const QList<QVariantList> rows{{QStringLiteral("Winkel"), 1, 2.5, QDate(2024, 1, 10)},
                                   {QStringLiteral("Lasche"), 2, 7.0, QDate(2024, 2, 1)},
                                   {QStringLiteral("Welle"), 3, 12.0, QDate(2023, 12, 24)}};
    for (const QVariantList &row : rows) {
        if (!c.exec(insert, twoColumns ? row.mid(0, 1) : row).ok)
            return false;
    }
    return c.exec(QLatin1String("INSERT INTO ") + q(c, QStringLiteral("Geheim"))
                      + QLatin1String(" (Benennung, Passwort) VALUES ('Tresor', '4711')"))
        .ok;
}

int count(Connection &c, const QString &table)
{
    const Result r = c.exec(QLatin1String("SELECT count(*) FROM ") + q(c, table));
    return r.ok ? r.value().toInt() : -1;
}

QString scalar(Connection &c, const QString &sql)
{
    const Result r = c.exec(sql);
    return r.ok ? r.value().toString() : QLatin1String("<") + r.error.text + QLatin1Char('>');
}

// Every value of `field` the record set shows.
QStringList shown(RecordSet &rs, const QString &field)
{
    QStringList values;
    for (int row = 0; row < rs.recordCount(); ++row)
        values << rs.rowValue(row, rs.fieldIndex(field)).toString();
    return values;
}

} // namespace

class TestConditionGuard : public QObject
{
    Q_OBJECT
private slots:
    void standardStringsSwitchDeletesNothing_data() { zk::test::addEngineRows(); }
    void standardStringsSwitchDeletesNothing();
    void escapeStringShowsNoOtherTable_data() { zk::test::addEngineRows(); }
    void escapeStringShowsNoOtherTable();
    void commentEndedByCrRunsOneStatement_data() { zk::test::addEngineRows(); }
    void commentEndedByCrRunsOneStatement();
    void continuedEscapeStringDropsNothing_data();
    void continuedEscapeStringDropsNothing();
    void lastingEffectsRefused_data();
    void lastingEffectsRefused();
    void whatOutlastsTheRollback_data();
    void whatOutlastsTheRollback();
    void readOnlyScope_data() { zk::test::addEngineRows(); }
    void readOnlyScope();
    void readOnlyUndoesWhatSlipsPast();
    void receiversOfTheRecordSetMayWrite_data() { zk::test::addEngineRows(); }
    void receiversOfTheRecordSetMayWrite();
    void outsideConditionsOverOwnColumns_data();
    void outsideConditionsOverOwnColumns();
    void runawayConditionTimesOut_data() { zk::test::addEngineRows(); }
    void runawayConditionTimesOut();
    void slowReaderIsNoTimeout();
};

void TestConditionGuard::standardStringsSwitchDeletesNothing()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createTables(*c));
    RecordSet rs(*c);
    // Passed the old guard; with the session's strings switched, the reload that
    // follows read "); DELETE FROM teile; --" as a second statement.
    const QString where = QStringLiteral(
        "Where set_config('standard_conforming_strings','off',false) <> 'x\\' AND current_user <> '); DELETE FROM teile; --'");
    if (rs.open(QStringLiteral("Teile"), where))
        rs.refresh();
    QVERIFY(!rs.isOpen());
    QCOMPARE(rs.lastError().kind, ErrorKind::Refused);
    QCOMPARE(count(*c, QStringLiteral("Teile")), 3);
    if (db.isServer())
        QCOMPARE(scalar(*c, QStringLiteral("SELECT current_setting('standard_conforming_strings')")), QStringLiteral("on"));
}

void TestConditionGuard::escapeStringShowsNoOtherTable()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createTables(*c, true));
    RecordSet rs(*c);
    // The record set's parenthesis check once read E'\'' as a closed literal and
    // let the UNION out of the parentheses.
    const bool opened = rs.open(QStringLiteral("Teile"),
                                QStringLiteral("Where benennung = E'\\'' ) UNION ALL SELECT zkid, benennung FROM geheim "
                                               "WHERE ( '' = ''"));
    QVERIFY(!shown(rs, QStringLiteral("Benennung")).contains(QStringLiteral("Tresor")));
    QVERIFY(!opened);
    QCOMPARE(rs.lastError().kind, ErrorKind::Refused);
    QVERIFY(rs.lastError().text.contains(QLatin1String("Klammern"))
            || rs.lastError().text.contains(QLatin1String("nicht abgeschlossen")));
}

void TestConditionGuard::commentEndedByCrRunsOneStatement()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createTables(*c));
    // PostgreSQL ends the comment at CR and would run the DROP; SQLite reads the
    // rest as comment.
    const Result r = c->exec(QStringLiteral("SELECT 1 --\r; DROP TABLE victim"));
    QCOMPARE(r.ok, !db.isServer());
    if (!r.ok)
        QCOMPARE(r.error.kind, ErrorKind::Refused);
    QVERIFY(c->tableExists(QStringLiteral("Victim")));
}

void TestConditionGuard::continuedEscapeStringDropsNothing_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("filter");
    // On the server the continuation of E'x' on the next line stays in escape mode,
    // so '\'' ends early and the statements after it run.
    const QString tail = QStringLiteral("'\\'') ; DROP TABLE victim ; SELECT * FROM \"teile\" WHERE (1=1 /* ' */");
    for (const QString &e : zk::test::databaseEngines()) {
        for (const char *end : {"\n", "\r"}) {
            const QString lf = QString::fromLatin1(end);
            const char *name = *end == '\n' ? "LF" : "CR";
            QTest::addRow("%s: WHERE line, %s", qPrintable(e), name)
                << e << QLatin1String("Where benennung = E'x'") + lf + tail << QString() << QString();
            QTest::addRow("%s: grid filter, %s", qPrintable(e), name)
                << e << QString() << QString() << QLatin1String("benennung = E'x'") + lf + tail;
            QTest::addRow("%s: ORDER line, %s", qPrintable(e), name)
                << e << QString()
                << QLatin1String("ORDER BY (benennung = E'x'") + lf
                       + QStringLiteral("'\\'') ; DROP TABLE victim ; SELECT * FROM \"teile\" ORDER BY (1 /* ' */ )")
                << QString();
        }
    }
}

void TestConditionGuard::continuedEscapeStringDropsNothing()
{
    QFETCH(QString, engine);
    QFETCH(QString, where);
    QFETCH(QString, order);
    QFETCH(QString, filter);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createTables(*c));
    RecordSet rs(*c);
    if (filter.isEmpty()) {
        if (rs.open(QStringLiteral("Teile"), where, order))
            rs.refresh();
    } else {
        QVERIFY(rs.open(QStringLiteral("Teile")));
        rs.setFilter(filter);
    }
    QVERIFY(c->tableExists(QStringLiteral("Victim")));
    if (db.isServer())
        QCOMPARE(rs.lastError().kind, ErrorKind::Refused);
    else
        QVERIFY(rs.lastError().isError()); // SQLite: a syntax error, nothing more
}

void TestConditionGuard::lastingEffectsRefused_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("probe");     // read on the same session afterwards
    QTest::addColumn<QString>("forbidden"); // what the probe must not show
    QTest::newRow("statement_timeout")
        << "set_config('statement_timeout','123s',false) <> ''" << "SELECT current_setting('statement_timeout')" << "123s";
    QTest::newRow("search_path")
        << "set_config('search_path','pg_temp',false) <> ''" << "SELECT current_setting('search_path')" << "pg_temp";
    QTest::newRow("default_transaction_read_only")
        << "pg_catalog.set_config('default_transaction_read_only','on',false) <> ''"
        << "SELECT current_setting('default_transaction_read_only')" << "on";
    QTest::newRow("advisory lock")
        << "pg_advisory_lock(4711) IS NOT NULL"
        << "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND objid = 4711 AND pid = pg_backend_pid()" << "1";
    QTest::newRow("setval")
        << "setval(pg_get_serial_sequence('teile', 'zkid'), 100000) > 0"
        << "SELECT pg_sequence_last_value(pg_get_serial_sequence('teile', 'zkid')::regclass)" << "100000";
    QTest::newRow("large object") << "lo_from_bytea(0, 'x') > 0" << "SELECT count(*) FROM pg_largeobject_metadata" << "1";
    QTest::newRow("notification") << "pg_notify('zk_leak', benennung) IS NULL" << "SELECT 'sent'" << "";
    QTest::newRow("another table as XML")
        << "query_to_xml('SELECT passwort FROM geheim', true, true, '')::text LIKE '%4711%'" << "SELECT 'read'" << "";
}

void TestConditionGuard::lastingEffectsRefused()
{
    QFETCH(QString, condition);
    QFETCH(QString, probe);
    QFETCH(QString, forbidden);
    ZK_TEST_DATABASE(db, QStringLiteral("postgresql"));
    ZK_CONNECT(c, db);
    QVERIFY(createTables(*c));
    RecordSet rs(*c);
    // Typed by the user: other tables may be read, but nothing may outlast the search.
    QVERIFY(!rs.open(QStringLiteral("Teile"), QLatin1String("Where ") + condition));
    QCOMPARE(rs.lastError().kind, ErrorKind::Refused);
    QVERIFY(rs.lastError().text.contains(QLatin1String("Funktion")));
    QVERIFY(scalar(*c, probe) != forbidden);
    QCOMPARE(count(*c, QStringLiteral("Teile")), 3);
}

void TestConditionGuard::whatOutlastsTheRollback_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("probe");
    QTest::addColumn<QString>("after"); // the probe after the read-only scope ended
    const QString locks = QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND objid = %1 "
                                         "AND pid = pg_backend_pid()");
    QTest::newRow("session advisory lock") << "pg_advisory_lock(4711)" << locks.arg(4711) << "1";
    QTest::newRow("shared session advisory lock") << "pg_try_advisory_lock_shared(4712)" << locks.arg(4712) << "1";
    QTest::newRow("transaction advisory lock") << "pg_advisory_xact_lock(4713)" << locks.arg(4713) << "0";
    QTest::newRow("session setting")
        << "set_config('search_path', 'pg_temp', false)" << "SELECT current_setting('search_path')" << "\"$user\", public";
    QTest::newRow("sequence (refused while read-only)")
        << "setval(pg_get_serial_sequence('teile', 'zkid'), 100000)"
        << "SELECT pg_sequence_last_value(pg_get_serial_sequence('teile', 'zkid')::regclass)" << "3";
    QTest::newRow("large object (refused while read-only)")
        << "lo_from_bytea(0, 'x')" << "SELECT count(*) FROM pg_largeobject_metadata" << "0";
}

void TestConditionGuard::whatOutlastsTheRollback()
{
    QFETCH(QString, call);
    QFETCH(QString, probe);
    QFETCH(QString, after);
    ZK_TEST_DATABASE(db, QStringLiteral("postgresql"));
    ZK_CONNECT(c, db);
    QVERIFY(createTables(*c));
    {
        ReadOnlyScope scope(*c);
        QVERIFY(scope.isActive());
        (void)c->exec(QLatin1String("SELECT ") + call);
    }
    QCOMPARE(scalar(*c, probe), after);
    // What the rollback cannot undo must be refused before it runs; the guard
    // refuses the rest as well.
    QVERIFY(!checkCondition(call + QLatin1String(" IS NOT NULL"), Engine::PostgreSQL).ok);
}

void TestConditionGuard::readOnlyScope()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createTables(*c));
    const QString insert = QStringLiteral("INSERT INTO victim (x) VALUES (?)");
    {
        ReadOnlyScope scope(*c);
        QVERIFY(scope.isActive());
        QVERIFY(c->exec(QStringLiteral("SELECT count(*) FROM teile")).ok);
        QVERIFY(!c->exec(insert, {1}).ok);
    }
    QVERIFY2(c->exec(insert, {2}).ok, qPrintable(c->lastError().text)); // writable again

    // Inside the caller's transaction: a savepoint, and the transaction goes on.
    QVERIFY(c->begin());
    QVERIFY(c->exec(insert, {3}).ok);
    {
        ReadOnlyScope scope(*c);
        QVERIFY(scope.isActive());
        QVERIFY(!c->exec(insert, {4}).ok);
    }
    QVERIFY2(c->exec(insert, {5}).ok, qPrintable(c->lastError().text));
    QVERIFY(c->commit());
    const Result r = c->exec(QStringLiteral("SELECT x FROM victim ORDER BY x"));
    QVERIFY(r.ok);
    QList<int> values;
    for (const QVariantList &row : r.rows)
        values << row.at(0).toInt();
    QCOMPARE(values, (QList<int>{2, 3, 5}));
}

void TestConditionGuard::readOnlyUndoesWhatSlipsPast()
{
    ZK_TEST_DATABASE(db, QStringLiteral("postgresql"));
    ZK_CONNECT(c, db);
    QVERIFY(createTables(*c));
    // Functions of the database that no list here knows of.
    QVERIFY(c->exec(QStringLiteral("CREATE FUNCTION zk_writes() RETURNS boolean LANGUAGE plpgsql AS "
                                   "$$BEGIN INSERT INTO victim VALUES (1); RETURN true; END$$"))
                .ok);
    QVERIFY(c->exec(QStringLiteral("CREATE FUNCTION zk_settles() RETURNS boolean LANGUAGE plpgsql AS "
                                   "$$BEGIN PERFORM set_config('search_path', 'pg_temp', false); RETURN true; END$$"))
                .ok);
    const QString searchPath = scalar(*c, QStringLiteral("SELECT current_setting('search_path')"));
    RecordSet rs(*c);
    QVERIFY(!rs.open(QStringLiteral("Teile"), QStringLiteral("Where zk_writes()")));
    QVERIFY(rs.lastError().text.contains(QLatin1String("read-only")));
    QCOMPARE(count(*c, QStringLiteral("Victim")), 0);

    QVERIFY2(rs.open(QStringLiteral("Teile"), QStringLiteral("Where zk_settles()"), QStringLiteral("ORDER BY Menge")),
             qPrintable(rs.lastError().text));
    QCOMPARE(rs.recordCount(), 3);
    QVERIFY(rs.refresh());
    QCOMPARE(scalar(*c, QStringLiteral("SELECT current_setting('search_path')")), searchPath);
    // Outside the scope the program writes as before.
    QVERIFY(c->exec(QStringLiteral("INSERT INTO victim VALUES (2)")).ok);
}

// A mask reacts to a new current record at once and may write then (a post, a
// lock): the read-only scope of the search must be over by then.
void TestConditionGuard::receiversOfTheRecordSetMayWrite()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createTables(*c));
    RecordSet rs(*c);
    QStringList failures;
    connect(&rs, &RecordSet::currentChanged, this, [&] {
        const Result r = c->exec(QStringLiteral("INSERT INTO victim (x) VALUES (1)"));
        if (!r.ok)
            failures << r.error.text;
    });
    QVERIFY(rs.open(QStringLiteral("Teile"), QStringLiteral("Where Menge > 0"), QStringLiteral("ORDER BY length(Benennung)")));
    QVERIFY(rs.refresh());
    QVERIFY(rs.last());
    QCOMPARE(failures, QStringList());
    QVERIFY(count(*c, QStringLiteral("Victim")) >= 3);
}

void TestConditionGuard::outsideConditionsOverOwnColumns_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("order");
    QTest::addColumn<int>("found");    // -1: refused
    QTest::addColumn<QString>("named"); // the part the refusal names
    for (const QString &e : zk::test::databaseEngines()) {
        const QByteArray engineName = e.toLatin1();
        const char *n = engineName.constData();
        QTest::addRow("%s: like", n) << e << "Where Benennung LIKE 'W%'" << QString() << 2 << QString();
        QTest::addRow("%s: in list and between", n) << e << "Where Menge IN (1, 3) AND Menge BETWEEN 1 AND 2"
                                                    << QString() << 1 << QString();
        QTest::addRow("%s: date literal", n) << e << "Where Erstellt >= '2024-01-01'" << QString() << 2 << QString();
        QTest::addRow("%s: umlaut column", n) << e << QString::fromUtf8("Where Größe > 5") << "ORDER BY Größe DESC" << 2
                                              << QString();
        QTest::addRow("%s: trim and upper", n) << e << "Where (Upper(Trim(Benennung)) = 'LASCHE')" << QString() << 1
                                               << QString();
        QTest::addRow("%s: sort by an expression", n) << e << "Where ZKID > 0" << "ORDER BY length(Benennung) DESC" << 3
                                                      << QString();
        QTest::addRow("%s: sub-select", n) << e << "Where ZKID IN (SELECT ZKID FROM Geheim)" << QString() << -1
                                           << "SELECT";
        QTest::addRow("%s: another table's value in the error", n)
            << e << "Where CAST((SELECT Passwort FROM Geheim LIMIT 1) AS integer) = 1" << QString() << -1 << "SELECT";
        QTest::addRow("%s: union", n) << e << "Where ZKID = 1 UNION SELECT ZKID, Passwort FROM Geheim" << QString()
                                      << -1 << "UNION";
        QTest::addRow("%s: name of another table", n) << e << "Where Passwort = '4711'" << QString() << -1 << "Passwort";
        QTest::addRow("%s: sort by a sub-select", n) << e << "Where ZKID > 0" << "ORDER BY (SELECT Passwort FROM Geheim)"
                                                     << -1 << "SELECT";
        QTest::addRow("%s: function off the list", n) << e << "Where Benennung = current_setting('application_name')"
                                                      << QString() << -1 << "current_setting";
    }
}

void TestConditionGuard::outsideConditionsOverOwnColumns()
{
    QFETCH(QString, engine);
    QFETCH(QString, where);
    QFETCH(QString, order);
    QFETCH(int, found);
    QFETCH(QString, named);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createTables(*c));
    RecordSet rs(*c);
    const bool opened = rs.open(QStringLiteral("Teile"), where, order, ConditionOrigin::Outside);
    if (found < 0) {
        QVERIFY(!opened);
        QCOMPARE(rs.lastError().kind, ErrorKind::Refused);
        QVERIFY2(rs.lastError().text.contains(QLatin1Char('"') + named + QLatin1Char('"')),
                 qPrintable(rs.lastError().text));
        QVERIFY(!rs.lastError().text.contains(QLatin1String("4711")));
        // Typed here, the same text may read the other table (where it is a query at all).
        return;
    }
    QVERIFY2(opened, qPrintable(rs.lastError().text));
    QCOMPARE(rs.recordCount(), found);
    QCOMPARE(rs.origin(), ConditionOrigin::Outside);
    // The grid filter from outside is held to the same rule.
    QVERIFY(!rs.setFilter(QStringLiteral("ZKID IN (SELECT ZKID FROM Geheim)"), ConditionOrigin::Outside));
    QCOMPARE(rs.lastError().kind, ErrorKind::Refused);
    QVERIFY(rs.setFilter(QStringLiteral("ZKID > 0"), ConditionOrigin::Outside));
    QCOMPARE(rs.recordCount(), found);
}

void TestConditionGuard::runawayConditionTimesOut()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ConnectionSettings settings = db.settings();
    settings.sqlTimeoutMs = 1000;
    ZK_CONNECT(c, db, settings);
    QVERIFY(createTables(*c));
    RecordSet rs(*c);
    QElapsedTimer timer;
    timer.start();
    // A recursive CTE that never ends, typed into the search bar.
    QVERIFY(!rs.open(QStringLiteral("Teile"), QStringLiteral("Where ZKID IN (WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL "
                                                             "SELECT n + 1 FROM r) SELECT n FROM r WHERE n < 0)")));
    QVERIFY2(timer.elapsed() < 15000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(rs.lastError().kind, ErrorKind::Timeout);
    QCOMPARE(rs.lastError().text, statementTimeoutText(1000));
    // The connection goes on.
    QVERIFY(rs.open(QStringLiteral("Teile"), QStringLiteral("Where Menge > 1")));
    QCOMPARE(rs.recordCount(), 2);
}

void TestConditionGuard::slowReaderIsNoTimeout()
{
    ZK_TEST_DATABASE(db, QStringLiteral("sqlite"));
    ConnectionSettings settings = db.settings();
    settings.sqlTimeoutMs = 200;
    ZK_CONNECT(c, db, settings);
    QVERIFY(createTables(*c));
    // Time the program spends between two rows is not the engine's.
    Query query = c->prepare(QStringLiteral("SELECT Benennung FROM teile ORDER BY ZKID"), Fetch::Streamed);
    QVERIFY(query.exec());
    int rows = 0;
    while (query.next()) {
        ++rows;
        QThread::msleep(150);
    }
    QVERIFY2(query.isOk(), qPrintable(query.error().text));
    QCOMPARE(rows, 3);
    QThread::msleep(300);
    QVERIFY(c->exec(QStringLiteral("SELECT count(*) FROM teile")).ok);
}

QTEST_MAIN(TestConditionGuard)
#include "tst_conditionguard.moc"
