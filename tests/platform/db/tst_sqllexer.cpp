// The one SQL lexer behind every check of outside text, and the checks on top of
// it: where each engine cuts a statement (strings, E'' escapes and their
// continuation, dollar quotes, names, comments ended by CR or LF, nested block
// comments), the single-statement backstop, and the guard for conditions typed here
// and for conditions from outside (links, DDE, shared and saved searches). The
// attacks found in review are rows of these tables.
#include "platform/db/ConditionGuard.h"
#include "platform/db/PostgresConnection.h"
#include "platform/db/SqlLexer.h"

#include <QTest>

using namespace zk::db;

// Runs tables of SQL text through the lexer and the functions built on it and compares the results
// with those written in the rows. Qt Test calls a slot's _data function first and then the slot
// once per row; QFETCH finds a column by name and type, so a column and its fetch have to be
// changed together. The token rows feed two slots: one compares kind and text through describe,
// the other checks that the tokens join up. The metatype declarations let Engine and QuoteMode
// values be stored in table columns. Rows share no state.
Q_DECLARE_METATYPE(zk::db::Engine)
Q_DECLARE_METATYPE(zk::db::QuoteMode)

namespace {

// The tokens that are not blanks, each as its kind and its text, so a row can
// say where every cut falls.
QString describe(const QString &text, Engine engine, QuoteMode mode)
{
    // The text a = 'x;y' becomes W[a] O[=] S['x;y']: a letter or sign for the kind, the exact
    // source text in brackets, one blank between tokens. Blanks of the source leave no trace,
    // which is why tokensCoverTheText checks the positions separately.
    QStringList parts;
    for (const SqlToken &t : lexSql(text, engine, mode)) {
        const char *kind = "";
        switch (t.kind) {
        case SqlToken::Space: continue;
        case SqlToken::Comment: kind = "K"; break;
        case SqlToken::Word: kind = "W"; break;
        case SqlToken::QuotedName: kind = "N"; break;
        case SqlToken::String: kind = "S"; break;
        case SqlToken::DollarText: kind = "D"; break;
        case SqlToken::Number: kind = "#"; break;
        case SqlToken::Parameter: kind = "P"; break;
        case SqlToken::Operator: kind = "O"; break;
        case SqlToken::OpenParen: kind = "("; break;
        case SqlToken::CloseParen: kind = ")"; break;
        case SqlToken::Comma: kind = ","; break;
        case SqlToken::Dot: kind = "."; break;
        case SqlToken::Semicolon: kind = ";"; break;
        case SqlToken::Other: kind = "X"; break;
        case SqlToken::Unclosed: kind = "U"; break;
        case SqlToken::Control: kind = "C"; break;
        }
        // Line ends are written out as \n and \r, so a row can tell a comment cut at CR from one
        // that runs past it.
        QString shown = tokenText(text, t);
        shown.replace(QLatin1Char('\n'), QLatin1String("\\n")).replace(QLatin1Char('\r'), QLatin1String("\\r"));
        parts << QLatin1String(kind) + QLatin1Char('[') + shown + QLatin1Char(']');
    }
    return parts.join(QLatin1Char(' '));
}

// The columns an outside condition may name. Rows spell them in lower case too, so the match has
// to ignore case. "Teil;Nr" has to be written as a quoted name, and its semicolon must not count
// as the end of a statement.
const QStringList kColumns = {QStringLiteral("ZKID"), QStringLiteral("Benennung"), QStringLiteral("Menge"),
                              QString::fromUtf8("Größe"), QStringLiteral("Erstellt"), QStringLiteral("Teil;Nr")};

} // namespace

class TestSqlLexer : public QObject
{
    Q_OBJECT
private slots:
    void tokens_data();
    void tokens();
    // A row added to tokens_data is checked for its cuts and for complete coverage at once.
    void tokensCoverTheText_data() { tokens_data(); }
    void tokensCoverTheText();
    void singleStatement_data();
    void singleStatement();
    void typedCondition_data();
    void typedCondition();
    void outsideCondition_data();
    void outsideCondition();
    void numberedParameters_data();
    void numberedParameters();
};

