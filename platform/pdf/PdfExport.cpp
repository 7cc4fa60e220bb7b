/*
 * Renders the pages of a document one after another and writes them as separate PNG files or as
 * one TIFF. Both exports ask the progress callback before each page and stop at the first refusal
 * or failure, which the result reports as cancelled or as an error text.
 */
#include "platform/pdf/PdfExport.h"

#include "platform/pdf/PdfPicture.h"
#include "platform/picture/PictureFile.h"

#include <QDir>
#include <QFileInfo>
#include <QPdfDocument>

namespace zk::pdf {

QString pngPageFile(const QString &folder, const QString &prefix, int page)
{
    return QDir(folder).filePath(prefix + QString::number(page + 1) + QStringLiteral(".png"));
}

ExportResult exportPagesToPng(QPdfDocument &document, const QString &folder, const QString &prefix,
                              const ExportOptions &options, const ExportProgress &progress,
                              const ConfirmOverwrite &confirm)
{
    ExportResult result;
    const int pages = document.pageCount();
    // All targets are checked before anything is written, so the user is asked once and a refusal
    // leaves the folder untouched. Without a confirm callback, existing files count as a refusal.
    QStringList existing;
    for (int i = 0; i < pages; ++i) {
        const QString f = pngPageFile(folder, prefix, i);
        if (QFileInfo::exists(f))
            existing << f;
    }
    if (!existing.isEmpty() && (!confirm || !confirm(existing))) {
        result.cancelled = true;
        return result;
    }
    for (int i = 0; i < pages; ++i) {
        // Three pages report 0, 33 and 66; the 100 follows after the loop. With no pages the loop
        // is skipped, so there is no division by zero.
        if (progress && !progress(i * 100 / pages)) {
            result.cancelled = true;
            return result;
        }
        const QString f = pngPageFile(folder, prefix, i);
        const QImage image = renderPage(document, i, options.zoom, options.quarterTurns);
        QString error;
        // Pages saved before a failure or a cancel stay on disk and remain listed in result.files.
        if (!zk::picture::savePicture(image, f, &error)) {
            result.error = error;
            return result;
        }
        result.files << f;
    }
    if (progress)
        progress(100);
    result.ok = true;
    return result;
}

ExportResult exportPagesToTiff(QPdfDocument &document, const QString &file, const ExportOptions &options,
                               const ExportProgress &progress)
{
    ExportResult result;
    zk::picture::MultiPageTiffWriter writer(file);
    const int pages = document.pageCount();
    for (int i = 0; i < pages; ++i) {
        if (progress && !progress(i * 100 / pages)) {
            result.cancelled = true;
            return result;
        }
        if (!writer.append(renderPage(document, i, options.zoom, options.quarterTurns))) {
            result.error = writer.error();
            return result;
        }
    }
    // The file is listed in the result only after the commit succeeded; a cancel or a failed page
    // returns before it. Unlike the PNG export, this one does not ask about an existing file.
    if (!writer.commit()) {
        result.error = writer.error();
        return result;
    }
    if (progress)
        progress(100);
    result.files << file;
    result.ok = true;
    return result;
}

// "scan.TIF" stays as typed, while "scan.png" becomes "scan.png.tiff".
QString tiffFileName(const QString &typed)
{
    const QString lower = typed.toLower();
    if (lower.endsWith(QLatin1String(".tif")) || lower.endsWith(QLatin1String(".tiff")))
        return typed;
    return typed + QStringLiteral(".tiff");
}

} // namespace zk::pdf
