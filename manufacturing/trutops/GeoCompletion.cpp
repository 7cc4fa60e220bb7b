/*
 * Completes a GEO file in memory and writes it back once. readGeoTemplate turns the template file
 * into numbered entries; completeGeoFile takes these with the record's values, loads the file,
 * reads the size, and applies first the information block and then the entries to the same list of
 * lines before saving it.
 */
#include "manufacturing/trutops/GeoCompletion.h"

#include "platform/text/TextFile.h"

#include <QFileInfo>

namespace zk::trutops {

QStringList ttinfoBlock(const TtinfoValues &v)
{
    return {
        QStringLiteral("ANSI_CODEPAGE@1252"),
        QStringLiteral("AUFTR@*BELEGT*"),
        QStringLiteral("BEARB@") + v.user,
        QStringLiteral("BEZCH@") + v.description,
        QStringLiteral("DREHINKR@90"),
        QStringLiteral("IDENT@") + v.ident,
        QStringLiteral("MASCH@") + v.machine,
        QStringLiteral("MAT@") + v.material,
        QStringLiteral("PART_NESTFITTYPE@2"),
        QStringLiteral("PART_VERSION@3"),
        QStringLiteral("PRIOFRGEO@5"),
        QStringLiteral("ROTALLOWED@0"),
        QStringLiteral("SOURCE_FILE_NAME@") + v.sourceFile,
        QStringLiteral("TEILANZAHL@1"),
        QStringLiteral("TEILANZAHLMAX@1"),
        QStringLiteral("TKUND@") + v.customer,
        QStringLiteral("TMUSTER@0"),
        QStringLiteral("WERKSTOFF@") + v.werkstoff,
    };
}

GeoTemplate readGeoTemplate(const QString &path)
{
    GeoTemplate result;
    if (!QFileInfo(path).isFile())
        return result;
    const std::optional<QStringList> lines = zk::text::readTextLines(path);
    if (!lines)
        return result;
    for (const QString &line : *lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? line : line.left(eq);
        if (name.trimmed().isEmpty())
            continue;
        bool ok = false;
        const int n = name.trimmed().toInt(&ok);
        if (!ok) {
            result.entries.clear();
            result.error = QStringLiteral("'%1' ist kein gültiger Integerwert").arg(name);
            return result;
        }
        result.entries.append({n, eq < 0 ? QString() : line.mid(eq + 1)});
    }
    return result;
}

void applyGeoTemplate(QStringList &lines, const GeoTemplate &geoTemplate,
                      const std::function<QString(const QString &)> &expand)
{
    for (const GeoTemplateLine &entry : geoTemplate.entries) {
        // In a file of 10 lines entry 9 is the last one replaced (index 8); in a long file it is
        // entry 54.
        if (entry.line < 1 || entry.line >= lines.size() || entry.line >= kTemplateLineLimit)
            continue;
        lines[entry.line - 1] = expand(entry.text);
    }
}

bool completeGeoFile(const QString &path, const TtinfoValues &values, const GeoTemplate &geoTemplate,
                     const std::function<QString(const QString &)> &expand, std::optional<GeoSize> *size,
                     QString *error)
{
    GeoFile geo;
    if (!geo.load(path, error))
        return false;
    if (size)
        *size = geoSize(geo.lines);
    // The block can change the number of lines, so it goes in first and the template's numbers
    // count the lines after it.
    replaceTtinfoBlock(geo.lines, ttinfoBlock(values));
    applyGeoTemplate(geo.lines, geoTemplate, expand);
    return geo.save(path, error);
}

} // namespace zk::trutops
