/*
 * A Qt widget that shows one CAD drawing with a red-line overlay on top and lets callers query,
 * edit, print and export by entity handle. The drawing (m_doc) and the overlay (m_red) are
 * separate Documents with a renderer each, and both are drawn through the same view, m_view. Open
 * reads DXF directly and converts DWG to DXF first. Edits look an entity up with find(), alter it,
 * touch its document, raise m_changes and end in changed(), which drops the cached picture and
 * schedules a repaint. Interactive picks run a nested event loop in waitForPoint, which the mouse
 * and key handlers end.
 */
#include "DWGinfo.h"

#include "DxfReader.h"
#include "DxfWriter.h"
#include "Thumbnail.h"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <cmath>

namespace zk::drawing {

namespace {

// Entities of the red-line overlay get handles far above a drawing's own,
// so a handle names one entity in either drawing.
constexpr std::uint64_t RedLineHandles = 0x70000000;

// Reads a hexadecimal handle, so "1F" gives 31. Text that is not a hexadecimal number gives 0,
// which find() takes as no entity.
std::uint64_t parseHandle(const QString &text)
{
    bool ok = false;
    const std::uint64_t h = text.trimmed().toULongLong(&ok, 16);
    return ok ? h : 0;
}

// Counterpart of parseHandle: 31 becomes "1F", and 0 becomes an empty string rather than "0".
QString handleText(std::uint64_t h)
{
    return h ? QString::number(qulonglong(h), 16).toUpper() : QString();
}

// HANDSEED is written as hexadecimal text, the form in which handles are exchanged here, so
// RedLineHandles becomes "70000000".
std::unique_ptr<Document> emptyDrawing(std::uint64_t firstHandle)
{
    auto doc = std::make_unique<Document>();
    doc->version = QStringLiteral("AC1015");
    doc->ensureSpaces();
    doc->setHeaderValue(QStringLiteral("HANDSEED"), QString::number(qulonglong(firstHandle), 16).toUpper());
    return doc;
}

} // namespace

DWGinfo::DWGinfo(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // One width per colour index 0 to 255. SetPenWidthInMillimetres checks its index against this
    // fixed size.
    m_penWidths.assign(256, 0.0);
}

// The widget can be destroyed while waitForPoint is still inside its event loop. Ending the loop
// lets that call return, and its QPointer tells it not to touch the members any more.
DWGinfo::~DWGinfo()
{
    if (m_pickLoop)
        m_pickLoop->exit(1);
}

void DWGinfo::setBackgroundBlack(bool black)
{
    m_black = black;
    changed(false);
}

// Just the sign counts: any positive value selects detail 1, and zero or less selects detail 0.
void DWGinfo::setMaximumCircleSegments(int value)
{
    m_detail = value > 0 ? 1 : 0;
    changed(false);
}

void DWGinfo::setDisplayLinetypes(int value)
{
    m_lineTypes = value != 0;
    changed(false);
}

void DWGinfo::setMonochrome(bool on)
{
    m_monochrome = on;
    changed(false);
}

// Gives -1 without a drawing, otherwise the number of edits since Open. Entities added to the
// overlay count too, because addRed raises the same counter.
int DWGinfo::DBMOD() const
{
    return m_doc ? m_changes : -1;
}

// Replaces the drawing with the contents of a DXF or DWG file. The file is read into a fresh
// Document that is installed after a complete read, and a failure closes the previous drawing as
// well. The overlay is left as it is in both cases.
bool DWGinfo::Open(const QString &file, bool zoomExtents)
{
    m_lastError.clear();
    const auto fail = [this](const QString &error) {
        // Whatever was on view belongs to another file: it goes, and the
        // control says why it stays empty.
        Close();
        // Close() empties m_failure, so the message has to be stored after that call. paintScreen
        // shows it as long as there is neither a drawing nor a thumbnail.
        m_lastError = error;
        m_failure = error;
        changed(false);
        return false;
    };
    QString dxf = file;
    if (looksLikeDwg(file)) {
        const ConvertResult c = m_converter.toDxf(file);
        if (!c.ok)
            return fail(c.error);
        dxf = c.dxfPath;
    }
    auto doc = std::make_unique<Document>();
    const ReadResult r = readDxfFile(dxf, *doc);
    if (!r.ok) {
        // The message names the file the user chose, not the converted copy.
        return fail(dxf == file ? r.error : QString(r.error).replace(dxf, file));
    }
    m_thumbnail = QImage();
    m_failure.clear();
    m_doc = std::move(doc);
    m_file = file;
    m_changes = 0;
    m_layout.clear();
    // The first layout that is not model space becomes the current one. It takes effect once
    // TILEMODE is 0, as currentBlock shows; with no such layout the name stays empty.
    for (const Layout &l : m_doc->layouts)
        if (l.block != m_doc->modelSpace()) {
            m_layout = l.name;
            break;
        }
    m_view.setRotation(Rotation{});
    m_renderer.invalidate();
    // Cleared before ZoomExtents, which stores the old view for ZoomPrevious just when the view
    // was not already fitted.
    m_fitted = false;
    if (zoomExtents)
        ZoomExtents();
    changed(false);
    return true;
}

// Shows the file's preview picture in place of a drawing. The picture is loaded before Close(), so
// a file without one leaves the present drawing on view. Afterwards m_doc is null, and the query
// methods answer as for an empty control.
bool DWGinfo::ShowThumbnailInDWG(const QString &file, int)
{
    QImage picture = drawingThumbnail(file);
    if (picture.isNull())
        return false;
    Close();
    m_file = file;
    m_thumbnail = std::move(picture);
    changed(false);
    return true;
}

// The overlay, the current layout name and m_lastError survive this call. CloseRedLine is what
// ends the overlay.
void DWGinfo::Close()
{
    m_thumbnail = QImage();
    m_failure.clear();
    m_doc.reset();
    m_file.clear();
    m_changes = 0;
    m_renderer.invalidate();
    changed(false);
}

void DWGinfo::Display()
{
    changed(false);
}

// Unlike Display, which leaves the painting to the event loop, repaint() draws before the call
// returns.
void DWGinfo::DisplayAndWait()
{
    changed(false);
    repaint();
}

int DWGinfo::GetLayerCount() const
{
    return m_doc ? int(m_doc->layers.size()) : 0;
}

// Gives "name,colour,state", where a layer that is off has its colour negated and the state is 65
// when frozen and 64 otherwise. A layer "Wall" of colour 3 that is off and frozen reads
// "Wall,-3,65". A bad index leaves the text empty.
void DWGinfo::GetLayerByIndex(QString &description, int index) const
{
    description.clear();
    if (!m_doc || index < 0 || index >= int(m_doc->layers.size()))
        return;
    const Layer &l = m_doc->layers[std::size_t(index)];
    const int colour = l.on ? l.color : -l.color;
    description = QStringLiteral("%1,%2,%3").arg(l.name).arg(colour).arg(l.frozen ? 65 : 64);
}

// Applies one state to a comma-separated list of layers. Names that are not found are skipped, and
// an unknown state word changes nothing. The change counter stays as it is.
void DWGinfo::SetLayerState(const QString &names, const QString &state)
{
    if (!m_doc)
        return;
    const QString s = state.trimmed().toUpper();
    for (const QString &name : names.split(QLatin1Char(','))) {
        const int i = m_doc->findLayer(name.trimmed());
        if (i < 0)
            continue;
        Layer &l = m_doc->layers[std::size_t(i)];
        if (s == QLatin1String("ON"))
            l.on = true;
        else if (s == QLatin1String("OFF"))
            l.on = false;
        else if (s == QLatin1String("THAW"))
            l.frozen = false;
        else if (s == QLatin1String("FROZEN") || s == QLatin1String("FREEZE"))
            l.frozen = true;
    }
    // Layer states are read at drawing time; no rebuild.
    changed(false);
}

void DWGinfo::Regen()
{
    changed(false);
}

// Bounds of what the current space shows, measured in the rotated view and covering drawing and
// overlay together. Without a drawing the result is empty, even if an overlay is open.
QRectF DWGinfo::extents()
{
    if (!m_doc)
        return {};
    const DisplayList &l = m_renderer.displayList(*m_doc, currentBlock(*m_doc), m_view.rotation(), m_detail);
    QRectF r = l.extents();
    if (m_red && currentBlock(*m_red) >= 0) {
        const DisplayList &red = m_redRenderer.displayList(*m_red, currentBlock(*m_red), m_view.rotation(), m_detail);
        // A drawing rectangle with zero width and height is replaced by the overlay's instead of
        // being joined with it, so an empty drawing does not pull the origin into the result.
        if (!red.empty())
            r = r.isNull() ? red.extents() : r.united(red.extents());
    }
    return r;
}

void DWGinfo::ZoomExtents()
{
    // The fit depends on the view's size, and this can run before the first paint or resize event
    // has set it.
    m_view.setSize(size());
    const QRectF r = extents();
    // A drawing without entities gets a plain view at the origin with scale 1. The entity count is
    // checked as well, because a single point also has extents of zero size and should still be
    // centred by fit().
    if (r.isNull() && r.width() == 0 && r.height() == 0 && (!m_doc || m_doc->liveEntityCount() == 0)) {
        m_view.setView(QPointF(0, 0), 1);
    } else {
        // Repeated fits, such as those from resizeEvent, would otherwise fill the history with
        // views the user never chose.
        if (!m_fitted)
            m_view.pushPrevious();
        m_view.fit(r);
    }
    m_fitted = true;
    changed(false);
}

void DWGinfo::ZoomPrevious()
{
    // From here on a resize keeps centre and scale instead of fitting again. The other zoom and
    // pan methods clear the flag for the same reason.
    m_fitted = false;
    if (m_view.zoomPrevious())
        changed(false);
}

void DWGinfo::ZoomFactor(double factor)
{
    m_fitted = false;
    m_view.zoomFactor(factor);
    changed(false);
}

void DWGinfo::ZoomWindow(double x1, double y1, double x2, double y2)
{
    m_fitted = false;
    m_view.zoomWindow(QPointF(x1, y1), QPointF(x2, y2));
    changed(false);
}

void DWGinfo::Pan(double dx, double dy)
{
    m_fitted = false;
    m_view.pan(dx, dy);
    changed(false);
}

// Returns false and leaves the point untouched when the pick is cancelled. The result has z = 0,
// and of the base just x and y are used.
bool DWGinfo::GetPoint(Point3 &point, int rubberBand, const Point3 &base)
{
    const std::optional<QPointF> p = waitForPoint(rubberBand, QPointF(base.x, base.y));
    if (!p)
        return false;
    point = Point3{p->x(), p->y(), 0};
    return true;
}

// Blocks until the user picks a point, while events go on being handled in a nested loop. The loop
// is ended by mousePressEvent, by Escape in keyPressEvent, by cancelPick or by the destructor. An
// empty result means there was no pick.
std::optional<QPointF> DWGinfo::waitForPoint(int rubberBand, QPointF base)
{
    // Queued points are used up first, one per call, without any event loop. A queued entry may
    // itself be empty and then acts as a cancelled pick.
    if (!m_script.empty()) {
        const std::optional<QPointF> p = m_script.front();
        m_script.pop_front();
        return p;
    }
    // One pick at a time: a call made from an event handler during a running pick returns at once.
    // A hidden widget could receive no click to end the loop.
    if (m_pickLoop || !isVisible())
        return std::nullopt;
    m_rubberBand = rubberBand;
    m_rubberBase = base;
    // Clears the result of the previous pick, so a loop that ends without a click does not return
    // an old point.
    m_pickResult.reset();
    QEventLoop loop;
    m_pickLoop = &loop;
    setCursor(Qt::CrossCursor);
    setFocus();
    // Handlers run inside exec() may delete this widget. The guarded pointer is then null, and the
    // members below must not be touched.
    QPointer<DWGinfo> self(this);
    loop.exec();
    if (!self)
        return std::nullopt;
    m_pickLoop = nullptr;
    m_rubberBand = 0;
    unsetCursor();
    update();
    return m_pickResult;
}

// Only asks the loop to stop. m_pickLoop stays set until waitForPoint has control again and clears
// it.
void DWGinfo::cancelPick()
{
    if (m_pickLoop) {
        m_pickResult.reset();
        m_pickLoop->quit();
    }
}

void DWGinfo::SetDWGSystemVariable(const QString &value, const QString &name)
{
    if (!m_doc)
        return;
    m_doc->setHeaderValue(name, value);
    // Of the header variables, TILEMODE decides which space currentBlock selects, so just this one
    // calls for a repaint.
    if (name.compare(QLatin1String("TILEMODE"), Qt::CaseInsensitive) == 0)
        changed(false);
}

void DWGinfo::GetDWGSystemVariable(QString &value, const QString &name) const
{
    value.clear();
    if (!m_doc)
        return;
    value = m_doc->headerValue(name);
    // A drawing without TILEMODE reports "1", which agrees with currentBlock: anything other than
    // 0 means model space.
    if (value.isEmpty() && name.compare(QLatin1String("TILEMODE"), Qt::CaseInsensitive) == 0)
        value = QStringLiteral("1");
}

int DWGinfo::GetDWGVersion(const QString &file) const
{
    return drawingVersionNumber(file);
}

int DWGinfo::GetLayoutCount() const
{
    if (!m_doc)
        return 0;
    int n = 0;
    for (const Layout &l : m_doc->layouts)
        n += l.block != m_doc->modelSpace();
    return n;
}

// The index counts from 0 and passes over model space. With the layouts Model, A and B, index 1
// gives B, and an index out of range leaves the name empty.
void DWGinfo::GetLayoutByIndex(QString &name, int index) const
{
    name.clear();
    if (!m_doc)
        return;
    int n = 0;
    for (const Layout &l : m_doc->layouts) {
        if (l.block == m_doc->modelSpace())
            continue;
        if (n++ == index) {
            name = l.name;
            return;
        }
    }
}

void DWGinfo::GetCurrentLayout(QString &name) const
{
    name = m_layout;
}

// Takes over the drawing's own spelling of the name and ignores unknown names. It does not touch
// TILEMODE, so the choice becomes visible once that is 0.
void DWGinfo::SetLayout(const QString &name)
{
    if (!m_doc)
        return;
    for (const Layout &l : m_doc->layouts)
        if (l.block != m_doc->modelSpace() && l.name.compare(name, Qt::CaseInsensitive) == 0)
            m_layout = l.name;
    changed(false);
}

// Chooses the block to show: model space unless TILEMODE is 0, then the block of the layout named
// in m_layout, or the document's paper space if it has no layout of that name.
int DWGinfo::currentBlock(const Document &doc) const
{
    QString tile = doc.headerValue(QStringLiteral("TILEMODE"));
    // The overlay follows the TILEMODE of the open drawing, so both show the same space. Its own
    // value counts when no drawing is open.
    if (&doc != m_doc.get() && m_doc)
        tile = m_doc->headerValue(QStringLiteral("TILEMODE"));
    if (tile.trimmed() != QLatin1String("0"))
        return doc.modelSpace();
    for (const Layout &l : doc.layouts)
        if (l.block != doc.modelSpace() && l.name.compare(m_layout, Qt::CaseInsensitive) == 0)
            return l.block;
    return doc.paperSpace();
}

// Writes the drawing as DXF into a temporary directory and has a converter turn that into DWG. The
// directory goes when the method returns, so the conversion has to be finished by then. The
// overlay is not included, and any negative version is passed on as -1.
bool DWGinfo::SaveDWG(const QString &file, int version, bool)
{
    m_lastError.clear();
    if (!m_doc)
        return false;
    QTemporaryDir dir;
    const QString dxf = dir.filePath(QStringLiteral("zeichnung.dxf"));
    WriteOptions o;
    o.version = version < 0 ? -1 : version;
    if (!writeDxfFile(*m_doc, dxf, o, &m_lastError))
        return false;
    return runWriteConverter(m_dwgWriter, dxf, file, QStringLiteral("DWG"), &m_lastError);
}

// Takes the same route as SaveDWG, with the default write options and the DWF converter.
bool DWGinfo::SaveAsDWF(const QString &file)
{
    m_lastError.clear();
    if (!m_doc)
        return false;
    QTemporaryDir dir;
    const QString dxf = dir.filePath(QStringLiteral("zeichnung.dxf"));
    if (!writeDxfFile(*m_doc, dxf, WriteOptions{}, &m_lastError))
        return false;
    return runWriteConverter(m_dwfWriter, dxf, file, QStringLiteral("DWF"), &m_lastError);
}

void DWGinfo::CopyToClipboard()
{
    QGuiApplication::clipboard()->setImage(image(size()));
}

// The three rotate methods differ in the axis number given to Rotation::rotate, which is 0, 1 or
// 2. They turn the view, while the coordinates of the entities stay the same.
void DWGinfo::RotateForward(double degrees)
{
    Rotation r = m_view.rotation();
    r.rotate(0, degrees);
    m_view.setRotation(r);
    changed(false);
}

void DWGinfo::RotateRight(double degrees)
{
    Rotation r = m_view.rotation();
    r.rotate(1, degrees);
    m_view.setRotation(r);
    changed(false);
}

void DWGinfo::RotateCounterClockwise(double degrees)
{
    Rotation r = m_view.rotation();
    r.rotate(2, degrees);
    m_view.setRotation(r);
    changed(false);
}

// --- red-line overlay -------------------------------------------------------------

bool DWGinfo::CreateNewDWG(const QString &file)
{
    // Starts an empty overlay in memory; the file is written by CloseRedLine. An overlay already
    // open is replaced here, so call CloseRedLine first if it has to be kept.
    m_red = emptyDrawing(RedLineHandles);
    m_redFile = file;
    m_redRenderer.invalidate();
    changed(false);
    return true;
}

bool DWGinfo::OpenRedLine(const QString &file)
{
    // Read into a separate document, so a failed read leaves the current overlay in place. A
    // missing or empty file is no error and gives an empty overlay that will be saved under this
    // name.
    auto doc = emptyDrawing(RedLineHandles);
    if (QFileInfo(file).isFile() && QFileInfo(file).size() > 0) {
        const ReadResult r = readDxfFile(file, *doc);
        if (!r.ok) {
            m_lastError = r.error;
            return false;
        }
    }
    m_red = std::move(doc);
    m_redFile = file;
    m_redRenderer.invalidate();
    changed(false);
    return true;
}

// Writes the overlay to its file and removes it. One without a file name, as addRed creates on
// demand, is dropped unsaved. A write error is reported through m_lastError alone.
void DWGinfo::CloseRedLine()
{
    if (m_red && !m_redFile.isEmpty()) {
        QString error;
        if (!writeDxfFile(*m_red, m_redFile, WriteOptions{}, &error))
            m_lastError = error;
    }
    m_red.reset();
    m_redFile.clear();
    m_redRenderer.invalidate();
    changed(false);
}

// Common path for new overlay entities. It opens an unnamed overlay if there is none, puts the
// entity into paper space for 0 and into model space for any other value, and counts the change.
// Callers call changed() themselves.
EntityRef DWGinfo::addRed(int space, Entity e, const std::vector<double> &pool)
{
    if (!m_red)
        CreateNewDWG(QString());
    const int block = space == 0 ? m_red->paperSpace() : m_red->modelSpace();
    // An entity without a valid layer index goes to layer "0", so the index it is stored with
    // refers to the overlay's own layer table.
    if (e.layer < 0 || e.layer >= int(m_red->layers.size()))
        e.layer = m_red->layerIndex(QStringLiteral("0"));
    const EntityRef ref = m_red->addEntity(block, e, pool);
    ++m_changes;
    return ref;
}

QString DWGinfo::CreateLine(int space, double x1, double y1, double z1, double x2, double y2, double z2)
{
    Entity e;
    e.type = EntityType::Line;
    e.color = 1; // red-lining is red
    e.v[0] = x1; e.v[1] = y1; e.v[2] = z1;
    e.v[3] = x2; e.v[4] = y2; e.v[5] = z2;
    const EntityRef ref = addRed(space, e);
    changed();
    // The handle is read from the stored entity through ref, since the local e was built without
    // one.
    return handleText(m_red->entity(ref)->handle);
}

QString DWGinfo::CreateCircle(int space, double x, double y, double z, double radius)
{
    Entity e;
    e.type = EntityType::Circle;
    e.color = 1;
    e.v[0] = x; e.v[1] = y; e.v[2] = z; e.v[3] = radius;
    const EntityRef ref = addRed(space, e);
    changed();
    return handleText(m_red->entity(ref)->handle);
}

// Adds the style to the overlay, or gives an existing one a new font. Call it before a CreateText
// that names the style, because CreateText looks styles up and does not create them.
void DWGinfo::CreateTextStyle(const QString &name, const QString &fontFile)
{
    if (!m_red)
        CreateNewDWG(QString());
    int i = m_red->findTextStyle(name);
    if (i < 0) {
        TextStyle s;
        s.name = name;
        m_red->textStyles.push_back(s);
        i = int(m_red->textStyles.size()) - 1;
    }
    m_red->textStyles[std::size_t(i)].font = fontFile;
    m_red->touch();
}

QString DWGinfo::CreateText(int space, const QString &text, const QString &style, double x, double y, double z,
                            double height, double rotation, const QString &justification)
{
    // The string and style lookups below need the overlay before addRed would create it.
    if (!m_red)
        CreateNewDWG(QString());
    Entity e;
    e.type = EntityType::Text;
    e.v[0] = x; e.v[1] = y; e.v[2] = z;
    e.v[3] = x; e.v[4] = y; e.v[5] = z;
    e.v[6] = height;
    e.v[7] = rotation;
    e.v[8] = 1;
    const QString j = justification.trimmed().toUpper();
    // Maps the justification letter to a number: C gives 1, R gives 2, M gives 4, and anything
    // else, including empty text, gives 0.
    e.v[10] = j == QLatin1String("C") ? 1 : j == QLatin1String("R") ? 2 : j == QLatin1String("M") ? 4 : 0;
    e.text = m_red->addString(text);
    e.style = m_red->findTextStyle(style);
    const EntityRef ref = addRed(space == 0 ? 0 : 1, e);
    changed();
    return handleText(m_red->entity(ref)->handle);
}

// Looks a handle up in the drawing first and then in the overlay, passing over deleted entities. A
// null doc in the result means not found, and callers check for that before using ref.
DWGinfo::Found DWGinfo::find(const QString &handle) const
{
    const std::uint64_t h = parseHandle(handle);
    Found f;
    if (!h)
        return f;
    if (m_doc) {
        const EntityRef r = m_doc->findHandle(h);
        if (r.valid() && !(m_doc->entity(r)->flags & EntityFlag::Deleted)) {
            f.doc = m_doc.get();
            f.ref = r;
            return f;
        }
    }
    if (m_red) {
        const EntityRef r = m_red->findHandle(h);
        if (r.valid() && !(m_red->entity(r)->flags & EntityFlag::Deleted)) {
            f.doc = m_red.get();
            f.ref = r;
        }
    }
    return f;
}

// The layer index belongs to the document that holds the entity, so the layer is looked up, and if
// need be added, in f.doc and not always in the drawing.
void DWGinfo::SetEntityLayerByHandle(const QString &layer, const QString &handle)
{
    const Found f = find(handle);
    if (!f.doc)
        return;
    int i = f.doc->findLayer(layer);
    if (i < 0) {
        i = f.doc->layerIndex(layer);
        // A layer new to the overlay takes the colour it has in the drawing.
        if (m_doc && f.doc == m_red.get()) {
            const int src = m_doc->findLayer(layer);
            if (src >= 0)
                f.doc->layers[std::size_t(i)].color = m_doc->layers[std::size_t(src)].color;
        }
    }
    f.entity()->layer = i;
    f.doc->touch();
    ++m_changes;
    changed();
}

bool DWGinfo::Select(QString &handle, bool)
{
    handle.clear();
    m_selectedType.clear();
    const std::optional<QPointF> p = waitForPoint(0, QPointF());
    if (!p)
        return false;
    // Five pixels around the pick, the overlay first (it lies on top).
    const double tolerance = 5 / std::max(m_view.scale(), 1e-12);
    // The tolerance is converted from pixels to drawing units: at a scale of 2, five pixels are
    // 2.5 units. The lower bound on the scale avoids a division by zero.
    for (Document *doc : {m_red.get(), m_doc.get()}) {
        if (!doc)
            continue;
        Renderer &r = doc == m_red.get() ? m_redRenderer : m_renderer;
        const int block = currentBlock(*doc);
        // Asks for the list with the same block, rotation and detail as painting does, so the pick
        // is tested against what is on screen.
        const DisplayList &list = r.displayList(*doc, block, m_view.rotation(), m_detail);
        const int item = list.nearest(p->x(), p->y(), tolerance);
        if (item < 0)
            continue;
        // The hit is an index into the display list. Its item holds the index of the source entity
        // within the block, which leads to the handle and type.
        const Entity &e = doc->blocks[std::size_t(block)].entities[std::size_t(list.items[std::size_t(item)].entity)];
        handle = handleText(e.handle);
        m_selectedType = entityTypeName(e.type);
        return true;
    }
    return false;
}

// Reports the type found by the last Select, and an empty text if that was cancelled or hit
// nothing.
void DWGinfo::GetEntityType(QString &type) const
{
    type = m_selectedType;
}

void DWGinfo::GetTextValueByHandle(QString &value, const QString &handle) const
{
    value.clear();
    const Found f = find(handle);
    if (const Entity *e = f.entity())
        value = f.doc->string(e->text);
}

void DWGinfo::SetTextValueByHandle(const QString &value, const QString &handle)
{
    const Found f = find(handle);
    Entity *e = f.entity();
    if (!e)
        return;
    e->text = f.doc->addString(value);
    f.doc->touch();
    ++m_changes;
    changed();
}

void DWGinfo::DeleteEntity(const QString &handle)
{
    const Found f = find(handle);
    Entity *e = f.entity();
    if (!e)
        return;
    // The entity is flagged and keeps its place in the list, so block and index positions such as
    // f.ref stay correct. Lookups and the entity walk pass over flagged entries.
    e->flags |= EntityFlag::Deleted;
    // An insert takes its attributes with it.
    if (e->type == EntityType::Insert) {
        auto &list = f.doc->blocks[std::size_t(f.ref.block)].entities;
        // Attributes stand directly behind their insert. With an insert at 4, attributes at 5 and
        // 6 and a line at 7, the loop flags 5 and 6 and stops at 7.
        for (std::size_t i = std::size_t(f.ref.index) + 1; i < list.size() && list[i].type == EntityType::Attrib; ++i)
            list[i].flags |= EntityFlag::Deleted;
    }
    f.doc->touch();
    ++m_changes;
    changed();
}

void DWGinfo::GetLineInfoByHandle(double &x1, double &y1, double &z1, double &x2, double &y2, double &z2,
                                  const QString &handle) const
{
    // All six values stay 0 for an unknown handle or an entity that is neither a line nor a
    // polyline with at least two vertices.
    x1 = y1 = z1 = x2 = y2 = z2 = 0;
    const Found f = find(handle);
    const Entity *e = f.entity();
    if (!e)
        return;
    if (e->type == EntityType::Line) {
        x1 = e->v[0]; y1 = e->v[1]; z1 = e->v[2];
        x2 = e->v[3]; y2 = e->v[4]; z2 = e->v[5];
    } else if (e->type == EntityType::LwPolyline && e->poolCount >= 8) {
        // A polyline reads as the line from its first to its last vertex.
        const auto &pool = f.doc->blocks[std::size_t(f.ref.block)].pool;
        // Each vertex takes four numbers in the pool, and the first three are x, y and z. With
        // poolBegin 20 and poolCount 12, the first vertex starts at 20 and the last at 20 + 12 - 4
        // = 28. The check for 8 above guarantees two vertices.
        const std::size_t b = e->poolBegin, last = b + e->poolCount - 4;
        x1 = pool[b]; y1 = pool[b + 1]; z1 = pool[b + 2];
        x2 = pool[last]; y2 = pool[last + 1]; z2 = pool[last + 2];
    }
}

// --- printing ---------------------------------------------------------------------

void DWGinfo::SetPenWidthInMillimetres(int colorIndex, double millimetres)
{
    // Indices outside the table are ignored, and a negative width is stored as 0.
    if (colorIndex >= 0 && colorIndex < 256)
        m_penWidths[std::size_t(colorIndex)] = std::max(0.0, millimetres);
}

void DWGinfo::SetLayerColor(const QString &layer, int color)
{
    if (!m_doc)
        return;
    const int i = m_doc->findLayer(layer);
    // Only 1 to 255 is accepted. Whether a layer is off is held in its own flag, so a negative
    // colour has no place here.
    if (i < 0 || color < 1 || color > 255)
        return;
    m_doc->layers[std::size_t(i)].color = std::int16_t(color);
    changed(false);
}

bool DWGinfo::Print(int rotation, bool showDialog)
{
    return print(false, rotation, showDialog);
}

bool DWGinfo::PrintCurrentView(int rotation, bool showDialog)
{
    return print(true, rotation, showDialog);
}

// Created on first use and then kept, so settings chosen in one print dialog still hold for the
// next print.
QPrinter &DWGinfo::printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

bool DWGinfo::print(bool currentView, int rotation, bool showDialog)
{
    QPrinter &printer = this->printer();
    if (!showDialog)
        return printTo(printer, currentView, rotation);
    // The print dialog is a preview of the page with the printer choice behind its print button.
    QPrintPreviewDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Druckvorschau"));
    bool printed = false;
    // The dialog emits this signal for the preview and again for the actual print, so printed
    // holds the result of the latest pass. The captured locals outlive the calls because exec()
    // runs inside this method.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
            [&](QPrinter *target) { printed = printTo(*target, currentView, rotation); });
    return dialog.exec() == QDialog::Accepted && printed;
}

