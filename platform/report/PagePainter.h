#pragma once
// Draws a laid-out page with QPainter: the same code serves the preview, the
// printer, PDF and picture exports.

class QPainter;
class QImage;

namespace zk::report {

struct Page;

// Draws the page with the painter's current transform taken as report units
// (one unit is 1/96 inch on the device); texts are sized for the painter's
// device, so they keep their size at any resolution.
void paintPage(QPainter &painter, const Page &page);

// The page as a picture of the given resolution (dots per inch), white paper.
QImage pageImage(const Page &page, double dpi);

} // namespace zk::report
