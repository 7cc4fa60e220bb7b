#pragma once
// A simple 3D view of a ShapeModel: the triangles shaded by a light from the
// upper left and drawn through a depth buffer into a picture. The left mouse button turns the
// model, the middle or right one moves it, the wheel zooms at the pointer; a
// rectangle zoom takes the next drag of the left button. Reading a file runs
// on a worker thread while the window keeps painting.

#include "platform/shape3d/ShapeModel.h"

#include <QImage>
#include <QMatrix4x4>
#include <QPointF>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace zk::shape3d {

// The model turned by `rotation`, `scale` pixels per unit, its centre at the
// size's centre moved by `offset`, drawn through a depth buffer and lit from
// the upper left.
QImage rasterShape(const ShapeModel &model, const QMatrix4x4 &rotation, double scale, QPointF offset, QSize size);
void paintShape(QPainter &painter, const ShapeModel &model, const QMatrix4x4 &rotation, double scale, QPointF offset,
                QSize size);
// The model seen from the isometric direction, fitted into the size (for
// thumbnails; safe on any thread).
QImage renderShape(const ShapeModel &model, QSize size);

class ShapeView : public QWidget
{
    Q_OBJECT
public:
    explicit ShapeView(QWidget *parent = nullptr);

    // Reads the file off the UI thread and shows it fitted; false with the
    // German reason (the view then shows nothing).
    bool load(const QString &path, QString *error);
    void setModel(const ShapeModel &model);
    const ShapeModel &model() const { return m_model; }
    void clear();

    // Shows the whole model in the isometric direction.
    void fitToSize();
    void startRectangleZoom() { m_rectZoom = true; }
    bool rectangleZoomPending() const { return m_rectZoom; }

    // Where a model point lands in the widget.
    QPointF project(const QVector3D &point) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void paintModel(QPainter &painter, QSize size) const;
    QMatrix4x4 rotation() const;

    ShapeModel m_model;
    float m_yaw = -45.f;  // degrees about the model's Z axis
    float m_pitch = 35.26f; // degrees the view looks down
    double m_scale = 1.0; // pixels per model unit
    QPointF m_offset;     // where the model's centre lands, from the widget's centre
    bool m_fitted = false;
    bool m_rectZoom = false;
    Qt::MouseButton m_dragButton = Qt::NoButton;
    QPointF m_dragStart;
    QPointF m_lastPos;
    QRectF m_rubber;
};

} // namespace zk::shape3d