void TestSqlLexer::tokens_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QuoteMode>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const Engine pg = Engine::PostgreSQL;
    const Engine lite = Engine::SQLite;
    const QuoteMode std = QuoteMode::Standard;
    const QuoteMode bs = QuoteMode::BackslashEscape;

    QTest::newRow("pg: standard string keeps the semicolon")
        << pg << std << "a = 'x;y'" << "W[a] O[=] S['x;y']";
    QTest::newRow("pg: doubled quote") << pg << std << "'it''s'" << "S['it''s']";
    QTest::newRow("pg: backslash is plain in a standard string")
        << pg << std << "'x\\' ; y" << "S['x\\'] ;[;] W[y]";
    // Here the backslash takes the quote with it. No other quote follows, so the rest of the text,
    // semicolon included, becomes one unclosed token.
    QTest::newRow("pg: the same with standard_conforming_strings off")
        << pg << bs << "'x\\' ; y" << "U['x\\' ; y]";
    QTest::newRow("pg: E string escapes the quote")
        << pg << std << "x = E'\\'' ; y" << "W[x] O[=] S[E'\\''] ;[;] W[y]";
    QTest::newRow("pg: e string in lower case") << pg << std << "e'\\\\' x" << "S[e'\\\\'] W[x]";
    QTest::newRow("pg: E only at the start of a token") << pg << std << "name'x'" << "W[name] S['x']";
    // No digit follows the E, so it is no exponent: the number ends at 1, and the E opens a string
    // in which \' is an escape.
    QTest::newRow("pg: E after a number starts an escape string") << pg << std << "1E'\\''" << "#[1] S[E'\\'']";
    QTest::newRow("pg: bit string never escapes")
        << pg << bs << "B'\\' ; x" << "S[B'\\'] ;[;] W[x]";
    // Attack: the continuation of an E string on the next line stays in escape mode.
    QTest::newRow("pg: E string continued after LF")
        << pg << std << "E'x'\n'\\'') ; DROP" << "S[E'x'\\n'\\''] )[)] ;[;] W[DROP]";
    // The second piece has no E of its own, yet its \' is still an escape, so the string ends at
    // the last quote and the semicolon is live. Read as a new standard string, the last two quotes
    // would be a doubled quote and the rest would stay inside the literal.
    QTest::newRow("pg: E string continued after CR")
        << pg << std << "E'x'\r'\\'') ; DROP" << "S[E'x'\\r'\\''] )[)] ;[;] W[DROP]";
    // The line comment brings the line break that a continuation needs, so both end up inside the
    // one string token and no K token appears.
    QTest::newRow("pg: continuation over a comment line")
        << pg << std << "E'x' -- c\n  '\\'' y" << "S[E'x' -- c\\n  '\\''] W[y]";
    QTest::newRow("pg: no continuation on the same line")
        << pg << std << "E'a' '\\'' x" << "S[E'a'] U['\\'' x]";
    QTest::newRow("pg: no continuation over a block comment")
        << pg << std << "'a' /* */\n'b'" << "S['a'] K[/* */] S['b']";
    QTest::newRow("sqlite: no continuation, no E strings")
        << lite << std << "E'x'\n'\\'') ; DROP" << "W[E] S['x'] U['\\'') ; DROP]";
    QTest::newRow("pg: dollar quote") << pg << std << "$$a'b;$$ x" << "D[$$a'b;$$] W[x]";
    QTest::newRow("pg: tagged dollar quote") << pg << std << "$q$ $$ ' $q$;" << "D[$q$ $$ ' $q$] ;[;]";
    QTest::newRow("pg: dollar inside a name") << pg << std << "abc$def$ = 1" << "W[abc$def$] O[=] #[1]";
    QTest::newRow("pg: parameter") << pg << std << "zkid = $1" << "W[zkid] O[=] P[$1]";
    QTest::newRow("pg: open dollar quote") << pg << std << "$a$ x" << "U[$a$ x]";
    QTest::newRow("sqlite: dollar is a parameter") << lite << std << "x = $$a" << "W[x] O[=] P[$$a]";
    QTest::newRow("pg: quoted name") << pg << std << "\"a\"\"b;\" = 1" << "N[\"a\"\"b;\"] O[=] #[1]";
    QTest::newRow("sqlite: bracket name") << lite << std << "[a'b] = 1" << "N[[a'b]] O[=] #[1]";
    // The bracket is a token of kind Other and hides nothing, so the quote after a opens a string
    // that never closes.
    QTest::newRow("pg: brackets are no name") << pg << std << "[a'b] = 1" << "X[[] W[a] U['b] = 1]";
    QTest::newRow("sqlite: backquote name") << lite << std << "`a``b` = 1" << "N[`a``b`] O[=] #[1]";
    // Attack: PostgreSQL ends "--" at CR too, SQLite only at LF.
    QTest::newRow("pg: line comment ends at CR")
        << pg << std << "SELECT 1 --\r; DROP TABLE opfer" << "W[SELECT] #[1] K[--] ;[;] W[DROP] W[TABLE] W[opfer]";
    QTest::newRow("sqlite: line comment runs past CR")
        << lite << std << "SELECT 1 --\r; DROP TABLE opfer" << "W[SELECT] #[1] K[--\\r; DROP TABLE opfer]";
    QTest::newRow("pg: nested block comment")
        << pg << std << "/* a /* b */ ; */ x" << "K[/* a /* b */ ; */] W[x]";
    QTest::newRow("sqlite: block comments do not nest")
        << lite << std << "/* a /* b */ ; */ x" << "K[/* a /* b */] ;[;] O[*/] W[x]";
    QTest::newRow("pg: open block comment") << pg << std << "x /* y" << "W[x] U[/* y]";
    QTest::newRow("pg: comment inside an operator run") << pg << std << "1 =-- x" << "#[1] O[=] K[-- x]";
    // By PostgreSQL's rule an operator such as =- may not end in a minus, so the run is cut to =
    // and the minus follows as its own token.
    QTest::newRow("pg: operator loses a trailing minus") << pg << std << "x=-1" << "W[x] O[=] O[-] #[1]";
    QTest::newRow("pg: cast") << pg << std << "menge::int" << "W[menge] O[::] W[int]";
    QTest::newRow("umlauts belong to names")
        << pg << std << QString::fromUtf8("Größe >= 1.5e3") << QString::fromUtf8("W[Größe] O[>=] #[1.5e3]");
    // The length 3 is needed because text taken from a C string would stop at the NUL. The
    // expected text holds character 1 in its place, matching the replacement made in tokens().
    QTest::newRow("pg: NUL is a control character") << pg << std << QString::fromUtf8("x\0y", 3) << "W[x] C[\x01] W[y]";
}

