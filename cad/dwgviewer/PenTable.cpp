/*
 * Holds a pen table in memory and moves it to and from an INI file: load starts from the
 * constructor's defaults and takes over what the file holds, save writes the same sections back.
 * Widths stay text so that the table can show them as typed; they become numbers in width(), which
 * save also uses to bring them into one format. The setters ignore pen numbers outside 1 to 255.
 * paletteColor stands apart from the table and turns a colour index into a screen colour.
 */
#include "PenTable.h"

#include <platform/drawing/Aci.h>
#include <platform/ini/IniFile.h>
#include <platform/text/German.h>

namespace zk::cad::viewer {

PenTable::PenTable()
{
    // The arrays have 256 places so that a pen number is its own index; place 0 is filled but the
    // accessors do not reach it.
    for (int i = 0; i < 256; ++i) {
        m_color[std::size_t(i)] = i;
        m_width[std::size_t(i)] = QStringLiteral("0,150");
    }
}

void PenTable::setColor(int pen, int colour)
{
    if (valid(pen))
        m_color[std::size_t(pen)] = colour;
}

void PenTable::setWidthText(int pen, const QString &text)
{
    if (valid(pen))
        m_width[std::size_t(pen)] = text;
}

std::optional<double> PenTable::width(int pen) const
{
    if (!valid(pen))
        return std::nullopt;
    // Files from machines with either decimal separator are read alike.
    const std::optional<double> v = text::parseDecimal(m_width[std::size_t(pen)]);
    if (!v || *v < 0)
        return std::nullopt;
    return v;
}

PenTable PenTable::load(const QString &printerIni)
{
    PenTable t;
    const ini::IniFile f(printerIni, ini::Encoding::Windows1252);
    // A value other than 1 counts as 0, so a stored 5 gives option 0.
    t.option = f.readInteger(QStringLiteral("OPTION"), QStringLiteral("OP"), 0) == 1 ? 1 : 0;
    t.rotate = f.readInteger(QStringLiteral("OPTION"), QStringLiteral("RO"), 0) == 1 ? 1 : 0;
    t.monochrome = f.readInteger(QStringLiteral("OPTION"), QStringLiteral("BW"), 0) == 1;
    for (int pen = 1; pen <= 255; ++pen) {
        const QString key = QString::number(pen);
        // A missing key leaves the pen printing in its own colour index.
        t.m_color[std::size_t(pen)] = f.readInteger(QStringLiteral("COLOR"), key, pen);
        t.m_width[std::size_t(pen)] = f.readString(QStringLiteral("PEN"), key, QStringLiteral("0,150"));
    }
    return t;
}

bool PenTable::save(const QString &printerIni, QString *error) const
{
    ini::IniFile f(printerIni, ini::Encoding::Windows1252);
    f.writeInteger(QStringLiteral("OPTION"), QStringLiteral("OP"), option);
    f.writeInteger(QStringLiteral("OPTION"), QStringLiteral("RO"), rotate);
    f.writeInteger(QStringLiteral("OPTION"), QStringLiteral("BW"), monochrome ? 1 : 0);
    for (int pen = 1; pen <= 255; ++pen) {
        const QString key = QString::number(pen);
        f.writeInteger(QStringLiteral("COLOR"), key, m_color[std::size_t(pen)]);
        // Widths go out in the German number format ("0,150"), whatever was typed.
        const std::optional<double> w = width(pen);
        // A typed 0,25 is saved as 0,250; text that width() rejects is written unchanged.
        f.writeString(QStringLiteral("PEN"), key, w ? text::formatFixed(*w, 3) : m_width[std::size_t(pen)]);
    }
    if (!f.save()) {
        if (error)
            *error = QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(printerIni, f.errorString());
        return false;
    }
    return true;
}

std::optional<QColor> paletteColor(int colorIndex, const QString &paletteFile)
{
    if (colorIndex >= 1 && colorIndex <= 9)
        return drawing::aciColor(colorIndex);
    if (colorIndex < 10 || colorIndex > 255)
        return std::nullopt;
    const ini::IniFile f(paletteFile, ini::Encoding::Windows1252);
    const QString key = QString::number(colorIndex);
    // A stored 0 means black, so the key is tested first to tell black from a missing entry.
    if (!f.valueExists(QStringLiteral("COLOR"), key))
        return std::nullopt;
    const int v = f.readInteger(QStringLiteral("COLOR"), key, 0);
    // For example 33023 is 0x0080FF and gives red 255, green 128, blue 0.
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

} // namespace zk::cad::viewer
