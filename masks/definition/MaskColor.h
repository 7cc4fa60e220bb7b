#pragma once
// Colours as mask definition files write them: the name of a Windows system
// or standard colour ("clWindow", "clBlack", "clBtnFace", ...) or an integer
// (decimal, "$" or "0x" hexadecimal) whose low three bytes are red, green and
// blue, red in the lowest byte. A value whose high byte is $FF names a system
// colour by its index in the low byte, as the Windows colour constants do.

#include <QColor>
#include <QString>
#include <QStringView>

#include <optional>

namespace zk::masks {

class MaskColor
{
public:
    constexpr MaskColor() = default;
    constexpr explicit MaskColor(qint32 value) : m_value(value) {}

    // The colour of a name or number; nullopt for text that is neither.
    static std::optional<MaskColor> parse(QStringView text);
    // The colour of `text`, or of `defaultText` when `text` is no colour (and
    // black when that is none either).
    static MaskColor parseOr(QStringView text, QStringView defaultText);

    qint32 value() const { return m_value; }
    bool isSystemColor() const { return (quint32(m_value) & 0xFF000000u) == 0xFF000000u; }
    bool isNone() const { return m_value == kNone; }       // clNone: nothing is drawn
    bool isDefault() const { return m_value == kDefault; } // clDefault: the control's own colour

    // The colour to paint with. System colours give the Windows default of the
    // colour; clNone is transparent; clDefault gives an invalid QColor, which
    // callers read as "leave the control's own colour".
    QColor toQColor() const;

    // The name of the colour constant when it has one, else "$00BBGGRR".
    QString toString() const;

    friend bool operator==(const MaskColor &, const MaskColor &) = default;

    static constexpr qint32 kNone = 0x1FFFFFFF;
    static constexpr qint32 kDefault = 0x20000000;
    static MaskColor window() { return MaskColor(qint32(0xFF000005u)); } // clWindow
    static MaskColor black() { return MaskColor(0); }

private:
    qint32 m_value = 0;
};

// Reads "[-+]digits", "[-+]$hex" or "[-+]0xhex" with blanks around it, as the
// Windows string-to-integer conversion does; hexadecimal wraps to 32 bits.
std::optional<qint32> parseDelphiInteger(QStringView text);

} // namespace zk::masks
