#pragma once
// The picture editor's operations, each a function from a picture to a new
// picture (the caller keeps the old one for undo). Rotations, mirrors and the
// colour changes use QImage; the effects Qt and FreeImage do not offer
// (user filter, bump map, lens, wave, morphing, soft shadow) are small
// routines of our own over 32-bit pixels.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <array>

namespace zk::picture {

// Clockwise by 90, 180 or 270 degrees (other values: the picture unchanged).
QImage rotatedSteps(const QImage &image, int degrees);
// Clockwise by any angle; the picture grows to hold the turned one, the
// corners filled with `background`. Antialiased: smooth edges, else nearest
// pixels (fast).
QImage rotatedBy(const QImage &image, double degrees, bool antialias, const QColor &background = Qt::white);
QImage mirroredHorizontally(const QImage &image); // left and right exchanged
QImage mirroredVertically(const QImage &image);   // top and bottom exchanged
QImage negative(const QImage &image);             // colours inverted, alpha kept
QImage greyscale(const QImage &image);            // 0.299 R + 0.587 G + 0.114 B, still 32 bit

// A 3x3 filter: each channel = clamp(sum(kernel * neighbours) / divisor + bias);
// edges repeat the border pixels. Kernel rows top to bottom.
QImage userFilter(const QImage &image, const std::array<int, 9> &kernel, int divisor, int bias);
// Relief lit from the top left: the brightness of the picture taken as height,
// `depth` scales the slope (0 leaves the picture as is).
QImage bumpMap(const QImage &image, double depth);
// A magnifying lens of `radius` pixels around `centre`; refraction > 1 enlarges.
QImage lens(const QImage &image, QPoint centre, int radius, double refraction);
// Rows shifted sideways by amplitude * sin(2 pi y / wavelength).
QImage wave(const QImage &image, int amplitude, int wavelength);
// Morphological filter over a square of (2 * size + 1) pixels: Erode keeps the
// darkest, Dilate the brightest value of each channel.
enum class Morph { Erode, Dilate };
QImage morph(const QImage &image, Morph kind, int size);
// The picture resized (smooth), aspect kept when one side is 0.
QImage resized(const QImage &image, QSize size);
// The picture on a white canvas with a blurred shadow offset by `offset`.
QImage softShadow(const QImage &image, int radius, QPoint offset, const QColor &shadow = QColor(0, 0, 0, 160));

// The part of the picture inside the rectangle (clipped), as a new picture.
QImage cut(const QImage &image, const QRect &rect);
// The picture with the rectangle filled with `fill` (what a cut leaves).
QImage cleared(const QImage &image, const QRect &rect, const QColor &fill = Qt::white);
// `insert` stretched into the rectangle of `image`, alpha merged.
QImage pastedInto(const QImage &image, const QImage &insert, const QRect &rect);
// `stamp` placed with its top left at `pos`, alpha merged.
QImage stamped(const QImage &image, const QImage &stamp, QPoint pos);

} // namespace zk::picture
