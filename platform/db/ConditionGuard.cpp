/*
 * Decides whether a piece of SQL text may become part of a statement, by cutting it into tokens
 * with lexSql and walking over them; the text is passed or refused as it stands. A condition goes
 * through checkTokens first, on PostgreSQL then through a second lexing whose cuts must agree with
 * the first, and one that the user did not type here finally through the allow lists of
 * checkOutside. The first broken rule ends the check with a German reason and a position.
 * isSingleStatement and splitTopLevel use the same lexer on whole statements and on comma lists.
 */
#include "platform/db/ConditionGuard.h"

#include "platform/db/Dialect.h"
#include "platform/db/SqlLexer.h"

#include <QSet>

namespace zk::db {

namespace {

using Tokens = QList<SqlToken>;

// `position` is an index into the condition's text, not a token number, so callers pass a token's
// start.
ConditionCheck refuse(const QString &reason, qsizetype position)
{
    return {false, reason, position};
}

// The next token after `i` that is not blank, or -1.
qsizetype nextSolid(const Tokens &t, qsizetype i)
{
    // The search begins after `i`. For "lower (x)" with `i` at the name, the blank is skipped and
    // the index of the parenthesis comes back; from the last token the loop does not run at all.
    for (++i; i < t.size(); ++i) {
        if (!t.at(i).isBlank())
            return i;
    }
    return -1;
}

// The mirror of nextSolid: the nearest token before `i` that is not blank, or -1 at the beginning
// of the text.
qsizetype previousSolid(const Tokens &t, qsizetype i)
{
    for (--i; i >= 0; --i) {
        if (!t.at(i).isBlank())
            return i;
    }
    return -1;
}

// Quoted names count as names too, so a function written in quotes is still recognised as a call.
bool isName(const SqlToken &t)
{
    return t.kind == SqlToken::Word || t.kind == SqlToken::QuotedName;
}

// A name the engine would call as a function: a name, then "(".
bool isCall(const Tokens &t, qsizetype i)
{
    const qsizetype next = nextSolid(t, i);
    // Blanks may stand between the name and the parenthesis, so "setval (" is a call as well.
    // Operators written as words match too: in "a IN (1, 2)" the word IN looks like a call, which
    // checkOutside has to allow for.
    return isName(t.at(i)) && next >= 0 && t.at(next).kind == SqlToken::OpenParen;
}

QString nameOf(const QString &text, const SqlToken &t)
{
    // The lookups need the bare name, so a quoted name is read through quotedNameOf and not taken
    // as its raw token text.
    return t.kind == SqlToken::QuotedName ? quotedNameOf(text, t) : tokenText(text, t);
}

// Functions whose effects outlast the statement and the read-only transaction it
// runs in (or that run SQL given as text, past every check here): session advisory
// locks and their release, sequences, large objects, notifications, session
// settings, other sessions, replication, files.
bool hasLastingEffect(const QString &function)
{
    // These names must match as a whole. They have to be entered in lower case, because the name
    // is folded before the lookup.
    static const QSet<QString> names = {
        QStringLiteral("set_config"),     QStringLiteral("nextval"),         QStringLiteral("setval"),
        QStringLiteral("pg_notify"),      QStringLiteral("pg_cancel_backend"), QStringLiteral("pg_terminate_backend"),
        QStringLiteral("pg_reload_conf"), QStringLiteral("pg_rotate_logfile"), QStringLiteral("pg_switch_wal"),
        QStringLiteral("loread"),         QStringLiteral("lowrite"),         QStringLiteral("ts_stat"),
        QStringLiteral("ts_rewrite"),     QStringLiteral("load_extension"),  QStringLiteral("pg_promote"),
        QStringLiteral("pg_import_system_collations"),
    };
    // One entry covers a family: "pg_advisory_" matches both pg_advisory_lock and
    // pg_advisory_unlock_all. "dblink" has no underscore at its end, so it matches dblink itself
    // as well as dblink_exec. "lo_" does not match loread or lowrite, which is why those two stand
    // in the list of whole names.
    static const QStringList prefixes = {
        QStringLiteral("pg_advisory_"),  QStringLiteral("pg_try_advisory_"), QStringLiteral("lo_"),
        QStringLiteral("dblink"),        QStringLiteral("query_to_xml"),     QStringLiteral("table_to_xml"),
        QStringLiteral("cursor_to_xml"), QStringLiteral("schema_to_xml"),    QStringLiteral("database_to_xml"),
        QStringLiteral("pg_create_"),    QStringLiteral("pg_drop_replication"), QStringLiteral("pg_replication_"),
        QStringLiteral("pg_logical_"),   QStringLiteral("pg_stat_reset"),    QStringLiteral("pg_backup_"),
        QStringLiteral("pg_file_"),      QStringLiteral("pg_read_"),         QStringLiteral("pg_ls_"),
    };
    // Folding makes "PG_Notify" and "pg_notify" the same to both lists.
    const QString f = asciiLower(function);
    if (names.contains(f))
        return true;
    for (const QString &p : prefixes) {
        if (f.startsWith(p))
            return true;
    }
    return false;
}

// Chooses the message by the first character of the unclosed token: a quote mark for names, the
// slash of a comment, and everything else is reported as a text left open.
QString unclosedText(QChar first)
{
    if (first == QLatin1Char('"') || first == QLatin1Char('[') || first == QLatin1Char('`'))
        return QStringLiteral("In der Bedingung ist ein Name in Anführungszeichen nicht abgeschlossen.");
    if (first == QLatin1Char('/'))
        return QStringLiteral("Die Bedingung darf keinen Kommentar (-- oder /*) enthalten.");
    return QStringLiteral("In der Bedingung ist ein Text in Hochkommas (') nicht abgeschlossen.");
}

// The checks of every condition, on the tokens of one lexing.
ConditionCheck checkTokens(const QString &text, const Tokens &tokens)
{
    // `depth` counts the parentheses open at this point. `lastOpen` is the start of the latest one
    // opened at depth 0, so that an error can point at the outermost one left open.
    int depth = 0;
    qsizetype lastOpen = -1;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const SqlToken &t = tokens.at(i);
        switch (t.kind) {
        case SqlToken::Control:
            return refuse(QStringLiteral("Die Bedingung enthält ein unzulässiges Steuerzeichen."), t.start);
        case SqlToken::Unclosed:
            return refuse(unclosedText(text.at(t.start)), t.start);
        // Closed comments are refused too. A "--" would also swallow whatever the finished
        // statement puts after the condition on the same line.
        case SqlToken::Comment:
            return refuse(QStringLiteral("Die Bedingung darf keinen Kommentar (-- oder /*) enthalten."), t.start);
        case SqlToken::Semicolon:
            return refuse(QStringLiteral("Die Bedingung darf nur aus einer Anweisung bestehen: "
                                         "kein Semikolon (;) außerhalb von Texten in Hochkommas."),
                          t.start);
        case SqlToken::DollarText:
            return refuse(QStringLiteral("Die Bedingung darf keine Texte in $-Zeichen enthalten."), t.start);
        case SqlToken::OpenParen:
            // Only the step from 0 to 1 moves `lastOpen`. In "(a) or (b" it is first 0 and then 7,
            // and the message points at 7; in "((a)" it stays 0.
            if (depth++ == 0)
                lastOpen = t.start;
            break;
        case SqlToken::CloseParen:
            // The test has to come at each closing parenthesis, not just at the end: "a) or (b"
            // has as many opening as closing ones, but its first ")" would close a parenthesis of
            // the surrounding statement. Here the depth falls to -1 at that point and the
            // condition is refused.
            if (--depth < 0)
                return refuse(QStringLiteral("Die Bedingung enthält Klammern, die nicht zusammenpassen."), t.start);
            break;
        case SqlToken::Word:
        case SqlToken::QuotedName:
            // A name is looked up only where it is called, so a column that happens to be named
            // nextval passes.
            if (isCall(tokens, i) && hasLastingEffect(nameOf(text, t)))
                return refuse(QStringLiteral("Die Funktion \"%1\" ist in einer Suche nicht erlaubt: "
                                             "ihre Wirkung bleibt über die Suche hinaus bestehen.")
                                  .arg(nameOf(text, t)),
                              t.start);
            break;
        default:
            break;
        }
    }
    // Only a positive depth can arrive here, since a negative one has already returned from the
    // loop.
    if (depth != 0)
        return refuse(QStringLiteral("Die Bedingung enthält Klammern, die nicht zusammenpassen."), lastOpen);
    // A default ConditionCheck means ok. An empty condition has no token that could break a rule
    // and ends here as well.
    return {};
}

// Compares two lexings of the same text token by token, by start, length and kind. `where` is
// written only when they differ: it gets the start of the first token that differs or, when one
// list merely goes on longer, of the first surplus token.
bool sameCuts(const Tokens &a, const Tokens &b, qsizetype *where)
{
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (a.at(i).start != b.at(i).start || a.at(i).length != b.at(i).length || a.at(i).kind != b.at(i).kind) {
            *where = a.at(i).start;
            return false;
        }
    }
    if (a.size() != b.size()) {
        *where = n < a.size() ? a.at(n).start : b.at(n).start;
        return false;
    }
    return true;
}

