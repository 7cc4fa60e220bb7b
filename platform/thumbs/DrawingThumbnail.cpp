/*
 * Renders the model space of a drawing file into an image of exactly the requested size. A DWG is
 * first converted to a DXF, which is then read like any other; the extents of the display list set
 * the view before painting. An empty size, a failed conversion or read, or a negative block index
 * gives a null image.
 */
#include "platform/thumbs/DrawingThumbnail.h"

#include "platform/drawing/Document.h"
#include "platform/drawing/DwgConverter.h"
#include "platform/drawing/DxfReader.h"
#include "platform/drawing/Renderer.h"

#include <QPainter>

namespace zk::thumbs {

QImage drawingThumbnail(const QString &path, QSize bound)
{
    using namespace zk::drawing;
    if (bound.isEmpty())
        return {};
    QString dxf = path;
    if (looksLikeDwg(path)) {
        DwgConverter converter;
        converter.setCommand(defaultDwgConverter());
        const ConvertResult converted = converter.toDxf(path);
        if (!converted.ok)
            return {};
        dxf = converted.dxfPath;
    }
    Document doc;
    if (!readDxfFile(dxf, doc))
        return {};
    const int block = doc.modelSpace();
    if (block < 0)
        return {};
    Renderer renderer;
    Viewport view;
    view.setSize(bound);
    const QRectF extents = renderer.displayList(doc, block, view.rotation(), 1).extents();
    // isNull needs width and height both zero, so a single horizontal line, with zero height only,
    // still goes to fit.
    if (extents.isEmpty() && extents.isNull())
        view.setView(QPointF(0, 0), 1);
    else
        view.fit(extents);
    QImage picture(bound, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    RenderOptions options;
    options.blackBackground = false;
    options.detail = 1;
    renderer.draw(doc, block, painter, view, options);
    return picture;
}

} // namespace zk::thumbs
