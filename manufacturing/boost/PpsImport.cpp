/*
 * Builds PPSImport XML documents as lists of text lines and puts them as files into an import
 * folder. A begin function adds the declaration, the root and a list element, append functions add
 * entries, and the matching end function closes both levels, so the calls must come in that order.
 * The document functions do this for a whole list. writeImportFile turns the lines into bytes,
 * writes them to a temporary file and moves it to the first free numbered name.
 */
#include "manufacturing/boost/PpsImport.h"

#include "platform/text/Encoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace zk::boost {

// Reads the input character by character and never looks at its own output, so the ampersand of an
// entity just inserted is not escaped again.
QString xmlEscaped(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        case u'\'': out += QLatin1String("&apos;"); break;
        default: out += c;
        }
    }
    return out;
}

namespace {

// The encoding named here must match the one documentBytes uses, or a reader would decode umlauts
// wrongly.
const QString kDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"Windows-1252\" ?>");
const QString kRoot = QStringLiteral("<PPSImport Version=\"1.1\">");
const QString kRootEnd = QStringLiteral("</PPSImport>");

// Only the value is escaped; indent and name go in as they are, so callers pass fixed text. An
// empty value still gives an opening and a closing tag.
QString element(const char *indent, const char *name, const QString &value)
{
    const QString n = QLatin1String(name);
    return QLatin1String(indent) + u'<' + n + u'>' + xmlEscaped(value) + QLatin1String("</") + n + u'>';
}

void begin(QStringList &doc, const char *list)
{
    doc << kDeclaration << kRoot << QLatin1String("  <") + QLatin1String(list) + u'>';
}

// The list name must be the one given to begin, or the document is not well-formed.
void end(QStringList &doc, const char *list)
{
    doc << QLatin1String("  </") + QLatin1String(list) + u'>' << kRootEnd;
}

} // namespace

void BoostPartsBegin(QStringList &doc)
{
    begin(doc, "Parts");
}

void BoostPartsEnd(QStringList &doc)
{
    end(doc, "Parts");
}

void BoostOrdersBegin(QStringList &doc)
{
    begin(doc, "ProductionOrders");
}

void BoostOrdersEnd(QStringList &doc)
{
    end(doc, "ProductionOrders");
}

void BoostJobsBegin(QStringList &doc)
{
    begin(doc, "Jobs");
}

void BoostJobsEnd(QStringList &doc)
{
    end(doc, "Jobs");
}

// Adds 14 lines per part, or 15 with the bend-tool list. The part number stands in an attribute,
// where an unescaped double quote would end the value early.
void appendPart(QStringList &doc, const BoostPart &p, const QString &bendToolList)
{
    const char *in = "      ";
    doc << QLatin1String("   <Part PartNo=\"") + xmlEscaped(p.partNo) + QLatin1String("\">");
    // replace changes the string it is called on, so it works on a copy of the thickness; 1,5 is
    // written as 1.5.
    doc << element(in, "PartNoExt", p.partNoExt) << element(in, "Description", p.description)
        << element(in, "DrawingNo", p.drawingNo) << element(in, "CustomerName", p.customerName)
        << element(in, "CustomerNo", p.customerNo) << element(in, "Version", p.version) << element(in, "Note", p.note)
        << element(in, "Material", p.material)
        << element(in, "MaterialThickness", QString(p.thickness).replace(u',', u'.'))
        << element(in, "UnitOfMaterialThickness", QStringLiteral("mm"))
        << element(in, "IsAutoRemoveable", p.autoRemoveable ? QStringLiteral("1") : QStringLiteral("0"));
    if (!bendToolList.isEmpty() && p.bendPart)
        doc << element(in, "FavoriteBendToolList", bendToolList);
    doc << element(in, "CADFilename", p.cadFilename) << QStringLiteral("   </Part>");
}

void appendOrder(QStringList &doc, const BoostOrder &o)
{
    const char *in = "     ";
    doc << QLatin1String("    <ProductionOrder OrderNo=\"") + xmlEscaped(o.orderNo) + QLatin1String("\">");
    doc << element(in, "CustomerOrderNo", o.customerOrderNo) << element(in, "Category", o.category)
        << element(in, "CustomerName", o.customerName) << element(in, "CustomerNo", o.customerName)
        << element(in, "PartNo", o.partNo) << element(in, "PartNoExt", o.partNoExt) << element(in, "Material", o.material)
        << element(in, "DueDate", o.dueDate) << element(in, "DesiredQuantity", o.desiredQuantity)
        << element(in, "Status", QStringLiteral("30"))
        << element(in, "RotationPermissionF", o.rotationPermission ? QStringLiteral("1") : QStringLiteral("0"))
        // Boost reads 3, not 0, as "no rolling direction".
        << element(in, "RollingDirection", o.rollingDirection ? QStringLiteral("1") : QStringLiteral("3"))
        << QStringLiteral("    </ProductionOrder>");
}

void appendJob(QStringList &doc, const QString &jobName, const QStringList &orderNumbers)
{
    doc << QStringLiteral("     <Job>") << element("      ", "JobName", jobName)
        << QStringLiteral("      <ProductionOrdersInJob>");
    for (const QString &no : orderNumbers)
        doc << QLatin1String("      <ProductionOrderInJob OrderNo=\"") + xmlEscaped(no)
                   + QLatin1String("\"></ProductionOrderInJob>");
    doc << QStringLiteral("      </ProductionOrdersInJob>") << QStringLiteral("     </Job>");
}

