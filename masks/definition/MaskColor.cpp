/*
 * Turns the colour text of mask files into 32-bit values, and those values into paintable colours
 * or back into text. Parsing looks in the name table first and then reads the text as an integer,
 * so both spellings end in the same kind of value. Painting separates the two special values and
 * the system colours, which go through a second table by index, from plain colours, whose bytes
 * are used directly. Both tables are constant and no function keeps state, so the calls may come
 * in any order.
 */
#include "masks/definition/MaskColor.h"

#include <array>

namespace zk::masks {

namespace {

// The values are unsigned so that constants with the high byte $FF fit; they are cast to qint32
// where they meet MaskColor.
struct NamedColor
{
    const char16_t *name;
    quint32 value;
};

// The colour constants of the user-interface library: the Windows system
// colours (high byte $FF, low byte the system colour index) and the standard
// colours ($00BBGGRR).
constexpr std::array<NamedColor, 54> kNamedColors = {{
    {u"clScrollBar", 0xFF000000u},
    {u"clBackground", 0xFF000001u},
    {u"clActiveCaption", 0xFF000002u},
    {u"clInactiveCaption", 0xFF000003u},
    {u"clMenu", 0xFF000004u},
    {u"clWindow", 0xFF000005u},
    {u"clWindowFrame", 0xFF000006u},
    {u"clMenuText", 0xFF000007u},
    {u"clWindowText", 0xFF000008u},
    {u"clCaptionText", 0xFF000009u},
    {u"clActiveBorder", 0xFF00000Au},
    {u"clInactiveBorder", 0xFF00000Bu},
    {u"clAppWorkSpace", 0xFF00000Cu},
    {u"clHighlight", 0xFF00000Du},
    {u"clHighlightText", 0xFF00000Eu},
    {u"clBtnFace", 0xFF00000Fu},
    {u"clBtnShadow", 0xFF000010u},
    {u"clGrayText", 0xFF000011u},
    {u"clBtnText", 0xFF000012u},
    {u"clInactiveCaptionText", 0xFF000013u},
    {u"clBtnHighlight", 0xFF000014u},
    {u"cl3DDkShadow", 0xFF000015u},
    {u"cl3DLight", 0xFF000016u},
    {u"clInfoText", 0xFF000017u},
    {u"clInfoBk", 0xFF000018u},
    {u"clHotLight", 0xFF00001Au},
    {u"clGradientActiveCaption", 0xFF00001Bu},
    {u"clGradientInactiveCaption", 0xFF00001Cu},
    {u"clMenuHighlight", 0xFF00001Du},
    {u"clMenuBar", 0xFF00001Eu},
    {u"clBlack", 0x000000u},
    {u"clMaroon", 0x000080u},
    {u"clGreen", 0x008000u},
    {u"clOlive", 0x008080u},
    {u"clNavy", 0x800000u},
    {u"clPurple", 0x800080u},
    {u"clTeal", 0x808000u},
    {u"clGray", 0x808080u},
    {u"clSilver", 0xC0C0C0u},
    {u"clRed", 0x0000FFu},
    {u"clLime", 0x00FF00u},
    {u"clYellow", 0x00FFFFu},
    {u"clBlue", 0xFF0000u},
    {u"clFuchsia", 0xFF00FFu},
    {u"clAqua", 0xFFFF00u},
    {u"clLtGray", 0xC0C0C0u},
    {u"clDkGray", 0x808080u},
    {u"clWhite", 0xFFFFFFu},
    {u"clMoneyGreen", 0xC0DCC0u},
    {u"clSkyBlue", 0xF0CAA6u},
    {u"clCream", 0xF0FBFFu},
    {u"clMedGray", 0xA4A0A0u},
    {u"clNone", 0x1FFFFFFFu},
    {u"clDefault", 0x20000000u},
}};

// The Windows 10 defaults of the system colours, by index ($RRGGBB).
constexpr std::array<quint32, 31> kSystemColors = {
    0xC8C8C8, // scroll bar
    0x000000, // background (desktop)
    0x99B4D1, // active caption
    0xBFCDDB, // inactive caption
    0xF0F0F0, // menu
    0xFFFFFF, // window
    0x646464, // window frame
    0x000000, // menu text
    0x000000, // window text
    0x000000, // caption text
    0xB4B4B4, // active border
    0xF4F7FC, // inactive border
    0xABABAB, // application workspace
    0x0078D7, // highlight
    0xFFFFFF, // highlight text
    0xF0F0F0, // button face
    0xA0A0A0, // button shadow
    0x6D6D6D, // grey text
    0x000000, // button text
    0x000000, // inactive caption text
    0xFFFFFF, // button highlight
    0x696969, // 3D dark shadow
    0xE3E3E3, // 3D light
    0x000000, // info text
    0xFFFFE1, // info background
    0xB5B5B5, // (unused index 25)
    0x0066CC, // hot light
    0xB9D1EA, // gradient active caption
    0xD7E4F2, // gradient inactive caption
    0x3399FF, // menu highlight
    0xF0F0F0, // menu bar
};

// Counts every code up to the space as blank, so tabs and other control characters around a number
// are dropped too.
bool isBlank(QChar c) { return c.unicode() <= u' '; }

} // namespace

// The sign comes before the hexadecimal prefix: "-$10" gives -16. Text with nothing left after
// sign and prefix, such as "" or "$", gives nullopt, as does a second sign.
std::optional<qint32> parseDelphiInteger(QStringView s)
{
    while (!s.isEmpty() && isBlank(s.front()))
        s = s.sliced(1);
    while (!s.isEmpty() && isBlank(s.back()))
        s.chop(1);
    bool negative = false;
    if (s.startsWith(u'-') || s.startsWith(u'+')) {
        negative = s.front() == u'-';
        s = s.sliced(1);
    }
    bool hex = false;
    if (s.startsWith(u'$')) {
        hex = true;
        // More than two characters are required, so a bare "0x" falls to the decimal branch and
        // fails there on the "x".
        s = s.sliced(1);
    } else if (s.size() > 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X')) {
        hex = true;
        s = s.sliced(2);
    }
    if (s.isEmpty())
        return std::nullopt;
    if (hex) {
        // Eight digits fill the 32 bits. A ninth is refused even when it is only a leading zero.
        if (s.size() > 8)
            return std::nullopt;
        quint32 v = 0;
        for (QChar c : s) {
            const int d = c.isDigit() ? c.unicode() - u'0'
                        : (c.unicode() >= u'a' && c.unicode() <= u'f') ? c.unicode() - u'a' + 10
                        : (c.unicode() >= u'A' && c.unicode() <= u'F') ? c.unicode() - u'A' + 10
                                                                         : -1;
            if (d < 0)
                return std::nullopt;
            v = v * 16 + quint32(d);
        }
        // Negation is done unsigned, where wrapping is well defined: "-$1" becomes 0xFFFFFFFF and
        // so -1, and "$FFFFFFFF" gives -1 as well.
        return qint32(negative ? 0u - v : v);
    }
    qint64 v = 0;
    for (QChar c : s) {
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return std::nullopt;
        v = v * 10 + (c.unicode() - u'0');
        // Checking after every digit keeps v far below the 64-bit limit however long the text is.
        // One more than the maximum passes here because "-2147483648" is valid; without the minus
        // sign the range check below rejects it.
        if (v > qint64(std::numeric_limits<qint32>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<qint32>::max() || v < std::numeric_limits<qint32>::min())
        return std::nullopt;
    return qint32(v);
}

// Names match in any case: "clwindow" gives 0xFF000005, held as -16777211. Empty text matches no
// name and is no integer, so it gives nullopt.
std::optional<MaskColor> MaskColor::parse(QStringView text)
{
    QStringView t = text.trimmed();
    for (const NamedColor &c : kNamedColors) {
        if (t.compare(QStringView(c.name), Qt::CaseInsensitive) == 0)
            return MaskColor(qint32(c.value));
    }
    if (const auto v = parseDelphiInteger(t))
        return MaskColor(*v);
    return std::nullopt;
}

MaskColor MaskColor::parseOr(QStringView text, QStringView defaultText)
{
    if (const auto c = parse(text))
        return *c;
    if (const auto c = parse(defaultText))
        return *c;
    return black();
}

QColor MaskColor::toQColor() const
{
    // This and the next test must come before the byte handling: the high bytes of the two
    // constants are not $FF, so clNone would otherwise paint white and clDefault black.
    if (isNone())
        return QColor(Qt::transparent);
    if (isDefault())
        return QColor();
    const quint32 v = quint32(m_value);
    if (isSystemColor()) {
        // An index past the table, 31 or more, gives black. The table holds red in the highest
        // byte, the reverse of the value itself: clHighlight has index 13, entry 0x0078D7, and
        // becomes red 0, green 120, blue 215.
        const quint32 index = v & 0xFFu;
        const quint32 rgb = index < kSystemColors.size() ? kSystemColors[index] : 0x000000u;
        return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
    }
    // Other high bytes (palette-relative colours) draw as their RGB part.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

QString MaskColor::toString() const
{
    // The first entry with the value wins, so 0x808080 gives "clGray" and not "clDkGray". parse()
    // reads the result back to the same value, which the header font of the Browser section relies
    // on.
    for (const NamedColor &c : kNamedColors) {
        if (qint32(c.value) == m_value)
            return QString::fromUtf16(c.name);
    }
    // The unsigned cast makes negative values print as eight digits instead of a minus sign: -5
    // gives "$FFFFFFFB".
    return QStringLiteral("$%1").arg(quint32(m_value), 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace zk::masks
