// What the record grid keeps in files and builds as text without a
// database: sort lines, the marked-rows condition, layout and rule files,
// the rule expressions, the detail-table settings and the tree list's
// generated statements.
#include "masks/grid/DetailSettings.h"
#include "masks/grid/GridFilter.h"
#include "masks/grid/GridLayout.h"
#include "masks/grid/GridRules.h"
#include "masks/grid/GridSort.h"
#include "masks/grid/TreeListSql.h"
#include "platform/db/Dialect.h"
#include "platform/ini/IniFile.h"

#include <QDate>
#include <QTemporaryDir>
#include <QtTest>

using namespace zk::masks::grid;

// Feeds small literal inputs to the grid's helpers and compares the exact text or values that come
// back. A slot ending in _data fills a table, and the slot of the same name without the suffix
// runs once per row and fetches the columns by name, so the names in the two must agree. The slots
// share no members: each builds its own objects, and those that write files use a temporary
// directory of their own, so they can run singly or in any order. Statement texts are compared
// character by character, blanks and line ends included.
class TestGridFiles : public QObject
{
    Q_OBJECT
private slots:
    void sortLine_data();
    void sortLine();
    void markedCondition();
    void filterValueParsing_data();
    void filterValueParsing();
    void filterRowCells_data();
    void filterRowCells();
    void layoutRoundTrip();
    void layoutKeepsNewColumns();
    void rulesAddReplaceDelete();
    void rulesRoundTrip();
    void ruleExpressions_data();
    void ruleExpressions();
    void detailSettings();
    void detailNamesChecked();
    void postDefaultsFillOnlyEmpty();
    void treeStatements();
    void positionalBinding();
};

// Each row: clicks as "field" or "^field" (Ctrl held) or "~field" (memo),
// then the expected sort line.
void TestGridFiles::sortLine_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one click ascending") << QStringList{"A"} << "ORDER BY A";
    QTest::newRow("second click descending") << QStringList{"A", "A"} << "ORDER BY A DESC";
    QTest::newRow("third click ascending again") << QStringList{"A", "A", "A"} << "ORDER BY A";
    // The first Ctrl click appends B ascending behind A. The second finds B already in the list
    // and flips B alone, so A keeps both its place and its direction.
    QTest::newRow("Ctrl adds B; B was ascending") << QStringList{"A", "^B", "^B"} << "ORDER BY A, B DESC";
    QTest::newRow("without Ctrl only the clicked stays") << QStringList{"A", "^B", "C"} << "ORDER BY C";
    // A refused click must leave the earlier sort alone. Without Ctrl a click on another column
    // would drop A, as the row with C shows.
    QTest::newRow("memo column refused") << QStringList{"A", "~Bemerkung"} << "ORDER BY A";
    QTest::newRow("memo with Ctrl refused too") << QStringList{"A", "^~Bemerkung"} << "ORDER BY A";
    // Quotes appear where the name needs them. The plain names in the other rows stay bare.
    QTest::newRow("name with a blank quoted") << QStringList{"Teil Nr"} << "ORDER BY \"Teil Nr\"";
}

void TestGridFiles::sortLine()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, expected);
    GridSort sort;
    for (QString c : clicks) {
        // The marks are taken off in a fixed order, '^' before '~'. "^~Bemerkung" gives Ctrl plus
        // memo, while "~^Bemerkung" would leave the '^' in the field name.
        const bool ctrl = c.startsWith(u'^');
        if (ctrl)
            c.remove(0, 1);
        const bool memo = c.startsWith(u'~');
        if (memo)
            c.remove(0, 1);
        sort.headerClick(c, memo, ctrl);
    }
    const zk::db::Dialect d(zk::db::Engine::SQLite);
    QCOMPARE(sort.orderLine(d), expected);
    // With no sort columns left the line is empty, not a bare ORDER BY, so it can be left out of a
    // statement.
    sort.clear();
    QCOMPARE(sort.orderLine(d), QString());
}

void TestGridFiles::markedCondition()
{
    // The ids keep the order in which they were given. With none marked the result is empty text,
    // since "in ()" is a syntax error in many databases.
    QCOMPARE(markedWhereLine({7, 12, 3}), QStringLiteral("Where ZKID in (7,12,3)"));
    QCOMPARE(markedWhereLine({}), QString());
}