// --- conditions from outside ---------------------------------------------------

// Words a condition over the table's columns may use besides the column names:
// operators written as words, literals, CASE, CAST and its type names, the parts
// of EXTRACT, SUBSTRING, TRIM and typed date literals, sort directions.
const QSet<QString> &allowedWords()
{
    // Entries must be in lower case. The set is asked only for unquoted words: a quoted "date" is
    // a name and has to be a column.
    static const QSet<QString> words = {
        QStringLiteral("and"), QStringLiteral("or"), QStringLiteral("not"), QStringLiteral("like"),
        QStringLiteral("ilike"), QStringLiteral("glob"), QStringLiteral("regexp"), QStringLiteral("in"),
        QStringLiteral("is"), QStringLiteral("null"), QStringLiteral("isnull"), QStringLiteral("notnull"),
        QStringLiteral("between"), QStringLiteral("symmetric"), QStringLiteral("true"), QStringLiteral("false"),
        QStringLiteral("unknown"), QStringLiteral("case"), QStringLiteral("when"), QStringLiteral("then"),
        QStringLiteral("else"), QStringLiteral("end"), QStringLiteral("escape"), QStringLiteral("cast"),
        QStringLiteral("as"), QStringLiteral("from"), QStringLiteral("for"), QStringLiteral("both"),
        QStringLiteral("leading"), QStringLiteral("trailing"), QStringLiteral("distinct"), QStringLiteral("similar"),
        QStringLiteral("to"), QStringLiteral("at"), QStringLiteral("time"), QStringLiteral("zone"),
        QStringLiteral("with"), QStringLiteral("without"), QStringLiteral("interval"), QStringLiteral("date"),
        QStringLiteral("timestamp"), QStringLiteral("timestamptz"), QStringLiteral("year"), QStringLiteral("month"),
        QStringLiteral("day"), QStringLiteral("hour"), QStringLiteral("minute"), QStringLiteral("second"),
        QStringLiteral("epoch"), QStringLiteral("dow"), QStringLiteral("doy"), QStringLiteral("week"),
        QStringLiteral("quarter"), QStringLiteral("asc"), QStringLiteral("desc"), QStringLiteral("nulls"),
        QStringLiteral("first"), QStringLiteral("last"), QStringLiteral("collate"), QStringLiteral("nocase"),
        QStringLiteral("ignore"), QStringLiteral("any"), QStringLiteral("some"), QStringLiteral("all"),
        QStringLiteral("array"), QStringLiteral("current_date"), QStringLiteral("current_time"),
        QStringLiteral("current_timestamp"), QStringLiteral("localtime"), QStringLiteral("localtimestamp"),
        // type names, after CAST ... AS and ::
        QStringLiteral("integer"), QStringLiteral("int"), QStringLiteral("int2"), QStringLiteral("int4"),
        QStringLiteral("int8"), QStringLiteral("bigint"), QStringLiteral("smallint"), QStringLiteral("numeric"),
        QStringLiteral("decimal"), QStringLiteral("real"), QStringLiteral("float"), QStringLiteral("float4"),
        QStringLiteral("float8"), QStringLiteral("double"), QStringLiteral("precision"), QStringLiteral("text"),
        QStringLiteral("varchar"), QStringLiteral("char"), QStringLiteral("character"), QStringLiteral("varying"),
        QStringLiteral("boolean"), QStringLiteral("bool"),
    };
    return words;
}