// Draws the drawing and its overlay onto one page, using a viewport of its own so that the view on
// screen does not move. Needs an open drawing.
bool DWGinfo::printTo(QPrinter &printer, bool currentView, int rotation)
{
    if (!m_doc)
        return false;
    QPainter painter;
    if (!painter.begin(&printer)) {
        m_lastError = QStringLiteral("Der Drucker kann nicht angesprochen werden.");
        return false;
    }
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    // 90 and 270 both count as turned and give the same page; 0 and 180 count as upright.
    const bool turned = (rotation % 180) != 0;
    Viewport view;
    view.setRotation(m_view.rotation());
    // The size must be set before fit(). For a turned page the sides are swapped: a printable area
    // of 4000 by 6000 gives a view of 6000 by 4000.
    view.setSize(turned ? QSizeF(page.height(), page.width()) : page.size());
    view.fit(currentView ? m_view.visibleArea() : extents(), currentView ? 0 : 0.02);
    // Turns about the page centre. In the example of 4000 by 6000, the origin moves to (2000,
    // 3000), the axes turn by -90 degrees, and the step back by (3000, 2000) centres the swapped
    // view on the page.
    painter.translate(page.width() / 2, page.height() / 2);
    painter.rotate(turned ? -90 : 0);
    painter.translate(-view.size().width() / 2, -view.size().height() / 2);
    RenderOptions o = options();
    // Paper is white, so the screen's black background setting must not carry over into the
    // printout.
    o.blackBackground = false;
    o.fillBackground = false;
    o.penWidthsMm = m_penWidths;
    // Converts dots per inch to dots per millimetre: 600 dpi gives about 23.6, so a 0.5 mm pen is
    // about 12 dots wide.
    o.dotsPerMm = printer.resolution() / 25.4;
    paintTo(painter, view, o);
    return painter.end();
}

