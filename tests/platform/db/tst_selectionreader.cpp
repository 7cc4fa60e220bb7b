// The record set reading its selection through a reader on a thread of its
// own, on both engines: the same rows as reading itself, uncommitted rows of
// its own transaction read on its connection, a session in which nothing can
// be written, and a long read during which the event loop runs while the
// record set answers from what it holds and refuses to change.
#include "platform/db/Connection.h"
#include "platform/db/RecordSet.h"
#include "platform/db/SelectionReader.h"
#include "tests/support/testdatabase.h"

#include <QTest>
#include <QTimer>

using namespace zk::db;
using zk::test::TestDatabase;

namespace {

ColumnDef col(const char *name, const char *type)
{
    return {QString::fromUtf8(name), ColumnType::parse(QString::fromLatin1(type)), false};
}

// "Teile" of `n` parts: Preis has no index, Gruppe repeats every 7 parts.
bool createParts(Connection &c, int n)
{
    if (!c.createTable(QStringLiteral("Teile"), {col("ZKID", "AUTOINC"), col("Artikelnummer", "SHORTSTRING(30)"),
                                                 col("Gruppe", "SHORTSTRING(10)"), col("Preis", "FLOAT")}))
        return false;
    Transaction t(c);
    const QString sql = QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
                            .arg(c.dialect().quoteName(QStringLiteral("Teile")), c.dialect().quoteName(QStringLiteral("Artikelnummer")),
                                 c.dialect().quoteName(QStringLiteral("Gruppe")), c.dialect().quoteName(QStringLiteral("Preis")));
    for (int i = 1; i <= n; ++i) {
        if (!c.exec(sql, {QStringLiteral("A-%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("G%1").arg(i % 7),
                          double((i * 7919) % 1000) / 10.0})
                 .ok)
            return false;
    }
    return t.commit();
}

QList<QVariant> column(RecordSet &rs, const QString &field)
{
    QList<QVariant> out;
    const int f = rs.fieldIndex(field);
    for (int i = 0; i < rs.recordCount(); ++i)
        out << rs.rowValue(i, f);
    return out;
}

} // namespace

class TestSelectionReader : public QObject
{
    Q_OBJECT
private slots:
    void sameRowsAsReadingHere_data() { zk::test::addEngineRows(); }
    void sameRowsAsReadingHere();
    void ownTransactionReadHere_data() { zk::test::addEngineRows(); }
    void ownTransactionReadHere();
    void sessionWritesNothing_data() { zk::test::addEngineRows(); }
    void sessionWritesNothing();
    void longReadKeepsEventLoop_data() { zk::test::addEngineRows(); }
    void longReadKeepsEventLoop();
    void tableGainsColumnsWhileOpen_data() { zk::test::addEngineRows(); }
    void tableGainsColumnsWhileOpen();
};

void TestSelectionReader::sameRowsAsReadingHere()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c, 1200));
    SelectionReader reader(*c);
    RecordSet aside(*c);
    RecordSet here(*c);
    for (RecordSet *rs : {&aside, &here})
        rs->setWindowSize(100);
    aside.setReader(&reader);
    // Sort by a column without index, keep the record shown, filter, move far.
    for (RecordSet *rs : {&aside, &here}) {
        QVERIFY2(rs->open(QStringLiteral("Teile")), qPrintable(rs->lastError().text));
        QVERIFY(rs->locate(777));
        QVERIFY2(rs->setOrderLine(QStringLiteral("ORDER BY Preis DESC")), qPrintable(rs->lastError().text));
        QCOMPARE(rs->currentKey(), std::optional<qint64>(777));
        QVERIFY(rs->currentRow() % 100 > 0 && rs->currentRow() >= 100); // inside a later window
        QVERIFY(rs->setFilter(QStringLiteral("Gruppe <> ?"), {QStringLiteral("G3")}));
        QVERIFY(rs->moveTo(rs->recordCount() / 2));
    }
    QVERIFY(reader.reads() > 0);
    // Every row in the order the engine gives, also those before the record
    // kept over the sort in its window, which are read only when asked for.
    const Result truth = c->exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 <> 'G3' ORDER BY %4 DESC, %1")
                                     .arg(c->dialect().quoteName(QStringLiteral("ZKID")), c->dialect().quoteName(QStringLiteral("Teile")),
                                          c->dialect().quoteName(QStringLiteral("Gruppe")), c->dialect().quoteName(QStringLiteral("Preis"))));
    QVERIFY(truth.ok);
    QList<qint64> expected;
    for (const QVariantList &r : truth.rows)
        expected << r.value(0).toLongLong();
    QList<qint64> got;
    for (const QVariant &v : column(aside, QStringLiteral("ZKID")))
        got << v.toLongLong();
    QCOMPARE(got, expected);
    QCOMPARE(aside.recordCount(), here.recordCount());
    QCOMPARE(aside.currentRow(), here.currentRow());
    QCOMPARE(aside.currentKey(), here.currentKey());
    QCOMPARE(column(aside, QStringLiteral("ZKID")), column(here, QStringLiteral("ZKID")));
    const auto sums = aside.summarize(QStringLiteral("COUNT(*), SUM(") + c->dialect().quoteName(QStringLiteral("Preis")) + u')');
    const auto sumsHere = here.summarize(QStringLiteral("COUNT(*), SUM(") + c->dialect().quoteName(QStringLiteral("Preis")) + u')');
    QVERIFY(sums && sumsHere);
    QCOMPARE(sums->first().value(0).toLongLong(), sumsHere->first().value(0).toLongLong());
    QCOMPARE(sums->first().value(1).toDouble(), sumsHere->first().value(1).toDouble());
    // A post writes on the record set's connection; the reader sees it at once.
    const int reads = reader.reads();
    QVERIFY(aside.edit());
    QVERIFY(aside.setValue(QStringLiteral("Artikelnummer"), QStringLiteral("NEU")));
    QVERIFY2(aside.post(), qPrintable(aside.lastPostError().text));
    QVERIFY(aside.refresh());
    QVERIFY(reader.reads() > reads);
    QCOMPARE(aside.value(QStringLiteral("Artikelnummer")).toString(), QStringLiteral("NEU"));
}

