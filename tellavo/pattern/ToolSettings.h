#pragma once
// The settings of the hole-pattern generator as the tool-settings dialog holds
// them, and the ".avo" file that keeps them: 22 records of 24 bytes,
// little-endian; record 0 is all zeros, record k belongs to band k.

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace zk::tellavo {

constexpr int BandCount = 21;
constexpr int AvoRecordSize = 24;
constexpr int AvoFileSize = AvoRecordSize * (BandCount + 1);

// The generator's pitch is an unsigned 16-bit number, and 0 would never
// advance the grid; a factor below 1 is refused (0 divides by zero).
constexpr int MinPixels = 1;
constexpr int MaxPixels = 65535;
constexpr double MinFaktor = 1.0;

struct Band
{
    bool used = true;
    QString diameter; // the text of the diameter box, "." as decimal point
};

struct ToolSettings
{
    std::array<Band, BandCount> bands; // band 1 (level 200 and up) first
    int pixels = 6;
    int tol = 0;
    double faktor = 1.0;
    bool invert = false;

    // "Standard": every band used with its default diameter 1.0, 1.2 ... 5.0.
    static ToolSettings standard();
};

// The entries of band `band`'s (0-based) diameter list: "1.0" to "12.0" in
// steps of 0.1, and for every band but the first two one empty entry more.
const QStringList &diameterItems(int band);
// The index of band `band`'s default diameter in its list.
constexpr int defaultDiameterIndex(int band) { return 2 * band; }
// "Auflösung 200" ... "Auflösung   90" ... "Auflösung     0".
QString bandCaption(int band);
// The lowest level band `band` (0-based) takes at tolerance 0: 200 down to 0.
constexpr int bandLevel(int band) { return 200 - 10 * band; }

// The spacing label's text: "Abstand von Loch zu Loch = 12 mm".
QString spacingText(int pixels, double faktor);

// Writes the file; on failure returns the German message naming the file.
[[nodiscard]] std::optional<QString> SaveToolSettings(const QString &fileName, const ToolSettings &settings);

// Reads the file into `settings`: record 1 gives band 1, invert, pixels,
// tolerance and factor, records 2 to 21 their band. A file that cannot be
// read, is too short or holds a pitch or factor out of range changes
// nothing; a stored index outside a band's list stops at that band, the
// bands before it keeping their new values. Returns the German message.
[[nodiscard]] std::optional<QString> LoadToolSettings(const QString &fileName, ToolSettings &settings);

} // namespace zk::tellavo
