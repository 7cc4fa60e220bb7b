#pragma once
// The pages of a picture file for Tellavo's workbench: raster files through
// the shared picture reader (multi-page TIFF included), PDF files through Qt
// Pdf, each page rendered at 150 dpi.

#include <QImage>
#include <QString>

namespace zk::tellavo {

struct PageResult
{
    QImage image;
    QString error; // German, names the file
    int pageCount = 0;
};

bool isPdfFile(const QString &path);
// Page `page` (from 0) and the number of pages.
PageResult loadPage(const QString &path, int page);

// The open dialog's filter: every picture format we read, then all files.
QString openFilter();
// The save dialog's filter: the formats we write.
QString saveFilter();

} // namespace zk::tellavo
