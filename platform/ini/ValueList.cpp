/*
 * Splits one INI value into items and joins items into one value, quoting so that splitList gives
 * back what joinList was given, as long as the separator is a blank, comma or semicolon.
 */
#include "platform/ini/ValueList.h"

namespace zk::ini {

QStringList splitList(QStringView text)
{
    QStringList items;
    const qsizetype n = text.size();
    auto skipBlanks = [&](qsizetype &i) {
        while (i < n && text[i].unicode() >= 1 && text[i].unicode() <= 32)
            ++i;
    };
    qsizetype i = 0;
    skipBlanks(i);
    // A NUL outside quotes ends the list; inside quotes it is kept as text.
    while (i < n && text[i] != QChar(0)) {
        QString item;
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            const qsizetype start = i;
            // Stops at once on a separator, so the second ';' of "a;;b" gives the empty item; a
            // quote in mid-item is plain text.
            while (i < n && text[i].unicode() >= 33 && text[i] != u',' && text[i] != u';')
                ++i;
            item = text.sliced(start, i - start).toString();
        }
        items.append(item);
        skipBlanks(i);
        // Takes one separator only; after an empty item this is the step that moves i on.
        if (i < n && (text[i] == u',' || text[i] == u';')) {
            ++i;
            skipBlanks(i);
        }
    }
    return items;
}

QString joinList(const QStringList &items, QChar separator)
{
    QStringList parts;
    for (const QString &item : items) {
        // Unquoted, an empty last item would be lost: "a;" splits into one item.
        bool quote = item.isEmpty();
        for (QChar c : item) {
            if (c.unicode() < 33 || c == u',' || c == u';' || c == u'"') {
                quote = true;
                break;
            }
        }
        if (quote)
            parts.append(u'"' + QString(item).replace(u'"', QStringLiteral("\"\"")) + u'"');
        else
            parts.append(item);
    }
    return parts.join(separator);
}

} // namespace zk::ini
