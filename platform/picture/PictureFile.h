#pragma once
// Reading and writing raster pictures. The format of a file read is found
// from its content, not its name; the format written follows the name's
// extension. Qt's own readers and writers serve first, FreeImage the formats
// Qt has none for (PCX, TGA, JPEG 2000, the PNM family, ...). Every write goes
// to a temporary file beside the target that replaces it only when complete,
// so a failed or cancelled save never leaves half a picture.

#include <QImage>
#include <QString>
#include <QStringList>

namespace zk::picture {

struct LoadResult
{
    QImage image;
    QString error; // German, names the file; empty on success
    int pageCount = 0;
};

// The picture (for a multi-page file, page `page`, counted from 0).
LoadResult loadPicture(const QString &path, int page = 0);

// Reads only as much as needed for a picture no larger than `bound` (each way,
// aspect kept): JPEG decoders scale while decoding, others are scaled after.
QImage loadScaled(const QString &path, const QSize &bound);

// The size in pixels without decoding the picture; invalid when unknown.
QSize pictureSize(const QString &path);

// How a TIFF file is compressed: LZW keeps every picture as it is; CCITT
// Group 4 writes black and white, JPEG true colour (lossy), PackBits any.
enum class TiffCompression { Lzw, CcittGroup4, Jpeg, PackBits };

// Writes the picture in the format its extension names; false with a German
// message naming the file when the extension names no format we can write or
// the write fails. The target is replaced only by a complete file. A TIFF
// file gets the compression asked for.
bool savePicture(const QImage &image, const QString &path, QString *error,
                 TiffCompression tiff = TiffCompression::Lzw);

// The extensions savePicture() accepts, lower case without the dot.
QStringList writableExtensions();

// One TIFF file of several pages written page by page, so a long document
// never needs all its pages in memory. Nothing appears under the target's name
// until commit() succeeds; a writer destroyed without commit leaves nothing.
class MultiPageTiffWriter
{
public:
    explicit MultiPageTiffWriter(const QString &path, TiffCompression compression = TiffCompression::Lzw);
    ~MultiPageTiffWriter();
    MultiPageTiffWriter(const MultiPageTiffWriter &) = delete;
    MultiPageTiffWriter &operator=(const MultiPageTiffWriter &) = delete;

    bool append(const QImage &page);
    bool commit();
    QString error() const { return m_error; }

private:
    QString m_path;
    QString m_temp;
    QString m_error;
    TiffCompression m_compression = TiffCompression::Lzw;
    void *m_multi = nullptr;
};

// The first name folder/base + "_" + n + ext (n from 1) that names no file.
QString nextFreeName(const QString &folder, const QString &base, const QString &ext);

} // namespace zk::picture