QStringList partsDocument(const QList<BoostPart> &parts, const QString &bendToolList)
{
    QStringList doc;
    BoostPartsBegin(doc);
    for (const BoostPart &p : parts)
        appendPart(doc, p, bendToolList);
    BoostPartsEnd(doc);
    return doc;
}

QStringList ordersDocument(const QList<BoostOrder> &orders)
{
    QStringList doc;
    BoostOrdersBegin(doc);
    for (const BoostOrder &o : orders)
        appendOrder(doc, o);
    BoostOrdersEnd(doc);
    return doc;
}

// One job with two orders gives 12 lines: three open the frame, three open the job, one stands for
// each order, two close the job and two the frame.
QStringList jobsDocument(const QString &jobName, const QStringList &orderNumbers)
{
    QStringList doc;
    BoostJobsBegin(doc);
    appendJob(doc, jobName, orderNumbers);
    BoostJobsEnd(doc);
    return doc;
}

QByteArray documentBytes(const QStringList &lines)
{
    QByteArray out;
    for (const QString &line : lines)
        out += zk::text::encodeWindows1252(line) + "\r\n";
    return out;
}

namespace {

enum class Placed { Done, Taken, Failed };

// Moves `from` to `to` only when `to` does not exist: the kernel's
// no-replace rename, or where the file system has none a hard link (which
// fails on an existing name) and the removal of the temporary name.
Placed placeNoReplace(const QString &from, const QString &to, QString *why)
{
    const QByteArray f = QFile::encodeName(from);
    const QByteArray t = QFile::encodeName(to);
    // Check and move are one kernel step, so a file another process creates at the same moment is
    // not overwritten, as could happen with an exists test followed by a rename.
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return Placed::Done;
    if (errno == EEXIST)
        return Placed::Taken;
    // These codes are taken to mean that the no-replace rename is not available, and only they
    // lead on to the hard link. Other errors, such as a missing write permission, are reported at
    // once.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return Placed::Failed;
    }
    if (::link(f.constData(), t.constData()) != 0) {
        if (errno == EEXIST)
            return Placed::Taken;
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return Placed::Failed;
    }
    ::unlink(f.constData());
    return Placed::Done;
}

} // namespace

QString writeImportFile(const QString &folder, const QString &nameSetting, const QStringList &lines,
                        const QTime &now, QString *error)
{
    // error may be null; the empty text returned is then the only sign of failure.
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return QString();
    };
    // Drops a folder and the last suffix: Teile.neu.xml gives Teile.neu. A setting of just .xml
    // leaves nothing and is rejected below.
    const QString base = QFileInfo(nameSetting).completeBaseName();
    // An empty path must be caught before the QDir is made, because QDir takes it as the current
    // directory.
    if (folder.isEmpty())
        return fail(QStringLiteral("Für die Datei %1 ist kein Importordner eingestellt.").arg(nameSetting));
    if (base.isEmpty())
        return fail(QStringLiteral("Für den Importordner %1 ist kein Dateiname eingestellt.")
                        .arg(QDir::toNativeSeparators(folder)));
    const QDir dir(folder);
    if (!dir.exists())
        return fail(QStringLiteral("Der Importordner %1 existiert nicht.").arg(QDir::toNativeSeparators(folder)));

    // Boost takes only names ending in ".xml"; the temporary one does not.
    QTemporaryFile temp(dir.filePath(QLatin1Char('.') + base + QStringLiteral("-XXXXXX.part")));
    // The temporary file lies in the import folder itself, because neither a rename nor a hard
    // link can cross file systems. Until placement succeeds, the destructor of temp removes it on
    // every return.
    if (!temp.open())
        return fail(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                        .arg(QDir::toNativeSeparators(temp.fileTemplate()), temp.errorString()));
    const QByteArray bytes = documentBytes(lines);
    // A short write counts as failure, flush hands Qt's buffer to the system, and fsync waits for
    // the disk. All this comes before the move, so the final name does not appear ahead of its
    // content.
    if (temp.write(bytes) != bytes.size() || !temp.flush() || ::fsync(temp.handle()) != 0)
        return fail(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                        .arg(QDir::toNativeSeparators(temp.fileName()), temp.errorString()));
    // Boost reads the folder as another user; the temporary file was made for us alone.
    temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    temp.close();

    // msec of an invalid time is -1, which would put a negative number into the name, so counting
    // starts at 0 then.
    const int start = now.isValid() ? now.msec() : 0;
    // Tries each of the 1000 numbers at most once: from 998 the names end in 998, 999, 000, 001
    // and so on up to 997.
    for (int i = 0; i < 1000; ++i) {
        // arg works on the suffix alone, before the base is put in front, so a percent sign in the
        // base stays as it is. Number 7 becomes 007.xml.
        const QString name = base + QStringLiteral("%1.xml").arg((start + i) % 1000, 3, 10, QLatin1Char('0'));
        const QString target = dir.filePath(name);
        QString why;
        switch (placeNoReplace(temp.fileName(), target, &why)) {
        case Placed::Done:
            temp.setAutoRemove(false);
            return target;
        case Placed::Taken:
            continue;
        case Placed::Failed:
            return fail(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                            .arg(QDir::toNativeSeparators(target), why));
        }
    }
    return fail(QStringLiteral("Im Importordner %1 ist kein Name %2000.xml bis %2999.xml mehr frei.")
                    .arg(QDir::toNativeSeparators(folder), base));
}

} // namespace zk::boost