void TestSelectionReader::ownTransactionReadHere()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c, 10));
    SelectionReader reader(*c);
    RecordSet rs(*c);
    rs.setReader(&reader);
    QVERIFY(rs.open(QStringLiteral("Teile")));
    QCOMPARE(rs.recordCount(), 10);
    QVERIFY(c->begin());
    QVERIFY(c->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES ('B-1')")
                        .arg(c->dialect().quoteName(QStringLiteral("Teile")), c->dialect().quoteName(QStringLiteral("Artikelnummer"))))
                .ok);
    // The row of the own transaction counts: the reader, which cannot see it, stands aside.
    const int reads = reader.reads();
    QVERIFY(rs.refresh());
    QCOMPARE(rs.recordCount(), 11);
    QCOMPARE(reader.reads(), reads);
    QVERIFY(c->rollback());
    QVERIFY(rs.refresh());
    QCOMPARE(rs.recordCount(), 10);
    QVERIFY(reader.reads() > reads);
}

void TestSelectionReader::sessionWritesNothing()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c, 3));
    SelectionReader reader(*c);
    const QString table = c->dialect().quoteName(QStringLiteral("Teile"));
    for (const QString &sql : {QStringLiteral("DELETE FROM %1").arg(table),
                               QStringLiteral("UPDATE %1 SET %2 = 'x' RETURNING *").arg(table, c->dialect().quoteName(QStringLiteral("Gruppe")))}) {
        for (bool guarded : {false, true}) {
            const SelectionReader::Rows r = reader.select(sql, {}, guarded);
            QVERIFY2(!r.ok, qPrintable(sql));
            QVERIFY(r.error.isError());
        }
    }
    QVERIFY(reader.isUsable());
    QCOMPARE(c->exec(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = 'x'").arg(table, c->dialect().quoteName(QStringLiteral("Gruppe")))).value().toInt(), 0);
    QCOMPARE(c->exec(QStringLiteral("SELECT count(*) FROM %1").arg(table)).value().toInt(), 3);
}

void TestSelectionReader::longReadKeepsEventLoop()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c, 300));
    SelectionReader reader(*c);
    reader.setQuietWait(0); // every read counts as long
    RecordSet rs(*c);
    rs.setWindowSize(50);
    rs.setReader(&reader);
    QVERIFY(rs.open(QStringLiteral("Teile")));
    QVERIFY(rs.moveTo(5));
    // What runs while the read is under way (a paint, a timer): the record set
    // reads nothing more, answers from what it holds, and changes nothing.
    bool ran = false;
    bool reading = false;
    bool refusedMove = false;
    bool refusedOpen = false;
    bool farRowEmpty = false;
    QTimer::singleShot(0, this, [&] {
        ran = true;
        reading = rs.isReading();
        farRowEmpty = !rs.rowValue(250, 0).isValid();
        refusedMove = !rs.moveTo(1);
        refusedOpen = !rs.open(QStringLiteral("Teile"));
    });
    QVERIFY(rs.setOrderLine(QStringLiteral("ORDER BY Preis")));
    QVERIFY(ran);
    QVERIFY(reading);
    QVERIFY(farRowEmpty);
    QVERIFY(refusedMove);
    QVERIFY(refusedOpen);
    QVERIFY(reader.waits() > 0);
    // Afterwards all is as before: the record kept, far rows read on demand.
    QVERIFY(!rs.isReading());
    QCOMPARE(rs.currentKey(), std::optional<qint64>(6));
    QVERIFY(rs.rowValue(250, 0).isValid());
    QVERIFY(rs.moveTo(1));
}

