/*
 * Turns the attribute strings of a report node into Qt colours, fonts, frames and text. The
 * functions carry nothing from one call to the next, so they can be called in any order. Font
 * styles and frame sides may be written as a bit number or as a list of names; the number is tried
 * first, and the names are searched when it does not parse. frameOf gets its colour through
 * colorOf, and memoText finds its attribute through memoTextAttribute.
 */
#include "platform/report/NodeStyle.h"

#include <platform/report/Definition.h>

#include <QHash>

#include <cmath>

namespace zk::report::detail {

QColor colorOf(const QString &value, const QColor &fallback)
{
    if (value.isEmpty())
        return fallback;
    static const QHash<QString, QColor> named = {
        {QStringLiteral("clblack"), Qt::black}, {QStringLiteral("clwhite"), Qt::white},
        {QStringLiteral("clred"), Qt::red},     {QStringLiteral("clgreen"), QColor(0, 128, 0)},
        {QStringLiteral("clblue"), Qt::blue},   {QStringLiteral("clgray"), QColor(128, 128, 128)},
        {QStringLiteral("clsilver"), QColor(192, 192, 192)}, {QStringLiteral("clyellow"), Qt::yellow},
        {QStringLiteral("clnavy"), QColor(0, 0, 128)},       {QStringLiteral("clmaroon"), QColor(128, 0, 0)},
        {QStringLiteral("clnone"), QColor()},
    };
    const QString lower = value.toLower();
    // The key is tested first because clnone is stored as an invalid colour, which value() would
    // also return for an unknown name.
    if (named.contains(lower))
        return named.value(lower);
    bool ok = false;
    const qlonglong n = value.toLongLong(&ok);
    if (!ok)
        return fallback;
    // This must precede the range test below, which would take the number for a system colour and
    // return the fallback.
    if (n == 0x1FFFFFFF)
        return QColor(); // clNone
    // Numbers outside 24 bits count as system colours and are told apart by their low byte:
    // -16777211 ends in 05 and gives white.
    if (n < 0 || n > 0xFFFFFF) {
        const int sys = int(n & 0xFF);
        if (sys == 5 || sys == 15) // clWindow, clBtnFace
            return Qt::white;
        return fallback;
    }
    // Red sits in the low byte, so 255 is pure red and 16711680 pure blue.
    return QColor(int(n & 0xFF), int((n >> 8) & 0xFF), int((n >> 16) & 0xFF));
}

// Font.Height wins over Font.Size when both are present. Its sign is dropped, so -13 means 13
// pixels, which become 9.75 points.
QFont fontOf(const Node &n)
{
    QFont f(n.attr(QStringLiteral("Font.Name"), QStringLiteral("Arial")));
    double px = 13;
    if (n.hasAttr(QStringLiteral("Font.Height")))
        px = std::fabs(n.number(QStringLiteral("Font.Height"), -13));
    else if (n.hasAttr(QStringLiteral("Font.Size")))
        px = n.number(QStringLiteral("Font.Size"), 10) * 96.0 / 72.0;
    f.setPointSizeF(std::max(1.0, px * 72.0 / 96.0));
    const QString style = n.attr(QStringLiteral("Font.Style"));
    bool ok = false;
    int bits = style.toInt(&ok);
    if (!ok) {
        bits = (style.contains(QLatin1String("fsBold")) ? 1 : 0) | (style.contains(QLatin1String("fsItalic")) ? 2 : 0)
            | (style.contains(QLatin1String("fsUnderline")) ? 4 : 0)
            | (style.contains(QLatin1String("fsStrikeOut")) ? 8 : 0);
    }
    f.setBold(bits & 1);
    f.setItalic(bits & 2);
    f.setUnderline(bits & 4);
    f.setStrikeOut(bits & 8);
    return f;
}

Frame frameOf(const Node &n)
{
    Frame fr;
    const QString typ = n.attr(QStringLiteral("Frame.Typ"));
    bool ok = false;
    fr.sides = typ.toInt(&ok);
    if (!ok) {
        // The names build the same bits as the number: "ftLeft,ftTop" gives 1 | 4 = 5.
        fr.sides = (typ.contains(QLatin1String("ftLeft")) ? Frame::Left : 0)
            | (typ.contains(QLatin1String("ftRight")) ? Frame::Right : 0)
            | (typ.contains(QLatin1String("ftTop")) ? Frame::Top : 0)
            | (typ.contains(QLatin1String("ftBottom")) ? Frame::Bottom : 0);
    }
    fr.width = n.number(QStringLiteral("Frame.Width"), 1);
    fr.color = colorOf(n.attr(QStringLiteral("Frame.Color")), Qt::black);
    const QString style = n.attr(QStringLiteral("Frame.Style"));
    if (style == QLatin1String("fsDash"))
        fr.style = Qt::DashLine;
    else if (style == QLatin1String("fsDot"))
        fr.style = Qt::DotLine;
    else if (style == QLatin1String("fsDashDot"))
        fr.style = Qt::DashDotLine;
    else if (style == QLatin1String("fsDashDotDot"))
        fr.style = Qt::DashDotDotLine;
    return fr;
}

QString memoTextAttribute(const Node &n)
{
    // The first attribute present wins, even when its text is empty.
    for (const char *key : {"Text", "Memo.UTF8W", "Memo.UTF8", "Memo.Text"}) {
        const QString k = QString::fromLatin1(key);
        if (n.hasAttr(k))
            return k;
    }
    return QStringLiteral("Text");
}

QString memoText(const Node &n) { return lineBreaksToText(n.attr(memoTextAttribute(n))); }

QString dataSetNameOf(const Node &n)
{
    QString s = n.attr(QStringLiteral("DataSetName"));
    // Unlike the memo attributes, an empty DataSetName counts as missing.
    if (s.isEmpty())
        s = n.attr(QStringLiteral("DataSet"));
    return s;
}

} // namespace zk::report::detail
