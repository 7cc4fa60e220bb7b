/*
 * Carries out the mask's commands on Inventor: filling properties from the hand-over file, reading
 * weight and record tie, writing exports, and changing assemblies and drawing references.
 * Settings, the hand-over file and the way back to the record come from one shared InventorHost,
 * which setInventorHost() must set first; without it default settings apply and nothing is written
 * back. Commands usually fetch the application, check the document type and then act on the active
 * document. Collections of the server are counted from 1. Server errors leave the routines as
 * exceptions, so the order of steps decides what has already been changed by then.
 */
#include "cad/inventor/ZKInventor.h"

#include "cad/handover/HandOver.h"
#include "cad/inventor/InventorHost.h"
#include "cad/inventor/InventorMembers.h"
#include "cad/inventor/InventorOutput.h"
#include "platform/fs/PathMap.h"
#include "platform/shell/ShellExecute.h"
#include "platform/text/German.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

// The property, export and assembly routines of the link.

namespace zk::cad {

using zk::automation::Collection;
using zk::automation::Error;
using zk::automation::ObjectPtr;
using zk::automation::Variant;

const QString RecordMismatchText =
    QStringLiteral("Fokusierter Datensatz im Zalkor entspricht nicht der geladener Inventor Datei.");

namespace {

// Not owned: nothing here deletes it. It may be null, so it is tested before use, and whoever sets
// it has to set nullptr before the host goes away.
InventorHost *g_host = nullptr;

// The running Inventor; without one the commands' message.
ObjectPtr runningInventor(QWidget *parent)
{
    ObjectPtr app = GetInventorApp(false);
    if (!app)
        zk::ui::information(parent, InventorNotLoadedText);
    return app;
}

// Throws without an active document, unlike activeDocumentIfAny(); callers that accept a missing
// document test for it beforehand.
ObjectPtr activeDocument(const ObjectPtr &app)
{
    return requireObject(app, inv::AppActiveDocument);
}

// Gives the settings by value, so a command that keeps the result works with the same values to
// its end. Without a host these are the defaults of Settings::Inventor.
Settings::Inventor settings()
{
    return g_host ? g_host->inventorSettings() : Settings::Inventor();
}

ObjectPtr userProperties(const ObjectPtr &doc)
{
    const ObjectPtr set = Collection(requireObject(doc, inv::DocPropertySets)).item(inv::kUserDefinedPropertySet);
    if (!set)
        throw Error(QStringLiteral("Objektvariable nicht festgelegt."));
    return set;
}

// The name/value pairs of the hand-over file: the first value of a name wins,
// empty values are left out.
QList<std::pair<QString, QString>> handOverPairs(const QString &path)
{
    QString error;
    const auto read = readHandOverPairs(path, &error);
    if (!read)
        throw Error(QStringLiteral("Datei \"%1\" kann nicht geöffnet werden. %2").arg(path, error));
    QList<std::pair<QString, QString>> pairs;
    // Names are compared without regard to case, and an empty value does not claim its name: from
    // Kunde with an empty value, kunde=A and KUNDE=B only kunde=A remains.
    for (const auto &[name, value] : *read) {
        if (value.isEmpty())
            continue;
        const bool known = std::any_of(pairs.cbegin(), pairs.cend(), [&](const auto &p) {
            return p.first.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!known)
            pairs.append({name, value});
    }
    return pairs;
}

// Parts and assemblies reach their mass through different members, so the type picks the way. It
// must be the type of this same document. Other types give nullptr, which callers take as "has no
// mass".
ObjectPtr massProperties(const ObjectPtr &doc, int type)
{
    if (type == inv::kPartDocument)
        return requireObject(requireObject(doc, inv::PartComponentDefinition), inv::PartDefMassProperties);
    if (type == inv::kAssemblyDocument)
        return requireObject(requireObject(doc, inv::AssemblyComponentDefinition), inv::AssemblyDefMassProperties);
    return nullptr;
}

// Values taken from the active document go to the record its tie names, and
// only when that is the active mask's current record.
bool writeBack(QWidget *parent, const QList<std::pair<QString, double>> &values)
{
    // Without a host the answer is false, the same as a refused write, so a caller that chains
    // writes stops there.
    if (!g_host)
        return false;
    QString key;
    QString table;
    InvReadRecordLink(key, table);
    return g_host->writeBack(parent, table, key, values);
}

// Switches silent operation off when the scope ends, also after an error.
class SilentOperation
{
public:
    explicit SilentOperation(ObjectPtr app) : m_app(std::move(app)) { m_app->put(inv::AppSilentOperation, true); }
    ~SilentOperation()
    {
        // A destructor must not let an exception out: during the unwinding of another error that
        // would end the program.
        try {
            m_app->put(inv::AppSilentOperation, false);
        } catch (const Error &) {
            // the error that ended the command is the one to show
        }
    }
    SilentOperation(const SilentOperation &) = delete;
    SilentOperation &operator=(const SilentOperation &) = delete;

private:
    ObjectPtr m_app;
};

// The objects one translator call needs together: the add-in, the context, the option map and the
// medium with the target file name. translation() makes the last three anew for each export, so
// options of one export cannot slip into the next.
struct Translation
{
    ObjectPtr addIn;
    ObjectPtr context;
    ObjectPtr options;
    ObjectPtr medium;
};

Translation translation(const ObjectPtr &app, const char *classId)
{
    Translation t;
    t.addIn = requireObject(requireObject(app, inv::AppAddIns), inv::AddInsItemById, {QString::fromLatin1(classId)});
    t.addIn->require(QString::fromLatin1(inv::kIidTranslatorAddIn));
    const ObjectPtr transient = requireObject(app, inv::AppTransientObjects);
    t.context = transient->call(inv::TransientTranslationContext).toObject();
    t.options = transient->call(inv::TransientNameValueMap).toObject();
    t.medium = transient->call(inv::TransientDataMedium).toObject();
    // Checked together, so users of a Translation need no null tests of their own. The file name
    // of the medium is still unset here; the caller has to put it before saving.
    if (!t.context || !t.options || !t.medium)
        throw Error(QStringLiteral("Objektvariable nicht festgelegt."));
    t.context->put(inv::ContextType, inv::kTranslationContextType);
    return t;
}

bool hasOptions(const Translation &t, const ObjectPtr &doc)
{
    // The option map goes along with the question, and a translator can fill it with its defaults
    // while answering. Options put before this call may therefore be changed by it.
    return t.addIn->get(inv::TranslatorHasSaveCopyAsOptions, {doc, t.context, t.options}).toBool();
}

void setOption(const Translation &t, const QString &name, const Variant &value)
{
    t.options->put(inv::NameValueMapValue, {name}, value);
}

// Opens an existing drawing in the running Inventor, applies the hand-over
// file to it and hands it to `work`; closed unsaved afterwards.
template<typename Work>
void withOpenedDrawing(const QString &drawing, const QString &handOverPath, Work &&work)
{
    // Without Inventor or without the drawing the routine returns silently and work is not called;
    // Inventor is not started for it.
    const ObjectPtr app = GetInventorApp(false);
    // A missing drawing is never replaced by whatever document is active.
    if (!app || !QFileInfo(zk::fs::localPath(drawing)).isFile())
        return;
    // Silent before the open, so that no dialog of Inventor holds up the run.
    app->put(inv::AppSilentOperation, true);
    const ObjectPtr doc = requireObject(app, inv::AppDocuments)->call(inv::DocumentsOpen, {drawing, true}).toObject();
    if (!doc)
        throw Error(QStringLiteral("Datei \"%1\" konnte nicht geöffnet werden.").arg(drawing));
    if (!handOverPath.isEmpty())
        InvApplyPropertyFileTo(doc, handOverPath);
    // Needed a second time: applying the property file ends with silent operation switched off,
    // and work would otherwise run with dialogs.
    app->put(inv::AppSilentOperation, true);
    work(doc);
    // The argument skips saving. Property values filled in above therefore reach the drawing file
    // only if work saves the document itself.
    doc->call(inv::DocClose, {true});
    app->put(inv::AppSilentOperation, false);
}

// The position in the list is the number handed to the translator, so entries must not be
// reordered: Hoch is 0, Mittel 1, Niedrig 2.
const QStringList kStlResolutions = {QStringLiteral("Hoch"), QStringLiteral("Mittel"), QStringLiteral("Niedrig"),
                                     QStringLiteral("Benutzerdefiniert"), QStringLiteral("BREP")};
const QStringList kStlUnits = {QStringLiteral("Quelleinheiten"), QStringLiteral("Zoll"), QStringLiteral("Fuß"),
                               QStringLiteral("Zentimeter"), QStringLiteral("Millimeter"), QStringLiteral("Meter"),
                               QStringLiteral("μm")};

// The comparison is exact, case included; a name that is not in the list, also an empty one, gives
// the fallback.
int indexIn(const QStringList &names, const QString &name, int fallback)
{
    const int i = int(names.indexOf(name));
    return i < 0 ? fallback : i;
}

} // namespace

InventorHost::~InventorHost() = default;

InventorHost *inventorHost()
{
    return g_host;
}

void setInventorHost(InventorHost *host)
{
    g_host = host;
}

// --- properties and record values ------------------------------------------------------

namespace {

// Refills the user-defined properties: each text property is emptied and then gets the value of
// the pair with its name, if there is one; pairs left over become new properties. The answer
// counts just the new ones. With pairs A, B and C and a document that has only A, A is refilled, B
// and C are added and the answer is 2.
int applyPropertyFile(const ObjectPtr &app, const ObjectPtr &doc, const QString &handOverPath)
{
    // Read before anything is touched, so an unreadable hand-over file ends the command with the
    // document unchanged.
    QList<std::pair<QString, QString>> pairs = handOverPairs(handOverPath);
    app->put(inv::AppSilentOperation, true);
    const ObjectPtr set = userProperties(doc);
    const Collection properties(set);
    const int count = properties.count();
    for (int i = 1; i <= count; ++i) {
        const ObjectPtr property = properties.item(i);
        // Numbers, dates and other values that are not text are left as they are.
        if (!property || property->get(inv::PropertyValue).kind() != Variant::Kind::String)
            continue;
        // Emptied before the lookup, so a text property the hand-over file does not name, or names
        // with an empty value, ends up empty and shows no value of an earlier record.
        property->put(inv::PropertyValue, QString());
        const QString name = property->get(inv::PropertyName).toString();
        const auto it = std::find_if(pairs.begin(), pairs.end(), [&](const auto &p) {
            return p.first.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (it != pairs.end()) {
            property->put(inv::PropertyValue, it->second);
            // A used pair is removed, so that the loop below does not add it a second time.
            pairs.erase(it);
        }
    }
    // The server's Add takes the value first and the name second.
    for (const auto &[name, value] : std::as_const(pairs))
        set->call(inv::PropertySetAdd, {value, name, 0});
    doc->call(inv::DocUpdate);
    app->put(inv::AppSilentOperation, false);
    return int(pairs.size());
}

} // namespace

int InvApplyPropertyFile(const QString &, const QString &handOverPath)
{
    const ObjectPtr app = GetInventorApp(false);
    if (!app) {
        handOverPairs(handOverPath); // an unreadable file is said even so
        return 0;
    }
    return applyPropertyFile(app, activeDocument(app), handOverPath);
}

// Unlike InvApplyPropertyFile() this does not look at the hand-over file when Inventor or the
// document is missing; it just gives 0.
int InvApplyPropertyFileTo(const ObjectPtr &doc, const QString &handOverPath)
{
    const ObjectPtr app = GetInventorApp(false);
    if (!app || !doc)
        return 0;
    return applyPropertyFile(app, doc, handOverPath);
}

int InvApplyPropertyFileIfActive(const QString &fileName, const QString &handOverPath)
{
    const ObjectPtr app = GetInventorApp(false);
    // Asked directly and not through activeDocument(), so that a missing document gives -1 and no
    // error.
    const ObjectPtr doc = app ? app->get(inv::AppActiveDocument).toObject() : nullptr;
    if (!doc)
        return -1;
    // Both names are mapped to the local form and cleaned the same way before the comparison, so
    // separators, ./ parts or upper and lower case do not make one file look like two.
    const QString active = QDir::cleanPath(zk::fs::localPath(doc->get(inv::DocFullFileName).toString()));
    if (active.compare(QDir::cleanPath(zk::fs::localPath(fileName)), Qt::CaseInsensitive) != 0)
        return -1;
    return applyPropertyFile(app, doc, handOverPath);
}

void InvUpdateProperties(QWidget *parent, const QString &cadFile)
{
    const ObjectPtr app = runningInventor(parent);
    if (!app)
        return;
    // Folder and extension are left out of the comparison, so a record with 4711.ipt also matches
    // the open drawing 4711.idw. Another name is not refused but asked about, and anything but Yes
    // ends the command.
    const QString active = fileBaseName(activeDocument(app)->get(inv::DocFullFileName).toString());
    if (active != fileBaseName(cadFile)
        && zk::ui::question(parent, RecordMismatchText + QStringLiteral("\nMit der Aktualisierung forfahren?"))
               != zk::ui::Button::Yes)
        return;
    // The hand-over file must be written anew before it is applied; if that fails, the old file is
    // not used and the document stays unchanged.
    if (!g_host || !g_host->writeHandOver(parent))
        return;
    InvApplyPropertyFile(cadFile, g_host->handOverFile());
}

void InvReadRecordLink(QString &recordKey, QString &tableName)
{
    // Cleared first, so that an early return or a missing property does not leave the caller's old
    // values standing as a tie.
    recordKey.clear();
    tableName.clear();
    const ObjectPtr doc = activeDocumentIfAny();
    if (!doc)
        return;
    const Collection properties(userProperties(doc));
    const int count = properties.count();
    for (int i = 1; i <= count; ++i) {
        const ObjectPtr property = properties.item(i);
        if (!property)
            continue;
        const Variant value = property->get(inv::PropertyValue);
        if (value.kind() != Variant::Kind::String)
            continue;
        // Names count in any case. The loop runs to the end, so of two properties whose names
        // differ only in case the later one wins.
        const QString name = property->get(inv::PropertyName).toString().toUpper();
        if (name == QLatin1String("DATENBANK"))
            tableName = value.toString();
        else if (name == QLatin1String("ZKID"))
            recordKey = value.toString();
    }
}

// Changes the mass in Inventor only; the record is the caller's matter, which gets the confirmed
// text. An empty text covers several cases: no Inventor, no part or assembly, cancel, an emptied
// field or an input that is no number.
QString InvSetWeight(QWidget *parent, const QString &)
{
    const ObjectPtr app = runningInventor(parent);
    if (!app)
        return {};
    const int type = InvActiveDocumentType();
    // The type is tested first because activeDocument() would throw without a document, where this
    // command should just do nothing.
    const ObjectPtr mass = type == inv::kNoDocument ? nullptr : massProperties(activeDocument(app), type);
    if (!mass)
        return {};
    const QString current = zk::text::formatFloat(mass->get(inv::MassPropertiesMass).toDouble());
    const std::optional<QString> answer =
        zk::ui::inputBox(parent, QStringLiteral("Bitte das Gewicht eintragen"), QStringLiteral("Neuer Wert:"), current);
    // Cancel changes nothing, neither the mass nor the record.
    if (!answer)
        return {};
    // Emptying the field lifts the override, and Inventor calculates the mass from the model
    // again.
    if (answer->isEmpty()) {
        mass->put(inv::MassPropertiesMassOverridden, false);
        return {};
    }
    // The text is compared, not the number. Confirming the shown value must not write it, as that
    // would fix the calculated mass at its rounded form.
    if (*answer == current)
        return *answer;
    const std::optional<double> value = zk::text::parseNumber(*answer);
    if (!value) {
        zk::ui::error(parent, QStringLiteral("\"%1\" ist kein gültiger Gleitkommawert.").arg(*answer));
        return {};
    }
    mass->put(inv::MassPropertiesMass, *value);
    return *answer;
}

double InvGetMass()
{
    const ObjectPtr app = GetInventorApp(false);
    if (!app)
        return 0.0;
    const int type = InvActiveDocumentType();
    const ObjectPtr mass = type == inv::kNoDocument ? nullptr : massProperties(activeDocument(app), type);
    if (!mass)
        return 0.0;
    // The accuracy has to be set before the mass is read, since it governs how the mass is
    // calculated. It stays set on the document's mass properties afterwards.
    mass->put(inv::MassPropertiesAccuracy, inv::kMassAccuracy);
    return mass->get(inv::MassPropertiesMass).toDouble();
}

// --- exports and drawing output ------------------------------------------------------------

void InvWriteFlatPatternDwg(QWidget *parent, bool reportFailure)
{
    const ObjectPtr app = runningInventor(parent);
    if (!app)
        return;
    if (InvActiveDocumentType() != inv::kPartDocument)
        return;
    const Settings::Inventor s = settings();
    const ObjectPtr doc = activeDocument(app);
    const ObjectPtr definition = requireObject(doc, inv::PartComponentDefinition);
    // Flat patterns exist for sheet metal parts only, so the definition has to offer that
    // interface before its members are called. This stands before the first change to the part or
    // the disk.
    definition->require(QString::fromLatin1(inv::kIidSheetMetalDefinition));
    const QString target = changeFileExt(doc->get(inv::DocFullFileName).toString(), QStringLiteral(".dwg"));
    const QString format = flatPatternFormat(s);
    // An existing flat pattern is deleted, so that the unfold below builds a new one from the
    // present model. Without op2Unfold the pattern is used as it is.
    if (s.op2Unfold && definition->get(inv::SheetMetalHasFlatPattern).toBool())
        requireObject(definition, inv::SheetMetalFlatPattern)->call(inv::FlatPatternDelete);
    // An old target that cannot be deleted would pass the existence check
    // below: the new drawing counts as written only when the old one is gone.
    bool oldTargetStays = false;
    const QString localTarget = zk::fs::localPath(target);
    if (QFileInfo::exists(localTarget)) {
        if (IsFileInUse(target))
            zk::ui::warning(parent, QStringLiteral("Achtung! Datei \"%1\" ist in Zugriff und kann nicht überschrieben werden.")
                                        .arg(target));
        // A failed delete counts only while the file is still there; it may have vanished between
        // the two calls.
        oldTargetStays = !QFile::remove(localTarget) && QFileInfo::exists(localTarget);
    }
    if (s.op2Unfold)
        definition->call(inv::SheetMetalUnfold);
    requireObject(definition, inv::PartDefDataIO)->call(inv::DataIOWriteDataToFile, {format, target});
    // Checked on the disk after the write. With reportFailure off a missing file goes unmentioned,
    // and in both cases the size is still determined below.
    if (reportFailure && (oldTargetStays || !QFileInfo::exists(zk::fs::localPath(target))))
        zk::ui::warning(parent, QStringLiteral("Datei \"%1\" konnte nicht erzeugt werden!").arg(target));

    const ObjectPtr box = requireObject(requireObject(requireObject(definition, inv::SheetMetalFlatPattern), inv::FlatPatternBody),
                                 inv::BodyRangeBox);
    const ObjectPtr min = requireObject(box, inv::BoxMinPoint);
    const ObjectPtr max = requireObject(box, inv::BoxMaxPoint);
    // The box may lie anywhere, so the extents are differences of its corners: X from 2.5 to 12.5
    // gives 10 cm and so 100 mm. The Z extent is not used.
    const FlatPatternSize size = flatPatternSize(max->get(inv::PointX).toDouble() - min->get(inv::PointX).toDouble(),
                                                 max->get(inv::PointY).toDouble() - min->get(inv::PointY).toDouble());
    // Starts as true so that the weight is also written when op2Lbf is off. When the sizes were to
    // be written and were refused, the weight is not tried on the same record.
    bool written = true;
    if (s.op2Lbf)
        written = writeBack(parent, {{s.lengthField, size.length}, {s.widthField, size.width}, {s.areaField, size.area}});
    if (s.op2Weight && written)
        writeBack(parent, {{s.weightField, roundedHalfAway(InvGetMass(), 2)}});
    if (g_host)
        g_host->reloadMask();
}

void InvSaveAllExports(QWidget *parent)
{
    const ObjectPtr app = runningInventor(parent);
    if (!app)
        return;
    const Settings::Inventor s = settings();
    const int type = InvActiveDocumentType();
    const ObjectPtr doc = activeDocument(app);
    // Saved before the name is read, so the export names follow the name the document has after
    // saving.
    doc->call(inv::DocSave);
    const bool drawing = type == inv::kDrawingDocument;
    const QString full = doc->get(inv::DocFullFileName).toString();
    const QString base = changeFileExt(full, QString());

    // The look stays switched from switchOn() to restore(), so the copies and the PDF below are
    // made in it too, not just the preview. An error on the way brings the user's look back
    // through the destructor.
    PresentationLook look(app, doc, drawing);
    const ObjectPtr top = look.white();
    const ObjectPtr bottom = look.white();
    const ObjectPtr camera = requireObject(requireObject(app, inv::AppActiveView), inv::ViewCamera);
    look.switchOn();
    savePreview(camera, top, bottom, full, base + QStringLiteral(".png"), 1920, 1200);

    const QString suffix = fileSuffix(full);
    // A part or assembly carries its type in the export name, so 4711.ipt and 4711.iam do not
    // overwrite each other: they give 4711_ipt.jpg and 4711_iam.jpg. A drawing keeps its full name
    // here: 4711.idw gives 4711.idw.jpg.
    const QString exportBase = suffix.toUpper() == QLatin1String("IDW") ? full : base + QLatin1Char('_') + suffix;
    const auto copy = [&](const QString &file) { doc->call(inv::DocSaveCopyAs, {file, true}); };
    if (s.exportDwf)
        copy(exportBase + QStringLiteral(".dwf"));
    if (s.exportJpg)
        copy(exportBase + QStringLiteral(".jpg"));
    if (s.exportGif)
        copy(exportBase + QStringLiteral(".gif"));
    if (s.exportPng)
        copy(exportBase + QStringLiteral(".png"));
    // changeFileExt() replaces where the copies above append: 4711.idw gives 4711.pdf, while
    // 4711_ipt has no dot to cut and gives 4711_ipt.pdf.
    if (s.exportPdf)
        savePdfThroughTranslator(app, doc, changeFileExt(exportBase, QStringLiteral(".pdf")), false);
    if (s.exportDwf)
        copy(changeFileExt(exportBase, QStringLiteral(".dwf")));
    // No success message here, as the .stl is one of several files. InvSaveStl() names it after
    // the document, not after exportBase.
    if (type == inv::kPartDocument && s.exportStl)
        InvSaveStl(parent, false);
    look.restore();
    if ((type == inv::kPartDocument || type == inv::kAssemblyDocument) && s.op1Weight)
        writeBack(parent, {{s.weightField, roundedHalfAway(InvGetMass(), 2)}});
}

void InvSaveStl(QWidget *parent, bool showSuccess)
{
    const ObjectPtr app = runningInventor(parent);
    if (!app)
        return;
    const Settings::Inventor s = settings();
    const ObjectPtr doc = activeDocument(app);
    const Translation t = translation(app, inv::kStlTranslator);
    setOption(t, QStringLiteral("ExportUnits"), 5);
    setOption(t, QStringLiteral("OutputFileType"), s.stlFormat);
    // A resolution text that is not in the list counts as Mittel, index 1.
    setOption(t, QStringLiteral("Resolution"), indexIn(kStlResolutions, s.stlResolution, 1));
    setOption(t, QStringLiteral("ExportFileStructure"), indexIn(kStlUnits, s.stlUnit, 4));
    t.medium->put(inv::DataMediumFileName, changeFileExt(doc->get(inv::DocFullFileName).toString(), QStringLiteral(".stl")));
    // An add-in that reports no save options for this document ends the command without a message,
    // and the record's files are not refreshed.
    if (!hasOptions(t, doc))
        return;
    t.addIn->call(inv::TranslatorSaveCopyAs, {doc, t.context, t.options, t.medium});
    if (showSuccess)
        zk::ui::information(parent, QStringLiteral(".stl Datei wurde erfolgreich Erstellt"));
    if (g_host)
        g_host->refreshRecordFiles();
}

void InvSaveDwgCopy(QWidget *parent)
{
    const Settings::Inventor s = settings();
    // The settings are checked before Inventor, so a missing export file is reported even while
    // Inventor is not running.
    if (s.exportDwgIni.isEmpty()) {
        zk::ui::error(parent, QStringLiteral("DWG ExportIni wurde nicht definiert!\nFunktion wird abgebrochen."));
        return;
    }
    if (!QFileInfo(zk::fs::localPath(s.exportDwgIni)).isFile()) {
        zk::ui::error(parent,
                      QStringLiteral("DWG ExportIni wurde nicht gefunden oder existiert nicht!\nFunktion wird abgebrochen."));
        return;
    }
    const ObjectPtr app = runningInventor(parent);
    if (!app)
        return;
    if (InvActiveDocumentType() != inv::kDrawingDocument)
        return;
    const ObjectPtr doc = activeDocument(app);
    const Translation t = translation(app, inv::kDwgTranslator);
    if (!hasOptions(t, doc))
        return;
    // Put after hasOptions(), so that defaults the add-in fills in there cannot replace the
    // configured file.
    setOption(t, QStringLiteral("Export_Acad_IniFile"), s.exportDwgIni);
    QString suffix = s.exportDwgName;
    // The default is also handed to the host to be kept, so it appears in the settings from then
    // on. With it 4711.idw is exported as 4711_Data.dwg beside the drawing.
    if (suffix.isEmpty()) {
        suffix = QStringLiteral("_Data");
        if (g_host)
            g_host->keepExportDwgName(suffix);
    }
    t.medium->put(inv::DataMediumFileName,
                  changeFileExt(doc->get(inv::DocFullFileName).toString(), QString()) + suffix + QStringLiteral(".dwg"));
    t.addIn->call(inv::TranslatorSaveCopyAs, {doc, t.context, t.options, t.medium});
}

void InvPdfWithoutCustomer(QWidget *parent)
{
    const ObjectPtr app = runningInventor(parent);
    if (!app)
        return;
    if (InvActiveDocumentType() != inv::kDrawingDocument) {
        zk::ui::information(parent, QStringLiteral("keine .IDW geladen!"));
        return;
    }
    const ObjectPtr doc = activeDocument(app);
    const Collection properties(userProperties(doc));
    ObjectPtr customer;
    QString remembered;
    const int count = properties.count();
    // Ends at the first text property named KUNDE, in any case of letters; customer is then the
    // one property to put back.
    for (int i = 1; i <= count && !customer; ++i) {
        const ObjectPtr property = properties.item(i);
        if (!property)
            continue;
        const Variant value = property->get(inv::PropertyValue);
        if (value.kind() != Variant::Kind::String
            || property->get(inv::PropertyName).toString().toUpper() != QLatin1String("KUNDE"))
            continue;
        customer = property;
        // Remembered before it is emptied. The update then redraws the sheet, so that the copy
        // below no longer shows the old value.
        remembered = value.toString();
        property->put(inv::PropertyValue, QString());
        doc->call(inv::DocUpdate);
    }
    // Without such a property nothing was changed, and no PDF is written.
    if (!customer)
        return;
    doc->call(inv::DocSaveCopyAs, {changeFileExt(doc->get(inv::DocFullFileName).toString(), QStringLiteral(".pdf")), true});
    // The value goes back and the sheet is updated again. The document is not saved in between, so
    // the drawing file never holds the empty value.
    customer->put(inv::PropertyValue, remembered);
    doc->call(inv::DocUpdate);
}

void InvPrintDrawing(QWidget *parent, const QString &drawingFile, const QString &handOverPath, bool throughShell)
{
    // The shell prints through the program tied to the file type. The hand-over file is not
    // applied on this way and no PDF is made.
    if (throughShell) {
        ShellExecuteWait(parent, QStringLiteral("print"), drawingFile, QString(), QFileInfo(drawingFile).absolutePath(), 5,
                         true, 10000);
        return;
    }
    const bool pdf = settings().exportPdf;
    withOpenedDrawing(drawingFile, handOverPath, [&](const ObjectPtr &doc) {
        // withOpenedDrawing() closes without saving, so the save here is what keeps the
        // handed-over properties in the drawing file. The PDF comes last and shows the same state
        // as the print.
        printDocument(doc);
        doc->call(inv::DocSave);
        if (pdf)
            doc->call(inv::DocSaveCopyAs, {changeFileExt(drawingFile, QStringLiteral(".pdf")), true});
    });
}

void InvDrawingToPdf(QWidget *, const QString &drawingFile, const QString &handOverPath)
{
    withOpenedDrawing(drawingFile, handOverPath, [&](const ObjectPtr &doc) {
        // No save here: the handed-over properties show in the PDF, while the drawing file stays
        // as it was.
        doc->call(inv::DocSaveCopyAs, {changeFileExt(drawingFile, QStringLiteral(".pdf")), true});
    });
}

// --- assembly insert, replace and drawing references ----------------------------------------

void InvPlaceComponent(const QString &fileName)
{
    const ObjectPtr app = GetInventorApp(false);
    if (!app)
        return;
    const ObjectPtr commands = requireObject(app, inv::AppCommandManager);
    // The file name must be posted before the command runs: the place command picks it up from
    // there and does not ask the user for a file.
    commands->call(inv::CommandManagerPostPrivateEvent, {inv::kPrivateEventFileName, fileName});
    const ObjectPtr place = Collection(requireObject(commands, inv::CommandManagerControlDefinitions))
                                .item(QStringLiteral("AssemblyPlaceComponentCmd"));
    if (!place)
        throw Error(QStringLiteral("Befehl \"AssemblyPlaceComponentCmd\" nicht gefunden."));
    place->call(inv::ControlDefinitionExecute);
    activeDocument(app)->call(inv::DocAfterPlaceComponent, {false});
}

void InvReplaceComponents(QWidget *parent, const QString &fileName)
{
    const ObjectPtr doc = activeDocumentIfAny();
    if (!doc)
        return;
    if (InvActiveDocumentType() != inv::kAssemblyDocument) {
        zk::ui::error(parent, QStringLiteral("Keine Baugruppe geladen!\nFunktion wird abgebrochen."));
        return;
    }
    const Collection selection(requireObject(doc, inv::DocSelectSet));
    const int count = selection.count();
    if (count == 0) {
        zk::ui::error(parent, QStringLiteral("Keine Teile Selektiert!\nFunktion wird abgebrochen."));
        return;
    }
    // Every selected object must be an occurrence before anything is replaced.
    QList<ObjectPtr> occurrences;
    // Counted and collected before the first replace, because replacing can change the selection;
    // the list keeps its own references. An object that is no occurrence stops the command while
    // the assembly is still untouched.
    for (int i = 1; i <= count; ++i) {
        ObjectPtr selected = selection.item(i);
        if (!selected)
            throw Error(QStringLiteral("Objektvariable nicht festgelegt."));
        selected->require(QString::fromLatin1(inv::kIidComponentOccurrence));
        occurrences << selected;
    }
    // The question is asked for a single occurrence only. Yes replaces its whole kind in the
    // assembly, any other answer just this one.
    if (occurrences.size() == 1) {
        const bool all = zk::ui::question(parent, QStringLiteral("Alle Teile vom selben Typ ersetzen?")) == zk::ui::Button::Yes;
        occurrences.first()->call(inv::OccurrenceReplace, {fileName, all});
        return;
    }
    // With several selected, exactly these are replaced and nothing is asked.
    for (const ObjectPtr &occurrence : std::as_const(occurrences))
        occurrence->call(inv::OccurrenceReplace, {fileName, false});
}

bool InvReplaceDrawingReferences(QWidget *parent, const QString &drawingFile, const QString &newBaseName)
{
    const ObjectPtr app = GetInventorApp(false);
    if (!app)
        return false;
    // Without the drawing the references of whatever document is active
    // would be re-pointed.
    if (!QFileInfo(zk::fs::localPath(drawingFile)).isFile()) {
        zk::ui::error(parent, QStringLiteral("Datei \"%1\" nicht vorhanden.").arg(drawingFile));
        return false;
    }
    // A scope object and not a pair of puts, since the routine has several ways out; each of them,
    // errors included, switches silent operation off again.
    SilentOperation silent(app);
    InvOpenDocument(drawingFile, false, false);
    const ObjectPtr doc = activeDocument(app);
    // Asked before the first reference is changed. The drawing is closed unsaved, so refusing
    // leaves the file as it was.
    if (doc->get(inv::DocNeedsMigrating).toBool()) {
        zk::ui::information(parent, QStringLiteral("Für diesen Befehl muss die IDW Datei vorher mit Inventor Migiert werden."));
        doc->call(inv::DocClose, {true});
        return false;
    }
    const Collection references(requireObject(doc, inv::DocReferencedFileDescriptors));
    const int count = references.count();
    for (int i = 1; i <= count; ++i) {
        const ObjectPtr reference = references.item(i);
        if (!reference)
            continue;
        // The extension of each reference is kept and the rest replaced: with the new base name
        // 5000, 4711.ipt becomes 5000.ipt and 4711.iam becomes 5000.iam. References with the same
        // extension therefore end up at the same file.
        const QString suffix = fileSuffix(reference->get(inv::RefFullFileName).toString());
        reference->call(inv::RefReplaceReference, {newBaseName + QLatin1Char('.') + suffix});
    }
    // Updated before saving, so that the stored views already show the new references. The drawing
    // stays open afterwards.
    doc->call(inv::DocUpdate);
    doc->call(inv::DocSave);
    return true;
}

} // namespace zk::cad
