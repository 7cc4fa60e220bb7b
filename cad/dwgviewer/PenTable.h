#pragma once
// The pen table of drawing prints and the print options, as kept per user in
// Printer.ini: for every colour index 1 to 255 the colour index to print with
// and the pen width in millimetres.

#include <QColor>
#include <QString>
#include <array>
#include <optional>

namespace zk::cad::viewer {

class PenTable
{
public:
    PenTable(); // colour = pen number, width "0,150", "Grenzen", 0 degrees, colour

    // Missing file or keys give the defaults.
    static PenTable load(const QString &printerIni);
    bool save(const QString &printerIni, QString *error = nullptr) const;

    int option = 0; // 0 "Grenzen", 1 "Fenster"
    int rotate = 0; // 0 for 0 degrees, 1 for 90 degrees
    bool monochrome = false;

    int color(int pen) const { return valid(pen) ? m_color[std::size_t(pen)] : pen; }
    void setColor(int pen, int colour);
    // The width as the table shows it ("0,150").
    QString widthText(int pen) const { return valid(pen) ? m_width[std::size_t(pen)] : QString(); }
    void setWidthText(int pen, const QString &text);
    // The width read as a number; "," and "." both count as the decimal
    // separator. nullopt when the text is no number.
    std::optional<double> width(int pen) const;

    static bool valid(int pen) { return pen >= 1 && pen <= 255; }

private:
    std::array<int, 256> m_color{};
    std::array<QString, 256> m_width;
};

// The swatch colour of a colour index: 1 to 9 the fixed table, from 10 the
// value of key c in section COLOR of Palette.rgb (red in the lowest byte);
// nullopt when that key is missing.
std::optional<QColor> paletteColor(int colorIndex, const QString &paletteFile);

} // namespace zk::cad::viewer