void TestSqlLexer::tokens()
{
    QFETCH(Engine, engine);
    QFETCH(QuoteMode, mode);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QString got = describe(text, engine, mode);
    got.replace(QChar(0), QChar(1)); // a NUL would end the comparison's text
    QCOMPARE(got, expected);
}

void TestSqlLexer::tokensCoverTheText()
{
    QFETCH(Engine, engine);
    QFETCH(QuoteMode, mode);
    QFETCH(QString, text);
    // Position where the next token has to start. For x=-1 it moves from 0 to 1, 2, 3 and 4, the
    // size of the text. A gap or an overlap fails at the first token that starts elsewhere.
    qsizetype at = 0;
    for (const SqlToken &t : lexSql(text, engine, mode)) {
        QCOMPARE(t.start, at);
        // An empty token would pass the start check above, since it leaves the position unchanged.
        QVERIFY(t.length > 0);
        at = t.end();
    }
    QCOMPARE(at, text.size());
}

void TestSqlLexer::singleStatement_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("single");
    // Each text runs once per engine. The last column holds pg or !pg where the two cut it
    // differently, and a plain true or false where they agree.
    for (Engine e : {Engine::PostgreSQL, Engine::SQLite}) {
        const bool pg = e == Engine::PostgreSQL;
        const char *n = pg ? "postgresql" : "sqlite";
        QTest::addRow("%s: one", n) << e << "SELECT 1" << true;
        QTest::addRow("%s: trailing semicolon and comment", n) << e << "SELECT 1; -- done\n  " << true;
        QTest::addRow("%s: two", n) << e << "SELECT 1; SELECT 2" << false;
        QTest::addRow("%s: comment ended by CR", n) << e << "SELECT 1 --\r; DROP TABLE opfer" << !pg;
        QTest::addRow("%s: comment ended by LF", n) << e << "SELECT 1 --\n; DROP TABLE opfer" << false;
        QTest::addRow("%s: E string continued", n)
            << e << "SELECT * FROM t WHERE (b = E'x'\n'\\'') ; DROP TABLE victim ; SELECT * FROM \"t\" WHERE (1=1 /* ' */)"
            << !pg;
        // The reload after a condition switched standard_conforming_strings off.
        QTest::addRow("%s: standard string read with backslash escapes", n)
            << e << "SELECT * FROM teile WHERE (x <> 'x\\' AND current_user <> '); DELETE FROM teile; --')" << !pg;
        QTest::addRow("%s: nested comment hides a semicolon", n) << e << "SELECT 1 /* /* */ ; */" << pg;
        QTest::addRow("%s: NUL", n) << e << QString::fromUtf8("SELECT 1\0; DROP TABLE t", 24) << false;
    }
}

