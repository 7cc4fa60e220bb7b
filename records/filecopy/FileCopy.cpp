/*
 * Copies or moves one record's files into the target folder and reports an outcome per file.
 * copyRecordFiles derives a base name from the index value, builds file masks from it and hands
 * the matches to moveInto, copyInto or programInto. Those rely on copyOver, which never leaves a
 * half-written target. outcomeText then turns the collected outcomes into text for the user.
 * Nothing is kept between calls, so records can be handled in any order.
 */
#include "records/filecopy/FileCopy.h"

#include <platform/fs/CaseLookup.h>
#include <platform/fs/FileMask.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace zk::filecopy {

namespace {

bool sameFolder(const QString &a, const QString &b)
{
    // Compares the paths as text: cleanPath drops the trailing "/" and resolves "..", so
    // "D:/Teile/" equals "d:/teile". Links are not followed.
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()).compare(QDir::cleanPath(QFileInfo(b).absoluteFilePath()),
                                                                    Qt::CaseInsensitive)
        == 0;
}

// The files of `folder` matching the mask, never folders or hidden entries.
QStringList filesMatching(const QString &folder, const QString &mask)
{
    QStringList out;
    for (const QString &name : zk::fs::entriesMatching(folder, mask)) {
        if (!name.startsWith(QLatin1Char('.')) && QFileInfo(QDir(folder).filePath(name)).isFile())
            out << QDir(folder).filePath(name);
    }
    return out;
}

// The source copied whole to target, which it replaces only when complete.
bool copyOver(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // QSaveFile writes to a temporary file and renames it in commit, so an old target stays
    // untouched on the failure returns before that.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            out.cancelWriting();
            return false;
        }
        // Zero bytes mean the end of the source; an empty source therefore yields an empty target,
        // not a failure.
        if (n == 0)
            break;
        if (out.write(buffer, n) != n) {
            out.cancelWriting();
            return false;
        }
    }
    if (!out.commit())
        return false;
    // Must follow the commit, when the target exists under its final name. Its result is not
    // checked: missing permissions don't make the copy a failure.
    QFile::setPermissions(target, in.permissions());
    return true;
}

// Replaces a file of the same name in the folder, unlike moveInto, which refuses it.
FileOutcome copyInto(const QString &source, const QString &folder)
{
    const QString target = QDir(folder).filePath(QFileInfo(source).fileName());
    return {copyOver(source, target) ? FileOutcome::Copied : FileOutcome::Failed, source, target};
}

// A linked file's move fails when the target exists; across file systems it
// is a copy whose source goes only once the copy is complete.
FileOutcome moveInto(const QString &source, const QString &folder)
{
    const QString target = QDir(folder).filePath(QFileInfo(source).fileName());
    // rename refuses an existing target by itself, but the copyOver fallback below would replace
    // it.
    if (QFileInfo::exists(target))
        return {FileOutcome::Failed, source, target};
    if (QFile::rename(source, target))
        return {FileOutcome::Moved, source, target};
    if (!copyOver(source, target))
        return {FileOutcome::Failed, source, target};
    // The copy is complete but the source can't be deleted, so both files exist and the outcome is
    // Copied.
    if (!QFile::remove(source))
        return {FileOutcome::Copied, source, target};
    return {FileOutcome::Moved, source, target};
}

// An NC program's files: each copied over its target, and on a move deleted
// only after its own copy succeeded.
FileOutcome programInto(const QString &source, const QString &folder, bool move)
{
    FileOutcome out = copyInto(source, folder);
    if (move && out.kind == FileOutcome::Copied && QFile::remove(source))
        out.kind = FileOutcome::Moved;
    return out;
}

} // namespace

// The empty suffix comes first, so 4711 is looked for before 4711A.
const QStringList &ncSuffixes()
{
    static const QStringList suffixes = {QString(), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                         QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("F"),
                                         QStringLiteral("G"), QStringLiteral("H"), QStringLiteral("I")};
    return suffixes;
}

QList<FileOutcome> copyRecordFiles(const CopyOptions &options, const CopyRecord &record)
{
    QList<FileOutcome> out;
    // Cuts the last extension from the index value: "4711.DWG" gives "4711", "A.1.DWG" gives
    // "A.1".
    const QString base = QFileInfo(record.index).completeBaseName();
    // An empty base would leave masks such as "_*.*", and a wildcard in it would match the files
    // of other records, so both end with an empty list.
    if (base.isEmpty() || zk::fs::hasWildcards(base) || base.contains(QLatin1Char('/'))
        || sameFolder(record.folder, options.target))
        return out;
    if (options.files != FileAction::Ignore) {
        // The masks overlap: with the extensions ".*" and ".DWG", 4711.DWG matches twice. The list
        // keeps it from being copied or reported a second time.
        QStringList done;
        for (const QString &ext : options.extensions) {
            // For 4711 and ".DWG" these find 4711.DWG and 4711_2.DWG but not 47110.DWG, which
            // belongs to another index value.
            for (const QString &mask : {base + ext, base + QStringLiteral("_*") + ext}) {
                for (const QString &file : filesMatching(record.folder, mask)) {
                    if (done.contains(file))
                        continue;
                    done << file;
                    out << (options.files == FileAction::Move ? moveInto(file, options.target)
                                                              : copyInto(file, options.target));
                }
            }
        }
    }
    if (options.programs == FileAction::Ignore)
        return out;
    for (const NcMachineFolder &m : options.machines) {
        const QString from = m.autoFolder ? record.folder + m.name + QLatin1Char('/') : m.ncFolder;
        const QString to = options.target + m.name + QLatin1Char('/');
        for (const QString &suffix : ncSuffixes()) {
            const QString program = base + suffix;
            // The file with the machine's own extension decides whether the program exists.
            // Without 4711A plus that extension, other files named 4711A.* are left alone and no
            // machine folder is made for them.
            if (!QFileInfo(zk::fs::resolveCase(from + program + m.extension)).isFile())
                continue;
            QDir().mkpath(to);
            QStringList done;
            for (const QString &mask : {program + QStringLiteral(".*"), program + QStringLiteral("_*.*")}) {
                for (const QString &file : filesMatching(from, mask)) {
                    if (done.contains(file))
                        continue;
                    done << file;
                    out << programInto(file, to, options.programs == FileAction::Move);
                }
            }
        }
    }
    return out;
}

QString outcomeText(const QList<FileOutcome> &outcomes, int limit)
{
    QStringList lines;
    // One pass per kind puts the failures first and keeps the order of the run within a kind, so
    // the cut below reaches the failures last.
    for (const FileOutcome::Kind kind : {FileOutcome::Failed, FileOutcome::Moved, FileOutcome::Copied}) {
        for (const FileOutcome &o : outcomes) {
            if (o.kind != kind)
                continue;
            const char *word = kind == FileOutcome::Failed ? "nicht kopiert: " : kind == FileOutcome::Moved ? "verschoben: " : "kopiert: ";
            lines << QString::fromUtf8(word) + QDir::toNativeSeparators(o.source);
        }
    }
    if (lines.size() > limit) {
        const qsizetype rest = lines.size() - limit;
        lines = lines.mid(0, limit);
        lines << QStringLiteral("... und %1 weitere").arg(rest);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace zk::filecopy
