/*
 * Builds PCX and DCX files as byte arrays in memory and cuts single pages out of a DCX again.
 * encodePcx() writes a 128-byte header, the encoded scanlines and, for 8-bit pictures, a palette;
 * encodeDcx() puts such pages behind a table of offsets, which dcxPage() reads back. An empty
 * array signals failure, and one page that cannot be encoded makes encodeDcx() give up the whole
 * file.
 */
#include "platform/picture/Pcx.h"

#include <QtEndian>

namespace zk::picture::detail {

namespace {

constexpr quint32 kDcxMagic = 987654321;
constexpr int kDcxTableEntries = 1024;

// Overwrites two bytes that must already exist in `out`; nothing here makes the array grow.
void putWord(QByteArray &out, int at, int value)
{
    qToLittleEndian<quint16>(quint16(value), out.data() + at);
}

// One plane of one scanline: a run of 2 to 63 equal bytes, or a single byte
// with its two top bits set, becomes a count byte (0xC0 | n) and the value.
void encodeLine(QByteArray &out, const uchar *line, int length)
{
    int i = 0;
    while (i < length) {
        const uchar value = line[i];
        int run = 1;
        // The count has six bits, so 100 equal bytes become a run of 63 and one of 37.
        while (i + run < length && run < 63 && line[i + run] == value)
            ++run;
        // A lone 0xC5 would be read as a count of 5, so it is written as C1 C5, while a lone 0x41
        // stays one byte.
        if (run > 1 || value >= 0xC0)
            out.append(char(0xC0 | run));
        out.append(char(value));
        i += run;
    }
}

// The picture as palette indices when it holds no more than 256 colours.
bool asIndexed(const QImage &image, QImage *indexed)
{
    // Goes by the pixel format and counts no colours: an RGB32 picture with two colours still
    // returns false and is written in three planes.
    if (image.format() == QImage::Format_Indexed8 && !image.colorTable().isEmpty()) {
        *indexed = image;
        return true;
    }
    if (image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Mono
        || image.format() == QImage::Format_MonoLSB) {
        *indexed = image.convertToFormat(QImage::Format_Indexed8);
        return !indexed->colorTable().isEmpty();
    }
    return false;
}

} // namespace

QByteArray encodePcx(const QImage &source)
{
    if (source.isNull() || source.width() > 0xFFFF || source.height() > 0xFFFF)
        return {};
    QImage indexed;
    const bool eightBit = asIndexed(source, &indexed);
    const QImage rgb = eightBit ? QImage() : source.convertToFormat(QImage::Format_RGB888);
    const int width = source.width();
    const int height = source.height();
    const int planes = eightBit ? 1 : 3;
    // Lines are an even number of bytes long.
    const int bytesPerLine = width + (width & 1);
    QByteArray out(128, '\0');
    out[0] = char(0x0A); // manufacturer
    out[1] = char(5);    // version 3.0 with a 256-colour palette
    out[2] = char(1);    // run-length encoded
    out[3] = char(8);    // bits per pixel and plane
    // The header stores the last pixel's coordinates, not the size: a width of 640 becomes 639.
    // The first pixel's coordinates, bytes 4 to 7, stay 0.
    putWord(out, 8, width - 1);
    putWord(out, 10, height - 1);
    // Dots per metre become dots per inch: 3780 * 0.0254 = 96.01 gives 96. A picture without a
    // resolution gets 96 too.
    const int dpiX = source.dotsPerMeterX() > 0 ? qRound(source.dotsPerMeterX() * 0.0254) : 96;
    const int dpiY = source.dotsPerMeterY() > 0 ? qRound(source.dotsPerMeterY() * 0.0254) : 96;
    putWord(out, 12, dpiX);
    putWord(out, 14, dpiY);
    out[65] = char(planes);
    putWord(out, 66, bytesPerLine);
    putWord(out, 68, eightBit && indexed.isGrayscale() ? 2 : 1);
    out.reserve(128 + height * planes * bytesPerLine + 769);
    // One buffer serves all lines. At an odd width its last byte is padding that no line
    // overwrites, so it stays 0.
    QByteArray line(bytesPerLine, '\0');
    auto *buffer = reinterpret_cast<uchar *>(line.data());
    for (int y = 0; y < height; ++y) {
        if (eightBit) {
            memcpy(buffer, indexed.constScanLine(y), size_t(width));
            encodeLine(out, buffer, bytesPerLine);
            continue;
        }
        const uchar *pixels = rgb.constScanLine(y);
        for (int plane = 0; plane < 3; ++plane) {
            for (int x = 0; x < width; ++x)
                buffer[x] = pixels[3 * x + plane];
            encodeLine(out, buffer, bytesPerLine);
        }
    }
    if (eightBit) {
        // Readers look for this marker 769 bytes before the end (1 + 256 * 3), so a shorter colour
        // table is filled up with black.
        out.append(char(0x0C));
        const QList<QRgb> colours = indexed.colorTable();
        for (int i = 0; i < 256; ++i) {
            const QRgb c = i < colours.size() ? colours.at(i) : 0;
            out.append(char(qRed(c)));
            out.append(char(qGreen(c)));
            out.append(char(qBlue(c)));
        }
    }
    return out;
}

QByteArray encodeDcx(const QList<QImage> &pages)
{
    // A zero entry ends the table, so one of the 1024 places must stay free and 1023 pages are the
    // most.
    if (pages.isEmpty() || pages.size() >= kDcxTableEntries)
        return {};
    QByteArray out(4 + 4 * kDcxTableEntries, '\0');
    qToLittleEndian<quint32>(kDcxMagic, out.data());
    for (int i = 0; i < pages.size(); ++i) {
        const QByteArray pcx = encodePcx(pages.at(i));
        if (pcx.isEmpty())
            return {};
        // Must come before the append, while the size is still the start of this page; the first
        // page starts at 4 + 4 * 1024 = 4100.
        qToLittleEndian<quint32>(quint32(out.size()), out.data() + 4 + 4 * i);
        out.append(pcx);
    }
    return out;
}

bool isDcx(const QByteArray &head)
{
    return head.size() >= 4 && qFromLittleEndian<quint32>(head.constData()) == kDcxMagic;
}

QByteArray dcxPage(const QByteArray &dcx, int page, int *pageCount)
{
    QList<quint32> offsets;
    if (isDcx(dcx)) {
        // Entry i ends at byte 8 + 4 * i, so a file cut off within the table gives only its
        // complete entries.
        for (int i = 0; i < kDcxTableEntries && 8 + 4 * i <= dcx.size(); ++i) {
            const quint32 offset = qFromLittleEndian<quint32>(dcx.constData() + 4 + 4 * i);
            if (offset == 0)
                break;
            offsets.append(offset);
        }
    }
    // Set before the page is checked, so the caller learns the count even when the page does not
    // exist.
    if (pageCount)
        *pageCount = int(offsets.size());
    if (page < 0 || page >= offsets.size() || offsets.at(page) >= quint32(dcx.size()))
        return {};
    // A page ends where the next begins (or at the end of the file).
    quint32 end = quint32(dcx.size());
    // Looks for the nearest larger offset instead of the next entry, so the table need not be in
    // order: with 4100, 9000 and 6000, page 0 ends at 6000.
    for (quint32 o : offsets)
        if (o > offsets.at(page) && o < end)
            end = o;
    return dcx.mid(offsets.at(page), end - offsets.at(page));
}

} // namespace zk::picture::detail
