#include "core/app/SingleInstance.h"

#include "platform/dde/Client.h"
#include "platform/dde/Server.h"
#include "platform/fs/Folders.h"

#include <QLockFile>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcStart, "zalkor.start", QtInfoMsg)
}

const QString SingleInstanceGuard::MutexName = QStringLiteral("Zalkor.exe");
const QString SingleInstanceGuard::WindowCaption = QStringLiteral("Zalkor");

namespace {
const QByteArray kRestore = QByteArrayLiteral("RESTORE");
// A running instance answers as soon as it is back in its event loop (it may
// still be loading its settings); a hung one must not hold the new start for long.
constexpr int kRequestTimeoutMs = 10000;
}

SingleInstanceGuard::SingleInstanceGuard(QObject *parent)
    : QObject(parent)
{
}

SingleInstanceGuard::~SingleInstanceGuard() = default;

SingleInstanceGuard::Outcome SingleInstanceGuard::acquire()
{
    const QString folder = zk::fs::privateTempFolder(&m_error);
    if (folder.isEmpty()) {
        qCWarning(lcStart, "Zalkor: no private folder for the single-instance guard (%s); running unguarded",
                  qPrintable(m_error));
        return Outcome::First;
    }

    m_lock = std::make_unique<QLockFile>(folder + MutexName + QStringLiteral(".lock"));
    // The lock is held for the whole run: it must never turn stale by age,
    // only when the process that holds it is gone.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() != QLockFile::LockFailedError) {
            m_error = QStringLiteral("lock file %1 cannot be created").arg(folder + MutexName + QStringLiteral(".lock"));
            qCWarning(lcStart, "Zalkor: %s; running unguarded", qPrintable(m_error));
            m_lock.reset();
            return Outcome::First;
        }
        m_lock.reset();
        zk::dde::Client client;
        client.setTimeout(kRequestTimeoutMs);
        m_delivered = client.connectTo(MutexName, WindowCaption) && client.execute(kRestore);
        if (!m_delivered)
            m_error = client.errorString();
        return Outcome::AlreadyRunning;
    }

    // A socket a killed instance left behind is replaced by listen().
    m_server = new zk::dde::Server(MutexName, WindowCaption, this);
    m_server->setExecuteHandler([](const QByteArray &macro) { return macro.trimmed() == kRestore; });
    connect(m_server, &zk::dde::Server::executeMacro, this, [this] {
        qCInfo(lcStart, "Zalkor: a second start asked this instance to come to the front");
        emit activationRequested();
    });
    if (!m_server->listen()) {
        m_error = m_server->errorString();
        qCWarning(lcStart, "Zalkor: later starts cannot reach this instance: %s", qPrintable(m_error));
    }
    return Outcome::First;
}
