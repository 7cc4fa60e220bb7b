/*
 * Draws a laid-out page onto any QPainter, or into a new image. paintPage walks the items in list
 * order, so later ones cover earlier ones, and hands each to the helper for its kind between the
 * background fill and the frame. The helpers work in report units and rely on the caller having
 * scaled the painter to its device, as pageImage does. They share that one painter, so a helper
 * that changes the clip or the transform saves and restores it, while pen and font are set anew
 * before use. Text goes through setFont, which offsets the device's own resolution and keeps the
 * last font per thread.
 */
#include "platform/report/PagePainter.h"

#include <platform/report/Page.h>

#include <QAbstractTextDocumentLayout>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>

#include <cmath>

namespace zk::report {

namespace {

// Qt turns points into pixels with the device's resolution, and the painter's scale would enlarge
// the text a second time. At 300 dpi, 9.75 points become 3.12, which is again 13 report units high
// before scaling.
QFont deviceFont(const QFont &font, const QPainter &painter)
{
    QFont f = font;
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    if (dpi > 0 && dpi != 96)
        f.setPointSizeF(font.pointSizeF() * 96.0 / dpi);
    return f;
}

// Sets the font sized for the painter's device. Consecutive texts mostly
// share their font: the sized font of the last call is kept and reused.
void setFont(QPainter &p, const QFont &font)
{
    // Being thread-local, the cache needs no lock when pages are painted on several threads.
    thread_local QFont lastSource;
    thread_local QFont lastDevice;
    thread_local int lastDpi = 0;
    const int dpi = p.device() ? p.device()->logicalDpiY() : 96;
    if (dpi == lastDpi && font == lastSource) {
        // A cache hit does not prove that this painter has the font: it may be another painter, or
        // a restore() may have brought an older font back.
        if (!(p.font() == lastDevice))
            p.setFont(lastDevice);
        return;
    }
    lastSource = font;
    lastDpi = dpi;
    lastDevice = deviceFont(font, p);
    p.setFont(lastDevice);
}

void drawFrame(QPainter &p, const PageItem &it)
{
    if (!it.frame.sides)
        return;
    QPen pen(it.frame.color, it.frame.width, it.frame.style);
    // Square caps extend each line by half its width, so that two sides meeting at a corner leave
    // no notch.
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    const QRectF r = it.rect;
    if (it.frame.sides & Frame::Left)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (it.frame.sides & Frame::Right)
        p.drawLine(r.topRight(), r.bottomRight());
    if (it.frame.sides & Frame::Top)
        p.drawLine(r.topLeft(), r.topRight());
    if (it.frame.sides & Frame::Bottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
}

void drawText(QPainter &p, const PageItem &it)
{
    if (it.lines.isEmpty())
        return;
    // Saving and clipping cost much in a PDF; only texts that need them pay.
    const bool save = it.rotation || it.clip;
    if (save)
        p.save();
    // A text ends at its object's edges, as the report shows it.
    if (it.clip && !it.rotation)
        p.setClipRect(it.rect, Qt::IntersectClip);
    setFont(p, it.font);
    p.setPen(it.textColor);
    QRectF box = it.rect;
    if (it.rotation) {
        p.translate(box.center());
        // Qt turns clockwise for positive angles, so the negated angle turns the text
        // counter-clockwise about the object's centre.
        p.rotate(-it.rotation);
        // A quarter turn swaps the sides: an object 20 wide and 100 high gets a box 100 wide and
        // 20 high around the new origin, and the lines run along the long side.
        if (it.rotation == 90 || it.rotation == 270)
            box = QRectF(-box.height() / 2, -box.width() / 2, box.height(), box.width());
        else
            box = QRectF(-box.width() / 2, -box.height() / 2, box.width(), box.height());
    }
    // The fallback measures the painter's current font, so setFont must have run before this.
    const double step = it.lineStep > 0 ? it.lineStep : p.fontMetrics().height();
    const double blockHeight = it.lines.size() * step;
    double y = box.top() + it.gapY;
    // Three lines of 15 in a box 60 high with gapY 1 start 14 below the top when aligned to the
    // bottom, and 7.5 below it when centred, where gapY plays no part. A block taller than its box
    // starts above the top edge in the centred case.
    if (it.align & Qt::AlignBottom)
        y = box.bottom() - it.gapY - blockHeight;
    else if (it.align & Qt::AlignVCenter)
        y = box.top() + (box.height() - blockHeight) / 2;
    const double x = box.left() + it.gapX;
    const double w = box.width() - 2 * it.gapX;
    // Alignments other than right and centre, justified included, are drawn from the left.
    Qt::Alignment h = Qt::AlignLeft;
    if (it.align & Qt::AlignRight)
        h = Qt::AlignRight;
    else if (it.align & Qt::AlignHCenter)
        h = Qt::AlignHCenter;
    for (const QString &line : it.lines) {
        // The lines were broken during layout, so they must not wrap again here; glyphs may reach
        // beyond the line's rectangle.
        p.drawText(QRectF(x, y, w, step), int(h | Qt::AlignTop) | Qt::TextDontClip | Qt::TextSingleLine, line);
        y += step;
    }
    if (save)
        p.restore();
}

// The outline takes the frame's pen whatever frame.sides says, and an invalid fill leaves the
// inside transparent. The two diagonals are plain lines and ignore the fill.
void drawShape(QPainter &p, const PageItem &it)
{
    p.setPen(QPen(it.frame.color, it.frame.width, it.frame.style));
    p.setBrush(it.fill.isValid() ? QBrush(it.fill) : Qt::NoBrush);
    const QRectF r = it.rect;
    switch (it.shape) {
    case PageItem::Shape::Rectangle: p.drawRect(r); break;
    case PageItem::Shape::RoundRectangle: {
        // A quarter of the shorter side: a shape of 80 by 40 gets corners of radius 10.
        const double radius = std::min(r.width(), r.height()) / 4;
        p.drawRoundedRect(r, radius, radius);
        break;
    }
    case PageItem::Shape::Ellipse: p.drawEllipse(r); break;
    case PageItem::Shape::Triangle: {
        const QPointF pts[] = {{r.center().x(), r.top()}, r.bottomRight(), r.bottomLeft()};
        p.drawPolygon(pts, 3);
        break;
    }
    case PageItem::Shape::Diamond: {
        const QPointF pts[] = {{r.center().x(), r.top()}, {r.right(), r.center().y()},
                               {r.center().x(), r.bottom()}, {r.left(), r.center().y()}};
        p.drawPolygon(pts, 4);
        break;
    }
    case PageItem::Shape::Diagonal1: p.drawLine(r.bottomLeft(), r.topRight()); break;
    case PageItem::Shape::Diagonal2: p.drawLine(r.topLeft(), r.bottomRight()); break;
    }
    p.setBrush(Qt::NoBrush);
}

void drawPicture(QPainter &p, const PageItem &it)
{
    if (it.image.isNull())
        return;
    const QRectF r = it.rect;
    QSizeF size = it.image.size(); // one pixel per unit when not stretched
    if (it.stretchPicture) {
        // An image of 200 by 100 in an object of 100 by 100 becomes 100 by 50 when the aspect is
        // kept, and is then centred with 25 units free above and below.
        size = it.keepAspect ? size.scaled(r.size(), Qt::KeepAspectRatio) : r.size();
    }
    QRectF target(r.topLeft(), size);
    if (it.centerPicture || (it.stretchPicture && it.keepAspect))
        target.moveCenter(r.center());
    // Only a picture larger than its object needs cutting.
    if (r.contains(target.adjusted(0.01, 0.01, -0.01, -0.01))) {
        p.drawImage(target, it.image);
        return;
    }
    p.save();
    p.setClipRect(r, Qt::IntersectClip);
    p.drawImage(target, it.image);
    p.restore();
}

void drawGradient(QPainter &p, const PageItem &it)
{
    const QRectF r = it.rect;
    QBrush brush;
    switch (it.gradientStyle) {
    case 1: {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, it.fill);
        g.setColorAt(1, it.endColor);
        brush = g;
        break;
    }
    case 2:
    case 3: {
        // Both styles give the same circular gradient, with endColor in the middle and fill at the
        // rim. The radius is half the longer side; whatever lies beyond it, such as the corners,
        // keeps the fill colour.
        QRadialGradient g(r.center(), std::max(r.width(), r.height()) / 2);
        g.setColorAt(0, it.endColor);
        g.setColorAt(1, it.fill);
        brush = g;
        break;
    }
    case 4: {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, it.fill);
        g.setColorAt(0.5, it.endColor);
        g.setColorAt(1, it.fill);
        brush = g;
        break;
    }
    case 5: {
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, it.fill);
        g.setColorAt(0.5, it.endColor);
        g.setColorAt(1, it.fill);
        brush = g;
        break;
    }
    // Style 0 and any unknown number run from left to right.
    default: {
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, it.fill);
        g.setColorAt(1, it.endColor);
        brush = g;
        break;
    }
    }
    p.fillRect(r, brush);
}

