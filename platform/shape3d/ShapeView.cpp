/*
 * Shows a shape in a widget, drawn in software by a small triangle rasteriser with parallel
 * projection. The view is four values: yaw, pitch, scale in pixels per model unit, and an offset
 * in pixels from the widget's centre. Loading a model or fitting it sets all four, mouse and wheel
 * change them and ask for a repaint, and paintEvent() passes them down to rasterShape().
 * renderShape() takes the same path without a widget, from the fixed isometric view.
 */
#include "platform/shape3d/ShapeView.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>
#include <thread>

namespace zk::shape3d {

namespace {

// The yaw about the model's z axis acts on a point first, then the tilt about the screen's x axis.
// At pitch 0 the model's z points up the screen; at pitch 90 the tilt is zero and the view is from
// above.
QMatrix4x4 rotationOf(float yaw, float pitch)
{
    QMatrix4x4 r;
    r.rotate(pitch - 90.f, 1, 0, 0);
    r.rotate(yaw, 0, 0, 1);
    return r;
}

// Pixels per model unit that show the whole model in the size.
double fitScale(const ShapeModel &model, const QMatrix4x4 &r, QSize size)
{
    const Bounds b = model.bounds();
    // The scale is later a divisor in the zoom code, so an empty model gets 1 and not 0.
    if (b.isEmpty())
        return 1.0;
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    for (int i = 0; i < 8; ++i) {
        // The three bits of i choose minimum or maximum per axis, which gives the eight corners of
        // the box.
        const QVector3D corner(i & 1 ? b.max.x() : b.min.x(), i & 2 ? b.max.y() : b.min.y(), i & 4 ? b.max.z() : b.min.z());
        const QVector3D q = r.map(corner - b.centre());
        x0 = qMin(x0, q.x());
        x1 = qMax(x1, q.x());
        y0 = qMin(y0, q.y());
        y1 = qMax(y1, q.y());
    }
    // A flat model seen edge on has no extent in one direction; the limit avoids a division by
    // zero.
    const double w = qMax(double(x1 - x0), 1e-9);
    const double h = qMax(double(y1 - y0), 1e-9);
    // The tighter direction decides, with a tenth left as margin: a 100 by 50 outline in 400 by
    // 300 pixels gives 0.9 * min(4, 6) = 3.6.
    return 0.9 * qMin(size.width() / w, size.height() / h);
}

constexpr float kIsoYaw = -45.f;
// The arc tangent of 1/√2 in degrees: at this tilt all three axes are shortened equally.
constexpr float kIsoPitch = 35.26f;

} // namespace

ShapeView::ShapeView(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(false);
    setMouseTracking(false);
    setMinimumSize(32, 32);
}

bool ShapeView::load(const QString &path, QString *error)
{
    // A large assembly takes seconds: it is read on a worker thread while the
    // window goes on painting; input waits until it is there.
    ShapeModel loaded;
    QEventLoop loop;
    std::thread worker([&loaded, &loop, path] {
        loaded = ShapeModel::load(path);
        // Queued, so the quit is handled inside exec(). Even a worker that finishes before exec()
        // starts cannot have its signal lost.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The worker holds references to both locals, so it must end before they go. After the join
    // its result can be read without a lock.
    worker.join();
    QGuiApplication::restoreOverrideCursor();
    if (loaded.isNull()) {
        if (error)
            *error = loaded.error();
        clear();
        return false;
    }
    setModel(loaded);
    return true;
}

void ShapeView::setModel(const ShapeModel &model)
{
    m_model = model;
    fitToSize();
}

void ShapeView::clear()
{
    m_model = ShapeModel();
    update();
}

QMatrix4x4 ShapeView::rotation() const
{
    return rotationOf(m_yaw, m_pitch);
}

QPointF ShapeView::project(const QVector3D &point) const
{
    // The same mapping as in rasterShape(), with y negated because widget y grows downwards.
    // Change both together, or projected points drift off the picture.
    const QVector3D q = rotation().map(point - m_model.bounds().centre());
    return QPointF(width() / 2.0 + m_offset.x() + q.x() * m_scale, height() / 2.0 + m_offset.y() - q.y() * m_scale);
}

void ShapeView::fitToSize()
{
    m_yaw = kIsoYaw;
    m_pitch = kIsoPitch;
    m_offset = {};
    // rotation() reads the angles, so they have to be set before this.
    m_scale = fitScale(m_model, rotation(), size());
    m_fitted = true;
    update();
}

void ShapeView::paintModel(QPainter &painter, QSize size) const
{
    // The scale is not adapted to the size: a larger size shows more surroundings, not a larger
    // model.
    paintShape(painter, m_model, rotation(), m_scale, m_offset, size);
}

void paintShape(QPainter &painter, const ShapeModel &model, const QMatrix4x4 &r, double scale, QPointF offset, QSize size)
{
    painter.drawImage(0, 0, rasterShape(model, r, scale, offset, size));
}

QImage rasterShape(const ShapeModel &model, const QMatrix4x4 &r, double scale, QPointF offset, QSize size)
{
    const QRgb background = qRgb(236, 239, 244);
    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    const QList<Triangle> &triangles = model.triangles();
    const int w = size.width();
    const int h = size.height();
    if (triangles.isEmpty() || w <= 0 || h <= 0)
        return image;
    // A depth buffer rather than triangles sorted by depth: long thin
    // triangles (the wall of a bore) would otherwise paint over nearer ones.
    std::vector<float> depth(size_t(w) * size_t(h), -std::numeric_limits<float>::infinity());
    // Larger z is nearer to the viewer, so the buffer starts at minus infinity and the first
    // triangle on a pixel wins.
    const QVector3D centre = model.bounds().centre();
    const float cx = float(w / 2.0 + offset.x());
    const float cy = float(h / 2.0 + offset.y());
    const float s = float(scale);
    // Light from the upper left, in front: the three sides seen in the
    // isometric view come out in three shades.
    const QVector3D light = QVector3D(-0.45f, 0.65f, 0.62f).normalized();
    for (const Triangle &t : triangles) {
        const QVector3D q[3] = {r.map(t.a - centre), r.map(t.b - centre), r.map(t.c - centre)};
        float x[3], y[3];
        for (int i = 0; i < 3; ++i) {
            x[i] = cx + q[i].x() * s;
            y[i] = cy - q[i].y() * s;
        }
        const float area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
        // The area is signed and twice the real one. Near zero the triangle is seen edge on, and
        // its inverse below would blow up.
        if (std::abs(area) < 1e-6f)
            continue;
        QVector3D n = r.mapVector(t.normal);
        if (n.z() < 0)
            n = -n; // an open surface seen from behind is lit like its front
        // A side turned away from the light keeps 0.3 of the colour, (45, 51, 69); one facing it
        // fully reaches (150, 172, 230).
        const float lit = 0.3f + 0.7f * qMax(0.f, QVector3D::dotProduct(n, light));
        const QRgb colour = qRgb(int(150 * lit), int(172 * lit), int(230 * lit));
        // The box is clipped to the image. A triangle wholly outside gets an empty range, such as
        // 500 to 399, and the loops do not run.
        const int x0 = qMax(0, int(std::floor(std::min({x[0], x[1], x[2]}))));
        const int x1 = qMin(w - 1, int(std::ceil(std::max({x[0], x[1], x[2]}))));
        const int y0 = qMax(0, int(std::floor(std::min({y[0], y[1], y[2]}))));
        const int y1 = qMin(h - 1, int(std::ceil(std::max({y[0], y[1], y[2]}))));
        const float inv = 1.f / area;
        for (int py = y0; py <= y1; ++py) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(py));
            float *zline = depth.data() + size_t(py) * size_t(w);
            const float fy = float(py) + 0.5f;
            for (int px = x0; px <= x1; ++px) {
                const float fx = float(px) + 0.5f;
                // Barycentric weights; a small tolerance closes the seams between neighbours.
                const float b0 = ((x[1] - fx) * (y[2] - fy) - (x[2] - fx) * (y[1] - fy)) * inv;
                const float b1 = ((x[2] - fx) * (y[0] - fy) - (x[0] - fx) * (y[2] - fy)) * inv;
                const float b2 = 1.f - b0 - b1;
                if (b0 < -1e-4f || b1 < -1e-4f || b2 < -1e-4f)
                    continue;
                // Without perspective, depth is linear across the screen, so the plain weights are
                // exact enough to interpolate it.
                const float z = b0 * q[0].z() + b1 * q[1].z() + b2 * q[2].z();
                if (z <= zline[px])
                    continue;
                zline[px] = z;
                line[px] = colour;
            }
        }
    }
    return image;
}

QImage renderShape(const ShapeModel &model, QSize size)
{
    const QMatrix4x4 r = rotationOf(kIsoYaw, kIsoPitch);
    return rasterShape(model, r, fitScale(model, r, size), {}, size);
}

void ShapeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintModel(painter, size());
    if (!m_rubber.isNull()) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        // Dragging up or left gives the rectangle negative sides; normalized() turns them round.
        painter.drawRect(m_rubber.normalized());
    }
}