void TestGridFiles::filterValueParsing_data()
{
    using zk::db::ColumnKind;
    // The kind travels as an int and is cast back in the test.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<bool>("valid");
    QTest::newRow("1,5") << int(ColumnKind::Float) << "1,5" << QVariant(1.5) << true;
    // The dot groups thousands and the comma marks the decimals, so "1.234,5" becomes 1234.5.
    QTest::newRow("1.234,5") << int(ColumnKind::Float) << "1.234,5" << QVariant(1234.5) << true;
    // This row and the next fix how a lone dot is read: with three digits behind it, "1.234" is
    // 1234, but with one digit, "1.5" is one and a half.
    QTest::newRow("1.234 groups thousands") << int(ColumnKind::Float) << "1.234" << QVariant(1234.0) << true;
    QTest::newRow("1.5 is a decimal point") << int(ColumnKind::Float) << "1.5" << QVariant(1.5) << true;
    QTest::newRow("1,2,3 refused") << int(ColumnKind::Float) << "1,2,3" << QVariant() << false;
    QTest::newRow("integer 1.000") << int(ColumnKind::Integer) << "1.000" << QVariant(qint64(1000)) << true;
    QTest::newRow("integer 1,5 refused") << int(ColumnKind::Integer) << "1,5" << QVariant() << false;
    QTest::newRow("date German") << int(ColumnKind::Date) << "05.03.2024" << QVariant(QDate(2024, 3, 5)) << true;
    QTest::newRow("date ISO") << int(ColumnKind::Date) << "2024-03-05" << QVariant(QDate(2024, 3, 5)) << true;
    // The text has the right shape but names no calendar day. It must be refused, not rolled over
    // into March.
    QTest::newRow("date nonsense") << int(ColumnKind::Date) << "31.02.2024" << QVariant() << false;
    // Seconds may be left out and then count as zero; the next row gives them.
    QTest::newRow("time stamp") << int(ColumnKind::DateTime) << "05.03.2024 14:07"
                                << QVariant(QDateTime(QDate(2024, 3, 5), QTime(14, 7))) << true;
    QTest::newRow("time stamp seconds") << int(ColumnKind::DateTime) << "05.03.2024 14:07:09"
                                        << QVariant(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))) << true;
    QTest::newRow("Boolean Ja") << int(ColumnKind::Boolean) << "Ja" << QVariant(true) << true;
    QTest::newRow("text stays") << int(ColumnKind::String) << "a = NULL" << QVariant(QStringLiteral("a = NULL")) << true;
    // Blank text is accepted and means null, which differs from refused text: valid is true here
    // although the expected value is an invalid QVariant.
    QTest::newRow("empty is null") << int(ColumnKind::Float) << "  " << QVariant() << true;
}