void drawCheckBox(QPainter &p, const PageItem &it)
{
    const QRectF r = it.rect;
    // An unchecked box gets no mark, but paintPage still draws its background and frame.
    if (!it.checked)
        return;
    // The mark keeps a fifth of the size free on each side: in a box 16 wide it is 9.6 wide, drawn
    // with a pen of 2.
    const QRectF m = r.adjusted(r.width() * 0.2, r.height() * 0.2, -r.width() * 0.2, -r.height() * 0.2);
    p.setPen(QPen(it.textColor, std::max(1.0, r.width() / 8), Qt::SolidLine, Qt::RoundCap));
    switch (it.checkStyle) {
    case 1: {
        const QPointF pts[] = {{m.left(), m.center().y()}, {m.left() + m.width() / 3, m.bottom()}, m.topRight()};
        p.drawPolyline(pts, 3);
        break;
    }
    case 3:
        p.drawLine(QPointF(m.center().x(), m.top()), QPointF(m.center().x(), m.bottom()));
        p.drawLine(QPointF(m.left(), m.center().y()), QPointF(m.right(), m.center().y()));
        break;
    // Styles 0 and 2, and any unknown number, share the diagonal cross.
    default:
        p.drawLine(m.topLeft(), m.bottomRight());
        p.drawLine(m.bottomLeft(), m.topRight());
        break;
    }
}

