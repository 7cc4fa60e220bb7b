/*
 * Fills a combo box with named colours and keeps the current one as a Windows colour number. User
 * choices and calls from outside both end in setColorValue, which stores the value, rebuilds the
 * whole list around it and reports it if it differs. The colour entries carry their number as item
 * data, which onActivated reads back.
 */
#include "core/widgets/ColorBox.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

namespace {

struct NamedColor
{
    const char *name;
    QRgb rgb;
};

// The 16 basic colours and, after them, the 20 further colours, each list in
// its own order and with its own names: "Lila" and "Geld" name the colours the
// basic list calls "Purpur" and "Gelb".
const NamedColor kColors[] = {
    {"Schwarz", 0x000000},    {"Silber", 0xC0C0C0},     {"Grau", 0x808080},    {"Weiß", 0xFFFFFF},
    {"Braun", 0x800000},      {"Rot", 0xFF0000},        {"Purpur", 0x800080},  {"Magenta", 0xFF00FF},
    {"Grün", 0x008000},       {"Limone", 0x00FF00},     {"Olivgrün", 0x808000}, {"Gelb", 0xFFFF00},
    {"Dunkelblau", 0x000080}, {"Blau", 0x0000FF},       {"Mint", 0x008080},    {"Hellblau", 0x00FFFF},
    // the further colours
    {"Schwarz", 0x000000},    {"Braun", 0x800000},      {"Grün", 0x008000},    {"Olivgrün", 0x808000},
    {"Dunkelblau", 0x000080}, {"Lila", 0x800080},       {"Mint", 0x008080},    {"Grau", 0x808080},
    {"Silber", 0xC0C0C0},     {"Rot", 0xFF0000},        {"Limone", 0x00FF00},  {"Geld", 0xFFFF00},
    {"Blau", 0x0000FF},       {"Magenta", 0xFF00FF},    {"Hellblau", 0x00FFFF}, {"Weiß", 0xFFFFFF},
    {"Geldgrün", 0xC0DCC0},   {"Himmelblau", 0xA6CAF0}, {"Cream", 0xFFFBF0},   {"MedGrau", 0xA0A0A4},
};

QIcon swatch(const QColor &c)
{
    QPixmap pm(16, 12);
    pm.fill(c);
    QPainter p(&pm);
    p.setPen(Qt::black);
    // The outline reaches one pixel past the given width and height, so 15 and 11 cover the full
    // 16 x 12 pixels.
    p.drawRect(0, 0, 15, 11);
    return QIcon(pm);
}

const int kCustomRole = Qt::UserRole + 1;

} // namespace

ColorBox::ColorBox(QWidget *parent)
    : QComboBox(parent)
{
    connect(this, &QComboBox::activated, this, &ColorBox::onActivated);
    rebuild();
}

// Red is in the lowest byte: 0xF0CAA6 gives red A6, green CA and blue F0. The top byte is dropped.
QColor ColorBox::fromWindows(int value)
{
    const quint32 v = quint32(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

int ColorBox::toWindows(const QColor &c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

QColor ColorBox::color() const
{
    return fromWindows(m_value);
}

void ColorBox::setColorValue(int windowsColor)
{
    const bool changed = windowsColor != m_value;
    m_value = windowsColor;
    rebuild();
    if (changed)
        emit colorChanged(m_value);
}

void ColorBox::rebuild()
{
    m_filling = true;
    clear();
    const QColor current = color();
    // Black is in the list at entries 0 and 16. The first match is taken, and entry 16 replaces it
    // only if m_chosenIndex is 16.
    int selected = -1;
    for (const NamedColor &nc : kColors) {
        const QColor c = QColor::fromRgb(nc.rgb);
        addItem(swatch(c), QString::fromUtf8(nc.name), toWindows(c));
        // A colour listed twice shows the entry the user chose.
        if (toWindows(c) == m_value && (selected < 0 || count() - 1 == m_chosenIndex))
            selected = count() - 1;
    }
    if (selected < 0) {
        // The entry stores m_value itself, so a set top byte survives choosing it again, although
        // the swatch and the name ignore it.
        addItem(swatch(current), current.name(QColor::HexRgb).toUpper(), m_value);
        selected = count() - 1;
    }
    addItem(QStringLiteral("Weitere Farben..."));
    setItemData(count() - 1, true, kCustomRole);
    setCurrentIndex(selected);
    m_filling = false;
}

void ColorBox::onActivated(int index)
{
    if (m_filling)
        return;
    // Has to be tested first: this entry has no colour data, which would read as 0, black.
    if (itemData(index, kCustomRole).toBool()) {
        const QColor chosen = QColorDialog::getColor(color(), this);
        if (chosen.isValid())
            setColorValue(toWindows(chosen));
        else
            rebuild();
        return;
    }
    // Set before setColorValue, since the rebuild there reads it to choose between duplicates.
    m_chosenIndex = index;
    setColorValue(itemData(index).toInt());
}
