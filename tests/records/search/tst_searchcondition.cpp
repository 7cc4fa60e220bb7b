// The search conditions: every operator page and field type on both engines,
// run against a small table, and the combination of a new condition with the
// selection in effect and the lock rule.

#include "records/search/SearchCondition.h"
#include "platform/db/ConditionGuard.h"
#include "platform/db/Connection.h"
#include "tests/support/testdatabase.h"

#include <QTest>

using namespace zk::search;
using zk::db::ColumnKind;
using zk::db::ColumnType;
using zk::db::Connection;

namespace {

// Lets the table below be written with plain type texts such as DECIMAL(8,2), which are parsed
// into a column type independent of the engine.
zk::db::ColumnDef col(const char *name, const char *type)
{
    return {QString::fromLatin1(name), ColumnType::parse(QString::fromLatin1(type)), false};
}

// The rows: key, name, number, currency, date, date-time, flag, count, locked.
bool createProbe(Connection &c)
{
    // ZKID is numbered by the database and left out of the INSERT, so the seven rows get the keys
    // 1 to 7 in the order they are listed. The expected keys of all tests build on this: add new
    // rows at the end, and check the expected lists for them.
    if (!c.createTable(QStringLiteral("Probe"),
                       {col("ZKID", "AUTOINC"), col("Name", "SHORTSTRING(40)"), col("Zahl", "FLOAT"),
                        col("Preis", "DECIMAL(8,2)"), col("Datum", "DATE"), col("Zeit", "TIMESTAMP"),
                        col("Flag", "BOOLEAN"), col("Menge", "INTEGER"), col("ZKLock", "BOOLEAN")}))
        return false;
    // An invalid QVariant is bound as SQL NULL.
    const QVariant null;
    // Rows 1 and 2 differ in case and outer blanks. Rows 3, 4 and 7 hold characters with a meaning
    // in SQL or LIKE: quote, percent, underscore, backslash. Row 5 is NULL in every field but the
    // lock, for the "empty" operators, and row 6 is the one locked row.
    const QList<QVariantList> rows = {
        {QStringLiteral("  MUSTER "), 1.5, 2.5, QDate(2024, 1, 1), QDateTime(QDate(2024, 1, 1), QTime(12, 30)), true, 7, false},
        {QStringLiteral("muster"), 2.0, 1.5, QDate(2024, 1, 31), null, false, null, false},
        {QStringLiteral("O'Neil 50%"), null, null, QDate(2024, 2, 1), null, null, 3, false},
        {QStringLiteral("abc_x"), 10.0, null, null, null, true, 12, false},
        {null, null, null, null, null, null, null, false},
        {QStringLiteral("xab"), null, null, null, null, null, null, true},
        {QStringLiteral("a\\b"), null, null, null, null, null, null, false},
    };
    const zk::db::Dialect &d = c.dialect();
    QStringList names;
    // Same order as the values in each row above. Names, values and the eight placeholders of the
    // INSERT must change together.
    for (const char *n : {"Name", "Zahl", "Preis", "Datum", "Zeit", "Flag", "Menge", "ZKLock"})
        names << d.quoteName(QLatin1String(n));
    for (const QVariantList &row : rows)
        if (!c.exec(QStringLiteral("INSERT INTO ") + d.quoteName(QStringLiteral("Probe")) + QStringLiteral(" (")
                        + names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (?,?,?,?,?,?,?,?)"),
                    row)
                 .ok)
            return false;
    return true;
}

// Takes a bare condition and puts WHERE in front itself, so a full line must go through
// conditionOf() first. The keys are sorted, which makes the list comparable whatever order the
// engine reads in. On an SQL error the text goes to *error and the list stays empty; on success
// *error is left untouched, so callers start with an empty one.
QList<int> keysWhere(Connection &c, const QString &condition, QString *error)
{
    const zk::db::Dialect &d = c.dialect();
    const zk::db::Result r = c.exec(QStringLiteral("SELECT ") + d.quoteName(QStringLiteral("ZKID")) + QStringLiteral(" FROM ")
                                    + d.quoteName(QStringLiteral("Probe")) + QStringLiteral(" WHERE ") + condition
                                    + QStringLiteral(" ORDER BY 1"));
    QList<int> keys;
    if (!r)
        *error = r.error.text;
    for (const QVariantList &row : r.rows)
        keys << row.value(0).toInt();
    return keys;
}

// A fixed day in place of the system date, so the results don't change with the day of the run.
const QDate kToday(2024, 3, 15);

} // namespace

// Two tests run their conditions against a real table on each engine; the other two, for invalid
// dates and for the operator codes, need no connection. The table is built anew for each data row,
// so no row sees changes of another.
class TestSearchCondition : public QObject
{
    Q_OBJECT
private slots:
    void conditionFinds_data();
    void conditionFinds();
    void invalidDates_data();
    void invalidDates();
    void codesAndPages();
    void combination_data();
    void combination();
};

