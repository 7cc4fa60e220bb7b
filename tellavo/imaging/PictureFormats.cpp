/*
 * Tells which of six colour formats a picture is held in, converts between them and derives the
 * TIFF compression from the format. Recognition goes by the storage format and colour table, not
 * by the pixels. Conversion starts from a 32-bit copy and maps it to a grey scale, a fixed palette
 * or one that median cut draws from the picture itself.
 */
#include "tellavo/imaging/PictureFormats.h"

#include <algorithm>
#include <vector>

namespace zk::tellavo {

namespace {

// An empty table passes as grey, because all_of() is true for an empty range.
bool greyTable(const QList<QRgb> &table)
{
    return std::all_of(table.begin(), table.end(),
                       [](QRgb c) { return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c); });
}

// Evenly spaced from black to white inclusive; 16 levels lie 17 apart. `count` must be at least 2,
// as the step divides by count - 1.
QList<QRgb> greys(int count)
{
    QList<QRgb> table;
    for (int i = 0; i < count; ++i) {
        const int v = i * 255 / (count - 1);
        table << qRgb(v, v, v);
    }
    return table;
}

// The 16 colours of the Windows standard palette.
QList<QRgb> fixed16()
{
    return {qRgb(0, 0, 0),     qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
            qRgb(0, 0, 128),   qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
            qRgb(128, 128, 128), qRgb(255, 0, 0), qRgb(0, 255, 0),   qRgb(255, 255, 0),
            qRgb(0, 0, 255),   qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
}

// A 6 x 6 x 6 colour cube and 40 greys.
QList<QRgb> fixed256()
{
    QList<QRgb> table;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                table << qRgb(r * 51, g * 51, b * 51);
    // The greys run from 6 to 248. Black and white are left out because the cube has them already,
    // and none of the 40 repeats one of the cube's other greys, so the 256 entries all differ.
    for (int i = 0; i < 40; ++i) {
        const int v = (i + 1) * 255 / 41;
        table << qRgb(v, v, v);
    }
    return table;
}

// Median cut over a sample of the picture's pixels.
QList<QRgb> quantized(const QImage &image, int count)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    std::vector<QRgb> pixels;
    const qint64 total = qint64(rgb.width()) * rgb.height();
    // Limits the sample to fewer than 400000 pixels: 4000 x 3000 gives step 60 and 200000 of them,
    // and small pictures are read in full.
    const qint64 step = std::max<qint64>(1, total / 200000);
    for (qint64 i = 0; i < total; i += step)
        pixels.push_back(rgb.pixel(int(i % rgb.width()), int(i / rgb.width())) | 0xFF000000u);
    // A half-open range in `pixels`. The boxes always cover the vector without gap or overlap,
    // since a split only reorders pixels within its own range.
    struct Box { std::size_t begin, end; };
    std::vector<Box> boxes{{0, pixels.size()}};
    auto channel = [](QRgb c, int k) { return k == 0 ? qRed(c) : k == 1 ? qGreen(c) : qBlue(c); };
    while (int(boxes.size()) < count) {
        int best = -1, bestRange = 0, bestChannel = 0;
        for (int i = 0; i < int(boxes.size()); ++i) {
            // A single pixel cannot be split.
            if (boxes[i].end - boxes[i].begin < 2)
                continue;
            for (int k = 0; k < 3; ++k) {
                int lo = 255, hi = 0;
                for (std::size_t p = boxes[i].begin; p < boxes[i].end; ++p) {
                    lo = std::min(lo, channel(pixels[p], k));
                    hi = std::max(hi, channel(pixels[p], k));
                }
                // Being strictly greater than 0 at first, this never picks a box of one colour. If
                // no other box is left, the loop ends early and the table is shorter than `count`.
                if (hi - lo > bestRange) {
                    bestRange = hi - lo;
                    best = i;
                    bestChannel = k;
                }
            }
        }
        if (best < 0)
            break;
        Box box = boxes[best];
        // With at least two pixels in the box, both halves get one or more; five are split into
        // two and three. nth_element() puts the lower values before the middle without sorting
        // fully, which is all the split needs.
        const std::size_t middle = box.begin + (box.end - box.begin) / 2;
        std::nth_element(pixels.begin() + box.begin, pixels.begin() + middle, pixels.begin() + box.end,
                         [&](QRgb a, QRgb b) { return channel(a, bestChannel) < channel(b, bestChannel); });
        boxes[best] = {box.begin, middle};
        boxes.push_back({middle, box.end});
    }
    QList<QRgb> table;
    for (const Box &box : boxes) {
        if (box.begin == box.end)
            continue;
        qint64 sum[3] = {0, 0, 0};
        for (std::size_t p = box.begin; p < box.end; ++p)
            for (int k = 0; k < 3; ++k)
                sum[k] += channel(pixels[p], k);
        const qint64 n = qint64(box.end - box.begin);
        table << qRgb(int(sum[0] / n), int(sum[1] / n), int(sum[2] / n));
    }
    // A picture without pixels still gets one entry, so the table is never empty.
    if (table.isEmpty())
        table << qRgb(0, 0, 0);
    return table;
}

} // namespace

