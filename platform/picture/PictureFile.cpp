/*
 * Loading sends DCX files down a path of their own and tries QImageReader before FreeImage for the
 * rest. Saving chooses between the PCX encoder, FreeImage's TIFF flags, Qt's writers and the
 * FreeImage table, in that order. Where FreeImage writes, the bytes go to a name from tempBeside()
 * and replaceWith() moves them over the target; elsewhere QSaveFile does both. Bitmaps obtained
 * from FreeImage have to be unloaded by hand on each path, failures included.
 */
#include "platform/picture/PictureFile.h"

#include "platform/picture/FreeImageBridge.h"
#include "platform/picture/Pcx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QTemporaryFile>

#include <FreeImage.h>

namespace zk::picture {

namespace {

QString cannotRead(const QString &path)
{
    return QStringLiteral("Die Bilddatei \"%1\" kann nicht gelesen werden.").arg(QDir::toNativeSeparators(path));
}

QString cannotWrite(const QString &path, const QString &why)
{
    QString text = QStringLiteral("Die Bilddatei \"%1\" kann nicht geschrieben werden.").arg(QDir::toNativeSeparators(path));
    if (!why.isEmpty())
        text += QLatin1Char('\n') + why;
    return text;
}

// FreeImage takes file names in the system's 8-bit encoding.
QByteArray nativeName(const QString &path)
{
    return QFile::encodeName(path);
}

struct FreeImageFormat
{
    const char *ext;
    FREE_IMAGE_FORMAT fif;
};

// Formats written through FreeImage because Qt has no writer for them.
constexpr FreeImageFormat kFreeImageWriters[] = {
    {"tga", FIF_TARGA}, {"jp2", FIF_JP2}, {"j2k", FIF_J2K},
    {"pbm", FIF_PBM}, {"pgm", FIF_PGM}, {"ppm", FIF_PPM}, {"pxm", FIF_PPM},
    {"gif", FIF_GIF}, {"tif", FIF_TIFF}, {"tiff", FIF_TIFF}, {"jpg", FIF_JPEG}, {"jpeg", FIF_JPEG},
    {"png", FIF_PNG}, {"bmp", FIF_BMP},
};

// The comparison is case-sensitive, so the extension must come in lower case, as savePicture()
// passes it.
FREE_IMAGE_FORMAT freeImageWriter(const QString &ext)
{
    for (const auto &f : kFreeImageWriters) {
        if (ext == QLatin1String(f.ext))
            return f.fif;
    }
    return FIF_UNKNOWN;
}

bool qtWrites(const QByteArray &ext)
{
    return QImageWriter::supportedImageFormats().contains(ext);
}

// A temporary name in the target's folder, so the final rename stays on one
// file system.
QString tempBeside(const QString &path)
{
    QTemporaryFile temp(QFileInfo(path).absolutePath() + QStringLiteral("/.zk-XXXXXX.") + QFileInfo(path).suffix());
    // Opening creates an empty file, which reserves the name. It outlives this function because
    // auto-removal is off, so the caller has to rename or delete it.
    temp.setAutoRemove(false);
    if (!temp.open())
        return {};
    return temp.fileName();
}

bool replaceWith(const QString &temp, const QString &path)
{
    // The C function replaces an existing target, which QFile::rename() refuses to do.
    return ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) == 0;
}

// Returns a new bitmap that the caller frees besides the original. Null, as for TGA, PNG or BMP,
// makes savePicture() write the original bitmap.
FIBITMAP *convertForFormat(FIBITMAP *bitmap, FREE_IMAGE_FORMAT fif)
{
    switch (fif) {
    case FIF_GIF:
        return FreeImage_ColorQuantize(bitmap, FIQ_WUQUANT);
    case FIF_PBM:
        // Greys below 128 turn black, the others white: 127 is black, 128 is white.
        return FreeImage_Threshold(bitmap, 128);
    case FIF_PGM:
        return FreeImage_ConvertToGreyscale(bitmap);
    case FIF_PPM:
    case FIF_JP2:
    case FIF_J2K:
    case FIF_JPEG:
        return FreeImage_ConvertTo24Bits(bitmap);
    default:
        return nullptr;
    }
}
int tiffFlags(TiffCompression compression)
{
    switch (compression) {
    case TiffCompression::CcittGroup4:
        return TIFF_CCITTFAX4;
    case TiffCompression::Jpeg:
        return TIFF_JPEG;
    case TiffCompression::PackBits:
        return TIFF_PACKBITS;
    // Leaves the switch so that the return below serves LZW and gives the function a result for
    // every value.
    case TiffCompression::Lzw:
        break;
    }
    return TIFF_LZW;
}

// Saves the bitmap to a temporary file beside the target, which then
// replaces it; nothing is left behind on failure.
bool saveReplacing(FREE_IMAGE_FORMAT fif, FIBITMAP *bitmap, const QString &path, int flags)
{
    const QString temp = tempBeside(path);
    // An empty name means that no temporary file could be made, so nothing is saved and there is
    // nothing to remove. Otherwise the file already exists and FreeImage overwrites it.
    bool ok = !temp.isEmpty() && FreeImage_Save(fif, bitmap, nativeName(temp).constData(), flags);
    if (ok)
        ok = replaceWith(temp, path);
    if (!ok && !temp.isEmpty())
        QFile::remove(temp);
    return ok;
}

// The bitmap a TIFF page is written from: one bit for Group 4, 24 bits for
// JPEG and PackBits; the caller frees it.
FIBITMAP *tiffBitmap(const QImage &image, TiffCompression compression)
{
    // Alpha is dropped first, so toFreeImage() yields 24 bits here and not 32. For LZW that bitmap
    // is already the result.
    FIBITMAP *bitmap = detail::toFreeImage(image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_RGB32) : image);
    if (!bitmap || compression == TiffCompression::Lzw)
        return bitmap;
    FIBITMAP *converted = compression == TiffCompression::CcittGroup4 ? FreeImage_Threshold(bitmap, 128)
                                                                      : FreeImage_ConvertTo24Bits(bitmap);
    // The conversion made a separate bitmap, so this one is freed even when the conversion failed
    // and null is returned.
    FreeImage_Unload(bitmap);
    return converted;
}