void TestSearchCondition::conditionFinds_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("field");
    // Enum values travel through the table as int and are cast back when fetched.
    QTest::addColumn<int>("kind");
    // The hundreds stand for the page and the rest for the item on it: 1xx text, 2xx number and
    // date, 3xx boolean. Code 207 is therefore page 1, item 7, counted from zero.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("value1");
    QTest::addColumn<QString>("value2");
    // Case decides between rows 1 and 2: "muster" finds both without it and just row 2 with it.
    // Outer blanks are ignored either way, so "MUSTER" with case still finds "  MUSTER ".
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QString>("inCondition"); // a part the condition must hold
    // Ascending, as keysWhere() sorts. NULL fields match just the "empty" operators: "not
    // contained" leaves out row 5, which has no name, and "not marked" finds row 2 alone although
    // four rows have no flag. "Between" includes both ends: 3 to 7 finds the rows with 3 and with
    // 7. A typed % stays a wildcard, so N%5 finds O'Neil 50%.
    QTest::addColumn<QList<int>>("keys");

    const int text = int(ColumnKind::String);
    const int number = int(ColumnKind::Float);
    const int currency = int(ColumnKind::Decimal);
    const int integer = int(ColumnKind::Integer);
    const int date = int(ColumnKind::Date);
    const int dateTime = int(ColumnKind::DateTime);
    const int boolean = int(ColumnKind::Boolean);
    for (const QString &e : zk::test::databaseEngines()) {
        // Returns a pointer because a QTestData can't be copied and a plain auto return would try
        // to. The rows dereference it and stream on after the engine, which is already in as the
        // first column.
        auto row = [&](const char *name) { return &(QTest::newRow(qPrintable(e + QStringLiteral(": ") + QLatin1String(name))) << e); };
        *row("equal ignores case and blanks") << "Name" << text << 100 << "muster" << "" << false << "" << QList<int>{1, 2};
        *row("equal with case, same letters") << "Name" << text << 100 << "muster" << "" << true << "" << QList<int>{2};
        *row("equal with case, blanks trimmed") << "Name" << text << 100 << "MUSTER" << "" << true << "" << QList<int>{1};
        *row("contains keeps a typed %") << "Name" << text << 101 << "N%5" << "" << false << "" << QList<int>{3};
        *row("quote stays in the literal") << "Name" << text << 103 << "o'neil" << "" << false << "'o''neil%'" << QList<int>{3};
        *row("begins with") << "Name" << text << 103 << "ab" << "" << false << "" << QList<int>{4};
        *row("ends with") << "Name" << text << 104 << "ab" << "" << false << "" << QList<int>{6};
        *row("not contained") << "Name" << text << 102 << "ust" << "" << false << "" << QList<int>{3, 4, 6, 7};
        *row("contains with case") << "Name" << text << 101 << "MUST" << "" << true << "" << QList<int>{1};
        *row("typed _ is a pattern with case") << "Name" << text << 101 << "c_" << "" << true << "" << QList<int>{4};
        *row("typed * is a character") << "Name" << text << 101 << "a*" << "" << true << "" << QList<int>{};
        *row("backslash is a character") << "Name" << text << 101 << "a\\b" << "" << false << "" << QList<int>{7};
        *row("text empty") << "Name" << text << 105 << "" << "" << false << "IS NULL" << QList<int>{5};
        *row("text not empty") << "Name" << text << 106 << "" << "" << false << "" << QList<int>{1, 2, 3, 4, 6, 7};
        *row("decimal comma of a float") << "Zahl" << number << 200 << "1,5" << "" << false << "= 1.5" << QList<int>{1};
        *row("number greater") << "Zahl" << number << 203 << "1,5" << "" << false << "" << QList<int>{2, 4};
        *row("currency with a point") << "Preis" << currency << 200 << "2.5" << "" << false << "" << QList<int>{1};
        *row("integer not empty") << "Menge" << integer << 207 << "" << "" << false << "IS NOT NULL" << QList<int>{1, 3, 4};
        *row("integer between") << "Menge" << integer << 201 << "3" << "7" << false << "BETWEEN 3 AND 7" << QList<int>{1, 3};
        *row("dates typed short") << "Datum" << date << 201 << "1.1.24" << "31.1.24" << false << "'2024-01-31'" << QList<int>{1, 2};
        *row("date after") << "Datum" << date << 203 << "31.01.2024" << "" << false << "" << QList<int>{3};
        *row("date empty") << "Datum" << date << 206 << "" << "" << false << "" << QList<int>{4, 5, 6, 7};
        *row("date and time") << "Zeit" << dateTime << 200 << "1.1.24 12:30" << "" << false << "'2024-01-01 12:30:00'" << QList<int>{1};
        *row("marked") << "Flag" << boolean << 300 << "" << "" << false << "" << QList<int>{1, 4};
        *row("not marked") << "Flag" << boolean << 301 << "" << "" << false << "" << QList<int>{2};
        *row("boolean empty") << "Flag" << boolean << 302 << "" << "" << false << "" << QList<int>{3, 5, 6, 7};
    }
}

