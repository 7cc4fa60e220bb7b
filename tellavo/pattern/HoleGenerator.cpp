/*
 * Turns a picture into a pattern of holes, written as circles to a HoleDxf and, if asked, painted
 * on a simulation image. prepareTools checks the settings and derives a HoleTools from them;
 * CreateHoles then averages pixel levels block by block, looks the mean up in a table built with
 * HoleTools::bandFor and writes one circle with that band's radius text. The simulation image has
 * to hold 32 bits per pixel, as makeSimulationPicture creates it, because holes are painted
 * straight into its scan lines. CreateHoles neither opens, finishes nor cancels the DXF; that
 * stays with the caller.
 */
#include "tellavo/pattern/HoleGenerator.h"

#include "tellavo/pattern/HoleDxf.h"


#include <cmath>
#include <vector>

namespace zk::tellavo {

namespace {

// One hole's ellipse in its d x d box, row by row: 0 leaves the pixel, 1 is
// the outline (pen), 2 the inside (brush).
struct Stamp
{
    int size = 0;
    std::vector<quint8> cells;
};

// A pixel belongs to the disc when its centre lies within d / 2 of the middle. With d = 4 a
// corner's centre is 1.5 off on both axes, and 2.25 + 2.25 = 4.5 exceeds 4, so the corners stay 0.
Stamp makeStamp(int d)
{
    Stamp stamp{d, std::vector<quint8>(std::size_t(d) * d, 0)};
    const double r = d / 2.0;
    auto inside = [&](int i, int j) {
        if (i < 0 || j < 0 || i >= d || j >= d)
            return false;
        const double dx = i + 0.5 - r;
        const double dy = j + 0.5 - r;
        return dx * dx + dy * dy <= r * r;
    };
    for (int j = 0; j < d; ++j) {
        for (int i = 0; i < d; ++i) {
            if (!inside(i, j))
                continue;
            // Neighbours beyond the box count as outside, so a disc touching the border still gets
            // an outline there.
            const bool edge = !inside(i - 1, j) || !inside(i + 1, j) || !inside(i, j - 1) || !inside(i, j + 1);
            stamp.cells[std::size_t(j) * d + i] = edge ? 1 : 2;
        }
    }
    return stamp;
}

void paintStamp(QImage &image, const Stamp &stamp, int left, int top, QRgb pen, QRgb brush)
{
    const int width = image.width();
    const int height = image.height();
    for (int j = 0; j < stamp.size; ++j) {
        const int y = top + j;
        if (y < 0 || y >= height)
            continue;
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const quint8 *cells = stamp.cells.data() + std::size_t(j) * stamp.size;
        // Clipping the columns once per row keeps the writes inside the line: with width 100, left
        // 98 and size 5, i takes only 0 and 1.
        const int from = std::max(0, -left);
        const int to = std::min(stamp.size, width - left);
        for (int i = from; i < to; ++i) {
            if (cells[i])
                line[left + i] = cells[i] == 1 ? pen : brush;
        }
    }
}

} // namespace

// Tries the bands from the highest level down and skips unused ones, whose levels fall to the next
// used band below. At tolerance 0 a level of 95 gets band 11 (90 and up), or band 12 when 11 is
// off; 210 and more gets no hole.
int HoleTools::bandFor(int level) const
{
    if (level >= tolerance + 210)
        return -1;
    for (int band = 0; band < BandCount - 1; ++band) {
        if (bands[band].used && level >= tolerance + bandLevel(band))
            return band;
    }
    return BandCount - 1;
}

int simulationSize(float diameter)
{
    const float rounded = std::nearbyint(diameter); // the default mode rounds halves to even
    // Negated so that NaN, for which every comparison is false, also ends up as 1.
    if (!(rounded >= 1.0f))
        return 1;
    return rounded > 255.0f ? 255 : int(rounded);
}

std::variant<HoleTools, QString> prepareTools(const ToolSettings &settings)
{
    if (settings.pixels < MinPixels || settings.pixels > MaxPixels)
        return QStringLiteral("\"Pixel Scannen\" muss zwischen %1 und %2 liegen.").arg(MinPixels).arg(MaxPixels);
    if (!(settings.faktor >= MinFaktor) || !std::isfinite(settings.faktor))
        return QStringLiteral("\"Faktor\" muss mindestens 1 sein.");
    HoleTools tools;
    tools.pitch = settings.pixels;
    tools.factor = float(settings.faktor);
    tools.tolerance = settings.tol;
    tools.invert = settings.invert;
    for (int band = 0; band < BandCount; ++band) {
        const Band &source = settings.bands[band];
        BandTool &tool = tools.bands[band];
        tool.used = source.used;
        bool ok = false;
        const float diameter = source.diameter.trimmed().toFloat(&ok);
        // A band switched off never takes a hole, so its box may stay empty;
        // the last band takes every level left over, ticked or not.
        const bool canTakeHoles = source.used || band == BandCount - 1;
        // toFloat accepts texts such as "inf" as numbers, so finiteness needs its own test.
        if (!ok || !std::isfinite(diameter)) {
            if (canTakeHoles)
                return QStringLiteral("Der Durchmesser \"%1\" von \"%2\" ist keine Zahl.")
                    .arg(source.diameter, bandCaption(band));
            continue;
        }
        tool.radius = radiusText(diameter);
        tool.size = simulationSize(diameter);
    }
    return tools;
}

QImage makeSimulationPicture(QSize size, bool invert)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(invert ? Qt::black : Qt::white);
    return image;
}