// A page of a DCX file: its PCX bytes decoded by FreeImage.
QImage readDcxPage(const QByteArray &dcx, int page, int *pageCount)
{
    QByteArray pcx = detail::dcxPage(dcx, page, pageCount);
    if (pcx.isEmpty())
        return {};
    // FreeImage reads straight from the buffer of `pcx`, which must therefore stay alive and
    // unchanged until the memory stream is closed.
    FIMEMORY *memory = FreeImage_OpenMemory(reinterpret_cast<BYTE *>(pcx.data()), DWORD(pcx.size()));
    FIBITMAP *bitmap = memory ? FreeImage_LoadFromMemory(FIF_PCX, memory, 0) : nullptr;
    QImage image = detail::fromFreeImage(bitmap);
    if (bitmap)
        FreeImage_Unload(bitmap);
    if (memory)
        FreeImage_CloseMemory(memory);
    return image;
}

} // namespace

LoadResult loadPicture(const QString &path, int page)
{
    LoadResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = cannotRead(path) + QLatin1Char('\n') + file.errorString();
        return result;
    }
    // peek() leaves the read position at the start, so both readAll() and the image reader below
    // still see the whole file.
    if (detail::isDcx(file.peek(4))) {
        result.image = readDcxPage(file.readAll(), page, &result.pageCount);
        if (result.image.isNull())
            result.error = cannotRead(path);
        return result;
    }
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    // Turns the picture as its orientation data says, so a photo taken sideways comes out upright.
    reader.setAutoTransform(true);
    if (reader.canRead()) {
        // imageCount() is 0 for formats without several images and negative on an error; either
        // counts as one page.
        result.pageCount = qMax(1, reader.imageCount());
        if (page > 0)
            reader.jumpToImage(page);
        result.image = reader.read();
        // A null image is no error yet: control falls through and FreeImage gets its try.
        if (!result.image.isNull())
            return result;
    }
    file.close();
    const QByteArray name = nativeName(path);
    // The file's signature decides; only when it matches no format does the name's extension serve
    // as a guess.
    FREE_IMAGE_FORMAT fif = FreeImage_GetFileType(name.constData(), 0);
    if (fif == FIF_UNKNOWN)
        fif = FreeImage_GetFIFFromFilename(name.constData());
    if (fif == FIF_TIFF || fif == FIF_ICO) {
        // Several pages: read the one asked for.
        FIMULTIBITMAP *multi = FreeImage_OpenMultiBitmap(fif, name.constData(), FALSE, TRUE, TRUE);
        if (multi) {
            result.pageCount = FreeImage_GetPageCount(multi);
            // A page out of range leaves the image null, which gives the error message at the end,
            // while the page count stays set.
            if (page >= 0 && page < result.pageCount) {
                FIBITMAP *bitmap = FreeImage_LockPage(multi, page);
                result.image = detail::fromFreeImage(bitmap);
                // The page belongs to the multi-page bitmap, so it is unlocked instead of
                // unloaded; FALSE says that it was not changed.
                if (bitmap)
                    FreeImage_UnlockPage(multi, bitmap, FALSE);
            }
            FreeImage_CloseMultiBitmap(multi);
        }
    } else if (fif != FIF_UNKNOWN && FreeImage_FIFSupportsReading(fif)) {
        FIBITMAP *bitmap = FreeImage_Load(fif, name.constData(), 0);
        result.image = detail::fromFreeImage(bitmap);
        if (bitmap)
            FreeImage_Unload(bitmap);
        // `page` plays no part on this branch: the one picture is returned for any page number.
        result.pageCount = 1;
    }
    if (result.image.isNull())
        result.error = cannotRead(path);
    return result;
}

