/*
 * Builds the sheet names from material and thickness, and rewrites text through a map file read
 * anew on each call.
 */
#include "manufacturing/trumpfnames/TrumpfNames.h"

#include "platform/fs/CaseLookup.h"
#include "platform/ini/IniFile.h"
#include "platform/text/German.h"

#include <QFileInfo>

namespace zk::trumpf {

ThicknessText MaterialThicknessText(const QString &material, const QString &thickness)
{
    ThicknessText result;
    QString number = thickness;
    number.replace(QLatin1Char('.'), QLatin1Char(','));
    QString tenfold;
    if (!number.isEmpty()) {
        const std::optional<double> value = zk::text::parseDecimal(number);
        if (!value) {
            // The message shows the number with a comma even if it was typed with a point.
            result.error = QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(number);
            return result;
        }
        tenfold = zk::text::formatFloat(*value * 10.0);
        // The zero keeps the place before the decimal separator: 0,75 gives 7,5 and then "07,5",
        // while 1 gives "10".
        if (*value < 1.0)
            tenfold.prepend(QLatin1Char('0'));
    }
    result.text = material + QLatin1Char('-') + tenfold;
    // Both replacements also act on the material: "1,4301/A" becomes "1.4301A".
    result.text.replace(QLatin1Char(','), QLatin1Char('.'));
    result.text.remove(QLatin1Char('/'));
    return result;
}

QString trumpfMaterialFile(const QString &databaseFolder)
{
    QString folder = databaseFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return zk::fs::resolveCase(folder + QStringLiteral("TrumpfMaterial.dat"));
}

QString MapTrumpfMaterial(const QString &text, const QString &databaseFolder)
{
    const QString path = trumpfMaterialFile(databaseFolder);
    // Without the test for an empty folder, the bare file name would be looked up in the working
    // directory.
    if (databaseFolder.isEmpty() || !QFileInfo(path).isFile())
        return text;
    const zk::ini::IniFile map(path, zk::text::Encoding::Windows1252);
    QString mapped = text;
    for (const auto &[name, value] : map.readSectionValues(QStringLiteral("Global")))
        mapped.replace(name, value, Qt::CaseInsensitive);
    return mapped;
}

} // namespace zk::trumpf
