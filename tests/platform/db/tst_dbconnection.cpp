// The connection layer on both engines: opening, binding, keys, names, types,
// the guard, transactions, errors, descriptions, locks and reading large results.
#include "platform/db/ConditionGuard.h"
#include "platform/db/Connection.h"
#include "tests/support/testdatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QTest>

#include <unistd.h>
#include <pwd.h>

using namespace zk::db;
using zk::test::TestDatabase;

namespace {

// A table "Teile" with a key, a name and a number, and three rows.
bool createParts(Connection &c)
{
    if (!c.createTable(QStringLiteral("Teile"), {{QStringLiteral("ZKID"), ColumnType::parse(QStringLiteral("AUTOINC"))},
                                                 {QStringLiteral("Benennung"), ColumnType::string(50)},
                                                 {QStringLiteral("Menge"), ColumnType::of(ColumnKind::Integer)}}))
        return false;
    const QString insert = QLatin1String("INSERT INTO ") + c.dialect().quoteName(QStringLiteral("Teile"))
                         + QLatin1String(" (") + c.dialect().quoteName(QStringLiteral("Benennung")) + QLatin1String(", ")
                         + c.dialect().quoteName(QStringLiteral("Menge")) + QLatin1String(") VALUES (?, ?)");
    Query q = c.prepare(insert);
    for (const auto &[name, count] : {std::pair{"Winkel", 5}, {"Blech", 10}, {"Träger", 2}}) {
        if (!q.exec({QString::fromUtf8(name), count}))
            return false;
    }
    return true;
}

int partCount(Connection &c)
{
    const Result r = c.exec(QLatin1String("SELECT count(*) FROM ") + c.dialect().quoteName(QStringLiteral("Teile")));
    return r.ok ? r.value().toInt() : -1;
}

QString osUser()
{
    const passwd *pw = getpwuid(geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

} // namespace

class TestDbConnection : public QObject
{
    Q_OBJECT
private slots:
    void openAndVersion_data() { zk::test::addEngineRows(); }
    void openAndVersion();
    void positionalValues_data() { zk::test::addEngineRows(); }
    void positionalValues();
    void insertReturningKey_data() { zk::test::addEngineRows(); }
    void insertReturningKey();
    void namesIgnoreCase_data() { zk::test::addEngineRows(); }
    void namesIgnoreCase();
    void nestedTable_data() { zk::test::addEngineRows(); }
    void nestedTable();
    void longUserTablesCoexist_data() { zk::test::addEngineRows(); }
    void longUserTablesCoexist();
    void everyColumnType_data() { zk::test::addEngineRows(); }
    void everyColumnType();
    void guardStopsOutsideConditions_data();
    void guardStopsOutsideConditions();
    void secondStatementNeverRuns_data() { zk::test::addEngineRows(); }
    void secondStatementNeverRuns();
    void engineTakesOneStatement_data();
    void engineTakesOneStatement();
    void marksOnlyOutsideText_data() { zk::test::addEngineRows(); }
    void marksOnlyOutsideText();
    void preparedStatementsFollowTheSession_data() { zk::test::addEngineRows(); }
    void preparedStatementsFollowTheSession();
    void transactions_data() { zk::test::addEngineRows(); }
    void transactions();
    void transactionByStatement_data() { zk::test::addEngineRows(); }
    void transactionByStatement();
    void notificationsFromTheEventLoop_data() { zk::test::addEngineRows(); }
    void notificationsFromTheEventLoop();
    void errorsReachTheSink_data() { zk::test::addEngineRows(); }
    void errorsReachTheSink();
    void refusedConnectionHidesPassword_data();
    void refusedConnectionHidesPassword();
    void serverProtocols_data();
    void serverProtocols();
    void fieldDescriptions_data() { zk::test::addEngineRows(); }
    void fieldDescriptions();
    void tableLock_data() { zk::test::addEngineRows(); }
    void tableLock();
    void localAuditNamesTheProgramsUser();
    void largeResults_data() { zk::test::addEngineRows(); }
    void largeResults();
};

void TestDbConnection::openAndVersion()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(a, db, QStringLiteral("Anna B. (Werkstatt)"));
    ZK_CONNECT(b, db);
    QVERIFY(a->isOpen());
    QVERIFY(a->connectionName() != b->connectionName());
    if (db.isServer()) {
        QVERIFY2(a->serverVersion().startsWith(QLatin1String("PostgreSQL 15")), qPrintable(a->serverVersion()));
        QCOMPARE(a->login(), qEnvironmentVariable("PGUSER"));
        // The description is the server's application name; the time-out is the session's.
        const Result r = a->exec(QStringLiteral("SELECT current_setting('application_name'),"
                                                " current_setting('statement_timeout'),"
                                                " current_setting('standard_conforming_strings')"));
        QVERIFY2(r.ok, qPrintable(r.error.text));
        QCOMPARE(r.value(0, 0).toString(), QStringLiteral("Anna B. (Werkstatt)"));
        QCOMPARE(r.value(0, 1).toString(), QStringLiteral("30s"));
        QCOMPARE(r.value(0, 2).toString(), QStringLiteral("on"));
    } else {
        QVERIFY2(a->serverVersion().startsWith(QLatin1String("SQLite 3.")), qPrintable(a->serverVersion()));
        QVERIFY(a->login().isEmpty());
        QVERIFY(QFileInfo::exists(QDir(db.databaseName()).filePath(QStringLiteral("Zalkor.db"))));
    }
    // A second connection from the same settings sees the first one's table.
    QVERIFY(createParts(*a));
    std::unique_ptr<Connection> c = b->reopen();
    QVERIFY(!c->isOpen());
    QVERIFY(c->open());
    QCOMPARE(partCount(*c), 3);

    a->close();
    QVERIFY(!a->isOpen());
    QVERIFY(a->serverVersion().isEmpty());
    const Result afterClose = a->exec(QStringLiteral("SELECT 1"));
    QVERIFY(!afterClose.ok);
    QCOMPARE(afterClose.error.kind, ErrorKind::ConnectionFailed);
    QVERIFY(a->open()); // and again
    QCOMPARE(partCount(*a), 3);
}

void TestDbConnection::positionalValues()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(c->createTable(QStringLiteral("Werte"), {{QStringLiteral("ZKID"), ColumnType::of(ColumnKind::AutoInc)},
                                                     {QStringLiteral("Text"), ColumnType::string(200)},
                                                     {QStringLiteral("Zahl"), ColumnType::of(ColumnKind::Integer)}}));
    const struct
    {
        QString text;
        QVariant number;
    } rows[] = {
        {QString::fromUtf8("Größe Ä Ö Ü ß €"), 1},
        {QStringLiteral("O'Brien \"Zoll\" C:\\Daten ; --"), 2},
        {QStringLiteral("'); DROP TABLE werte; --"), 3},
        {QStringLiteral(":name ? $1 :old$Feld"), 4},
        {QString(), QVariant()}, // NULL in both
        {QStringLiteral(""), 6}, // empty text is not NULL
    };
    Query insert = c->prepare(QLatin1String("INSERT INTO ") + c->dialect().quoteName(QStringLiteral("Werte"))
                              + QLatin1String(" (Text, Zahl) VALUES (?, ?)"));
    for (const auto &r : rows)
        QVERIFY2(insert.exec({r.text, r.number}), qPrintable(insert.error().text));

