/*
 * Turns a parameter template into arguments, works out how to start the converter, and runs it
 * while events are still processed. converterParameters() fills the template, converterCommand()
 * puts Wine in front where needed, and ConverterRun::run() starts the result and waits. An error
 * in the command has to be checked before run(), which does not look at it.
 */
#include "manufacturing/trutops/Converter.h"

#include "core/launch/Launch.h"
#include "core/placeholders/Placeholders.h"
#include "platform/fs/PathMap.h"
#include "platform/shell/ChildProcess.h"
#include "platform/shell/CommandLine.h"
#include "platform/text/TextFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <csignal>

namespace zk::trutops {

const QString WineMissingText = QStringLiteral(
    "Der Konverter ist ein Windows-Programm, aber Wine ist nicht installiert.\n"
    "Bitte Wine installieren oder ein anderes Konverterprogramm einstellen.");

bool isBatchTemplate(const QString &parameterTemplate)
{
    return parameterTemplate.toUpper().contains(QStringLiteral("@%FILE"));
}

ConverterParameters converterParameters(const QString &parameterTemplate, const QString &fileList,
                                        const QString &geoFolder, const QString &file, RecordContext *context)
{
    ConverterParameters result;
    const QString upper = parameterTemplate.toUpper();
    const bool listCode = upper.contains(QStringLiteral("@%FILELIST"));
    // "%FILE" stands for the list only where the template says "@%FILE"
    // outside "@%FILELIST"; otherwise it is the one file.
    const bool fileCode = QString(upper).remove(QStringLiteral("@%FILELIST")).contains(QStringLiteral("@%FILE"));
    result.batch = listCode || fileCode;
    QStringList codes;
    if (listCode)
        codes << QStringLiteral("%FILELIST");
    if (fileCode)
        codes << QStringLiteral("%FILE");
    // Codes below this count stand for the list and the later ones for the folder: with
    // "@%FILELIST" alone the count is 1, so index 0 gives fileList and 1 and 2 give geoFolder.
    const int listCodes = int(codes.size());
    codes << QStringLiteral("%GEODIR") << QStringLiteral("%GEO");
    Placeholders placeholders(context, file);
    // Splitting comes before filling in, so a path with blanks stays within one argument.
    for (const QString &argument : zk::shell::splitArguments(parameterTemplate)) {
        const MarkedText filled = MarkedText(argument).replaceCodes(
            codes, [&](int index) { return index < listCodes ? fileList : geoFolder; });
        result.arguments << placeholders.expand(filled).text();
    }
    return result;
}

bool writeFileList(const QString &path, const QStringList &files, QString *error)
{
    return zk::text::writeTextLines(path, files, zk::text::Encoding::Windows1252, zk::text::LineEnd::CrLf, error);
}

ConverterCommand converterCommand(const QString &converter, const QStringList &parameters)
{
    ConverterCommand command;
    // A blank setting gives an empty program with no error, so callers must test for both.
    if (converter.trimmed().isEmpty())
        return command;
    const QString local = zk::fs::localPath(converter.trimmed());
    const QFileInfo info(local);
    if (!info.isFile()) {
        command.error = FileMissingText;
        return command;
    }
    command.folder = info.absolutePath();
    // A program of this system named like a Windows one (a stand-in for the
    // converter) runs as it is.
    if (info.suffix().compare(QLatin1String("exe"), Qt::CaseInsensitive) == 0
        && !zk::shell::isProgramFile(info.absoluteFilePath())) {
        const QString wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
        if (wine.isEmpty()) {
            command.error = WineMissingText;
            return command;
        }
        command.program = wine;
        // Wine takes the program's path as its first argument, followed by the converter's own.
        command.arguments << info.absoluteFilePath() << parameters;
        return command;
    }
    command.program = info.absoluteFilePath();
    command.arguments = parameters;
    return command;
}

ConverterRun::Outcome ConverterRun::run(const ConverterCommand &command, int timeoutMs)
{
    m_error.clear();
    zk::shell::ChildProcess process;
    const int code = process.start(command.program, command.arguments, command.folder, zk::shell::ShowMode::ShowNormal);
    if (code != zk::shell::Started) {
        const QString text = ExecErrorText(code);
        m_error = text.isEmpty() ? process.errorString() : text + QLatin1Char('\n') + command.program;
        return Outcome::FailedToStart;
    }
    // A negative timeout never expires; then overdue is not called and abortRequested is never
    // asked. With 0 the deadline has already passed on the first round.
    const QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(timeoutMs));
    bool late = false;
    while (!process.waitForExit(20)) {
        // Slots can run in here, so the ConverterRun and the command must outlive the loop.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!late && deadline.hasExpired()) {
            // The flag lets overdue() fire only once; the converter keeps running afterwards.
            late = true;
            if (overdue)
                overdue();
        }
        if (late && abortRequested && abortRequested()) {
            // The program has a session of its own: its group is the program
            // and whatever it started (Wine's helpers).
            ::kill(-pid_t(process.pid()), SIGTERM);
            // The group gets three seconds to end by itself, then it is killed outright. No events
            // are processed during these waits, which can take 6 seconds together.
            if (!process.waitForExit(3000)) {
                ::kill(-pid_t(process.pid()), SIGKILL);
                (void)process.waitForExit(3000);
            }
            return Outcome::Aborted;
        }
    }
    // The program has ended; its exit code is not examined, so Finished does not mean the
    // conversion succeeded.
    return Outcome::Finished;
}

} // namespace zk::trutops
