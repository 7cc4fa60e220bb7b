// Names, column types, literals and the condition guard: the text this layer writes
// for each engine, checked without a server (the round trips through both engines
// are in tst_dbconnection).
#include "platform/db/ColumnType.h"
#include "platform/db/ConditionGuard.h"
#include "platform/db/Dialect.h"

#include <QTest>

using namespace zk::db;

// Compares the text and verdicts of Dialect, ColumnType and the statement checks with fixed
// expectations, row by row. Each method ending in _data declares columns and adds named rows; Qt
// Test then runs the method of the same name once per row, where QFETCH reads the columns by name
// and type. Two tests, for long names and for index names, have no rows and loop over their own
// inputs. A Dialect is built from an Engine where it is needed, so the tests share no state and
// can run in any order. The metatype declarations let Engine and ColumnKind serve as column types.
Q_DECLARE_METATYPE(zk::db::Engine)
Q_DECLARE_METATYPE(zk::db::ColumnKind)

class TestDbDialect : public QObject
{
    Q_OBJECT
private slots:
    void quoteName_data();
    void quoteName();
    void longNamesStayApart();
    void indexNamesPerTable();
    void sanitizeTableName_data();
    void sanitizeTableName();
    void parseColumnType_data();
    void parseColumnType();
    void columnTypeSql_data();
    void columnTypeSql();
    void literals_data();
    void literals();
    void condition_data();
    void condition();
    void singleStatement_data();
    void singleStatement();
};

// Every entry of the local array gives two rows, one for each engine. PostgreSQL output is
// expected in folded lower case and SQLite output with its case kept, while a quote inside the
// name is doubled for both.
void TestDbDialect::quoteName_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("quoted");
    // 70 bytes is past PostgreSQL's 63-byte limit, which SQLite does not have. Only the SQLite row
    // uses it; how PostgreSQL shortens a name is checked by its properties in
    // longNamesStayApart().
    const QString long70 = QString(70, QLatin1Char('a'));
    const struct
    {
        const char *row;
        const char *name;
        const char *pg;
        const char *sqlite;
    } rows[] = {
        {"plain", "Teile", "\"teile\"", "\"Teile\""},
        {"nested", "Teile:Audit Log", "\"teile:audit log\"", "\"Teile:Audit Log\""},
        {"quote inside", "Ab\"c", "\"ab\"\"c\"", "\"Ab\"\"c\""},
        // PostgreSQL folds ASCII letters only; an unquoted ÖL stays ÖL there too.
        {"umlaut kept", "ÖLStand", "\"Ölstand\"", "\"ÖLStand\""},
    };
    // The engine prefix keeps the row names distinct. The texts go through fromUtf8 because the
    // table holds plain char literals, one of them with an umlaut.
    for (const auto &r : rows) {
        QTest::addRow("postgresql: %s", r.row) << Engine::PostgreSQL << QString::fromUtf8(r.name) << QString::fromUtf8(r.pg);
        QTest::addRow("sqlite: %s", r.row) << Engine::SQLite << QString::fromUtf8(r.name) << QString::fromUtf8(r.sqlite);
    }
    QTest::addRow("sqlite: 70 bytes kept") << Engine::SQLite << long70 << (QLatin1Char('"') + long70 + QLatin1Char('"'));
}

void TestDbDialect::quoteName()
{
    QFETCH(Engine, engine);
    QFETCH(QString, name);
    QFETCH(QString, quoted);
    QCOMPARE(Dialect(engine).quoteName(name), quoted);
}