    const Result all = c->exec(QStringLiteral("SELECT Text, Zahl FROM Werte ORDER BY ZKID"));
    QVERIFY2(all.ok, qPrintable(all.error.text));
    QCOMPARE(all.rows.size(), int(std::size(rows)));
    for (int i = 0; i < all.rows.size(); ++i) {
        QCOMPARE(all.value(i, 0).isNull(), rows[i].text.isNull());
        QCOMPARE(all.value(i, 0).toString(), rows[i].text);
        QCOMPARE(all.value(i, 1).isNull(), rows[i].number.isNull());
        QCOMPARE(all.value(i, 1).toInt(), rows[i].number.toInt());
    }
    // Values compare as values: the quoted text is found by a bound parameter.
    const Result found = c->exec(QStringLiteral("SELECT Zahl FROM Werte WHERE Text = ?"), {rows[1].text});
    QCOMPARE(found.value().toInt(), 2);
    const Result nulls = c->exec(QStringLiteral("SELECT count(*) FROM Werte WHERE Text IS NULL AND Zahl IS NULL"));
    QCOMPARE(nulls.value().toInt(), 1);
}

void TestDbConnection::insertReturningKey()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(a, db);
    ZK_CONNECT(b, db);
    QVERIFY(createParts(*a));
    const QString insert = QStringLiteral("INSERT INTO Teile (Benennung, Menge) VALUES (?, ?);");
    // Keys from two connections taking turns: each gets its own record's key.
    QList<qint64> keys;
    for (int i = 0; i < 4; ++i) {
        Connection &c = i % 2 ? *b : *a;
        const std::optional<qint64> key = c.insertReturning(insert, {QStringLiteral("Teil %1").arg(i), i});
        QVERIFY2(key, qPrintable(c.lastError().text));
        keys << *key;
        const Result row = c.exec(QStringLiteral("SELECT Benennung FROM Teile WHERE ZKID = ?"), {*key});
        QCOMPARE(row.value().toString(), QStringLiteral("Teil %1").arg(i));
    }
    QCOMPARE(QSet<qint64>(keys.begin(), keys.end()).size(), 4);
    QVERIFY(keys.first() > 3);
    // A failed insert gives no key.
    QVERIFY(!a->insertReturning(QStringLiteral("INSERT INTO Fehlt (x) VALUES (?)"), {1}));
    QVERIFY(a->lastError().isError());
}

void TestDbConnection::namesIgnoreCase()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c));
    const Dialect &d = c->dialect();
    // A user types names unquoted, in any case; the program quotes them.
    for (const QString &sql : {QStringLiteral("select benennung from teile where menge = 10"),
                               QStringLiteral("SELECT BENENNUNG FROM TEILE WHERE MENGE = 10"),
                               QLatin1String("SELECT ") + d.quoteName(QStringLiteral("BENENNUNG")) + QLatin1String(" FROM ")
                                   + d.quoteName(QStringLiteral("Teile")) + QLatin1String(" WHERE ")
                                   + d.quoteName(QStringLiteral("menge")) + QLatin1String(" = 10")}) {
        Query q = c->query(sql);
        QVERIFY2(q.isOk(), qPrintable(sql + QLatin1String(": ") + q.error().text));
        QVERIFY(q.next());
        QCOMPARE(q.value(QStringLiteral("Benennung")).toString(), QStringLiteral("Blech"));
    }
    QVERIFY(c->tableExists(QStringLiteral("TEILE")));
    QVERIFY(c->tableExists(QStringLiteral("teile")));
    QVERIFY(!c->tableExists(QStringLiteral("Teil")));
    QVERIFY(c->record(QStringLiteral("TEILE")).contains(QStringLiteral("BENENNUNG")));
    const QList<ColumnInfo> cols = c->columns(QStringLiteral("tEILE"));
    QCOMPARE(cols.size(), 3);
    QCOMPARE(cols.at(0).type.kind, ColumnKind::AutoInc);
    QCOMPARE(cols.at(1).name.compare(QLatin1String("Benennung"), Qt::CaseInsensitive), 0);
    QCOMPARE(cols.at(1).type, ColumnType::string(50));
    QVERIFY(c->tables().contains(d.foldName(QStringLiteral("Teile"))));
}

