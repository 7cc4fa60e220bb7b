/*
 * Turns a GEO file into a list of lines and back, and reads or changes such a list. load records
 * the encoding and line end it finds so that save can use them again; geoSize and
 * replaceTtinfoBlock work on the bare list and need no GeoFile object.
 */
#include "manufacturing/trutops/GeoFile.h"

#include <QFile>
#include <QRegularExpression>

#include <cmath>

namespace zk::trutops {

using zk::text::Encoding;
using zk::text::LineEnd;

bool GeoFile::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    encoding = zk::text::hasUtf8Bom(bytes) ? Encoding::Utf8Bom : Encoding::Windows1252;
    const qsizetype lf = bytes.indexOf('\n');
    // A file without a line feed counts as CR LF; a line feed as the very first byte has no "\r"
    // before it and gives Lf.
    lineEnd = (lf > 0 && bytes.at(lf - 1) == '\r') || lf < 0 ? LineEnd::CrLf : LineEnd::Lf;
    QString text = zk::text::decode(bytes, encoding);
    // The pair must go first: replacing "\r" on its own beforehand would make two breaks of each
    // CR LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Drops one final break, which would otherwise split off an empty last line: "a\nb\n" gives
    // two lines.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    return true;
}

bool GeoFile::save(const QString &path, QString *error) const
{
    return zk::text::writeTextLines(path, lines, encoding, lineEnd, error);
}

namespace {

// The text up to two digits past its decimal point: the value is cut as
// written, so 45.125 gives 45.12 rather than a rounding of 45.1249999...
QString cutToHundredths(const QString &text)
{
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    return point < 0 ? text : text.left(point + 3);
}

std::optional<double> plainNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?\\d+(\\.\\d*)?$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok); // QString::toDouble reads the C locale
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

std::optional<GeoSize> geoSize(const QStringList &lines)
{
    if (lines.size() < 6)
        return std::nullopt;
    const QStringList parts = lines.at(5).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return std::nullopt;
    const QString length = cutToHundredths(parts.at(0));
    const QString width = cutToHundredths(parts.at(1));
    // Compared after the cut, so a mark written as "-99999.0000" is recognised too.
    if (length == QLatin1String(kGeoSizeMissing) || width == QLatin1String(kGeoSizeMissing))
        return std::nullopt;
    const std::optional<double> l = plainNumber(length);
    const std::optional<double> w = plainNumber(width);
    if (!l || !w)
        return std::nullopt;
    return GeoSize{*l, *w};
}

bool replaceTtinfoBlock(QStringList &lines, const QStringList &block)
{
    const qsizetype start = lines.indexOf(QStringLiteral("#~30"));
    if (start < 0)
        return false;
    const qsizetype end = lines.indexOf(QStringLiteral("#~TTINFO_END"), start + 1);
    if (end < 0)
        return false;
    // Both marker lines stay: with start 4 and end 7, indexes 5 and 6 are removed and the block
    // begins at index 5.
    lines.remove(start + 1, end - start - 1);
    for (qsizetype i = 0; i < block.size(); ++i)
        lines.insert(start + 1 + i, block.at(i));
    return true;
}

} // namespace zk::trutops