QStringList resizeFormatNames()
{
    return {QStringLiteral("Schwarz / Weiss"), QStringLiteral("16 Graustuffen "), QStringLiteral("256 Graustuffen"),
            QStringLiteral("16 Farben"), QStringLiteral("256 Farben"), QStringLiteral("True Color")};
}

// A 32-bit picture counts as true colour even if all its pixels are grey.
ColourFormat colourFormatOf(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return ColourFormat::BlackWhite;
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
        return ColourFormat::Grey256;
    case QImage::Format_Indexed8: {
        const QList<QRgb> table = image.colorTable();
        // The order of the tests matters: two greys count as black and white, but two entries with
        // a real colour go on to Colour16. Likewise a palette that came out with 10 colours is
        // reported as Colour16, whatever size was asked for.
        if (table.size() <= 2 && greyTable(table))
            return ColourFormat::BlackWhite;
        if (table.size() <= 16)
            return greyTable(table) ? ColourFormat::Grey16 : ColourFormat::Colour16;
        return greyTable(table) ? ColourFormat::Grey256 : ColourFormat::Colour256;
    }
    default:
        return ColourFormat::TrueColour;
    }
}

QImage convertedTo(const QImage &image, ColourFormat format, bool quantize, bool dither)
{
    const Qt::ImageConversionFlags flags = (dither ? Qt::DiffuseDither : Qt::ThresholdDither) | Qt::ColorOnly;
    // Going through RGB32 drops transparency and gives all targets the same starting point.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    switch (format) {
    case ColourFormat::BlackWhite:
        return rgb.convertToFormat(QImage::Format_Mono, flags | Qt::MonoOnly);
    case ColourFormat::Grey16:
        // Reduced to grey first, so that the 16 levels are matched by brightness and not by colour
        // distance.
        return rgb.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_Indexed8, greys(16), flags);
    case ColourFormat::Grey256:
        return rgb.convertToFormat(QImage::Format_Grayscale8);
    case ColourFormat::Colour16:
        return rgb.convertToFormat(QImage::Format_Indexed8, quantize ? quantized(rgb, 16) : fixed16(), flags);
    case ColourFormat::Colour256:
        return rgb.convertToFormat(QImage::Format_Indexed8, quantize ? quantized(rgb, 256) : fixed256(), flags);
    case ColourFormat::TrueColour:
        break;
    }
    // True colour is the 32-bit copy itself; `quantize` and `dither` have no effect on it.
    return rgb;
}

picture::TiffCompression tiffCompressionFor(const QImage &image)
{
    // Because the storage format decides, a grey picture held in 32 bits gets lossy JPEG; it has
    // to be converted to a grey format first to get PackBits.
    switch (colourFormatOf(image)) {
    case ColourFormat::BlackWhite:
        return picture::TiffCompression::CcittGroup4;
    case ColourFormat::TrueColour:
        return picture::TiffCompression::Jpeg;
    default:
        return picture::TiffCompression::PackBits;
    }
}

} // namespace zk::tellavo
