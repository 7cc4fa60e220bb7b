#pragma once
// What part of the drawing is seen and how large: a centre in drawing units,
// a scale in pixels per unit and the pixel size of the surface. It is no
// widget; the screen view, the printer and thumbnails each keep one.
//
// The view may be turned in space (3D rotation of a 2D view): the rotation
// applies to drawing coordinates before they are projected onto the plane.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <vector>

namespace zk::drawing {

struct Rotation
{
    // Row-major 3x3 matrix; identity means the plan view.
    double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    bool isIdentity() const;
    // Turns further about the screen's X, Y or Z axis by degrees.
    void rotate(int axis, double degrees);
    void apply(double &x, double &y, double z) const
    {
        const double nx = m[0] * x + m[1] * y + m[2] * z;
        const double ny = m[3] * x + m[4] * y + m[5] * z;
        x = nx;
        y = ny;
    }
    bool operator==(const Rotation &o) const;
};

class Viewport
{
public:
    void setSize(QSizeF pixels) { m_size = pixels; }
    QSizeF size() const { return m_size; }

    double scale() const { return m_scale; }
    QPointF center() const { return m_center; }
    void setView(QPointF center, double scale);

    // Drawing (projected) coordinates to pixels and back; y grows upward in the drawing.
    QPointF toScreen(double x, double y) const
    {
        return {(x - m_center.x()) * m_scale + m_size.width() / 2,
                m_size.height() / 2 - (y - m_center.y()) * m_scale};
    }
    QPointF toDrawing(QPointF screen) const;
    // The part of the drawing plane that is visible.
    QRectF visibleArea() const;

    // Fits a rectangle of the drawing into the surface with a small margin.
    void fit(const QRectF &area, double margin = 0.02);
    // Factor 0.5 shows half the width (zoom in), 2.0 twice the width.
    void zoomFactor(double factor);
    void zoomWindow(QPointF a, QPointF b);
    void pan(double dx, double dy);

    // The view before the last zoom or pan.
    void pushPrevious();
    bool zoomPrevious();

    const Rotation &rotation() const { return m_rotation; }
    void setRotation(const Rotation &r) { m_rotation = r; }

private:
    QSizeF m_size{1, 1};
    QPointF m_center{0, 0};
    double m_scale = 1;
    Rotation m_rotation;
    std::vector<std::pair<QPointF, double>> m_previous;
};

} // namespace zk::drawing
