#pragma once
// The preview picture a CAD program stores inside a drawing: in a DWG file
// (release 13 and later) the image data the header's preview address points
// at, a BMP without file header or a PNG; in a DXF file the section
// THUMBNAILIMAGE, the same BMP as hexadecimal text. Reading it costs a few
// kilobytes of the file, so a list of drawings can be shown before any of
// them is converted or read whole.

#include <QImage>
#include <QString>

namespace zk::drawing {

// The drawing's own preview picture; a null image when the file has none or
// it is damaged.
QImage drawingThumbnail(const QString &path);

} // namespace zk::drawing
