/*
 * Small, stateless text helpers that return their result and leave their arguments unchanged.
 */
#include "platform/text/Strings.h"

QString StripDoubleQuotes(const QString &text)
{
    QString result = text;
    result.remove(QLatin1Char('"'));
    return result;
}

QString ReplaceAllText(const QString &text, const QString &search, const QString &replacement)
{
    // An empty search text would otherwise match between all characters.
    if (search.isEmpty())
        return text;
    // QString::replace continues after each inserted text, so nothing is scanned twice.
    QString result = text;
    return result.replace(search, replacement, Qt::CaseSensitive);
}

bool TextToBool(const QString &text)
{
    static const char *const trueWords[] = {"True", "t", "y", "yes", "1", "Ja", "Wahr"};
    for (const char *word : trueWords) {
        // The whole text must equal a word; blanks around it are not trimmed, so " yes" gives
        // false.
        if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
