/*
 * Computes changed copies of a picture in three ways: by a 256-entry table per channel value, by 3
 * x 3 coefficients handed to the shared picture operations, and by its own two-pass resampling.
 * The deskew tries a range of angles on a reduced grey sample, scores each by how sharply dark
 * rows stand out, and turns the full picture by the winner. The functions share no state, and the
 * source picture is left unchanged.
 */
#include "tellavo/imaging/PictureEffects.h"

#include "platform/picture/PictureOps.h"

#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace zk::tellavo {

namespace {

// Applies a 256-entry table to the colour channels, alpha kept.
QImage mapped(const QImage &image, const std::array<quint8, 256> &table)
{
    // One of the two 32-bit formats is needed because the lines are read as QRgb below. scanLine()
    // detaches the copy, so the caller's picture keeps its pixels.
    QImage out = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb c = line[x];
            line[x] = qRgba(table[qRed(c)], table[qGreen(c)], table[qBlue(c)], qAlpha(c));
        }
    }
    return out;
}

quint8 clampByte(double v)
{
    // Rounds before limiting, so 25.5 gives 26, while 265.5 ends at 255 and -3 at 0.
    return quint8(std::clamp(int(std::lround(v)), 0, 255));
}

double sinc(double x)
{
    // The quotient below would be 0 / 0 here; 1 is its limit.
    if (x == 0)
        return 1;
    x *= M_PI;
    return std::sin(x) / x;
}

// A filter curve centred on 0. Beyond `support`, measured in source pixels at full size, the
// weight is 0, so contributions() need not look further out.
struct Kernel
{
    double support;
    std::function<double(double)> weight;
};

Kernel kernelOf(ResizeFilter filter)
{
    switch (filter) {
    case ResizeFilter::Triangle:
        return {1.0, [](double x) { x = std::fabs(x); return x < 1 ? 1 - x : 0.0; }};
    case ResizeFilter::Hermite:
        return {1.0, [](double x) { x = std::fabs(x); return x < 1 ? (2 * x - 3) * x * x + 1 : 0.0; }};
    case ResizeFilter::Bell:
        return {1.5, [](double x) {
                    x = std::fabs(x);
                    if (x < 0.5)
                        return 0.75 - x * x;
                    if (x < 1.5)
                        return 0.5 * (x - 1.5) * (x - 1.5);
                    return 0.0;
                }};
    case ResizeFilter::BSpline:
        return {2.0, [](double x) {
                    x = std::fabs(x);
                    if (x < 1)
                        return 0.5 * x * x * x - x * x + 2.0 / 3.0;
                    if (x < 2) {
                        x = 2 - x;
                        return x * x * x / 6.0;
                    }
                    return 0.0;
                }};
    case ResizeFilter::Lanczos3:
        return {3.0, [](double x) { return std::fabs(x) < 3 ? sinc(x) * sinc(x / 3) : 0.0; }};
    case ResizeFilter::Mitchell:
        break;
    }
    // Mitchell leaves the switch and ends here. The two cubic pieces meet at x = 1, where both
    // give 1/18, so the curve has no step.
    return {2.0, [](double x) {
                constexpr double B = 1.0 / 3.0, C = 1.0 / 3.0;
                x = std::fabs(x);
                if (x < 1)
                    return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6;
                if (x < 2)
                    return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x
                            + (8 * B + 24 * C)) / 6;
                return 0.0;
            }};
}

struct Contribution
{
    int first = 0;
    std::vector<double> weights;
};

