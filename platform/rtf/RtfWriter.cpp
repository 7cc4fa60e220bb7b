/*
 * Turns a QTextDocument into RTF text, walking its blocks and their fragments twice. The first
 * walk gathers fonts and colours so that the header tables can be written before any text; the
 * second writes paragraph settings, list markers and fragments that refer to those tables by
 * index. Both walks share the same two lists and must apply the same tests, since an entry first
 * met in the second walk would come too late for its table. Text and font names go through one
 * escaping routine, so the result holds ASCII characters alone.
 */
#include "platform/rtf/Rtf.h"

#include "platform/text/Encoding.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>

namespace zk::rtf {

namespace {

QString familyOf(const QTextCharFormat &f, const QTextDocument &doc)
{
    // The first family in the list wins; a missing list or an empty first name falls back to the
    // document's default font.
    if (f.hasProperty(QTextFormat::FontFamilies)) {
        const QStringList families = f.property(QTextFormat::FontFamilies).toStringList();
        if (!families.isEmpty() && !families.first().isEmpty())
            return families.first();
    }
    return doc.defaultFont().family();
}

double pointSizeOf(const QTextCharFormat &f, const QTextDocument &doc)
{
    if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0)
        return f.fontPointSize();
    // pointSizeF() is -1 for a font sized in pixels, so 12 points stands in then.
    const double size = doc.defaultFont().pointSizeF();
    return size > 0 ? size : 12.0;
}

// A text as RTF: ASCII as it is, Windows-1252 characters as "\'xx", all
// others as "\uN?" (N the signed 16-bit code unit).
QString escapeText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += u'\\';
            out += c;
        } else if (u == u'\t') {
            // The trailing space ends the control word and is swallowed by the reader; without it,
            // following letters would join the word.
            out += QLatin1String("\\tab ");
        } else if (u == QChar::LineSeparator || u == u'\n' || u == u'\r') {
            out += QLatin1String("\\line ");
        } else if (u == 0x00A0) {
            out += QLatin1String("\\~");
        } else if (u < 0x20) {
            continue;
        } else if (u < 0x80) {
            // Backslash, braces and control characters were handled above, so what arrives here
            // has no meaning in RTF syntax.
            out += c;
        } else if (zk::text::fitsWindows1252(QStringView(&c, 1)) && !(u >= 0x80 && u <= 0x9F)) {
            const QByteArray b = zk::text::encodeWindows1252(QStringView(&c, 1));
            out += QStringLiteral("\\'%1").arg(uchar(b.at(0)), 2, 16, QLatin1Char('0'));
        } else {
            out += QStringLiteral("\\u%1?").arg(qint16(u));
        }
    }
    return out;
}

QString escapeFontName(const QString &name)
{
    QString s = escapeText(name);
    // A semicolon ends a font table entry, so one inside a name would cut it short.
    s.remove(u';');
    return s;
}

// RTF measures in twips, 1440 to the inch, so the factor 15 assumes 96 pixels per inch: 20 pixels
// give 300.
int twips(double pixels) { return qRound(pixels * 15.0); }

} // namespace