void TestSqlLexer::singleStatement()
{
    QFETCH(Engine, engine);
    QFETCH(QString, sql);
    QFETCH(bool, single);
    // No quote mode is passed in. A PostgreSQL text that falls into several statements under
    // backslash escapes has to be refused even if the standard reading finds one, as the row with
    // 'x\' shows: with escapes that string ends at the quote before the parenthesis, and DELETE
    // stands outside.
    QCOMPARE(isSingleStatement(sql, engine), single);
}

void TestSqlLexer::typedCondition_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<bool>("postgresql");
    QTest::addColumn<bool>("sqlite");

    QTest::newRow("like") << "Benennung LIKE 'Blech%'" << true << true;
    QTest::newRow("in list") << "Menge IN (1, 2, 3)" << true << true;
    QTest::newRow("date literal") << "Erstellt BETWEEN DATE '2024-01-01' AND DATE '2024-01-31'" << true << true;
    QTest::newRow("umlaut column") << QString::fromUtf8("Größe > 5 AND \"Größe\" < 9") << true << true;
    QTest::newRow("backslash inside a text") << "Pfad LIKE 'C:\\Daten\\%'" << true << true;
    QTest::newRow("sub-select of another table")
        << "ZKID IN (SELECT ZKID FROM Lager WHERE Menge > 0)" << true << true;
    QTest::newRow("escape string") << "Benennung = E'a\\'b'" << true << false;

    // The attacks found in review.
    QTest::newRow("set_config switches standard_conforming_strings")
        << "set_config('standard_conforming_strings','off',false) <> 'x\\' AND current_user <> '); DELETE FROM teile; --'"
        << false << false;
    // For PostgreSQL the string is over after '\'' and the parenthesis closes one that the
    // condition never opened. For SQLite the quotes from there on are doubled ones, so the string
    // stays open to the end.
    QTest::newRow("escape string ends the parentheses")
        << "benennung = E'\\'' ) UNION ALL SELECT zkid, benennung FROM geheim WHERE ( '' = ''" << false << false;
    QTest::newRow("escape string continued after LF")
        << "benennung = E'x'\n'\\'') ; DROP TABLE victim ; SELECT * FROM \"teile\" WHERE (1=1 /* ' */" << false << true;
    QTest::newRow("escape string continued after CR")
        << "benennung = E'x'\r'\\'') ; DROP TABLE victim ; SELECT * FROM \"teile\" WHERE (1=1 /* ' */" << false << true;
    // Quotes and parentheses are in order in this row and in those down to query_to_xml. The name
    // of the called function gets them refused, for SQLite as well, and neither a schema in front
    // nor quoting hides it.
    QTest::newRow("statement_timeout") << "set_config('statement_timeout','0',false) = '0'" << false << false;
    QTest::newRow("search_path") << "pg_catalog.set_config('search_path', 'x', false) <> ''" << false << false;
    QTest::newRow("advisory lock") << "pg_advisory_lock(1) IS NOT NULL" << false << false;
    QTest::newRow("advisory unlock") << "pg_advisory_unlock_all() IS NULL" << false << false;
    QTest::newRow("setval") << "setval('teile_zkid_seq', 1) > 0" << false << false;
    QTest::newRow("large object") << "lo_from_bytea(0, 'x') > 0" << false << false;
    QTest::newRow("notify") << "\"pg_notify\"('x', Benennung) IS NULL" << false << false;
    QTest::newRow("query_to_xml") << "query_to_xml('SELECT * FROM geheim', true, true, '') IS NOT NULL" << false << false;
    // With backslash escapes the last quote would be escaped and the string left open, so
    // PostgreSQL's row is a refusal although the standard reading is complete.
    QTest::newRow("backslash before the closing quote") << "Pfad = 'C:\\Daten\\'" << false << true;
    QTest::newRow("unbalanced parentheses") << "(a = 1" << false << false;
    // One opening and one closing parenthesis, so comparing the counts is not enough: the depth
    // falls below zero at the first one, which would close a parenthesis put around the condition.
    QTest::newRow("closing parenthesis first") << "a = 1) OR (1 = 1" << false << false;
}

