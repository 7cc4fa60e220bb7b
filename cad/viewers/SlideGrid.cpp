/*
 * Draws the slides as cells of one widget and turns mouse positions back into slide indices.
 * SlideGeometry holds the arithmetic that painting, hit testing and partial repaints share, so the
 * three agree on where a cell lies. Slides are appended first and get their pictures later by
 * index; until then a cell shows a placeholder. Changes to a single slide repaint just its frame,
 * while a new geometry repaints the whole grid.
 */
#include "cad/viewers/SlideGrid.h"

#include "platform/metafile/ImageAspect.h"

#include <QFileInfo>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolTip>

#include <cmath>

namespace zk::viewers {

// With a scroll width of 800 and 4 per row, W is 200 and H is 194 / 1.4 = 138.57, rounded to 139.
// A perRow below 1 counts as 1, which keeps the divisions by perRow valid.
SlideGeometry SlideGeometry::of(int scrollWidth, int perRow)
{
    SlideGeometry g;
    g.perRow = qMax(1, perRow);
    g.width = int(std::lround(double(scrollWidth) / g.perRow));
    g.height = int(std::lround((g.width - 6) / 1.4));
    return g;
}

QRect SlideGeometry::frameRect(int index) const
{
    // Columns are W - 6 apart but frames are W - 5 wide, so neighbours share one pixel line; rows
    // overlap by one pixel in the same way. For W = 200 and H = 139, slide 5 of rows of 4 starts
    // at x = 194, y = 139.
    const int x = (index % perRow) * (width - 6);
    const int y = (index / perRow) * height;
    return QRect(x, y, width - 5, height + 1);
}

QRect SlideGeometry::pictureRect(int index) const
{
    const QRect f = frameRect(index);
    return QRect(f.x() + 2, f.y() + 2, width - 9, height - 3);
}

int SlideGeometry::contentHeight(int count) const
{
    // Rounds up to whole rows: 9 slides at 4 per row give (9 + 3) / 4 = 3 rows. The extra pixel
    // holds the bottom line of the last row, so H = 139 gives 418.
    const int rows = (count + perRow - 1) / perRow;
    return rows * height + 1;
}

SlideGrid::SlideGrid(QWidget *parent)
    : QWidget(parent)
{
    // Without tracking, move events would come only while a button is held, and the hover frame
    // and slideEntered depend on them.
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
    setPalette(pal);
}

void SlideGrid::setGeometryOfSlides(const SlideGeometry &geometry)
{
    m_geometry = geometry;
    updateHeight();
    update();
}

void SlideGrid::setCheckable(bool on)
{
    m_checkable = on;
    update();
}

// Returns the new slide's index, which stays valid for setPicture and setChecked until clear() is
// called.
int SlideGrid::add(const Slide &slide)
{
    m_slides.append(slide);
    updateHeight();
    update(m_geometry.frameRect(count() - 1));
    return count() - 1;
}

void SlideGrid::clear()
{
    m_slides.clear();
    m_current = -1;
    updateHeight();
    update();
}

void SlideGrid::setPicture(int index, const QImage &picture)
{
    if (index < 0 || index >= count())
        return;
    m_slides[index].picture = picture;
    // A null picture marks the slide as failed, which lets the painting tell a file that cannot be
    // shown from one still awaited.
    m_slides[index].failed = picture.isNull();
    update(m_geometry.frameRect(index));
}

void SlideGrid::setChecked(int index, bool checked)
{
    // An unchanged state returns early, so checkToggled reports real changes only and a handler
    // that sets the same state again does not loop.
    if (index < 0 || index >= count() || m_slides[index].checked == checked)
        return;
    m_slides[index].checked = checked;
    update(m_geometry.frameRect(index));
    emit checkToggled(index, checked);
}

void SlideGrid::setCurrent(int index)
{
    const int old = m_current;
    m_current = index;
    if (old >= 0)
        update(m_geometry.frameRect(old));
    if (index >= 0)
        update(m_geometry.frameRect(index));
}

// Gives the index of the slide under a point in grid coordinates, or -1 for a point on none.
int SlideGrid::slideAt(QPoint pos) const
{
    // The column division needs W above 6; a geometry not yet set has W = 0. From W = 7 on,
    // SlideGeometry::of gives a height of at least 1, so the row division holds too.
    if (m_geometry.width <= 6 || pos.x() < 0 || pos.y() < 0)
        return -1;
    const int col = pos.x() / (m_geometry.width - 6);
    const int row = pos.y() / m_geometry.height;
    // Without this test a point right of the last column would count as the first slide of the
    // next row.
    if (col >= m_geometry.perRow)
        return -1;
    const int index = row * m_geometry.perRow + col;
    return index < count() && m_geometry.frameRect(index).contains(pos) ? index : -1;
}

QRect SlideGrid::checkRect(int index) const
{
    const QRect f = m_geometry.frameRect(index);
    const int h = qMax(fontMetrics().height(), 16) + 4;
    // The strip spans nearly the whole frame width, so a click on the file name toggles the check
    // box as well.
    return QRect(f.x() + 4, f.y() + 4, f.width() - 8, h);
}

QSize SlideGrid::sizeHint() const
{
    return QSize(m_geometry.perRow * (m_geometry.width - 6) + 6, m_geometry.contentHeight(count()));
}

void SlideGrid::updateHeight()
{
    // The minimum height is what makes a scroll area with a resizable widget offer scrolling. The
    // resize below lets the grid grow at once but does not make it lower.
    setMinimumHeight(m_geometry.contentHeight(count()));
    resize(width(), qMax(height(), minimumHeight()));
}

void SlideGrid::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QRect dirty = event->rect();
    // Only rows touched by the dirty area are drawn, which keeps repaints short with many slides.
    // A height of 0 would divide by zero and is taken as row 0.
    const int firstRow = m_geometry.height > 0 ? dirty.top() / m_geometry.height : 0;
    const int lastRow = m_geometry.height > 0 ? dirty.bottom() / m_geometry.height : 0;
    QFont bold = font();
    bold.setBold(true);
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int col = 0; col < m_geometry.perRow; ++col) {
            const int i = row * m_geometry.perRow + col;
            if (i >= count())
                break;
            const Slide &s = m_slides[i];
            const QRect frame = m_geometry.frameRect(i);
            // Raised frame: light top and left, dark bottom and right.
            p.fillRect(frame, QColor(0x45, 0x45, 0x45));
            // The current slide's colour wins over the hover colour when both fall on the same
            // cell.
            p.setPen(i == m_current ? QColor(255, 170, 0) : (i == m_hover ? QColor(0xa0, 0xc8, 0xff) : QColor(0x80, 0x80, 0x80)));
            p.drawLine(frame.topLeft(), frame.topRight());
            p.drawLine(frame.topLeft(), frame.bottomLeft());
            p.setPen(QColor(0x15, 0x15, 0x15));
            p.drawLine(frame.bottomLeft(), frame.bottomRight());
            p.drawLine(frame.topRight(), frame.bottomRight());
            const QRect pic = m_geometry.pictureRect(i);
            if (!s.picture.isNull()) {
                p.fillRect(pic, Qt::white);
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                // The fitted rectangle is worked out from sizes alone and then moved to the cell's
                // picture area.
                p.drawImage(zk::metafile::aspectRect(pic.size(), s.picture.size()).translated(pic.topLeft()), s.picture);
            } else {
                p.setPen(QColor(0xb0, 0xb0, 0xb0));
                p.drawText(pic, Qt::AlignCenter | Qt::TextWordWrap,
                           s.failed ? QStringLiteral("Datei kann nicht angezeigt werden") : QStringLiteral("…"));
            }
            if (m_checkable) {
                const QRect cr = checkRect(i);
                QStyleOptionButton opt;
                opt.initFrom(this);
                opt.rect = QRect(cr.x() + 2, cr.y() + (cr.height() - 16) / 2, 16, 16);
                opt.state = QStyle::State_Enabled | (s.checked ? QStyle::State_On : QStyle::State_Off);
                // A translucent white strip keeps the black name readable over dark pictures. It
                // is as wide as the name plus 22 pixels for the box and its gaps, at most the
                // whole check strip.
                p.fillRect(QRect(cr.topLeft(), QSize(qMin(cr.width(), 22 + QFontMetrics(bold).horizontalAdvance(QFileInfo(s.path).fileName())), cr.height())),
                           QColor(255, 255, 255, 200));
                style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &p, this);
                p.setFont(bold);
                p.setPen(Qt::black);
                p.drawText(cr.adjusted(22, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                           QFontMetrics(bold).elidedText(QFileInfo(s.path).fileName(), Qt::ElideMiddle, cr.width() - 24));
                // The normal font has to return here, or the placeholder texts of the following
                // cells would be bold.
                p.setFont(font());
            }
        }
    }
}