GenerationResult CreateHoles(const QImage &picture, const HoleTools &tools, HoleDxf &dxf, QImage *simulation,
                             const RowProgress &progress)
{
    GenerationResult result;
    const QImage source = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
        ? picture
        : picture.convertToFormat(QImage::Format_RGB32);
    const int width = source.width();
    const int height = source.height();
    const int p = tools.pitch;
    const float factor = tools.factor;
    const bool oddPitch = p % 2 == 1;
    const int yRef = height;
    const int blockCount = (p + 1) * (p + 1);

    std::array<int, 256> bandOfLevel;
    // Levels are inverted here, once per table entry instead of once per block: in a negative run
    // a mean of 0 gets the band of 255, and the 255 counted outside the picture gets that of 0.
    for (int level = 0; level < 256; ++level)
        bandOfLevel[level] = tools.bandFor(tools.invert ? 255 - level : level);

    std::array<Stamp, BandCount> stamps;
    if (simulation) {
        for (int band = 0; band < BandCount; ++band)
            stamps[band] = makeStamp(tools.bands[band].size);
    }
    // The outline has the background colour of makeSimulationPicture, so a hole painted over an
    // earlier one stays set off from it by a thin rim.
    const QRgb pen = tools.invert ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    const QRgb brush = tools.invert ? qRgb(255, 255, 255) : qRgb(0, 0, 0);

    // Level sums of the block's p + 1 rows per column; columns past the
    // right edge and rows past the bottom count as level 255.
    std::vector<int> columnSums(std::size_t(width) + p + 1);
    char xText[64];
    char yText[64];
    bool shifted = false;
    // Row 0 and column 0 are not sampled. The grid advances by p while a block spans p + 1 pixels,
    // so neighbours share one line of pixels: with p = 6 they cover 1 to 7, then 7 to 13.
    for (int y = 1; y < height; y += p) {
        if (progress && !progress(y)) {
            // The holes of the rows done so far are already in the DXF and in the count; dropping
            // them is up to the caller.
            result.cancelled = true;
            return result;
        }
        std::fill(columnSums.begin(), columnSums.end(), 0);
        for (int row = y; row <= y + p; ++row) {
            if (row >= height) {
                for (int &sum : columnSums)
                    sum += 255;
                continue;
            }
            const auto *line = reinterpret_cast<const QRgb *>(source.constScanLine(row));
            int *sums = columnSums.data();
            for (int x = 1; x < width; ++x)
                sums[x] += PackedColorLevel(line[x]);
            for (std::size_t x = std::size_t(width); x < columnSums.size(); ++x)
                sums[x] += 255;
        }

        // With pitch 7 the integer half is 3, and halfPixel adds the missing 0.5, so a shifted row
        // lies 3.5 * factor further right.
        const int shift = shifted ? p / 2 : 0;
        // Half a pitch of an odd pitch is half a pixel more, in drawing units.
        const float halfPixel = shifted && oddPitch ? 0.5f * factor : 0.0f;
        const float yHole = float(y) * factor;
        // Picture rows count downwards and drawing heights upwards, hence the difference: at
        // factor 1 and height 100, row 1 is written as 99.00. yView points into yText, so the
        // buffer must stay untouched until the row is done.
        const int yLength = formatFixed2(float(yRef) - yHole, yText);
        const std::string_view yView(yText, std::size_t(yLength));
        const int top = quint16(int(std::trunc(yHole / factor)) + p);

        for (int x = 1; x < width;) {
            int sum = 0;
            for (int c = x; c <= x + p; ++c)
                sum += columnSums[std::size_t(c)];
            const int level = sum / blockCount;
            // Advancing before the test moves blocks without a hole on as well. It also makes the
            // hole's x the block's right edge: the block from 1 to 7 gives 7 at factor 1 in an
            // unshifted row.
            x += p;
            const int band = bandOfLevel[std::size_t(level)];
            if (band < 0)
                continue;
            const float xHole = float(x + shift) * factor + halfPixel;
            const int xLength = formatFixed2(xHole, xText);
            const QByteArray &radius = tools.bands[band].radius;
            dxf.WriteDxfEntity(std::string_view(xText, std::size_t(xLength)), yView,
                               std::string_view(radius.constData(), std::size_t(radius.size())));
            ++result.holes;
            if (simulation) {
                // Takes the advance by p back, so the stamp starts at the block's left edge plus
                // the shift: with pitch 6 and factor 1 the first block gives 7 - 6 = 1, or 10 - 6
                // = 4 in a shifted row.
                const int left = quint16(int(std::trunc(xHole / factor)) - p);
                paintStamp(*simulation, stamps[band], left, top, pen, brush);
            }
        }
        // Rows without any hole flip it too, which keeps the stagger regular.
        shifted = !shifted;
    }
    return result;
}

} // namespace zk::tellavo
