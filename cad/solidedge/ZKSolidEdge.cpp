/*
 * Drives Solid Edge through automation, by numeric member ids and by name: it opens and converts
 * files, inserts parts, replaces custom properties and prints drafts. The application reference is
 * one shared static that GetSolidEdgeApp refreshes and ReleaseSolidEdgeApp drops. Of the functions
 * that work on documents, only the two that open a file may start the program; the others return
 * without acting when no reference is to be had. An expected object that is missing throws Error,
 * so callers must be ready to catch it.
 */
#include "cad/solidedge/ZKSolidEdge.h"

#include "cad/handover/HandOver.h"
#include "platform/ui/Dialogs.h"

#include <QFileInfo>

namespace zk::cad {

using zk::automation::Error;
using zk::automation::ObjectPtr;
using zk::automation::Variant;

namespace {

// Application.
constexpr qint32 kActiveDocument = 2;
constexpr qint32 kDocuments = 21;
constexpr qint32 kActiveDocumentType = 76;
constexpr qint32 kVisibleOnCreate = 18;
constexpr qint32 kAfterOpen = 59;
constexpr qint32 kStartCommand = 79;
constexpr int kCommandAfterProperties = 57083;
// Document.
constexpr qint32 kSaveAs = 35;
constexpr qint32 kProperties = 52;
constexpr qint32 kPrintOut = 24;
constexpr qint32 kClose = 6;
// Property sets, a set, a property.
constexpr qint32 kItem = 0;
constexpr qint32 kCount = 1;
// Same number as kClose: an id has a meaning only on the kind of object it is called on.
constexpr qint32 kDelete = 6;
constexpr qint32 kAdd = 8;
constexpr qint32 kSave = 5;
// Assembly document and its occurrences.
constexpr qint32 kOccurrences = 16390;
constexpr qint32 kAddOccurrence = 4;
// Custom properties from this index on are replaced.
constexpr int kFirstReplaced = 10;

ObjectPtr &seApp()
{
    static ObjectPtr app;
    return app;
}

const QString &progId()
{
    static const QString id = QString::fromLatin1(zk::automation::kSolidEdge);
    return id;
}

ObjectPtr needed(const Variant &value, const char *what)
{
    ObjectPtr object = value.toObject();
    if (!object)
        throw Error(QStringLiteral("Solid Edge: %1 fehlt").arg(QString::fromLatin1(what)));
    return object;
}

// The running Solid Edge, started when asked and needed; nullptr when there is none.
ObjectPtr reachable(bool create)
{
    ObjectPtr app;
    GetSolidEdgeApp(create, app);
    return app;
}

} // namespace

// A running instance replaces the held reference, and a failed lookup counts as none running. Only
// then, and only with create set, is a new one started; kVisibleOnCreate is written on that new
// instance alone, so one the user already runs keeps its state. With none running and create
// false, app receives the reference already held, or null.
void GetSolidEdgeApp(bool create, ObjectPtr &app)
{
    ObjectPtr running;
    try {
        running = zk::automation::activeObject(progId());
    } catch (const Error &) {
        running.reset();
    }
    if (running) {
        seApp() = running;
    } else if (create) {
        if (ObjectPtr made = zk::automation::createObject(progId())) {
            seApp() = made;
            made->put(kVisibleOnCreate, false);
        }
    }
    app = seApp();
}

void ReleaseSolidEdgeApp()
{
    seApp().reset();
}

void SeOpenDocument(const QString &fileName)
{
    if (!QFileInfo::exists(fileName))
        return;
    const ObjectPtr app = reachable(true);
    if (!app)
        return;
    needed(app->get(kDocuments), "Dokumentliste")->callByName(QStringLiteral("Open"), {fileName});
    app->put(kAfterOpen, true);
}

void SeOpenWithTemplate(const QString &sourceFile, const QString &targetFile, const QString &templateFile,
                        const QString &targetExtension)
{
    if (!QFileInfo::exists(sourceFile))
        return;
    const ObjectPtr app = reachable(true);
    if (!app)
        return;
    needed(app->get(kDocuments), "Dokumentliste")
        ->callByName(QStringLiteral("OpenWithTemplate"), {sourceFile, templateFile, Variant::omitted()});
    const Variant omitted = Variant::omitted();
    // The document just opened from the template is reached as the active one, so nothing that
    // changes the active document may come between the two calls.
    needed(app->get(kActiveDocument), "aktives Dokument")
        ->call(kSaveAs, {targetFile, false, targetExtension, false, false, omitted, omitted, omitted, omitted});
    app->put(kAfterOpen, true);
}

int SeActiveDocumentType()
{
    // Reads the held reference without looking for a running program, so the result is -1 until
    // another call has found or started one.
    const ObjectPtr app = seApp();
    if (!app)
        return -1;
    try {
        return int(app->get(kActiveDocumentType).toInt());
    } catch (const Error &) {
        return -1;
    }
}

void SeInsertPart(QWidget *parent, const QString &fileName)
{
    const ObjectPtr app = reachable(false);
    if (!app)
        return;
    // reachable() above has refreshed the reference this check reads. A type query that fails
    // gives -1 and so ends in the same message as a document of the wrong type.
    if (SeActiveDocumentType() != kSeAssemblyType) {
        zk::ui::information(parent, QStringLiteral("Keine Aktive Baugruppe geladen!"));
        return;
    }
    const ObjectPtr assembly = needed(app->get(kActiveDocument), "aktives Dokument");
    assembly->require(QString::fromLatin1(kSeAssemblyDocIid));
    needed(assembly->get(kOccurrences), "Teileliste")->call(kAddOccurrence, {fileName, Variant::omitted()});
}

// The file is read before Solid Edge is looked up, so an unreadable file throws even when the
// program is not running. The result is the number of entries added; it is 0 when no program is
// found, but also when no entry has a value.
int SeApplyPropertyFile(const QString &handOverPath)
{
    QString error;
    const auto pairs = readHandOverPairs(handOverPath, &error);
    if (!pairs)
        throw Error(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2").arg(handOverPath, error));
    // Entries with a value; the first of a key wins.
    QList<QPair<QString, QString>> entries;
    for (const auto &pair : *pairs) {
        // Skipped before the duplicate test, so an empty entry does not claim its key: Titel
        // without a value, then TITEL = A, then titel = B leaves just TITEL = A.
        if (pair.second.isEmpty())
            continue;
        const bool known = std::any_of(entries.cbegin(), entries.cend(), [&](const auto &e) {
            return e.first.compare(pair.first, Qt::CaseInsensitive) == 0;
        });
        if (!known)
            entries.append(pair);
    }
    const ObjectPtr app = reachable(false);
    if (!app)
        return 0;
    const ObjectPtr document = needed(app->get(kActiveDocument), "aktives Dokument");
    const ObjectPtr sets = needed(document->get(kProperties), "Eigenschaften");
    const ObjectPtr custom = needed(sets->call(kItem, {QStringLiteral("Custom")}), "Eigenschaften \"Custom\"");
    // The set's properties from index 10 on give way to the record's; a
    // property that refuses ends the deletion.
    try {
        // Runs from the end so that a deletion does not shift the indexes still to come. With 13
        // properties, 12, 11 and 10 go and 0 to 9 stay; with 10 or fewer the loop does not run.
        for (int n = int(custom->get(kCount).toInt()) - 1; n >= kFirstReplaced; --n)
            needed(custom->call(kItem, {n}), "Eigenschaft")->call(kDelete);
    } catch (const Error &) {
    }
    for (const auto &[key, value] : std::as_const(entries))
        custom->call(kAdd, {key, value});
    custom->call(kSave);
    app->call(kStartCommand, {kCommandAfterProperties});
    return int(entries.size());
}

void SePrintDraft(const QString &fileName, const SePrinter &printer)
{
    ObjectPtr app = seApp();
    if (!app)
        app = reachable(false);
    if (!app)
        return;
    // What gets printed is the active document; fileName is used only in the close call, so the
    // draft must already be active.
    const ObjectPtr draft = needed(app->get(kActiveDocument), "aktives Dokument");
    const Variant omitted = Variant::omitted();
    draft->call(kPrintOut, {printer.name, printer.copies, printer.landscape ? 2 : 1, omitted, omitted, omitted, omitted,
                            omitted, omitted, omitted, omitted});
    draft->call(kClose, {true, fileName, false});
}

} // namespace zk::cad