// --- export and entity walk ---------------------------------------------------------

bool DWGinfo::SaveDXF(const QString &file, int version, int precision, const QSet<QString> *layers)
{
    m_lastError.clear();
    if (!m_doc)
        return false;
    WriteOptions o;
    o.version = version;
    o.precision = precision;
    // A null pointer exports all layers, whereas an empty set turns the filter on with no layer
    // listed.
    if (layers) {
        o.filterLayers = true;
        o.layers = *layers;
    }
    return writeDxfFile(*m_doc, file, o, &m_lastError);
}

// Starts a walk over the undeleted entities and remembers the selector for GetNextEntityHandle.
// Selector 1 covers model space, any other value paper space too. The drawing comes before the
// overlay.
void DWGinfo::GetFirstEntityHandle(int selector, QString &handle) const
{
    handle.clear();
    m_walkSelector = selector;
    for (const Document *doc : {m_doc.get(), m_red.get()}) {
        if (!doc)
            continue;
        for (int block : {doc->modelSpace(), doc->paperSpace()}) {
            if (selector == 1 && block == doc->paperSpace())
                continue;
            for (const Entity &e : doc->blocks[std::size_t(block)].entities)
                if (!(e.flags & EntityFlag::Deleted)) {
                    handle = handleText(e.handle);
                    return;
                }
        }
    }
}