void TestGridFiles::filterValueParsing()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QVariant, expected);
    QFETCH(bool, valid);
    // The result has two levels. An empty optional means the text was refused; an optional holding
    // an invalid QVariant means the text was blank.
    const std::optional<QVariant> v = parseFilterText(zk::db::ColumnKind(kind), text);
    QCOMPARE(v.has_value(), valid);
    // A refused text has no value to look at, so the optional is dereferenced only behind this
    // check.
    if (valid) {
        QCOMPARE(v->isValid(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(*v, expected);
    }
}

// What the user types into a cell of the filter row: the operator in front,
// the value read as the column's kind, and the cell's text read back the same.
void TestGridFiles::filterRowCells_data()
{
    using zk::db::ColumnKind;
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    // Separate from valid, because an empty cell is acceptable input and still yields no
    // condition.
    QTest::addColumn<bool>("hasItem");
    QTest::addColumn<int>("op");
    QTest::addColumn<QVariant>("value");
    // Text without an operator means "begins with", whereas a number without one means "equal", as
    // in the row for 1,5.
    QTest::newRow("text without operator begins with") << int(ColumnKind::String) << "Bl" << true << true << int(FilterOp::BeginsWith) << QVariant(QStringLiteral("Bl"));
    QTest::newRow("text equal keeps its quote") << int(ColumnKind::String) << "=O'Neil" << true << true << int(FilterOp::Equal) << QVariant(QStringLiteral("O'Neil"));
    QTest::newRow("text contains") << int(ColumnKind::String) << "*nei" << true << true << int(FilterOp::Contains) << QVariant(QStringLiteral("nei"));
    // Just the leading operator is taken off. The second '=' and the word NULL belong to the value
    // and remain plain text.
    QTest::newRow("text holding = NULL") << int(ColumnKind::String) << "=a = NULL" << true << true << int(FilterOp::Equal) << QVariant(QStringLiteral("a = NULL"));
    QTest::newRow("number without operator is equal") << int(ColumnKind::Float) << "1,5" << true << true << int(FilterOp::Equal) << QVariant(1.5);
    // The longer operator has to be recognised before the shorter: read as '>', the rest would be
    // "= 1.234,5", which is no number. The blank after the operator is skipped.
    QTest::newRow("number 1.234,5 greater or equal") << int(ColumnKind::Float) << ">= 1.234,5" << true << true << int(FilterOp::GreaterEqual) << QVariant(1234.5);
    QTest::newRow("date less than") << int(ColumnKind::Date) << "<05.03.2024" << true << true << int(FilterOp::Less) << QVariant(QDate(2024, 3, 5));
    QTest::newRow("time stamp not equal") << int(ColumnKind::DateTime) << "<>05.03.2024 14:07" << true << true << int(FilterOp::NotEqual)
                                          << QVariant(QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
    // An operator without a value has a meaning in two cases: '=' asks for null and '<>' for not
    // null. A lone '<' has none and is refused further down.
    QTest::newRow("= alone is empty") << int(ColumnKind::Integer) << "=" << true << true << int(FilterOp::IsNull) << QVariant();
    QTest::newRow("<> alone is not empty") << int(ColumnKind::String) << " <> " << true << true << int(FilterOp::IsNotNull) << QVariant();
    // The 0 in the op column is a filler here and in the refused rows; the test returns before it
    // compares the operator.
    QTest::newRow("empty cell gives no item") << int(ColumnKind::Date) << "  " << true << false << 0 << QVariant();
    QTest::newRow("no number refused") << int(ColumnKind::Integer) << "12a" << false << false << 0 << QVariant();
    QTest::newRow("integer 1,5 refused") << int(ColumnKind::Integer) << ">1,5" << false << false << 0 << QVariant();
    QTest::newRow("contains on a number refused") << int(ColumnKind::Integer) << "*5" << false << false << 0 << QVariant();
    QTest::newRow("less than without value refused") << int(ColumnKind::Date) << "<" << false << false << 0 << QVariant();
    // "Ja" itself reads as a Boolean, so it is the pairing of kind and operator that is refused,
    // as with '*' on a number.
    QTest::newRow("order on a Boolean refused") << int(ColumnKind::Boolean) << ">Ja" << false << false << 0 << QVariant();
}

void TestGridFiles::filterRowCells()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(bool, hasItem);
    QFETCH(int, op);
    QFETCH(QVariant, value);
    const FilterCell cell = parseFilterCell(QStringLiteral("F"), zk::db::ColumnKind(kind), text);
    QCOMPARE(cell.valid, valid);
    QCOMPARE(cell.item.has_value(), hasItem);
    // Without an item there is nothing to dereference below, and no cell text to read back.
    if (!hasItem)
        return;
    QCOMPARE(int(cell.item->op), op);
    QCOMPARE(cell.item->value.isValid(), value.isValid());
    if (value.isValid())
        QCOMPARE(cell.item->value, value);
    // The text the cell shows for the item reads back as the same item.
    const FilterCell again = parseFilterCell(QStringLiteral("F"), zk::db::ColumnKind(kind), filterCellText(*cell.item));
    // The text need not match what was typed, as long as it parses to the same operator and value.
    // This check comes first because the next lines dereference the item.
    QVERIFY(again.valid && again.item);
    QCOMPARE(int(again.item->op), op);
    QCOMPARE(again.item->value, cell.item->value);
}

void TestGridFiles::layoutRoundTrip()
{
    QTemporaryDir dir;
    GridLayout l;
    l.viewName = QStringLiteral("Teile");
    l.footer = true;
    l.filterRow = true;
    // Sort position 1 and group position -1, meaning not grouped. Benennung stands first among the
    // columns but second in the sort, so the two orders can be told apart after loading.
    ColumnLayout a{QStringLiteral("Benennung"), true, 120, SortOrder::Descending, 1, -1, Summary::Count, Align::Center, Align::Left};
    ColumnLayout b{QStringLiteral("Menge"), true, 60, SortOrder::Ascending, 0, 0, Summary::Sum, Align::Default, Align::Right};
    ColumnLayout c{QStringLiteral("Intern"), false, 40, SortOrder::None, -1, -1, Summary::None, Align::Default, Align::Default};
    l.columns = {a, b, c};
    // One item for each way a value can be lost in text: a date, a decimal number, a string with a
    // quote, and a null.
    l.filter = {{QStringLiteral("Datum"), zk::db::ColumnKind::Date, FilterOp::GreaterEqual, QDate(2024, 3, 5)},
                {QStringLiteral("Preis"), zk::db::ColumnKind::Float, FilterOp::Equal, 1234.5},
                {QStringLiteral("Name"), zk::db::ColumnKind::String, FilterOp::Equal, QStringLiteral("O'Neil")},
                {QStringLiteral("Gruppe"), zk::db::ColumnKind::String, FilterOp::Equal, QVariant()}};
    const QString path = dir.filePath(QStringLiteral("Teile.ini"));
    QString error;
    QVERIFY2(saveLayout(l, path, &error), qPrintable(error));
    // A second store replaces the first one whole.
    QVERIFY(saveLayout(l, path));
    const GridLayout r = loadLayout(path, QStringLiteral("Teile"));
    QCOMPARE(r.columns.size(), 3);
    QCOMPARE(r.footer, true);
    QCOMPARE(r.filterRow, true);
    // Columns are compared by position, so their order in the file is checked along with their
    // contents.
    for (int i = 0; i < 3; ++i) {
        const ColumnLayout &x = l.columns.at(i);
        const ColumnLayout &y = r.columns.at(i);
        QCOMPARE(y.field, x.field);
        QCOMPARE(y.visible, x.visible);
        QCOMPARE(y.width, x.width);
        QCOMPARE(y.sort, x.sort);
        QCOMPARE(y.sortIndex, x.sortIndex);
        QCOMPARE(y.groupIndex, x.groupIndex);
        QCOMPARE(y.summary, x.summary);
        QCOMPARE(y.headerAlign, x.headerAlign);
        QCOMPARE(y.cellAlign, x.cellAlign);
    }
    // The list follows sortIndex, not the column order: Menge (0) comes before Benennung (1), and
    // Intern is missing because it has no sort. The flag true stands for descending.
    QCOMPARE(r.sortColumns(), (QList<SortColumn>{{QStringLiteral("Menge"), false}, {QStringLiteral("Benennung"), true}}));
    QCOMPARE(r.groupFields(), QStringList{QStringLiteral("Menge")});
    QCOMPARE(r.filter.size(), 4);
    // The value must come back as a date, not as its text, or the comparison with a QDate would
    // fail.
    QCOMPARE(r.filter.at(0).value, QVariant(QDate(2024, 3, 5)));
    QCOMPARE(r.filter.at(0).op, FilterOp::GreaterEqual);
    QCOMPARE(r.filter.at(1).value.toDouble(), 1234.5);
    QCOMPARE(r.filter.at(2).value.toString(), QStringLiteral("O'Neil"));
    // Null has to stay null. An empty string in its place would be a valid QVariant and a
    // different condition.
    QVERIFY(!r.filter.at(3).value.isValid());
    // Another view name in the same file is not this layout.
    QVERIFY(loadLayout(path, QStringLiteral("Auftrag")).columns.isEmpty());
    // A file that does not exist gives an empty layout, just like a view name that does not match.
    QVERIFY(loadLayout(dir.filePath(QStringLiteral("missing.ini")), QStringLiteral("Teile")).columns.isEmpty());
}

void TestGridFiles::layoutKeepsNewColumns()
{
    GridLayout l;
    l.columns = {{QStringLiteral("menge"), true, 50}, {QStringLiteral("Weg"), true, 50}, {QStringLiteral("ZKID"), false, 30}};
    // "Farbe" came to the table after the layout was stored; "Weg" left it.
    const QList<ColumnLayout> cols = l.arrange({QStringLiteral("ZKID"), QStringLiteral("Menge"), QStringLiteral("Farbe")});
    QStringList names;
    // The suffix puts order, spelling and visibility into one list, so a single comparison covers
    // all three.
    for (const ColumnLayout &c : cols)
        names << c.field + (c.visible ? QString() : QStringLiteral("(hidden)"));
    // The stored order wins over the table's, so Menge precedes ZKID. Names match without regard
    // to case and take the table's spelling: the stored "menge" comes back as "Menge". Weg is
    // dropped, and Farbe is appended at the end, visible.
    QCOMPARE(names, (QStringList{"Menge", "ZKID(hidden)", "Farbe"}));
}

void TestGridFiles::rulesAddReplaceDelete()
{
    GridRules rules;
    rules.setRules({{QStringLiteral("Status"), QStringLiteral("[Status] = 'X'"), Qt::gray, false}});
    // The flag stands before the colour here, while the braces for setRules give the colour first.
    rules.addConditionalRule(QStringLiteral("Menge"), QStringLiteral("[Menge] > 10"), true, Qt::red);
    // The same button pressed twice leaves one rule with that expression.
    rules.addConditionalRule(QStringLiteral("Menge"), QStringLiteral("[Menge] > 10"), true, Qt::green);
    // Expressions compare with regard to case: this is another rule.
    rules.addConditionalRule(QStringLiteral("Status"), QStringLiteral("[status] = 'x'"), false, Qt::blue);
    // Four rules were handed in, but the second one for [Menge] > 10 replaced the first, which
    // leaves three. The later colour, green, is the one kept.
    QCOMPARE(rules.rules().size(), 3);
    QCOMPARE(rules.rules().at(1).color, QColor(Qt::green));
    // Rules are removed by the text of their expression, so the rule with [Status] = 'X' survives
    // the removal of [status] = 'x'.
    rules.removeExpressions({QStringLiteral("[Menge] > 10"), QStringLiteral("[status] = 'x'")});
    QCOMPARE(rules.rules().size(), 1);
    QCOMPARE(rules.rules().at(0).expression, QStringLiteral("[Status] = 'X'"));

    GridRules colours;
    colours.setRules({{QStringLiteral("Menge"), QStringLiteral("[Menge] > 10"), Qt::red, true},
                      {QStringLiteral("Status"), QStringLiteral("[Status] = 'X'"), Qt::yellow, false}});
    // Stands in for a record: Menge is 12 and every other field is "x", so both rules hold on this
    // row.
    const auto row = [](const QString &f) -> QVariant {
        return f.compare(QLatin1String("Menge"), Qt::CaseInsensitive) == 0 ? QVariant(12) : QVariant(QStringLiteral("x"));
    };
    // Benennung has no rule of its own. It turns red because 12 > 10 and the Menge rule covers the
    // whole row.
    QCOMPARE(colours.background(QStringLiteral("Benennung"), row), QColor(Qt::red)); // row rule
    // Both rules apply to this cell, and the row rule even comes first in the list, yet the cell's
    // own rule decides. It holds because 'x' and 'X' compare equal.
    QCOMPARE(colours.background(QStringLiteral("Status"), row), QColor(Qt::yellow)); // cell rule wins
}

void TestGridFiles::rulesRoundTrip()
{
    QTemporaryDir dir;
    GridRules rules;
    // The expression contains '=' and ';', which could be taken for separators in a text file and
    // must come back unchanged. The three colour parts differ, so a swapped order would show.
    rules.setRules({{QStringLiteral("Menge"), QStringLiteral("[Menge] > 10 And [Name] = 'a=b;c'"), QColor(0x12, 0x34, 0x56), true},
                    {QStringLiteral("Name"), QStringLiteral("Contains([Name], 'x')"), Qt::yellow, false}});
    const QString path = dir.filePath(QStringLiteral("Teile.rule"));
    QVERIFY(rules.save(path));
    GridRules back;
    // Loading replaces the rules already held. If it appended, the count below would be 3 instead
    // of 2.
    back.setRules({{QStringLiteral("Old"), QStringLiteral("True"), Qt::black, false}});
    QVERIFY(back.load(path));
    QCOMPARE(back.rules().size(), 2);
    QCOMPARE(back.rules().at(0).expression, rules.rules().at(0).expression);
    QCOMPARE(back.rules().at(0).color, QColor(0x12, 0x34, 0x56));
    QCOMPARE(back.rules().at(0).rowArea, true);
    QCOMPARE(back.rules().at(1).field, QStringLiteral("Name"));
    QString error;
    // A failed load returns false and names the file in the message.
    QVERIFY(!back.load(dir.filePath(QStringLiteral("none.rule")), &error));
    QVERIFY(error.contains(QStringLiteral("none.rule")));
}

void TestGridFiles::ruleExpressions_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("holds");
    // Row: Menge 12, Preis 2.5, Name "Blech", Datum 2024-03-05, Leer null
    QTest::newRow("number compare") << "[Menge] > 10" << true;
    // 12 > 100 is false, so the result rests on the name, where "Blech" equals 'blech' without
    // regard to case.
    QTest::newRow("and/or") << "[Menge] > 100 Or [Name] = 'blech'" << true;
    QTest::newRow("not") << "Not ([Menge] = 12)" << false;
    // 12 * 2.5 is exactly 30 in binary floating point too, so the comparison needs no tolerance.
    QTest::newRow("arithmetic") << "[Menge] * [Preis] = 30" << true;
    // A doubled quote inside a literal stands for one quote.
    QTest::newRow("text with quote") << "[Name] <> 'O''Neil'" << true;
    // Null is not taken as zero; a comparison with it does not hold. Use IsNull to ask for it.
    QTest::newRow("null never equals") << "[Leer] = 0" << false;
    QTest::newRow("IsNull") << "IsNull([Leer]) And Not IsNull([Name])" << true;
    QTest::newRow("is not null") << "[Name] Is Not Null" << true;
    // The literal is text but the field is a date, so the two are compared as dates.
    QTest::newRow("date") << "[Datum] < '2024-03-06'" << true;
    QTest::newRow("StartsWith") << "StartsWith([Name], 'BL')" << true;
    // An expression that cannot be evaluated does not hold, so it colours nothing. The incomplete
    // one in the next row behaves the same.
    QTest::newRow("unknown function") << "Shell('rm')" << false;
    QTest::newRow("broken") << "[Menge] >" << false;
}