void TestDbConnection::nestedTable()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    const QString nested = Dialect::nestedName(QStringLiteral("Teile"), QStringLiteral("Audit Log"));
    QVERIFY(c->createTable(nested, {{QStringLiteral("ZKID"), ColumnType::of(ColumnKind::AutoInc)},
                                    {QStringLiteral("ZKParent"), ColumnType::of(ColumnKind::Integer)},
                                    {QStringLiteral("Aenderung"), ColumnType::of(ColumnKind::Memo)}}));
    QVERIFY(c->createIndex(nested, QStringLiteral("IParent"), {QStringLiteral("ZKParent")}));
    // The key and the column of the index lead one; the text none.
    const QList<ColumnInfo> columns = c->columns(nested);
    QCOMPARE(columns.size(), 3);
    QVERIFY(columns.at(0).indexed);
    QVERIFY(columns.at(1).indexed);
    QVERIFY(!columns.at(2).indexed);
    const QString q = c->dialect().quoteName(QStringLiteral("TEILE:AUDIT LOG"));
    QVERIFY(q.contains(QLatin1Char(':')));
    QVERIFY(c->insertReturning(QLatin1String("INSERT INTO ") + q + QLatin1String(" (ZKParent, Aenderung) VALUES (?, ?)"),
                               {7, QStringLiteral("Menge 5 -> 6")}));
    const Result r = c->exec(QLatin1String("SELECT Aenderung FROM ") + q + QLatin1String(" WHERE ZKParent = ?"), {7});
    QCOMPARE(r.value().toString(), QStringLiteral("Menge 5 -> 6"));
    QVERIFY(c->tableExists(nested));
    QVERIFY(!c->tableExists(QStringLiteral("Teile"))); // the nested table is not its parent
    QVERIFY(c->tables().contains(c->dialect().foldName(nested)));
    QVERIFY(c->dropTable(nested));
    QVERIFY(!c->tableExists(nested));
    QVERIFY2(c->dropTable(nested), qPrintable(c->lastError().text)); // a missing table is no error
}

void TestDbConnection::longUserTablesCoexist()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    // Two users whose names differ only after PostgreSQL's 63-byte cut, each with
    // a table and a nested table of their own.
    const QString users[] = {QString(199, QLatin1Char('m')) + QLatin1Char('A'),
                             QString(199, QLatin1Char('m')) + QLatin1Char('B')};
    for (const QString &user : users) {
        const QString table = zk::db::sanitizeTableName(user);
        for (const QString &name : {table, Dialect::nestedName(table, QStringLiteral("ZKChat"))}) {
            QVERIFY2(c->createTable(name, {{QStringLiteral("ZKID"), ColumnType::of(ColumnKind::AutoInc)},
                                           {QStringLiteral("MSGUser"), ColumnType::string(50)}}),
                     qPrintable(c->lastError().text));
            QVERIFY(c->createIndex(name, QStringLiteral("IPrimary"), {QStringLiteral("ZKID"), QStringLiteral("MSGUser")}));
            QVERIFY(c->insertReturning(QLatin1String("INSERT INTO ") + c->dialect().quoteName(name)
                                           + QLatin1String(" (MSGUser) VALUES (?)"),
                                       {user.right(1)}));
        }
    }
    for (const QString &user : users) {
        const QString table = zk::db::sanitizeTableName(user);
        for (const QString &name : {table, Dialect::nestedName(table, QStringLiteral("ZKChat"))}) {
            const Result r = c->exec(QLatin1String("SELECT MSGUser FROM ") + c->dialect().quoteName(name));
            QCOMPARE(r.rows.size(), 1);
            QCOMPARE(r.value().toString(), user.right(1));
        }
    }
    QCOMPARE(c->tables().size(), 4);
}