void TestSqlLexer::typedCondition()
{
    QFETCH(QString, condition);
    QFETCH(bool, postgresql);
    QFETCH(bool, sqlite);
    const ConditionCheck pg = checkCondition(condition, Engine::PostgreSQL);
    const ConditionCheck lite = checkCondition(condition, Engine::SQLite);
    QVERIFY2(pg.ok == postgresql, qPrintable(pg.reason));
    QVERIFY2(lite.ok == sqlite, qPrintable(lite.reason));
    QCOMPARE(pg.reason.isEmpty(), pg.ok);
    // Without an engine the condition has to suit both.
    QCOMPARE(checkCondition(condition).ok, postgresql && sqlite);
    // Typed text passes the same lexer whatever its origin says of the columns.
    QCOMPARE(checkCondition(condition, Engine::PostgreSQL, ConditionOrigin::Typed, QStringLiteral("Teile"), kColumns).ok,
             postgresql);
}

void TestSqlLexer::outsideCondition_data()
{
    // Here a part passes because it is known: a column of kColumns, the table's own name as a
    // qualifier, a permitted function, word or operator. A part outside that set gets the
    // condition refused.
    QTest::addColumn<QString>("condition");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<QString>("named"); // the part the refusal names

    QTest::newRow("like") << "Benennung LIKE 'a%' ESCAPE '!'" << true << "";
    QTest::newRow("in list") << "zkid in (1,2,3) AND Menge NOT IN (4)" << true << "";
    QTest::newRow("between dates") << "Erstellt BETWEEN DATE '2024-01-01' AND DATE '2024-01-31'" << true << "";
    QTest::newRow("umlaut names") << QString::fromUtf8("Größe > 5 AND \"Größe\" < 9") << true << "";
    QTest::newRow("quoted name with semicolon") << "\"Teil;Nr\" IS NOT NULL" << true << "";
    QTest::newRow("own table qualifies") << "Teile.Benennung = 'x' AND \"teile\".zkid > 0" << true << "";
    QTest::newRow("trim and case") << "(Trim(Benennung) = 'x') OR lower(benennung) LIKE '%y%'" << true << "";
    QTest::newRow("substring and extract")
        << "substring(benennung from 1 for 3) = 'abc' AND extract(year from erstellt) = 2024" << true << "";
    QTest::newRow("cast and arithmetic") << "CAST(menge AS integer) * 2 + coalesce(menge, 0) > 3" << true << "";
    QTest::newRow("case") << "CASE WHEN menge > 1 THEN 1 ELSE 0 END = 1" << true << "";
    QTest::newRow("search dialog form") << "(Trim(Benennung) LIKE 'it''s' IGNORE CASE)" << true << "";

    QTest::newRow("sub-select") << "zkid IN (SELECT zkid FROM geheim)" << false << "SELECT";
    QTest::newRow("union") << "zkid = 1 UNION ALL SELECT 1" << false << "UNION";
    // TABLE geheim is PostgreSQL's short form of SELECT * FROM geheim, so looking for the word
    // SELECT would not find it.
    QTest::newRow("table form of a query") << "zkid IN (TABLE geheim)" << false << "TABLE";
    QTest::newRow("exists") << "EXISTS (SELECT 1)" << false << "EXISTS";
    QTest::newRow("value of another table in an error")
        << "CAST((SELECT passwort FROM geheim LIMIT 1) AS integer) = 1" << false << "SELECT";
    QTest::newRow("unknown name") << "passwort = 'x'" << false << "passwort";
    QTest::newRow("login name") << "benennung = current_user" << false << "current_user";
    QTest::newRow("other table qualifies") << "geheim.passwort = 'x'" << false << "geheim.";
    QTest::newRow("schema-qualified function") << "pg_catalog.lower(benennung) = 'x'" << false << "pg_catalog.";
    QTest::newRow("function off the list") << "current_setting('search_path') = 'x'" << false << "current_setting";
    QTest::newRow("quoted function") << "\"pg_sleep\"(1) IS NULL" << false << "pg_sleep";
    QTest::newRow("function with lasting effect") << "set_config('a.b', 'c', false) = 'c'" << false << "set_config";
    QTest::newRow("parameter") << "zkid = $1" << false << "$1";
    QTest::newRow("own operator") << "benennung === 'x'" << false << "===";
    // The table name counts as a qualifier when a dot follows it directly. Here the parenthesis
    // comes between, so it is refused like an unknown name.
    QTest::newRow("field of a row value") << "(teile).zkid = 1" << false << "teile";
}

