// zalkor-load-client: one user of a shop at work, without a window. It runs
// on the program's own libraries (record set, dialect, counter, relay) against
// the load database that zalkor-load prepared, for a given time, and writes
// every step to its log as it happens (one line each, flushed at once), so the
// log of a client killed in the middle still holds all it saw succeed:
//
//   id <relay client id>
//   op <step> <ms> ok|conflict|error [<text>]
//   post <key> <new Benennung> <old Benennung>   a post this client saw succeed
//   drawn <number>                               a number drawn from the counter
//   insert <key> <number> <Artikelnummer>        an insert this client saw succeed
//   sent <target client id> <text>               a relay message the server took
//   unsent <target client id> <text>             refused: the receiver had left
//   received <sender client id> <text>
//   offline <German text>   /   online
//   mem <peak KiB>          /   done
//
// Arguments: --client N --run R --seconds S --hot H --counter FILE --log FILE
// [--alias DB] against the server of the PG* variables as the login zk_load;
// the password comes from ZK_LOAD_PASSWORD (never on the command line, where every user sees it).
#include "bench/benchdata.h"
#include "core/data/RelayMessage.h"
#include "core/macros/Counter.h"
#include "platform/db/Connection.h"
#include "platform/db/RecordSet.h"
#include "platform/db/Relay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>
#include <QThread>

#include <memory>

using namespace zk::db;

namespace {

struct Options
{
    int client = 0;
    int run = 1; // values and article numbers carry it, so runs on one table stay apart
    int seconds = 60;
    int hot = 1000;
    int records = 100000;
    QString counter;
    QString log;
    ConnectionSettings db;
};

// Values in the log stay on one line and free of the separator.
QString oneWord(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text;
}

class Client
{
public:
    explicit Client(const Options &o) : m_o(o), m_rng(quint32(4711 + o.client)) {}