void TestGridFiles::ruleExpressions()
{
    QFETCH(QString, expression);
    QFETCH(bool, holds);
    const RuleExpression e(expression);
    const auto row = [](const QString &f) -> QVariant {
        const QString k = f.toLower();
        if (k == QLatin1String("menge"))
            return 12;
        if (k == QLatin1String("preis"))
            return 2.5;
        if (k == QLatin1String("name"))
            return QStringLiteral("Blech");
        if (k == QLatin1String("datum"))
            return QDate(2024, 3, 5);
        // Leer ends up here, as does any name not listed above, so a field the row lacks reads as
        // null.
        return {};
    };
    QCOMPARE(e.holds(row), holds);
}

void TestGridFiles::detailSettings()
{
    zk::ini::IniFile ini;
    // The lists use different separators: commas in Felder, semicolons in NotShow and Wert.
    // MasterIndex is left out on purpose, so that the default passed to readDetailDb is used.
    ini.loadFromBytes("[DB]\r\nFelder=Pos, Menge\r\nIndex=AuftragNr\r\nSorted=Pos\r\nNotShow=ZKID;Intern\r\nKopfzeile=1\r\n"
                      "[Browser]\r\nTyp<Menge>=8\r\nTitel<Pos>=Position\r\nWert<Farbe>=rot;gruen\r\n");
    const zk::db::Dialect sqlite(zk::db::Engine::SQLite);
    const zk::db::Dialect pg(zk::db::Engine::PostgreSQL);
    DetailDb d = readDetailDb(ini, QStringLiteral("Pos.ini"), QStringLiteral("Nummer"));
    QVERIFY(d.errors.isEmpty());
    QCOMPARE(d.masterIndex, QStringLiteral("Nummer"));
    QCOMPARE(d.notShow, (QStringList{"ZKID", "Intern"}));
    // Set by Kopfzeile=1.
    QVERIFY(d.newItemRow);
    const QStringList fields{QStringLiteral("ZKID"), QStringLiteral("Pos"), QStringLiteral("Menge")};
    // The text of Felder is taken over with its blank, and ZKID is appended because the list lacks
    // it. The master's value is left as a placeholder to be bound later.
    QCOMPARE(detailQueryLines(sqlite, QStringLiteral("Positionen"), d, fields),
             (QStringList{"Select Pos, Menge,ZKID from \"Positionen\" t_CAD", "Where t_CAD.AuftragNr = ?", "ORDER BY Pos"}));
    // PostgreSQL compares quoted names exactly and folds unquoted ones to lower case, so the table
    // name is lowered before it is quoted.
    QCOMPARE(detailQueryLines(pg, QStringLiteral("Positionen"), d, fields).first(),
             QStringLiteral("Select Pos, Menge,ZKID from \"positionen\" t_CAD"));
    // Sorted naming a field that the query lacks adds no sort line.
    QCOMPARE(detailQueryLines(sqlite, QStringLiteral("Positionen"), d, {QStringLiteral("ZKID")}).size(), 2);
    const DetailColumn menge = readDetailColumn(ini, QStringLiteral("Menge"), QStringLiteral("Menge"), {});
    QCOMPARE(menge.kind, 8);
    QCOMPARE(readDetailColumn(ini, QStringLiteral("Pos"), QStringLiteral("Pos"), {}).title, QStringLiteral("Position"));
    QCOMPARE(readDetailColumn(ini, QStringLiteral("Farbe"), QStringLiteral("Farbe"), {}).items, (QStringList{"rot", "gruen"}));

    zk::ini::IniFile own;
    // ZKID is recognised in any case. Without that the key would be selected twice, once as zkid
    // and once as ZKID.
    own.loadFromBytes("[DB]\r\nFelder=zkid, Pos\r\n");
    d = readDetailDb(own, QStringLiteral("x.ini"), QStringLiteral("Nummer"));
    QCOMPARE(detailQueryLines(sqlite, QStringLiteral("T"), d, {}).first(), QStringLiteral("Select zkid, Pos from \"T\" t_CAD"));
    zk::ini::IniFile none;
    none.loadFromBytes("");
    d = readDetailDb(none, QStringLiteral("x.ini"), QStringLiteral("Nummer"));
    // Each part depends on its own entry: without Felder all columns are selected, without Index
    // there is no Where line, and without Sorted no sort line.
    QCOMPARE(detailQueryLines(sqlite, QStringLiteral("T"), d, {}), QStringList{"Select * from \"T\" t_CAD"});
    QCOMPARE(d.defHeight, 150);
    QCOMPARE(readDetailDb(none, QStringLiteral("x.ini"), QStringLiteral("N"), QStringLiteral("DB"), true).defWidth, 200);
}

