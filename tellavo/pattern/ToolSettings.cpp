/*
 * Supplies the diameter lists and captions of the bands and converts a ToolSettings to and from
 * its fixed-size binary file. Diameters are stored as indexes into diameterItems, not as texts, so
 * reordering or extending the front of those lists changes what existing files mean.
 * SaveToolSettings and LoadToolSettings use the same byte offsets within a record and have to be
 * changed together.
 */
#include "tellavo/pattern/ToolSettings.h"

#include "platform/text/German.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <cstring>

namespace zk::tellavo {

namespace {

// Counting in whole tenths avoids floating-point drift: 105 becomes "10.5". The 111 numbers take
// the indexes 0 to 110, and the empty entry, where wanted, is 111.
QStringList makeItems(bool withEmpty)
{
    QStringList items;
    for (int tenths = 10; tenths <= 120; ++tenths)
        items << QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
    if (withEmpty)
        items << QString();
    return items;
}

QString avoError(const QString &fileName, const QString &reason)
{
    return QStringLiteral("Die Werkzeugeinstellung \"%1\" kann nicht gelesen werden: %2").arg(fileName, reason);
}

} // namespace

// Pitch, tolerance, factor and invert keep their member defaults. The last band's default index 40
// stands for 10 + 40 = 50 tenths, the text "5.0".
ToolSettings ToolSettings::standard()
{
    ToolSettings settings;
    for (int band = 0; band < BandCount; ++band)
        settings.bands[band] = Band{true, diameterItems(band).at(defaultDiameterIndex(band))};
    return settings;
}

// Both lists are built on the first call and live until the program ends, so the returned
// reference stays valid.
const QStringList &diameterItems(int band)
{
    static const QStringList firstTwo = makeItems(false);
    static const QStringList others = makeItems(true);
    return band < 2 ? firstTwo : others;
}

QString bandCaption(int band)
{
    // Two blanks stand in for each missing digit, so the captions line up.
    const QString level = QString::number(bandLevel(band));
    return QStringLiteral("Auflösung ") + QString(2 * (3 - level.size()), QLatin1Char(' ')) + level;
}

QString spacingText(int pixels, double faktor)
{
    return QStringLiteral("Abstand von Loch zu Loch = %1 mm").arg(text::formatFloat(pixels * faktor));
}

std::optional<QString> SaveToolSettings(const QString &fileName, const ToolSettings &settings)
{
    // The zero fill supplies record 0 and the bytes 6 and 7 of the other records, which nothing
    // below writes.
    QByteArray bytes(AvoFileSize, '\0');
    for (int band = 0; band < BandCount; ++band) {
        // Skips the zero record: band 0 starts at byte 24, band 20 at byte 480.
        char *record = bytes.data() + AvoRecordSize * (band + 1);
        qsizetype index = diameterItems(band).indexOf(settings.bands[band].diameter);
        // The empty entry at the end of most lists is a real entry; a text
        // that is no entry at all keeps the band's default.
        if (index < 0)
            index = defaultDiameterIndex(band);
        qToLittleEndian<qint32>(qint32(index), record);
        record[4] = settings.bands[band].used ? 1 : 0;
        // The values common to all bands are repeated in every record, although LoadToolSettings
        // takes them from record 1 alone.
        record[5] = settings.invert ? 1 : 0;
        qToLittleEndian<qint32>(settings.pixels, record + 8);
        qToLittleEndian<qint32>(settings.tol, record + 12);
        quint64 faktorBits;
        // Copying the bits into an integer lets the double go through the same byte-order
        // conversion as the other numbers.
        std::memcpy(&faktorBits, &settings.faktor, sizeof faktorBits);
        qToLittleEndian<quint64>(faktorBits, record + 16);
    }
    // The target is replaced only by commit, so a failed write leaves an earlier settings file as
    // it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("Die Werkzeugeinstellung \"%1\" kann nicht gespeichert werden: %2")
            .arg(fileName, file.errorString());
    return std::nullopt;
}

std::optional<QString> LoadToolSettings(const QString &fileName, ToolSettings &settings)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return avoError(fileName, file.errorString());
    // Reads no more than the expected size; a longer file is accepted and its tail ignored.
    const QByteArray bytes = file.read(AvoFileSize);
    if (bytes.size() < AvoFileSize)
        return avoError(fileName, QStringLiteral("die Datei ist kürzer als %1 Bytes.").arg(AvoFileSize));

    const char *first = bytes.constData() + AvoRecordSize;
    const qint32 pixels = qFromLittleEndian<qint32>(first + 8);
    const qint32 tol = qFromLittleEndian<qint32>(first + 12);
    double faktor;
    const quint64 faktorBits = qFromLittleEndian<quint64>(first + 16);
    std::memcpy(&faktor, &faktorBits, sizeof faktor);
    if (pixels < MinPixels || pixels > MaxPixels)
        return avoError(fileName, QStringLiteral("Pixel %1 liegt nicht zwischen %2 und %3.")
                                      .arg(pixels).arg(MinPixels).arg(MaxPixels));
    // The negated comparison refuses NaN as well, which a plain "less than" would let through.
    if (!(faktor >= MinFaktor) || !std::isfinite(faktor))
        return avoError(fileName, QStringLiteral("Faktor %1 ist kleiner als 1.").arg(text::formatFloat(faktor)));

    for (int band = 0; band < BandCount; ++band) {
        const char *record = bytes.constData() + AvoRecordSize * (band + 1);
        const qint32 index = qFromLittleEndian<qint32>(record);
        const QStringList &items = diameterItems(band);
        if (index < 0 || index >= items.size())
            return avoError(fileName, QStringLiteral("der Durchmesser-Index %1 von \"%2\" liegt außerhalb der Liste.")
                                          .arg(index).arg(bandCaption(band).simplified()));
        settings.bands[band] = Band{record[4] != 0, items.at(index)};
        // Taken over only once the first band's index has passed, so a bad index there leaves the
        // settings untouched.
        if (band == 0) {
            settings.invert = record[5] != 0;
            settings.pixels = pixels;
            settings.tol = tol;
            settings.faktor = faktor;
        }
    }
    return std::nullopt;
}

} // namespace zk::tellavo