void TestSearchCondition::conditionFinds()
{
    QFETCH(QString, engine);
    QFETCH(QString, field);
    QFETCH(int, kind);
    QFETCH(int, code);
    QFETCH(QString, value1);
    QFETCH(QString, value2);
    QFETCH(bool, caseSensitive);
    QFETCH(QString, inCondition);
    QFETCH(QList<int>, keys);

    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    // Stops here if the table could not be built; otherwise wrong keys would point to the
    // condition instead of the setup.
    QVERIFY(createProbe(*c));

    SearchInput input;
    input.field = field;
    input.kind = ColumnKind(kind);
    // Splits the code into page and item, the form in which buildCondition() takes the operator.
    // The code it gives back is compared further down, so both directions of the mapping are
    // covered.
    const std::optional<PageItem> p = pageItemOf(code);
    QVERIFY(p);
    input.page = p->page;
    input.item = p->item;
    input.value1 = value1;
    input.value2 = value2;
    input.caseSensitive = caseSensitive;
    // The dialect comes from the open connection, so names and literals are written for the engine
    // that then runs them.
    const BuiltCondition built = buildCondition(input, c->dialect(), kToday);
    QVERIFY2(built.error.isEmpty(), qPrintable(built.error));
    QCOMPARE(built.code, code);
    // Looks at the wording itself, which the keys alone can't prove: that 1,5 became 1.5, or that
    // a short date was written as '2024-01-31'.
    QVERIFY2(built.text.contains(inCondition), qPrintable(built.text));
    // What the user typed passes the guard as a whole line.
    QVERIFY2(zk::db::checkCondition(built.text, c->engine()), qPrintable(built.text));
    QString error;
    QCOMPARE(keysWhere(*c, built.text, &error), keys);
    // Needed beside the key check: the row "typed * is a character" expects no keys, and a failed
    // statement would give the same empty list.
    QVERIFY2(error.isEmpty(), qPrintable(error + QStringLiteral(" [") + built.text + QLatin1Char(']')));
}

void TestSearchCondition::invalidDates_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("value1");
    QTest::addColumn<QString>("value2");
    // One value is wrong at a time, so the first two rows show that each end of the range is
    // checked on its own. 32.13.2024 has neither a valid day nor a valid month.
    QTest::newRow("first value") << int(ColumnKind::Date) << "32.13.2024" << "1.1.24";
    QTest::newRow("second value") << int(ColumnKind::Date) << "1.1.24" << "abc";
    // The date part is fine and the time 25:99 is not; the whole value is refused instead of
    // falling back to the date.
    QTest::newRow("date-time, bad time") << int(ColumnKind::DateTime) << "1.1.24 25:99" << "";
}

void TestSearchCondition::invalidDates()
{
    QFETCH(int, kind);
    QFETCH(QString, value1);
    QFETCH(QString, value2);
    SearchInput input;
    input.field = QStringLiteral("Datum");
    input.kind = ColumnKind(kind);
    input.page = OperatorPage::NumberDate;
    // "Between" is the operator that reads both values, so a bad second one can be noticed.
    input.item = kBetweenItem;
    input.value1 = value1;
    input.value2 = value2;
    // The dialect is made without a connection, as building a condition runs no SQL.
    const BuiltCondition built = buildCondition(input, zk::db::Dialect(zk::db::Engine::SQLite), kToday);
    QCOMPARE(built.error, QStringLiteral("Sie haben ein ungültiges Datum eingegeben!"));
    // An error leaves no text behind, so a caller can't run half a condition.
    QVERIFY(built.text.isEmpty());
}

