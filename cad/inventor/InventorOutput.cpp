/*
 * Runs the output steps on Inventor's automation server and works out the paths and numbers they
 * need. requireObject() turns an empty answer into an error, so the next step can use the object
 * unchecked. A picture is taken between switchOn() and restore() of a PresentationLook, which
 * holds the user's look from its construction on and whose destructor covers an early exit. The
 * path helpers rest on nameStart() and extensionDot(), which work on the text alone and touch no
 * disk.
 */
#include "cad/inventor/InventorOutput.h"

#include "cad/inventor/InventorMembers.h"
#include "cad/inventor/ZKInventor.h"
#include "platform/fs/FileAccess.h"
#include "platform/fs/PathMap.h"
#include "platform/text/German.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace zk::cad {

using zk::automation::Collection;
using zk::automation::Error;
using zk::automation::ObjectPtr;
using zk::automation::Variant;

namespace {

// The scheme is looked up by a name in Inventor's interface language; a language other than these
// two gives an empty name.
QString presentationScheme(const ObjectPtr &app)
{
    switch (int(app->get(inv::AppLanguage).toInt())) {
    case inv::kLanguageGerman:
        return QStringLiteral("Präsentation");
    case inv::kLanguageEnglish:
        return QStringLiteral("Presentation");
    default:
        return {};
    }
}

void activateScheme(const ObjectPtr &app, const QString &name)
{
    const Collection schemes(requireObject(app, inv::AppColorSchemes));
    const ObjectPtr scheme = schemes.item(name);
    if (!scheme)
        throw Error(QStringLiteral("Farbschema \"%1\" nicht gefunden.").arg(name));
    scheme->call(inv::ColorSchemeActivate);
}

} // namespace

ObjectPtr requireObject(const ObjectPtr &from, qint32 member, const zk::automation::Args &args)
{
    ObjectPtr o = from->get(member, args).toObject();
    if (!o)
        throw Error(QStringLiteral("Objektvariable nicht festgelegt."));
    return o;
}

ObjectPtr activeDocumentIfAny()
{
    const ObjectPtr app = GetInventorApp(false);
    return app ? app->get(inv::AppActiveDocument).toObject() : nullptr;
}

void printDocument(const ObjectPtr &doc)
{
    requireObject(doc, inv::DocPrintManager)->call(inv::PrintManagerPrint);
}

// Both values are read here, before switchOn() can change them. A throw in the constructor leaves
// no finished object, so no destructor runs, and nothing has been switched yet.
PresentationLook::PresentationLook(ObjectPtr app, ObjectPtr doc, bool drawing)
    : m_app(std::move(app))
    , m_doc(std::move(doc))
    , m_drawing(drawing)
{
    m_scheme = requireObject(m_app, inv::AppActiveColorScheme)->get(inv::ColorSchemeName).toString();
    m_backgroundType = requireObject(m_app, inv::AppColorSchemes)->get(inv::ColorSchemesBackgroundType).toInt();
}

PresentationLook::~PresentationLook()
{
    if (m_restored)
        return;
    // An error ended the command: the user's look comes back all the same;
    // a second error of the server here would hide the first one.
    try {
        restore();
    } catch (const Error &) {
    }
}

ObjectPtr PresentationLook::white() const
{
    return requireObject(m_app, inv::AppTransientObjects)->call(inv::TransientColor, {255, 255, 255, 0.0}).toObject();
}

void PresentationLook::switchOn()
{
    if (m_drawing) {
        const ObjectPtr sheet = requireObject(m_doc, inv::DrawingSheetSettings);
        const ObjectPtr colour = white();
        // The old colour is fetched before the put overwrites it, and m_switched is set before the
        // put, so that even a failing put leads to the old colour being written back.
        m_sheetColor = sheet->get(inv::SheetSettingsSheetColor).toObject();
        m_switched = true;
        sheet->put(inv::SheetSettingsSheetColor, colour);
    } else {
        m_switched = true;
        activateScheme(m_app, presentationScheme(m_app));
        requireObject(m_app, inv::AppColorSchemes)->put(inv::ColorSchemesBackgroundType, inv::kBackgroundType);
    }
}

