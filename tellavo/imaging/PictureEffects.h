#pragma once
// The picture commands of Tellavo's workbench that the shared picture
// operations (platform/picture) do not offer: brightness, contrast, gamma,
// the 3 x 3 filters by name, margins cut off, resizing with a chosen filter
// and the automatic deskew. Each returns a new picture.

#include <QImage>
#include <QMargins>
#include <QSize>
#include <QString>

#include <optional>
#include <variant>

namespace zk::tellavo {

enum class Filter3x3 { Sharpen, Smooth, Edges, Emboss };
QImage filtered(const QImage &image, Filter3x3 filter);

// Every channel plus `percent` of full scale (negative: darker).
QImage brightnessChanged(const QImage &image, int percent);
// Channels spread from (factor > 1) or drawn toward (factor < 1) the middle grey.
QImage contrastChanged(const QImage &image, double factor);
// Channel = 255 x (channel / 255) ^ (1 / gamma); gamma from 0.1 to 7.0.
QImage gammaCorrected(const QImage &image, double gamma);

// The picture without the margins; the German message when they leave nothing.
std::variant<QImage, QString> marginsCut(const QImage &image, const QMargins &margins);

// The interpolation filters of the resize dialog, in its order.
enum class ResizeFilter { Triangle, Hermite, Bell, BSpline, Lanczos3, Mitchell };
// Resampled with the filter (separable, widened when shrinking).
QImage resampled(const QImage &image, QSize size, ResizeFilter filter);

// The angle (degrees, -10 to 10) that makes the picture's lines of dark
// pixels run level, found by the sharpest row profile.
double skewAngle(const QImage &image);
// The picture turned by -skewAngle() on white.
QImage deskewed(const QImage &image);

} // namespace zk::tellavo
