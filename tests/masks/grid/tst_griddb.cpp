// The record grid's work done by the database, on SQLite and PostgreSQL:
// filters of typed values, marked rows, group counts and footer sums over
// the mask's selection, moving tree nodes, detail rows following the master.
#include "masks/grid/DetailQuery.h"
#include "masks/grid/GridFilter.h"
#include "masks/grid/GridSort.h"
#include "masks/grid/TreeListSql.h"
#include "platform/db/RecordSet.h"
#include "platform/ini/IniFile.h"
#include "tests/support/testdatabase.h"

#include <QDate>
#include <QtTest>

using namespace zk::masks::grid;
using zk::db::ColumnDef;
using zk::db::ColumnKind;
using zk::db::ColumnType;

namespace {

// Creates Teile with seven rows and stops with false at the first statement that fails. ZKID is
// not written: the database numbers the rows 1 to 7 in the order below, and the tests rely on
// those keys, for example 2 for blende and 7 for xy1.
bool createParts(zk::db::Connection &c)
{
    const QList<ColumnDef> cols{{QStringLiteral("ZKID"), ColumnType::of(ColumnKind::AutoInc)},
                                {QStringLiteral("Name"), ColumnType::string(40)},
                                {QStringLiteral("Preis"), ColumnType::of(ColumnKind::Float)},
                                {QStringLiteral("Datum"), ColumnType::of(ColumnKind::Date)},
                                {QStringLiteral("Zeit"), ColumnType::of(ColumnKind::DateTime)},
                                {QStringLiteral("Gruppe"), ColumnType::string(10)}};
    if (!c.createTable(QStringLiteral("Teile"), cols))
        return false;
    // Names are quoted by the dialect, so one statement text serves both engines. The first arg
    // call replaces %1 to %5 in one pass and the second one %6.
    const QString ins = QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6) VALUES (?, ?, ?, ?, ?)")
                            .arg(c.dialect().quoteName(QStringLiteral("Teile")), c.dialect().quoteName(QStringLiteral("Name")),
                                 c.dialect().quoteName(QStringLiteral("Preis")), c.dialect().quoteName(QStringLiteral("Datum")),
                                 c.dialect().quoteName(QStringLiteral("Zeit")))
                            .arg(c.dialect().quoteName(QStringLiteral("Gruppe")));
    // The rows are chosen for the filters: names differing in case, one with a quote, one that
    // reads like a condition, one missing, and the pair x_1a and xy1, which a LIKE pattern with an
    // unescaped underscore would both match.
    const QList<QVariantList> rows{
        {QStringLiteral("Blech"), 1.5, QDate(2024, 3, 5), QDateTime(QDate(2024, 3, 5), QTime(14, 7)), QStringLiteral("A")},
        {QStringLiteral("blende"), 1234.5, QDate(2024, 3, 6), QDateTime(QDate(2024, 3, 5), QTime(14, 8)), QStringLiteral("A")},
        {QStringLiteral("O'Neil"), 15.0, QDate(2024, 3, 7), QDateTime(QDate(2024, 3, 6), QTime(9, 0)), QStringLiteral("B")},
        {QStringLiteral("a = NULL"), 2.0, QVariant(), QVariant(), QVariant()},
        {QVariant(), 3.0, QDate(2024, 3, 5), QVariant(), QStringLiteral("B")},
        {QStringLiteral("x_1a"), 4.0, QVariant(), QVariant(), QStringLiteral("A")},
        {QStringLiteral("xy1"), 5.0, QVariant(), QVariant(), QStringLiteral("C")},
    };
    for (const QVariantList &r : rows) {
        QVariantList bound;
        // Values pass through the dialect, which puts them into the form the engine takes for
        // binding.
        for (const QVariant &v : r)
            bound << c.dialect().bindValue(v);
        if (!c.exec(ins, bound).ok)
            return false;
    }
    return true;
}

