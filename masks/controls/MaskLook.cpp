/*
 * Turns the font and colours of a mask definition into Qt fonts and palette entries. Each palette
 * change starts from the widget's current palette, so the calls add up, and an invalid colour
 * changes nothing.
 */
#include "masks/controls/MaskLook.h"

#include <QPalette>
#include <QWidget>

namespace zk::masks {

QFont toQFont(const MaskFont &font)
{
    QFont f(font.name);
    // A size of zero or less keeps the size QFont starts with.
    if (font.size > 0)
        f.setPointSize(font.size);
    f.setBold(font.style.bold);
    f.setItalic(font.style.italic);
    f.setUnderline(font.style.underline);
    f.setStrikeOut(font.style.strikeOut);
    return f;
}

void applyFont(QWidget *widget, const MaskFont &font)
{
    widget->setFont(toQFont(font));
    const QColor c = font.color.toQColor();
    if (!c.isValid())
        return;
    // The colour of an enabled control: a disabled one keeps the style's
    // greyed text, so a button that waits for its command looks it.
    QPalette p = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::WindowText, c);
        p.setColor(group, QPalette::Text, c);
        p.setColor(group, QPalette::ButtonText, c);
    }
    widget->setPalette(p);
}

void applyEditorBackground(QWidget *widget, const QColor &color)
{
    if (!color.isValid())
        return;
    QPalette p = widget->palette();
    p.setColor(QPalette::Base, color);
    widget->setPalette(p);
}

void applyWindowBackground(QWidget *widget, const QColor &color)
{
    if (!color.isValid())
        return;
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, color);
    widget->setPalette(p);
    // A child widget does not fill its background by default, so the Window colour would not show
    // without this.
    widget->setAutoFillBackground(true);
}

} // namespace zk::masks
