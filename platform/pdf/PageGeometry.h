#pragma once
// Where a PDF page's points land on its picture: the picture of a page at a
// zoom (1.0 = 100 %, the page at 96 pixels per inch) turned clockwise by
// quarter turns. The view, the exports and the tests use the same mapping.

#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

namespace zk::pdf {

class PageGeometry
{
public:
    // `pagePoints`: the page's size in points (1/72 inch), unturned.
    PageGeometry(QSizeF pagePoints, double zoom, int quarterTurns);

    static constexpr double kPixelsPerPoint = 96.0 / 72.0;

    // The picture's size in pixels (width and height exchanged for 90 and 270).
    QSize pixelSize() const;
    double scale() const { return m_scale; }
    int quarterTurns() const { return m_turns; }

    QPointF toPixels(QPointF pagePoint) const;
    QPointF toPoints(QPointF pixel) const;
    QPolygonF toPixels(const QPolygonF &pagePolygon) const;
    QRectF toPixels(const QRectF &pageRect) const;

private:
    QSizeF m_page;
    double m_scale;
    int m_turns;
};

} // namespace zk::pdf
