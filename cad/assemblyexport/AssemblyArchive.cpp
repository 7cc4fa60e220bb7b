/*
 * Turns the listed rows into one ZIP. planArchive settles which file goes under which entry name,
 * exportPage links each row to that name, and writeAssemblyArchive packs the page and then the
 * planned files. Rows and plan belong together by position: entryOfRow.at(i) speaks of rows.at(i),
 * so a plan must be used with the very rows it was made from, in the same order.
 */
#include "cad/assemblyexport/AssemblyArchive.h"

#include "platform/fs/Folders.h"
#include "platform/fs/PathMap.h"
#include "platform/zip/ZipWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

namespace zk::cad::asmexport {

namespace {

QString folded(const QString &entry) { return entry.toCaseFolded(); }

// A free entry name for the file: its own name, else under its folder's name,
// else under that name with a number. Names are compared without regard to
// case, as the archive is unpacked on Windows too.
QString freeEntry(const QFileInfo &file, const QSet<QString> &taken)
{
    // For example, if "4711.ipt" is taken, the next one from a folder "Norm" becomes
    // "Norm/4711.ipt", and one from another folder "Norm" becomes "Norm (2)/4711.ipt". The loop
    // ends because `taken` is finite. The caller has to add the returned name to `taken`.
    const QString name = file.fileName();
    if (!taken.contains(folded(name)))
        return name;
    QString folder = file.dir().dirName();
    // A file directly in a root folder gives an empty folder name and a bare file name gives ".",
    // neither of which is usable as a folder in the archive.
    if (folder.isEmpty() || folder == QLatin1String("."))
        folder = QStringLiteral("Datei");
    for (int n = 1;; ++n) {
        const QString dir = n == 1 ? folder : QStringLiteral("%1 (%2)").arg(folder).arg(n);
        const QString entry = dir + QLatin1Char('/') + name;
        if (!taken.contains(folded(entry)))
            return entry;
    }
}

} // namespace

ArchivePlan planArchive(const QList<AsmRow> &rows)
{
    ArchivePlan plan;
    // The page's own name is reserved first, so a listed file called "export.html" moves under its
    // folder's name instead of colliding with the page.
    QSet<QString> taken{folded(kExportPage)};
    QHash<QString, QString> entryOfSource;
    for (const AsmRow &row : rows) {
        const QString local = zk::fs::localPath(row.filename);
        const QFileInfo info(local);
        // A row without a file still adds an empty entry, because skipping it would shift the
        // entries of the rows after it.
        if (row.filename.isEmpty() || !info.isFile()) {
            plan.entryOfRow << QString();
            continue;
        }
        // The absolute path is the key, so a part used in ten places is packed once and its ten
        // rows link to the same entry.
        const QString source = info.absoluteFilePath();
        QString entry = entryOfSource.value(source);
        if (entry.isEmpty()) {
            entry = freeEntry(info, taken);
            taken.insert(folded(entry));
            entryOfSource.insert(source, entry);
            plan.files.append({source, entry});
        }
        plan.entryOfRow << entry;
    }
    return plan;
}

QByteArray exportPage(const QList<AsmRow> &rows, const ArchivePlan &plan, const QString &title)
{
    QString html;
    html += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                           "<style>table{border-collapse:collapse}td,th{border:1px solid #999;padding:2px 6px;"
                           "text-align:left}.missing{color:#b00}</style>\n</head>\n<body>\n<h1>%1</h1>\n"
                           "<table>\n<tr><th>*</th><th>Bezeichnung</th><th>Datei</th></tr>\n")
                .arg(title.toHtmlEscaped());
    for (int i = 0; i < rows.size(); ++i) {
        const AsmRow &row = rows.at(i);
        const QString entry = plan.entryOfRow.value(i);
        // Percent-encoding keeps "/" so that the folder part of the link still works: "Norm
        // (2)/4711.ipt" becomes "Norm%20%282%29/4711.ipt". Both texts go into one arg() call,
        // since a second call would take the "%20" put in by the first for a place marker.
        const QString file = entry.isEmpty()
                                 ? QStringLiteral("<span class=\"missing\">Datei nicht gefunden!</span> %1")
                                       .arg(row.filename.toHtmlEscaped())
                                 : QStringLiteral("<a href=\"%1\">%2</a>")
                                       .arg(QString::fromUtf8(QUrl::toPercentEncoding(entry, "/")), entry.toHtmlEscaped());
        // The name and the file cell are filled in last and together for the same reason: they may
        // contain "%" and digits. The indent grows with the depth, 0.5em at depth 0 and 3.5em at
        // depth 2.
        html += QStringLiteral("<tr><td>%1</td><td style=\"padding-left:%2em\">%3</td><td>%4</td></tr>\n")
                    .arg(row.autoId)
                    .arg(0.5 + 1.5 * row.depth)
                    .arg(row.displayName.toHtmlEscaped(), file);
    }
    html += QStringLiteral("</table>\n</body>\n</html>\n");
    return html.toUtf8();
}

