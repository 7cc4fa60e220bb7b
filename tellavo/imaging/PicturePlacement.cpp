/*
 * Turns a picture's pixel size into device pixels by the chosen print mode and centres the result
 * on the page.
 */
#include "tellavo/imaging/PicturePlacement.h"

namespace zk::tellavo {

QRectF placePicture(QSize pixels, double dotsPerInch, const QRectF &page, double deviceDpi, PrintMode mode,
                    double widthInches, double heightInches)
{
    // An empty picture has no proportions, and the division below would fail for height 0.
    if (pixels.isEmpty())
        return {};
    const double aspect = double(pixels.width()) / pixels.height();
    QSizeF size;
    switch (mode) {
    case PrintMode::OriginalSize: {
        // Pixels over dpi give inches: 960 pixels at 96 dpi are 10 inches, or 6000 device pixels
        // at 600.
        const double dpi = dotsPerInch > 0 ? dotsPerInch : 96.0;
        size = QSizeF(pixels.width() / dpi * deviceDpi, pixels.height() / dpi * deviceDpi);
        break;
    }
    case PrintMode::FullPage:
        size = QSizeF(pixels).scaled(page.size(), Qt::KeepAspectRatio);
        break;
    case PrintMode::SpecificWidth:
        size = QSizeF(widthInches * deviceDpi, widthInches * deviceDpi / aspect);
        break;
    case PrintMode::SpecificHeight:
        size = QSizeF(heightInches * deviceDpi * aspect, heightInches * deviceDpi);
        break;
    case PrintMode::SpecificWidthAndHeight:
        size = QSizeF(widthInches * deviceDpi, heightInches * deviceDpi);
        break;
    case PrintMode::StretchToPage:
        size = page.size();
        break;
    }
    QRectF rect(QPointF(), size);
    // Nothing is cut to the page, so a larger picture sticks out equally on opposite sides.
    rect.moveCenter(page.center());
    return rect;
}

} // namespace zk::tellavo