QImage loadScaled(const QString &path, const QSize &bound)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (reader.canRead()) {
        const QSize full = reader.size();
        // Only shrinks: 4000 x 3000 in a bound of 800 x 800 is decoded at 800 x 600, while a
        // picture that already fits keeps its size.
        if (full.isValid() && (full.width() > bound.width() || full.height() > bound.height())
            && reader.supportsOption(QImageIOHandler::ScaledSize)) {
            reader.setScaledSize(full.scaled(bound, Qt::KeepAspectRatio));
        }
        QImage image = reader.read();
        if (!image.isNull()) {
            // Needed for readers that cannot scale, and for turned pictures, since the scaled size
            // applies before the turn. With a bound of 800 x 600, a 4000 x 3000 photo with a
            // quarter turn is decoded at 800 x 600, comes out as 600 x 800 and is reduced here to
            // 450 x 600.
            if (image.width() > bound.width() || image.height() > bound.height())
                image = image.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            return image;
        }
    }
    // What Qt cannot read is loaded at full size first, so this path needs the memory for the
    // whole picture.
    QImage image = loadPicture(path).image;
    if (image.isNull())
        return image;
    if (image.width() > bound.width() || image.height() > bound.height())
        image = image.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QSize pictureSize(const QString &path)
{
    // FreeImage first: it reads only the header of most formats, and Qt's
    // content sniffing takes a TGA file for an icon.
    const QByteArray name = nativeName(path);
    FREE_IMAGE_FORMAT fif = FreeImage_GetFileType(name.constData(), 0);
    if (fif == FIF_UNKNOWN)
        fif = FreeImage_GetFIFFromFilename(name.constData());
    if (fif != FIF_UNKNOWN && FreeImage_FIFSupportsReading(fif)) {
        // The flag asks for the header alone, but the result is still a bitmap that must be
        // unloaded.
        if (FIBITMAP *bitmap = FreeImage_Load(fif, name.constData(), FIF_LOAD_NOPIXELS)) {
            const QSize size(int(FreeImage_GetWidth(bitmap)), int(FreeImage_GetHeight(bitmap)));
            FreeImage_Unload(bitmap);
            if (size.isValid() && !size.isEmpty())
                return size;
        }
    }
    // Reached when FreeImage does not know the format, cannot load the file or reports an empty
    // size.
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.size();
}

QStringList writableExtensions()
{
    QStringList list;
    for (const QByteArray &f : QImageWriter::supportedImageFormats())
        list << QString::fromLatin1(f).toLower();
    for (const auto &f : kFreeImageWriters)
        list << QString::fromLatin1(f.ext);
    list << QStringLiteral("pcx") << QStringLiteral("dcx");
    // Extensions that both Qt and FreeImage write, such as png, have been added twice by now.
    list.removeDuplicates();
    return list;
}