void TestDbDialect::longNamesStayApart()
{
    // Two users whose names differ only after PostgreSQL's 63-byte cut.
    const Dialect pg(Engine::PostgreSQL);
    // Both names are 200 characters long and differ only in the last one, so a plain cut at 63
    // bytes would give the same name twice and two users would share a table.
    const QString a = QString(199, QLatin1Char('x')) + QLatin1Char('A');
    const QString b = QString(199, QLatin1Char('x')) + QLatin1Char('B');
    // The empty entry stands for the plain name; the other one adds a nested part with
    // nestedName() before folding. Both forms have to stay distinct and within the limit.
    for (const QString &nested : {QString(), QStringLiteral("ZKChat")}) {
        const QString na = pg.foldName(nested.isEmpty() ? a : Dialect::nestedName(a, nested));
        const QString nb = pg.foldName(nested.isEmpty() ? b : Dialect::nestedName(b, nested));
        QVERIFY2(na != nb, qPrintable(na));
        QVERIFY(na.toUtf8().size() <= 63);
        QVERIFY(nb.toUtf8().size() <= 63);
        // The nested part has to survive the shortening whole. ":zkchat" takes 7 bytes, which
        // leaves at most 56 of the 63 for the long part before it.
        if (!nested.isEmpty())
            QVERIFY2(na.endsWith(QLatin1String(":zkchat")), qPrintable(na));
        QCOMPARE(pg.foldName(na), na); // stable: folding a folded name changes nothing
    }
    // Multi-byte characters are never cut in half.
    const QString umlauts = QString(100, QChar(0x00FC)); // ü, 2 bytes each
    const QString folded = pg.foldName(umlauts);
    QVERIFY(folded.toUtf8().size() <= 63);
    QCOMPARE(QString::fromUtf8(folded.toUtf8()), folded);
    // A character cut in half would decode to the replacement character, and that one survives the
    // round trip above unchanged, so it has to be looked for separately.
    QVERIFY(!folded.contains(QChar::ReplacementCharacter));
    // A name of exactly 63 bytes is left alone.
    const QString exact(63, QLatin1Char('k'));
    // The boundary case: shortening may start at 64 bytes, not at 63. The name is lower case
    // already, so folding has nothing to change either.
    QCOMPARE(pg.foldName(exact), exact);
}

// Both engines keep index names in a namespace wider than the single table. Two users' tables with
// an index called IPrimary would therefore collide unless the table name goes into the index name.
void TestDbDialect::indexNamesPerTable()
{
    for (Engine e : {Engine::PostgreSQL, Engine::SQLite}) {
        const Dialect d(e);
        QVERIFY(d.indexName(QStringLiteral("ZKOrder_anna"), QStringLiteral("IPrimary"))
                != d.indexName(QStringLiteral("ZKOrder_bert"), QStringLiteral("IPrimary")));
        const QString sql = d.createIndexSql(QStringLiteral("ZKOrder_anna"), QStringLiteral("IPrimary"),
                                             {QStringLiteral("ZKID"), QStringLiteral("CadID")});
        // The first search is case-sensitive, so the index name is expected in lower case on both
        // engines. The table name is searched without regard to case, because PostgreSQL folds it
        // and SQLite keeps it as given.
        QVERIFY2(sql.contains(QLatin1String("iprimary")) && sql.contains(QLatin1String("ZKOrder_anna"), Qt::CaseInsensitive),
                 qPrintable(sql));
    }
}

// Each character that is not allowed becomes one underscore, so the length stays the same: "
// anna.b-c " has ten characters before and after.
void TestDbDialect::sanitizeTableName_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("table");
    QTest::newRow("already valid") << "Buero_Suess" << "Buero_Suess";
    QTest::newRow("blank and punctuation") << " anna.b-c " << "_anna_b_c_";
    QTest::newRow("quote") << "a\"b" << "a_b";
    // Replacement goes by character, not by UTF-8 byte: ü and ß give two underscores, although
    // they take four bytes.
    QTest::newRow("umlaut not transliterated here") << QString::fromUtf8("Süß") << "S__";
    // Empty input gives one underscore, so the result can still be used as a name.
    QTest::newRow("empty") << "" << "_";
}

void TestDbDialect::sanitizeTableName()
{
    QFETCH(QString, user);
    QFETCH(QString, table);
    // The qualification is needed: inside the class the plain name finds this test method, which
    // hides the free function.
    QCOMPARE(zk::db::sanitizeTableName(user), table);
}

