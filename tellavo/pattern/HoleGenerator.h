#pragma once
// The hole-pattern generator: a grid of square blocks over the picture, every
// other row shifted by half a pitch, the mean brightness level of each block
// mapped to one of 21 bands (one tool diameter each), one circle per hole
// into the DXF and, on request, one ellipse per hole on a simulation picture.

#include "tellavo/pattern/ToolSettings.h"

#include <QByteArray>
#include <QImage>
#include <QRgb>

#include <array>
#include <functional>
#include <optional>
#include <variant>

namespace zk::tellavo {

class HoleDxf;

// The level of a pixel: the top three bits of blue, the top three of green
// and the top two of red packed into one byte.
constexpr int PackedColorLevel(QRgb rgb)
{
    return int(qBlue(rgb) & 0xE0) + int((qGreen(rgb) & 0xE0) >> 3) + int((qRed(rgb) & 0xC0) >> 6);
}

struct BandTool
{
    bool used = true;
    QByteArray radius; // the radius text written into the DXF
    int size = 1;      // the simulation's ellipse size in pixels
};

// The settings as the generator uses them, derived once per run.
struct HoleTools
{
    std::array<BandTool, BandCount> bands;
    int pitch = 6;
    float factor = 1.0f;
    int tolerance = 0;
    bool invert = false;

    // The band (0-based) a block of `level` gets, or -1 for no hole.
    int bandFor(int level) const;
};

// Checks the pitch, the factor and the diameters of the bands that can take
// a hole; the German message naming the setting when one is unusable.
std::variant<HoleTools, QString> prepareTools(const ToolSettings &settings);

// The simulation's ellipse size of a diameter: rounded, halves to even, at
// least 1 (and at most 255).
int simulationSize(float diameter);

// A white picture of the given size, or a black one for a negative run, on
// which the generator paints the holes.
QImage makeSimulationPicture(QSize size, bool invert);

struct GenerationResult
{
    quint32 holes = 0;
    bool cancelled = false;
};

// Called once per grid row with its y; returning false stops the run.
using RowProgress = std::function<bool(int y)>;

// Generates the pattern of `picture` into `dxf` (opened, not finished) and,
// when `simulation` is given (from makeSimulationPicture), onto it.
GenerationResult CreateHoles(const QImage &picture, const HoleTools &tools, HoleDxf &dxf,
                             QImage *simulation = nullptr, const RowProgress &progress = {});

} // namespace zk::tellavo