// Finds the given entity again by position and returns the next undeleted one, in the order
// GetFirstEntityHandle uses. Every call scans from the start. A handle deleted in the meantime is
// no longer found and ends the walk, so fetch the next handle before deleting the current one.
void DWGinfo::GetNextEntityHandle(const QString &handle, QString &next) const
{
    next.clear();
    const Found f = find(handle);
    if (!f.doc)
        return;
    // The walk covers what the selector of its first handle covers: model
    // space (1) or model and paper space (2), the drawing's, then the overlay's.
    bool passed = false;
    const bool paperToo = m_walkSelector != 1;
    for (const Document *doc : {m_doc.get(), m_red.get()}) {
        if (!doc)
            continue;
        for (int block : {doc->modelSpace(), doc->paperSpace()}) {
            if (!paperToo && block == doc->paperSpace())
                continue;
            const auto &list = doc->blocks[std::size_t(block)].entities;
            for (int i = 0; i < int(list.size()); ++i) {
                // Tested before the current position is marked as passed, otherwise the entity
                // would be returned as its own successor.
                if (passed && !(list[std::size_t(i)].flags & EntityFlag::Deleted)) {
                    next = handleText(list[std::size_t(i)].handle);
                    return;
                }
                if (doc == f.doc && block == f.ref.block && i == f.ref.index)
                    passed = true;
            }
        }
    }
}

