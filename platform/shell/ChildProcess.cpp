/*
 * Starts programs with posix_spawn and follows each by its process id until its exit status is
 * collected or it is let go. start() checks the path, builds the arguments and spawns;
 * isRunning(), waitForExit() and detach() then go through collect(), which makes the waitpid call
 * and records the end. A process id above 0 with m_ended unset means a child still to be
 * collected, by this object or by a background thread.
 */
#include "platform/shell/ChildProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char **environ;

namespace zk::shell {

namespace {

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A program that outlives the object watching it is collected here when it ends.
void reapLater(pid_t pid)
{
    // The thread holds the pid by value, so it needs nothing of the object that started the
    // program. A wait interrupted by a signal is repeated.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

// Takes an errno value. Whatever has no closer match becomes 8, for example EAGAIN when no further
// process can be created.
int codeForSpawnError(int error)
{
    switch (error) {
    case ENOENT:
        return StartFileNotFound;
    case ENOTDIR:
        return StartPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
        return StartAccessDenied;
    case ENOEXEC:
        return StartBadFormat;
    default:
        return StartOutOfMemory;
    }
}

} // namespace

QString resolveProgram(const QString &program, int *code)
{
    *code = Started;
    if (program.isEmpty()) {
        *code = StartFileNotFound;
        return QString();
    }
    QString path = program;
    if (!program.contains(QLatin1Char('/'))) {
        path = QStandardPaths::findExecutable(program);
        if (path.isEmpty()) {
            *code = StartFileNotFound;
            return QString();
        }
    }
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
        const int error = errno;
        // ENOENT covers both a missing file and a missing folder, so the parent is looked at: for
        // /a/b/tool the result is 2 when /a/b exists and 3 when it does not.
        if (error == ENOENT)
            *code = QFileInfo(QFileInfo(path).path()).isDir() ? StartFileNotFound : StartPathNotFound;
        else
            *code = codeForSpawnError(error);
        return QString();
    }
    if (S_ISDIR(st.st_mode) || ::access(native.constData(), X_OK) != 0) {
        *code = StartAccessDenied;
        return QString();
    }
    return path;
}

bool isProgramFile(const QString &localPath)
{
    const QByteArray native = QFile::encodeName(localPath);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(native.constData(), X_OK) != 0)
        return false;
    QFile f(localPath);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(4);
    // The literal is in two pieces because E is a hex digit and would otherwise be read as part of
    // \x7f. A file shorter than four bytes can still match #!.
    return head == "\x7f" "ELF" || head.startsWith("#!");
}

ChildProcess::~ChildProcess()
{
    detach();
}

// The source's pid becomes 0, so its destructor neither collects nor hands over the child that now
// belongs here.
ChildProcess::ChildProcess(ChildProcess &&other) noexcept
    : m_pid(std::exchange(other.m_pid, 0))
    , m_ended(other.m_ended)
    , m_exitCode(other.m_exitCode)
    , m_mode(other.m_mode)
    , m_error(std::move(other.m_error))
{
}

ChildProcess &ChildProcess::operator=(ChildProcess &&other) noexcept
{
    if (this != &other) {
        // The child held so far must be given up before its pid is overwritten, or nobody would
        // collect it.
        detach();
        m_pid = std::exchange(other.m_pid, 0);
        m_ended = other.m_ended;
        m_exitCode = other.m_exitCode;
        m_mode = other.m_mode;
        m_error = std::move(other.m_error);
    }
    return *this;
}