bool savePicture(const QImage &image, const QString &path, QString *error, TiffCompression tiff)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    // Returns false so that an error exit is a single statement; `error` may be null when the
    // caller wants no message.
    auto fail = [&](const QString &why) {
        if (error)
            *error = cannotWrite(path, why);
        return false;
    };
    if (image.isNull())
        return fail(QStringLiteral("Es ist kein Bild vorhanden."));
    if (ext == QLatin1String("pcx") || ext == QLatin1String("dcx")) {
        // A DCX file saved here has this picture as its only page.
        const QByteArray bytes = ext == QLatin1String("pcx") ? detail::encodePcx(image) : detail::encodeDcx({image});
        if (bytes.isEmpty())
            return fail(QStringLiteral("Das Bild ist für das Dateiformat \".%1\" zu groß.").arg(ext));
        // Leaving before commit() discards what was written and keeps the old target, so the error
        // exits need no cleaning up.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return fail(file.errorString());
        if (!file.commit())
            return fail(file.errorString());
        return true;
    }
    const bool isTiff = ext == QLatin1String("tif") || ext == QLatin1String("tiff");
    // The chosen compression goes to FreeImage as a save flag. LZW files pass on to Qt's TIFF
    // writer or, where Qt has none, to the FreeImage table below.
    if (isTiff && tiff != TiffCompression::Lzw) {
        FIBITMAP *bitmap = tiffBitmap(image, tiff);
        if (!bitmap)
            return fail({});
        const bool ok = saveReplacing(FIF_TIFF, bitmap, path, tiffFlags(tiff));
        FreeImage_Unload(bitmap);
        return ok || fail({});
    }
    // Asked before the table, so its entries for png, jpg or bmp count only where Qt has no such
    // writer.
    if (qtWrites(ext.toLatin1())) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return fail(file.errorString());
        QImageWriter writer(&file, ext.toLatin1());
        if (ext == QLatin1String("tif") || ext == QLatin1String("tiff"))
            writer.setCompression(1); // LZW: lossless and smaller
        if (!writer.write(image)) {
            file.cancelWriting();
            return fail(writer.errorString());
        }
        if (!file.commit())
            return fail(file.errorString());
        return true;
    }
    const FREE_IMAGE_FORMAT fif = freeImageWriter(ext);
    if (fif == FIF_UNKNOWN)
        return fail(QStringLiteral("Das Dateiformat \".%1\" wird nicht unterstützt.").arg(ext));
    FIBITMAP *bitmap = detail::toFreeImage(image);
    if (!bitmap)
        return fail({});
    FIBITMAP *converted = convertForFormat(bitmap, fif);
    // Just another name for one of the two bitmaps, so it is not freed itself; both must live
    // until the save is done.
    FIBITMAP *toWrite = converted ? converted : bitmap;
    const bool ok = saveReplacing(fif, toWrite, path, 0);
    if (converted)
        FreeImage_Unload(converted);
    FreeImage_Unload(bitmap);
    return ok || fail({});
}

// A constructor returns no result, so failure shows in error() and in m_multi staying null, which
// makes append() and commit() return false.
MultiPageTiffWriter::MultiPageTiffWriter(const QString &path, TiffCompression compression)
    : m_path(path), m_compression(compression)
{
    m_temp = tempBeside(path);
    if (m_temp.isEmpty()) {
        m_error = cannotWrite(path, {});
        return;
    }
    // FreeImage creates the file itself.
    QFile::remove(m_temp);
    // The arguments ask for a new file, open for writing, with the page cache on disk instead of
    // in memory.
    m_multi = FreeImage_OpenMultiBitmap(FIF_TIFF, nativeName(m_temp).constData(), TRUE, FALSE, FALSE);
    if (!m_multi)
        m_error = cannotWrite(path, {});
}

// Without a successful commit() the bitmap is closed first, so the file is no longer in use, and
// then deleted. After one, both members are empty and nothing happens.
MultiPageTiffWriter::~MultiPageTiffWriter()
{
    if (m_multi) {
        FreeImage_CloseMultiBitmap(static_cast<FIMULTIBITMAP *>(m_multi));
        m_multi = nullptr;
    }
    if (!m_temp.isEmpty())
        QFile::remove(m_temp);
}

bool MultiPageTiffWriter::append(const QImage &page)
{
    if (!m_multi)
        return false;
    FIBITMAP *bitmap = tiffBitmap(page, m_compression);
    if (!bitmap) {
        // The writer stays open, so further pages can still be appended after one that could not
        // be converted.
        m_error = cannotWrite(m_path, {});
        return false;
    }
    // This call returns nothing, so append() cannot report a failure in it. FreeImage keeps its
    // own copy of the page, which is why the bitmap can be freed at once.
    FreeImage_AppendPage(static_cast<FIMULTIBITMAP *>(m_multi), bitmap);
    FreeImage_Unload(bitmap);
    return true;
}

// Works once: it closes the bitmap whether or not that succeeds, so later calls of append() or
// commit() return false.
bool MultiPageTiffWriter::commit()
{
    if (!m_multi)
        return false;
    // The compression is passed on closing, when FreeImage writes the pages out, and so applies to
    // the whole file.
    const bool closed = FreeImage_CloseMultiBitmap(static_cast<FIMULTIBITMAP *>(m_multi), tiffFlags(m_compression));
    m_multi = nullptr;
    if (!closed || !replaceWith(m_temp, m_path)) {
        m_error = cannotWrite(m_path, {});
        return false;
    }
    // Tells the destructor that the file has moved; after a failure the name stays set and the
    // destructor deletes the file.
    m_temp.clear();
    return true;
}

QString nextFreeName(const QString &folder, const QString &base, const QString &ext)
{
    QString dir = folder;
    // An empty folder gets no slash, which would turn the relative name into one in the root
    // directory.
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    // Takes the first gap: with scan_1.png and scan_3.png present the result is scan_2.png.
    // Nothing is created, so a second call gives the same name until the file exists.
    for (int n = 1;; ++n) {
        const QString candidate = dir + base + QLatin1Char('_') + QString::number(n) + ext;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

} // namespace zk::picture
