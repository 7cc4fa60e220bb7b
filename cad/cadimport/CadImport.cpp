/*
 * Does the file and layer work behind the import window, without any widgets of its own. Data
 * travels as text entries "left=right", split at the first '=': "template=drawing" for layers,
 * "field=tag" for attributes, "tag=value" for what the drawing holds. The functions keep no state
 * between calls; the open drawing lives in the DWGinfo control passed in, so renames and colours
 * set there reach the disk only when saveDrawing is called. Profiles store the same entries in the
 * INI, keyed by the drawing's side.
 */
#include "CadImport.h"

#include <QFile>
#include <QFileInfo>

namespace zk::cadimport {

namespace {

// "left=right" split at the first '='.
QPair<QString, QString> entry(const QString &text)
{
    // Only the first '=' counts, so "NAME=a=b" gives "NAME" and "a=b". A text without '=' is all
    // left side with an empty right.
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    if (eq < 0)
        return {text, {}};
    return {text.left(eq), text.mid(eq + 1)};
}

QString section(const QString &kind, const QString &name)
{
    // Upper case on saving and on loading makes profile names independent of case: "Layer" and
    // "abc" give "Layer-ABC".
    return kind + QLatin1Char('-') + name.toUpper();
}

bool containsName(const QStringList &list, const QString &name)
{
    return list.contains(name, Qt::CaseInsensitive);
}

} // namespace

// Uses the control it is given, so it must run before the user's drawing is opened there, not
// after.
bool readTemplate(drawing::DWGinfo &control, const QString &templateFile, TemplateLayers &out)
{
    out = {};
    if (templateFile.isEmpty() || !control.Open(templateFile, true))
        return false;
    for (int i = 0; i < control.GetLayerCount(); ++i) {
        QString description;
        control.GetLayerByIndex(description, i);
        // The description starts with name and colour, parted by commas: "Wall,3" yields the name
        // "Wall" and the colour entry "Wall=3". value() gives an empty text for a missing part.
        const QStringList parts = description.split(QLatin1Char(','));
        const QString name = parts.value(0);
        QString lineType;
        control.GetLayerLinetype(lineType, name);
        // The three lists grow together, one entry per layer; applyLayerMapping relies on equal
        // indexes to find the line type of a colour entry.
        out.names << name;
        out.lineTypes << lineType;
        out.colors << name + QLatin1Char('=') + parts.value(1);
    }
    control.Close();
    return true;
}

QStringList layerNames(const drawing::DWGinfo &control)
{
    QStringList names;
    for (int i = 0; i < control.GetLayerCount(); ++i) {
        QString description;
        control.GetLayerByIndex(description, i);
        names << description.section(QLatin1Char(','), 0, 0);
    }
    return names;
}

// Walks the entities by handle until the control gives an empty one; a drawing without entities
// gives an empty list.
QStringList attributeEntries(const drawing::DWGinfo &control)
{
    QStringList entries;
    QString handle;
    control.GetFirstEntityHandle(1, handle);
    while (!handle.isEmpty()) {
        QString type;
        control.GetEntityTypeByHandle(handle, type);
        if (type == QLatin1String("ATTRIB") || type == QLatin1String("INSERT")) {
            QString value, tag;
            control.GetAttribValueByHandle(value, tag, handle);
            if (!tag.isEmpty() && !value.isEmpty())
                entries << tag + QLatin1Char('=') + value;
        }
        // A fresh, empty string for each step: if the control leaves it untouched, the loop ends
        // instead of circling on the old handle.
        QString next;
        control.GetNextEntityHandle(handle, next);
        handle = next;
    }
    return entries;
}

// The control's number 0 to 7 is the index into names, so 6 gives "AutoCAD 14". Other numbers are
// settled by the file header; a file that cannot be opened or has an unlisted header gives an
// empty label.
QString versionLabel(const QString &file, int version)
{
    static const char *const names[] = {"2.5", "2.6", "9", "10", "11/12", "13", "14", "15"};
    if (version >= 0 && version <= 7)
        return QStringLiteral("AutoCAD ") + QLatin1String(names[version]);
    // Newer DWG files name their release in the first six bytes.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = f.read(6);
    static const struct
    {
        const char *acadver;
        const char *release;
    } releases[] = {{"AC1018", "2004"}, {"AC1021", "2007"}, {"AC1024", "2010"}, {"AC1027", "2013"},
                    {"AC1032", "2018"}};
    for (const auto &r : releases)
        if (head == r.acadver)
            return QStringLiteral("AutoCAD ") + QLatin1String(r.release);
    return {};
}

// Base "/r/4711" with source "/in/a.dxf" gives "/r/4711.dxf", or "/r/4711.DWG" when converting.
// The extension is appended, not replaced, so a dot within the base name stays: "/r/A.1" becomes
// "/r/A.1.DWG".
QString targetFile(const QString &basePath, const QString &sourceFile, bool convert)
{
    if (QFileInfo(basePath).fileName().isEmpty())
        return {};
    if (convert)
        return basePath + QStringLiteral(".DWG");
    const QString suffix = QFileInfo(sourceFile).suffix();
    return suffix.isEmpty() ? basePath : basePath + QLatin1Char('.') + suffix;
}

// Renames come first so that a layer which has just received its template name is found by the
// colour step. Both steps work on the open drawing, and the first failure ends the work with what
// was done before it still in place.
bool applyLayerMapping(drawing::DWGinfo &control, const QStringList &mapping, const TemplateLayers &tmpl,
                       QString *error)
{
    for (const QString &m : mapping) {
        const auto [templateLayer, drawingLayer] = entry(m);
        // A layer already carrying the template's name needs no rename.
        if (drawingLayer.compare(templateLayer, Qt::CaseInsensitive) == 0)
            continue;
        if (!control.RenameTableEntry(QStringLiteral("LAYER"), drawingLayer, templateLayer)) {
            if (error)
                *error = QStringLiteral("Layer \"%1\" konnte nicht in \"%2\" umbenannt werden!")
                             .arg(drawingLayer, templateLayer);
            return false;
        }
    }
    for (qsizetype i = 0; i < tmpl.colors.size(); ++i) {
        // For an entry "Wall=3" layer is "Wall" and colour is 3. The number is checked even for
        // layers the drawing does not have.
        const auto [layer, colourText] = entry(tmpl.colors.at(i));
        bool ok = false;
        const int colour = colourText.trimmed().toInt(&ok);
        if (!ok) {
            if (error)
                *error = QStringLiteral("Die Farbe \"%1\" des Layers \"%2\" ist keine Zahl.").arg(colourText, layer);
            return false;
        }
        // Only layers the drawing has: the control would add missing ones.
        if (!containsName(layerNames(control), layer))
            continue;
        control.SetLayerColor(layer, colour);
        // An empty line type means the template reported none; the drawing's layer then keeps its
        // own.
        if (i < tmpl.lineTypes.size() && !tmpl.lineTypes.at(i).isEmpty())
            control.SetLayerLinetype(layer, tmpl.lineTypes.at(i));
    }
    return true;
}

// Without a writer "/r/A.1.DWG" becomes "/r/A.1.DXF": completeBaseName drops only the last
// extension. Applying it twice changes nothing more.
QString savedFileName(const QString &target, bool haveDwgWriter)
{
    if (haveDwgWriter)
        return target;
    const QFileInfo fi(target);
    return fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".DXF");
}