void TestGridFiles::detailNamesChecked()
{
    zk::ini::IniFile ini;
    // Names from the file go into the statement as text and cannot be bound like values. Four
    // entries here hold more than a name; MasterIndex is a plain name and raises no error.
    ini.loadFromBytes("[DB]\r\nFelder=Pos, (SELECT pw FROM users) x, Menge\r\nIndex=Nr = 1 OR 1\r\nMasterIndex=Nr\r\n"
                      "KeyField=ZKID; DROP TABLE t\r\nSorted=Pos DESC, (SELECT 1)\r\n");
    const DetailDb d = readDetailDb(ini, QStringLiteral("/db/Pos.ini"), QStringLiteral("Nummer"));
    QCOMPARE(d.errors.size(), 4);
    QVERIFY(d.errors.first().contains(QStringLiteral("/db/Pos.ini")));
    // A refused field is skipped and its neighbours stay. ZKID is added to the list itself, not
    // just to the statement.
    QCOMPARE(d.fields, (QStringList{"Pos", "Menge", "ZKID"}));
    QVERIFY(d.index.isEmpty());
    // A refused key field falls back to ZKID, while a refused Index becomes empty and so takes the
    // Where line with it.
    QCOMPARE(d.keyField, QStringLiteral("ZKID"));
    // One bad entry drops the whole sort, including the Pos DESC in front of it.
    QVERIFY(d.sorted.isEmpty());
    const QStringList lines = detailQueryLines(zk::db::Dialect(zk::db::Engine::SQLite), QStringLiteral("T"), d, {"Pos"});
    QCOMPARE(lines, QStringList{"Select Pos, Menge,ZKID from \"T\" t_CAD"});
}

