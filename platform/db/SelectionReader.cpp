#include "platform/db/SelectionReader.h"

#include "platform/db/Connection.h"
#include "platform/db/ReadOnlyScope.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHash>
#include <QSemaphore>

namespace zk::db {

struct ReaderJob
{
    QString sql;
    QVariantList values;
    bool guarded = false;
    std::shared_ptr<void> release; // let go of on the reader's thread after the hand-over
    SelectionReader::Rows result;
    QSemaphore done;
};

// Lives on the reader's thread: the second session and its prepared statements.
class SelectionReader::Worker : public QObject
{
public:
    explicit Worker(std::unique_ptr<Connection> connection) : m_connection(std::move(connection)) {}
    ~Worker() override
    {
        m_statements.clear();
        m_connection.reset();
    }

    QAtomicInt failed; // the session could not be opened

    // Reads the job's rows. The read-only scope it returns is ended by the
    // caller once the rows are handed over: the waiting thread goes on
    // without waiting for the ROLLBACK, and the next job runs after it on
    // this thread.
    [[nodiscard]] std::unique_ptr<ReadOnlyScope> run(ReaderJob &job)
    {
        if (!openSession(&job.result.error)) {
            failed.storeRelease(1);
            return {};
        }
        // SQLite's session stays query_only; on PostgreSQL the scope's rollback
        // also undoes a session setting that a function in a condition changed.
        std::unique_ptr<ReadOnlyScope> scope;
        if (job.guarded && m_connection->engine() == Engine::PostgreSQL) {
            scope = std::make_unique<ReadOnlyScope>(*m_connection);
            if (!scope->isActive()) {
                job.result.error = m_connection->lastError();
                return {};
            }
        }
        auto it = m_statements.find(job.sql);
        if (it == m_statements.end()) {
            if (m_statements.size() >= 32)
                m_statements.clear();
            it = m_statements.insert(job.sql, std::make_shared<Query>(m_connection->prepare(job.sql)));
        }
        Query *query = it->get();
        if (!query->exec(job.values)) {
            job.result.error = query->error();
            m_statements.remove(job.sql);
            return scope;
        }
        const QSqlRecord record = query->record();
        const int columns = record.count();
        for (int i = 0; i < columns; ++i)
            job.result.names << record.fieldName(i);
        while (query->next()) {
            QVector<QVariant> row(columns);
            for (int i = 0; i < columns; ++i)
                row[i] = query->value(i);
            job.result.rows.append(std::move(row));
        }
        // Reset at once: a statement left open would keep SQLite's read lock.
        const bool ok = query->isOk();
        if (!ok)
            job.result.error = query->error();
        query->finish();
        if (!ok) {
            job.result.rows.clear();
            return scope;
        }
        job.result.ok = true;
        return scope;
    }

private:
    bool openSession(DbError *error)
    {
        if (m_open)
            return true;
        if (!m_connection->open()) {
            *error = m_connection->lastError();
            return false;
        }
        // Nothing written in this session, whatever a condition calls.
        const Result r = m_connection->engine() == Engine::PostgreSQL
            ? m_connection->exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"))
            : m_connection->exec(QStringLiteral("PRAGMA query_only = ON"));
        if (!r.ok) {
            *error = r.error;
            m_connection->close();
            return false;
        }
        m_open = true;
        return true;
    }

    std::unique_ptr<Connection> m_connection;
    QHash<QString, std::shared_ptr<Query>> m_statements;
    bool m_open = false;
};

SelectionReader::SelectionReader(const Connection &connection, QObject *parent)
    : QObject(parent)
{
    m_thread.setObjectName(QStringLiteral("SelectionReader"));
    // Errors reach the sink from the caller's thread, never from the reader's.
    std::unique_ptr<Connection> second = connection.reopen();
    second->setErrorSink({});
    m_sink = connection.errorSink();
    m_worker = new Worker(std::move(second));
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

SelectionReader::~SelectionReader()
{
    m_thread.quit();
    m_thread.wait();
}

bool SelectionReader::isUsable() const { return m_worker && m_worker->failed.loadAcquire() == 0; }

SelectionReader::Rows SelectionReader::select(const QString &sql, const QVariantList &values, bool guarded,
                                              std::shared_ptr<void> release)
{
    auto job = std::make_shared<ReaderJob>();
    job->sql = sql;
    job->values = values;
    job->guarded = guarded;
    job->release = std::move(release);
    m_busy = true;
    ++m_reads;
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, job, self = this] {
        const std::shared_ptr<void> release = std::move(job->release);
        std::unique_ptr<ReadOnlyScope> scope = worker->run(*job);
        job->done.release();
        // Wakes the waiting thread's event loop.
        QMetaObject::invokeMethod(self, [] {}, Qt::QueuedConnection);
        scope.reset();
    }, Qt::QueuedConnection);
    if (m_quietMs <= 0 || !job->done.tryAcquire(1, m_quietMs)) {
        // A long read: the window keeps painting while it runs; what the user
        // does meanwhile waits until the rows are there. Without a quiet wait
        // the event loop runs at least once, however fast the read; the
        // reader's wake-up after every read keeps it from waiting for ever.
        ++m_waits;
        if (!QCoreApplication::instance()) {
            job->done.acquire();
        } else {
            do {
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
            } while (!job->done.tryAcquire());
        }
    }
    m_busy = false;
    Rows out = std::move(job->result);
    if (!out.ok && m_sink && out.error.isError())
        m_sink(out.error);
    return out;
}

} // namespace zk::db
