/*
 * Copies the text piece by piece, putting a fixed-length mask in place of each whole-token match,
 * so the output does not show the secret's length.
 */
#include "platform/text/MaskSecret.h"

namespace zk::text {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

QString maskSecret(const QString &text, const QString &secret)
{
    if (secret.isEmpty())
        return text;
    QString result;
    qsizetype from = 0;
    qsizetype at = text.indexOf(secret);
    while (at >= 0) {
        const qsizetype end = at + secret.size();
        const bool whole = (at == 0 || !isWordChar(text.at(at - 1))) && (end == text.size() || !isWordChar(text.at(end)));
        if (whole) {
            result += QStringView(text).sliced(from, at - from);
            result += QStringLiteral("********");
            from = end;
            at = text.indexOf(secret, end);
        } else {
            // Steps by one, not past the match, because a whole token may overlap it: "a-a" in
            // "xa-a-a" fails at 1 but matches at 3.
            at = text.indexOf(secret, at + 1);
        }
    }
    result += QStringView(text).sliced(from);
    return result;
}

} // namespace zk::text
