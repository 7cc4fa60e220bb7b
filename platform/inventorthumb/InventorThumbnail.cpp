#include "platform/inventorthumb/InventorThumbnail.h"

#include "platform/automation/Automation.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace zk::inventorthumb {

namespace {

// The part file beside `fileName`: ".IPT" as written by the CAD link, ".ipt"
// as Inventor saves it on case-sensitive shares.
QString partFile(const QString &fileName)
{
    for (const char *ext : {".IPT", ".ipt", ".Ipt"}) {
        const QString path = fileName + QLatin1String(ext);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

} // namespace

Thumbnail partThumbnail(const QString &fileName)
{
    Thumbnail result;
    if (fileName.isEmpty())
        return result;
    const QString part = partFile(fileName);
    if (part.isEmpty())
        return result;
    result.asked = true;
    using namespace zk::automation;
    try {
        const ObjectPtr component = createObject(QString::fromLatin1(kClassId));
        if (!component) {
            result.error = QStringLiteral("Die Inventor-Vorschau ist auf diesem Rechner nicht verfügbar.");
            return result;
        }
        component->require(QString::fromLatin1(kInterface));
        // The interface's first own method follows IUnknown's three and
        // IDispatch's four slots.
        const ObjectPtr picture = component->callSlot(7, {QDir::toNativeSeparators(part)}).toObject();
        if (!picture) {
            result.error = QStringLiteral("Keine Vorschau für ") + part;
            return result;
        }
        // The picture crosses the process boundary only as a file.
        QTemporaryDir dir;
        const QString bitmap = dir.filePath(QStringLiteral("vorschau.bmp"));
        picture->callByName(QStringLiteral("SaveAsFile"), {bitmap});
        if (!result.image.load(bitmap))
            result.error = QStringLiteral("Vorschau von ") + part + QStringLiteral(" ist kein Bild.");
    } catch (const Error &e) {
        result.image = QImage();
        result.error = e.text();
    }
    return result;
}

} // namespace zk::inventorthumb