void DWGinfo::GetEntityTypeByHandle(const QString &handle, QString &type) const
{
    type.clear();
    const Found f = find(handle);
    if (const Entity *e = f.entity())
        type = entityTypeName(e->type);
}

void DWGinfo::GetEntityLayerByHandle(QString &layer, const QString &handle) const
{
    layer.clear();
    const Found f = find(handle);
    if (const Entity *e = f.entity())
        if (e->layer >= 0 && e->layer < int(f.doc->layers.size()))
            layer = f.doc->layers[std::size_t(e->layer)].name;
}

// Both texts stay empty unless the handle names an attribute or an attribute definition.
void DWGinfo::GetAttribValueByHandle(QString &value, QString &tag, const QString &handle) const
{
    value.clear();
    tag.clear();
    const Found f = find(handle);
    const Entity *e = f.entity();
    if (!e || (e->type != EntityType::Attrib && e->type != EntityType::AttDef))
        return;
    value = f.doc->string(e->text);
    tag = f.doc->string(e->tag);
}

void DWGinfo::SetAttribValueByHandle(const QString &value, const QString &handle)
{
    const Found f = find(handle);
    Entity *e = f.entity();
    if (!e || (e->type != EntityType::Attrib && e->type != EntityType::AttDef))
        return;
    e->text = f.doc->addString(value);
    f.doc->touch();
    ++m_changes;
    changed();
}