void drawBarcode(QPainter &p, const PageItem &it)
{
    if (it.modules.isEmpty())
        return;
    int total = 0;
    for (int m : it.modules)
        total += m;
    const QRectF r = it.rect;
    double textHeight = 0;
    if (!it.barText.isEmpty()) {
        setFont(p, it.font);
        // Points become report units, plus a fifth for the line: 9.75 points need 15.6 units,
        // which are taken from the height of the bars.
        textHeight = it.font.pointSizeF() * 96.0 / 72.0 * 1.2;
    }
    // The code is stretched to the full width: 95 modules across 190 units make each module 2
    // units wide.
    const double module = r.width() / total;
    const double barHeight = std::max(1.0, r.height() - textHeight);
    double x = r.left();
    bool bar = true;
    for (int m : it.modules) {
        if (bar)
            p.fillRect(QRectF(x, r.top(), m * module, barHeight), Qt::black);
        x += m * module;
        bar = !bar;
    }
    if (!it.barText.isEmpty()) {
        p.setPen(Qt::black);
        p.drawText(QRectF(r.left(), r.top() + barHeight, r.width(), textHeight), Qt::AlignCenter, it.barText);
    }
}

void drawRichText(QPainter &p, const PageItem &it)
{
    // Laid out at 96 dpi and drawn as a picture of three times that, so the
    // text keeps its line breaks on every device.
    const double scale = 3;
    QImage img(int(std::ceil(it.rect.width() * scale)), int(std::ceil(it.rect.height() * scale)),
               QImage::Format_ARGB32_Premultiplied);
    // A rectangle without width or height yields a null image, which cannot be painted on.
    if (img.isNull())
        return;
    // 3780 dots per metre are 96 dpi. The document measures its fonts against this image, so the
    // resolution must be set before the layout; the factor of three comes from the painter's scale
    // alone.
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    img.fill(Qt::transparent);
    {
        // The inner block ends this painter and destroys the document before the image they refer
        // to is drawn.
        QPainter ip(&img);
        ip.scale(scale, scale);
        QTextDocument doc;
        doc.setDocumentMargin(2);
        doc.documentLayout()->setPaintDevice(&img);
        doc.setHtml(it.html);
        doc.setTextWidth(it.rect.width());
        doc.drawContents(&ip, QRectF(0, 0, it.rect.width(), it.rect.height()));
    }
    p.drawImage(it.rect, img);
}

} // namespace

void paintPage(QPainter &p, const Page &page)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (const PageItem &it : page.items) {
        // Shapes and gradients use the fill themselves; filling the rectangle here would also
        // colour the area outside an ellipse or a triangle.
        if (it.fill.isValid() && it.kind != PageItem::Kind::Shape && it.kind != PageItem::Kind::Gradient)
            p.fillRect(it.rect, it.fill);
        switch (it.kind) {
        case PageItem::Kind::Text: drawText(p, it); break;
        case PageItem::Kind::Line: {
            p.setPen(QPen(it.frame.color, it.frame.width, it.frame.style));
            p.drawLine(it.rect.topLeft(), it.rect.bottomRight());
            // Lines and shapes have already used the frame's pen for their own strokes, so they
            // skip drawFrame. The other kinds get their frame last, on top of the content.
            continue;
        }
        case PageItem::Kind::Shape: drawShape(p, it); continue;
        case PageItem::Kind::Picture: drawPicture(p, it); break;
        case PageItem::Kind::Gradient: drawGradient(p, it); break;
        case PageItem::Kind::CheckBox: drawCheckBox(p, it); break;
        case PageItem::Kind::Barcode: drawBarcode(p, it); break;
        case PageItem::Kind::RichText: drawRichText(p, it); break;
        }
        drawFrame(p, it);
    }
    p.restore();
}

QImage pageImage(const Page &page, double dpi)
{
    const double scale = dpi / 96.0;
    // Rounding up keeps the last partial pixel of the paper: 793.7 units at 192 dpi give 1588
    // pixels.
    QImage img(int(std::ceil(page.size.width() * scale)), int(std::ceil(page.size.height() * scale)),
               QImage::Format_RGB32);
    // The resolution must be in place before painting, since setFont reads it back from the image
    // to size the text. 300 dpi become 11811 dots per metre.
    const int dpm = int(std::lround(dpi / 0.0254));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    QPainter p(&img);
    p.scale(scale, scale);
    paintPage(p, page);
    return img;
}

} // namespace zk::report