// Functions a condition may call: case, trimming, parts and length of texts,
// dates and arithmetic; none of them reads data or changes anything.
const QSet<QString> &allowedFunctions()
{
    // Looked up in lower case and only for unquoted names followed by a parenthesis. A function
    // must be harmless on both engines before it is added, because the set does not distinguish
    // between them.
    static const QSet<QString> functions = {
        QStringLiteral("lower"), QStringLiteral("upper"), QStringLiteral("initcap"), QStringLiteral("trim"),
        QStringLiteral("ltrim"), QStringLiteral("rtrim"), QStringLiteral("btrim"), QStringLiteral("substring"),
        QStringLiteral("substr"), QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("length"),
        QStringLiteral("char_length"), QStringLiteral("character_length"), QStringLiteral("position"),
        QStringLiteral("strpos"), QStringLiteral("instr"), QStringLiteral("replace"), QStringLiteral("concat"),
        QStringLiteral("lpad"), QStringLiteral("rpad"), QStringLiteral("coalesce"), QStringLiteral("ifnull"),
        QStringLiteral("nullif"), QStringLiteral("iif"), QStringLiteral("abs"), QStringLiteral("round"),
        QStringLiteral("trunc"), QStringLiteral("floor"), QStringLiteral("ceil"), QStringLiteral("ceiling"),
        QStringLiteral("mod"), QStringLiteral("sign"), QStringLiteral("power"), QStringLiteral("sqrt"),
        QStringLiteral("greatest"), QStringLiteral("least"), QStringLiteral("cast"), QStringLiteral("extract"),
        QStringLiteral("date_part"), QStringLiteral("date_trunc"), QStringLiteral("to_char"),
        QStringLiteral("to_date"), QStringLiteral("to_timestamp"), QStringLiteral("to_number"),
        QStringLiteral("now"), QStringLiteral("age"), QStringLiteral("make_date"), QStringLiteral("date"),
        QStringLiteral("time"), QStringLiteral("datetime"), QStringLiteral("julianday"), QStringLiteral("strftime"),
        QStringLiteral("like"), QStringLiteral("glob"),
    };
    return functions;
}