void TestDbConnection::everyColumnType()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    const QDate date(2024, 2, 29);
    const QTime time(7, 5, 3, 250);
    const QDateTime stamp(QDate(2023, 12, 31), QTime(23, 59, 58, 7));
    QByteArray blob;
    for (int i = 0; i < 256; ++i)
        blob.append(char(i));
    const QString memo = QString::fromUtf8("Zeile ä\r\n").repeated(5000);
    const struct
    {
        const char *name;
        const char *type;
        QVariant value;
    } cols[] = {
        {"Anzahl", "BYTE", 255},
        {"Kurz", "SMALLINT", -32768},
        {"Wort", "WORD", 65535},
        {"Menge", "Integer", -2147483647},
        {"Gross", "LARGEINT", (qint64(1) << 40) + 3},
        {"Laenge", "DECIMAL(0,2)", 12345.67},
        {"Faktor", "FLOAT", 3.25e10},
        {"Aktiv", "BOOLEAN", true},
        {"Datum", "DATE", date},
        {"Zeit", "TIME", time},
        {"Erstellt", "TIMESTAMP", stamp},
        {"Auftrag", "SHORTSTRING(30)", QStringLiteral("Blech 1,5 mm")},
        {"Kennung", "CHAR(10)", QStringLiteral("ab")},
        {"Bemerkung", "MEMO", memo},
        {"Bild", "GRAPHIC", blob},
    };
    QList<ColumnDef> defs{{QStringLiteral("ZKID"), ColumnType::parse(QStringLiteral("AUTOINC"))}};
    QStringList names;
    QVariantList values;
    for (const auto &col : cols) {
        const ColumnType t = ColumnType::parse(QLatin1String(col.type));
        QVERIFY2(t.isValid(), col.type);
        defs.append({QLatin1String(col.name), t});
        names << c->dialect().quoteName(QLatin1String(col.name));
        values << col.value;
    }
    QVERIFY2(c->createTable(QStringLiteral("Typen"), defs), qPrintable(c->lastError().text));
    QStringList marks(names.size(), QStringLiteral("?"));
    const std::optional<qint64> key = c->insertReturning(QLatin1String("INSERT INTO Typen (") + names.join(QLatin1String(", "))
                                                             + QLatin1String(") VALUES (") + marks.join(QLatin1String(", "))
                                                             + QLatin1Char(')'),
                                                         values);
    QVERIFY2(key, qPrintable(c->lastError().text));
    // A second row holds false, so a Boolean cannot pass by being always true.
    QVERIFY(c->exec(QStringLiteral("INSERT INTO Typen (Aktiv) VALUES (?)"), {false}).ok);

    const Result r = c->exec(QLatin1String("SELECT ") + names.join(QLatin1String(", "))
                             + QLatin1String(" FROM Typen ORDER BY ZKID"));
    QVERIFY2(r.ok, qPrintable(r.error.text));
    QCOMPARE(r.value(0, 0).toInt(), 255);
    QCOMPARE(r.value(0, 1).toInt(), -32768);
    QCOMPARE(r.value(0, 2).toInt(), 65535);
    QCOMPARE(r.value(0, 3).toInt(), -2147483647);
    QCOMPARE(r.value(0, 4).toLongLong(), (qint64(1) << 40) + 3);
    QCOMPARE(r.value(0, 5).toDouble(), 12345.67);
    QCOMPARE(r.value(0, 6).toDouble(), 3.25e10);
    QCOMPARE(r.value(0, 7).toBool(), true);
    QCOMPARE(r.value(1, 7).toBool(), false);
    QCOMPARE(r.value(0, 8).toDate(), date);
    QCOMPARE(r.value(0, 9).toTime(), time);
    QCOMPARE(r.value(0, 10).toDateTime(), stamp);
    QCOMPARE(r.value(0, 11).toString(), QStringLiteral("Blech 1,5 mm"));
    QCOMPARE(r.value(0, 12).toString(), QStringLiteral("ab")); // not padded
    QCOMPARE(r.value(0, 13).toString(), memo);
    QCOMPARE(r.value(0, 14).toByteArray(), blob);

    // Dates and times compare in SQL against bound values on both engines.
    const Result newer = c->exec(QStringLiteral("SELECT count(*) FROM Typen WHERE Erstellt > ? AND Datum = ? AND Zeit < ?"),
                                 {stamp.addSecs(-1), date, QTime(8, 0)});
    QVERIFY2(newer.ok, qPrintable(newer.error.text));
    QCOMPARE(newer.value().toInt(), 1);
    // Too long for SHORTSTRING(30): the server refuses; SQLite keeps it (no length check).
    const Result tooLong = c->exec(QStringLiteral("INSERT INTO Typen (Auftrag) VALUES (?)"), {QString(31, QLatin1Char('x'))});
    QCOMPARE(tooLong.ok, !db.isServer());

    // The table's description reads back as the kinds it was made of.
    const QList<ColumnInfo> info = c->columns(QStringLiteral("Typen"));
    QCOMPARE(info.size(), defs.size());
    for (int i = 0; i < defs.size(); ++i) {
        const ColumnKind want = defs.at(i).type.kind;
        const ColumnKind got = info.at(i).type.kind;
        if (db.isServer() && (want == ColumnKind::Byte || want == ColumnKind::Word))
            QVERIFY2(got == ColumnKind::SmallInt || got == ColumnKind::Integer, qPrintable(info.at(i).declaredType));
        else
            QVERIFY2(got == want, qPrintable(info.at(i).name + QLatin1Char(' ') + info.at(i).declaredType));
    }
    QCOMPARE(info.at(6).type.precision, 18); // DECIMAL(0,2) made valid
    QCOMPARE(info.at(6).type.scale, 2);
}

void TestDbConnection::guardStopsOutsideConditions_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<bool>("passes");
    for (const QString &e : zk::test::databaseEngines()) {
        QTest::addRow("%s: semicolon in literal", qPrintable(e)) << e << "Benennung LIKE 'a;b'" << true;
        QTest::addRow("%s: semicolon in quoted name", qPrintable(e)) << e << "\"Teil;Nr\" IS NULL" << true;
        QTest::addRow("%s: doubled quote", qPrintable(e)) << e << "Benennung = 'it''s'" << true;
        QTest::addRow("%s: second statement", qPrintable(e)) << e << "1=1; DROP TABLE Teile" << false;
        QTest::addRow("%s: line comment", qPrintable(e)) << e << "1=1 -- x" << false;
        QTest::addRow("%s: block comment", qPrintable(e)) << e << "1=1 /* */" << false;
        QTest::addRow("%s: open literal", qPrintable(e)) << e << "'abc" << false;
        QTest::addRow("%s: escape string", qPrintable(e)) << e << "Benennung = E'\\'' ; DROP TABLE Teile; --'" << false;
        QTest::addRow("%s: dollar quote", qPrintable(e)) << e << "Benennung = $$'$$; DROP TABLE Teile; --'" << false;
    }
}

void TestDbConnection::guardStopsOutsideConditions()
{
    QFETCH(QString, engine);
    QFETCH(QString, condition);
    QFETCH(bool, passes);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c));
    QVERIFY(c->exec(QStringLiteral("ALTER TABLE Teile ADD COLUMN \"Teil;Nr\" INTEGER")).ok);

    // What the search code does with a condition typed by a user: check, then run.
    const ConditionCheck check = checkCondition(condition);
    QCOMPARE(check.ok, passes);
    if (check.ok) {
        Query q = c->query(QLatin1String("SELECT count(*) FROM Teile WHERE ") + condition);
        QVERIFY2(q.isOk(), qPrintable(q.error().text));
    } else {
        QVERIFY(!check.reason.isEmpty());
    }
    QCOMPARE(partCount(*c), 3);

    // Even a caller that forgets the guard cannot run a second statement.
    const Result unguarded = c->exec(QLatin1String("SELECT count(*) FROM Teile WHERE ") + condition);
    if (!isSingleStatement(QLatin1String("SELECT 1 WHERE ") + condition, c->engine()))
        QCOMPARE(unguarded.error.kind, ErrorKind::Refused);
    QCOMPARE(partCount(*c), 3);
}

