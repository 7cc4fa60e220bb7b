/*
 * Keeps one rendered page picture and paints it with search hits and the text selection on top.
 * Changes of document, page, zoom or rotation first settle the zoom factor, then render a new
 * picture and adjust the scroll bars; scrolling and marking only repaint the existing picture.
 * Selection and hits are held in page points and converted with PageGeometry at paint time, so
 * they stay in place at any zoom or rotation. Mouse positions take the opposite way, from viewport
 * to page points.
 */
#include "platform/pdf/PdfPageView.h"

#include "platform/pdf/PageGeometry.h"
#include "platform/pdf/PdfPicture.h"
#include "platform/pdf/PdfSearch.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QScrollBar>

namespace zk::pdf {

namespace {
constexpr int kMargin = 8;
// The last number is the alpha value: the colours are translucent, so the page text stays readable
// beneath them.
const QColor kSelectionColour(0, 120, 215, 90);
const QColor kHitColour(255, 200, 0, 110);
const QColor kCurrentHitColour(255, 120, 0, 150);
} // namespace

PdfPageView::PdfPageView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    // Clicks and the Tab key give the view the focus, which it needs to receive the keys handled
    // in keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
}

PdfPageView::~PdfPageView() = default;

void PdfPageView::setDocument(QPdfDocument *document)
{
    // Without this, a document that was shown earlier would go on resetting the view whenever its
    // status changes.
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    m_document = document;
    if (m_document) {
        connect(m_document, &QPdfDocument::statusChanged, this, [this] { documentChanged(); });
        connect(m_document, &QObject::destroyed, this, [this] {
            // Only the QObject part of the document is left at this point, so it must not be asked
            // for anything. With a null pointer pageCount() is 0 and documentChanged() clears the
            // picture.
            m_document = nullptr;
            documentChanged();
        });
    }
    documentChanged();
}

void PdfPageView::documentChanged()
{
    // The page is reset before applyZoomMode(), which measures page m_page. This runs on each
    // status change, so a document that becomes ready starts on its first page, and the signal is
    // sent even if the page number was 0 before.
    m_page = 0;
    m_selection.reset();
    m_currentResult = -1;
    // A document being closed or loaded still answers with its old pages:
    // drawing them would cost a whole render that nobody sees.
    if (m_document && m_document->status() != QPdfDocument::Status::Ready) {
        m_picture = QImage();
        updateScrollBars();
        viewport()->update();
    } else {
        applyZoomMode();
        render();
    }
    emit currentPageChanged(m_page);
}

int PdfPageView::pageCount() const
{
    return m_document ? m_document->pageCount() : 0;
}

void PdfPageView::setPage(int page)
{
    // Out-of-range pages are clamped, so callers may pass m_page + 1 on the last page or -1 on the
    // first; nothing happens then. With no pages the upper limit is 0.
    page = qBound(0, page, qMax(0, pageCount() - 1));
    if (page == m_page)
        return;
    m_page = page;
    // The selection belongs to the text of the old page. The fit is computed again because pages
    // of one document can differ in size.
    m_selection.reset();
    applyZoomMode();
    render();
    verticalScrollBar()->setValue(0);
    emit currentPageChanged(m_page);
}

void PdfPageView::setZoomFactor(double zoom)
{
    // Set before the early return, so that asking for the factor already in use still ends the
    // fitting to the window.
    m_mode = ZoomMode::Custom;
    zoom = qBound(0.05, zoom, 10.0);
    // An equal zoom is skipped only if a picture exists; otherwise rendering is tried again.
    if (qFuzzyCompare(zoom, m_zoom) && !m_picture.isNull())
        return;
    m_zoom = zoom;
    render();
    emit zoomFactorChanged(m_zoom);
}

void PdfPageView::setZoomMode(ZoomMode mode)
{
    m_mode = mode;
    const double before = m_zoom;
    applyZoomMode();
    render();
    if (!qFuzzyCompare(before, m_zoom))
        emit zoomFactorChanged(m_zoom);
}

void PdfPageView::applyZoomMode()
{
    if (m_mode == ZoomMode::Custom || pageCount() == 0)
        return;
    // The page size in pixels at zoom 1.0, with the rotation applied, so that room divided by it
    // is the zoom itself. A 600x800 point page gives 800x1067; in a viewport of 816x616 the room
    // is 800x600, so PageWidth yields 1.0 and WholePage about 0.56.
    const QSizeF unit = QSizeF(PageGeometry(m_document->pagePointSize(m_page), 1.0, m_turns).pixelSize());
    if (unit.isEmpty())
        return;
    // At least 1, so that a viewport smaller than its margins does not give a zero or negative
    // zoom.
    const QSizeF room(qMax(1, viewport()->width() - 2 * kMargin), qMax(1, viewport()->height() - 2 * kMargin));
    const double byWidth = room.width() / unit.width();
    const double byHeight = room.height() / unit.height();
    m_zoom = m_mode == ZoomMode::PageWidth ? byWidth : qMin(byWidth, byHeight);
    m_zoom = qMax(0.05, m_zoom);
}

