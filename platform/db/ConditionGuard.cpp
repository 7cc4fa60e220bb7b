#include "platform/db/ConditionGuard.h"


namespace zk::db {

namespace {

enum class Issue {
    None,
    Semicolon,
    Comment,
    OpenLiteral,
    OpenName,
    DollarQuote,
    ControlCharacter,
};

struct Scan
{
    Issue issue = Issue::None;
    qsizetype position = -1;
};

bool isIdentifierChar(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_'
        || u == '$' || u >= 0x80;
}

bool isIdentifierStart(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u >= 0x80;
}

// Length of a PostgreSQL dollar-quote tag ("$$", "$abc$") starting at i, else 0.
qsizetype dollarTag(const QString &s, qsizetype i)
{
    if (i > 0 && isIdentifierChar(s.at(i - 1)))
        return 0; // part of a name such as abc$def
    qsizetype j = i + 1;
    if (j < s.size() && s.at(j) == QLatin1Char('$'))
        return 2;
    if (j >= s.size() || !isIdentifierStart(s.at(j)))
        return 0; // $1 is a parameter
    while (j < s.size() && isIdentifierChar(s.at(j)) && s.at(j) != QLatin1Char('$'))
        ++j;
    if (j < s.size() && s.at(j) == QLatin1Char('$'))
        return j - i + 1;
    return 0;
}

// Walks the text as the engine's lexer would and stops at the first part that
// matters. In statement mode comments and dollar-quoted text are skipped over and
// only a ";" that is followed by more than blanks and comments counts.
Scan scan(const QString &s, Engine engine, bool statementMode)
{
    const bool pg = engine == Engine::PostgreSQL;
    const qsizetype n = s.size();
    qsizetype lastSemicolon = -1;
    auto at = [&](qsizetype i) { return i < n ? s.at(i) : QChar(); };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s.at(i);
        if (c == QChar(0))
            return {Issue::ControlCharacter, i};
        if (lastSemicolon >= 0 && !c.isSpace() && c != QLatin1Char('-') && c != QLatin1Char('/'))
            return {Issue::Semicolon, lastSemicolon};
        if (c == QLatin1Char('\'')) {
            // E'...' (PostgreSQL) lets a backslash escape the next character.
            const bool escapes = pg && i > 0 && (s.at(i - 1) == QLatin1Char('E') || s.at(i - 1) == QLatin1Char('e'))
                              && (i < 2 || !isIdentifierChar(s.at(i - 2)));
            const qsizetype start = i;
            bool closed = false;
            for (++i; i < n; ++i) {
                const QChar d = s.at(i);
                if (d == QChar(0))
                    return {Issue::ControlCharacter, i};
                if (escapes && d == QLatin1Char('\\')) {
                    ++i;
                    continue;
                }
                if (d == QLatin1Char('\'')) {
                    if (at(i + 1) == QLatin1Char('\'')) {
                        ++i;
                        continue;
                    }
                    closed = true;
                    break;
                }
            }
            if (!closed)
                return {Issue::OpenLiteral, start};
            continue;
        }
        if (c == QLatin1Char('"') || (!pg && (c == QLatin1Char('`') || c == QLatin1Char('[')))) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            const bool doubles = c != QLatin1Char('[');
            const qsizetype start = i;
            bool closed = false;
            for (++i; i < n; ++i) {
                const QChar d = s.at(i);
                if (d == QChar(0))
                    return {Issue::ControlCharacter, i};
                if (d == close) {
                    if (doubles && at(i + 1) == close) {
                        ++i;
                        continue;
                    }
                    closed = true;
                    break;
                }
            }
            if (!closed)
                return {Issue::OpenName, start};
            continue;
        }
        if (c == QLatin1Char('-') && at(i + 1) == QLatin1Char('-')) {
            if (!statementMode)
                return {Issue::Comment, i};
            while (i < n && s.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
            if (!statementMode)
                return {Issue::Comment, i};
            int depth = 1; // PostgreSQL nests block comments, SQLite does not
            for (i += 2; i < n && depth > 0; ++i) {
                if (pg && s.at(i) == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
                    ++depth;
                    ++i;
                } else if (s.at(i) == QLatin1Char('*') && at(i + 1) == QLatin1Char('/')) {
                    --depth;
                    ++i;
                }
            }
            --i;
            continue;
        }
        if (pg && c == QLatin1Char('$')) {
            const qsizetype tag = dollarTag(s, i);
            if (tag > 0) {
                if (!statementMode)
                    return {Issue::DollarQuote, i};
                const qsizetype end = s.indexOf(s.mid(i, tag), i + tag);
                if (end < 0)
                    return {Issue::OpenLiteral, i};
                i = end + tag - 1;
            }
            continue;
        }
        if (c == QLatin1Char(';')) {
            if (!statementMode)
                return {Issue::Semicolon, i};
            if (lastSemicolon < 0)
                lastSemicolon = i;
        }
    }
    return {};
}

QString reasonText(Issue issue)
{
    switch (issue) {
    case Issue::None:
        return {};
    case Issue::Semicolon:
        return QStringLiteral("Die Bedingung darf nur aus einer Anweisung bestehen: "
                              "kein Semikolon (;) außerhalb von Texten in Hochkommas.");
    case Issue::Comment:
        return QStringLiteral("Die Bedingung darf keinen Kommentar (-- oder /*) enthalten.");
    case Issue::OpenLiteral:
        return QStringLiteral("In der Bedingung ist ein Text in Hochkommas (') nicht abgeschlossen.");
    case Issue::OpenName:
        return QStringLiteral("In der Bedingung ist ein Name in Anführungszeichen nicht abgeschlossen.");
    case Issue::DollarQuote:
        return QStringLiteral("Die Bedingung darf keine Texte in $-Zeichen enthalten.");
    case Issue::ControlCharacter:
        return QStringLiteral("Die Bedingung enthält ein unzulässiges Steuerzeichen.");
    }
    return {};
}

} // namespace

ConditionCheck checkCondition(const QString &condition, Engine engine)
{
    const Scan r = scan(condition, engine, false);
    if (r.issue == Issue::None)
        return {};
    return {false, reasonText(r.issue), r.position};
}

ConditionCheck checkCondition(const QString &condition)
{
    ConditionCheck check = checkCondition(condition, Engine::PostgreSQL);
    if (check.ok)
        check = checkCondition(condition, Engine::SQLite);
    return check;
}

bool isSingleStatement(const QString &sql, Engine engine)
{
    const Scan r = scan(sql, engine, true);
    return r.issue != Issue::Semicolon && r.issue != Issue::ControlCharacter;
}

} // namespace zk::db
