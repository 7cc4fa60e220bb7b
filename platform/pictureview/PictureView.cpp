/*
 * Shows a picture at a zoom and scroll position and turns mouse input into zooming, scrolling,
 * selecting or placing a stamp. The zoom and the scroll bar values define pictureRect, and the
 * conversions between viewport and picture pixels go through it. A change of either ends in
 * scheduleSmooth, which drops the cached smooth image and restarts a timer; until drawSmooth has
 * run, paintEvent falls back to nearest pixels. The scroll ranges must be updated after the zoom
 * and before new scroll values are set. The navigator is a child of the viewport that reads this
 * state from the view and scrolls it through centreOn.
 */
#include "platform/pictureview/PictureView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <cmath>

namespace zk::pictureview {

namespace {
// Assignments to m_zoom are clamped to this lower limit, so the conversions that divide by the
// zoom never meet zero.
constexpr double kMinZoom = 0.01;
// Limits the height of the thumbnail as well as its width.
constexpr int kNavigatorWidth = 200;

// The small overview of the navigator; it draws from the view it belongs to.
class Navigator : public QWidget
{
public:
    // Being a child of the viewport, it floats above the picture and is deleted together with the
    // view.
    explicit Navigator(PictureView *view)
        : QWidget(view->viewport())
        , m_view(view)
    {
        setCursor(Qt::PointingHandCursor);
    }

    // Brings size, thumbnail and frame into step with the view; the view calls it when picture,
    // zoom or scroll position change.
    void follow()
    {
        const QImage pic = m_view->picture();
        if (pic.isNull())
            return;
        const QSize size = pic.size().scaled(kNavigatorWidth, kNavigatorWidth, Qt::KeepAspectRatio);
        // Two pixels more than the thumbnail leave a border of one pixel on each side: a 400 x 200
        // picture gives 200 x 100 and a widget of 202 x 102.
        setGeometry(10, 10, size.width() + 2, size.height() + 2);
        // The thumbnail is scaled again only for a picture with another cache key, since follow
        // also runs on each scroll step.
        if (m_small.isNull() || m_source != pic.cacheKey()) {
            m_small = pic.scaled(size, Qt::KeepAspectRatio, Qt::FastTransformation);
            m_source = pic.cacheKey();
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::darkGray);
        p.drawImage(1, 1, m_small);
        const QImage pic = m_view->picture();
        if (pic.isNull())
            return;
        // The visible part of the picture, in navigator pixels.
        const QRectF shown = m_view->pictureRect() & QRectF(m_view->viewport()->rect());
        const QRectF inPicture((shown.topLeft() - m_view->pictureRect().topLeft()) / m_view->zoom(), shown.size() / m_view->zoom());
        // Thumbnail pixels per picture pixel. For a picture 4000 wide and a thumbnail 200 wide it
        // is 0.05, so a view showing columns 1000 to 2000 is framed from 50 to 100, plus 1 for the
        // border.
        const double s = double(m_small.width()) / pic.width();
        p.setPen(QPen(Qt::red, 1));
        p.setBrush(QColor(255, 255, 0, 70));
        p.drawRect(QRectF(inPicture.topLeft() * s, inPicture.size() * s).translated(1, 1));
    }
    void mousePressEvent(QMouseEvent *e) override { moveTo(e->position()); }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (e->buttons() & Qt::LeftButton)
            moveTo(e->position());
    }

private:
    void moveTo(QPointF pos)
    {
        const QImage pic = m_view->picture();
        if (pic.isNull() || m_small.isNull())
            return;
        // The reverse of the mapping in paintEvent: take off the border, then scale up. With the
        // same 4000 and 200, a click at x = 101 centres the view on column 2000.
        m_view->centreOn((pos - QPointF(1, 1)) * (double(pic.width()) / m_small.width()));
    }

    PictureView *m_view;
    QImage m_small;
    // Cache key of the picture m_small was made from.
    qint64 m_source = 0;
};
constexpr double kMaxZoom = 200.0; // 20000 %
// Counted from the last change, because starting a running timer begins its interval again; a
// series of wheel steps is followed by one smooth pass.
constexpr int kSmoothDelayMs = 150;
} // namespace

PictureView::PictureView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setPalette(QPalette(Qt::white));
    m_smoothTimer.setSingleShot(true);
    m_smoothTimer.setInterval(kSmoothDelayMs);
    connect(&m_smoothTimer, &QTimer::timeout, this, &PictureView::drawSmooth);
    // Goes through the setter so that the cursor matches the mode from the start.
    setMouseMode(MouseMode::Zoom);
}

