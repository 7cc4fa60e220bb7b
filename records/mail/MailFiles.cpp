/*
 * Collects the files that share a record's file stem and turns the ticked ones into a folder of
 * copies ready to attach. recordFiles builds the MailFile list with send and zip still false,
 * naming each attachment through attachmentName. prepareSend takes that list once the flags are
 * set: it clears old send folders, makes a new one, writes the archive first and the loose copies
 * second. What goes wrong comes back as text in SendFolder::error, and a folder already made is
 * deleted again.
 */
#include "records/mail/MailFiles.h"

#include <platform/fs/FileMask.h>
#include <platform/fs/SafeName.h>
#include <platform/zip/ZipWriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

namespace zk::mail {

namespace {

// Shared by creating and clearing, so that the clean-up touches only folders that begin with this
// prefix.
const QString SendPrefix = QStringLiteral("mail-");

void addMatches(QList<MailFile> &out, const QString &folder, const QString &mask, const QString &article,
                bool skipSolidWorks)
{
    for (const QString &name : zk::fs::entriesMatching(folder, mask)) {
        const QFileInfo info(QDir(folder).filePath(name));
        // Dot files and folders can fit the pattern too, but neither is offered as an attachment.
        if (name.startsWith(QLatin1Char('.')) || !info.isFile())
            continue;
        const QString lower = name.toLower();
        if (skipSolidWorks && (lower.endsWith(QLatin1String(".sldprtdt")) || lower.endsWith(QLatin1String(".slddrwdt"))))
            continue;
        MailFile f;
        f.name = lower;
        f.article = article;
        f.size = info.size();
        f.source = info.absoluteFilePath();
        // Built from the name as it stands on disk, not from the lower-cased one: "Part.PDF" is
        // listed as "part.pdf" but sent as "Part.pdf".
        f.attachment = attachmentName(name, article);
        out.append(f);
    }
}

// A name not yet taken: "name (2).ext", "name (3).ext", ...
QString distinct(const QString &name, QSet<QString> &taken)
{
    // Names are compared in lower case, because "Plan.pdf" and "plan.pdf" would be one file on a
    // file system that ignores case.
    QString candidate = name;
    const QFileInfo info(name);
    // Splits at the last dot, so a second "a.b.pdf" becomes "a.b (2).pdf".
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 2; taken.contains(candidate.toLower()); ++n)
        candidate = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
    taken.insert(candidate.toLower());
    return candidate;
}

void removeOldSendFolders(const QString &root, const QDateTime &now)
{
    const QDir dir(root);
    for (const QFileInfo &info : dir.entryInfoList({SendPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Links are left alone, and so is a folder changed less than 86400 seconds before `now`. A
        // time stamp in the future gives a negative age and also keeps the folder.
        if (info.isSymLink() || info.lastModified().secsTo(now) < 24 * 3600)
            continue;
        QDir(info.absoluteFilePath()).removeRecursively();
    }
}

} // namespace

QList<MailFile> recordFiles(const QString &stem, const QString &article)
{
    QList<MailFile> out;
    const QFileInfo info(stem);
    const QString folder = info.path();
    const QString base = info.fileName();
    // An empty name or one with wildcards would turn the patterns below into a search that catches
    // the files of other records.
    if (base.isEmpty() || zk::fs::hasWildcards(base))
        return out;
    // For the stem "A1" this takes "A1.pdf" and the next call "A1_2.pdf". The character after the
    // stem differs between the two patterns, so no file is listed twice.
    addMatches(out, folder, base + QStringLiteral(".*"), article, true);
    addMatches(out, folder, base + QStringLiteral("_*.*"), article, false);
    return out;
}

QString attachmentName(const QString &fileName, const QString &article)
{
    const QFileInfo info(fileName);
    const QString stem = info.completeBaseName();
    // With the article "Welle", "A1.PDF" becomes "Welle_(A1).pdf".
    const QString name = article.isEmpty() ? stem : article + QStringLiteral("_(") + stem + QLatin1Char(')');
    const QString ext = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix().toLower();
    return zk::fs::stripInvalidFileChars(name) + ext;
}

SendFolder prepareSend(const QList<MailFile> &files, const QString &archiveName, const QString &root,
                       const QDateTime &now)
{
    SendFolder out;
    if (root.isEmpty()) {
        out.error = QStringLiteral("Es gibt keinen privaten Ordner für temporäre Dateien.");
        return out;
    }
    removeOldSendFolders(root, now);
    // QTemporaryDir replaces the X's with random characters but creates only this last folder, so
    // `root` must exist already.
    QTemporaryDir fresh(QDir(root).filePath(SendPrefix + QStringLiteral("XXXXXX")));
    if (!fresh.isValid()) {
        out.error = QStringLiteral("Der Ordner für die Anhänge kann nicht angelegt werden: %1").arg(fresh.errorString());
        return out;
    }
    // The copies have to outlast this function, since the mail program reads them later.
    fresh.setAutoRemove(false);
    out.folder = fresh.path() + QLatin1Char('/');
    // Clears the lists along with the folder, so that the caller gets no paths to deleted files.
    const auto fail = [&](const QString &why) {
        QDir(out.folder).removeRecursively();
        out.attachments.clear();
        out.archive.clear();
        out.error = why;
        return out;
    };

    QString archive = zk::fs::stripInvalidFileChars(archiveName.trimmed());
    if (archive.isEmpty() || archive == QLatin1String(".") || archive == QLatin1String(".."))
        archive = QStringLiteral("Zalkor");
    if (!archive.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        archive += QStringLiteral(".zip");
    // The archive's name is reserved from the start, so a loose attachment called the same gets "
    // (2)". Names inside the archive are counted separately, as they cannot clash with those in
    // the folder.
    QSet<QString> taken{archive.toLower()};
    QSet<QString> inArchive;
    bool zipped = false;
    {
        // The block ends the writer's life before the archive is handed on or removed below.
        zk::zip::ZipWriter zip(out.folder + archive);
        if (!zip.isOpen())
            return fail(QStringLiteral("Das Archiv \"%1\" kann nicht angelegt werden: %2").arg(archive, zip.errorString()));
        // Files are copied under their entry names into a subfolder of their own first, which
        // keeps them apart from the loose attachments.
        const QString zipFolder = out.folder + QStringLiteral("zip/");
        for (const MailFile &f : files) {
            if (!f.send || !f.zip)
                continue;
            QDir().mkpath(zipFolder);
            const QString entry = distinct(f.attachment, inArchive);
            const QString copy = zipFolder + entry;
            if (!QFile::copy(f.source, copy))
                return fail(QStringLiteral("Die Datei \"%1\" kann nicht kopiert werden.").arg(f.source));
            if (!zip.addFile(entry, copy))
                return fail(QStringLiteral("Die Datei \"%1\" kann nicht ins Archiv: %2").arg(f.source, zip.errorString()));
            zipped = true;
        }
        if (!zip.finish())
            return fail(QStringLiteral("Das Archiv \"%1\" kann nicht geschrieben werden: %2").arg(archive, zip.errorString()));
        QDir(zipFolder).removeRecursively();
    }
    // The archive is opened before it is known whether a file goes into it; one without entries is
    // removed and not attached.
    if (zipped) {
        out.archive = out.folder + archive;
        out.attachments << out.archive;
    } else {
        QFile::remove(out.folder + archive);
    }
    for (const MailFile &f : files) {
        if (!f.send || f.zip)
            continue;
        const QString copy = out.folder + distinct(f.attachment, taken);
        if (!QFile::copy(f.source, copy))
            return fail(QStringLiteral("Die Datei \"%1\" kann nicht kopiert werden.").arg(f.source));
        out.attachments << copy;
    }
    return out;
}

QString statusText(const QList<MailFile> &files)
{
    qint64 marked = 0, all = 0;
    for (const MailFile &f : files) {
        all += f.size;
        if (f.send)
            marked += f.size;
    }
    // Bytes are summed before dividing, so small files still count: two of 600 bytes give 1200 /
    // 1024 = 1 KB, not 0. Fractions are cut off.
    return QStringLiteral("Markiert %1 KB von %2 KB").arg(marked / 1024).arg(all / 1024);
}

} // namespace zk::mail
