/*
 * Builds the path of a record's reference file and reads and writes that file as a plain list of
 * lines.
 */
#include "records/references/ReferenceFile.h"

#include "platform/fs/SafeName.h"
#include "platform/text/Encoding.h"

#include <QFile>
#include <QSaveFile>

namespace zk::references {

QString referenceFilePath(const QString &recordFolder, const QString &indexFile)
{
    if (recordFolder.isEmpty() || indexFile.isEmpty())
        return {};
    return zk::fs::safeChildPath(recordFolder, indexFile + QStringLiteral(".link"));
}

QStringList readReferenceFile(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    const QString text = zk::text::decodeDetected(file.readAll());
    QStringList out;
    for (QString line : text.split(u'\n')) {
        // Splitting at LF leaves the CR of a CR LF on the line, where it would become part of the
        // path.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!line.trimmed().isEmpty())
            out << line;
    }
    return out;
}

bool writeReferenceFile(const QString &path, const QStringList &paths, QString *error)
{
    QString text;
    for (const QString &p : paths)
        text += p + QStringLiteral("\r\n");
    // The choice is made for the text as a whole, so one file never mixes two encodings.
    const QByteArray bytes = zk::text::fitsWindows1252(text) ? zk::text::encodeWindows1252(text)
                                                             : QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    QSaveFile file(path);
    // QSaveFile writes to a temporary file that commit() puts in place of the old one; a short
    // write must not get that far.
    if (!path.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (error)
        *error = QStringLiteral("Die Referenzdatei \"%1\" konnte nicht geschrieben werden: %2").arg(path, file.errorString());
    return false;
}

} // namespace zk::references
