/*
 * Gives report scripts a small set of file and program functions. installScriptFunctions()
 * registers them under upper-case names and turns the script's argument list into typed
 * parameters; the plain functions hold the rules and can be called without a report. A program
 * start goes through splitProgram(), whose result decides which of the two launch calls is used.
 */
#include "records/reports/ScriptFunctions.h"

#include "core/launch/Launch.h"

#include <platform/report/Report.h>
#include <platform/shell/CommandLine.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace zk::records {

std::optional<QString> FindFile(const QString &pattern)
{
    if (pattern.trimmed().isEmpty())
        return std::nullopt;
    const QFileInfo info(pattern);
    const QString name = info.fileName();
    if (name.isEmpty())
        return std::nullopt;
    QDir dir(info.path());
    const QStringList entries = dir.entryList({name}, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System
                                                          | QDir::NoDotAndDotDot, QDir::Unsorted);
    if (entries.isEmpty())
        return std::nullopt;
    return entries.first();
}

bool FrFileExists(const QString &fileName)
{
    return !fileName.isEmpty() && QFileInfo(fileName).isFile();
}

bool FrDeleteFile(const QString &fileName)
{
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('*')) || fileName.contains(QLatin1Char('?')))
        return false;
    const QFileInfo info(fileName);
    // A link is removed as a link, never followed to what it names.
    if (info.isSymLink())
        return QFile::remove(fileName);
    if (!info.isFile())
        return false;
    return QFile::remove(fileName);
}

ProgramSplit splitProgram(const QString &command)
{
    const QString lower = command.toLower();
    for (const char *ext : {".bat", ".cmd", ".exe", ".com", ".pif"}) {
        const qsizetype at = lower.indexOf(QLatin1String(ext));
        if (at < 0)
            continue;
        // The listed extensions are all four characters long. "notepad.exe /p a.txt" has ".exe" at
        // 7, so `end` is 11: program "notepad.exe", parameters "/p a.txt".
        const qsizetype end = at + 4;
        // File names here tell case apart: the program keeps the case it was written in.
        return {command.left(end).trimmed(), command.mid(end).trimmed()};
    }
    return {};
}

int FrExecPrg(const QString &Command, const QString &Dir, int Typ, bool fRunAs, QWidget *parent)
{
    const ProgramSplit split = splitProgram(Command);
    // Without a known extension the command goes on whole. Both launch calls take `fRunAs` before
    // `Typ`, the reverse of this function's own order.
    if (split.program.isEmpty())
        return ExecPrg(Command, Dir, fRunAs, Typ, parent);
    QStringList command{split.program};
    command.append(zk::shell::splitArguments(split.parameters));
    return ExecCommand(command, Dir, fRunAs, Typ, parent);
}

void installScriptFunctions(zk::report::Report &report, QWidget *parent)
{
    // value() yields an invalid QVariant for an argument the script left out, which converts to an
    // empty text, 0 or false.
    report.setFunction(QStringLiteral("FINDFILE"), [](const QVariantList &a) -> QVariant {
        const auto found = FindFile(a.value(0).toString());
        return found ? QVariant(*found) : QVariant();
    });
    report.setFunction(QStringLiteral("FRFILEEXISTS"),
                       [](const QVariantList &a) -> QVariant { return FrFileExists(a.value(0).toString()); });
    report.setFunction(QStringLiteral("FRDELETEFILE"),
                       [](const QVariantList &a) -> QVariant { return FrDeleteFile(a.value(0).toString()); });
    report.setFunction(QStringLiteral("FREXECPRG"), [parent](const QVariantList &a) -> QVariant {
        return FrExecPrg(a.value(0).toString(), a.value(1).toString(), a.value(2).toInt(), a.value(3).toBool(), parent);
    });
}

} // namespace zk::records