void ShapeView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Until the user moves the model it stays fitted to the window.
    if (m_fitted)
        fitToSize();
}

void ShapeView::mousePressEvent(QMouseEvent *event)
{
    m_dragButton = event->button();
    m_dragStart = m_lastPos = event->position();
}

void ShapeView::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    const QPointF delta = pos - m_lastPos;
    m_lastPos = pos;
    if (m_dragButton == Qt::LeftButton && m_rectZoom) {
        m_rubber = QRectF(m_dragStart, pos);
    } else if (m_dragButton == Qt::LeftButton) {
        m_yaw += float(delta.x()) * 0.5f;
        // Half a degree per pixel, so 180 pixels make a quarter turn. The limits stop at straight
        // above and straight below, so the model cannot tip over.
        m_pitch = qBound(-90.f, m_pitch + float(delta.y()) * 0.5f, 90.f);
        m_fitted = false;
    } else if (m_dragButton == Qt::MiddleButton || m_dragButton == Qt::RightButton) {
        m_offset += delta;
        m_fitted = false;
    } else {
        return;
    }
    update();
}

void ShapeView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragButton == Qt::LeftButton && m_rectZoom) {
        const QRectF rect = QRectF(m_dragStart, event->position()).normalized();
        m_rubber = QRectF();
        // The rectangle zoom serves one drag, even when the rectangle is too small to zoom to.
        m_rectZoom = false;
        if (rect.width() > 3 && rect.height() > 3) {
            const QPointF centre(width() / 2.0, height() / 2.0);
            const QPointF q0 = (rect.center() - centre - m_offset) / m_scale;
            m_scale *= qMin(width() / rect.width(), height() / rect.height());
            // Puts the rectangle's centre in the middle of the widget. At 400 by 300, scale 2 and
            // no offset, a 100 by 100 rectangle around (250, 150) has q0 = (25, 0); the scale
            // becomes 6 and the offset -150, and 200 - 150 + 25 * 6 = 200.
            m_offset = -q0 * m_scale;
            m_fitted = false;
        }
        update();
    }
    m_dragButton = Qt::NoButton;
}

void ShapeView::wheelEvent(QWheelEvent *event)
{
    const double factor = event->angleDelta().y() > 0 ? 1.2 : 1 / 1.2;
    const QPointF centre(width() / 2.0, height() / 2.0);
    // The point under the pointer stays where it is.
    const QPointF q0 = (event->position() - centre - m_offset) / m_scale;
    m_scale *= factor;
    // Solves the mapping for the offset with q0 held fixed. With the pointer 50 pixels right of
    // the centre, scale 2 and no offset, q0 is 25; at scale 2.4 the offset becomes 50 - 60 = -10.
    m_offset = event->position() - centre - q0 * m_scale;
    m_fitted = false;
    update();
}

} // namespace zk::shape3d