// The rows cover type names as this program writes them and as PostgreSQL's catalog spells them.
// The last column tells whether parse() had to replace an unusable precision to get a valid type.
void TestDbDialect::parseColumnType_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<ColumnKind>("kind");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("precision");
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("mended");
    QTest::newRow("AUTOINC") << "AUTOINC" << ColumnKind::AutoInc << 0 << 0 << 0 << false;
    QTest::newRow("Int") << "Int" << ColumnKind::Integer << 0 << 0 << 0 << false;
    QTest::newRow("BYTE") << "BYTE" << ColumnKind::Byte << 0 << 0 << 0 << false;
    QTest::newRow("SHORTSTRING(30)") << "SHORTSTRING(30)" << ColumnKind::String << 30 << 0 << 0 << false;
    QTest::newRow("varchar blanks") << " varchar ( 15 ) " << ColumnKind::String << 15 << 0 << 0 << false;
    QTest::newRow("CHAR alone") << "CHAR" << ColumnKind::String << 1 << 0 << 0 << false;
    // A precision of 0 cannot hold two decimals. parse() puts 18 in its place, keeps the scale of
    // 2 and reports the change through mended.
    QTest::newRow("DECIMAL(0,2) mended") << "DECIMAL(0,2)" << ColumnKind::Decimal << 0 << 18 << 2 << true;
    QTest::newRow("DECIMAL(10,3)") << "DECIMAL(10,3)" << ColumnKind::Decimal << 0 << 10 << 3 << false;
    // Five decimals do not fit into two digits, so the precision is raised to 18 while the scale
    // stays 5.
    QTest::newRow("scale above precision mended") << "NUMERIC(2,5)" << ColumnKind::Decimal << 0 << 18 << 5 << true;
    QTest::newRow("pg varchar") << "character varying(30)" << ColumnKind::String << 30 << 0 << 0 << false;
    QTest::newRow("pg timestamp") << "timestamp without time zone" << ColumnKind::DateTime << 0 << 0 << 0 << false;
    QTest::newRow("pg double") << "double precision" << ColumnKind::Float << 0 << 0 << 0 << false;
    QTest::newRow("GRAPHIC") << "GRAPHIC" << ColumnKind::Blob << 0 << 0 << 0 << false;
    QTest::newRow("CLOB") << "CLOB" << ColumnKind::Memo << 0 << 0 << 0 << false;
    QTest::newRow("unknown") << "MONEYBAG" << ColumnKind::Invalid << 0 << 0 << 0 << false;
    // A length on a type that takes none makes the whole text invalid; it is not dropped to leave
    // a plain integer.
    QTest::newRow("integer with length") << "INTEGER(5)" << ColumnKind::Invalid << 0 << 0 << 0 << false;
    // A valid type word at the start is not enough: anything left over after it makes the text
    // invalid, so it cannot get into a CREATE TABLE through the column type.
    QTest::newRow("injected text") << "INTEGER); DROP TABLE x; --" << ColumnKind::Invalid << 0 << 0 << 0 << false;
}

void TestDbDialect::parseColumnType()
{
    QFETCH(QString, text);
    QFETCH(ColumnKind, kind);
    const ColumnType t = ColumnType::parse(text);
    QCOMPARE(t.kind, kind);
    // For an invalid type only the kind is compared. The zeros and the false in those rows are
    // fillers and say nothing about the other fields.
    if (kind == ColumnKind::Invalid)
        return;
    QFETCH(int, length);
    QFETCH(int, precision);
    QFETCH(int, scale);
    QFETCH(bool, mended);
    QCOMPARE(t.length, length);
    QCOMPARE(t.precision, precision);
    QCOMPARE(t.scale, scale);
    QCOMPARE(t.mended, mended);
}

void TestDbDialect::columnTypeSql_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("postgresql");
    QTest::addColumn<QString>("sqlite");
    QTest::newRow("AUTOINC") << "AUTOINC" << "bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"
                             << "INTEGER PRIMARY KEY AUTOINCREMENT";
    // The mended precision reaches the SQL: parse() turns (0,2) into (18,2), and both engines are
    // given that.
    QTest::newRow("DECIMAL(0,2)") << "DECIMAL(0,2)" << "numeric(18,2)" << "DECIMAL(18,2)";
    QTest::newRow("SHORTSTRING(30)") << "SHORTSTRING(30)" << "varchar(30)" << "VARCHAR(30)";
    // PostgreSQL has no one-byte integer, so its smallest type, smallint, takes the byte.
    QTest::newRow("BYTE") << "BYTE" << "smallint" << "TINYINT";
    // PostgreSQL has no unsigned types. An unsigned 16-bit value goes up to 65535, past the 32767
    // of smallint, so the next larger type is needed.
    QTest::newRow("WORD") << "WORD" << "integer" << "UNSIGNED SMALLINT";
    QTest::newRow("memo") << "MEMO" << "text" << "TEXT";
    QTest::newRow("blob") << "BLOB" << "bytea" << "BLOB";
}

