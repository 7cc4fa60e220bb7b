#include "core/mainwindow/BatchRun.h"

#include "core/launch/Launch.h"
#include "core/mainwindow/MarksKeeper.h"
#include "core/mainwindow/MaskHost.h"
#include "core/placeholders/Placeholders.h"
#include "core/widgets/StatusDlg.h"

#include "platform/fs/PathMap.h"
#include "platform/shell/ChildProcess.h"
#include "platform/shell/CommandLine.h"
#include "platform/ui/Dialogs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>

namespace zk::mainwindow {

namespace {

// A program named with a folder may be a Windows path of the settings.
QString localProgram(const QString &program)
{
    if (program.contains(u'/') || program.contains(u'\\') || zk::fs::PathMap::isWindowsPath(program))
        return zk::fs::localPath(program);
    return program;
}

// Starts the program in its own folder and waits for its end while events
// go on, so "Abbruch", repaints and timers are served during a long run.
bool runAndWait(const QStringList &arguments)
{
    if (arguments.isEmpty() || arguments.first().isEmpty())
        return false;
    int code = zk::shell::StartFileNotFound;
    const QString program = zk::shell::resolveProgram(localProgram(arguments.first()), &code);
    if (code != zk::shell::Started)
        return false;
    zk::shell::ChildProcess process;
    if (process.start(program, arguments.mid(1), QFileInfo(program).absolutePath()) != zk::shell::Started)
        return false;
    while (!process.waitForExit(10))
        QCoreApplication::processEvents();
    return true;
}

} // namespace

QStringList BatchArguments(const QString &command, const FieldSource *record, const RecordContext *context)
{
    QStringList parts = zk::shell::splitCommandLine(command);
    for (QString &part : parts)
        part = ReplaceField(part, record, context);
    return parts;
}

QString BatchDisplayText(const QStringList &arguments)
{
    QStringList shown;
    for (const QString &a : arguments)
        shown.append(a.contains(QLatin1Char(' ')) || a.isEmpty() ? QLatin1Char('"') + a + QLatin1Char('"') : a);
    return shown.join(QLatin1Char(' '));
}

BatchOutcome RunBatch(QWidget *owner, const QString &command, MaskChild &mask)
{
    BatchOutcome outcome;
    // The run ends on the last record it reached, with the user's marks.
    MarksKeeper marks(mask);
    marks.stayOnRecord();
    const QList<int> rows = marks.rows();
    StatusRun run(owner, int(rows.size()) - 1, QStringLiteral("Batchlauf"));
    run.window()->lbStatus->setText(QStringLiteral("Batch wird ausgeführt:"));
    for (int i = 0; i < rows.size(); ++i) {
        mask.focusRow(rows.at(i));
        const QStringList arguments = BatchArguments(command, mask.currentRecord(), &mask);
        const QString shown = BatchDisplayText(arguments);
        if (!run.step(i, shown)) {
            outcome.aborted = true;
            break;
        }
        if (runAndWait(arguments))
            ++outcome.started;
        else
            zk::ui::error(owner, StartFailedText + QLatin1Char('\n') + shown);
        QCoreApplication::processEvents();
    }
    return outcome;
}

} // namespace zk::mainwindow