// Words that start a query of other data or join one to the condition.
bool startsQuery(const QString &word)
{
    // The set only selects a clearer message. A word missing here is still refused by checkOutside
    // as long as it is no column and stands on no allow list.
    static const QSet<QString> words = {
        QStringLiteral("select"), QStringLiteral("union"),  QStringLiteral("intersect"), QStringLiteral("except"),
        QStringLiteral("values"), QStringLiteral("table"),  QStringLiteral("exists"),    QStringLiteral("lateral"),
        QStringLiteral("join"),   QStringLiteral("where"),  QStringLiteral("returning"), QStringLiteral("into"),
    };
    return words.contains(word);
}

bool allowedOperator(const QString &op)
{
    // The whole operator token has to match, so a longer operator that merely begins with an
    // allowed one is refused. That is why "~", "~*" and "!~~*" each have an entry of their own.
    static const QSet<QString> ops = {
        QStringLiteral("="),   QStringLiteral("=="),  QStringLiteral("<>"),  QStringLiteral("!="),
        QStringLiteral("<"),   QStringLiteral(">"),   QStringLiteral("<="),  QStringLiteral(">="),
        QStringLiteral("+"),   QStringLiteral("-"),   QStringLiteral("*"),   QStringLiteral("/"),
        QStringLiteral("%"),   QStringLiteral("||"),  QStringLiteral("::"),  QStringLiteral("~"),
        QStringLiteral("~*"),  QStringLiteral("!~"),  QStringLiteral("!~*"), QStringLiteral("~~"),
        QStringLiteral("!~~"), QStringLiteral("~~*"), QStringLiteral("!~~*"),
    };
    return ops.contains(op);
}

QString outsideRule(const QString &table)
{
    // This sentence follows each specific reason, so that the user learns why a condition that
    // would pass when typed is refused here.
    return QStringLiteral("Bedingungen, die nicht hier eingegeben wurden (Links, DDE-Befehle, Suchen anderer "
                          "Benutzer, gespeicherte Suchen), dürfen nur die Felder der Tabelle \"%1\" vergleichen.")
        .arg(table);
}