void TestDbDialect::columnTypeSql()
{
    QFETCH(QString, type);
    QFETCH(QString, postgresql);
    QFETCH(QString, sqlite);
    const ColumnType t = ColumnType::parse(type);
    QCOMPARE(Dialect(Engine::PostgreSQL).columnTypeSql(t), postgresql);
    QCOMPARE(Dialect(Engine::SQLite).columnTypeSql(t), sqlite);
    // The engine's name for the type reads back as the same kind (on PostgreSQL
    // integers aside, which it has fewer of; the key is recognised from the catalog).
    if (t.kind == ColumnKind::AutoInc)
        return;
    QCOMPARE(ColumnType::parse(sqlite).kind, t.kind);
    if (t.kind != ColumnKind::Byte && t.kind != ColumnKind::Word)
        QCOMPARE(ColumnType::parse(postgresql).kind, t.kind);
}

void TestDbDialect::literals_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("postgresql");
    QTest::addColumn<QString>("sqlite");
    QTest::newRow("quote doubled") << QVariant(QStringLiteral("it's")) << "'it''s'" << "'it''s'";
    // The C++ escape stands for a single backslash. It goes out unchanged, without the E prefix
    // that would give it a meaning in PostgreSQL.
    QTest::newRow("backslash plain") << QVariant(QStringLiteral("C:\\Daten")) << "'C:\\Daten'" << "'C:\\Daten'";
    // The explicit length of 3 keeps the NUL in the input; without it fromUtf8 would stop after
    // the "a". PostgreSQL text cannot hold a NUL, and both engines get the same result.
    QTest::newRow("NUL dropped") << QVariant(QString::fromUtf8("a\0b", 3)) << "'ab'" << "'ab'";
    QTest::newRow("null") << QVariant() << "NULL" << "NULL";
    // SQLite has no boolean type of its own and stores truth values as integers, hence the 1.
    QTest::newRow("bool") << QVariant(true) << "TRUE" << "1";
    QTest::newRow("date") << QVariant(QDate(2024, 1, 31)) << "DATE '2024-01-31'" << "'2024-01-31'";
    QTest::newRow("date-time") << QVariant(QDateTime(QDate(2024, 1, 31), QTime(12, 30, 5)))
                               << "TIMESTAMP '2024-01-31 12:30:05'" << "'2024-01-31 12:30:05'";
    // The fraction is written only when there is one, padded to three digits: 7 ms becomes .007,
    // since .7 would mean 700 ms. The row above, on a whole second, has no fraction.
    QTest::newRow("date-time ms") << QVariant(QDateTime(QDate(2024, 1, 31), QTime(12, 30, 5, 7)))
                                  << "TIMESTAMP '2024-01-31 12:30:05.007'" << "'2024-01-31 12:30:05.007'";
    QTest::newRow("double, C locale") << QVariant(1.25) << "1.25" << "1.25";
    QTest::newRow("bytes") << QVariant(QByteArray("\x01\xff", 2)) << "'\\x01ff'::bytea" << "X'01ff'";
}

void TestDbDialect::literals()
{
    QFETCH(QVariant, value);
    QFETCH(QString, postgresql);
    QFETCH(QString, sqlite);
    QCOMPARE(Dialect(Engine::PostgreSQL).literal(value), postgresql);
    QCOMPARE(Dialect(Engine::SQLite).literal(value), sqlite);
}

