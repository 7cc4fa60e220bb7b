/*
 * Reads one page of a picture or PDF file as an image and builds the filter texts for the file
 * dialogs. loadPage picks Qt Pdf or the shared picture reader by the file's first bytes, not by
 * its extension, and returns either outcome as a PageResult whose error text the caller has to
 * test. Each call opens the file anew, so nothing is kept between two pages.
 */
#include "tellavo/workbench/PictureSource.h"

#include "platform/pdf/PageGeometry.h"
#include "platform/pdf/PdfPicture.h"
#include "platform/picture/PictureFile.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPdfDocument>

namespace zk::tellavo {

namespace {

constexpr double PdfDpi = 150.0;

QStringList readableExtensions()
{
    QStringList list;
    // Lower case lets removeDuplicates merge a format that Qt reports with the same one added
    // below.
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        list << QString::fromLatin1(format).toLower();
    list << picture::writableExtensions();
    // Read by FreeImage only.
    list << QStringLiteral("pcx") << QStringLiteral("tga") << QStringLiteral("psd") << QStringLiteral("j2k")
         << QStringLiteral("jp2") << QStringLiteral("pnm") << QStringLiteral("pbm") << QStringLiteral("pgm")
         << QStringLiteral("ppm") << QStringLiteral("pdf");
    list.removeDuplicates();
    list.sort();
    return list;
}

QString patterns(const QStringList &extensions)
{
    QStringList out;
    for (const QString &ext : extensions)
        out << QStringLiteral("*.") + ext;
    return out.join(QLatin1Char(' '));
}

} // namespace

bool isPdfFile(const QString &path)
{
    // A file that cannot be opened counts as no PDF, so loadPage passes it to the picture reader.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-";
}

PageResult loadPage(const QString &path, int page)
{
    PageResult result;
    if (isPdfFile(path)) {
        QPdfDocument document;
        if (document.load(path) != QPdfDocument::Error::None || document.pageCount() < 1) {
            result.error = QStringLiteral("Die PDF-Datei \"%1\" kann nicht gelesen werden.").arg(path);
            return result;
        }
        // Set before rendering, so the caller learns the count even when this page fails.
        result.pageCount = document.pageCount();
        // The render zoom counts from the screen's pixels per point.
        result.image = pdf::renderPage(document, qBound(0, page, result.pageCount - 1),
                                       PdfDpi / 72.0 / pdf::PageGeometry::kPixelsPerPoint, 0);
        // Records the resolution in the image: 150 / 0.0254 rounds to 5906 dots per metre, so 300
        // pixels stand for two inches.
        result.image.setDotsPerMeterX(qRound(PdfDpi / 0.0254));
        result.image.setDotsPerMeterY(qRound(PdfDpi / 0.0254));
        if (result.image.isNull())
            result.error = QStringLiteral("Die Seite %1 von \"%2\" kann nicht gezeigt werden.").arg(page + 1).arg(path);
        return result;
    }
    const picture::LoadResult loaded = picture::loadPicture(path, page);
    result.image = loaded.image;
    result.error = loaded.error;
    result.pageCount = loaded.pageCount;
    return result;
}

QString openFilter()
{
    return QStringLiteral("Alle Bilder (%1);;Alle Dateien (*)").arg(patterns(readableExtensions()));
}

QString saveFilter()
{
    QStringList entries;
    // "png" becomes "PNG (*.png)"; Qt's filter syntax separates such entries by ";;".
    for (const QString &ext : picture::writableExtensions())
        entries << QStringLiteral("%1 (*.%2)").arg(ext.toUpper(), ext);
    return entries.join(QStringLiteral(";;"));
}

} // namespace zk::tellavo
