/*
 * These string helpers share no state and return new strings, a list or a flag, leaving their
 * input unchanged. They walk the text one UTF-16 unit at a time, forwards except for the extension
 * cut, which searches from the end. Malformed input raises no error: an unclosed quote or a lone
 * "&" still gives a result.
 */
#include "masks/definition/MaskText.h"

namespace zk::masks {

QString withoutExtension(const QString &fileName)
{
    // Stopping at a path separator protects dots in folder names: "a.b/Teile" stays whole, while
    // "a.b/Teile.db" gives "a.b/Teile". A name such as ".db" becomes empty.
    for (qsizetype i = fileName.size() - 1; i >= 0; --i) {
        const QChar c = fileName.at(i);
        if (c == u'.')
            return fileName.left(i);
        if (c == u'\\' || c == u'/' || c == u':')
            break;
    }
    return fileName;
}

QStringList splitRadioItems(QStringView text)
{
    constexpr char16_t kDelimiter = 0x00FE; // þ
    constexpr char16_t kQuote = 0x00FF;     // ÿ
    const auto isSpace = [](QChar c) { return c.unicode() >= 1 && c.unicode() <= u' '; };
    QStringList items;
    qsizetype p = 0;
    const qsizetype n = text.size();
    // A NUL ends the text, as it ends the C string the library works on.
    const auto at = [&](qsizetype i) -> char16_t { return i < n ? text[i].unicode() : 0; };
    while (p < n && isSpace(text[p]))
        ++p;
    // Each pass takes one entry and then at most one separator. "AþþB" gives "A", an empty entry
    // and "B", because the second þ meets the unquoted branch with nothing before it.
    while (at(p) != 0) {
        QString item;
        if (at(p) == kQuote) {
            ++p;
            while (at(p) != 0) {
                if (at(p) == kQuote) {
                    if (at(p + 1) == kQuote) {
                        item += QChar(kQuote);
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p];
                ++p;
            }
        } else {
            const qsizetype start = p;
            while (at(p) > u' ' && at(p) != kDelimiter)
                ++p;
            item = text.sliced(start, p - start).toString();
        }
        items << item;
        while (at(p) != 0 && isSpace(text[p]))
            ++p;
        if (at(p) == kDelimiter) {
            // The look-ahead must see the end directly after þ: "Aþ" adds an empty entry, but "Aþ
            // " does not.
            if (at(p + 1) == 0)
                items << QString();
            do {
                ++p;
            } while (at(p) != 0 && isSpace(text[p]));
        }
    }
    return items;
}

bool isValidComponentName(QStringView name)
{
    if (name.isEmpty())
        return true;
    const auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; };
    if (!letter(name.front().unicode()))
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (!letter(u) && !(u >= u'0' && u <= u'9'))
            return false;
    }
    return true;
}

} // namespace zk::masks

namespace zk::masks {

QString withoutAccelerators(const QString &caption)
{
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == u'&') {
            // Skipping the second "&" keeps pairs from overlapping: "R&&D" gives "R&D" and "&&&X"
            // gives "&X".
            if (i + 1 < caption.size() && caption.at(i + 1) == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += caption.at(i);
    }
    return out;
}

} // namespace zk::masks
