/*
 * Turns one picture into another, either through QImage and QPainter or with loops over 32-bit
 * pixels, and leaves the picture passed in as it was. The pixel effects first bring the input into
 * a known format with argb, then read neighbours through pixelClamped or sample and write the rows
 * of a second image. Source and result must stay separate there, because a pixel already changed
 * must not feed into its neighbours. Arguments that ask for no change lead to an early return of
 * the picture. No state is kept between calls.
 */
#include "platform/picture/PictureOps.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace zk::picture {

namespace {

// Gives pixels that can be read as rows of QRgb with plain colour values; a premultiplied image is
// converted because its channels are already multiplied by alpha. An image already in one of the
// two formats comes back sharing its pixels with the argument, which is why the functions that
// change the result in place take a copy() first.
QImage argb(const QImage &image)
{
    if (image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32)
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

inline int clampByte(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// Needs an image of at least 1 x 1, since std::clamp has no valid range once width() - 1 is -1.
// The loops below keep to this because they do not run at all for an empty picture.
inline QRgb pixelClamped(const QImage &img, int x, int y)
{
    x = std::clamp(x, 0, img.width() - 1);
    y = std::clamp(y, 0, img.height() - 1);
    return reinterpret_cast<const QRgb *>(img.constScanLine(y))[x];
}

// Bilinear sample at a real position, border pixels repeated.
QRgb sample(const QImage &img, double fx, double fy)
{
    // Floor, not a cast, so that positions left of or above the picture keep weights between 0 and
    // 1: fx = -0.25 gives x0 = -1 and ax = 0.75, where a cast would give x0 = 0 and a negative
    // weight.
    const int x0 = int(std::floor(fx));
    const int y0 = int(std::floor(fy));
    const double ax = fx - x0;
    const double ay = fy - y0;
    const QRgb p00 = pixelClamped(img, x0, y0), p10 = pixelClamped(img, x0 + 1, y0);
    const QRgb p01 = pixelClamped(img, x0, y0 + 1), p11 = pixelClamped(img, x0 + 1, y0 + 1);
    // Takes the channel reader as a function pointer so one lambda serves all four channels: it
    // blends along x in both rows, then between the rows along y. With ax = 0.25 the left column
    // counts 75 % and the right one 25 %.
    auto mix = [&](int (*ch)(QRgb)) {
        const double top = ch(p00) * (1 - ax) + ch(p10) * ax;
        const double bottom = ch(p01) * (1 - ax) + ch(p11) * ax;
        return clampByte(int(std::lround(top * (1 - ay) + bottom * ay)));
    };
    return qRgba(mix(qRed), mix(qGreen), mix(qBlue), mix(qAlpha));
}

} // namespace

QImage rotatedSteps(const QImage &image, int degrees)
{
    // C++ keeps the sign of the dividend in %, so 360 is added before the second %: -90 becomes
    // 270 and 450 becomes 90.
    degrees = ((degrees % 360) + 360) % 360;
    if (degrees != 90 && degrees != 180 && degrees != 270)
        return image;
    // A pure quarter turn: Qt copies the pixels without resampling.
    return image.transformed(QTransform().rotate(degrees));
}

QImage rotatedBy(const QImage &image, double degrees, bool antialias, const QColor &background)
{
    if (image.isNull())
        return image;
    // fmod keeps the sign, so -450 becomes -90 here; rotatedSteps brings negative quarter turns
    // into range itself.
    const double turn = std::fmod(degrees, 360.0);
    if (turn == 0.0)
        return image;
    // Exact quarter turns take the path without resampling, so they lose no sharpness and need no
    // background.
    if (std::fmod(turn, 90.0) == 0.0)
        return rotatedSteps(image, int(turn));
    const QTransform t = QTransform().rotate(turn);
    // The turn is about the origin, so the bounds can start at negative coordinates. toAlignedRect
    // rounds outwards so that no edge is cut off: a 100 x 100 picture turned by 45 degrees spans
    // about -70.7 to 70.7 across and gets 142 columns.
    const QRect bounds = t.mapRect(QRectF(image.rect())).toAlignedRect();
    QImage out(bounds.size(), image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    out.fill(background);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform, antialias);
    p.setRenderHint(QPainter::Antialiasing, antialias);
    // With the combine flag in the next call, a point is first turned by t and then moved by this
    // translation, which puts the top left of the bounds at (0, 0) of the new image.
    p.translate(-bounds.topLeft());
    p.setTransform(t, true);
    p.drawImage(0, 0, image);
    p.end();
    return out;
}

QImage mirroredHorizontally(const QImage &image)
{
    return image.mirrored(true, false);
}

QImage mirroredVertically(const QImage &image)
{
    return image.mirrored(false, true);
}

QImage negative(const QImage &image)
{
    // The deep copy keeps the inversion away from the caller's pixels; InvertRgb leaves the alpha
    // byte alone.
    QImage out = argb(image).copy();
    out.invertPixels(QImage::InvertRgb);
    return out;
}

QImage greyscale(const QImage &image)
{
    QImage out = argb(image).copy();
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb c = line[x];
            // The weights add up to 1000 and the 500 rounds to the nearest value, so white stays
            // 255 without a clamp and pure red gives (76245 + 500) / 1000 = 76.
            const int g = (299 * qRed(c) + 587 * qGreen(c) + 114 * qBlue(c) + 500) / 1000;
            line[x] = qRgba(g, g, g, qAlpha(c));
        }
    }
    return out;
}