void TestDbConnection::secondStatementNeverRuns()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c));
    QVERIFY(c->createTable(QStringLiteral("Opfer"), {{QStringLiteral("x"), ColumnType::of(ColumnKind::Integer)}}));
    const QString condition = QStringLiteral("1=1; DROP TABLE Opfer");
    const QString sql = QLatin1String("SELECT count(*) FROM Teile WHERE ") + condition;

    QVERIFY(!checkCondition(condition).ok);
    for (const QVariantList &values : {QVariantList(), QVariantList{0}}) {
        const QString text = values.isEmpty() ? sql : sql + QLatin1String(" AND Menge > ?");
        const Result r = c->exec(text, values);
        QVERIFY(!r.ok);
        QCOMPARE(r.error.kind, ErrorKind::Refused);
        QVERIFY(c->tableExists(QStringLiteral("Opfer")));
    }
    QCOMPARE(partCount(*c), 3);
}

void TestDbConnection::engineTakesOneStatement_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("withValue");
    const struct
    {
        const char *name;
        const char *sql;
    } cases[] = {
        {"two statements", "SELECT 1 WHERE 1 = ?; DROP TABLE Opfer"},
        {"line comment ended by CR", "SELECT 1 WHERE 1 = ? --\r; DROP TABLE Opfer"},
        {"two statements after a comment ended by CR", "SELECT 1 WHERE 1 = ? --\r; DROP TABLE Opfer; SELECT 2"},
    };
    for (const QString &engine : zk::test::databaseEngines()) {
        for (const auto &c : cases) {
            for (const bool value : {false, true}) {
                QString sql = QString::fromLatin1(c.sql);
                if (!value)
                    sql.replace(QLatin1Char('?'), QLatin1Char('1'));
                QTest::addRow("%s: %s, %s", qPrintable(engine), c.name, value ? "with a value" : "without values")
                    << engine << sql << value;
            }
        }
    }
}

// Behind the guard, the engine itself runs one statement at most, also when the
// guard misreads the text (a line comment that PostgreSQL ends at CR) and also
// without values: PostgreSQL statements all go through the extended protocol.
void TestDbConnection::engineTakesOneStatement()
{
    QFETCH(QString, engine);
    QFETCH(QString, sql);
    QFETCH(bool, withValue);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(c->createTable(QStringLiteral("Opfer"), {{QStringLiteral("x"), ColumnType::of(ColumnKind::Integer)}}));
    const Result r = c->exec(sql, withValue ? QVariantList{1} : QVariantList{});
    if (db.isServer())
        QVERIFY(!r.ok);
    QVERIFY(c->tableExists(QStringLiteral("Opfer")));
    // The connection goes on working after the refusal.
    QCOMPARE(c->exec(QStringLiteral("SELECT count(*) FROM Opfer")).value().toInt(), 0);
}

void TestDbConnection::marksOnlyOutsideText()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    // Only the two marks outside literals, names and comments take values.
    const Result r = c->exec(QStringLiteral("SELECT ? AS \"Wert?\", '?' || ? /* ? */ -- ?\n"), {7, QStringLiteral("a")});
    QVERIFY2(r.ok, qPrintable(r.error.text));
    QCOMPARE(r.value(0, 0).toInt(), 7);
    QCOMPARE(r.columns.fieldName(0), QStringLiteral("Wert?"));
    QCOMPARE(r.value(0, 1).toString(), QStringLiteral("?a"));
    if (db.isServer()) {
        const Result pg = c->exec(QStringLiteral("SELECT $$?$$ || ?, $x$'?$x$ || ?, E'\\'?' || ?, 'x' || ?"),
                                  {QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QString::fromUtf8("Größe")});
        QVERIFY2(pg.ok, qPrintable(pg.error.text));
        QCOMPARE(pg.value(0, 0).toString(), QStringLiteral("?b"));
        QCOMPARE(pg.value(0, 1).toString(), QStringLiteral("'?c"));
        QCOMPARE(pg.value(0, 2).toString(), QStringLiteral("'?d"));
        QCOMPARE(pg.value(0, 3).toString(), QString::fromUtf8("xGröße"));
    }
}

// A statement run again is prepared once; it stays usable when the values change
// their type, when its table changes, and after the connection was opened again.
void TestDbConnection::preparedStatementsFollowTheSession()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c));
    Query q = c->prepare(QStringLiteral("SELECT * FROM Teile WHERE Menge >= ? ORDER BY Menge"));
    auto rows = [&q](const QVariant &value) {
        if (!q.exec({value}))
            return -1;
        int n = 0;
        while (q.next())
            ++n;
        return n;
    };
    QCOMPARE(rows(5), 2);
    QCOMPARE(rows(6), 1); // prepared now
    QCOMPARE(rows(qint64(5000000000)), 0);
    QCOMPARE(rows(2), 3);
    QCOMPARE(q.record().count(), 3);
    // A statement whose result gained columns with its table, changed in this
    // session or in another one (a second reader of the same database), is
    // prepared again and gives every column: the server refuses the old plan,
    // SQLite would hand Qt's driver more columns than it made room for.
    std::unique_ptr<Connection> other = c->reopen();
    QVERIFY(other->open());
    Query q2 = other->prepare(QStringLiteral("SELECT * FROM Teile WHERE Menge >= ? ORDER BY Menge"));
    QVERIFY(q2.exec({2}));
    QVERIFY(q2.next());
    QCOMPARE(q2.record().count(), 3);
    q2.finish(); // a statement left open would keep SQLite's read lock from the change
    QVERIFY(c->exec(QStringLiteral("ALTER TABLE Teile ADD COLUMN Farbe varchar(20)")).ok);
    QCOMPARE(rows(2), 3);
    QCOMPARE(q.record().count(), 4);
    for (int i = 1; i <= 24; ++i)
        QVERIFY(c->exec(QStringLiteral("ALTER TABLE Teile ADD COLUMN Extra%1 varchar(20) DEFAULT 'x%1'").arg(i)).ok);
    // A statement run once, in a session that has run none since the change.
    const Result once = other->exec(QStringLiteral("SELECT * FROM Teile ORDER BY Menge"));
    QVERIFY(once.ok);
    QCOMPARE(once.rows.size(), 3);
    QCOMPARE(once.rows.first().size(), 28);
    for (Query *query : {&q, &q2}) {
        QVERIFY(query->exec({2}));
        QVERIFY(query->next());
        QCOMPARE(query->record().count(), 28);
        QCOMPARE(query->value(QStringLiteral("Extra24")).toString(), QStringLiteral("x24"));
        int n = 1;
        while (query->next())
            ++n;
        QCOMPARE(n, 3);
    }
    other->close();
    c->close();
    QVERIFY(c->open());
    QCOMPARE(rows(10), 1);
    // Many statements that come and go leave the session usable.
    for (int i = 0; i < 40; ++i) {
        Query once = c->prepare(QStringLiteral("SELECT Menge + %1 FROM Teile WHERE Menge = ?").arg(i));
        QVERIFY(once.exec({5}));
        QVERIFY(once.exec({10}));
        QVERIFY(once.next());
        QCOMPARE(once.value(0).toInt(), 10 + i);
    }
    QCOMPARE(partCount(*c), 3);
}