void DWGinfo::GetLayerLinetype(QString &linetype, const QString &layer) const
{
    linetype.clear();
    if (!m_doc)
        return;
    const int i = m_doc->findLayer(layer);
    if (i < 0)
        return;
    const int lt = m_doc->layers[std::size_t(i)].linetype;
    // A negative index means no entry in the linetype table and is reported as CONTINUOUS.
    linetype = lt >= 0 ? m_doc->linetypes[std::size_t(lt)].name : QStringLiteral("CONTINUOUS");
}

void DWGinfo::SetLayerLinetype(const QString &layer, const QString &linetype)
{
    if (!m_doc)
        return;
    const int i = m_doc->findLayer(layer);
    if (i < 0)
        return;
    int lt = m_doc->findLinetype(linetype);
    // An unknown linetype is added to the table with just its name. CONTINUOUS is the exception:
    // if it is not in the table, the index stays negative, which GetLayerLinetype reads back as
    // CONTINUOUS.
    if (lt < 0 && linetype.compare(QLatin1String("CONTINUOUS"), Qt::CaseInsensitive) != 0) {
        Linetype t;
        t.name = linetype;
        m_doc->linetypes.push_back(t);
        lt = int(m_doc->linetypes.size()) - 1;
    }
    m_doc->layers[std::size_t(i)].linetype = lt;
    m_doc->touch();
    ++m_changes;
    changed();
}

