#pragma once
#include "platform/db/Types.h"

#include <QList>
#include <QString>

namespace zk::db {

// One piece of SQL text as the engine's own scanner cuts it.
struct SqlToken
{
    enum Kind {
        Space,      // blanks, tabs, line ends
        Comment,    // "-- ..." up to the line end, "/* ... */"
        Word,       // a name or key word without quotes
        QuotedName, // "..." (SQLite also [...] and `...`)
        String,     // '...', E'...' (PostgreSQL), a continuation on the next line included
        DollarText, // $tag$ ... $tag$ (PostgreSQL)
        Number,
        Parameter,  // $1 (PostgreSQL); ?, ?1, :name, @name, $name (SQLite)
        Operator,   // =, <>, ::, || ...
        OpenParen,
        CloseParen,
        Comma,
        Dot,
        Semicolon,
        Other,      // a single character of no other kind ([, ], ...)
        Unclosed,   // a literal, quoted name, dollar text or block comment left open: runs to the end
        Control,    // a control character no engine accepts in a statement (NUL and the like)
    };

    Kind kind = Space;
    qsizetype start = 0;
    qsizetype length = 0;
    bool escapes = false; // String: backslash escapes the next character (E'...')

    qsizetype end() const { return start + length; }
    bool isBlank() const { return kind == Space || kind == Comment; }
};

// How PostgreSQL reads '...' literals. The server reads them as standard strings
// unless standard_conforming_strings is off; the checks lex a statement both ways,
// so text that a changed session would read differently is caught.
enum class QuoteMode {
    Standard,        // a backslash is an ordinary character
    BackslashEscape, // standard_conforming_strings off: a backslash escapes the next character
};

// Cuts `text` into tokens exactly where the engine's scanner does: PostgreSQL 15
// (E'...' with backslash escapes, continued over a line end in the same mode,
// dollar quotes, nested block comments, "--" comments ended by CR or LF) or SQLite
// ("--" ended by LF only, unnested block comments, [...] and `...` names). The
// tokens cover the text without gaps; an unclosed literal or comment becomes one
// Unclosed token to the end.
[[nodiscard]] QList<SqlToken> lexSql(const QString &text, Engine engine, QuoteMode mode = QuoteMode::Standard);

// The text of a token; for a QuotedName its name without the quotes.
[[nodiscard]] QString tokenText(const QString &text, const SqlToken &token);
[[nodiscard]] QString quotedNameOf(const QString &text, const SqlToken &token);

} // namespace zk::db