int ChildProcess::start(const QString &program, const QStringList &arguments, const QString &workingFolder,
                        ShowMode mode)
{
    detach();
    m_pid = 0;
    m_ended = false;
    m_exitCode = -1;
    m_mode = mode;
    m_error.clear();

    int code = Started;
    const QString path = resolveProgram(program, &code);
    if (code != Started) {
        m_error = QStringLiteral("%1: program not found or not executable").arg(program);
        return code;
    }
    if (!workingFolder.isEmpty() && !QFileInfo(workingFolder).isDir()) {
        m_error = QStringLiteral("%1: working folder not found").arg(workingFolder);
        return StartPathNotFound;
    }

    // Everything the child needs is prepared before the spawn.
    std::vector<QByteArray> storage;
    storage.reserve(static_cast<size_t>(arguments.size()) + 1);
    storage.push_back(QFile::encodeName(path));
    for (const QString &arg : arguments)
        storage.push_back(arg.toLocal8Bit());
    // These pointers lead into the buffers of storage, which must stay alive and unchanged until
    // posix_spawn returns. The list ends with a null pointer, as exec expects.
    std::vector<char *> argv;
    for (QByteArray &s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    const QByteArray folder = QFile::encodeName(workingFolder);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Descriptors of this process (sockets, file locks) stay here.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!workingFolder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    // Blocked and ignored signals would be inherited across exec, so the child starts with nothing
    // blocked and default handling throughout.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

    pid_t pid = 0;
    // posix_spawn returns the error number itself and need not set errno, hence rc is what gets
    // translated.
    const int rc = ::posix_spawn(&pid, argv.front(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        m_error = QStringLiteral("%1: %2").arg(program, systemText(rc));
        return codeForSpawnError(rc);
    }
    m_pid = pid;
    return Started;
}

bool ChildProcess::collect(bool block)
{
    if (m_pid <= 0)
        return true;
    // Once collected, a pid may be given to an unrelated process, so it is not waited for again.
    if (m_ended)
        return true;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(static_cast<pid_t>(m_pid), &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0)
        return false;
    // A failed waitpid also counts as the end, with exit code -1; otherwise isRunning() would go
    // on reporting a lost child as running.
    m_ended = true;
    if (r > 0 && WIFEXITED(status))
        m_exitCode = WEXITSTATUS(status);
    else
        m_exitCode = -1;
    return true;
}

bool ChildProcess::isRunning()
{
    return m_pid > 0 && !collect(false);
}

bool ChildProcess::waitForExit(int timeoutMs)
{
    if (m_pid <= 0)
        return true;
    if (timeoutMs < 0)
        return collect(true);
    const QDeadlineTimer deadline(timeoutMs);
    // The state is checked before the time, so a timeout of 0 still polls once. With 12 ms left
    // the pauses are about 5, 5 and 2 ms; one cut short by a signal does no harm, as the deadline
    // is fixed.
    while (!collect(false)) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return false;
        const qint64 slice = qMin<qint64>(left, 5);
        const timespec pause{0, static_cast<long>(slice) * 1000000L};
        ::nanosleep(&pause, nullptr);
    }
    return true;
}

void ChildProcess::detach()
{
    if (m_pid > 0 && !m_ended && !collect(false))
        reapLater(static_cast<pid_t>(m_pid));
    m_pid = 0;
    m_ended = false;
}

StartResult startDetached(const QString &program, const QStringList &arguments, const QString &workingFolder,
                          ShowMode mode)
{
    ChildProcess child;
    StartResult result;
    result.code = child.start(program, arguments, workingFolder, mode);
    // The pid has to be read before detach() sets it to 0.
    result.pid = child.pid();
    result.errorString = child.errorString();
    child.detach();
    return result;
}

WaitResult startAndWait(const QString &program, const QStringList &arguments, const QString &workingFolder,
                        ShowMode mode, int timeoutMs)
{
    ChildProcess child;
    WaitResult result;
    result.startCode = child.start(program, arguments, workingFolder, mode);
    result.errorString = child.errorString();
    result.pid = child.pid();
    if (result.startCode != Started) {
        result.outcome = WaitResult::Outcome::FailedToStart;
        return result;
    }
    if (child.waitForExit(timeoutMs)) {
        result.outcome = WaitResult::Outcome::Finished;
        result.exitCode = child.exitCode();
    } else {
        result.outcome = WaitResult::Outcome::TimedOut;
    }
    return result;
}

} // namespace zk::shell