void TestSearchCondition::codesAndPages()
{
    // The sizes fix the valid codes: seven text items give 100 to 106, eight for numbers and dates
    // 200 to 207, three boolean ones 300 to 302. That is why 108 below has no item.
    QCOMPARE(operatorItems(OperatorPage::Text).size(), 7);
    QCOMPARE(operatorItems(OperatorPage::NumberDate).size(), 8);
    QCOMPARE(operatorItems(OperatorPage::Boolean).size(), 3);
    // Ties the constant to its place in the list; inserting an item before it would shift the
    // codes as well. The item text holds an & for the keyboard shortcut, while the labels checked
    // below come without one.
    QCOMPARE(operatorItems(OperatorPage::NumberDate).at(kBetweenItem), QStringLiteral("ist &zwischen"));
    const std::optional<PageItem> notEmpty = pageItemOf(207);
    QVERIFY(notEmpty);
    // The cast pins the number of the enum value, since the codes are calculated from it.
    QCOMPARE(int(notEmpty->page), 1);
    QCOMPARE(notEmpty->item, 7);
    QCOMPARE(operatorLabel(207), QStringLiteral("ist nicht leer"));
    QCOMPARE(operatorLabel(203), QStringLiteral("ist größer"));
    QVERIFY(!pageItemOf(108));
    // A time column has no operator page, so the result must be tested before it is dereferenced.
    QVERIFY(!pageOf(ColumnKind::Time));
    QCOMPARE(*pageOf(ColumnKind::Decimal), OperatorPage::NumberDate);
    QCOMPARE(*pageOf(ColumnKind::Memo), OperatorPage::Text);
}

void TestSearchCondition::combination_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("previous");
    QTest::addColumn<int>("how");
    // Without the lock rule the locked row 6 is found like any other, as "and narrows" shows: its
    // one result is that row.
    QTest::addColumn<bool>("lock");
    // The keys follow from set arithmetic. Zahl > 1 finds 1, 2 and 4; joined by Or with 2, 5, 6, 7
    // that gives 1, 2, 4, 5, 6, 7. Name LIKE '%ab%' finds 4 and 6, so And leaves 6. Or with lock
    // gives 2, 4, 5, 6, 7 and then loses the locked 6. AndNot takes 2, 6 and 7 away from the six
    // rows with a name.
    QTest::addColumn<QList<int>>("keys");
    for (const QString &e : zk::test::databaseEngines()) {
        auto row = [&](const char *name) { return &(QTest::newRow(qPrintable(e + QStringLiteral(": ") + QLatin1String(name))) << e); };
        // The new condition: Menge IS NULL (keys 2, 5, 6, 7).
        *row("new") << "WHERE (Zahl > 1)" << int(Combine::New) << false << QList<int>{2, 5, 6, 7};
        *row("and narrows") << "WHERE (Name LIKE '%ab%')" << int(Combine::And) << false << QList<int>{6};
        *row("or widens") << "WHERE (Zahl > 1)" << int(Combine::Or) << false << QList<int>{1, 2, 4, 5, 6, 7};
        *row("and not") << "WHERE (Name IS NOT NULL)" << int(Combine::AndNot) << false << QList<int>{1, 3, 4};
        // The lock rule binds the whole line: a locked row the previous part
        // finds stays out.
        *row("or with lock") << "WHERE (Name LIKE '%ab%')" << int(Combine::Or) << true << QList<int>{2, 4, 5, 7};
        *row("and without a previous line") << "" << int(Combine::And) << false << QList<int>{2, 5, 6, 7};
    }
}

void TestSearchCondition::combination()
{
    QFETCH(QString, engine);
    QFETCH(QString, previous);
    QFETCH(int, how);
    QFETCH(bool, lock);
    QFETCH(QList<int>, keys);
    ZK_TEST_DATABASE(db, engine);
    ZK_CONNECT(c, db);
    QVERIFY(createProbe(*c));
    const QString condition = QStringLiteral("(") + c->dialect().quoteName(QStringLiteral("Menge")) + QStringLiteral(" IS NULL)");
    const QString line = whereLine(previous, condition, Combine(how), lock, c->dialect());
    QVERIFY(line.startsWith(QStringLiteral("WHERE ")));
    // The earlier condition must sit in brackets of its own, or an OR inside it would bind
    // differently once AND is added. With New it is dropped, and an empty one has nothing to wrap,
    // so both are left out here.
    if (Combine(how) != Combine::New && !previous.isEmpty())
        QVERIFY2(line.contains(QStringLiteral("(") + conditionOf(previous) + QStringLiteral(")")), qPrintable(line));
    QString error;
    // keysWhere() adds its own WHERE, so the one of the line is taken off first.
    QCOMPARE(keysWhere(*c, conditionOf(line), &error), keys);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // A line that names ZKLock already gets no second rule.
    const QString locked = whereLine(QStringLiteral("WHERE (ZKLock = TRUE)"), condition, Combine::And, true, c->dialect());
    // Counted without regard to case, so a second rule would be noticed however the dialect writes
    // the name.
    QCOMPARE(locked.count(QStringLiteral("zklock"), Qt::CaseInsensitive), 1);
}

// No windows are involved, so an application object without a GUI is enough and the test runs
// without a display.
QTEST_GUILESS_MAIN(TestSearchCondition)
#include "tst_searchcondition.moc"