void TestDbConnection::transactions()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    ZK_CONNECT(other, db);
    QVERIFY(createParts(*c));
    const QString insert = QStringLiteral("INSERT INTO Teile (Benennung) VALUES (?)");

    QVERIFY(c->begin());
    QVERIFY(!c->begin()); // no nesting
    QCOMPARE(c->lastError().kind, ErrorKind::Refused);
    QVERIFY(c->exec(insert, {QStringLiteral("verworfen")}).ok);
    QCOMPARE(partCount(*c), 4);
    QVERIFY(c->rollback());
    QCOMPARE(partCount(*c), 3);

    {
        Transaction tx(*c);
        QVERIFY(tx.isActive());
        QVERIFY(c->exec(insert, {QStringLiteral("Fehler danach")}).ok);
        // leaves scope without commit: an error path
    }
    QVERIFY(!c->inTransaction());
    QCOMPARE(partCount(*c), 3);

    {
        Transaction tx(*c);
        QVERIFY(c->exec(insert, {QStringLiteral("bleibt")}).ok);
        QVERIFY(tx.commit());
    }
    QCOMPARE(partCount(*other), 4);
}

// A transaction begun by a plain statement lasts until the statement that ends
// it, on the same session (a selection in a read-only transaction relies on it).
void TestDbConnection::transactionByStatement()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    ZK_CONNECT(other, db);
    QVERIFY(createParts(*c));
    const QString insert = QStringLiteral("INSERT INTO Teile (Benennung) VALUES (?)");
    QVERIFY(c->exec(QStringLiteral("BEGIN")).ok);
    QVERIFY(c->exec(insert, {QStringLiteral("Probe")}).ok);
    QCOMPARE(partCount(*c), 4);
    QCOMPARE(partCount(*other), 3);
    QVERIFY(c->exec(QStringLiteral("ROLLBACK")).ok);
    QCOMPARE(partCount(*c), 3);
    if (db.isServer()) {
        QVERIFY(c->exec(QStringLiteral("BEGIN READ ONLY")).ok);
        const Result refused = c->exec(insert, {QStringLiteral("Probe")});
        QVERIFY(!refused.ok);
        QCOMPARE(refused.error.nativeCode, QStringLiteral("25006")); // read-only transaction
        QVERIFY(c->exec(QStringLiteral("ROLLBACK")).ok);
        QVERIFY(c->exec(insert, {QStringLiteral("Probe")}).ok);
        QCOMPARE(partCount(*other), 4);
    }
}

// Notifications reach the handler from the event loop, also those that arrived
// with the result of a statement, and never while the statement runs.
void TestDbConnection::notificationsFromTheEventLoop()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    ZK_CONNECT(sender, db);
    QStringList received;
    auto handler = [&received](const QString &channel, const QString &payload) { received << channel + QLatin1Char('=') + payload; };
    if (!db.isServer()) {
        QVERIFY(!c->listen(QStringLiteral("kanal"), handler));
        return;
    }
    QVERIFY2(c->listen(QStringLiteral("Kanal"), handler), qPrintable(c->lastError().text));
    QVERIFY(sender->exec(QStringLiteral("SELECT pg_notify('kanal', ?)"), {QStringLiteral("eins")}).ok);
    QTRY_COMPARE(received, QStringList{QStringLiteral("kanal=eins")});

    // One that is read with a statement's result waits for the event loop.
    QVERIFY(sender->exec(QStringLiteral("SELECT pg_notify('kanal', 'zwei')")).ok);
    QTest::qSleep(300);
    QVERIFY(c->exec(QStringLiteral("SELECT pg_sleep(0.1)")).ok);
    QCOMPARE(received.size(), 1);
    QTRY_COMPARE(received.size(), 2);
    QCOMPARE(received.last(), QStringLiteral("kanal=zwei"));

    c->unlisten(QStringLiteral("kanal"));
    QVERIFY(sender->exec(QStringLiteral("SELECT pg_notify('kanal', 'drei')")).ok);
    QTest::qWait(300);
    QCOMPARE(received.size(), 2);
}

