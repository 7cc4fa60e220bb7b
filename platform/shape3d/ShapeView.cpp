#include "platform/shape3d/ShapeView.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <thread>

namespace zk::shape3d {

namespace {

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
    if (b.isEmpty())
        return 1.0;
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    for (int i = 0; i < 8; ++i) {
        const QVector3D corner(i & 1 ? b.max.x() : b.min.x(), i & 2 ? b.max.y() : b.min.y(), i & 4 ? b.max.z() : b.min.z());
        const QVector3D q = r.map(corner - b.centre());
        x0 = qMin(x0, q.x());
        x1 = qMax(x1, q.x());
        y0 = qMin(y0, q.y());
        y1 = qMax(y1, q.y());
    }
    const double w = qMax(double(x1 - x0), 1e-9);
    const double h = qMax(double(y1 - y0), 1e-9);
    return 0.9 * qMin(size.width() / w, size.height() / h);
}

constexpr float kIsoYaw = -45.f;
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
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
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
    const QVector3D q = rotation().map(point - m_model.bounds().centre());
    return QPointF(width() / 2.0 + m_offset.x() + q.x() * m_scale, height() / 2.0 + m_offset.y() - q.y() * m_scale);
}

void ShapeView::fitToSize()
{
    m_yaw = kIsoYaw;
    m_pitch = kIsoPitch;
    m_offset = {};
    m_scale = fitScale(m_model, rotation(), size());
    m_fitted = true;
    update();
}

void ShapeView::paintModel(QPainter &painter, QSize size) const
{
    paintShape(painter, m_model, rotation(), m_scale, m_offset, size);
}

void paintShape(QPainter &painter, const ShapeModel &model, const QMatrix4x4 &r, double scale, QPointF offset, QSize size)
{
    painter.fillRect(QRect(QPoint(0, 0), size), QColor(236, 239, 244));
    const QList<Triangle> &triangles = model.triangles();
    if (triangles.isEmpty())
        return;
    const QVector3D centre = model.bounds().centre();
    const double cx = size.width() / 2.0 + offset.x();
    const double cy = size.height() / 2.0 + offset.y();
    struct Item
    {
        float depth;
        QPointF p[3];
        int shade;
    };
    std::vector<Item> items;
    items.reserve(size_t(triangles.size()));
    for (const Triangle &t : triangles) {
        Item item;
        const QVector3D q[3] = {r.map(t.a - centre), r.map(t.b - centre), r.map(t.c - centre)};
        for (int i = 0; i < 3; ++i)
            item.p[i] = QPointF(cx + q[i].x() * scale, cy - q[i].y() * scale);
        item.depth = (q[0].z() + q[1].z() + q[2].z()) / 3.f;
        // Lit from the viewer; a face seen from behind (an open surface) is lit alike.
        const float facing = std::abs(r.mapVector(t.normal).z());
        item.shade = int(60 + 180 * facing);
        items.push_back(item);
    }
    std::sort(items.begin(), items.end(), [](const Item &a, const Item &b) { return a.depth < b.depth; });
    painter.setRenderHint(QPainter::Antialiasing, items.size() < 20000);
    for (const Item &item : items) {
        const QColor colour(item.shade * 150 / 255, item.shade * 170 / 255, item.shade);
        painter.setPen(QPen(colour, 0));
        painter.setBrush(colour);
        painter.drawConvexPolygon(item.p, 3);
    }
}

QImage renderShape(const ShapeModel &model, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    const QMatrix4x4 r = rotationOf(kIsoYaw, kIsoPitch);
    paintShape(painter, model, r, fitScale(model, r, size), {}, size);
    return image;
}

void ShapeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintModel(painter, size());
    if (!m_rubber.isNull()) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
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
        m_rectZoom = false;
        if (rect.width() > 3 && rect.height() > 3) {
            const QPointF centre(width() / 2.0, height() / 2.0);
            const QPointF q0 = (rect.center() - centre - m_offset) / m_scale;
            m_scale *= qMin(width() / rect.width(), height() / rect.height());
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
    m_offset = event->position() - centre - q0 * m_scale;
    m_fitted = false;
    update();
}

} // namespace zk::shape3d
