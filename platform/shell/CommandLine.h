#pragma once
#include <QString>
#include <QStringList>

namespace zk::shell {

// Splits a command line the way Windows programs split theirs (CommandLineToArgvW):
// blanks and tabs separate arguments outside double quotes; a double quote starts or
// ends a quoted part, whose blanks are kept; 2n backslashes before a double quote
// give n backslashes and the quote acts as a quote, 2n+1 give n backslashes and a
// literal quote; other backslashes are literal; "" inside a quoted part is a literal
// quote. The first element is the program, which follows the simpler rule for
// program names: quotes only delimit it, backslashes are always literal.
// Command lines from the settings are split first; placeholders and field values
// are then put into each argument, so a value never becomes several arguments.
QStringList splitCommandLine(const QString &commandLine);

// The same rules without the program part: every element is an argument.
QStringList splitArguments(const QString &arguments);

} // namespace zk::shell