// Renames a layer or a block of the drawing, not of the overlay. Other table names, blank new
// names, unknown old names and names already taken return false and change nothing.
bool DWGinfo::RenameTableEntry(const QString &table, const QString &oldName, const QString &newName)
{
    if (!m_doc || newName.trimmed().isEmpty())
        return false;
    if (table.compare(QLatin1String("LAYER"), Qt::CaseInsensitive) == 0) {
        const int i = m_doc->findLayer(oldName);
        // The new name may already lead to the same layer, which allows a rename to a name the
        // lookup treats as equal. Blocks have no such exception.
        if (i < 0 || (m_doc->findLayer(newName) >= 0 && m_doc->findLayer(newName) != i))
            return false;
        m_doc->renameLayer(i, newName);
    } else if (table.compare(QLatin1String("BLOCK"), Qt::CaseInsensitive) == 0) {
        const int i = m_doc->findBlock(oldName);
        if (i < 0 || m_doc->findBlock(newName) >= 0)
            return false;
        m_doc->blocks[std::size_t(i)].name = newName;
    } else {
        return false;
    }
    m_doc->touch();
    ++m_changes;
    changed();
    return true;
}

// --- painting ----------------------------------------------------------------------

RenderOptions DWGinfo::options() const
{
    // Settings common to screen and print. printTo overrides the background and adds pen widths
    // and resolution.
    RenderOptions o;
    o.blackBackground = m_black;
    o.monochrome = m_monochrome;
    o.lineTypes = m_lineTypes;
    o.detail = m_detail;
    return o;
}

void DWGinfo::paintTo(QPainter &painter, const Viewport &view, const RenderOptions &o)
{
    if (o.fillBackground)
        painter.fillRect(QRectF(QPointF(0, 0), view.size()), o.blackBackground ? Qt::black : Qt::white);
    // The background is filled once above. If the renderers filled it too, the overlay would wipe
    // out the drawing beneath it.
    RenderOptions inner = o;
    inner.fillBackground = false;
    if (m_doc)
        m_renderer.draw(*m_doc, currentBlock(*m_doc), painter, view, inner);
    if (m_red)
        m_redRenderer.draw(*m_red, currentBlock(*m_red), painter, view, inner);
}

void DWGinfo::paintScreen(QPainter &painter, const Viewport &view)
{
    paintTo(painter, view, options());
    if (m_doc)
        return;
    const QRectF area(QPointF(0, 0), view.size());
    if (!m_thumbnail.isNull()) {
        // Scaled into the largest centred rectangle of the picture's aspect ratio.
        QSizeF shown = QSizeF(m_thumbnail.size()).scaled(area.size(), Qt::KeepAspectRatio);
        const QRectF target(area.center() - QPointF(shown.width() / 2, shown.height() / 2), shown);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_thumbnail);
    } else if (!m_failure.isEmpty()) {
        painter.setPen(m_black ? Qt::white : Qt::black);
        painter.drawText(area.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, m_failure);
    }
}

