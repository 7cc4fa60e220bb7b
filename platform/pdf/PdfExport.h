#pragma once
// Export of a document's pages as pictures: one PNG file per page into a
// folder, or all pages into one multi-page TIFF file. Pages are drawn at the
// export's zoom and turned as the view shows them. Files are written whole or
// not at all; an existing file is replaced only when the caller agreed.

#include <QString>
#include <QStringList>

#include <functional>

class QPdfDocument;

namespace zk::pdf {

struct ExportOptions
{
    double zoom = 1.0;    // 1.0: 100 %
    int quarterTurns = 0; // clockwise
};

struct ExportResult
{
    bool ok = false;
    bool cancelled = false; // stopped by the progress callback or refused overwrite
    QString error;          // German, names the file
    QStringList files;      // written, in page order
};

// Reports percent done before each page; false stops the export.
using ExportProgress = std::function<bool(int percent)>;
// Asked once with the files that exist already; false: nothing is written.
using ConfirmOverwrite = std::function<bool(const QStringList &existing)>;

// The PNG file of page `page` (from 0): folder/prefix + number from 1 + ".png".
QString pngPageFile(const QString &folder, const QString &prefix, int page);

ExportResult exportPagesToPng(QPdfDocument &document, const QString &folder, const QString &prefix,
                              const ExportOptions &options, const ExportProgress &progress,
                              const ConfirmOverwrite &confirm);

ExportResult exportPagesToTiff(QPdfDocument &document, const QString &file, const ExportOptions &options,
                               const ExportProgress &progress);

// The TIFF file name for what the user typed in the save dialog: ".tiff" is
// added unless the name already ends in ".tif" or ".tiff" (any case).
QString tiffFileName(const QString &typed);

} // namespace zk::pdf