void PictureView::setPicture(const QImage &picture)
{
    m_picture = picture;
    // A selection reaching outside the new picture is cut to it, and listeners are told; one that
    // still fits stays silently. With a null picture the selection becomes empty.
    if (!m_selection.isEmpty() && !m_picture.rect().contains(m_selection)) {
        m_selection = m_selection & m_picture.rect();
        emit selectionChanged(m_selection);
    }
    updateScrollBars();
    scheduleSmooth();
}

void PictureView::setZoom(double zoom)
{
    zoomAt(zoom, QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
}

// Changes the zoom while the picture point under pos stays where it is, as far as the scroll
// ranges allow. An axis on which the picture fits the viewport has range 0 and is centred instead.
void PictureView::zoomAt(double zoom, QPointF pos)
{
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    // Has to be read before m_zoom changes, since pictureAt uses the old zoom.
    const QPointF anchor = pictureAt(pos.toPoint());
    const bool changed = !qFuzzyCompare(zoom, m_zoom);
    m_zoom = zoom;
    // The new ranges must be in place before the values are set, otherwise the scroll bars would
    // cut them to the old limits.
    updateScrollBars();
    // Keep the picture point under the given position.
    const QRectF r = pictureRect();
    // Where the anchor lies now; the scroll bars move by its distance from pos. At scroll 0, going
    // from zoom 1 to 2 over x = 100 moves the anchor to 200, so scrolling by 100 brings it back.
    const QPointF now = r.topLeft() + anchor * m_zoom;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + int(now.x() - pos.x()));
    verticalScrollBar()->setValue(verticalScrollBar()->value() + int(now.y() - pos.y()));
    scheduleSmooth();
    if (changed)
        emit zoomChanged(m_zoom);
}

void PictureView::fitWhole()
{
    if (m_picture.isNull())
        return;
    const double zx = double(viewport()->width()) / m_picture.width();
    const double zy = double(viewport()->height()) / m_picture.height();
    // The smaller ratio makes both sides fit: 1600 x 900 in a viewport of 800 x 600 gives 0.5, not
    // 0.67.
    setZoom(std::min(zx, zy));
}

void PictureView::fitWidth()
{
    if (m_picture.isNull())
        return;
    // The vertical scroll bar takes room once the height does not fit.
    double z = double(viewport()->width()) / m_picture.width();
    // A bar already shown has been taken off the viewport width, so its extent is subtracted only
    // while it is hidden.
    if (m_picture.height() * z > viewport()->height() && verticalScrollBar()->isHidden())
        z = double(viewport()->width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent)) / m_picture.width();
    setZoom(z);
}

void PictureView::fitHeight()
{
    if (m_picture.isNull())
        return;
    setZoom(double(viewport()->height()) / m_picture.height());
}

void PictureView::setNavigatorVisible(bool visible)
{
    // Created on first use. The member is a plain QWidget pointer because Navigator is local to
    // this file; the casts hold since nothing else is assigned to it.
    if (visible && !m_navigator)
        m_navigator = new Navigator(this);
    if (m_navigator) {
        m_navigator->setVisible(visible);
        static_cast<Navigator *>(m_navigator)->follow();
    }
}

bool PictureView::navigatorVisible() const
{
    // isVisible is also false while the view itself is not on screen.
    return m_navigator && m_navigator->isVisible();
}

void PictureView::centreOn(QPointF picturePos)
{
    const QRectF r = pictureRect();
    const QPointF at = r.topLeft() + picturePos * m_zoom;
    // The scroll bars limit the value, so a point near the edge of the picture ends up off centre.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + int(at.x() - viewport()->width() / 2.0));
    verticalScrollBar()->setValue(verticalScrollBar()->value() + int(at.y() - viewport()->height() / 2.0));
}

void PictureView::setMouseMode(MouseMode mode)
{
    m_mode = mode;
    switch (mode) {
    case MouseMode::Drag: viewport()->setCursor(Qt::OpenHandCursor); break;
    case MouseMode::Select: viewport()->setCursor(Qt::CrossCursor); break;
    case MouseMode::Stamp: viewport()->setCursor(Qt::PointingHandCursor); break;
    case MouseMode::Zoom: viewport()->setCursor(Qt::ArrowCursor); break;
    }
}

void PictureView::setStamp(const QImage &stamp)
{
    m_stamp = stamp;
    // Stamp mode lasts for one placement; the mouse release that places it goes back to Zoom.
    setMouseMode(MouseMode::Stamp);
}

void PictureView::setSelection(const QRect &rect)
{
    const QRect r = rect.normalized() & m_picture.rect();
    // Compared after clipping, so a listener that passes the same selection back causes no further
    // signal.
    if (r == m_selection)
        return;
    m_selection = r;
    viewport()->update();
    emit selectionChanged(m_selection);
}

