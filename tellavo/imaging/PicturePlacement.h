#pragma once
// Where a picture lies on a printed page, by the print modes of the print
// options dialog.

#include <QRectF>
#include <QSize>

namespace zk::tellavo {

// The modes in the numbering the print options dialog passes on.
enum class PrintMode {
    OriginalSize = 0,         // size from the picture's resolution
    FullPage = 1,             // whole page, proportions kept
    SpecificWidth = 2,        // given width, height in proportion
    SpecificHeight = 3,       // given height, width in proportion
    SpecificWidthAndHeight = 4,
    StretchToPage = 5,        // whole page, proportions ignored
};

// The rectangle on the page (device pixels) for a picture of `pixels` at
// `dotsPerInch` (0: 96) on a page of `page` at `deviceDpi`; the given sizes
// are inches. The result is centred on the page.
QRectF placePicture(QSize pixels, double dotsPerInch, const QRectF &page, double deviceDpi, PrintMode mode,
                    double widthInches, double heightInches);

} // namespace zk::tellavo