// Renders into a picture of any size, working on a copy of the view. At the widget's own size the
// view is used unchanged; at another size it is fitted to the area now visible.
QImage DWGinfo::image(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    Viewport v = m_view;
    v.setSize(size);
    if (size != this->size())
        v.fit(m_view.visibleArea());
    paintScreen(p, v);
    return img;
}

// Every change to what is shown must pass through here, since paintEvent reuses the cached picture
// until it is marked invalid. The argument has no effect.
void DWGinfo::changed(bool)
{
    m_cacheValid = false;
    update();
}

void DWGinfo::paintEvent(QPaintEvent *)
{
    m_view.setSize(size());
    const qreal dpr = devicePixelRatioF();
    // The cache is held in device pixels: a widget of 800 by 600 at a ratio of 1.5 needs 1200 by
    // 900. Moving to a screen with another ratio therefore rebuilds it.
    if (!m_cacheValid || m_cache.size() != size() * dpr) {
        m_cache = QImage(size() * dpr, QImage::Format_RGB32);
        m_cache.setDevicePixelRatio(dpr);
        QPainter p(&m_cache);
        paintScreen(p, m_view);
        m_cacheValid = true;
    }
    QPainter p(this);
    p.drawImage(0, 0, m_cache);
    // The rubber band is drawn on the widget and not into the cache, so following the mouse does
    // not redraw the drawing. 1 gives a line, any other non-zero value a rectangle.
    if (m_pickLoop && m_rubberBand != 0) {
        p.setPen(QPen(m_black ? Qt::white : Qt::black, 0, Qt::DashLine));
        // The base is in drawing units and m_cursor in widget pixels, so just the base is
        // converted.
        const QPointF a = m_view.toScreen(m_rubberBase.x(), m_rubberBase.y());
        if (m_rubberBand == 1)
            p.drawLine(a, m_cursor);
        else
            p.drawRect(QRectF(a, m_cursor).normalized());
    }
}

void DWGinfo::resizeEvent(QResizeEvent *)
{
    // A view of the extents stays one; otherwise centre and scale are kept
    // and the visible area grows or shrinks.
    m_view.setSize(size());
    // m_fitted is already true here, so ZoomExtents adds nothing to the view history while the
    // window is being resized.
    if (m_fitted && m_doc)
        ZoomExtents();
    m_cacheValid = false;
}

void DWGinfo::mousePressEvent(QMouseEvent *event)
{
    // During a pick the left button delivers the point and any other button cancels. The press is
    // used up here, so it neither starts panning nor emits OnClick.
    if (m_pickLoop) {
        if (event->button() == Qt::LeftButton)
            m_pickResult = m_view.toDrawing(event->position());
        else
            m_pickResult.reset();
        m_pickLoop->quit();
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        m_panning = true;
        m_panStart = event->position().toPoint();
        return;
    }
    if (event->button() == Qt::LeftButton)
        emit OnClick();
    QWidget::mousePressEvent(event);
}

void DWGinfo::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_panning && event->button() == Qt::MiddleButton) {
        m_panning = false;
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void DWGinfo::mouseMoveEvent(QMouseEvent *event)
{
    m_cursor = event->position();
    const QPointF d = m_view.toDrawing(m_cursor);
    // The position is reported in whole drawing units. Limiting it to 2e9 either way keeps the
    // rounded value within a 32-bit int, whose maximum is 2147483647.
    emit OnMouseMove(int(std::lround(std::clamp(d.x(), -2e9, 2e9))), int(std::lround(std::clamp(d.y(), -2e9, 2e9))));
    if (m_panning) {
        m_fitted = false;
        // Measured from the last move, not from the press, so m_panStart advances each time.
        // Screen y runs downwards, hence the opposite signs: at scale 2 a drag by (10, 4) pixels
        // moves the centre by (-5, +2) units.
        const QPoint delta = event->position().toPoint() - m_panStart;
        m_panStart = event->position().toPoint();
        m_view.setView(QPointF(m_view.center().x() - delta.x() / m_view.scale(),
                               m_view.center().y() + delta.y() / m_view.scale()),
                       m_view.scale());
        changed(false);
    }
    // A plain update() leaves the cache valid, and just the rubber band is drawn anew.
    if (m_pickLoop && m_rubberBand)
        update();
}

void DWGinfo::wheelEvent(QWheelEvent *event)
{
    if (!m_doc || event->angleDelta().y() == 0)
        return;
    // Zoom about the cursor: the point under it stays put.
    const QPointF at = m_view.toDrawing(event->position());
    m_fitted = false;
    // The factors are reciprocal (1.25 * 0.8 = 1), so one step in and one step out restore the
    // scale.
    const double factor = event->angleDelta().y() > 0 ? 1.25 : 0.8;
    const double s = m_view.scale() * factor;
    // With a widget 800 wide, centre x 0, scale 2 and the cursor at pixel 600, the point below it
    // is x = 100. The new scale is 2.5 and the new centre 100 - 200 / 2.5 = 20, which puts x = 100
    // back at pixel 600.
    m_view.setView(QPointF(at.x() - (event->position().x() - width() / 2.0) / s,
                           at.y() + (event->position().y() - height() / 2.0) / s),
                   s);
    changed(false);
}

void DWGinfo::keyPressEvent(QKeyEvent *event)
{
    // Escape cancels a running pick. With no pick active it goes to the base class like any other
    // key.
    if (m_pickLoop && event->key() == Qt::Key_Escape) {
        m_pickResult.reset();
        m_pickLoop->quit();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace zk::drawing
