/*
 * Draws a panel from the outside inwards: fill, border, outer bevel, inner bevel, then the caption
 * in what is left. One rectangle runs through paintEvent, and each frame shrinks it.
 * updateAlignMargin adds up the same widths and hands the sum to setAlignMargin, so the setters
 * for bevels and border call it as well as asking for a repaint.
 */
#include "masks/controls/MaskPanel.h"

#include "masks/controls/MaskAlign.h"
#include "masks/definition/MaskColor.h"
#include "masks/definition/MaskText.h"

#include <QPainter>

namespace zk::masks {

namespace {

// Two-coloured frame of the given width: top-left in one colour, bottom-right
// in the other.
void frame3D(QPainter &p, QRect &r, const QColor &topLeft, const QColor &bottomRight, int width)
{
    // The second colour is drawn last and so owns the top-right and bottom-left corners. The
    // caller's rectangle ends up smaller by width pixels on each side.
    for (int i = 0; i < width; ++i) {
        p.setPen(topLeft);
        p.drawLine(r.left(), r.top(), r.right(), r.top());
        p.drawLine(r.left(), r.top(), r.left(), r.bottom());
        p.setPen(bottomRight);
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        r.adjust(1, 1, -1, -1);
    }
}

} // namespace

MaskPanel::MaskPanel(QWidget *parent)
    : QWidget(parent)
{
}

void MaskPanel::setCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void MaskPanel::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void MaskPanel::setBevels(int outer, int inner, int width)
{
    m_outer = outer;
    m_inner = inner;
    // A negative width would make the margin too small and let a Space bevel grow the rectangle.
    m_bevelWidth = qMax(0, width);
    updateAlignMargin();
    update();
}

void MaskPanel::setBorderStyle(int style, bool ctl3D)
{
    m_borderStyle = style;
    m_ctl3D = ctl3D;
    updateAlignMargin();
    update();
}

void MaskPanel::updateAlignMargin()
{
    // Must match what paintEvent takes off: a 3D border draws two one-pixel frames, a flat one
    // draws one. A 3D border and two bevels of width 3 give 2 + 3 + 3 = 8.
    int margin = 0;
    if (m_borderStyle == 1)
        margin += m_ctl3D ? 2 : 1;
    if (m_outer != None)
        margin += m_bevelWidth;
    if (m_inner != None)
        margin += m_bevelWidth;
    setAlignMargin(this, margin);
}

void MaskPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QRect r = rect();
    if (m_color.isValid())
        p.fillRect(r, m_color);
    const QColor shadow = MaskColor(qint32(0xFF000010u)).toQColor();    // clBtnShadow
    const QColor highlight = MaskColor(qint32(0xFF000014u)).toQColor(); // clBtnHighlight
    if (m_borderStyle == 1) {
        if (m_ctl3D) {
            frame3D(p, r, shadow, highlight, 1);
            frame3D(p, r, MaskColor(qint32(0xFF000015u)).toQColor(), MaskColor(qint32(0xFF000016u)).toQColor(), 1);
        } else {
            frame3D(p, r, Qt::black, Qt::black, 1);
        }
    }
    const auto bevel = [&](int kind) {
        if (kind == Lowered)
            frame3D(p, r, shadow, highlight, m_bevelWidth);
        else if (kind == Raised)
            frame3D(p, r, highlight, shadow, m_bevelWidth);
        else if (kind == Space)
            r.adjust(m_bevelWidth, m_bevelWidth, -m_bevelWidth, -m_bevelWidth);
    };
    bevel(m_outer);
    bevel(m_inner);
    if (!m_caption.isEmpty()) {
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(font());
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, withoutAccelerators(m_caption));
    }
}

} // namespace zk::masks
