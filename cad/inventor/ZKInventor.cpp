/*
 * Finds or starts Inventor and offers small queries and steps on its active document. The routines
 * fetch the application anew through GetInventorApp() and keep no reference, so Inventor may be
 * closed between two calls. A missing Inventor gives a plain return value, while
 * InvGetActiveInfo() and InvOpenDocument() throw when Inventor is there but an object they need is
 * not.
 */
#include "cad/inventor/ZKInventor.h"

#include "cad/inventor/InventorMembers.h"
#include "cad/inventor/InventorOutput.h"
#include "platform/shell/ShellExecute.h"
#include "platform/shell/WindowFinder.h"

#include <QFileInfo>

namespace zk::cad {

using zk::automation::ObjectPtr;
using zk::automation::Variant;

const QString InventorNotLoadedText = QStringLiteral("Inventor ist nicht geladen!");

ObjectPtr GetInventorApp(bool create)
{
    const QString progId = QString::fromLatin1(zk::automation::kInventor);
    // A registered object without the application interface is passed over as if Inventor were not
    // running.
    if (ObjectPtr app = zk::automation::activeObject(progId)) {
        if (app->supports(QString::fromLatin1(inv::kIidApplication)))
            return app;
    }
    if (!create)
        return nullptr;
    ObjectPtr app = zk::automation::createObject(progId);
    if (!app)
        return nullptr;
    app->require(QString::fromLatin1(inv::kIidApplication));
    // Inventor started through automation shows no window until it is told to.
    app->put(inv::AppVisible, true);
    return app;
}

bool IsInventorRunning()
{
    return GetInventorApp(false) != nullptr;
}

int InvActiveDocumentType()
{
    const ObjectPtr app = GetInventorApp(false);
    if (!app)
        return inv::kNoDocument;
    // An application without documents may report any type: the active
    // document decides.
    if (!app->get(inv::AppActiveDocument).toObject())
        return inv::kNoDocument;
    return int(app->get(inv::AppActiveDocumentType).toInt());
}

QString InvGetActiveInfo(int selector)
{
    const ObjectPtr app = GetInventorApp(false);
    if (!app)
        return QStringLiteral("ERROR");
    // Selectors 0 and 1 need an active document and throw without one; 2 and 3 ask the application
    // alone.
    switch (selector) {
    case 0:
    case 1: {
        const ObjectPtr doc = app->get(inv::AppActiveDocument).toObject();
        if (!doc)
            throw zk::automation::Error(QStringLiteral("Kein aktives Dokument."));
        return doc->get(selector == 0 ? inv::DocFullFileName : inv::DocDisplayName).toString();
    }
    case 2:
        return app->get(inv::AppCaption).toString();
    case 3:
        return app->get(inv::AppFurtherString).toString();
    default:
        return {};
    }
}

namespace {

bool isNeutralFormat(const QString &fileName)
{
    static const QStringList neutral = {QStringLiteral("stp"), QStringLiteral("step"), QStringLiteral("stl"),
                                        QStringLiteral("igs"), QStringLiteral("iges"), QStringLiteral("sat")};
    // The suffix is lowered first, so Part.STEP counts as step.
    return neutral.contains(QFileInfo(fileName).suffix().toLower());
}

} // namespace

ObjectPtr InvOpenDocument(const QString &fileName, bool create, bool throughShell)
{
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return nullptr;
    // The shell hands back no automation object, so the answer is nullptr even when the file was
    // opened.
    if (throughShell) {
        ShellExecuteWait(nullptr, QStringLiteral("open"), fileName, QString(), QString(), 5, false, 0);
        return nullptr;
    }
    const ObjectPtr app = GetInventorApp(create);
    if (!app)
        return nullptr;
    app->put(inv::AppVisible, true);
    const ObjectPtr docs = app->get(inv::AppDocuments).toObject();
    if (!docs)
        throw zk::automation::Error(QStringLiteral("Objektvariable nicht festgelegt."));
    const ObjectPtr doc = docs->call(inv::DocumentsOpen, {fileName, true}).toObject();
    if (doc && isNeutralFormat(fileName)) {
        const QFileInfo info(fileName);
        // Only the last suffix is dropped: a.b.stp becomes a.b in the same folder.
        const QString base = info.path() + QLatin1Char('/') + info.completeBaseName();
        doc->put(inv::DocFullFileName, base);
    }
    return doc;
}

void InvSetDisplayName(const QString &text)
{
    if (text.isEmpty())
        return;
    const ObjectPtr doc = activeDocumentIfAny();
    if (!doc)
        return;
    // Another kind of document keeps its name, without a message.
    if (!doc->supports(QString::fromLatin1(inv::kIidPartDocument))
        && !doc->supports(QString::fromLatin1(inv::kIidAssemblyDocument)))
        return;
    doc->put(inv::DocDisplayName, text);
}

void ChangetoInvSldWindow(int CadTyp)
{
    if (CadTyp != 1)
        return;
    // Selector 2 needs no open document. Its ERROR answer stands for a missing Inventor and is no
    // caption to search for.
    const QString caption = InvGetActiveInfo(2);
    if (caption != QLatin1String("ERROR") && !caption.isEmpty())
        zk::shell::bringWindowToFront(caption);
}

} // namespace zk::cad
