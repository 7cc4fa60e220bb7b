/*
 * Converts between page points and picture pixels for one page size, zoom and rotation. Going to
 * pixels turns first and scales afterwards; going back undoes these steps in reverse order.
 */
#include "platform/pdf/PageGeometry.h"

#include <cmath>

namespace zk::pdf {

// C++ keeps the sign of a remainder, so 4 is added: -1 becomes 3, a turn to the left.
PageGeometry::PageGeometry(QSizeF pagePoints, double zoom, int quarterTurns)
    : m_page(pagePoints)
    , m_scale(zoom * kPixelsPerPoint)
    , m_turns(((quarterTurns % 4) + 4) % 4)
{
}

QSize PageGeometry::pixelSize() const
{
    const int w = int(std::lround(m_page.width() * m_scale));
    const int h = int(std::lround(m_page.height() * m_scale));
    return (m_turns % 2) ? QSize(h, w) : QSize(w, h);
}

QPointF PageGeometry::toPixels(QPointF p) const
{
    const double W = m_page.width(), H = m_page.height();
    QPointF q;
    // With one turn on a 600x800 page, the corner (0, 0) goes to (800, 0), the top right, before
    // scaling.
    switch (m_turns) {
    case 1: q = QPointF(H - p.y(), p.x()); break;
    case 2: q = QPointF(W - p.x(), H - p.y()); break;
    case 3: q = QPointF(p.y(), W - p.x()); break;
    default: q = p; break;
    }
    return q * m_scale;
}

QPointF PageGeometry::toPoints(QPointF pixel) const
{
    const double W = m_page.width(), H = m_page.height();
    const QPointF q = pixel / m_scale;
    switch (m_turns) {
    case 1: return QPointF(q.y(), H - q.x());
    case 2: return QPointF(W - q.x(), H - q.y());
    case 3: return QPointF(W - q.y(), q.x());
    default: return q;
    }
}

QPolygonF PageGeometry::toPixels(const QPolygonF &poly) const
{
    QPolygonF out;
    out.reserve(poly.size());
    for (const QPointF &p : poly)
        out << toPixels(p);
    return out;
}

QRectF PageGeometry::toPixels(const QRectF &r) const
{
    // After a turn these two corners are no longer top left and bottom right, so the rectangle is
    // normalized.
    return QRectF(toPixels(r.topLeft()), toPixels(r.bottomRight())).normalized();
}

} // namespace zk::pdf
