// The record set's conflict check with stored values the program cannot hold
// exactly (infinity, dates before Christ, local times the daylight-saving change
// skips or repeats, microseconds, long numerics, real numbers, long text): a post
// of such a record never fails with the "another user" text unless another user
// really changed it. Runs in Europe/Berlin, so the daylight-saving days are real.
#include "platform/db/Connection.h"
#include "platform/db/RecordSet.h"
#include "tests/support/testdatabase.h"

#include <QTest>
#include <QTimeZone>

#include <ctime>

using namespace zk::db;
using zk::test::TestDatabase;

class TestRecordSetEdges : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void edgeValuesPostWithoutFalseConflict_data();
    void edgeValuesPostWithoutFalseConflict();
};

void TestRecordSetEdges::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QCOMPARE(QTimeZone::systemTimeZoneId(), QByteArray("Europe/Berlin"));
}

void TestRecordSetEdges::edgeValuesPostWithoutFalseConflict_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("type");      // the column's SQL type
    QTest::addColumn<QString>("stored");    // what another program wrote, as text
    QTest::addColumn<QVariant>("newValue"); // what the user types over it
    const QDateTime stamp(QDate(2024, 6, 1), QTime(12, 0));
    const QString longText = QString::fromUtf8("Größe ä 'x' \\ ;\r\n").repeated(20000);
    const struct
    {
        const char *name;
        const char *type;
        QString stored;
        QVariant newValue;
    } cases[] = {
        {"timestamp infinity", "TIMESTAMP", QStringLiteral("infinity"), stamp},
        {"timestamp -infinity", "TIMESTAMP", QStringLiteral("-infinity"), stamp},
        {"timestamp before Christ", "TIMESTAMP", QStringLiteral("0044-03-15 12:00:00 BC"), stamp},
        {"timestamp skipped by the spring change", "TIMESTAMP", QStringLiteral("2024-03-31 02:30:00"), stamp},
        {"timestamp repeated by the autumn change", "TIMESTAMP", QStringLiteral("2024-10-27 02:30:00"), stamp},
        {"timestamp with microseconds", "TIMESTAMP", QStringLiteral("2024-01-02 03:04:05.123456"), stamp},
        {"timestamp rounding to the next second", "TIMESTAMP", QStringLiteral("2024-12-31 23:59:59.9999"), stamp},
        {"timestamp with zone, first 02:30 of the autumn change", "TIMESTAMP WITH TIME ZONE",
         QStringLiteral("2024-10-27 02:30:00+02"), stamp},
        {"timestamp with zone, second 02:30 of the autumn change", "TIMESTAMP WITH TIME ZONE",
         QStringLiteral("2024-10-27 02:30:00+01"), stamp},
        {"timestamp with zone infinity", "TIMESTAMP WITH TIME ZONE", QStringLiteral("infinity"), stamp},
        {"date infinity", "DATE", QStringLiteral("infinity"), QDate(2024, 6, 1)},
        {"date before Christ", "DATE", QStringLiteral("0044-03-15 BC"), QDate(2024, 6, 1)},
        {"date after 9999", "DATE", QStringLiteral("12345-01-01"), QDate(2024, 6, 1)},
        {"time 24:00", "TIME", QStringLiteral("24:00:00"), QTime(8, 0)},
        {"time with microseconds", "TIME", QStringLiteral("12:00:00.123456"), QTime(8, 0)},
        {"numeric with 30 digits", "NUMERIC(30,10)", QStringLiteral("12345678901234567890.0123456789"), 1.25},
        {"numeric scale", "NUMERIC(12,4)", QStringLiteral("1.5000"), 1.25},
        {"numeric NaN", "NUMERIC(12,4)", QStringLiteral("NaN"), 1.25},
        {"real a tenth", "REAL", QStringLiteral("0.1"), 2.5},
        {"real largest", "REAL", QStringLiteral("3.4028235e+38"), 2.5},
        {"real NaN", "REAL", QStringLiteral("NaN"), 2.5},
        {"real -infinity", "REAL", QStringLiteral("-Infinity"), 2.5},
        {"double a tenth", "DOUBLE PRECISION", QStringLiteral("0.1"), 2.5},
        {"double smallest", "DOUBLE PRECISION", QStringLiteral("4.9e-324"), 2.5},
        {"very long text", "TEXT", longText, QStringLiteral("kurz")},
        {"boolean", "BOOLEAN", QStringLiteral("true"), false},
        {"largest bigint", "BIGINT", QStringLiteral("9223372036854775807"), 1},
    };
    for (const QString &engine : zk::test::databaseEngines()) {
        for (const auto &c : cases)
            QTest::addRow("%s: %s", qPrintable(engine), c.name)
                << engine << QString::fromLatin1(c.type) << c.stored << c.newValue;
    }
}

void TestRecordSetEdges::edgeValuesPostWithoutFalseConflict()
{
    QFETCH(QString, engine);
    QFETCH(QString, type);
    QFETCH(QString, stored);
    QFETCH(QVariant, newValue);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    ZK_CONNECT(other, db, QStringLiteral("other"));
    QVERIFY(c->createTable(QStringLiteral("Kanten"), {{QStringLiteral("ZKID"), ColumnType::of(ColumnKind::AutoInc)},
                                                      {QStringLiteral("Benennung"), ColumnType::string(60)}}));
    QVERIFY(c->exec(QStringLiteral("ALTER TABLE Kanten ADD COLUMN Wert ") + type).ok);
    // Another program writes the value in the database's own text form.
    QVERIFY2(other->exec(QStringLiteral("INSERT INTO Kanten (Benennung, Wert) VALUES ('Kante', ?)"), {stored}).ok,
             qPrintable(other->lastError().text));
    auto storedText = [&other] {
        return other->exec(QStringLiteral("SELECT CAST(Wert AS TEXT), Benennung FROM Kanten WHERE ZKID = 1"));
    };
    const QString asStored = storedText().value().toString();

    RecordSet rs(*c);
    QVERIFY2(rs.open(QStringLiteral("Kanten"), QStringLiteral("Where ZKID = 1")), qPrintable(rs.lastError().text));
    QCOMPARE(rs.recordCount(), 1);

    // Another field changes: the value stays as it was, to the last digit.
    QVERIFY(rs.edit());
    QVERIFY(rs.setValue(QStringLiteral("Benennung"), QString::fromUtf8("geändert")));
    QVERIFY2(rs.post(), qPrintable(rs.lastPostError().text));
    QCOMPARE(storedText().value(0, 0).toString(), asStored);
    QCOMPARE(storedText().value(0, 1).toString(), QString::fromUtf8("geändert"));

    // The value itself changes: its old value is found as read.
    QVERIFY(rs.edit());
    QVERIFY(rs.setValue(QStringLiteral("Wert"), newValue));
    QVERIFY2(rs.post(), qPrintable(rs.lastPostError().text));
    QVERIFY(storedText().value().toString() != asStored);

    // A real change by another user is still one.
    QVERIFY(other->exec(QStringLiteral("UPDATE Kanten SET Wert = ? WHERE ZKID = 1"), {stored}).ok);
    QVERIFY(rs.edit());
    QVERIFY(rs.setValue(QStringLiteral("Wert"), QVariant()));
    QVERIFY(!rs.post());
    QCOMPARE(rs.lastPostError().kind, PostFailure::Conflict);
    QCOMPARE(storedText().value().toString(), asStored);
}

QTEST_GUILESS_MAIN(TestRecordSetEdges)
#include "tst_recordsetedges.moc"
