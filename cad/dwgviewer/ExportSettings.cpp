/*
 * Reads and writes the export dialog's choices in one INI section, where fixed keys and layer
 * names stand side by side. isReservedExportKey() keeps the two apart in both directions.
 */
#include "ExportSettings.h"

#include <platform/ini/IniFile.h>

#include <QRegularExpression>

namespace zk::cad::viewer {

namespace {
const QString Section = QStringLiteral("Export");
}

// True for names that would collide with a fixed key, ignoring case and outer blanks: "PATH" and
// "path-12" match, "path-a" doesn't.
bool isReservedExportKey(const QString &layerName)
{
    static const QRegularExpression reserved(QStringLiteral("^(option|pathcount|select|path|profile|path-\\d+)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    return reserved.match(layerName.trimmed()).hasMatch();
}

ExportChoices readExportChoices(const QString &iniFile, const QStringList &layerNames)
{
    ExportChoices c;
    const ini::IniFile f(iniFile);
    c.version = std::clamp(f.readInteger(Section, QStringLiteral("Option"), 7), 0, 7);
    // A layer with a reserved name is always ticked, because its key would return a setting
    // instead of a tick. Layers without an entry default to ticked.
    for (const QString &l : layerNames)
        c.layers.insert(l, isReservedExportKey(l) ? true : f.readInteger(Section, l, 1) != 0);
    const int count = f.readInteger(Section, QStringLiteral("PathCount"), 0);
    // The limit of 1000 bounds the loop if the file holds an absurd count; a negative count reads
    // no folders.
    for (int i = 0; i < count && i < 1000; ++i)
        c.folders << f.readString(Section, QStringLiteral("Path-%1").arg(i), QString());
    c.selected = f.readInteger(Section, QStringLiteral("Select"), -1);
    c.path = f.readString(Section, QStringLiteral("Path"), QString());
    c.profile = f.readInteger(Section, QStringLiteral("Profile"), 0) == 1;
    return c;
}

bool writeExportChoices(const QString &iniFile, const ExportChoices &c, bool remember, QString *error)
{
    ini::IniFile f(iniFile);
    // Erasing first removes old layer and folder entries. With remember off the section stays
    // empty, so the next read gives the defaults: version 7, all layers ticked, no profile.
    f.eraseSection(Section);
    if (remember) {
        f.writeInteger(Section, QStringLiteral("PathCount"), int(c.folders.size()));
        for (int i = 0; i < c.folders.size(); ++i)
            f.writeString(Section, QStringLiteral("Path-%1").arg(i), c.folders[i]);
        f.writeInteger(Section, QStringLiteral("Select"), c.selected);
        f.writeInteger(Section, QStringLiteral("Option"), c.version);
        f.writeString(Section, QStringLiteral("Path"), c.path);
        f.writeInteger(Section, QStringLiteral("Profile"), 1);
        for (auto it = c.layers.begin(); it != c.layers.end(); ++it)
            if (!isReservedExportKey(it.key()))
                f.writeInteger(Section, it.key(), it.value() ? 1 : 0);
    }
    // Nothing reported before this point: a failure surfaces only here, and the message is filled
    // in only if the caller passed a pointer.
    if (!f.save()) {
        if (error)
            *error = QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(iniFile, f.errorString());
        return false;
    }
    return true;
}

} // namespace zk::cad::viewer
