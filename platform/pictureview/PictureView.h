#pragma once
// A raster picture in a scrolled view. Zoom 1.0 shows one picture pixel per
// screen pixel. While the user zooms or scrolls the picture is drawn with the
// nearest pixels, and a moment later with a smooth filter, so a large photo
// never holds up the window. Mouse modes: zoom (a click zooms in at the
// point, the right button out, a dragged rectangle fills the view), drag
// (scrolls), select (a rectangle in picture pixels) and stamp (the next click
// places the stamp picture).

#include <QAbstractScrollArea>
#include <QImage>
#include <QRect>
#include <QTimer>

namespace zk::pictureview {

class PictureView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    enum class MouseMode { Zoom, Drag, Select, Stamp };

    explicit PictureView(QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    QImage picture() const { return m_picture; }
    bool hasPicture() const { return !m_picture.isNull(); }

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    void fitWhole();  // the whole picture in the view
    void fitWidth();
    void fitHeight();

    MouseMode mouseMode() const { return m_mode; }
    void setMouseMode(MouseMode mode);
    // The stamp placed by the next click (mode Stamp); the view emits
    // stampPlaced with the picture position of its top left corner.
    void setStamp(const QImage &stamp);

    // The selection in picture pixels; empty when none.
    QRect selection() const { return m_selection; }
    void setSelection(const QRect &rect);
    void clearSelection() { setSelection({}); }

    // The picture position under a point of the viewport.
    QPointF pictureAt(QPoint viewportPos) const;
    // Where the picture lies in the viewport.
    QRectF pictureRect() const;
    // The picture has been drawn smoothly at the current zoom.
    bool smoothDrawn() const { return m_smoothDone; }
    // Off: a reduced picture stays drawn with the nearest pixels (on by default).
    void setSmoothing(bool on);
    bool smoothing() const { return m_smoothing; }

    // The navigator: the whole picture small at (10, 10) inside the view, the
    // visible part framed red on yellow; a click or drag there moves the view.
    void setNavigatorVisible(bool visible);
    bool navigatorVisible() const;
    QWidget *navigator() const { return m_navigator; }
    // Centres the view on a picture position.
    void centreOn(QPointF picturePos);

signals:
    void zoomChanged(double zoom);
    void selectionChanged(const QRect &selection);
    void stampPlaced(QPoint topLeft);
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateScrollBars();
    void zoomAt(double zoom, QPointF viewportPos);
    void scheduleSmooth();
    void drawSmooth();

    QImage m_picture;
    QImage m_stamp;
    double m_zoom = 1.0;
    MouseMode m_mode = MouseMode::Zoom;
    QRect m_selection;
    bool m_pressed = false;
    QPoint m_pressPos;
    QPoint m_pressScroll;
    QRect m_band; // rubber band in viewport coordinates
    QTimer m_smoothTimer;
    // The smooth picture of the visible part, valid for one zoom and scroll.
    QImage m_smooth;
    QRectF m_smoothTarget;
    bool m_smoothDone = false;
    bool m_smoothing = true;
    QWidget *m_navigator = nullptr;
};

} // namespace zk::pictureview