QImage userFilter(const QImage &image, const std::array<int, 9> &kernel, int divisor, int bias)
{
    const QImage src = argb(image);
    QImage out(src.size(), src.format());
    // Kernels whose weights sum to zero, such as edge filters, may come with divisor 0; it then
    // counts as 1 and the division below is defined.
    if (divisor == 0)
        divisor = 1;
    for (int y = 0; y < src.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            int r = 0, g = 0, b = 0;
            for (int ky = -1; ky <= 1; ++ky) {
                for (int kx = -1; kx <= 1; ++kx) {
                    // The kernel is laid over the picture unflipped: index 0 weighs the upper left
                    // neighbour, 4 the pixel itself and 8 the lower right one.
                    const int k = kernel[size_t((ky + 1) * 3 + (kx + 1))];
                    const QRgb c = pixelClamped(src, x + kx, y + ky);
                    r += k * qRed(c);
                    g += k * qGreen(c);
                    b += k * qBlue(c);
                }
            }
            // The integer division drops the fraction before the bias is added, and clamping comes
            // last, so a negative sum can still be lifted into range by the bias. A sum of -90
            // with divisor 9 and bias 128 gives 118. Alpha comes from the source pixel unfiltered.
            line[x] = qRgba(clampByte(r / divisor + bias), clampByte(g / divisor + bias),
                            clampByte(b / divisor + bias), qAlpha(pixelClamped(src, x, y)));
        }
    }
    return out;
}

QImage bumpMap(const QImage &image, double depth)
{
    const QImage src = argb(image);
    if (depth == 0.0)
        return src;
    QImage out(src.size(), src.format());
    // The brightness of the unchanged source serves as height, so relief already written to out
    // never influences later pixels.
    auto height = [&](int x, int y) { return qGray(pixelClamped(src, x, y)); };
    for (int y = 0; y < src.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            // Slope towards the light in the top left.
            const int slope = (height(x - 1, y - 1) - height(x + 1, y + 1));
            // The slope lies between -255 and 255, so depth 1 yields factors from 0 to 2. Heights
            // of 200 and 149 give slope 51 and factor 1.2, which turns a channel of 100 into 120.
            const double shade = 1.0 + depth * slope / 255.0;
            const QRgb c = pixelClamped(src, x, y);
            line[x] = qRgba(clampByte(int(qRed(c) * shade)), clampByte(int(qGreen(c) * shade)),
                            clampByte(int(qBlue(c) * shade)), qAlpha(c));
        }
    }
    return out;
}