void PresentationLook::restore()
{
    // Set first, so that a throw further down does not make the destructor try the same restore
    // again.
    m_restored = true;
    if (m_drawing) {
        // Without switchOn() m_sheetColor is still null and must not reach the sheet. The colour
        // scheme below needs no such test: without a switch it gets back the values the
        // constructor read.
        if (m_switched)
            requireObject(m_doc, inv::DrawingSheetSettings)->put(inv::SheetSettingsSheetColor, m_sheetColor);
        return;
    }
    activateScheme(m_app, m_scheme);
    requireObject(m_app, inv::AppColorSchemes)->put(inv::ColorSchemesBackgroundType, m_backgroundType);
}

namespace {

int nameStart(const QString &path)
{
    return int(std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')))) + 1;
}

int extensionDot(const QString &path)
{
    const int dot = int(path.lastIndexOf(QLatin1Char('.')));
    // A dot in a folder name is no extension: in C:\v1.2\part the last dot is at 5 and the name
    // starts at 8, so the answer is -1.
    return dot >= nameStart(path) ? dot : -1;
}

} // namespace

QString changeFileExt(const QString &path, const QString &ext)
{
    const int dot = extensionDot(path);
    // The new extension brings its own dot: a.ipt with .dwg gives a.dwg, and an empty one just
    // strips the old.
    return (dot < 0 ? path : path.left(dot)) + ext;
}

QString fileSuffix(const QString &path)
{
    const int dot = extensionDot(path);
    return dot < 0 ? QString() : path.mid(dot + 1);
}

QString fileBaseName(const QString &path)
{
    const int start = nameStart(path);
    const int dot = extensionDot(path);
    return path.mid(start, dot < 0 ? -1 : dot - start);
}

bool IsFileInUse(const QString &path)
{
    return zk::fs::fileAccessCode(zk::fs::localPath(path)) == zk::fs::FileInUse;
}

double roundedHalfAway(double value, int decimals)
{
    // Rounds by way of the decimal text; if that text cannot be parsed back, the value is returned
    // unrounded.
    return zk::text::parseDecimal(zk::text::formatFixed(value, decimals)).value_or(value);
}

QString flatPatternFormat(const Settings::Inventor &s)
{
    // saveVersion is an index into this list, so the order must stay; value() gives an empty text
    // for an index outside it.
    static const QStringList versions = {QStringLiteral("2000"), QStringLiteral("2004"), QStringLiteral("2005"),
                                         QStringLiteral("R12"),  QStringLiteral("R13"),  QStringLiteral("R14")};
    QString format = QStringLiteral("FLAT PATTERN DWG?AcadVersion=") + versions.value(s.saveVersion)
                   + QStringLiteral("&OuterProfileLayer=") + s.layerContour
                   + QStringLiteral("&InteriorProfilesLayer=") + s.layerContour;
    // Layers without a configured name are gathered here and hidden. With the three optional names
    // empty the text ends in IV_ARC_CENTERS;IV_TANGENT;IV_TOOL_CENTER;IV_BEND;IV_BEND_DOWN.
    QString invisible = QStringLiteral("&InvisibleLayers=IV_ARC_CENTERS;IV_TANGENT");
    if (!s.layerToolCenter.isEmpty())
        format += QStringLiteral("&ToolCenterLayer=") + s.layerToolCenter;
    else
        invisible += QStringLiteral(";IV_TOOL_CENTER");
    if (!s.layerBglo.isEmpty())
        format += QStringLiteral("&BendUpLayer=") + s.layerBglo;
    else
        invisible += QStringLiteral(";IV_BEND");
    format += QStringLiteral("&BendUpLayerColor=255,0,0");
    if (!s.layerBglu.isEmpty())
        format += QStringLiteral("&BendDownLayer=") + s.layerBglu;
    else
        invisible += QStringLiteral(";IV_BEND_DOWN");
    format += QStringLiteral("&BendDownLayerColor=255,0,0");
    return format + invisible;
}

FlatPatternSize flatPatternSize(double xExtent, double yExtent)
{
    FlatPatternSize size;
    // Rounding happens in cm, so the mm values come in steps of 0.01: 12.3456 cm becomes 12.346
    // and then 123.46 mm. The area starts from the unrounded extents: 100 cm by 50 cm gives 1000 *
    // 500 / 1000000 = 0.5 m².
    const double x = roundedHalfAway(xExtent, 3) * 10;
    const double y = roundedHalfAway(yExtent, 3) * 10;
    size.length = y > x ? y : x;
    size.width = y > x ? x : y;
    size.area = roundedHalfAway(xExtent * 10 * (yExtent * 10) / 1000000.0, 3);
    return size;
}

QString previewPicturePath(const QString &file)
{
    return changeFileExt(file, QLatin1Char('.') + fileSuffix(file).toLower() + QStringLiteral("ZK"));
}

void savePreview(const ObjectPtr &camera, const ObjectPtr &top, const ObjectPtr &bottom, const QString &file,
                 const QString &png, int width, int height)
{
    camera->call(inv::CameraSaveAsBitmap, {png, width, height, top, bottom});
    const QString preview = zk::fs::localPath(previewPicturePath(file));
    // QFile::rename() does not overwrite, so an old preview has to go first.
    QFile::remove(preview);
    QFile::rename(zk::fs::localPath(png), preview);
}

void writePreviewPicture(const ObjectPtr &app, const ObjectPtr &doc, bool drawing, const QString &file,
                         const QString &png, const PreviewLook &look)
{
    PresentationLook presentation(app, doc, drawing);
    const ObjectPtr top = presentation.white();
    const ObjectPtr bottom = presentation.white();
    const ObjectPtr camera = requireObject(requireObject(app, inv::AppActiveView), inv::ViewCamera);
    // The orientation is set before the fit, so that the fit works on the new view; a drawing
    // keeps its own.
    if (!drawing && look.orientation != 0)
        camera->put(inv::CameraViewOrientation, look.orientation);
    if (look.fit) {
        camera->call(inv::CameraFit);
        camera->call(inv::CameraApply);
    }
    if (look.removeBackground)
        presentation.switchOn();
    savePreview(camera, top, bottom, file, png, look.width, look.height);
    // Called here and not left to the destructor, which would swallow an error of the restore.
    presentation.restore();
}

bool savePdfThroughTranslator(const ObjectPtr &app, const ObjectPtr &doc, const QString &pdf, bool askOptions)
{
    const ObjectPtr addIn = requireObject(requireObject(app, inv::AppAddIns), inv::AddInsItemById,
                                   {QString::fromLatin1(inv::kPdfTranslator)});
    addIn->require(QString::fromLatin1(inv::kIidTranslatorAddIn));
    const ObjectPtr transient = requireObject(app, inv::AppTransientObjects);
    const ObjectPtr context = transient->call(inv::TransientTranslationContext).toObject();
    if (!context)
        throw Error(QStringLiteral("Objektvariable nicht festgelegt."));
    context->put(inv::ContextType, inv::kTranslationContextType);
    const ObjectPtr options = transient->call(inv::TransientNameValueMap).toObject();
    const ObjectPtr medium = transient->call(inv::TransientDataMedium).toObject();
    if (!options || !medium)
        throw Error(QStringLiteral("Objektvariable nicht festgelegt."));
    medium->put(inv::DataMediumFileName, pdf);
    if (askOptions && !addIn->get(inv::TranslatorHasSaveCopyAsOptions, {doc, context, options}).toBool())
        return false;
    // Put after the query, which gets the same map, so this sheet range is the value that reaches
    // the save.
    options->put(inv::NameValueMapValue, {QStringLiteral("Sheet_Range")}, inv::kPdfSheetRange);
    addIn->call(inv::TranslatorSaveCopyAs, {doc, context, options, medium});
    return true;
}

} // namespace zk::cad
