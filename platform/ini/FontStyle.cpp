/*
 * Converts font styles to and from letters: other letters are ignored on reading, and writing uses
 * the fixed order B, I, U, S, so "ub" comes back as "BU".
 */
#include "platform/ini/FontStyle.h"

namespace zk::ini {

FontStyle parseFontStyle(QStringView text)
{
    FontStyle style;
    style.bold = text.contains(u'B', Qt::CaseInsensitive);
    style.italic = text.contains(u'I', Qt::CaseInsensitive);
    style.underline = text.contains(u'U', Qt::CaseInsensitive);
    style.strikeOut = text.contains(u'S', Qt::CaseInsensitive);
    return style;
}

QString formatFontStyle(const FontStyle &style)
{
    QString s;
    if (style.bold)
        s += u'B';
    if (style.italic)
        s += u'I';
    if (style.underline)
        s += u'U';
    if (style.strikeOut)
        s += u'S';
    return s;
}

} // namespace zk::ini