QRectF PictureView::pictureRect() const
{
    const QSizeF size = QSizeF(m_picture.size()) * m_zoom;
    // Each axis is decided on its own. In a viewport 800 wide, a picture 500 wide on screen starts
    // at 150, while one 2000 wide scrolled by 300 starts at -300.
    double x = -horizontalScrollBar()->value();
    double y = -verticalScrollBar()->value();
    if (size.width() < viewport()->width())
        x = (viewport()->width() - size.width()) / 2.0;
    if (size.height() < viewport()->height())
        y = (viewport()->height() - size.height()) / 2.0;
    return QRectF(QPointF(x, y), size);
}

QPointF PictureView::pictureAt(QPoint pos) const
{
    // The result can lie outside the picture when the pointer is beside it; setSelection clips for
    // that reason.
    return (QPointF(pos) - pictureRect().topLeft()) / m_zoom;
}

void PictureView::updateScrollBars()
{
    const QSize size = (QSizeF(m_picture.size()) * m_zoom).toSize();
    // Ranges count screen pixels: 2000 on screen in a viewport of 800 gives 0 to 1200. A current
    // value beyond the new range is pulled back by the scroll bar.
    horizontalScrollBar()->setRange(0, std::max(0, size.width() - viewport()->width()));
    verticalScrollBar()->setRange(0, std::max(0, size.height() - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
    viewport()->update();
}

void PictureView::scheduleSmooth()
{
    // The cached image fits one zoom and scroll position only, so it must go before the next
    // paint.
    m_smooth = QImage();
    m_smoothDone = false;
    viewport()->update();
    if (m_navigator && m_navigator->isVisible())
        static_cast<Navigator *>(m_navigator)->follow();
    if (!m_picture.isNull() && m_smoothing)
        m_smoothTimer.start();
}

void PictureView::setSmoothing(bool on)
{
    m_smoothing = on;
    scheduleSmooth();
}

void PictureView::drawSmooth()
{
    if (m_picture.isNull())
        return;
    // Only the visible part is filtered, at its size on screen.
    const QRectF target = pictureRect() & QRectF(viewport()->rect());
    if (target.isEmpty())
        return;
    const QRectF source((target.topLeft() - pictureRect().topLeft()) / m_zoom, target.size() / m_zoom);
    // Copying needs whole picture pixels, so the part is rounded outwards and may begin slightly
    // outside the viewport.
    const QRect src = source.toAlignedRect() & m_picture.rect();
    // Mapped back from the rounded part, so the smooth image does not jump against the
    // nearest-pixel one. At zoom 0.3 and scroll 10 the visible part begins at 33.33, the copy at
    // column 33, and its target at -10 + 9.9 = -0.1.
    const QRectF tgt(pictureRect().topLeft() + QPointF(src.topLeft()) * m_zoom, QSizeF(src.size()) * m_zoom);
    if (m_zoom >= 1.0) {
        m_smooth = QImage(); // enlarged pictures stay sharp pixels
    } else {
        m_smooth = m_picture.copy(src).scaled(tgt.size().toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The scaled image has whole-pixel sides, and its real size is stored with its place on
        // screen.
        m_smoothTarget = QRectF(tgt.topLeft(), QSizeF(m_smooth.size()));
    }
    // Set for enlarged pictures too, where the nearest-pixel drawing is already the final one.
    m_smoothDone = true;
    viewport()->update();
}

void PictureView::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    if (m_picture.isNull())
        return;
    const QRectF r = pictureRect();
    if (!m_smooth.isNull()) {
        p.drawImage(m_smoothTarget.topLeft(), m_smooth);
    } else {
        // Nearest pixels of the visible part only.
        const QRectF visible = r & QRectF(viewport()->rect());
        const QRectF source((visible.topLeft() - r.topLeft()) / m_zoom, visible.size() / m_zoom);
        p.drawImage(visible, m_picture, source);
    }
    if (!m_selection.isEmpty()) {
        const QRectF sel(r.topLeft() + QPointF(m_selection.topLeft()) * m_zoom, QSizeF(m_selection.size()) * m_zoom);
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.setBrush(QColor(0, 120, 215, 40));
        p.drawRect(sel);
    }
    // The band is held in viewport coordinates and needs no mapping, unlike the selection above.
    if (!m_band.isNull()) {
        p.setPen(QPen(Qt::darkBlue, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(m_band.normalized());
    }
}

void PictureView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    scheduleSmooth();
}

void PictureView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_mode == MouseMode::Zoom && event->button() == Qt::RightButton) {
        // The inverse of the factor for a left click, so one of each returns to the same zoom.
        zoomAt(m_zoom / 1.25, pos);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_pressPos = pos;
    // The scroll position at the press is the base for the whole drag.
    m_pressScroll = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    if (m_mode == MouseMode::Drag)
        viewport()->setCursor(Qt::ClosedHandCursor);
}

void PictureView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    const QPoint pos = event->position().toPoint();
    switch (m_mode) {
    case MouseMode::Drag: {
        // Measured from the press and not from the previous move, so the picture stays under the
        // pointer and returns correctly after a scroll bar has hit its end. Moving 30 pixels right
        // lowers the scroll value by 30.
        const QPoint d = pos - m_pressPos;
        horizontalScrollBar()->setValue(m_pressScroll.x() - d.x());
        verticalScrollBar()->setValue(m_pressScroll.y() - d.y());
        break;
    }
    case MouseMode::Zoom:
    case MouseMode::Select:
        m_band = QRect(m_pressPos, pos);
        viewport()->update();
        break;
    case MouseMode::Stamp:
        break;
    }
}

void PictureView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    const QPoint pos = event->position().toPoint();
    const bool dragged = (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance();
    // Kept locally, because the member is cleared before the mode acts and the band must be gone
    // at the next paint.
    const QRect band = m_band.normalized();
    m_band = QRect();
    switch (m_mode) {
    case MouseMode::Drag:
        viewport()->setCursor(Qt::OpenHandCursor);
        break;
    case MouseMode::Zoom:
        if (dragged && band.width() > 2 && band.height() > 2) {
            const QPointF a = pictureAt(band.topLeft()), b = pictureAt(band.bottomRight());
            // At least one picture pixel per side keeps the division below from running towards
            // infinity.
            const QSizeF picSize(std::max(1.0, b.x() - a.x()), std::max(1.0, b.y() - a.y()));
            // The smaller ratio keeps the whole band visible: 200 x 100 picture pixels in a
            // viewport of 800 x 600 give zoom 4.
            const double z = std::min(viewport()->width() / picSize.width(), viewport()->height() / picSize.height());
            const QPointF centre = (a + b) / 2;
            // Does not use zoomAt, which would hold the point where it is; here the centre of the
            // band has to move to the centre of the viewport. The corners were converted above
            // with the old zoom.
            m_zoom = std::clamp(z, kMinZoom, kMaxZoom);
            updateScrollBars();
            const QRectF r = pictureRect();
            const QPointF at = r.topLeft() + centre * m_zoom;
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + int(at.x() - viewport()->width() / 2.0));
            verticalScrollBar()->setValue(verticalScrollBar()->value() + int(at.y() - viewport()->height() / 2.0));
            scheduleSmooth();
            emit zoomChanged(m_zoom);
        } else {
            zoomAt(m_zoom * 1.25, pos);
        }
        break;
    case MouseMode::Select:
        if (dragged) {
            const QPointF a = pictureAt(band.topLeft()), b = pictureAt(band.bottomRight());
            // Takes in each pixel the band touches. QRect built from two points includes the
            // second one, hence the - 1: a band from 10.3 to 14.2 selects columns 10 to 14.
            setSelection(QRect(QPoint(int(std::floor(a.x())), int(std::floor(a.y()))),
                               QPoint(int(std::ceil(b.x())) - 1, int(std::ceil(b.y())) - 1)));
        } else {
            clearSelection();
        }
        break;
    case MouseMode::Stamp: {
        const QPointF at = pictureAt(pos);
        // The mode is reset before the signal, so a listener can call setStamp again and stay in
        // stamp mode.
        setMouseMode(MouseMode::Zoom);
        emit stampPlaced(QPoint(int(at.x()), int(at.y())));
        break;
    }
    }
    viewport()->update();
    // Comes after the signals of the mode itself, and in each mode.
    if (!dragged)
        emit clicked();
}

// The second press of a double click arrives here instead of in mousePressEvent, so m_pressed
// stays false and the release after it does nothing.
void PictureView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QAbstractScrollArea::mouseDoubleClickEvent(event);
}

void PictureView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // With Ctrl the wheel zooms around the pointer, and the early return keeps the base class
        // from scrolling as well.
        zoomAt(event->angleDelta().y() > 0 ? m_zoom * 1.1 : m_zoom / 1.1, event->position());
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void PictureView::scrollContentsBy(int, int)
{
    // Nothing is shifted here: the repaint reads the new scroll values through pictureRect, and
    // the navigator keeps its place.
    scheduleSmooth();
}

} // namespace zk::pictureview
