#pragma once
// Pictures of PDF pages without a view: for thumbnails (also on worker
// threads, each call with a document of its own) and for the exports.

#include <QImage>
#include <QSize>
#include <QString>

class QPdfDocument;

namespace zk::pdf {

// The page at the zoom, turned clockwise by quarter turns, on white.
QImage renderPage(QPdfDocument &document, int page, double zoom, int quarterTurns);
// The first page of the file fitted into `bound`; null when the file is no
// readable PDF. Safe to call from any thread.
QImage firstPagePicture(const QString &path, QSize bound);

} // namespace zk::pdf