bool writeAssemblyArchive(const QString &archive, const QList<AsmRow> &rows, const ArchivePlan &plan,
                          const QString &title, const std::function<void(int done)> &progress, QString *error)
{
    auto failed = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    QString tempError;
    const QString privateFolder = zk::fs::privateTempFolder(&tempError);
    if (privateFolder.isEmpty())
        return failed(tempError);
    // A fresh folder of our own: nothing of an earlier run or another user is
    // packed, and removing it can never reach anything else.
    QTemporaryDir work(privateFolder + QStringLiteral("asmexport-XXXXXX"));
    if (!work.isValid())
        return failed(QStringLiteral("Der Ordner \"%1\" konnte nicht angelegt werden.").arg(privateFolder));
    // The page lives in the temporary folder, which is deleted when `work` goes out of scope, so
    // it must be packed before this function returns.
    const QString page = work.filePath(kExportPage);
    {
        QSaveFile out(page);
        if (!out.open(QIODevice::WriteOnly) || out.write(exportPage(rows, plan, title)) < 0 || !out.commit())
            return failed(QStringLiteral("Datei \"%1\" konnte nicht erstellt werden!").arg(page));
    }
    // Written beside the target and renamed when complete, so a failure leaves
    // the old archive as it was.
    const QString partial = archive + QStringLiteral(".part");
    {
        // Leaving this block destroys the writer before the rename below; Windows commonly refuses
        // to rename a file that is still open.
        zk::zip::ZipWriter zip(partial);
        bool ok = zip.isOpen() && zip.addFile(kExportPage, page);
        for (int i = 0; ok && i < plan.files.size(); ++i) {
            // The first file that cannot be added ends the loop and skips finish(), so an archive
            // lacking a planned file never reaches the target name.
            ok = zip.addFile(plan.files.at(i).second, plan.files.at(i).first);
            if (ok && progress)
                progress(i + 1);
        }
        ok = ok && zip.finish();
        if (!ok) {
            const QString reason = zip.errorString();
            QFile::remove(partial);
            return failed(QStringLiteral("Datei \"%1\" konnte nicht erstellt werden!\n%2").arg(archive, reason));
        }
    }
    // QFile::rename does not overwrite an existing file, so the old archive has to go first. This
    // point is reached only with a finished partial file.
    if (QFileInfo::exists(archive) && !QFile::remove(archive)) {
        QFile::remove(partial);
        return failed(QStringLiteral("Datei \"%1\" konnte nicht überschrieben werden!").arg(archive));
    }
    if (!QFile::rename(partial, archive)) {
        QFile::remove(partial);
        return failed(QStringLiteral("Datei \"%1\" konnte nicht erstellt werden!").arg(archive));
    }
    return true;
}

} // namespace zk::cad::asmexport
