/*
 * Cuts a command line into arguments in one pass from left to right. splitCommandLine() reads the
 * program name first with its simpler quote handling, then passes the position it reached to
 * splitArgs(), which applies the backslash and quote rules. splitArguments() starts that same
 * function at position 0.
 */
#include "platform/shell/CommandLine.h"

namespace zk::shell {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

qsizetype skipBlanks(const QString &s, qsizetype i)
{
    while (i < s.size() && isBlank(s.at(i)))
        ++i;
    return i;
}

QStringList splitArgs(const QString &s, qsizetype i)
{
    QStringList args;
    i = skipBlanks(s, i);
    while (i < s.size()) {
        QString arg;
        bool quoted = false;
        while (i < s.size()) {
            const QChar c = s.at(i);
            if (c == QLatin1Char('\\')) {
                qsizetype n = 0;
                while (i < s.size() && s.at(i) == QLatin1Char('\\')) {
                    ++n;
                    ++i;
                }
                // Three backslashes and a quote give one backslash and a literal quote; two give
                // one backslash, and the quote then opens or closes a quoted part.
                if (i < s.size() && s.at(i) == QLatin1Char('"')) {
                    arg += QString(n / 2, QLatin1Char('\\'));
                    if (n % 2 == 1) {
                        arg += QLatin1Char('"');
                        ++i;
                    }
                    // An even run leaves the quote to be read as a quote below.
                } else {
                    arg += QString(n, QLatin1Char('\\'));
                }
                continue;
            }
            if (c == QLatin1Char('"')) {
                // The text "a""b" yields a"b, and the quoted part stays open after the pair.
                if (quoted && i + 1 < s.size() && s.at(i + 1) == QLatin1Char('"')) {
                    arg += QLatin1Char('"');
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            if (!quoted && isBlank(c))
                break;
            arg += c;
            ++i;
        }
        // Appended even when empty, so "" on its own is an argument. A quote left open runs to the
        // end of the text.
        args.append(arg);
        i = skipBlanks(s, i);
    }
    return args;
}

} // namespace

QStringList splitArguments(const QString &arguments)
{
    return splitArgs(arguments, 0);
}

QStringList splitCommandLine(const QString &commandLine)
{
    const QString &s = commandLine;
    qsizetype i = skipBlanks(s, 0);
    // Blank input gives an empty list, not a list with an empty program name.
    if (i >= s.size())
        return {};
    QString program;
    bool quoted = false;
    while (i < s.size()) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            ++i;
            continue;
        }
        if (!quoted && isBlank(c))
            break;
        program += c;
        ++i;
    }
    QStringList result{program};
    result += splitArgs(s, i);
    return result;
}

} // namespace zk::shell