// Lists for each target pixel the first source pixel and the weights of the run that starts there.
// Both sizes must be at least 1, which resampled() checks. Going from 4 to 2 with Triangle gives
// scale 0.5 and support 2; target 0 has its centre at 0.5 and takes source 0 to 3 with 0.75, 0.75,
// 0.25 and 0, which become 3/7, 3/7, 1/7 and 0.
std::vector<Contribution> contributions(int from, int to, const Kernel &kernel)
{
    std::vector<Contribution> result(std::size_t(std::max(to, 0)));
    const double scale = double(to) / from;
    // When shrinking, the curve is stretched so that source pixels between two target centres
    // still count; without this, fine lines could vanish. Enlarging leaves it at its own width.
    const double widen = scale < 1 ? 1 / scale : 1.0;
    const double support = kernel.support * widen;
    for (int i = 0; i < to; ++i) {
        // The halves align pixel centres rather than edges; without them the picture would shift
        // when its size changes.
        const double centre = (i + 0.5) / scale - 0.5;
        const int first = int(std::floor(centre - support));
        const int last = int(std::ceil(centre + support));
        Contribution &c = result[std::size_t(i)];
        c.first = std::max(first, 0);
        double sum = 0;
        for (int j = c.first; j <= std::min(last, from - 1); ++j) {
            const double w = kernel.weight((j - centre) / widen);
            c.weights.push_back(w);
            sum += w;
        }
        // Dividing by the sum keeps flat areas at their value, also at the borders, where part of
        // the curve falls outside the picture and is left out.
        if (sum != 0)
            for (double &w : c.weights)
                w /= sum;
        // An empty run would yield a black, transparent pixel, so the nearest source pixel is
        // taken with full weight.
        if (c.weights.empty()) {
            c.first = std::clamp(int(std::lround(centre)), 0, from - 1);
            c.weights.push_back(1.0);
        }
    }
    return result;
}

// The sharpness of the row profile of a black-and-white sample turned by `angle`.
double profileScore(const QImage &dark, double angle)
{
    const double rad = angle * M_PI / 180;
    const double s = std::sin(rad), c = std::cos(rad);
    std::vector<int> rows(std::size_t(dark.height() * 2 + dark.width() * 2), 0);
    // Turning can make the row negative by up to the picture's width, so the counters are shifted
    // by that much.
    const int offset = dark.width();
    for (int y = 0; y < dark.height(); ++y) {
        const uchar *line = dark.constScanLine(y);
        for (int x = 0; x < dark.width(); ++x) {
            if (line[x] < 128) {
                const int row = int(std::lround(y * c - x * s)) + offset;
                if (row >= 0 && row < int(rows.size()))
                    ++rows[std::size_t(row)];
            }
        }
    }
    double score = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const double d = rows[i] - rows[i - 1];
        score += d * d;
    }
    return score;
}

} // namespace

// The coefficients add up to 1 for Sharpen and to 16 for Smooth, matching the number passed after
// them, so that even areas keep their value. For Edges and Emboss they add up to 0, and Emboss
// passes 128 to set even areas to middle grey.
QImage filtered(const QImage &image, Filter3x3 filter)
{
    switch (filter) {
    case Filter3x3::Sharpen:
        return picture::userFilter(image, {0, -1, 0, -1, 5, -1, 0, -1, 0}, 1, 0);
    case Filter3x3::Smooth:
        return picture::userFilter(image, {1, 2, 1, 2, 4, 2, 1, 2, 1}, 16, 0);
    case Filter3x3::Edges:
        return picture::userFilter(image, {-1, -1, -1, -1, 8, -1, -1, -1, -1}, 1, 0);
    case Filter3x3::Emboss:
        break;
    }
    return picture::userFilter(image, {-1, -1, 0, -1, 0, 1, 0, 1, 1}, 1, 128);
}

QImage brightnessChanged(const QImage &image, int percent)
{
    // The curve is worked out once per possible value instead of once per pixel. With 10 percent,
    // 0 becomes 26 and 240 stops at 255.
    std::array<quint8, 256> table;
    for (int v = 0; v < 256; ++v)
        table[std::size_t(v)] = clampByte(v + 255.0 * percent / 100.0);
    return mapped(image, table);
}

QImage contrastChanged(const QImage &image, double factor)
{
    // 128 is the fixed point: with factor 2, 100 moves to 72 and 0 stays at 0 through the limit.
    std::array<quint8, 256> table;
    for (int v = 0; v < 256; ++v)
        table[std::size_t(v)] = clampByte(128 + (v - 128) * factor);
    return mapped(image, table);
}

QImage gammaCorrected(const QImage &image, double gamma)
{
    // Black and white stay put while the tones between them move; gamma 2 lifts 64 to 128. The
    // range of `gamma` is not checked here, and 0 would divide by zero.
    std::array<quint8, 256> table;
    for (int v = 0; v < 256; ++v)
        table[std::size_t(v)] = clampByte(255.0 * std::pow(v / 255.0, 1.0 / gamma));
    return mapped(image, table);
}