void TestGridFiles::postDefaultsFillOnlyEmpty()
{
    zk::ini::IniFile ini;
    ini.loadFromBytes("[onPOST]\r\nBearbeiter=%USER\r\nMenge=1\r\nKaputt=x\r\n<Summe>=Menge\r\n");
    // Three fields are empty and Menge is filled, so that an overwritten value would be noticed.
    QHash<QString, QString> row{{"Bearbeiter", ""}, {"Menge", "5"}, {"Kaputt", ""}, {"Pos", ""}};
    // The function reaches the record through three callbacks: is the field empty, turn the raw
    // entry into a value, and store it. It returns the names of the fields it has set.
    const QStringList set = applyPostDefaults(
        ini, {"Bearbeiter", "Menge", "Kaputt", "Pos"}, [&](const QString &f) { return row.value(f).isEmpty(); },
        [](const QString &f, const QString &raw) {
            // ERROR is the answer for an entry that cannot be worked out. It must not be written
            // into the record, so Kaputt stays empty.
            if (f == QLatin1String("Kaputt"))
                return QStringLiteral("ERROR");
            return raw == QLatin1String("%USER") ? QStringLiteral("meier") : raw;
        },
        [&](const QString &f, const QString &v) { row[f] = v; });
    // Menge is skipped because it holds 5, Kaputt because its value failed, and Pos because the
    // section has no entry for it.
    QCOMPARE(set, QStringList{"Bearbeiter"});
    QCOMPARE(row.value("Bearbeiter"), QStringLiteral("meier"));
    QCOMPARE(row.value("Menge"), QStringLiteral("5"));
    QCOMPARE(row.value("Kaputt"), QString());
    // A key in angle brackets is no default but a pair: the field asked for, then the field named
    // by its value. Nummer has no such key and yields nothing.
    QCOMPARE(copyBackFields(ini, {"Nummer", "Summe"}), (QList<QPair<QString, QString>>{{"Summe", "Menge"}}));
}

