#pragma once
#include "platform/shell/ShowMode.h"

#include <QString>
#include <QStringList>

namespace zk::shell {

// Windows error codes of a failed start, as the program's launch messages know them.
enum StartCode : int {
    Started = 0,
    StartFileNotFound = 2,
    StartPathNotFound = 3,
    StartAccessDenied = 5,
    StartOutOfMemory = 8,
    StartBadFormat = 11,
    StartNoAssociation = 31,
};

// The program path to start: as given when it holds a "/", else looked up in PATH.
// Sets *code to 0 or to 2 (not found), 3 (its folder is missing) or 5 (a folder,
// or not executable).
QString resolveProgram(const QString &program, int *code);

// Whether a local file is a program to run rather than a document to open: an
// executable regular file that begins like a program ("\x7fELF" or "#!"). Files on
// Windows shares often carry the execute bit; this keeps a PDF there a document.
bool isProgramFile(const QString &localPath);

// One started program. The program gets the argument list as it is - nothing goes
// through a shell - the given working folder, this process's environment, standard
// input from /dev/null and a session of its own, so it outlives Zalkor as a Windows
// program does. Destroying the object never ends the program: one that still runs
// is handed to a reaper thread, which collects it when it ends (no zombie is left).
class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(ChildProcess &&other) noexcept;
    ChildProcess &operator=(ChildProcess &&other) noexcept;
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Returns 0 when the program started, else a StartCode (see errorString()).
    int start(const QString &program, const QStringList &arguments, const QString &workingFolder = QString(),
              ShowMode mode = ShowMode::ShowNormal);

    qint64 pid() const { return m_pid; }
    ShowMode showMode() const { return m_mode; }
    QString errorString() const { return m_error; }

    // Whether the program still runs (collects it when it has ended).
    bool isRunning();
    // Waits at most timeoutMs (negative: without limit) for the end. True when it ended.
    bool waitForExit(int timeoutMs);
    // After the end: the exit code; -1 when a signal ended the program.
    int exitCode() const { return m_exitCode; }

    // Stops watching: a running program is left to the reaper.
    void detach();

private:
    bool collect(bool block);

    qint64 m_pid = 0;
    bool m_ended = false;
    int m_exitCode = -1;
    ShowMode m_mode = ShowMode::ShowNormal;
    QString m_error;
};

struct StartResult
{
    int code = Started;
    qint64 pid = 0;
    QString errorString;
    bool ok() const { return code == Started; }
};

// Starts a program and leaves it running on its own.
StartResult startDetached(const QString &program, const QStringList &arguments,
                          const QString &workingFolder = QString(), ShowMode mode = ShowMode::ShowNormal);

struct WaitResult
{
    enum class Outcome { Finished, TimedOut, FailedToStart };
    Outcome outcome = Outcome::FailedToStart;
    int startCode = Started; // when FailedToStart
    int exitCode = -1;       // when Finished
    qint64 pid = 0;
    QString errorString;
};

// Starts a program and waits at most timeoutMs (negative: without limit) for its
// end. When the time passes the program is left running, as Windows leaves it, and
// the call returns TimedOut at once. No events are processed while waiting.
WaitResult startAndWait(const QString &program, const QStringList &arguments, const QString &workingFolder,
                        ShowMode mode, int timeoutMs);

} // namespace zk::shell
