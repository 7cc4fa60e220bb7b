/*
 * Turns a statement into a gapless run of tokens by reading it once from left to right. lexSql
 * sets up a Lexer, whose run() asks next() for the token at the current position and continues
 * where that token ends. next() chooses by the first one or two characters and passes longer forms
 * to a helper. The helpers change no state and give back only a kind and a length; run() fills in
 * the start. Tokens hold positions, not text, so tokenText and quotedNameOf need the same string
 * that was lexed.
 */
#include "platform/db/SqlLexer.h"

namespace zk::db {

namespace {

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// ASCII digits only: digits of other scripts are above 0x80 and so count as name characters.
bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Both engines read every character above ASCII as part of a name.
bool isNameStart(char16_t c)
{
    return isAsciiLetter(c) || c == u'_' || c >= 0x80;
}

// "$" may continue a name but not start one, so a$b$ is a single Word and opens no dollar text.
bool isNameChar(char16_t c)
{
    return isNameStart(c) || isDigit(c) || c == u'$';
}

// A vertical tab is left out and so becomes Control; a no-break space is above ASCII and belongs
// to a name.
bool isSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool isControl(char16_t c)
{
    return (c < 0x20 && !isSpace(c)) || c == 0x7f;
}

bool isLineEnd(char16_t c, Engine engine)
{
    // PostgreSQL ends a "--" comment at CR or LF, SQLite only at LF.
    return c == u'\n' || (engine == Engine::PostgreSQL && c == u'\r');
}

// In SQLite next() has already taken the characters of the second group as parameters or name
// quotes, or as Other, before it asks here.
bool isOperatorChar(char16_t c, Engine engine)
{
    switch (c) {
    case u'~': case u'!': case u'^': case u'&': case u'|': case u'+': case u'-':
    case u'*': case u'/': case u'%': case u'<': case u'>': case u'=':
        return true;
    case u'@': case u'#': case u'`': case u'?': case u':':
        return engine == Engine::PostgreSQL;
    default:
        return false;
    }
}

class Lexer
{
public:
    Lexer(const QString &text, Engine engine, QuoteMode mode)
        : s(text), n(text.size()), pg(engine == Engine::PostgreSQL), engine(engine),
          backslashQuotes(pg && mode == QuoteMode::BackslashEscape)
    {
    }

    // Ends because next() gives at least one character for any position inside the text; a token
    // of length 0 would loop forever.
    QList<SqlToken> run()
    {
        QList<SqlToken> tokens;
        qsizetype i = 0;
        while (i < n) {
            SqlToken t = next(i);
            t.start = i;
            i = t.start + t.length;
            tokens << t;
        }
        return tokens;
    }

private:
    // Reads past the end as 0, so callers can look ahead without a bounds check. A NUL in the text
    // gives 0 too, which is why the loops compare with n instead of waiting for 0.
    char16_t at(qsizetype i) const { return i < n ? s.at(i).unicode() : char16_t(0); }
    bool startsAt(qsizetype i, char16_t a, char16_t b) const { return at(i) == a && i + 1 < n && at(i + 1) == b; }

    static SqlToken make(SqlToken::Kind kind, qsizetype length, bool escapes = false)
    {
        SqlToken t;
        t.kind = kind;
        t.length = length;
        t.escapes = escapes;
        return t;
    }