QImage lens(const QImage &image, QPoint centre, int radius, double refraction)
{
    const QImage src = argb(image);
    if (radius <= 0 || refraction <= 0)
        return src;
    // The loops visit only the square around the lens that lies inside the picture and skip its
    // corners, so what they leave out must already be in the result.
    QImage out = src.copy();
    const int r2 = radius * radius;
    for (int y = std::max(0, centre.y() - radius); y <= std::min(src.height() - 1, centre.y() + radius); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = std::max(0, centre.x() - radius); x <= std::min(src.width() - 1, centre.x() + radius); ++x) {
            const int dx = x - centre.x(), dy = y - centre.y();
            const int d2 = dx * dx + dy * dy;
            if (d2 >= r2)
                continue;
            // Strongest at the centre, none at the rim, so the lens has no seam.
            const double t = std::sqrt(double(d2)) / radius;
            // The denominator runs from refraction at the centre to 1 at the rim and stays
            // positive because refraction is. With refraction 2 and radius 100, a point 50 pixels
            // out has t = 0.5 and scale 1 / 1.5, so it shows what lies 33.3 pixels out, hence the
            // enlargement.
            const double scale = 1.0 / (refraction - (refraction - 1.0) * t);
            line[x] = sample(src, centre.x() + dx * scale, centre.y() + dy * scale);
        }
    }
    return out;
}

QImage wave(const QImage &image, int amplitude, int wavelength)
{
    const QImage src = argb(image);
    if (amplitude == 0 || wavelength <= 0)
        return src;
    QImage out(src.size(), src.format());
    constexpr double pi = 3.14159265358979323846;
    for (int y = 0; y < src.height(); ++y) {
        // One shift holds for the whole row, and a positive one reads further left, which moves
        // the row right. With amplitude 10 and wavelength 40, row 10 moves 10 pixels right and row
        // 30 moves 10 left; the gap at the side fills with the repeated border pixel.
        const double shift = amplitude * std::sin(2 * pi * y / wavelength);
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x)
            line[x] = sample(src, x - shift, y);
    }
    return out;
}

QImage morph(const QImage &image, Morph kind, int size)
{
    const QImage src = argb(image);
    if (size <= 0)
        return src;
    // Separable: rows first, then columns.
    auto pass = [&](const QImage &in, bool horizontal) {
        // Each pass writes a fresh image, and the second reads the finished first one. Two line
        // passes reach the same extreme as the full square with fewer reads: for size 3 it is 2 *
        // 7 = 14 per pixel instead of 49.
        QImage res(in.size(), in.format());
        for (int y = 0; y < in.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(res.scanLine(y));
            for (int x = 0; x < in.width(); ++x) {
                // Starts from the value that any pixel can replace, 255 for a minimum and 0 for a
                // maximum.
                int r = kind == Morph::Erode ? 255 : 0, g = r, b = r;
                for (int k = -size; k <= size; ++k) {
                    const QRgb c = horizontal ? pixelClamped(in, x + k, y) : pixelClamped(in, x, y + k);
                    if (kind == Morph::Erode) {
                        r = std::min(r, qRed(c)); g = std::min(g, qGreen(c)); b = std::min(b, qBlue(c));
                    } else {
                        r = std::max(r, qRed(c)); g = std::max(g, qGreen(c)); b = std::max(b, qBlue(c));
                    }
                }
                line[x] = qRgba(r, g, b, qAlpha(pixelClamped(in, x, y)));
            }
        }
        return res;
    };
    return pass(pass(src, true), false);
}

