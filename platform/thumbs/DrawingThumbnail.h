#pragma once
// Thumbnails of drawings for slide pages: DXF read by the drawing engine,
// DWG through its converter (cached per file), drawn whole with coarse
// chords on white. Safe on a worker thread: it uses no widget.

#include <QImage>
#include <QSize>
#include <QString>

namespace zk::thumbs {

// The drawing fitted into the size (aspect kept, white around it); null when
// the file cannot be read.
QImage drawingThumbnail(const QString &path, QSize bound);

} // namespace zk::thumbs