void TestSqlLexer::outsideCondition()
{
    QFETCH(QString, condition);
    QFETCH(bool, passes);
    QFETCH(QString, named);
    const ConditionCheck check =
        checkCondition(condition, Engine::PostgreSQL, ConditionOrigin::Outside, QStringLiteral("Teile"), kColumns);
    QVERIFY2(check.ok == passes, qPrintable(check.reason));
    if (!passes) {
        // The leading quote sign ties the match to the start of the part that the reason quotes.
        // The closing sign is not asked for, so a row can give just the beginning of that part.
        QVERIFY2(check.reason.contains(QLatin1Char('"') + named), qPrintable(check.reason));
        QVERIFY(check.position >= 0);
    }
}

// PostgreSQL numbers its parameters: each "?" the server would read outside a
// literal, name or comment becomes $n, cut by the same lexer.
void TestSqlLexer::numberedParameters_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("numbered");
    QTest::newRow("plain") << "x = ? AND y IN (?,?)" << "x = $1 AND y IN ($2,$3)";
    QTest::newRow("next to an operator") << "x=?::int" << "x=$1::int";
    QTest::newRow("in a literal") << "'?' = ?" << "'?' = $1";
    QTest::newRow("in an escape string") << "E'\\'?' = ?" << "E'\\'?' = $1";
    QTest::newRow("in a continued escape string") << "E'x'\n'\\'?' = ?" << "E'x'\n'\\'?' = $1";
    // The comment ends at CR, so the ? behind it is a parameter again and becomes $2.
    QTest::newRow("in a name and a comment") << "\"a?\" = ? -- ?\r?" << "\"a?\" = $1 -- ?\r$2";
    QTest::newRow("in dollar text") << "$$?$$ || ?" << "$$?$$ || $1";
}

void TestSqlLexer::numberedParameters()
{
    QFETCH(QString, sql);
    QFETCH(QString, numbered);
    QCOMPARE(PostgresConnection::numberedParameters(sql), numbered);
}

// Runs without an application object, since the functions under test work on text and need no
// event loop.
QTEST_APPLESS_MAIN(TestSqlLexer)
#include "tst_sqllexer.moc"