void PdfPageView::setQuarterTurns(int turns)
{
    // Brings any count into 0 to 3, so that a full turn compares equal below and causes no new
    // render.
    turns = ((turns % 4) + 4) % 4;
    if (turns == m_turns)
        return;
    m_turns = turns;
    const double before = m_zoom;
    applyZoomMode();
    render();
    if (!qFuzzyCompare(before, m_zoom))
        emit zoomFactorChanged(m_zoom);
}

void PdfPageView::setTool(Tool tool)
{
    m_tool = tool;
    viewport()->setCursor(tool == Tool::Hand ? Qt::OpenHandCursor : Qt::IBeamCursor);
}

QString PdfPageView::selectedText() const
{
    return m_selection ? m_selection->text() : QString();
}

void PdfPageView::selectAll()
{
    if (pageCount() == 0)
        return;
    m_selection = m_document->getAllText(m_page);
    // An invalid selection is stored as none; painting and selectedText() then need to test only
    // whether one is present.
    if (!m_selection->isValid())
        m_selection.reset();
    viewport()->update();
}

void PdfPageView::clearSelection()
{
    m_selection.reset();
    viewport()->update();
}

bool PdfPageView::copySelection()
{
    const QString text = selectedText();
    // The clipboard keeps its content when there is nothing to copy.
    if (text.isEmpty())
        return false;
    QApplication::clipboard()->setText(text);
    return true;
}

void PdfPageView::setSearch(PdfSearch *search)
{
    if (m_search)
        disconnect(m_search, nullptr, this, nullptr);
    m_search = search;
    // The index counts in the old search's hits and means nothing in the new one.
    m_currentResult = -1;
    if (m_search)
        connect(m_search, &PdfSearch::hitsChanged, this, [this] { viewport()->update(); });
    viewport()->update();
}

void PdfPageView::setCurrentSearchResult(int index)
{
    // An index outside the hits, such as -1, leaves no hit marked as current and does not move the
    // view.
    m_currentResult = -1;
    if (!m_search || index < 0 || index >= m_search->count()) {
        viewport()->update();
        return;
    }
    m_currentResult = index;
    const PdfSearch::Hit &hit = m_search->hit(index);
    setPage(hit.page);
    // Bring the hit into view.
    if (!hit.bounds.isEmpty() && !m_picture.isNull()) {
        // Built after setPage(), which may have changed both the page size and the zoom.
        const PageGeometry g(m_document->pagePointSize(m_page), m_zoom, m_turns);
        const QRectF r = g.toPixels(hit.bounds.first()).boundingRect();
        // Puts the centre of the hit's first polygon near the middle of the viewport. The scroll
        // bar clamps the value to its range, so hits near an edge need no special case.
        verticalScrollBar()->setValue(int(r.center().y()) - viewport()->height() / 2);
        horizontalScrollBar()->setValue(int(r.center().x()) - viewport()->width() / 2);
    }
    viewport()->update();
}

void PdfPageView::render()
{
    // Uses m_zoom as it stands, so callers run applyZoomMode() first where a fit mode may apply.
    m_picture = pageCount() > 0 ? renderPage(*m_document, m_page, m_zoom, m_turns) : QImage();
    updateScrollBars();
    viewport()->update();
}