void TestDbConnection::errorsReachTheSink()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QList<DbError> seen;
    c->setErrorSink([&seen](const DbError &e) { seen << e; });
    QVERIFY(createParts(*c));
    QVERIFY(seen.isEmpty());
    QVERIFY(c->createIndex(QStringLiteral("Teile"), QStringLiteral("IName"), {QStringLiteral("Benennung")}, true));
    QVERIFY(c->exec(QStringLiteral("ALTER TABLE Teile ADD COLUMN Pflicht INTEGER NOT NULL DEFAULT 0")).ok);

    const struct
    {
        QString sql;
        QVariantList values;
        ErrorKind kind;
    } cases[] = {
        {QStringLiteral("SELEKT * FROM Teile"), {}, ErrorKind::Other},
        {QStringLiteral("INSERT INTO Teile (Benennung) VALUES (?)"), {QStringLiteral("Blech")}, ErrorKind::UniqueViolation},
        {QStringLiteral("INSERT INTO Teile (Benennung, Pflicht) VALUES (?, ?)"), {QStringLiteral("Neu"), QVariant()},
         ErrorKind::NotNullViolation},
        {QStringLiteral("SELECT 1; SELECT 2"), {}, ErrorKind::Refused},
    };
    for (const auto &k : cases) {
        const Result r = c->exec(k.sql, k.values);
        QVERIFY(!r.ok);
        QCOMPARE(r.error.kind, k.kind);
        QVERIFY(!r.error.text.isEmpty());
        QCOMPARE(c->lastError().kind, k.kind);
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.last().statement, k.sql);
        QVERIFY(seen.last().logText().contains(k.sql));
    }
    QCOMPARE(seen.size(), int(std::size(cases)));
    // A reopened connection reports to the same sink.
    std::unique_ptr<Connection> again = c->reopen();
    QVERIFY(again->open());
    QVERIFY(!again->exec(QStringLiteral("SELECT * FROM Fehlt")).ok);
    QCOMPARE(seen.size(), int(std::size(cases)) + 1);
}

void TestDbConnection::refusedConnectionHidesPassword_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("failure");
    QTest::newRow("postgresql: wrong password") << "postgresql" << "password";
    QTest::newRow("postgresql: wrong port") << "postgresql" << "port";
    QTest::newRow("postgresql: unknown database") << "postgresql" << "database";
    QTest::newRow("sqlite: missing folder") << "sqlite" << "folder";
}

void TestDbConnection::refusedConnectionHidesPassword()
{
    QFETCH(QString, engine);
    QFETCH(QString, failure);
    ZK_TEST_DATABASE(db, engine);
    const QString secret = QStringLiteral("Geh€im 'x' \\ Passwort");
    ConnectionSettings s = db.settings();
    if (db.isServer()) {
        s = db.createLogin(QStringLiteral("pwtest"), QStringLiteral("richtig"));
        if (failure == QLatin1String("port"))
            s.serverName = QStringLiteral("localhost:1");
        if (failure == QLatin1String("database"))
            s.alias = QStringLiteral("gibt_es_nicht");
    } else {
        s.folder = db.databaseName() + QLatin1String("/fehlt");
    }
    s.password = secret;
    std::unique_ptr<Connection> c = Connection::create(s);
    QStringList logged;
    c->setErrorSink([&logged](const DbError &e) { logged << e.logText(); });
    QVERIFY(!c->open());
    QVERIFY(!c->isOpen());
    QCOMPARE(c->lastError().kind, ErrorKind::ConnectionFailed);
    QCOMPARE(logged.size(), 1);
    const QString text = c->lastError().text;
    QVERIFY2(!text.contains(secret) && !logged.first().contains(secret), qPrintable(text));
    QVERIFY2(!text.contains(QLatin1String("Passwort")), qPrintable(text));
    QVERIFY2(text.contains(db.isServer() ? s.serverName : s.folder), qPrintable(text));

    if (db.isServer() && failure == QLatin1String("password")) {
        // The password the server does accept opens it, quotes and blanks included.
        ConnectionSettings ok = db.createLogin(QStringLiteral("pwok"), secret);
        ZK_CONNECT(good, db, ok);
        QVERIFY(good->login().startsWith(QLatin1String("pwok_")));
    }
}

void TestDbConnection::serverProtocols_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("protocol");
    QTest::newRow("postgresql: TCP/IP") << "postgresql" << int(Protocol::TcpIp);
    QTest::newRow("postgresql: named pipe") << "postgresql" << int(Protocol::NamedPipe);
    QTest::newRow("postgresql: shared memory") << "postgresql" << int(Protocol::SharedMemory);
    QTest::newRow("sqlite: ignores the protocol") << "sqlite" << int(Protocol::NamedPipe);
}

void TestDbConnection::serverProtocols()
{
    QFETCH(QString, engine);
    QFETCH(int, protocol);
    ZK_TEST_DATABASE(db, engine);
    ConnectionSettings s = db.settings();
    s.protocol = Protocol(protocol);
    if (!db.isServer()) {
        ZK_CONNECT(c, db, s);
        QCOMPARE(c->engine(), Engine::SQLite);
        return;
    }
    const QString port = qEnvironmentVariable("PGPORT");
    if (s.protocol == Protocol::TcpIp) {
        s.serverName = QStringLiteral("127.0.0.1:") + port;
        ZK_CONNECT(c, db, s);
        const Result r = c->exec(QStringLiteral("SELECT inet_server_addr() IS NOT NULL"));
        QVERIFY(r.value().toBool());
        return;
    }
    // The local transports go through the server's socket folder, where the server
    // knows the system user (peer authentication): log in as that user.
    const QString pgHost = qEnvironmentVariable("PGHOST");
    s.socketDir = pgHost.startsWith(QLatin1Char('/')) ? pgHost : QStringLiteral("/var/run/postgresql");
    QVERIFY2(QFileInfo::exists(s.socketDir + QLatin1String("/.s.PGSQL.") + port), qPrintable(s.socketDir));
    s.serverName = QStringLiteral("ein-anderer-rechner:") + port; // the host part is not used
    s.login = osUser();
    s.password.clear();
    {
        ZK_CONNECT(admin, db);
        const Result role = admin->exec(QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = %1)"
                                                       " THEN CREATE ROLE %2 LOGIN; END IF; END $$")
                                            .arg(admin->dialect().stringLiteral(s.login), admin->dialect().quoteName(s.login)));
        QVERIFY2(role.ok, qPrintable(role.error.text));
    }
    ZK_CONNECT(c, db, s);
    QCOMPARE(c->login(), s.login);
    const Result r = c->exec(QStringLiteral("SELECT inet_server_addr() IS NULL")); // NULL over a socket
    QVERIFY(r.value().toBool());
}

