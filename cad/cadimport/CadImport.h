#pragma once
// The work of the drawing import "Zeichnung Importieren" on the viewing
// control: reading a drawing template's layers, the drawing's layers and
// block attributes, renaming layers to the template's with its colours and
// line types, the target file of the record, saving, and the mapping
// profiles kept in the per-user INI. The window only collects the choices.

#include <platform/drawing/DWGinfo.h>
#include <platform/ini/IniFile.h>

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace zk::cadimport {

// The template's layers in file order: names, "name=colour" entries and line types.
struct TemplateLayers
{
    QStringList names;
    QStringList colors;
    QStringList lineTypes;
};

// Opens the template in the control, reads its layers and closes it. False
// (and nothing read) when it cannot be opened.
bool readTemplate(drawing::DWGinfo &control, const QString &templateFile, TemplateLayers &out);

// Layer names of the open drawing.
QStringList layerNames(const drawing::DWGinfo &control);

// "tag=value" of every attribute in model space (ATTRIB, or an INSERT the
// control reports a tag for) whose tag and value are both not empty.
QStringList attributeEntries(const drawing::DWGinfo &control);

// "AutoCAD " and the version name: 0..7 from the control's number, newer
// DWG files by the release in their header ("AutoCAD 2004"); empty when unknown.
QString versionLabel(const QString &file, int version);

// The target: the record's base path with the source's extension, or
// ".DWG" when converting. A base without a file name gives empty.
QString targetFile(const QString &basePath, const QString &sourceFile, bool convert);

// Renames each drawing layer ("template=drawing" entries) to its template
// layer, then gives every template layer present its colour and line type.
// False with a German message naming the layer on a failed rename or a
// colour that is not a number.
bool applyLayerMapping(drawing::DWGinfo &control, const QStringList &mapping, const TemplateLayers &tmpl,
                       QString *error);

// The file saveDrawing writes for a target.
QString savedFileName(const QString &target, bool haveDwgWriter);
// Saves the open drawing as DWG through the control's converter; without a
// converter command as DXF beside it: the target's base + ".DXF", in the
// given version. Gives the file written (empty on failure, error set).
QString saveDrawing(drawing::DWGinfo &control, const QString &target, int version, bool haveDwgWriter,
                    QString *error);

// The record values of "field=tag" entries, taken from "tag=value"
// attribute entries; entries without such an attribute are left out.
QList<QPair<QString, QString>> fieldValues(const QStringList &importList, const QStringList &attribList);

// Mapping profiles: kind "Attrib" or "Layer". Saving writes each
// "left=right" entry as key right = value left in section kind-NAME and
// appends NAME to the numbered list under [Import]. The name is stored in
// upper case. False when the INI refused a name.
bool saveProfile(ini::IniFile &ini, const QString &kind, const QString &name, const QStringList &entries);
// "template=drawing" entries of the profile for the drawing layers whose
// template layer is one of `templateLayers`.
QStringList loadLayerProfile(const ini::IniFile &ini, const QString &name, const QStringList &drawingLayers,
                             const QStringList &templateLayers);
// "field=tag" entries of the profile for the attribute entries whose field
// is one of `fields`.
QStringList loadAttribProfile(const ini::IniFile &ini, const QString &name, const QStringList &attribList,
                              const QStringList &fields);

} // namespace zk::cadimport