// Works as an allow list: whatever no case accepts is refused. It looks at single tokens and their
// neighbours, not at grammar, and expects text that has already passed checkTokens, which is what
// pairs the parentheses and keeps out comments and semicolons.
ConditionCheck checkOutside(const QString &text, const Tokens &tokens, Engine engine, const QString &table,
                            const QStringList &columns)
{
    QSet<QString> columnSet;
    // Column names are folded the same way as the names in the condition, so "Name" and "NAME"
    // meet. With an empty column list no column name is accepted.
    for (const QString &c : columns)
        columnSet.insert(asciiLower(c));
    const QString rule = outsideRule(table);
    auto notAllowed = [&](const QString &what, qsizetype at) {
        return refuse(what + QLatin1Char(' ') + rule, at);
    };
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const SqlToken &t = tokens.at(i);
        const QString part = tokenText(text, t);
        switch (t.kind) {
        // These tokens name nothing in the database, so they may stand anywhere; whether their
        // order makes sense is for the engine to decide.
        case SqlToken::Space:
        case SqlToken::String:
        case SqlToken::Number:
        case SqlToken::OpenParen:
        case SqlToken::CloseParen:
        case SqlToken::Comma:
            break;
        case SqlToken::Operator:
            if (!allowedOperator(part))
                return notAllowed(QStringLiteral("Der Operator \"%1\" ist hier nicht erlaubt.").arg(part), t.start);
            break;
        case SqlToken::Other:
            // PostgreSQL array brackets: ARRAY['a', 'b']
            if (engine == Engine::PostgreSQL && (part == QLatin1String("[") || part == QLatin1String("]")))
                break;
            return notAllowed(QStringLiteral("\"%1\" ist hier nicht erlaubt.").arg(part), t.start);
        case SqlToken::Dot: {
            // Only the table's own name may qualify a column.
            const qsizetype before = previousSolid(tokens, i);
            if (before < 0 || !isName(tokens.at(before))
                || asciiLower(nameOf(text, tokens.at(before))) != asciiLower(table))
                return notAllowed(QStringLiteral("\"%1\" ist hier nicht erlaubt.")
                                      .arg(before < 0 ? part : tokenText(text, tokens.at(before)) + part),
                                  t.start);
            break;
        }
        case SqlToken::Word:
        case SqlToken::QuotedName: {
            const QString name = nameOf(text, t);
            const QString lower = asciiLower(name);
            // A name before a dot is not looked up here. That holds only together with the dot's
            // own case, which refuses every qualifier but the table's name, so the two have to be
            // changed together.
            const qsizetype next = nextSolid(tokens, i);
            if (next >= 0 && tokens.at(next).kind == SqlToken::Dot)
                break; // a qualifier: checked at the dot
            // Calls are decided before the column lookup, so a function does not get through
            // merely because a column has the same name.
            if (isCall(tokens, i)) {
                // Only unquoted names can pass as calls. allowedWords is asked as well because IN,
                // AND or NOT before a parenthesis look like calls; a word added to that set is
                // therefore also accepted as a function name.
                if (t.kind == SqlToken::Word && (allowedFunctions().contains(lower) || allowedWords().contains(lower)))
                    break;
                if (t.kind == SqlToken::Word && startsQuery(lower))
                    return notAllowed(QStringLiteral("\"%1\" ist hier nicht erlaubt: keine Abfragen weiterer Daten.")
                                          .arg(name),
                                      t.start);
                return notAllowed(QStringLiteral("Die Funktion \"%1\" ist hier nicht erlaubt.").arg(name), t.start);
            }
            // Columns come before the keyword lists, so a column named like a query word, such as
            // "values", can still be compared.
            if (columnSet.contains(lower))
                break;
            // In quotes even "and" is a name, so it passes only as a column.
            if (t.kind == SqlToken::Word && allowedWords().contains(lower))
                break;
            if (t.kind == SqlToken::Word && startsQuery(lower))
                return notAllowed(QStringLiteral("\"%1\" ist hier nicht erlaubt: keine Abfragen weiterer Daten.").arg(name),
                                  t.start);
            return notAllowed(QStringLiteral("\"%1\" ist kein Feld der Tabelle \"%2\".").arg(name, table), t.start);
        }
        // A placeholder would need a bound value, which the text of a condition cannot bring with
        // it. The default case also refuses any token kind that is added to the lexer without a
        // decision here.
        case SqlToken::Parameter:
        default:
            return notAllowed(QStringLiteral("\"%1\" ist hier nicht erlaubt.").arg(part), t.start);
        }
    }
    return {};
}

} // namespace