// A column added to the table while a grid shows it (a new field of the mask):
// the reader's statements, prepared before, read the table as it is now.
void TestSelectionReader::tableGainsColumnsWhileOpen()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c, 30));
    SelectionReader reader(*c);
    RecordSet rs(*c);
    rs.setReader(&reader);
    QVERIFY(rs.open(QStringLiteral("Teile")));
    QVERIFY(rs.locate(7));
    QCOMPARE(rs.value(QStringLiteral("Artikelnummer")).toString(), QStringLiteral("A-00007"));
    QVERIFY(rs.refresh());
    for (int i = 1; i <= 24; ++i) {
        QVERIFY(c->exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 VARCHAR(20)")
                            .arg(c->dialect().quoteName(QStringLiteral("Teile")), c->dialect().quoteName(QStringLiteral("Extra%1").arg(i))))
                    .ok);
    }
    // The reader sees the new columns: the record set says its fields changed
    // and, opened again, reads them through the reader.
    const int reads = reader.reads();
    QVERIFY(!rs.refresh());
    QVERIFY(reader.reads() > reads);
    QCOMPARE(rs.lastError().text, QStringLiteral("Die Felder der Tabelle \"Teile\" haben sich geändert."));
    QVERIFY2(rs.open(QStringLiteral("Teile")), qPrintable(rs.lastError().text));
    QVERIFY(rs.fieldIndex(QStringLiteral("Extra24")) >= 0);
    QCOMPARE(rs.recordCount(), 30);
    QVERIFY(rs.locate(7));
    QCOMPARE(rs.value(QStringLiteral("Artikelnummer")).toString(), QStringLiteral("A-00007"));
    QVERIFY(rs.refresh());
    QVERIFY(rs.moveTo(29));
    QCOMPARE(rs.value(QStringLiteral("Artikelnummer")).toString(), QStringLiteral("A-00030"));
}

QTEST_GUILESS_MAIN(TestSelectionReader)
#include "tst_selectionreader.moc"