// The Name column of the rows as the record set now has them, in its order and under its filter. A
// missing name becomes "<null>", so it cannot be mistaken for an empty text.
QStringList names(zk::db::RecordSet &rs)
{
    QStringList out;
    const int f = rs.fieldIndex(QStringLiteral("Name"));
    for (int i = 0; i < rs.recordCount(); ++i) {
        const QVariant v = rs.rowValue(i, f);
        out << (v.isValid() && !v.isNull() ? v.toString() : QStringLiteral("<null>"));
    }
    return out;
}

} // namespace

// Each test gets the engine's name as a data column and sets up its own tables, so the tests can
// run alone and in any order.
class TestGridDb : public QObject
{
    Q_OBJECT
private slots:
    void filterPerType_data();
    void filterPerType();
    void prefixSearchUsesIndex_data() { zk::test::addEngineRows(); }
    void prefixSearchUsesIndex();
    void sortAndMarked_data() { zk::test::addEngineRows(); }
    void sortAndMarked();
    void groupsAndFooter_data() { zk::test::addEngineRows(); }
    void groupsAndFooter();
    void treeMove_data() { zk::test::addEngineRows(); }
    void treeMove();
    void detailFollowsMaster_data() { zk::test::addEngineRows(); }
    void detailFollowsMaster();
    void lookupQueryLinesAndViewFilter_data() { zk::test::addEngineRows(); }
    void lookupQueryLinesAndViewFilter();
};

void TestGridDb::filterPerType_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("field");
    // The two enumerations travel as int and are cast back in filterPerType.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    struct Case
    {
        const char *name;
        const char *field;
        ColumnKind kind;
        FilterOp op;
        const char *text;
        QStringList expected;
    };
    // The expected names stand in key order. At 14:07:30 "greater" leaves out Blech, stamped
    // 14:07, and keeps blende at 14:08 and O'Neil on the next day. An empty text compares with
    // NULL, so "not equal" on Gruppe drops only the row named "a = NULL", the one without a group.
    const QList<Case> cases{
        {"date", "Datum", ColumnKind::Date, FilterOp::Equal, "05.03.2024", {"Blech", "<null>"}},
        {"date from", "Datum", ColumnKind::Date, FilterOp::GreaterEqual, "06.03.2024", {"blende", "O'Neil"}},
        {"time stamp", "Zeit", ColumnKind::DateTime, FilterOp::Equal, "05.03.2024 14:07", {"Blech"}},
        {"time stamp after", "Zeit", ColumnKind::DateTime, FilterOp::Greater, "05.03.2024 14:07:30", {"blende", "O'Neil"}},
        {"1,5", "Preis", ColumnKind::Float, FilterOp::Equal, "1,5", {"Blech"}},
        {"1.234,5", "Preis", ColumnKind::Float, FilterOp::Equal, "1.234,5", {"blende"}},
        {"NULL", "Name", ColumnKind::String, FilterOp::Equal, "", {"<null>"}},
        {"not NULL", "Gruppe", ColumnKind::String, FilterOp::NotEqual, "", {"Blech", "blende", "O'Neil", "<null>", "x_1a", "xy1"}},
        {"quote in a string", "Name", ColumnKind::String, FilterOp::Equal, "O'Neil", {"O'Neil"}},
        {"text holding = NULL", "Name", ColumnKind::String, FilterOp::Equal, "a = NULL", {"a = NULL"}},
        {"prefix ignores case", "Name", ColumnKind::String, FilterOp::BeginsWith, "BL", {"Blech", "blende"}},
        {"underscore is no wildcard", "Name", ColumnKind::String, FilterOp::BeginsWith, "x_", {"x_1a"}},
        {"contains", "Name", ColumnKind::String, FilterOp::Contains, "NEI", {"O'Neil"}},
    };
    // The engine is part of the row's name, so a failure shows where it happened and each name
    // occurs once.
    for (const QString &engine : zk::test::databaseEngines()) {
        for (const Case &c : cases)
            QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QLatin1String(c.name)))
                << engine << QString::fromLatin1(c.field) << int(c.kind) << int(c.op) << QString::fromUtf8(c.text)
                << c.expected;
    }
}

