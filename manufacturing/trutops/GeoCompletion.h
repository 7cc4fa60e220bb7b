#pragma once
// What the TruTops GEO export writes into a GEO file: the part's information
// block (TTINFO) and the lines of the administrator's line template
// ZKGeo.dat in the GEO folder.

#include "manufacturing/trutops/GeoFile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace zk::trutops {

// The record's values of the information block.
struct TtinfoValues
{
    QString user;        // BEARB@: the short user name
    QString description; // BEZCH@: Bez_Artikel
    QString ident;       // IDENT@: the index value
    QString machine;     // MASCH@: the machine chosen
    QString material;    // MAT@: the material-thickness designation
    QString sourceFile;  // SOURCE_FILE_NAME@: the drawing as a Windows path
    QString customer;    // TKUND@: Kunde
    QString werkstoff;   // WERKSTOFF@: the material quality
};

// The 18 lines of the block, in the order TruTops expects them.
QStringList ttinfoBlock(const TtinfoValues &values);

// One entry of the line template: GEO line `line` (counted from 1) becomes
// the expanded `text`.
struct GeoTemplateLine
{
    int line = 0;
    QString text;
};

struct GeoTemplate
{
    QList<GeoTemplateLine> entries;
    QString error; // a line number that is no whole number, for the user

    bool isEmpty() const { return entries.isEmpty(); }
};

// The template file's entries in file order ("n=text"; lines without a name
// are skipped). A missing or empty file gives no entries; a name that is no
// whole number gives the conversion error and no entries, so no GEO file is
// touched.
GeoTemplate readGeoTemplate(const QString &path);

// Lines beyond this number are the converter's geometry and never replaced.
inline constexpr int kTemplateLineLimit = 55;

// Replaces each entry's line by `expand(text)` when the line lies before the
// file's last line and below kTemplateLineLimit; other entries are ignored.
void applyGeoTemplate(QStringList &lines, const GeoTemplate &geoTemplate,
                      const std::function<QString(const QString &)> &expand);

// Completes one GEO file: the information block between its markers, then
// the template's lines, saved back in the encoding it was read in. The size
// of its 6th line, as the converter wrote it, goes to *size. False with the
// reason in *error when the file cannot be read or written.
bool completeGeoFile(const QString &path, const TtinfoValues &values, const GeoTemplate &geoTemplate,
                     const std::function<QString(const QString &)> &expand, std::optional<GeoSize> *size,
                     QString *error = nullptr);

} // namespace zk::trutops