void SlideGrid::mouseMoveEvent(QMouseEvent *event)
{
    const int i = slideAt(event->position().toPoint());
    // Moves within one slide do nothing, so slideEntered comes once per entry; moving onto empty
    // ground clears the hover without a signal.
    if (i != m_hover) {
        const int old = m_hover;
        m_hover = i;
        if (old >= 0)
            update(m_geometry.frameRect(old));
        if (i >= 0) {
            update(m_geometry.frameRect(i));
            emit slideEntered(i);
        }
    }
}

void SlideGrid::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // update() only schedules the repaint, so the cell is drawn after m_hover has become -1 and
    // loses its hover colour.
    if (m_hover >= 0)
        update(m_geometry.frameRect(m_hover));
    m_hover = -1;
}

void SlideGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    const int i = slideAt(pos);
    if (i < 0)
        return;
    // A hit on the check strip toggles and ends here, so it does not also count as a click on the
    // slide.
    if (m_checkable && checkRect(i).contains(pos)) {
        setChecked(i, !m_slides[i].checked);
        return;
    }
    emit slideClicked(i);
}

bool SlideGrid::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int i = slideAt(help->pos());
        if (i >= 0)
            QToolTip::showText(help->globalPos(), m_slides[i].path, this);
        else
            QToolTip::hideText();
        // Reporting the event as handled keeps the default tool tip handling out, also where no
        // slide lies under the mouse.
        return true;
    }
    return QWidget::event(event);
}

} // namespace zk::viewers
