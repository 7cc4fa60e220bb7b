#pragma once
// TRUMPF GEO part files, as far as the TruTops export relies on them: the
// text as lines, the part's length and width on the 6th line, the TruTops
// information block between the lines "#~30" and "#~TTINFO_END", and lines
// replaced by number. Everything else in the file is the converter's and is
// written back untouched.

#include "platform/text/Encoding.h"
#include "platform/text/TextFile.h"

#include <QStringList>

#include <optional>

namespace zk::trutops {

class GeoFile
{
public:
    // Reads the file: UTF-8 when it starts with the byte-order mark, else the
    // Windows ANSI code page; the line end is judged by the first one.
    [[nodiscard]] bool load(const QString &path, QString *error = nullptr);
    // Writes the lines back atomically in the encoding and line end read.
    [[nodiscard]] bool save(const QString &path, QString *error = nullptr) const;

    QStringList lines;
    zk::text::Encoding encoding = zk::text::Encoding::Windows1252;
    zk::text::LineEnd lineEnd = zk::text::LineEnd::CrLf;
};

// Length and width as the 6th line gives them: "123.4567 45.125 0.0".
struct GeoSize
{
    double length = 0;
    double width = 0;
};

// The converter's mark for a size it could not find.
inline constexpr const char *kGeoSizeMissing = "-99999.00";

// Length and width of the 6th line, each cut (not rounded) to two decimals:
// 123.4567 gives 123.45 and 45.125 gives 45.12. Read with "." as the decimal
// point whatever the machine's locale. nullopt when the file has no 6th line,
// either value is missing or no number, or either is the missing-size mark.
std::optional<GeoSize> geoSize(const QStringList &lines);

// Puts `block` between the lines "#~30" and the first "#~TTINFO_END" after
// it, replacing whatever lay between them, so a second export replaces the
// block rather than adding another. False, and the lines unchanged, when
// there is no "#~30" or no end line after it: a block without end is the
// converter's, and cutting to the file's end would lose the part.
bool replaceTtinfoBlock(QStringList &lines, const QStringList &block);

} // namespace zk::trutops