QImage resized(const QImage &image, QSize size)
{
    if (image.isNull())
        return image;
    if (size.width() <= 0 && size.height() <= 0)
        return image;
    // A side of 0 or less is derived from the other one: 400 x 300 with size (200, 0) becomes 200
    // x 150.
    if (size.width() <= 0)
        return image.scaledToHeight(size.height(), Qt::SmoothTransformation);
    if (size.height() <= 0)
        return image.scaledToWidth(size.width(), Qt::SmoothTransformation);
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage softShadow(const QImage &image, int radius, QPoint offset, const QColor &shadow)
{
    const QImage src = argb(image);
    radius = std::max(0, radius);
    // The same margin goes on all four sides, wide enough for an offset in either direction.
    // Radius 4 and offset (3, -2) give 8 + 3 = 11, so a 100 x 80 picture gets a canvas of 122 x
    // 102.
    const int margin = radius * 2 + std::max(std::abs(offset.x()), std::abs(offset.y()));
    QImage mask(src.width() + 2 * margin, src.height() + 2 * margin, QImage::Format_ARGB32);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        // The shadow is a plain rectangle of the picture's size, whatever the alpha of the
        // picture.
        p.fillRect(QRect(QPoint(margin, margin) + offset, src.size()), shadow);
    }
    // A box blur run three times comes close to a Gaussian.
    QImage blurred = mask;
    for (int pass = 0; pass < 3 && radius > 0; ++pass) {
        std::array<int, 9> box{1, 1, 1, 1, 1, 1, 1, 1, 1};
        // A larger radius is reached by repeating the 3 x 3 box, which spreads the edge by one
        // pixel per run: radius 8 makes 3 * 4 = 12 runs. Radius 0 skips the blur and leaves a hard
        // edge.
        for (int i = 0; i < std::max(1, radius / 2); ++i) {
            QImage next(blurred.size(), blurred.format());
            for (int y = 0; y < blurred.height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(next.scanLine(y));
                for (int x = 0; x < blurred.width(); ++x) {
                    int a = 0, r = 0, g = 0, b = 0;
                    for (int ky = -1; ky <= 1; ++ky)
                        for (int kx = -1; kx <= 1; ++kx) {
                            const QRgb c = pixelClamped(blurred, x + kx, y + ky);
                            const int k = box[size_t((ky + 1) * 3 + kx + 1)];
                            a += k * qAlpha(c); r += k * qRed(c); g += k * qGreen(c); b += k * qBlue(c);
                        }
                    line[x] = qRgba(r / 9, g / 9, b / 9, a / 9);
                }
            }
            blurred = next;
        }
    }
    QImage out(mask.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    // The shadow has to be drawn before the picture, which then covers its middle.
    p.drawImage(0, 0, blurred);
    p.drawImage(margin, margin, src);
    p.end();
    return out;
}

QImage cut(const QImage &image, const QRect &rect)
{
    // Normalizing accepts a rectangle given from any corner. When nothing of it lies inside the
    // picture, the result is a null image, which the caller has to expect.
    const QRect r = rect.normalized() & image.rect();
    if (r.isEmpty())
        return {};
    return image.copy(r);
}

QImage cleared(const QImage &image, const QRect &rect, const QColor &fill)
{
    QImage out = argb(image).copy();
    QPainter p(&out);
    // Source mode replaces the pixels, so a translucent fill ends up in the picture as it is
    // instead of blending with the old content.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect.normalized() & out.rect(), fill);
    return out;
}

QImage pastedInto(const QImage &image, const QImage &insert, const QRect &rect)
{
    QImage out = argb(image).copy();
    // Without anything to insert or any area to fill, the result is still an independent copy.
    if (insert.isNull() || rect.isEmpty())
        return out;
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect.normalized(), insert);
    return out;
}

QImage stamped(const QImage &image, const QImage &stamp, QPoint pos)
{
    QImage out = argb(image).copy();
    QPainter p(&out);
    // The painter clips to the image, so the position may be negative or reach past the edge.
    p.drawImage(pos, stamp);
    return out;
}

} // namespace zk::picture