void PdfPageView::updateScrollBars()
{
    const QSize content = m_picture.size() + QSize(2 * kMargin, 2 * kMargin);
    horizontalScrollBar()->setRange(0, qMax(0, content.width() - viewport()->width()));
    // A picture 800 pixels high in a viewport of 600 gives a range of 0 to 216, that is 800 plus
    // two margins of 8, less 600. If everything fits, the range is 0 to 0.
    verticalScrollBar()->setRange(0, qMax(0, content.height() - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
}

QRect PdfPageView::pageRect() const
{
    const QSize size = m_picture.size();
    int x = kMargin - horizontalScrollBar()->value();
    // In the same example, scrolling to 216 puts y at -208; the page then ends at 592 and leaves
    // the lower margin of 8 visible.
    int y = kMargin - verticalScrollBar()->value();
    // Centred while it is smaller than the viewport.
    if (size.width() + 2 * kMargin <= viewport()->width())
        x = (viewport()->width() - size.width()) / 2;
    if (size.height() + 2 * kMargin <= viewport()->height())
        y = (viewport()->height() - size.height()) / 2;
    return QRect(QPoint(x, y), size);
}

QPointF PdfPageView::pagePointAt(QPoint pos) const
{
    const PageGeometry g(m_document->pagePointSize(m_page), m_zoom, m_turns);
    // The position is not clamped: dragging beyond the page gives points outside it.
    return g.toPoints(QPointF(pos - pageRect().topLeft()));
}

void PdfPageView::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    if (m_picture.isNull())
        return;
    const QRect r = pageRect();
    p.fillRect(r.translated(3, 3), QColor(0, 0, 0, 60));
    p.drawImage(r.topLeft(), m_picture);
    const PageGeometry g(m_document->pagePointSize(m_page), m_zoom, m_turns);
    // PageGeometry counts pixels from the picture's corner, so the origin is moved there before
    // hits and selection are drawn.
    p.translate(r.topLeft());
    p.setPen(Qt::NoPen);
    if (m_search) {
        for (int i : m_search->hitsOnPage(m_page)) {
            p.setBrush(i == m_currentResult ? kCurrentHitColour : kHitColour);
            for (const QPolygonF &poly : m_search->hit(i).bounds)
                p.drawPolygon(g.toPixels(poly));
        }
    }
    if (m_selection) {
        p.setBrush(kSelectionColour);
        for (const QPolygonF &poly : m_selection->bounds())
            p.drawPolygon(g.toPixels(poly));
    }
}

void PdfPageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (m_mode != ZoomMode::Custom) {
        const double before = m_zoom;
        applyZoomMode();
        // Rendering is the costly step and is left out if the fit gives the same zoom, for example
        // when only the height changes in PageWidth mode. The scroll ranges still need the new
        // viewport size.
        if (!qFuzzyCompare(before, m_zoom)) {
            render();
            emit zoomFactorChanged(m_zoom);
            return;
        }
    }
    updateScrollBars();
}

void PdfPageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || pageCount() == 0)
        return;
    m_pressed = true;
    m_dragged = false;
    m_pressPos = event->position().toPoint();
    // Kept in page points, so the start of a selection stays on the same text if the view scrolls
    // during the drag.
    m_pressPoint = pagePointAt(m_pressPos);
    m_pressScroll = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    if (m_tool == Tool::Hand)
        viewport()->setCursor(Qt::ClosedHandCursor);
}

void PdfPageView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    const QPoint pos = event->position().toPoint();
    // Small movements still count as a click. Once set, the flag stays until the next press, so
    // returning to the start does not turn a drag into a click.
    if ((pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
        m_dragged = true;
    if (!m_dragged)
        return;
    if (m_tool == Tool::Hand) {
        const QPoint delta = pos - m_pressPos;
        // Computed from the scroll position at the press, not from the last move. Starting at 100,
        // a drag of 30 to the right scrolls to 70, so the page follows the mouse.
        horizontalScrollBar()->setValue(m_pressScroll.x() - delta.x());
        verticalScrollBar()->setValue(m_pressScroll.y() - delta.y());
        return;
    }
    m_selection = m_document->getSelection(m_page, m_pressPoint, pagePointAt(pos));
    // A drag over an area without text leaves nothing selected.
    if (!m_selection->isValid() || m_selection->text().isEmpty())
        m_selection.reset();
    viewport()->update();
}

void PdfPageView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    if (m_tool == Tool::Hand)
        viewport()->setCursor(Qt::OpenHandCursor);
    // A click without a drag clears the selection in the select tool; the signal is sent with
    // either tool.
    if (!m_dragged) {
        if (m_tool == Tool::Select)
            clearSelection();
        emit clicked();
    }
}

void PdfPageView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // The two factors cancel each other out, so a step in and a step out return to the same
        // zoom. setZoomFactor() limits the result and leaves the fit modes.
        const double step = event->angleDelta().y() > 0 ? 1.1 : 1 / 1.1;
        setZoomFactor(m_zoom * step);
        return;
    }
    // If the whole page fits, the bar is at its minimum and maximum at once, and a wheel turn in
    // either direction changes the page.
    QScrollBar *bar = verticalScrollBar();
    const int dy = event->angleDelta().y();
    // At the end of a page the wheel goes on to the next one.
    if (dy < 0 && bar->value() >= bar->maximum() && m_page + 1 < pageCount()) {
        setPage(m_page + 1);
        return;
    }
    if (dy > 0 && bar->value() <= bar->minimum() && m_page > 0) {
        setPage(m_page - 1);
        // setPage() scrolls to the top; going backwards, reading continues at the bottom of the
        // previous page.
        bar->setValue(bar->maximum());
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void PdfPageView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    // Page Up and Page Down change the page instead of scrolling. Home and End do so only with
    // Ctrl, and otherwise go to the base class.
    switch (event->key()) {
    case Qt::Key_PageDown: setPage(m_page + 1); return;
    case Qt::Key_PageUp: setPage(m_page - 1); return;
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier) { setPage(0); return; }
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) { setPage(pageCount() - 1); return; }
        break;
    default: break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void PdfPageView::scrollContentsBy(int, int)
{
    // pageRect() reads the scroll bars while painting, so a repaint is enough and the picture is
    // not rendered again.
    viewport()->update();
}

} // namespace zk::pdf
