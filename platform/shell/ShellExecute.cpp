#include "platform/shell/ShellExecute.h"

#include "platform/fs/FileAccess.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/PathMap.h"
#include "platform/shell/ChildProcess.h"
#include "platform/shell/CommandLine.h"
#include "platform/shell/Desktop.h"
#include "platform/shell/WindowFinder.h"
#include "platform/text/Strings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

namespace {

// The success value of ShellExecuteWait; Windows returns an instance handle above 32.
constexpr int kShellSuccess = 42;

int programAccessCode(const QString &program)
{
    if (program.isEmpty())
        return zk::fs::FileNotFound;
    if (!program.contains(QLatin1Char('/')) && !program.contains(QLatin1Char('\\'))
        && !zk::fs::PathMap::isWindowsPath(program)) {
        // A bare name is found the way the system starts it: through PATH.
        const QString found = QStandardPaths::findExecutable(program);
        return found.isEmpty() ? int(zk::fs::FileNotFound) : zk::fs::fileAccessCode(found);
    }
    return FileAccessCode(program);
}

} // namespace

int ProgramFileAccessCode(const QString &commandLine)
{
    // The program as the command line is started: its first element, quotes removed.
    const int code = programAccessCode(zk::shell::splitCommandLine(commandLine).value(0));
    if (code == zk::fs::AccessOk)
        return code;
    // An unquoted Windows path with blanks ("C:\Program Files\x\cad.exe /p") reaches
    // up to the first ".exe".
    const qsizetype exe = commandLine.toLower().indexOf(QLatin1String(".exe"));
    if (exe < 0)
        return code;
    return programAccessCode(StripDoubleQuotes(commandLine.left(exe + 4)).trimmed());
}

QString GetEnvVar(const QString &name)
{
    if (name.isEmpty())
        return QString();
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}

void ShowFileProperties(const QString &fileName)
{
    const QString local = zk::fs::localPath(fileName);
    const QFileInfo fi(local);
    zk::shell::openDocument(fi.isDir() ? fi.absoluteFilePath() : fi.absolutePath());
}

int ShellExecuteWait(QWidget *owner, const QString &verb, const QString &file, const QString &parameters,
                     const QString &folder, int showMode, bool wait, int timeoutMs)
{
    Q_UNUSED(owner);
    using namespace zk::shell;
    const QString how = verb.trimmed().toLower();
    const QString what = file.trimmed();
    if (what.isEmpty())
        return StartFileNotFound;
    const ShowMode mode = showModeFromInt(showMode);
    const QString workingFolder = folder.trimmed().isEmpty() ? QString() : zk::fs::localPath(folder.trimmed());

    QString program;
    QStringList arguments;
    bool helper = true; // the program is the desktop's opener or the print command
    const qsizetype colon = what.indexOf(QLatin1Char(':'));
    const bool looksLikeAddress = colon > 1 && !what.left(colon).contains(QLatin1Char('/'))
        && !what.left(colon).contains(QLatin1Char('\\'));
    if (looksLikeAddress) {
        const QString address = normalizedAddress(what);
        if ((how.isEmpty() || how == QLatin1String("open")) && !address.isEmpty()) {
            program = openerProgram();
            arguments = {address};
        } else {
            return StartNoAssociation;
        }
    } else {
        // A bare program name is looked up in PATH, not in the current folder.
        const bool bareName = !what.contains(QLatin1Char('/')) && !what.contains(QLatin1Char('\\'));
        const QString local = bareName ? what : zk::fs::localPath(what);
        const QFileInfo fi(local);
        if (how == QLatin1String("properties")) {
            if (!fi.exists())
                return StartFileNotFound;
            ShowFileProperties(local);
            return kShellSuccess;
        }
        if (how.isEmpty() || how == QLatin1String("open") || how == QLatin1String("runas")) {
            // "runas" would raise the rights on Windows; here the program starts as the user.
            int code = Started;
            const bool bare = !local.contains(QLatin1Char('/'));
            const QString resolved = resolveProgram(local, &code);
            if (code == Started && (bare || isProgramFile(resolved))) {
                program = resolved;
                arguments = splitArguments(parameters);
                helper = false;
            } else if (fi.exists()) {
                program = openerProgram();
                arguments = {fi.absoluteFilePath()};
            } else {
                return code == Started ? int(StartFileNotFound) : code;
            }
        } else if (how == QLatin1String("explore")) {
            if (!fi.isDir())
                return StartFileNotFound;
            program = openerProgram();
            arguments = {fi.absoluteFilePath()};
        } else if (how == QLatin1String("print")) {
            if (!fi.isFile())
                return fi.exists() ? int(StartAccessDenied) : zk::fs::fileAccessCode(local);
            program = QStringLiteral("lp");
            arguments = {fi.absoluteFilePath()};
        } else {
            return StartNoAssociation;
        }
    }

    int code = Started;
    if (helper && resolveProgram(program, &code).isEmpty())
        return StartNoAssociation; // no opener or print command installed
    if (wait && timeoutMs != 0) {
        const WaitResult r = startAndWait(program, arguments, workingFolder, mode, timeoutMs);
        return r.outcome == WaitResult::Outcome::FailedToStart ? r.startCode : kShellSuccess;
    }
    const StartResult r = startDetached(program, arguments, workingFolder, mode);
    return r.ok() ? kShellSuccess : r.code;
}

bool StartProgramAndWaitIdle(const QString &program, const QString &parameters, const QString &workingFolder)
{
    using namespace zk::shell;
    // The program sees what a Windows program would see of: "program" "parameters".
    const QString commandLine = QLatin1Char('"') + program.trimmed() + QLatin1String("\" \"") + parameters.trimmed()
        + QLatin1Char('"');
    QStringList parts = splitCommandLine(commandLine);
    if (parts.isEmpty())
        return false;
    const QString path = zk::fs::localPath(parts.takeFirst());
    const QString folder = workingFolder.trimmed().isEmpty() ? QString() : zk::fs::localPath(workingFolder.trimmed());
    ChildProcess child;
    if (child.start(path, parts, folder, ShowMode::Show) != Started)
        return false;
    // Where no windows can be seen, a program that keeps running through the
    // polls counts as idle.
    const bool canSeeWindows = hasX11Display();
    int answered = 0;
    while (answered < 10) {
        if (child.waitForExit(50))
            return false;
        if (!canSeeWindows || processHasWindow(child.pid())) {
            ++answered;
            QThread::msleep(10);
        } else {
            answered = 0;
        }
    }
    return true; // the child keeps running; its end is collected in the background
}

void WaitProcessingMessages(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    if (!QCoreApplication::instance()) {
        if (milliseconds > 0)
            QThread::msleep(static_cast<unsigned long>(milliseconds));
        return;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    qint64 left = milliseconds - clock.elapsed();
    while (left > 0) {
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(left), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        left = milliseconds - clock.elapsed();
    }
}
