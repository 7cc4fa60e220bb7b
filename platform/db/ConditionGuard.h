#pragma once
#include "platform/db/Types.h"

#include <QString>

namespace zk::db {

// The outcome of checking a condition that comes from outside the code.
struct ConditionCheck
{
    bool ok = true;
    QString reason;          // German, for the user; empty when ok
    qsizetype position = -1; // where the offending part starts

    explicit operator bool() const { return ok; }
};

// The guard every condition from outside the code passes before it becomes part of
// a statement (typed in the search or SQL bar, a link file, a saved search, another
// user's shared search): it must be one expression of one statement. Refused are a
// ";" or a comment ("--", "/*") outside string literals ('...', '' inside) and quoted
// names ("..."), a literal or quoted name left open, a NUL character, and on
// PostgreSQL dollar-quoted text ($$...$$), whose end this check cannot see the same
// way the server does. PostgreSQL would otherwise run a second statement even from
// a prepared query (the Qt driver sends PREPARE ... AS <text>).
//
// Without an engine the condition must pass the rules of both engines (SQLite also
// quotes names with [...] and `...`; PostgreSQL has E'...' literals with backslash
// escapes); use that form unless the engine is known.
[[nodiscard]] ConditionCheck checkCondition(const QString &condition);
[[nodiscard]] ConditionCheck checkCondition(const QString &condition, Engine engine);

// True when `sql` is at most one statement: no ";" outside literals, names and
// comments except at the end. Connection refuses anything else before it runs.
[[nodiscard]] bool isSingleStatement(const QString &sql, Engine engine);

} // namespace zk::db