void TestDbConnection::fieldDescriptions()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c));
    QCOMPARE(c->fieldDescription(QStringLiteral("Teile"), QStringLiteral("Benennung")), QString());
    const QString text = QString::fromUtf8("Bezeichnung – 'Blech' \\ 100%");
    QVERIFY2(c->setFieldDescription(QStringLiteral("Teile"), QStringLiteral("Benennung"), text),
             qPrintable(c->lastError().text));
    QVERIFY(c->setFieldDescription(QStringLiteral("Teile"), QStringLiteral("Menge"), QStringLiteral("Zalkor Internes Feld")));
    QCOMPARE(c->fieldDescription(QStringLiteral("TEILE"), QStringLiteral("benennung")), text);
    QCOMPARE(c->fieldDescription(QStringLiteral("teile"), QStringLiteral("MENGE")), QStringLiteral("Zalkor Internes Feld"));
    QVERIFY(c->setFieldDescription(QStringLiteral("Teile"), QStringLiteral("Menge"), QStringLiteral("Stückzahl")));
    QCOMPARE(c->fieldDescription(QStringLiteral("Teile"), QStringLiteral("Menge")), QString::fromUtf8("Stückzahl"));
    QCOMPARE(c->fieldDescription(QStringLiteral("Fehlt"), QStringLiteral("Menge")), QString());
    // The bookkeeping table is no table of the user's.
    QCOMPARE(c->tables(), QStringList{c->dialect().foldName(QStringLiteral("Teile"))});
    // A dropped and recreated table starts without descriptions.
    QVERIFY(c->dropTable(QStringLiteral("Teile")));
    QVERIFY(createParts(*c));
    QCOMPARE(c->fieldDescription(QStringLiteral("Teile"), QStringLiteral("Benennung")), QString());
}

void TestDbConnection::tableLock()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(a, db);
    ZK_CONNECT(b, db);
    QVERIFY(a->lockTable(QStringLiteral("Teile")));
    // Local mode: one process owns the file, so the lock is no lock at all.
    QCOMPARE(b->lockTable(QStringLiteral("TEILE")), !db.isServer());
    if (db.isServer()) {
        QCOMPARE(b->lastError().kind, ErrorKind::Timeout);
        QVERIFY(b->lastError().text.contains(QLatin1String("TEILE")));
    }
    QVERIFY(b->lockTable(QStringLiteral("Auftraege"))); // another table is free
    QVERIFY(a->unlockTable(QStringLiteral("teile")));
    QVERIFY(b->lockTable(QStringLiteral("Teile")));
    // A closed connection gives its locks up.
    b->close();
    QVERIFY(a->lockTable(QStringLiteral("Teile"), true));
}

void TestDbConnection::largeResults()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c));
    const int count = 2000;
    {
        Transaction tx(*c);
        Query insert = c->prepare(QStringLiteral("INSERT INTO Teile (Benennung, Menge) VALUES (?, ?)"));
        for (int i = 0; i < count; ++i)
            QVERIFY(insert.exec({QStringLiteral("Serie %1").arg(i, 5, 10, QLatin1Char('0')), i}));
        QVERIFY(tx.commit());
    }
    // Streamed: all rows, in order, one at a time.
    {
        Query q = c->query(QStringLiteral("SELECT Menge FROM Teile WHERE Benennung LIKE 'Serie%' ORDER BY Menge"), {},
                           Fetch::Streamed);
        QVERIFY2(q.isOk(), qPrintable(q.error().text));
        int expected = 0;
        while (q.next())
            QCOMPARE(q.value(0).toInt(), expected++);
        QCOMPARE(expected, count);
    }
    // Buffered: other statements may run while the rows are read.
    {
        Query outer = c->query(QStringLiteral("SELECT ZKID FROM Teile ORDER BY ZKID"));
        int rows = 0;
        while (outer.next()) {
            if (rows++ % 500 == 0) {
                const Result inner = c->exec(QStringLiteral("SELECT Menge FROM Teile WHERE ZKID = ?"), {outer.value(0)});
                QVERIFY(inner.ok);
            }
        }
        QCOMPARE(rows, count + 3);
    }
}

// A local database has no login of its own: its audit triggers write the
// program's database user, which each connection supplies.
void TestDbConnection::localAuditNamesTheProgramsUser()
{
    zk::test::TestDatabase db(QStringLiteral("sqlite"));
    ZK_CONNECT(c, db, QStringLiteral("Meier"));
    QVERIFY(c->exec(QStringLiteral("CREATE TABLE teile (name TEXT)")));
    QVERIFY(c->exec(QStringLiteral("CREATE TABLE log (who TEXT, name TEXT)")));
    // A trigger body holds ";", which the one-statement rule refuses: the
    // driver runs it, as the demo's set-up does.
    QSqlQuery trigger(c->database());
    QVERIFY2(trigger.exec(QStringLiteral("CREATE TRIGGER teile_audit AFTER INSERT ON teile BEGIN "
                                         "INSERT INTO log VALUES (zalkor_user(), NEW.name); END")),
             qPrintable(trigger.lastError().text()));
    QVERIFY(c->exec(QStringLiteral("INSERT INTO teile VALUES (?)"), {QStringLiteral("Blech")}));
    const zk::db::Result r = c->exec(QStringLiteral("SELECT who, name FROM log"));
    QVERIFY(r);
    QCOMPARE(r.rows.size(), 1);
    QCOMPARE(r.value(0, 0).toString(), QStringLiteral("Meier"));

    // Another program user on the same file is told apart.
    ZK_CONNECT(other, db, QStringLiteral("Schulze"));
    QVERIFY(other->exec(QStringLiteral("INSERT INTO teile VALUES (?)"), {QStringLiteral("Rohr")}));
    QCOMPARE(other->exec(QStringLiteral("SELECT who FROM log WHERE name = 'Rohr'")).value().toString(),
             QStringLiteral("Schulze"));
}

QTEST_GUILESS_MAIN(TestDbConnection)
#include "tst_dbconnection.moc"
