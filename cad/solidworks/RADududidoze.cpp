/*
 * Drives SolidWorks through numbered slots and, for custom properties, through names looked up at
 * call time. One application reference is shared by all routines: GetSolidWorksApp sets it and
 * ReleaseSolidWorksApp drops it. Opening, filling properties and inserting a component look
 * SolidWorks up afresh, whereas reading the type, printing and closing rely on the reference kept
 * by an earlier look-up. Work on a document starts from the application's active document, so the
 * user's current window decides what is changed.
 */
#include "cad/solidworks/RADududidoze.h"

#include "cad/handover/HandOver.h"

#include <QFileInfo>

namespace zk::cad {

using zk::automation::Args;
using zk::automation::ObjectPtr;
using zk::automation::Variant;

namespace {

// Application slots.
constexpr int kActiveDoc = 7;
constexpr int kCloseDoc = 17;
constexpr int kVisible = 34;
constexpr int kGetOpenDocSpec = 261;
constexpr int kOpenDoc = 262;
// Slots of the open-options object (DocumentSpecification) switched off before opening.
constexpr int kSpecOptionA = 13;
constexpr int kSpecOptionB = 15;
// Model document: print; older model document: type; assembly: add component.
constexpr int kPrintDirect = 241;
constexpr int kDocType = 92;
constexpr int kAddComponent = 58;

// Released when the program ends, as any static.
ObjectPtr &swApp()
{
    // Created on the first call, so no other static's construction order matters. The reference
    // returned lets callers assign or reset the kept object in place.
    static ObjectPtr app;
    return app;
}

ObjectPtr activeDocument(const ObjectPtr &app)
{
    return app->callSlot(kActiveDoc).toObject();
}

// Opens the file through an open-options object (DocumentSpecification); the new document.
ObjectPtr openThroughSpecification(const ObjectPtr &app, const QString &fileName)
{
    const ObjectPtr spec = app->callSlot(kGetOpenDocSpec, {fileName}).toObject();
    if (!spec)
        throw zk::automation::Error(QStringLiteral("SolidWorks: keine Dokumentbeschreibung für \"%1\"").arg(fileName));
    // The slot numbers below have a meaning only on this interface, so the object is asked for it
    // before the first slot call.
    spec->require(QString::fromLatin1(kSwDocSpecificationIid));
    spec->callSlot(kSpecOptionA, {0});
    spec->callSlot(kSpecOptionB, {0});
    return app->callSlot(kOpenDoc, {Variant(spec)}).toObject();
}

} // namespace

void GetSolidWorksApp(bool create, ObjectPtr &app)
{
    app.reset();
    // A running instance is looked for even when a reference is already kept, so the kept one is
    // replaced by what runs now.
    if (ObjectPtr running = zk::automation::activeObject(QString::fromLatin1(zk::automation::kSolidWorks))) {
        running->require(QString::fromLatin1(kSwApplicationIid));
        swApp() = running;
        app = running;
        return;
    }
    if (!create)
        return;
    ObjectPtr made = zk::automation::createObject(QString::fromLatin1(zk::automation::kSolidWorks));
    if (!made)
        return;
    made->require(QString::fromLatin1(kSwApplicationIid));
    swApp() = made;
    // Only an instance started here is made visible; one that was already running keeps the state
    // its user gave it. The reference is kept before this call, so if the call throws, the module
    // holds the new instance while `app` is still empty.
    made->callSlot(kVisible, {-1});
    app = made;
}

void ReleaseSolidWorksApp()
{
    swApp().reset();
}

ObjectPtr connectedSolidWorks()
{
    return swApp();
}

void SwOpenDocument(const QString &fileName, int documentType)
{
    Q_UNUSED(documentType)
    if (!QFileInfo::exists(fileName))
        return;
    ObjectPtr app;
    GetSolidWorksApp(false, app);
    if (app)
        (void)openThroughSpecification(app, fileName);
}

int SwActiveDocumentType()
{
    // No look-up happens here: without an earlier GetSolidWorksApp the answer is -1 even if
    // SolidWorks is running.
    const ObjectPtr app = swApp();
    if (!app)
        return -1;
    const ObjectPtr doc = activeDocument(app);
    if (!doc)
        return 0;
    doc->require(QString::fromLatin1(kSwOldModelDocIid));
    return int(doc->callSlot(kDocType).toInt());
}

int SwApplyPropertyFile(const QString &fileName, const QString &handOverPath)
{
    Q_UNUSED(fileName)
    QString error;
    // The file is read before SolidWorks is looked up, so an unreadable file throws without
    // starting the program or touching a document.
    const auto pairs = readHandOverPairs(handOverPath, &error);
    if (!pairs)
        throw zk::automation::Error(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2").arg(handOverPath, error));
    // The first value of a key wins; empty values stay.
    QList<QPair<QString, QString>> entries;
    for (const auto &pair : *pairs) {
        // Keys are compared without regard to case. From Name=A, NAME=B, Size=5 the list keeps
        // Name=A and Size=5, in file order, and the result is 2.
        const bool known = std::any_of(entries.cbegin(), entries.cend(), [&](const auto &e) {
            return e.first.compare(pair.first, Qt::CaseInsensitive) == 0;
        });
        if (!known)
            entries.append(pair);
    }
    ObjectPtr app;
    GetSolidWorksApp(true, app);
    if (!app)
        return 0;
    const ObjectPtr doc = activeDocument(app);
    if (!doc)
        throw zk::automation::Error(QStringLiteral("SolidWorks: kein aktives Dokument"));
    for (const auto &[key, value] : std::as_const(entries)) {
        // The old property goes first so that the add meets none of the same name. An error thrown
        // in this loop leaves the earlier entries already written and skips the rebuild.
        doc->callByName(QStringLiteral("DeleteCustomInfo"), {key});
        doc->callByName(QStringLiteral("AddCustomInfo"), {key, QStringLiteral("Text"), value});
    }
    doc->callByName(QStringLiteral("ForceRebuild"));
    return int(entries.size());
}

void SwInsertComponent(const QString &fileName, int documentType)
{
    Q_UNUSED(documentType)
    if (!QFileInfo::exists(fileName))
        return;
    ObjectPtr app;
    GetSolidWorksApp(false, app);
    if (!app)
        return;
    // The assembly is the document active before the file opens beside it.
    const ObjectPtr assembly = activeDocument(app);
    // Checked before the file is opened, because the opened file can become the active document
    // itself. A document that is no assembly is meant to stop here too, with nothing opened yet.
    if (!assembly)
        throw zk::automation::Error(QStringLiteral("SolidWorks: kein aktives Dokument"));
    assembly->require(QString::fromLatin1(kSwAssemblyDocIid));
    (void)openThroughSpecification(app, fileName);
    // SolidWorks adds a component from a file it has already loaded, so the order is open, add,
    // close. Closing earlier would take the model away before the assembly refers to it.
    assembly->callSlot(kAddComponent, {fileName, 0, 0, 0, 0, 0, 0});
    app->callSlot(kCloseDoc, {fileName});
}

void SwPrintActiveDocument(const QString &fileName)
{
    Q_UNUSED(fileName)
    const ObjectPtr app = swApp();
    // Works on the kept reference: without one nothing is printed and no error is raised, whereas
    // a connected SolidWorks without a document throws.
    if (!app)
        return;
    const ObjectPtr doc = activeDocument(app);
    if (!doc)
        throw zk::automation::Error(QStringLiteral("SolidWorks: kein aktives Dokument"));
    doc->require(QString::fromLatin1(kSwModelDocIid));
    doc->callSlot(kPrintDirect);
}

void SwCloseDocument(const QString &fileName)
{
    if (const ObjectPtr app = swApp())
        app->callSlot(kCloseDoc, {fileName});
}

} // namespace zk::cad