void TestGridDb::filterPerType()
{
    QFETCH(QString, engine);
    QFETCH(QString, field);
    QFETCH(int, kind);
    QFETCH(int, op);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c));
    zk::db::RecordSet rs(*c);
    // SQL promises no order without ORDER BY, and the names are compared as an ordered list.
    QVERIFY(rs.open(QStringLiteral("Teile"), {}, QStringLiteral("ORDER BY ZKID")));
    const std::optional<QVariant> value = parseFilterText(ColumnKind(kind), text);
    // No value would mean that the text cannot be read as this kind. An empty text does give a
    // value, which the two NULL cases depend on.
    QVERIFY(value);
    const SqlCondition cond = buildFilter({{field, ColumnKind(kind), FilterOp(op), *value}}, c->dialect());
    // The condition and its values are handed over apart, so the quote in O'Neil never becomes
    // part of the SQL text.
    QVERIFY2(rs.setFilter(cond.sql, cond.values), qPrintable(rs.lastError().text));
    QCOMPARE(names(rs), expected);
    // Switching the filter off shows every row again.
    QVERIFY(rs.setFilter(QString(), QVariantList()));
    QCOMPARE(rs.recordCount(), 7);
}

// The grid's "beginnt mit" on a big table is served by an index in the form
// each engine can use for a prefix that ignores case.
void TestGridDb::prefixSearchUsesIndex()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c));
    const bool pg = c->isServer();
    // PostgreSQL can serve a prefix search on lower(name) from an index on that expression;
    // text_pattern_ops makes it usable for LIKE in any collation. SQLite's LIKE ignores case by
    // default, so there the index must use the NOCASE collation to be considered.
    QVERIFY(c->exec(pg ? QStringLiteral("CREATE INDEX teile_name ON teile (lower(name) text_pattern_ops)")
                       : QStringLiteral("CREATE INDEX teile_name ON Teile (Name COLLATE NOCASE)"))
                .ok);
    const SqlCondition cond = buildFilter({{QStringLiteral("Name"), ColumnKind::String, FilterOp::BeginsWith, QStringLiteral("BL")}},
                                          c->dialect());
    if (pg)
        QVERIFY(c->exec(QStringLiteral("SET enable_seqscan = off")).ok);
    const QString sql = (pg ? QStringLiteral("EXPLAIN SELECT * FROM teile WHERE ") : QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM Teile WHERE "))
        + cond.sql;
    const zk::db::Result plan = c->exec(sql, cond.values);
    QVERIFY2(plan.ok, qPrintable(plan.error.text));
    QString text;
    // The last column holds the description in both engines: PostgreSQL returns a single one,
    // SQLite puts the detail text after its numeric columns.
    for (const QVariantList &row : plan.rows)
        text += row.last().toString() + u'\n';
    // The index is named in the plan only if the engine uses it for the condition that buildFilter
    // wrote. On failure the whole plan is printed.
    QVERIFY2(text.contains(QStringLiteral("teile_name")), qPrintable(text));
}

void TestGridDb::sortAndMarked()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c));
    zk::db::RecordSet rs(*c);
    GridSort sort;
    // A plain click starts the sort with Gruppe. With the last argument true, Preis is added
    // behind it, and a second such click turns it to descending.
    sort.headerClick(QStringLiteral("Gruppe"), false, false);
    sort.headerClick(QStringLiteral("Preis"), false, true);
    sort.headerClick(QStringLiteral("Preis"), false, true);
    QCOMPARE(sort.orderLine(c->dialect()), QStringLiteral("ORDER BY Gruppe, Preis DESC"));
    QVERIFY(rs.open(QStringLiteral("Teile"), {}, sort.orderLine(c->dialect())));
    const QStringList sorted = names(rs);
    // Empty groups sort where each engine puts NULL; the rest is fixed.
    QVERIFY(sorted.indexOf(QStringLiteral("x_1a")) == sorted.indexOf(QStringLiteral("blende")) + 1);
    QVERIFY(sorted.indexOf(QStringLiteral("blende")) < sorted.indexOf(QStringLiteral("Blech")));
    // The marked keys 7, 3 and 2 select exactly these rows.
    const QString line = markedWhereLine({7, 3, 2});
    QCOMPARE(line, QStringLiteral("Where ZKID in (7,3,2)"));
    QVERIFY(rs.open(QStringLiteral("Teile"), line));
    QStringList got = names(rs);
    // The Where line sets no order, so the names are sorted first. QStringList compares by
    // character code, which puts the capital O before the small letters.
    got.sort();
    QCOMPARE(got, (QStringList{"O'Neil", "blende", "xy1"}));
}