// An accepted condition has position -1. A refused one gives the zero-based offset of the part
// that caused it: in "1=1; DROP TABLE t" the semicolon is at 3.
void TestDbDialect::condition_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<bool>("postgresql"); // passes on PostgreSQL
    QTest::addColumn<bool>("sqlite");     // passes on SQLite
    QTest::addColumn<int>("position");    // where the refused part starts (both-engine check)

    QTest::newRow("empty") << "" << true << true << -1;
    QTest::newRow("semicolon in literal") << "Name LIKE 'a;b'" << true << true << -1;
    QTest::newRow("semicolon in quoted name") << "\"Teil;Nr\" = 1" << true << true << -1;
    QTest::newRow("doubled quote") << "x = 'it''s'" << true << true << -1;
    QTest::newRow("comment marks in literal") << "Bem = '-- /* x */'" << true << true << -1;
    QTest::newRow("nested table name") << "\"Teile:Audit Log\".ZKID > 5" << true << true << -1;
    // Passing does not mean that the engine can run the text: SQLite has no :: cast. The guard
    // looks only at where literals, names, comments and statements begin and end. A single $
    // before a digit opens no dollar quote.
    QTest::newRow("cast and parameter") << "Menge::int > $1" << true << true << -1;
    // In PostgreSQL a dollar sign may be part of a name, so $def$ right after abc does not start a
    // literal.
    QTest::newRow("dollar inside a name") << "abc$def$ = 1" << true << true << -1;
    QTest::newRow("umlauts") << QString::fromUtf8("Benennung = 'Träger ß'") << true << true << -1;

    QTest::newRow("second statement") << "1=1; DROP TABLE t" << false << false << 3;
    QTest::newRow("trailing semicolon") << "Name = 'x';" << false << false << 10;
    QTest::newRow("line comment") << "1=1 -- x" << false << false << 4;
    QTest::newRow("block comment") << "1=1 /* */" << false << false << 4;
    // For a literal left open the position is its opening quote, not the end of the text where the
    // missing quote is noticed.
    QTest::newRow("open literal") << "'abc" << false << false << 0;
    QTest::newRow("open quoted name") << "\"abc = 1" << false << false << 0;
    // The length of 20 carries the text past the NUL, which is refused at offset 5, before the
    // semicolon behind it counts.
    QTest::newRow("NUL") << QString::fromUtf8("x = 1\0; DROP TABLE t", 20) << false << false << 5;
    // PostgreSQL reads E'\'' as one quote: the rest would be outside the literal.
    QTest::newRow("escape string hides semicolon") << "x = E'\\'' ; DROP TABLE t; --'" << false << true << 10;
    // $$...$$ is a literal to PostgreSQL, so the quote inside opens nothing there.
    QTest::newRow("dollar quote hides semicolon") << "x = $$'$$; DROP TABLE t; --'" << false << true << 4;
    // [..] is a name to SQLite, so the quote inside opens nothing there.
    QTest::newRow("bracket name hides comment") << "x = [']--'" << true << false << 7;
}

void TestDbDialect::condition()
{
    QFETCH(QString, condition);
    QFETCH(bool, postgresql);
    QFETCH(bool, sqlite);
    QFETCH(int, position);
    QCOMPARE(checkCondition(condition, Engine::PostgreSQL).ok, postgresql);
    QCOMPARE(checkCondition(condition, Engine::SQLite).ok, sqlite);
    // Without an engine the condition has to pass for both, so a text that only one of them reads
    // as harmless is refused.
    const ConditionCheck both = checkCondition(condition);
    QCOMPARE(both.ok, postgresql && sqlite);
    // A reason is given exactly when the condition is refused, so callers can show it without a
    // further test.
    QCOMPARE(both.reason.isEmpty(), both.ok);
    QCOMPARE(both.position, qsizetype(position));
}

// This check is looser than the condition guard: comments and a closing semicolon are allowed, as
// long as no second statement follows.
void TestDbDialect::singleStatement_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("single");
    for (Engine e : {Engine::PostgreSQL, Engine::SQLite}) {
        const char *n = e == Engine::PostgreSQL ? "postgresql" : "sqlite";
        QTest::addRow("%s: one", n) << e << "SELECT 1" << true;
        QTest::addRow("%s: trailing semicolon and comment", n) << e << "SELECT 1; -- done\n  " << true;
        QTest::addRow("%s: two", n) << e << "SELECT 1; SELECT 2" << false;
        QTest::addRow("%s: semicolon in literal", n) << e << "SELECT ';'" << true;
        QTest::addRow("%s: semicolon in comment", n) << e << "SELECT 1 /* ; */ -- ;\n" << true;
    }
    // The semicolon lies inside the $f$ literal and so does not end the statement. The row is for
    // PostgreSQL alone, since SQLite has no dollar quotes.
    QTest::addRow("postgresql: function body") << Engine::PostgreSQL
                                               << "CREATE FUNCTION f() RETURNS int LANGUAGE sql AS $f$ SELECT 1; $f$" << true;
    // The escaped quote does not close the literal, the one after it does. The semicolon is
    // therefore outside and DROP is a second statement.
    QTest::addRow("postgresql: escape string") << Engine::PostgreSQL << "SELECT E'\\'' ; DROP TABLE t" << false;
}

void TestDbDialect::singleStatement()
{
    QFETCH(Engine, engine);
    QFETCH(QString, sql);
    QFETCH(bool, single);
    QCOMPARE(isSingleStatement(sql, engine), single);
}

QTEST_GUILESS_MAIN(TestDbDialect)
#include "tst_dbdialect.moc"