    // The order of the tests matters: comments come before operators, which share "-", "/" and
    // "*"; prefixed literals come before names, since their prefix is a letter; and .5 is tried as
    // a number before "." becomes a Dot.
    SqlToken next(qsizetype i) const
    {
        const char16_t c = at(i);
        if (c == 0 || isControl(c))
            return make(SqlToken::Control, 1);
        if (isSpace(c)) {
            qsizetype j = i;
            while (j < n && isSpace(at(j)))
                ++j;
            return make(SqlToken::Space, j - i);
        }
        if (startsAt(i, u'-', u'-')) {
            qsizetype j = i + 2;
            while (j < n && !isLineEnd(at(j), engine))
                ++j;
            return make(SqlToken::Comment, j - i);
        }
        if (startsAt(i, u'/', u'*'))
            return blockComment(i);
        // Seen only where a token starts: in type'x' the final e already belongs to the Word, so
        // the literal there is a plain one.
        if (pg && (c == u'e' || c == u'E') && at(i + 1) == u'\'')
            return string(i, i + 1, true);
        if (pg && (c == u'b' || c == u'B' || c == u'x' || c == u'X') && at(i + 1) == u'\'')
            return string(i, i + 1, false); // bit strings never take backslash escapes
        if (c == u'\'')
            return string(i, i, backslashQuotes);
        if (c == u'"')
            return quoted(i, u'"', true);
        if (!pg && c == u'[')
            return quoted(i, u']', false);
        if (!pg && c == u'`')
            return quoted(i, u'`', true);
        if (c == u'$')
            return dollar(i);
        if (isDigit(c) || (c == u'.' && isDigit(at(i + 1))))
            return number(i);
        if (isNameStart(c)) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(at(j)))
                ++j;
            return make(SqlToken::Word, j - i);
        }
        if (!pg && (c == u'?' || c == u':' || c == u'@' || c == u'#')) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(at(j)))
                ++j;
            // A lone "?" is a complete parameter, while ":", "@" and "#" need a name after them.
            if (j > i + 1 || c == u'?')
                return make(SqlToken::Parameter, j - i);
            return make(SqlToken::Other, 1);
        }
        switch (c) {
        case u'(':
            return make(SqlToken::OpenParen, 1);
        case u')':
            return make(SqlToken::CloseParen, 1);
        case u',':
            return make(SqlToken::Comma, 1);
        case u'.':
            return make(SqlToken::Dot, 1);
        case u';':
            return make(SqlToken::Semicolon, 1);
        default:
            break;
        }
        if (isOperatorChar(c, engine))
            return op(i);
        return make(SqlToken::Other, 1);
    }

    SqlToken blockComment(qsizetype i) const
    {
        int depth = 1; // PostgreSQL nests block comments, SQLite does not
        qsizetype j = i + 2;
        while (j < n) {
            if (pg && startsAt(j, u'/', u'*')) {
                ++depth;
                j += 2;
            } else if (startsAt(j, u'*', u'/')) {
                j += 2;
                if (--depth == 0)
                    return make(SqlToken::Comment, j - i);
            } else {
                ++j;
            }
        }
        return make(SqlToken::Unclosed, n - i);
    }

    // PostgreSQL joins two literals separated by blanks that hold a line end (and
    // "--" comments) into one, read in the mode of the first. Gives the position of
    // the continuing quote, else -1.
    qsizetype continuation(qsizetype j) const
    {
        if (!pg)
            return -1;
        // blanks and comments on the rest of the line
        for (;;) {
            if (at(j) == u' ' || at(j) == u'\t' || at(j) == u'\f') {
                ++j;
            } else if (startsAt(j, u'-', u'-')) {
                while (j < n && !isLineEnd(at(j), engine))
                    ++j;
            } else {
                break;
            }
        }
        // Without a line end between them, 'a' 'b' remain two literals.
        if (!isLineEnd(at(j), engine))
            return -1;
        // then any blanks, and comments each ended by a line end
        for (;;) {
            if (j < n && isSpace(at(j))) {
                ++j;
            } else if (startsAt(j, u'-', u'-')) {
                while (j < n && !isLineEnd(at(j), engine))
                    ++j;
                if (j >= n)
                    return -1;
            } else {
                break;
            }
        }
        // Only a bare quote continues a literal; one with a prefix, such as E'b' on the next line,
        // starts a token of its own. On -1 the blanks and comments passed over here are not
        // consumed and become tokens themselves.
        return at(j) == u'\'' ? j : -1;
    }

    // A literal from `start` (its prefix included) whose opening quote is at `quote`.
    SqlToken string(qsizetype start, qsizetype quote, bool escapes) const
    {
        qsizetype j = quote + 1;
        while (j < n) {
            const char16_t d = at(j);
            // Must come before the quote test, or an escaped quote would close the literal. The
            // three characters '\' are a whole String in standard mode, but Unclosed here: the
            // jump passes the last quote. It may also carry j beyond n, so the Unclosed length is
            // taken from n.
            if (escapes && d == u'\\') {
                j += 2;
                continue;
            }
            if (d == u'\'') {
                if (at(j + 1) == u'\'') {
                    j += 2;
                    continue;
                }
                const qsizetype more = continuation(j + 1);
                if (more < 0)
                    return make(SqlToken::String, j + 1 - start, escapes);
                // Goes on inside the next piece with the same `escapes`; the gap between the
                // pieces becomes part of the token.
                j = more + 1;
                continue;
            }
            ++j;
        }
        return make(SqlToken::Unclosed, n - start, escapes);
    }

    // With `doubles`, "a""b" is one name of six characters. Without it the first closing character
    // ends the name, so [a]] gives a QuotedName and an Other.
    SqlToken quoted(qsizetype i, char16_t close, bool doubles) const
    {
        qsizetype j = i + 1;
        while (j < n) {
            if (at(j) == close) {
                if (doubles && at(j + 1) == close) {
                    j += 2;
                    continue;
                }
                return make(SqlToken::QuotedName, j + 1 - i);
            }
            ++j;
        }
        return make(SqlToken::Unclosed, n - i);
    }

    SqlToken dollar(qsizetype i) const
    {
        if (!pg) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(at(j)))
                ++j;
            return make(j > i + 1 ? SqlToken::Parameter : SqlToken::Other, j - i);
        }
        // Takes digits only: $1a is the parameter $1 followed by the Word a.
        if (isDigit(at(i + 1))) {
            qsizetype j = i + 1;
            while (j < n && isDigit(at(j)))
                ++j;
            return make(SqlToken::Parameter, j - i);
        }
        // $tag$: the tag is a name without "$"
        qsizetype j = i + 1;
        if (isNameStart(at(j))) {
            while (j < n && (isNameStart(at(j)) || isDigit(at(j))))
                ++j;
        }
        // No second "$", so no dollar text: only the "$" is consumed and the letters after it are
        // read again as a Word.
        if (at(j) != u'$')
            return make(SqlToken::Other, 1);
        // The tag keeps both dollar signs and is searched for case-sensitively, so $a$ is not
        // closed by $A$. In $$x$$ the tag is "$$", found again at offset 3, which makes a length
        // of 3 + 2 = 5.
        const QString tag = s.mid(i, j + 1 - i);
        const qsizetype end = s.indexOf(tag, j + 1);
        if (end < 0)
            return make(SqlToken::Unclosed, n - i);
        return make(SqlToken::DollarText, end + tag.size() - i);
    }

    SqlToken number(qsizetype i) const
    {
        qsizetype j = i;
        // Hexadecimal is read for SQLite only; in PostgreSQL 0x1F comes out as the Number 0 and
        // the Word x1F.
        if (!pg && at(i) == u'0' && (at(i + 1) == u'x' || at(i + 1) == u'X')) {
            j = i + 2;
            while (j < n && (isDigit(at(j)) || (at(j) >= u'a' && at(j) <= u'f') || (at(j) >= u'A' && at(j) <= u'F')))
                ++j;
            return make(SqlToken::Number, j - i);
        }
        while (j < n && isDigit(at(j)))
            ++j;
        // A dot followed by another dot stays out of the number, so the 1 of 1..10 stands alone.
        if (at(j) == u'.' && at(j + 1) != u'.') {
            ++j;
            while (j < n && isDigit(at(j)))
                ++j;
        }
        if (at(j) == u'e' || at(j) == u'E') {
            // Looks ahead with k and moves j only once a digit is found: 1e+5 is one Number, but
            // 1e is the Number 1 and the Word e.
            qsizetype k = j + 1;
            if (at(k) == u'+' || at(k) == u'-')
                ++k;
            if (isDigit(at(k))) {
                while (k < n && isDigit(at(k)))
                    ++k;
                j = k;
            }
        }
        return make(SqlToken::Number, j - i);
    }

    SqlToken op(qsizetype i) const
    {
        qsizetype j = i;
        while (j < n && isOperatorChar(at(j), engine)) {
            // In "=-- x" the operator is just "=", and the comment becomes the next token. The
            // first character needs no test because next() has already ruled out a comment there.
            if (j > i && (startsAt(j, u'-', u'-') || startsAt(j, u'/', u'*')))
                break; // a comment starts inside the run
            ++j;
        }
        // PostgreSQL: a run ending in + or - loses that ending unless it holds one
        // of the characters that only operators of their own use.
        qsizetype len = j - i;
        if (pg && len > 1) {
            bool special = false;
            for (qsizetype k = i; k < j; ++k) {
                const char16_t d = at(k);
                special = special || d == u'~' || d == u'!' || d == u'@' || d == u'#' || d == u'^' || d == u'&'
                       || d == u'|' || d == u'`' || d == u'?' || d == u'%';
            }
            // Splits "=-1" into "=", "-" and 1, while "@-" stays whole because of its "@". One
            // character is kept in any case, so a run such as "+-" still yields an operator and
            // run() moves on.
            while (!special && len > 1 && (at(i + len - 1) == u'+' || at(i + len - 1) == u'-'))
                --len;
        }
        return make(SqlToken::Operator, len);
    }

    // Only a reference: the text must outlive the Lexer, as it does during the call in lexSql.
    const QString &s;
    const qsizetype n;
    const bool pg;
    const Engine engine;
    // Initialised from pg and therefore declared after it, since members are initialised in the
    // order of their declaration.
    const bool backslashQuotes;
};

} // namespace

// `mode` matters for PostgreSQL only; with SQLite a backslash is an ordinary character in either
// mode.
QList<SqlToken> lexSql(const QString &text, Engine engine, QuoteMode mode)
{
    return Lexer(text, engine, mode).run();
}

QString tokenText(const QString &text, const SqlToken &token)
{
    return text.mid(token.start, token.length);
}

QString quotedNameOf(const QString &text, const SqlToken &token)
{
    // Tokens of other kinds give their text unchanged. The length test keeps a one-character token
    // from passing -1 to mid(), which would mean the rest of the text.
    if (token.kind != SqlToken::QuotedName || token.length < 2)
        return tokenText(text, token);
    const QChar open = text.at(token.start);
    const QString inner = text.mid(token.start + 1, token.length - 2);
    // Brackets have no doubled form, so the inner text is already the name.
    if (open == QLatin1Char('['))
        return inner;
    const QString one(open);
    // The opening and closing quote are the same character here, so halving its pairs restores the
    // name: "a""b" gives a"b.
    return QString(inner).replace(one + one, one);
}

} // namespace zk::db
