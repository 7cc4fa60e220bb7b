#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLockFile;

namespace zk::dde {
class Server;
}

// The single-instance guard ("oneStart"). The first Zalkor of a user holds a
// lock file in the user's private runtime folder for its whole run and
// listens on a local socket beside it; a later start finds the lock taken,
// asks the running instance over that socket to come to the front and ends.
// A lock or socket left behind by a killed instance does not block a new
// start: the lock names the process that took it, and a lock whose process no
// longer runs is taken over.
class SingleInstanceGuard : public QObject
{
    Q_OBJECT
public:
    // The guard's name (the Windows program used a named mutex of this name)
    // and the caption of the window a later start brings forward.
    static const QString MutexName;     // "Zalkor.exe"
    static const QString WindowCaption; // "Zalkor"

    explicit SingleInstanceGuard(QObject *parent = nullptr);
    ~SingleInstanceGuard() override;

    enum class Outcome {
        First,         // this process runs; later starts are answered
        AlreadyRunning // another instance runs; this process should end
    };

    // Takes the guard, or asks the running instance to come forward. When no
    // private folder can be had the program runs unguarded (First).
    [[nodiscard]] Outcome acquire();

    // After AlreadyRunning: whether the running instance took the request.
    // A first instance still starting has not opened its socket yet; the
    // request then finds nobody and the new process just ends.
    bool requestDelivered() const { return m_delivered; }
    QString errorString() const { return m_error; }

signals:
    // A later start asked this instance to come to the front and restore.
    void activationRequested();

private:
    std::unique_ptr<QLockFile> m_lock;
    zk::dde::Server *m_server = nullptr;
    bool m_delivered = false;
    QString m_error;
};