// The basic check for one known engine. Both lexings read the same text; they differ only in how a
// backslash before a quote is understood.
ConditionCheck checkCondition(const QString &condition, Engine engine)
{
    const Tokens tokens = lexSql(condition, engine);
    ConditionCheck check = checkTokens(condition, tokens);
    // A refusal goes back at once, and a condition for SQLite is finished here, since the setting
    // compared below belongs to PostgreSQL.
    if (!check || engine != Engine::PostgreSQL)
        return check;
    // A session with standard_conforming_strings off reads a backslash before a
    // quote as an escape: the condition must mean the same either way.
    qsizetype where = -1;
    // Take "a = 'x\' or b = 'y'". Read the standard way, the first literal is 'x\' with four
    // characters; with backslash escapes it runs on to the quote before y. The tokens starting at
    // 4 differ in length, so the condition is refused at position 4.
    if (!sameCuts(tokens, lexSql(condition, engine, QuoteMode::BackslashEscape), &where))
        return refuse(QStringLiteral("Die Bedingung enthält einen Rückstrich vor einem Hochkomma (\\'). "
                                     "Ein Text in Hochkommas darf nicht mit einem Rückstrich enden."),
                      where);
    return {};
}

ConditionCheck checkCondition(const QString &condition)
{
    // PostgreSQL is asked first, and its refusal is the one returned when both engines would
    // refuse. Both runs are needed because the engines cut some texts differently, such as square
    // brackets.
    ConditionCheck check = checkCondition(condition, Engine::PostgreSQL);
    if (check.ok)
        check = checkCondition(condition, Engine::SQLite);
    return check;
}

ConditionCheck checkCondition(const QString &condition, Engine engine, ConditionOrigin origin, const QString &table,
                              const QStringList &columns)
{
    // The basic check runs for every origin. Only Typed ends there: an origin added to the enum
    // later would get the strict check until it is handled here.
    ConditionCheck check = checkCondition(condition, engine);
    if (!check || origin == ConditionOrigin::Typed)
        return check;
    return checkOutside(condition, lexSql(condition, engine), engine, table, columns);
}

bool isSingleStatement(const QString &sql, Engine engine)
{
    // `ended` is set by the first semicolon, and any solid token after it other than a further
    // semicolon makes a second statement. "SELECT 1; " and "SELECT 1;;" pass, "SELECT 1; SELECT 2"
    // and "; SELECT 1" do not. Empty text passes.
    const auto single = [&](QuoteMode mode) {
        bool ended = false;
        for (const SqlToken &t : lexSql(sql, engine, mode)) {
            if (t.kind == SqlToken::Control)
                return false;
            if (t.kind == SqlToken::Semicolon)
                ended = true;
            else if (ended && !t.isBlank())
                return false;
        }
        return true;
    };
    // On PostgreSQL both readings must give a single statement, because a semicolon that lies
    // inside a literal in one of them may stand outside it in the other.
    return single(QuoteMode::Standard) && (engine != Engine::PostgreSQL || single(QuoteMode::BackslashEscape));
}

// "name, substr(a, 1, 2) desc" gives "name" and " substr(a, 1, 2) desc": blanks are kept, and the
// commas inside the parentheses do not count. Commas within literals do not split either, as the
// lexer makes them part of the literal. The parentheses should pair: after a surplus ")" the depth
// is -1 and later commas no longer split.
QStringList splitTopLevel(const QString &text, Engine engine)
{
    QStringList parts;
    int depth = 0;
    qsizetype start = 0;
    for (const SqlToken &t : lexSql(text, engine)) {
        if (t.kind == SqlToken::OpenParen) {
            ++depth;
        } else if (t.kind == SqlToken::CloseParen) {
            --depth;
        } else if (t.kind == SqlToken::Comma && depth == 0) {
            parts << text.mid(start, t.start - start);
            start = t.end();
        }
    }
    // The rest after the last comma is always added, so empty text gives one empty part and a
    // comma at the end gives an empty last part.
    parts << text.mid(start);
    return parts;
}

} // namespace zk::db
