#pragma once
#include "platform/db/Types.h"

#include <QString>
#include <QStringList>

namespace zk::db {

// Where a condition (WHERE line, filter or sort line) came from. It decides how
// strictly it is checked before it becomes part of a statement.
enum class ConditionOrigin {
    // Typed by the user in this session (search or SQL bar, search dialog), or
    // made by the program itself. May read other tables the login may read.
    Typed,
    // Anything the user did not type here: another user's shared search, a link
    // file, a DDE command, a loaded .sql file, a saved search or the restored last
    // run. Must be an expression over the table's own columns.
    Outside,
};

// The outcome of checking a condition that comes from outside the code.
struct ConditionCheck
{
    bool ok = true;
    QString reason;          // German, for the user; empty when ok
    qsizetype position = -1; // where the offending part starts

    explicit operator bool() const { return ok; }
};

// The guard every condition from outside the code passes before it becomes part of
// a statement: it must be one expression of one statement, lexed as the engine
// lexes it (see SqlLexer). Refused are a ";" or a comment ("--", "/*") outside
// literals and quoted names, a literal, quoted name or comment left open,
// parentheses that do not pair, control characters, dollar-quoted text, functions
// whose effects outlast the search (session advisory locks, sequences, large
// objects, notifications, session settings, other sessions, SQL run from text),
// and on PostgreSQL text that a session with standard_conforming_strings off would
// cut differently (a backslash before a quote).
//
// Without an engine the condition must pass the rules of both engines; use that
// form unless the engine is known.
[[nodiscard]] ConditionCheck checkCondition(const QString &condition);
[[nodiscard]] ConditionCheck checkCondition(const QString &condition, Engine engine);

// checkCondition, and for a condition of ConditionOrigin::Outside also: every name
// is a column of `table` (given in `columns`, compared without regard to case,
// qualified at most by the table's own name), every function is on a short list
// (case, trim, substring, length, date and arithmetic functions), and nothing else
// appears but literals, comparisons, LIKE/IN/BETWEEN/IS and CASE. Sub-selects,
// UNION and the like are refused with a text that names the part refused.
[[nodiscard]] ConditionCheck checkCondition(const QString &condition, Engine engine, ConditionOrigin origin,
                                            const QString &table, const QStringList &columns);

// True when `sql` is at most one statement: nothing but blanks and comments after
// the first ";", read both as the engine reads it now and (PostgreSQL) as a session
// with standard_conforming_strings off would. Connection refuses anything else
// before it runs.
[[nodiscard]] bool isSingleStatement(const QString &sql, Engine engine);

// The parts of `text` between its commas at parenthesis depth 0, as the engine
// lexes it (a sort line's items).
[[nodiscard]] QStringList splitTopLevel(const QString &text, Engine engine);

} // namespace zk::db