void TestGridDb::groupsAndFooter()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c));
    zk::db::RecordSet rs(*c);
    // Two conditions narrow the rows from here on: this line drops blende at 1234.5, and the
    // filter below drops the row without a name.
    QVERIFY(rs.open(QStringLiteral("Teile"), QStringLiteral("Where Preis < 1000")));
    const SqlCondition filter = buildFilter({{QStringLiteral("Name"), ColumnKind::String, FilterOp::NotEqual, QString()}}, c->dialect());
    QVERIFY(rs.setFilter(filter.sql, filter.values));
    const QString g = c->dialect().quoteName(QStringLiteral("Gruppe"));
    // The group field is both selected and grouped by. summarize adds the record set's own line
    // and filter, so the counts cover just the rows the grid shows.
    const auto groups = rs.summarize(g + QStringLiteral(", COUNT(*)"), {}, {},
                                     QStringLiteral("GROUP BY ") + g + QStringLiteral(" ORDER BY ") + g);
    QVERIFY2(groups, qPrintable(rs.lastError().text));
    QMap<QString, qint64> counts;
    // The row named "a = NULL" has no group; it is counted under "<null>" and not lost.
    for (const auto &row : *groups)
        counts[row.at(0).isNull() ? QStringLiteral("<null>") : row.at(0).toString()] = row.at(1).toLongLong();
    // Selection: Preis < 1000 and a name: Blech, O'Neil, a = NULL, x_1a, xy1.
    QCOMPARE(counts, (QMap<QString, qint64>{{"A", 2}, {"B", 1}, {"C", 1}, {"<null>", 1}}));
    // One group's rows: the group's condition on top of the selection.
    const auto inA = rs.summarize(QStringLiteral("COUNT(*)"), g + QStringLiteral(" = ?"), {QStringLiteral("A")});
    QVERIFY(inA);
    // Three rows of the table belong to group A, but blende is outside the selection, which leaves
    // Blech and x_1a.
    QCOMPARE(inA->first().at(0).toLongLong(), 2);
    const auto sum = rs.summarize(QStringLiteral("SUM(") + c->dialect().quoteName(QStringLiteral("Preis")) + u')');
    QVERIFY(sum);
    // The total is 27.5. The price 3.0 of the row without a name is missing from it just like
    // blende's.
    QCOMPARE(sum->first().at(0).toDouble(), 1.5 + 15.0 + 2.0 + 4.0 + 5.0);
}

