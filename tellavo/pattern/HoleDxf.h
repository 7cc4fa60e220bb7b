#pragma once
// The DXF file of a hole pattern: only an ENTITIES section with one CIRCLE on
// layer "CONTOUR" per hole, Windows-1252 with CR LF, numbers with two
// decimals and "." whatever the locale. Circles are streamed to the file as
// they come; the file replaces an existing one only when it is finished, so a
// failed or cancelled run leaves no half-written drawing.

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <optional>
#include <string>

namespace zk::tellavo {

// Fixed point with exactly two decimals, halves away from zero, "." as
// decimal point, "-" when negative (7.00, -2.50, 1.25). Returns the length
// written to `out`, which must hold 64 bytes.
int formatFixed2(float value, char *out);
QByteArray formatFixed2(float value);

// The radius text of a tool diameter: diameter / 2 with two decimals, cut
// to its first five characters.
QByteArray radiusText(float diameter);

// The name the drawing is written under: a chosen name ending in ".dxf" in
// any case stays as it is; otherwise the extension (or its absence) becomes
// that of an existing "<name>.dxf" beside it in whatever case it has, else
// ".Dxf".
QString dxfOutputName(const QString &chosen);

class HoleDxf
{
public:
    HoleDxf() = default;
    HoleDxf(const HoleDxf &) = delete;
    HoleDxf &operator=(const HoleDxf &) = delete;

    // Opens the file and writes the section header; the German message
    // naming the file on failure.
    [[nodiscard]] std::optional<QString> BeginDxf(const QString &fileName);

    // One circle; `x` and `y` already formatted (formatFixed2).
    void WriteDxfEntity(std::string_view x, std::string_view y, std::string_view radius);

    // Writes the end of the section and the file, and puts the file in
    // place; the German message naming the file when any write failed.
    [[nodiscard]] std::optional<QString> finish();
    // Drops everything written; an existing file of that name stays.
    void cancel();

    QString fileName() const { return m_file.fileName(); }

private:
    void flush();

    QSaveFile m_file;
    std::string m_buffer;
    bool m_failed = false;
};

} // namespace zk::tellavo