QString writeRtf(const QTextDocument &doc)
{
    // Collect fonts and colours first; both tables precede the text.
    QStringList fonts;
    QList<QColor> colors;
    const auto fontIndex = [&](const QString &family) {
        qsizetype i = fonts.indexOf(family);
        if (i < 0) {
            fonts << family;
            i = fonts.size() - 1;
        }
        return int(i);
    };
    // Returns a 1-based index, as entry 0 of the table is the empty automatic colour. Comparing
    // rgb() ignores alpha, so colours that differ only in transparency share an entry.
    const auto colorIndex = [&](const QColor &c) {
        const QColor rgb = c.toRgb();
        for (int i = 0; i < colors.size(); ++i) {
            if (colors.at(i).rgb() == rgb.rgb())
                return i + 1;
        }
        colors << rgb;
        return int(colors.size());
    };
    // Registered first so that the default font gets index 0, which "\deff0" and the number
    // markers' "\f0" rely on.
    fontIndex(doc.defaultFont().family());
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            fontIndex(familyOf(f, doc));
            if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
                colorIndex(f.foreground().color());
            if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
                colorIndex(f.background().color());
        }
    }
    // The symbol font takes the index just past the collected fonts, so the font list must not
    // grow after this point.
    const int symbolFont = int(fonts.size());

    QString out;
    out += QLatin1String("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031\r\n{\\fonttbl");
    for (int i = 0; i < fonts.size(); ++i)
        out += QStringLiteral("{\\f%1\\fnil\\fcharset0 %2;}").arg(i).arg(escapeFontName(fonts.at(i)));
    out += QStringLiteral("{\\f%1\\fnil\\fcharset2 Symbol;}}\r\n").arg(symbolFont);
    out += QLatin1String("{\\colortbl ;");
    for (const QColor &c : std::as_const(colors))
        out += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.red()).arg(c.green()).arg(c.blue());
    out += QLatin1String("}\r\n\\viewkind4\\uc1\r\n");

    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat bf = b.blockFormat();
        // Resets the paragraph settings, so zero margins and left alignment need no output below.
        out += QLatin1String("\\pard");
        if (QTextList *list = b.textList()) {
            const QTextListFormat lf = list->format();
            const int level = qMax(1, lf.indent());
            // itemNumber() counts from 0, while the markers count from 1.
            const int index = list->itemNumber(b) + 1;
            switch (lf.style()) {
            case QTextListFormat::ListDisc:
            case QTextListFormat::ListCircle:
            case QTextListFormat::ListSquare:
                // "\pntext" holds a ready-made bullet for readers that don't know "\pn"; the one
                // argument fills both "%1" places.
                out += QStringLiteral("{\\pntext\\f%1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf%1\\pnindent0{\\pntxtb\\'B7}}")
                           .arg(symbolFont);
                break;
            default: {
                QString kind = QStringLiteral("\\pndec");
                QString shown = QString::number(index);
                if (lf.style() == QTextListFormat::ListLowerAlpha) {
                    kind = QStringLiteral("\\pnlcltr");
                    // Item 3 gives (3 - 1) % 26 = 2, hence "c".
                    shown = QString(QChar(u'a' + (index - 1) % 26));
                } else if (lf.style() == QTextListFormat::ListUpperAlpha) {
                    kind = QStringLiteral("\\pnucltr");
                    shown = QString(QChar(u'A' + (index - 1) % 26));
                } else if (lf.style() == QTextListFormat::ListLowerRoman) {
                    kind = QStringLiteral("\\pnlcrm");
                } else if (lf.style() == QTextListFormat::ListUpperRoman) {
                    kind = QStringLiteral("\\pnucrm");
                }
                out += QStringLiteral("{\\pntext\\f0 %1.\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart1%2{\\pntxta.}}")
                           .arg(shown, kind);
                break;
            }
            }
            if (level > 1)
                out += QStringLiteral("{\\*\\pn\\pnlvl%1}").arg(level);
            // The negative first-line indent hangs the marker left of the text; level 2 gives
            // "\li1440".
            out += QStringLiteral("\\fi-360\\li%1").arg(720 * level);
        } else {
            if (bf.leftMargin() != 0)
                out += QStringLiteral("\\li%1").arg(twips(bf.leftMargin()));
            if (bf.textIndent() != 0)
                out += QStringLiteral("\\fi%1").arg(twips(bf.textIndent()));
        }
        if (bf.rightMargin() != 0)
            out += QStringLiteral("\\ri%1").arg(twips(bf.rightMargin()));
        if (bf.topMargin() != 0)
            out += QStringLiteral("\\sb%1").arg(twips(bf.topMargin()));
        if (bf.bottomMargin() != 0)
            out += QStringLiteral("\\sa%1").arg(twips(bf.bottomMargin()));
        const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignHCenter)
            out += QLatin1String("\\qc");
        else if (a & Qt::AlignJustify)
            out += QLatin1String("\\qj");
        else if (a & (Qt::AlignRight | Qt::AlignTrailing))
            out += QLatin1String("\\qr");
        out += u' ';

        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            // "\fs" counts half points, so 10.5 points become 21.
            QString props = QStringLiteral("\\f%1\\fs%2")
                                .arg(fontIndex(familyOf(f, doc)))
                                .arg(qRound(pointSizeOf(f, doc) * 2));
            // RTF's bold is on or off, so weights from DemiBold upwards all become "\b".
            if (f.fontWeight() >= QFont::DemiBold)
                props += QLatin1String("\\b");
            if (f.fontItalic())
                props += QLatin1String("\\i");
            if (f.fontUnderline())
                props += QLatin1String("\\ul");
            if (f.fontStrikeOut())
                props += QLatin1String("\\strike");
            if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
                props += QStringLiteral("\\cf%1").arg(colorIndex(f.foreground().color()));
            if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
                props += QStringLiteral("\\highlight%1").arg(colorIndex(f.background().color()));
            // The group confines the character settings to this fragment, so nothing has to be
            // switched off afterwards.
            out += u'{';
            out += props;
            // Ends the last control word, so that the fragment's own text cannot be read as part
            // of it.
            out += u' ';
            out += escapeText(frag.text());
            out += u'}';
        }
        out += QLatin1String("\\par\r\n");
    }
    out += QLatin1String("}\r\n");
    return out;
}

} // namespace zk::rtf
