/*
 * Draws one filled and outlined figure chosen by its kind; kinds 1, 3 and 5 are first cut to a
 * centred square, and an unknown kind is drawn as a rectangle.
 */
#include "masks/controls/MaskShape.h"

#include <QPainter>

namespace zk::masks {

MaskShape::MaskShape(int kind, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MaskShape::setColors(const QColor &fill, const QColor &outline)
{
    m_fill = fill;
    m_outline = outline;
    update();
}

void MaskShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(m_outline.isValid() ? QPen(m_outline) : QPen(Qt::NoPen));
    p.setBrush(m_fill.isValid() ? QBrush(m_fill) : QBrush(Qt::NoBrush));
    // Half a pixel in, so the one-pixel outline lies wholly inside the widget. A circle in a 100 x
    // 40 widget gets a side of 39 and starts at x 30.5.
    QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_kind == 1 || m_kind == 3 || m_kind == 5) {
        const qreal side = qMin(r.width(), r.height());
        r = QRectF(r.left() + (r.width() - side) / 2, r.top() + (r.height() - side) / 2, side, side);
    }
    switch (m_kind) {
    case 2:
    case 3:
        p.drawRoundedRect(r, qMin(r.width(), r.height()) / 4, qMin(r.width(), r.height()) / 4);
        break;
    case 4:
    case 5:
        p.drawEllipse(r);
        break;
    default:
        p.drawRect(r);
        break;
    }
}

} // namespace zk::masks
