/*
 * Draws a decorative frame or line from a dark and a light colour, chosen by the shape number.
 * Unknown numbers draw nothing.
 */
#include "masks/controls/MaskBevel.h"

#include "masks/definition/MaskColor.h"

#include <QPainter>

namespace zk::masks {

MaskBevel::MaskBevel(int shape, QWidget *parent)
    : QWidget(parent)
    , m_shape(shape)
{
    // Mouse events pass through to the widgets underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MaskBevel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor shadow = MaskColor(qint32(0xFF000010u)).toQColor();
    const QColor light = MaskColor(qint32(0xFF000014u)).toQColor();
    const int w = width();
    const int h = height();
    const auto line = [&p](const QColor &c, int x1, int y1, int x2, int y2) {
        p.setPen(c);
        p.drawLine(x1, y1, x2, y2);
    };
    switch (m_shape) {
    case 0: // lowered box
        line(shadow, 0, 0, w - 1, 0);
        line(shadow, 0, 0, 0, h - 1);
        // The light lines come last and so own the corners they share with the dark ones.
        line(light, w - 1, 0, w - 1, h - 1);
        line(light, 0, h - 1, w - 1, h - 1);
        break;
    case 1: // etched frame
        p.setPen(shadow);
        // drawRect() covers one pixel more than the width given: at w = 10 the dark frame spans 0
        // to 8 and the light one 1 to 9.
        p.drawRect(0, 0, w - 2, h - 2);
        p.setPen(light);
        p.drawRect(1, 1, w - 2, h - 2);
        break;
    case 2:
        // Shapes 2 to 5 put a dark line and a light one side by side along the top, bottom, left
        // or right edge.
        line(shadow, 0, 0, w - 1, 0);
        line(light, 0, 1, w - 1, 1);
        break;
    case 3:
        line(shadow, 0, h - 2, w - 1, h - 2);
        line(light, 0, h - 1, w - 1, h - 1);
        break;
    case 4:
        line(shadow, 0, 0, 0, h - 1);
        line(light, 1, 0, 1, h - 1);
        break;
    case 5:
        line(shadow, w - 2, 0, w - 2, h - 1);
        line(light, w - 1, 0, w - 1, h - 1);
        break;
    default: // spacer: nothing to draw
        break;
    }
}

} // namespace zk::masks
