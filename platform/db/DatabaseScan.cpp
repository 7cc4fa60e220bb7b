/*
 * Drives a libpq connect and then one catalogue query from the event loop. start() opens the
 * connection and arms the timer; advance() first polls the connect and, once m_querying is set,
 * flushes the query, while readResult() gathers the names. watchSocket() chooses whether
 * readability or writability wakes them next. Success, failure and time-out meet in finish(),
 * where m_done lets only the first one through, the connection is released and the signal is
 * emitted.
 */
#include "platform/db/DatabaseScan.h"

#include "platform/db/PostgresConnection.h"

#include <QLocale>
#include <QSocketNotifier>

#include <libpq-fe.h>

namespace zk::db {

namespace {
// Replaces libpq's default receiver, which would print the server's notices to stderr.
void ignoreScanNotice(void *, const PGresult *) {}
} // namespace

DatabaseScan::DatabaseScan(const ConnectionSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
    m_settings.engine = Engine::PostgreSQL;
    m_settings.alias = QStringLiteral("postgres");
    if (m_settings.description.isEmpty())
        m_settings.description = QStringLiteral("Zalkor");
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        const double seconds = qMax(1, m_settings.connectTimeoutMs) / 1000.0;
        finish({}, failure(QStringLiteral("keine Antwort nach %1 Sekunden")
                               .arg(QLocale(QLocale::German).toString(seconds, 'g', 3))));
    });
}

DatabaseScan::~DatabaseScan()
{
    // Still set only when the scan is deleted before finish() ran; no signal follows then.
    if (m_conn)
        PQfinish(m_conn);
}

QString DatabaseScan::failure(const QString &why) const
{
    return QStringLiteral("Keine Verbindung zum Datenbankserver %1: %2").arg(m_settings.serverName, why);
}

void DatabaseScan::start()
{
    const PostgresConnection::Parameters p = PostgresConnection::parameters(m_settings);
    const std::vector<const char *> k = p.keywordArray();
    const std::vector<const char *> v = p.valueArray();
    m_conn = PQconnectStartParams(k.data(), v.data(), 0);
    // With a polled connect libpq leaves the time-out to the caller, so connect_timeout among the
    // parameters would not end the wait for a silent server.
    m_timeout.start(qMax(1, m_settings.connectTimeoutMs));
    // Every outcome is reported from the event loop, also one known at once.
    QMetaObject::invokeMethod(this, &DatabaseScan::advance, Qt::QueuedConnection);
}

void DatabaseScan::watchSocket(bool forWriting)
{
    const int socket = PQsocket(m_conn);
    // libpq may move to another socket (the next address of a host name).
    if (socket != m_socket) {
        dropNotifiers();
        m_socket = socket;
        if (socket < 0)
            return;
        m_read = new QSocketNotifier(socket, QSocketNotifier::Read, this);
        m_write = new QSocketNotifier(socket, QSocketNotifier::Write, this);
        // The phase is looked up when the signal fires, so one notifier serves both the connect
        // and the query.
        connect(m_read, &QSocketNotifier::activated, this, [this] { m_querying ? readResult() : advance(); });
        connect(m_write, &QSocketNotifier::activated, this, &DatabaseScan::advance);
    }
    if (!m_read)
        return;
    // One of the two is on at a time: an idle socket is nearly always writable, and a write
    // notifier left on would fire without pause.
    m_read->setEnabled(!forWriting);
    m_write->setEnabled(forWriting);
}

// A notifier may be the one whose signal runs now: it goes later, switched off.
void DatabaseScan::dropNotifiers()
{
    for (QSocketNotifier *n : {m_read, m_write}) {
        if (n) {
            n->setEnabled(false);
            n->deleteLater();
        }
    }
    m_read = m_write = nullptr;
    m_socket = -1;
}

void DatabaseScan::advance()
{
    if (m_done)
        return;
    if (!m_conn || PQstatus(m_conn) == CONNECTION_BAD) {
        finish({}, failure(m_conn ? QString::fromUtf8(PQerrorMessage(m_conn)).trimmed()
                                  : QStringLiteral("Kein Speicher für die Verbindung.")));
        return;
    }
    if (m_querying) {
        // Sending the query may need the socket writable.
        const int flushed = PQflush(m_conn);
        if (flushed < 0) {
            finish({}, failure(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed()));
            return;
        }
        // PQflush gives 1 while data is still unsent, so wait to write; 0 means it is all out, so
        // wait for the answer.
        watchSocket(flushed == 1);
        return;
    }
    switch (PQconnectPoll(m_conn)) {
    case PGRES_POLLING_READING:
        watchSocket(false);
        return;
    case PGRES_POLLING_WRITING:
        watchSocket(true);
        return;
    case PGRES_POLLING_FAILED:
        finish({}, failure(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed()));
        return;
    case PGRES_POLLING_OK:
        break;
    default:
        watchSocket(false);
        return;
    }
    PQsetNoticeReceiver(m_conn, ignoreScanNotice, nullptr);
    // Without non-blocking mode PQsendQuery itself could wait for the socket.
    if (PQsetnonblocking(m_conn, 1) != 0
        || !PQsendQuery(m_conn, "SELECT datname FROM pg_database WHERE datallowconn AND NOT datistemplate "
                                "ORDER BY datname")) {
        finish({}, failure(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed()));
        return;
    }
    m_querying = true;
    // Enters the flush branch at once: part of the query may still lie in libpq's buffer, and no
    // answer comes before it is sent.
    advance();
}

void DatabaseScan::readResult()
{
    if (m_done)
        return;
    if (!PQconsumeInput(m_conn)) {
        finish({}, failure(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed()));
        return;
    }
    QString error;
    // While PQisBusy is true PQgetResult would block, so the method returns and the next read
    // signal goes on with the names gathered so far.
    while (!PQisBusy(m_conn)) {
        PGresult *result = PQgetResult(m_conn);
        // A null result marks the end of the query; only now is the list complete.
        if (!result) {
            finish(error.isEmpty() ? m_names : QStringList(), error);
            return;
        }
        if (PQresultStatus(result) == PGRES_TUPLES_OK) {
            for (int row = 0; row < PQntuples(result); ++row)
                m_names << QString::fromUtf8(PQgetvalue(result, row, 0));
        } else if (error.isEmpty()) {
            error = failure(QString::fromUtf8(PQresultErrorMessage(result)).trimmed());
        }
        PQclear(result);
        if (!error.isEmpty()) {
            finish({}, error);
            return;
        }
    }
}

void DatabaseScan::finish(const QStringList &databases, const QString &error)
{
    if (m_done)
        return;
    m_done = true;
    m_timeout.stop();
    // The notifiers go before PQfinish closes the descriptor they watch.
    dropNotifiers();
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
    emit finished(databases, error);
}

} // namespace zk::db