QString saveDrawing(drawing::DWGinfo &control, const QString &target, int version, bool haveDwgWriter,
                    QString *error)
{
    const QString file = savedFileName(target, haveDwgWriter);
    const bool ok = haveDwgWriter ? control.SaveDWG(file, version, true) : control.SaveDXF(file, version, 6);
    if (!ok) {
        if (error)
            *error = QStringLiteral("Datei \"%1\" konnte nicht erstellt werden!").arg(file);
        return {};
    }
    return file;
}

// Tags are compared with case, and the first match wins when a drawing holds a tag twice.
// "Title=NAME" with the attribute "NAME=Bolt" gives Title the value Bolt.
QList<QPair<QString, QString>> fieldValues(const QStringList &importList, const QStringList &attribList)
{
    QList<QPair<QString, QString>> values;
    for (const QString &i : importList) {
        const auto [field, tag] = entry(i);
        for (const QString &a : attribList) {
            const auto [attribTag, value] = entry(a);
            if (attribTag == tag) {
                values.append({field, value});
                break;
            }
        }
    }
    return values;
}

// Writes into the ini object; the caller has to call save() to bring it to disk. The entries go
// first, so a refused name returns before the profile is added to the numbered list.
bool saveProfile(ini::IniFile &ini, const QString &kind, const QString &name, const QStringList &entries)
{
    const QString upper = name.toUpper();
    for (const QString &e : entries) {
        const auto [left, right] = entry(e);
        // The drawing's side is the key, since loading looks up by drawing layer or tag. Two
        // entries with the same right side share a key, and the later one stays.
        if (!ini.writeString(section(kind, upper), right, left))
            return false;
    }
    const QString countKey = kind + QStringLiteral("Count");
    // The count is also the number of the newest entry: with LayerCount at 2, the next profile is
    // stored as Layer-3 and the count becomes 3.
    const int count = ini.readInteger(QStringLiteral("Import"), countKey, 0) + 1;
    return ini.writeInteger(QStringLiteral("Import"), countKey, count)
           && ini.writeString(QStringLiteral("Import"), kind + QLatin1Char('-') + QString::number(count), upper);
}

QStringList loadLayerProfile(const ini::IniFile &ini, const QString &name, const QStringList &drawingLayers,
                             const QStringList &templateLayers)
{
    QStringList out;
    for (const QString &layer : drawingLayers) {
        // "ERROR" is the default that marks a layer the profile does not know; such layers are
        // passed over. A known one must also be in the current template, spelled with the same
        // case.
        const QString templateLayer =
            ini.readString(section(QStringLiteral("Layer"), name), layer, QStringLiteral("ERROR"));
        if (templateLayer != QLatin1String("ERROR") && templateLayers.contains(templateLayer))
            out << templateLayer + QLatin1Char('=') + layer;
    }
    return out;
}

QStringList loadAttribProfile(const ini::IniFile &ini, const QString &name, const QStringList &attribList,
                              const QStringList &fields)
{
    QStringList out;
    for (const QString &a : attribList) {
        // The list holds "tag=value", but the profile is keyed by the tag alone.
        const QString tag = entry(a).first;
        const QString field = ini.readString(section(QStringLiteral("Attrib"), name), tag, QStringLiteral("ERROR"));
        if (field != QLatin1String("ERROR") && fields.contains(field))
            out << field + QLatin1Char('=') + tag;
    }
    return out;
}

} // namespace zk::cadimport
