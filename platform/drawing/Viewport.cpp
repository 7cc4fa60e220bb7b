/*
 * Converts between drawing units and pixels and keeps a history of earlier views. Centre and scale
 * change in setView alone; the fit, zoom and pan methods work out new values and pass them on. Set
 * the surface size before calling fit, because the scale is derived from it.
 */
#include "Viewport.h"

#include <algorithm>
#include <cmath>

namespace zk::drawing {

bool Rotation::isIdentity() const
{
    static const Rotation identity;
    return *this == identity;
}

bool Rotation::operator==(const Rotation &o) const
{
    for (int i = 0; i < 9; ++i)
        if (std::fabs(m[i] - o.m[i]) > 1e-12)
            return false;
    return true;
}

void Rotation::rotate(int axis, double degrees)
{
    const double a = degrees * M_PI / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    double r[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (axis == 0) { // about X
        r[4] = c; r[5] = -s; r[7] = s; r[8] = c;
    } else if (axis == 1) { // about Y
        r[0] = c; r[2] = s; r[6] = -s; r[8] = c;
    } else { // about Z
        r[0] = c; r[1] = -s; r[3] = s; r[4] = c;
    }
    double out[9];
    // The new turn is multiplied from the left, so it acts after the earlier ones. Each product
    // needs the old m, hence the separate array.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i * 3 + j] = r[i * 3] * m[j] + r[i * 3 + 1] * m[3 + j] + r[i * 3 + 2] * m[6 + j];
    std::copy(out, out + 9, m);
}

void Viewport::setView(QPointF center, double scale)
{
    // A rejected value leaves the view as it was; a positive scale keeps the divisions in
    // toDrawing and visibleArea defined.
    if (!std::isfinite(center.x()) || !std::isfinite(center.y()) || !std::isfinite(scale) || scale <= 0)
        return;
    m_center = center;
    m_scale = std::clamp(scale, 1e-12, 1e12);
}

QPointF Viewport::toDrawing(QPointF screen) const
{
    return {(screen.x() - m_size.width() / 2) / m_scale + m_center.x(),
            (m_size.height() / 2 - screen.y()) / m_scale + m_center.y()};
}

QRectF Viewport::visibleArea() const
{
    const double w = m_size.width() / m_scale, h = m_size.height() / m_scale;
    return QRectF(m_center.x() - w / 2, m_center.y() - h / 2, w, h);
}

void Viewport::fit(const QRectF &area, double margin)
{
    QRectF a = area.normalized();
    if (!a.isValid() && a.width() <= 0 && a.height() <= 0) {
        setView(a.center(), 1);
        return;
    }
    // A horizontal or vertical line has one side of zero; the floor avoids dividing by it, and the
    // other side then decides the scale.
    double w = std::max(a.width(), 1e-9), h = std::max(a.height(), 1e-9);
    w *= 1 + 2 * margin;
    h *= 1 + 2 * margin;
    // The smaller ratio makes both sides fit: 100 x 10 units with margin 0.02 become 104 x 10.4,
    // and a 1040 x 520 surface gives min(10, 50) = 10.
    const double scale = std::min(m_size.width() / w, m_size.height() / h);
    setView(a.center(), scale);
}

void Viewport::zoomFactor(double factor)
{
    if (factor <= 0 || !std::isfinite(factor))
        return;
    pushPrevious();
    setView(m_center, m_scale / factor);
}

void Viewport::zoomWindow(QPointF a, QPointF b)
{
    if (a == b)
        return;
    pushPrevious();
    fit(QRectF(a, b).normalized(), 0);
}

void Viewport::pan(double dx, double dy)
{
    pushPrevious();
    setView(QPointF(m_center.x() + dx, m_center.y() + dy), m_scale);
}

void Viewport::pushPrevious()
{
    m_previous.emplace_back(m_center, m_scale);
    if (m_previous.size() > 50)
        m_previous.erase(m_previous.begin());
}

bool Viewport::zoomPrevious()
{
    if (m_previous.empty())
        return false;
    const auto [c, s] = m_previous.back();
    m_previous.pop_back();
    // Nothing is pushed here, so repeated calls walk further back.
    setView(c, s);
    return true;
}

} // namespace zk::drawing