void TestGridDb::treeMove()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    // The keys are assigned by the database as 1 to 4 in the order of the inserts, and the moves
    // below name the nodes by them.
    QVERIFY(c->createTable(QStringLiteral("Baum"), {{QStringLiteral("ZKID"), ColumnType::of(ColumnKind::AutoInc)},
                                                   {QStringLiteral("ZKParent"), ColumnType::of(ColumnKind::Integer)},
                                                   {QStringLiteral("Name"), ColumnType::string(20)}}));
    const QString ins = QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)")
                            .arg(c->dialect().quoteName(QStringLiteral("Baum")), c->dialect().quoteName(QStringLiteral("ZKParent")),
                                 c->dialect().quoteName(QStringLiteral("Name")));
    // 1 root; 2 and 3 under 1; 4 under 2.
    QVERIFY(c->exec(ins, {QVariant(), QStringLiteral("root")}).ok);
    QVERIFY(c->exec(ins, {1, QStringLiteral("a")}).ok);
    QVERIFY(c->exec(ins, {1, QStringLiteral("b")}).ok);
    QVERIFY(c->exec(ins, {2, QStringLiteral("a1")}).ok);
    // Asks the database afresh each time, so the checks see what was really written and not just
    // what moveTreeNode reported.
    const auto parentOf = [&](qint64 key) {
        return c->exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                           .arg(c->dialect().quoteName(QStringLiteral("ZKParent")), c->dialect().quoteName(QStringLiteral("Baum")),
                                c->dialect().quoteName(QStringLiteral("ZKID"))),
                       {key})
            .value(0, 0);
    };
    // 3 under 2: persisted.
    QVERIFY(moveTreeNode(*c, QStringLiteral("Baum"), 3, 1, 2).ok());
    QCOMPARE(parentOf(3).toLongLong(), 2);
    // 2 onto its own grandchild 4, or onto itself: refused, nothing written.
    const MoveResult cycle = moveTreeNode(*c, QStringLiteral("Baum"), 2, 1, 4);
    QCOMPARE(cycle.refusal, MoveRefusal::OwnDescendant);
    QVERIFY(!cycle.text.isEmpty());
    // The node itself counts as its own descendant.
    QCOMPARE(moveTreeNode(*c, QStringLiteral("Baum"), 2, 1, 2).refusal, MoveRefusal::OwnDescendant);
    QCOMPARE(parentOf(2).toLongLong(), 1);
    // Another user moved 4 first: the old value no longer holds.
    QCOMPARE(moveTreeNode(*c, QStringLiteral("Baum"), 4, 1, 3).refusal, MoveRefusal::Conflict);
    QCOMPARE(parentOf(4).toLongLong(), 2);
    // To the top and back.
    QVERIFY(moveTreeNode(*c, QStringLiteral("Baum"), 4, 2, std::nullopt).ok());
    QVERIFY(parentOf(4).isNull());
    // An absent old parent has to match the stored NULL, or this would be a conflict.
    QVERIFY(moveTreeNode(*c, QStringLiteral("Baum"), 4, std::nullopt, 1).ok());
    // Node 4 is under 1 by now, so the old value holds and only the unknown parent 99 can be the
    // reason for the refusal.
    QCOMPARE(moveTreeNode(*c, QStringLiteral("Baum"), 4, 1, 99).refusal, MoveRefusal::Missing);
}