    int run()
    {
        m_logFile.setFileName(m_o.log);
        if (!m_logFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            QTextStream(stderr) << "cannot write " << m_o.log << Qt::endl;
            return 2;
        }
        QElapsedTimer clock;
        clock.start();
        const qint64 end = qint64(m_o.seconds) * 1000;
        while (!connect()) {
            if (clock.elapsed() > end)
                return finish(1);
            QThread::msleep(200);
        }
        qint64 nextRelay = 2000 + m_rng.bounded(8000); // spread over the clients
        qint64 nextShared = 15000 + m_rng.bounded(15000);
        while (clock.elapsed() < end) {
            if (!m_conn) {
                QThread::msleep(250);
                connect();
                continue;
            }
            // No chat in the last seconds, so every line sent finds its
            // receiver still listening.
            if (clock.elapsed() >= nextRelay && clock.elapsed() < end - 5000) {
                relayRound();
                nextRelay += 10000;
            } else if (clock.elapsed() >= nextShared && clock.elapsed() < end - 5000) {
                sharedSearch();
                nextShared += 20000 + m_rng.bounded(20000);
            } else {
                const quint32 pick = m_rng.bounded(100u);
                if (pick < 15)
                    openNewest();
                else if (pick < 35)
                    prefixSearch();
                else if (pick < 65)
                    move();
                else if (pick < 95)
                    editHot();
                else
                    insertNew();
            }
            // A busy user: a few steps a second (people take longer, so this
            // is many times the load of a real shop). Meanwhile the event loop
            // runs, as the window's would: relay messages arrive.
            QElapsedTimer pause;
            pause.start();
            const qint64 think = 150 + m_rng.bounded(250u);
            while (pause.elapsed() < think) {
                QCoreApplication::processEvents();
                QThread::msleep(10);
            }
        }
        // Messages still on their way are taken in before the client goes.
        QElapsedTimer grace;
        grace.start();
        while (grace.elapsed() < 3000) {
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
        return finish(0);
    }

private:
    int finish(int code)
    {
        m_shown.reset();
        m_edit.reset();
        m_relay.reset();
        m_conn.reset();
        write(QStringLiteral("mem %1").arg(bench::peakMemoryKb()));
        write(QStringLiteral("done"));
        return code;
    }

    void write(const QString &line)
    {
        m_logFile.write((line + QLatin1Char('\n')).toUtf8());
    }

    void op(const QString &step, double ms, const QString &result, const QString &text = {})
    {
        write(QStringLiteral("op %1 %2 %3%4").arg(step, QString::number(ms, 'f', 3), result,
                                                text.isEmpty() ? QString() : QLatin1Char(' ') + oneWord(text)));
    }

    bool connect()
    {
        std::unique_ptr<Connection> c = Connection::create(m_o.db);
        if (!c->open())
            return false;
        auto relay = std::make_unique<Relay>(*c);
        if (!relay->start(QStringLiteral("load %1").arg(m_o.client))) {
            write(QStringLiteral("offline ") + oneWord(relay->lastError()));
            return false;
        }
        QObject::connect(relay.get(), &Relay::messageReceived, relay.get(),
                         [this](const QUuid &sender, const QString &, quint8 kind, const QString &text) {
                             if (kind == quint8(RelayKind::SharedSearch))
                                 m_pendingShared << text;
                             write(QStringLiteral("received %1 %2").arg(sender.toString(QUuid::WithoutBraces), oneWord(text)));
                         });
        m_conn = std::move(c);
        m_relay = std::move(relay);
        if (m_wasOffline)
            write(QStringLiteral("online"));
        m_wasOffline = false;
        write(QStringLiteral("id ") + m_relay->clientId().toString(QUuid::WithoutBraces));
        return true;
    }

    // A step failed: when the link to the server is gone, everything of the
    // connection goes and the client tries again, as the program's reconnect does.
    void failed(const DbError &error)
    {
        if (error.kind != ErrorKind::ConnectionFailed && m_conn && m_conn->isOpen())
            return;
        write(QStringLiteral("offline ") + oneWord(error.text));
        m_wasOffline = true;
        m_shown.reset();
        m_edit.reset();
        m_relay.reset();
        m_conn.reset();
    }

    void openNewest()
    {
        m_shown = std::make_unique<RecordSet>(*m_conn);
        QElapsedTimer t;
        t.start();
        const bool ok = m_shown->open(QStringLiteral("Teile"), {}, QStringLiteral("ORDER BY ZKID DESC"));
        op(QStringLiteral("open"), t.nsecsElapsed() / 1e6, ok ? QStringLiteral("ok") : QStringLiteral("error"),
           ok ? QString() : m_shown->lastError().text);
        if (!ok)
            failed(m_shown->lastError());
    }

    void prefixSearch()
    {
        // "Artikelnummer beginnt mit bl-00nnn", as the search dialog writes it.
        const QString prefix = QStringLiteral("bl-00%1").arg(m_rng.bounded(quint32(qMax(1, m_o.records / 1000))), 3, 10, QLatin1Char('0'));
        const QString where = m_conn->engine() == Engine::SQLite
                                  ? QStringLiteral("WHERE Artikelnummer LIKE '%1%' COLLATE NOCASE").arg(prefix)
                                  : QStringLiteral("WHERE lower(Artikelnummer) LIKE '%1%'").arg(prefix);
        m_shown = std::make_unique<RecordSet>(*m_conn);
        QElapsedTimer t;
        t.start();
        const bool ok = m_shown->open(QStringLiteral("Teile"), where, QStringLiteral("ORDER BY ZKID"));
        op(QStringLiteral("search"), t.nsecsElapsed() / 1e6, ok ? QStringLiteral("ok") : QStringLiteral("error"),
           ok ? QString() : m_shown->lastError().text);
        if (!ok)
            failed(m_shown->lastError());
    }

    void move()
    {
        if (!m_shown || !m_shown->isOpen()) {
            openNewest();
            return;
        }
        QElapsedTimer t;
        t.start();
        bool ok = true;
        for (int i = 0; i < 20 && ok; ++i) {
            if (!m_shown->next())
                ok = m_shown->isLast() && !m_shown->lastError().isError() ? m_shown->first() : false;
            (void)m_shown->value(QStringLiteral("Benennung"));
        }
        op(QStringLiteral("move"), t.nsecsElapsed() / 1e6, ok ? QStringLiteral("ok") : QStringLiteral("error"),
           ok ? QString() : m_shown->lastError().text);
        if (!ok)
            failed(m_shown->lastError());
    }

    // One of the records everybody works on: read, changed while the user
    // types (others may post meanwhile), posted.
    void editHot()
    {
        const qint64 key = 1 + m_rng.bounded(quint32(m_o.hot));
        m_edit = std::make_unique<RecordSet>(*m_conn);
        if (!m_edit->open(QStringLiteral("Teile"), QStringLiteral("WHERE ZKID = %1").arg(key)) || m_edit->isEmpty()
            || !m_edit->edit()) {
            op(QStringLiteral("post"), 0, QStringLiteral("error"), m_edit->lastError().text);
            failed(m_edit->lastError());
            return;
        }
        const QString old = m_edit->value(QStringLiteral("Benennung")).toString();
        const QString value = QStringLiteral("L%1-%2-%3").arg(m_o.run).arg(m_o.client).arg(++m_seq);
        m_edit->setValue(QStringLiteral("Benennung"), value);
        QThread::msleep(m_rng.bounded(100u));
        QElapsedTimer t;
        t.start();
        const bool ok = m_edit->post();
        const double ms = t.nsecsElapsed() / 1e6;
        if (ok) {
            write(QStringLiteral("post %1 %2 %3").arg(key).arg(value, oneWord(old)));
            op(QStringLiteral("post"), ms, QStringLiteral("ok"));
            return;
        }
        const PostError &e = m_edit->lastPostError();
        if (e.kind == PostFailure::Conflict) {
            op(QStringLiteral("post"), ms, QStringLiteral("conflict"));
            m_edit->cancel();
            return;
        }
        op(QStringLiteral("post"), ms, QStringLiteral("error"), e.text.isEmpty() ? e.notice : e.text);
        failed(e.dbError.isError() ? e.dbError : m_edit->lastError());
    }

    void insertNew()
    {
        QElapsedTimer t;
        t.start();
        QString error;
        const std::optional<int> number = DrawCounter(m_o.counter, CounterStep::Up, &error);
        if (!number) {
            op(QStringLiteral("insert"), t.nsecsElapsed() / 1e6, QStringLiteral("error"), error);
            return;
        }
        write(QStringLiteral("drawn %1").arg(*number));
        RecordSet rs(*m_conn);
        const QString article = QStringLiteral("LD%1-%2-%3").arg(m_o.run).arg(m_o.client).arg(++m_seq);
        bool ok = rs.open(QStringLiteral("Teile"), QStringLiteral("WHERE ZKID = 0")) && rs.insert();
        if (ok) {
            rs.setValue(QStringLiteral("Artikelnummer"), article);
            rs.setValue(QStringLiteral("Benennung"), QStringLiteral("Neuteil"));
            rs.setValue(QStringLiteral("Zeichnungsnummer"), QString::number(*number));
            ok = rs.post();
        }
        const double ms = t.nsecsElapsed() / 1e6;
        if (ok) {
            write(QStringLiteral("insert %1 %2 %3").arg(rs.lastInsertKey().value_or(-1)).arg(*number).arg(article));
            op(QStringLiteral("insert"), ms, QStringLiteral("ok"));
            return;
        }
        const DbError e = rs.lastPostError().dbError.isError() ? rs.lastPostError().dbError : rs.lastError();
        op(QStringLiteral("insert"), ms, QStringLiteral("error"), e.text);
        failed(e);
    }

    // Every ten seconds a chat line to one of the clients connected (alone, a
    // client writes to itself, so the single client's run has the figure the
    // others are compared with).
    void relayRound()
    {
        QElapsedTimer t;
        t.start();
        const QList<RelayClient> clients = m_relay->clients();
        QList<RelayClient> others;
        for (const RelayClient &c : clients)
            if (c.clientId != m_relay->clientId())
                others << c;
        const QUuid target = others.isEmpty() ? m_relay->clientId()
                                              : others.at(int(m_rng.bounded(quint32(others.size())))).clientId;
        const QString text = QStringLiteral("chat %1-%2").arg(m_o.client).arg(++m_seq);
        const bool sent = m_relay->send(target, quint8(RelayKind::Chat), text);
        // A receiver that left meanwhile is refused by the relay, as it must be.
        write(QStringLiteral("%1 %2 %3").arg(sent ? QStringLiteral("sent") : QStringLiteral("unsent"),
                                             target.toString(QUuid::WithoutBraces), text));
        op(QStringLiteral("relay"), t.nsecsElapsed() / 1e6, QStringLiteral("ok"));
        if (!m_relay->connection() || !m_relay->connection()->isOpen() || !m_conn->isOpen()) {
            DbError lost;
            lost.kind = ErrorKind::ConnectionFailed;
            lost.text = m_conn->lastError().text.isEmpty() ? QStringLiteral("Keine Verbindung zur Datenbank.") : m_conn->lastError().text;
            failed(lost);
        }
    }

    // Now and then a user shares his search with a colleague, whose program
    // runs it as a condition from outside.
    void sharedSearch()
    {
        if (!m_pendingShared.isEmpty()) {
            const SharedSearchText shared = SharedSearchText::parse(m_pendingShared.takeFirst());
            m_shown = std::make_unique<RecordSet>(*m_conn);
            QElapsedTimer t;
            t.start();
            const bool ok = m_shown->open(shared.table, QStringLiteral("WHERE ") + shared.condition,
                                          QStringLiteral("ORDER BY ZKID"), ConditionOrigin::Outside);
            op(QStringLiteral("shared"), t.nsecsElapsed() / 1e6, ok ? QStringLiteral("ok") : QStringLiteral("error"),
               ok ? QString() : m_shown->lastError().text);
            if (!ok)
                failed(m_shown->lastError());
            return;
        }
        const QList<RelayClient> clients = m_relay->clients();
        if (clients.size() < 2)
            return;
        int at = int(m_rng.bounded(quint32(clients.size())));
        if (clients.at(at).clientId == m_relay->clientId())
            at = (at + 1) % int(clients.size());
        const RelayClient &target = clients.at(at);
        SharedSearchText shared;
        shared.condition = QStringLiteral("Werkstoff = 'S235JR' AND Dicke = %1").arg(1 + m_rng.bounded(5u));
        shared.table = QStringLiteral("Teile");
        shared.maskFile = QStringLiteral("teile.dbm");
        shared.text = QStringLiteral("Schau mal %1-%2").arg(m_o.client).arg(++m_seq);
        if (m_relay->send(target.clientId, quint8(RelayKind::SharedSearch), shared.compose()))
            write(QStringLiteral("sent %1 %2").arg(target.clientId.toString(QUuid::WithoutBraces), oneWord(shared.compose())));
    }

    Options m_o;
    QRandomGenerator m_rng;
    QFile m_logFile;
    std::unique_ptr<Connection> m_conn;
    std::unique_ptr<Relay> m_relay;
    std::unique_ptr<RecordSet> m_shown;
    std::unique_ptr<RecordSet> m_edit;
    QStringList m_pendingShared;
    int m_seq = 0;
    bool m_wasOffline = false;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    bench::Options where;
    where.engine = Engine::PostgreSQL;
    where.alias = QStringLiteral("zalkor_load");
    const QStringList a = app.arguments();
    for (int i = 1; i + 1 < a.size(); i += 2) {
        const QString &k = a.at(i), &v = a.at(i + 1);
        if (k == QLatin1String("--client"))
            o.client = v.toInt();
        else if (k == QLatin1String("--run"))
            o.run = v.toInt();
        else if (k == QLatin1String("--seconds"))
            o.seconds = v.toInt();
        else if (k == QLatin1String("--hot"))
            o.hot = v.toInt();
        else if (k == QLatin1String("--records"))
            o.records = v.toInt();
        else if (k == QLatin1String("--counter"))
            o.counter = v;
        else if (k == QLatin1String("--log"))
            o.log = v;
        else if (k == QLatin1String("--alias"))
            where.alias = v;
    }
    // The server of the PG* variables, as the load user.
    o.db = bench::settings(where);
    o.db.login = QStringLiteral("zk_load");
    o.db.password = qEnvironmentVariable("ZK_LOAD_PASSWORD");
    o.db.connectTimeoutMs = 3000;
    o.db.description = QStringLiteral("load %1").arg(o.client);
    if (o.log.isEmpty() || o.counter.isEmpty()) {
        QTextStream(stderr) << "usage: zalkor-load-client --client N --seconds S --counter FILE --log FILE" << Qt::endl;
        return 2;
    }
    return Client(o).run();
}