std::variant<QImage, QString> marginsCut(const QImage &image, const QMargins &margins)
{
    // Negative margins would enlarge the rectangle instead of cutting it.
    if (margins.left() < 0 || margins.top() < 0 || margins.right() < 0 || margins.bottom() < 0)
        return QStringLiteral("Die Ränder dürfen nicht negativ sein.");
    // At 100 pixels wide, margins of 60 and 39 leave one column, while 60 and 40 leave none and
    // give the message.
    const QRect rest = image.rect().marginsRemoved(margins);
    if (rest.width() < 1 || rest.height() < 1)
        return QStringLiteral("Die Ränder (%1, %2, %3, %4) sind größer als das Bild (%5 x %6).")
            .arg(margins.left()).arg(margins.top()).arg(margins.right()).arg(margins.bottom())
            .arg(image.width()).arg(image.height());
    return image.copy(rest);
}

// Scales the width first and the height second, which costs far fewer products than weighting a
// whole block of source pixels for each target pixel. An empty target size or a null picture gives
// a null picture.
QImage resampled(const QImage &image, QSize size, ResizeFilter filter)
{
    if (size.width() < 1 || size.height() < 1 || image.isNull())
        return {};
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    const Kernel kernel = kernelOf(filter);
    const auto across = contributions(source.width(), size.width(), kernel);
    const auto down = contributions(source.height(), size.height(), kernel);

    // Horizontal pass into floats, then vertical into the result.
    const int w = size.width();
    // Four floats per pixel, as wide as the target but as high as the source. Values stay
    // unrounded and unlimited here, so rounding happens once, at the end.
    std::vector<float> middle(std::size_t(w) * source.height() * 4);
    for (int y = 0; y < source.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const Contribution &c = across[std::size_t(x)];
            double sum[4] = {0, 0, 0, 0};
            for (std::size_t k = 0; k < c.weights.size(); ++k) {
                const QRgb p = line[c.first + int(k)];
                sum[0] += c.weights[k] * qRed(p);
                sum[1] += c.weights[k] * qGreen(p);
                sum[2] += c.weights[k] * qBlue(p);
                sum[3] += c.weights[k] * qAlpha(p);
            }
            float *out = &middle[(std::size_t(y) * w + x) * 4];
            for (int k = 0; k < 4; ++k)
                out[k] = float(sum[k]);
        }
    }
    QImage result(size, image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        const Contribution &c = down[std::size_t(y)];
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < w; ++x) {
            double sum[4] = {0, 0, 0, 0};
            for (std::size_t k = 0; k < c.weights.size(); ++k) {
                const float *in = &middle[(std::size_t(c.first + int(k)) * w + x) * 4];
                for (int j = 0; j < 4; ++j)
                    sum[j] += c.weights[k] * in[j];
            }
            // The limit is needed because Lanczos3 and Mitchell have negative weights and can
            // overshoot 0 to 255 at hard edges.
            line[x] = qRgba(clampByte(sum[0]), clampByte(sum[1]), clampByte(sum[2]), clampByte(sum[3]));
        }
    }
    return result;
}

double skewAngle(const QImage &image)
{
    if (image.isNull())
        return 0;
    // A sample of at most 600 pixels each way is enough to see the lines.
    QImage dark = image.convertToFormat(QImage::Format_Grayscale8);
    if (dark.width() > 600 || dark.height() > 600)
        dark = dark.scaled(600, 600, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Starting from the score at 0 degrees lets a blank picture, which scores 0 everywhere, come
    // out as straight.
    double best = 0;
    double bestScore = profileScore(dark, 0);
    for (double angle = -10; angle <= 10.001; angle += 0.25) {
        const double score = profileScore(dark, angle);
        // A new angle must win by more than 0.01 percent, so near ties keep the earlier choice and
        // do not cause a needless turn.
        if (score > bestScore * 1.0001) {
            bestScore = score;
            best = angle;
        }
    }
    return best;
}

QImage deskewed(const QImage &image)
{
    const double angle = skewAngle(image);
    // A straight picture is handed back as it is and is spared the loss of a rotation.
    if (angle == 0)
        return image;
    return picture::rotatedBy(image, -angle, true, Qt::white);
}

} // namespace zk::tellavo
