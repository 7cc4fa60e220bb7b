/*
 * Reads a document's display name and the names of the documents it references through an
 * automation server, whose members are called by number. Each open() creates its own server
 * object, and any Error thrown on the way is caught there and becomes a text and an empty result.
 * A separate check asks beforehand whether the server is available.
 */
#include "cad/assemblyexport/ApprenticeReader.h"

#include "platform/automation/Automation.h"


namespace zk::cad::asmexport {

using zk::automation::Collection;
using zk::automation::Error;
using zk::automation::ObjectPtr;

namespace {

const QString kApprenticeIid = QStringLiteral("{C343ED82-A129-11D3-B799-0060B0F159EF}");

// Members of the Apprentice server and its documents.
constexpr qint32 ServerOpen = 0x03002502;
constexpr qint32 ServerClose = 0x03002504;
constexpr qint32 DocDisplayName = 0x03002384;
constexpr qint32 DocReferencedDocuments = 0x0300238A;
constexpr qint32 RefDisplayName = 0x03001707;
constexpr qint32 RefFullFileName = 0x03001708;

} // namespace

std::optional<AsmDocument> ApprenticeReader::open(const QString &file, QString *error)
{
    try {
        const ObjectPtr server = zk::automation::createObject(QString::fromLatin1(zk::automation::kApprentice));
        if (!server)
            throw Error(zk::automation::unavailableText(QString::fromLatin1(zk::automation::kApprentice)));
        // Comes before the first numbered call, because the numbers mean something only on the
        // right interface.
        server->require(kApprenticeIid);
        const ObjectPtr doc = server->call(ServerOpen, {file}).toObject();
        if (!doc)
            throw Error(QStringLiteral("Datei \"%1\" konnte nicht geöffnet werden.").arg(file));
        AsmDocument result;
        result.displayName = doc->get(DocDisplayName).toString();
        const Collection references = Collection::from(doc->get(DocReferencedDocuments));
        const int count = references.count();
        // The collection counts from 1: with three references the items asked for are 1, 2 and 3.
        for (int i = 1; i <= count; ++i) {
            const ObjectPtr ref = references.item(i);
            if (!ref)
                throw Error(QStringLiteral("Objektvariable nicht festgelegt."));
            result.references.append({ref->get(RefFullFileName).toString(), ref->get(RefDisplayName).toString()});
        }
        // The names are already held as strings in result, so nothing is read from the document
        // after this.
        server->call(ServerClose);
        return result;
    } catch (const Error &e) {
        // The text is optional for the caller; a partly filled result is dropped in either case.
        if (error)
            *error = e.text();
        return std::nullopt;
    }
}

bool checkApprentice(QWidget *parent)
{
    return zk::automation::checkAvailable(parent, QString::fromLatin1(zk::automation::kApprentice));
}

} // namespace zk::cad::asmexport