void TestGridDb::detailFollowsMaster()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(c->createTable(QStringLiteral("Positionen"), {{QStringLiteral("ZKID"), ColumnType::of(ColumnKind::AutoInc)},
                                                         {QStringLiteral("AuftragNr"), ColumnType::string(10)},
                                                         {QStringLiteral("Pos"), ColumnType::of(ColumnKind::Integer)},
                                                         {QStringLiteral("Bearbeiter"), ColumnType::string(20)}}));
    const QString ins = QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)")
                            .arg(c->dialect().quoteName(QStringLiteral("Positionen")), c->dialect().quoteName(QStringLiteral("AuftragNr")),
                                 c->dialect().quoteName(QStringLiteral("Pos")));
    // The positions of A1 are written as 2, 1, 3, so that only a working sort line brings them
    // into order.
    for (const auto &[nr, pos] : QList<QPair<QString, int>>{{"A1", 2}, {"A1", 1}, {"A2", 1}, {"A1", 3}})
        QVERIFY(c->exec(ins, {nr, pos}).ok);
    zk::ini::IniFile ini;
    // Index names the detail field that is compared with the master's value, and Sorted the field
    // of the sort line. [onPOST] holds the defaults for new rows.
    ini.loadFromBytes("[DB]\r\nIndex=AuftragNr\r\nSorted=Pos\r\n[onPOST]\r\nBearbeiter=meier\r\nPos=9\r\n");
    DetailQuery q(*c, QStringLiteral("Positionen"), readDetailDb(ini, QStringLiteral("Positionen.ini"), QStringLiteral("Nummer")));
    QVERIFY2(q.open(QStringLiteral("A1")), qPrintable(q.lastError()));
    QCOMPARE(q.sqlLines().last(), QStringLiteral("ORDER BY Pos"));
    // The reference is kept across the follow calls below: the same record set gets the new rows.
    zk::db::RecordSet &rs = q.records();
    const int pos = rs.fieldIndex(QStringLiteral("Pos"));
    QCOMPARE(rs.recordCount(), 3);
    QCOMPARE(rs.rowValue(0, pos).toInt(), 1);
    QCOMPARE(rs.rowValue(2, pos).toInt(), 3);
    QVERIFY(q.follow(QStringLiteral("A2")));
    QCOMPARE(rs.recordCount(), 1);
    // A master without a value has no details. The result is empty, not the whole table.
    QVERIFY(q.follow(QVariant()));
    QCOMPARE(rs.recordCount(), 0);
    QVERIFY(q.follow(QStringLiteral("A1")));
    QCOMPARE(rs.recordCount(), 3);

    // A new row: [onPOST] fills only the fields left empty.
    QVERIFY(rs.insert());
    QVERIFY(rs.setValue(QStringLiteral("AuftragNr"), QStringLiteral("A1")));
    QVERIFY(rs.setValue(QStringLiteral("Pos"), 4));
    // Goes through the table's field names, asks the first function whether a field is empty and
    // sets the default through the last one. Pos already holds 4, so its default 9 is passed over.
    // The result lists the fields that were filled.
    const QStringList set = applyPostDefaults(
        ini, rs.fieldNames(),
        [&](const QString &f) {
            const QVariant v = rs.value(f);
            return !v.isValid() || v.isNull();
        },
        {}, [&](const QString &f, const QString &v) { rs.setValue(f, v); });
    // The server gives field names folded to lower case.
    QCOMPARE(set.size(), 1);
    QCOMPARE(set.first().toLower(), QStringLiteral("bearbeiter"));
    QVERIFY2(rs.post(), qPrintable(rs.lastError().text));
    // Reads the rows again with the sort line, so the new row with position 4 stands last, at
    // index 3.
    QVERIFY(rs.refresh());
    QCOMPARE(rs.recordCount(), 4);
    QCOMPARE(rs.rowValue(3, pos).toInt(), 4);
    QCOMPARE(rs.rowValue(3, rs.fieldIndex(QStringLiteral("Bearbeiter"))).toString(), QStringLiteral("meier"));
}