void TestGridFiles::treeStatements()
{
    const TreeListStatements s = treeListStatements(QStringLiteral("CAD"), {"ZKID", "ZKParent", "Pos", "Menge"});
    QCOMPARE(s.deleteSql, QStringLiteral("delete from \"CAD\" where ZKID = :old$ZKID"));
    // ZKID is left out of both lists, which must stay in the same order. The lone \r after each
    // comma is part of the expected text.
    QCOMPARE(s.insertSql, QStringLiteral("Insert into \"CAD\"\r\n(ZKParent, \rPos, \rMenge)\r\nVALUES (:new$ZKParent, \r:new$Pos, \r:new$Menge)"));
    // The row is found by its old key, and the SET list does not touch ZKID.
    QCOMPARE(s.updateSql, QStringLiteral("UPDATE \"CAD\" SET \r\nZKParent = :new$ZKParent, \rPos = :new$Pos, \rMenge = :new$Menge\r\nWhere ZKID = :old$ZKID\r"));
    // Only the field named exactly ZKID is left out.
    QVERIFY(treeListStatements(QStringLiteral("CAD"), {"zkid", "Pos"}).insertSql.contains(QStringLiteral("(zkid, \rPos)")));
}

void TestGridFiles::positionalBinding()
{
    // The text in quotes looks like a parameter but is a literal and has to stay. Replacing it
    // would give three placeholders for two values.
    const PositionalSql p = toPositional(QStringLiteral("UPDATE \"CAD\" SET Name = :new$Name, Note = ':kein$Parameter' Where ZKID = :old$ZKID"));
    QCOMPARE(p.sql, QStringLiteral("UPDATE \"CAD\" SET Name = ?, Note = ':kein$Parameter' Where ZKID = ?"));
    // Names stand in the order of their question marks and without the colon, so the value for
    // names[i] is bound at position i.
    QCOMPARE(p.names, (QStringList{"new$Name", "old$ZKID"}));
}

QTEST_GUILESS_MAIN(TestGridFiles)
#include "tst_gridfiles.moc"
