#pragma once
// The remembered choices of the DXF export (section "Export" of the per-user
// INI): version, one key per layer with its tick, the list of export folders,
// the selected folder and the folder of the last export.
//
// Layer keys share the section with the dialog's own keys. A layer named like
// one of them (Option, PathCount, Path-<n>, Select, Path, Profile, in any
// case) is neither written nor read as a layer key, so it can never overwrite
// the dialog's settings; such a layer is simply ticked.

#include <QMap>
#include <QString>
#include <QStringList>

namespace zk::cad::viewer {

struct ExportChoices
{
    int version = 7;
    QMap<QString, bool> layers; // layer name -> ticked
    QStringList folders;        // with trailing "/"
    int selected = -1;
    QString path;               // folder of the export file at the last OK
    bool profile = false;
};

bool isReservedExportKey(const QString &layerName);

// Ticks of `layerNames` as remembered (default ticked), the other values as stored.
ExportChoices readExportChoices(const QString &iniFile, const QStringList &layerNames);
// Erases the section when `remember` is false; otherwise writes every value.
bool writeExportChoices(const QString &iniFile, const ExportChoices &choices, bool remember, QString *error = nullptr);

} // namespace zk::cad::viewer
