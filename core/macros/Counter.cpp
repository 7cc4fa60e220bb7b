#include "core/macros/Counter.h"

#include "core/context/Busy.h"

#include "platform/fs/PathMap.h"
#include "platform/ini/IniFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLockFile>
#include <QThread>
#include <QTimer>

#include <climits>
#include <functional>
#include <optional>

namespace {

const QString kSection = QStringLiteral("CADNUMMER");
const QString kNumber = QStringLiteral("NUMMER");
const QString kUp = QStringLiteral("UP");
const QString kPrefix = QStringLiteral("PREFIX");

// How long a draw waits for another user's draw to finish.
constexpr int kLockWaitMs = 15000;

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Reads NUMMER, UP and PREFIX from a loaded file.
std::optional<CounterState> stateOf(const zk::ini::IniFile &ini, const QString &path, QString *error)
{
    CounterState state;
    if (ini.valueExists(kSection, kNumber)) {
        bool ok = false;
        state.number = ini.readString(kSection, kNumber).toInt(&ok);
        if (!ok) {
            // Starting again at 0 would hand out numbers that are already taken.
            setError(error, QStringLiteral("Der Zählerstand in %1 ist ungültig.").arg(path));
            return std::nullopt;
        }
    }
    state.up = ini.readBool(kSection, kUp, true);
    state.prefix = ini.readString(kSection, kPrefix);
    return state;
}

// Takes the counter's lock file. Another user's draw holds it for a moment
// only, but a slow network share can stretch that moment: the wait tries
// again every two milliseconds (QLockFile's own wait sleeps in growing steps
// of 100 ms and more, which makes a busy counter slow for everybody). On the
// main thread the tries run from a timer in a local event loop, so the
// windows keep painting; user input waits meanwhile, and the busy flag keeps
// DDE commands and the masks' refreshes for later.
bool takeLock(QLockFile &lock, BusyState *busy)
{
    const auto attempt = [&lock]() -> std::optional<bool> {
        if (lock.tryLock(0))
            return true;
        if (lock.error() != QLockFile::LockFailedError)
            return false;
        return std::nullopt;
    };
    if (const std::optional<bool> first = attempt())
        return *first;
    const QDeadlineTimer deadline(kLockWaitMs);
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        for (;;) {
            if (const std::optional<bool> result = attempt())
                return *result;
            if (deadline.hasExpired())
                return false;
            QThread::msleep(2);
        }
    }
    std::optional<BusyGuard> guard;
    if (busy)
        guard.emplace(*busy);
    bool locked = false;
    QEventLoop loop;
    QTimer retry;
    retry.setTimerType(Qt::PreciseTimer);
    QObject::connect(&retry, &QTimer::timeout, &loop, [&] {
        const std::optional<bool> result = attempt();
        if (result || deadline.hasExpired()) {
            locked = result.value_or(false);
            retry.stop();
            loop.quit();
        }
    });
    retry.start(2);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return locked;
}

// Runs `work` on the loaded file while holding the counter's lock file.
bool underLock(const QString &path, QString *error, BusyState *busy,
               const std::function<bool(zk::ini::IniFile &)> &work)
{
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(30000);
    if (!takeLock(lock, busy)) {
        // Another user's lock that outlasts the wait, or a lock file that
        // cannot be made at all (a full or read-only disk): the second is no
        // reason to wait for a colleague.
        if (lock.error() == QLockFile::LockFailedError)
            setError(error, QStringLiteral("Die Zählerdatei %1 ist gesperrt oder nicht erreichbar.").arg(path));
        else
            setError(error, QStringLiteral("Die Zählerdatei %1 kann nicht gesperrt werden: die Sperrdatei %1.lock lässt sich "
                                           "nicht anlegen (Datenträger voll oder schreibgeschützt?).")
                                .arg(path));
        return false;
    }
    zk::ini::IniFile ini;
    if (!ini.load(path)) {
        setError(error, QStringLiteral("Die Zählerdatei %1 kann nicht gelesen werden.").arg(path));
        return false;
    }
    return work(ini);
}

bool saveCounter(zk::ini::IniFile &ini, const QString &path, QString *error)
{
    if (ini.save())
        return true;
    setError(error, QStringLiteral("Die Zählerdatei %1 konnte nicht geschrieben werden.").arg(path));
    return false;
}

} // namespace

QString CounterFilePath(const QString &name, const QString &databaseFolder)
{
    const QString trimmed = name.trimmed();
    if (trimmed.contains(u'/') || trimmed.contains(u'\\') || zk::fs::PathMap::isWindowsPath(trimmed))
        return zk::fs::localPath(trimmed);
    QString folder = databaseFolder;
    if (!folder.isEmpty() && !folder.endsWith(u'/') && !folder.endsWith(u'\\'))
        folder += u'/';
    return zk::fs::localPath(folder + trimmed);
}

std::optional<CounterState> ReadCounter(const QString &path, QString *error)
{
    zk::ini::IniFile ini;
    if (!ini.load(path)) {
        setError(error, QStringLiteral("Die Zählerdatei %1 kann nicht gelesen werden.").arg(path));
        return std::nullopt;
    }
    return stateOf(ini, path, error);
}

std::optional<int> DrawCounter(const QString &path, CounterStep step, QString *error, BusyState *busy)
{
    std::optional<int> drawn;
    underLock(path, error, busy, [&](zk::ini::IniFile &ini) {
        const std::optional<CounterState> state = stateOf(ini, path, error);
        if (!state)
            return false;
        const bool up = step == CounterStep::Up || state->up;
        if ((up && state->number == INT_MAX) || (!up && state->number == INT_MIN)) {
            setError(error, QStringLiteral("Der Zähler in %1 ist am Ende angekommen.").arg(path));
            return false;
        }
        const int next = up ? state->number + 1 : state->number - 1;
        ini.writeInteger(kSection, kNumber, next);
        if (!saveCounter(ini, path, error))
            return false;
        drawn = next;
        return true;
    });
    return drawn;
}

bool StepBackCounter(const QString &path, int drawn, CounterStep step, QString *error, BusyState *busy)
{
    bool stepped = false;
    underLock(path, error, busy, [&](zk::ini::IniFile &ini) {
        const std::optional<CounterState> state = stateOf(ini, path, error);
        if (!state || !ini.valueExists(kSection, kNumber) || state->number != drawn)
            return false; // somebody drew after us: the number stays given
        const bool up = step == CounterStep::Up || state->up;
        if ((up && drawn == INT_MIN) || (!up && drawn == INT_MAX))
            return false;
        ini.writeInteger(kSection, kNumber, up ? drawn - 1 : drawn + 1);
        stepped = saveCounter(ini, path, error);
        return stepped;
    });
    return stepped;
}
