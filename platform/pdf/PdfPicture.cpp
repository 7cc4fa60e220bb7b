/*
 * Renders PDF pages to opaque images on white paper. PageGeometry supplies the pixel size and the
 * same turns are passed to the renderer, so positions computed with that class match the picture.
 * The preview function opens a file itself, works out a zoom from the wanted bounds and then takes
 * the same route.
 */
#include "platform/pdf/PdfPicture.h"

#include "platform/pdf/PageGeometry.h"

#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>

namespace zk::pdf {

namespace {

QPdfDocumentRenderOptions::Rotation rotationOf(int quarterTurns)
{
    // Reduced the same way as in PageGeometry, so negative counts give the same turn in both.
    switch (((quarterTurns % 4) + 4) % 4) {
    case 1: return QPdfDocumentRenderOptions::Rotation::Clockwise90;
    case 2: return QPdfDocumentRenderOptions::Rotation::Clockwise180;
    case 3: return QPdfDocumentRenderOptions::Rotation::Clockwise270;
    default: return QPdfDocumentRenderOptions::Rotation::None;
    }
}

// PDF pages may be transparent; every consumer wants paper.
QImage onWhite(const QImage &image)
{
    if (image.isNull())
        return image;
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, image);
    return out;
}

} // namespace

QImage renderPage(QPdfDocument &document, int page, double zoom, int quarterTurns)
{
    // A page number outside the document gives a null image, which callers have to expect.
    if (page < 0 || page >= document.pageCount())
        return {};
    const PageGeometry geometry(document.pagePointSize(page), zoom, quarterTurns);
    QPdfDocumentRenderOptions options;
    options.setRotation(rotationOf(quarterTurns));
    options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
    // The size already has width and height exchanged for odd turns, as the turned page needs.
    return onWhite(document.render(page, geometry.pixelSize(), options));
}

QImage firstPagePicture(const QString &path, QSize bound)
{
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None || document.pageCount() < 1)
        return {};
    const QSizeF points = document.pagePointSize(0);
    if (points.isEmpty())
        return {};
    const QSizeF fitted = points.scaled(QSizeF(bound), Qt::KeepAspectRatio);
    // Keeps the page's proportions. A 600x800 point page in a bound of 200x200 is fitted to
    // 150x200; 150 / (600 * 96 / 72) gives a zoom of 0.1875.
    const double zoom = fitted.width() / (points.width() * PageGeometry::kPixelsPerPoint);
    return renderPage(document, 0, zoom, 0);
}

} // namespace zk::pdf