// A popup field's query: the sort line taken out and put back changes the
// order and keeps the current row; a drop-down's own filter narrows the
// master's rows and never widens them, and the master's next record keeps it.
void TestGridDb::lookupQueryLinesAndViewFilter()
{
    QFETCH(QString, engine);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(c->createTable(QStringLiteral("Positionen"), {{QStringLiteral("ZKID"), ColumnType::of(ColumnKind::AutoInc)},
                                                         {QStringLiteral("AuftragNr"), ColumnType::string(10)},
                                                         {QStringLiteral("Pos"), ColumnType::of(ColumnKind::Integer)}}));
    const QString ins = QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)")
                            .arg(c->dialect().quoteName(QStringLiteral("Positionen")), c->dialect().quoteName(QStringLiteral("AuftragNr")),
                                 c->dialect().quoteName(QStringLiteral("Pos")));
    // Written as positions 3, 1 and 2 for A1, so the order of writing differs from the sorted
    // order and the steps below can tell them apart.
    for (const auto &[nr, pos] : QList<QPair<QString, int>>{{"A1", 3}, {"A1", 1}, {"A2", 1}, {"A1", 2}})
        QVERIFY(c->exec(ins, {nr, pos}).ok);
    zk::ini::IniFile ini;
    // MasterIndex gives the name of the query's parameter, seen below as :Nummer.
    ini.loadFromBytes("[DB]\r\nIndex=AuftragNr\r\nMasterIndex=Nummer\r\nSorted=Pos\r\n");
    DetailQuery q(*c, QStringLiteral("Positionen"), readDetailDb(ini, QStringLiteral("Positionen.ini"), QString()), nullptr,
                  DetailQuery::Maker::LookUp);
    QVERIFY2(q.open(QStringLiteral("A1")), qPrintable(q.lastError()));
    const QString table = c->dialect().quoteName(QStringLiteral("Positionen")) + QStringLiteral(" CAD");
    // The four lines are kept apart, so that a caller can take out or add one by its index,
    // counted from 0.
    QCOMPARE(q.sqlLines(), (QStringList{"Select * from ", table, "Where CAD.AuftragNr = :Nummer", "ORDER BY Pos"}));
    zk::db::RecordSet &rs = q.records();
    const int pos = rs.fieldIndex(QStringLiteral("Pos"));
    QVERIFY(rs.moveTo(1)); // Pos 2, the fourth row written
    // Index 3 is the sort line. It is returned, and the query runs again without it.
    QCOMPARE(q.takeLine(3), QStringLiteral("ORDER BY Pos"));
    QCOMPARE(q.sqlLines().size(), 3);
    QCOMPARE(rs.rowValue(0, pos).toInt(), 3);
    // rowValue counts rows from the top, while value reads the current row. The record with
    // position 2 is still the current one, though its place among the rows has changed.
    QCOMPARE(rs.value(pos).toInt(), 2);
    // An index past the end gives an empty text and changes nothing.
    QCOMPARE(q.takeLine(7), QString());
    QVERIFY(q.appendLine(QStringLiteral("ORDER BY Pos")));
    QCOMPARE(rs.rowValue(0, pos).toInt(), 1);
    QCOMPARE(rs.value(pos).toInt(), 2);

    // The drop-down's filter on top of the master's condition.
    const QString posName = c->dialect().quoteName(QStringLiteral("Pos"));
    // Position 1 exists for A1 and for A2, but only the row of the present master may show.
    QVERIFY2(q.setViewFilter(posName + QStringLiteral(" = ?"), {1}), qPrintable(q.lastError()));
    QCOMPARE(rs.recordCount(), 1);
    // The filter on position 1 stays in force for the new master, whose only row matches it.
    QVERIFY(q.follow(QStringLiteral("A2")));
    QCOMPARE(rs.recordCount(), 1);
    QVERIFY(q.setViewFilter(posName + QStringLiteral(" > ?"), {1}));
    // A1 has two rows above position 1, yet none may appear while the master is A2.
    QCOMPARE(rs.recordCount(), 0);
    // An empty condition takes the drop-down's filter away and leaves the master's in place.
    QVERIFY(q.setViewFilter(QString()));
    QCOMPARE(rs.recordCount(), 1);
    QVERIFY(q.follow(QStringLiteral("A1")));
    QCOMPARE(rs.recordCount(), 3);

    // A pick list's query: all rows, its sort line as the file has it.
    DetailDb pick = readDetailDb(ini, QStringLiteral("Positionen.ini"), QString());
    // Without a link field there is no Where line, so the pick list does not depend on a master
    // record.
    pick.index.clear();
    const QStringList lines = lookupQueryLines(c->dialect(), QStringLiteral("Positionen"), pick, {}, true);
    QCOMPARE(lines, (QStringList{"SELECT * FROM ", table, "ORDER BY Pos"}));
    DetailQuery all(*c, QStringLiteral("Positionen"), pick, nullptr, DetailQuery::Maker::PickList);
    QVERIFY(!all.isEditable());
    // With no link field an absent master value brings all four rows, unlike in a linked detail
    // query, where it brings none.
    QVERIFY2(all.open(QVariant()), qPrintable(all.lastError()));
    QCOMPARE(all.sqlLines(), lines);
    QCOMPARE(all.records().recordCount(), 4);
    // A sort field the table lacks: the query is not opened.
    pick.sorted = QStringLiteral("Fehlt");
    DetailQuery missing(*c, QStringLiteral("Positionen"), pick, nullptr, DetailQuery::Maker::PickList);
    QVERIFY(!missing.open(QVariant()));
}

// Creates only a core application, without the GUI, which is enough because the tests use no
// widgets.
QTEST_GUILESS_MAIN(TestGridDb)
#include "tst_griddb.moc"
