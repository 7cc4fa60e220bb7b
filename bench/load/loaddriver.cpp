// zalkor-load: many users on one PostgreSQL server. Prepares the load
// database on the server of the PG* variables (a superuser's login: the site's
// roles, the parts table grown to --records parts with its audit log, the login
// zk_load), then runs zalkor-load-client processes: first one alone, then each
// number of --clients, every run --seconds long, and prints per step the
// operations per second, median, 95th and 99th percentile beside the single
// client's figures of the same run, and the checks: conflicts (expected),
// other errors, lost updates, duplicate counter numbers, inserts posted twice,
// relay messages sent and received, server connections, peak memory.
//
//   zalkor-load [--clients 10,50,100] [--seconds 60] [--records 100000] [--hot 1000]
//               [--kill K] [--restart "15 regress"] [--full-disk] [--check]
//
// --kill K kills K clients with SIGKILL at 30 % of each multi-client run;
// --restart restarts the server (pg_ctlcluster <version> <name> restart) at
// 55 %; --full-disk draws a number from a counter on a full file system (a small
// tmpfs mounted for it); --check ends with 1 when a check fails.
#include "bench/benchdata.h"
#include "core/macros/Counter.h"
#include "platform/auditlog/AuditLog.h"
#include "platform/db/Connection.h"
#include "platform/db/Site.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <numeric>
#include <csignal>
#include <map>
#include <memory>

#include <sys/mount.h>

using namespace zk::db;

namespace {

// Both streams buffer their text. printRun and fullDisk end their report with Qt::endl, which
// flushes, so a finished run shows on the terminal while the next one is still going.
QTextStream out(stdout);
QTextStream err(stderr);

const QString kLogin = QStringLiteral("zk_load");
// The name serves as the database name in the DROP and CREATE statements and, unquoted by any
// helper, as the text inside '%1' in the monitoring queries. It has to stay a plain word without
// quote characters.
const QString kAlias = QStringLiteral("zalkor_load");

struct Options
{
    QList<int> clients = {10, 50, 100};
    int seconds = 60;
    int records = 100000;
    // Upper end of the ZKID range in which the clients' posts are checked: the audit query and the
    // table query both stop at ZKID <= hot. The clients get the same number through --hot.
    int hot = 1000;
    int kill = 0;
    QString restart; // "15 regress"
    bool fullDisk = false;
    bool check = false;
};

ColumnDef col(const char *name, const char *type)
{
    return {QString::fromLatin1(name), ColumnType::parse(QString::fromLatin1(type)), false};
}

// For statements whose rows nobody needs. A failure prints the server's text with the statement
// and leaves it to the caller to stop, which prepare does at the first false.
bool run(Connection &c, const QString &sql)
{
    if (c.exec(sql).ok)
        return true;
    err << c.lastError().text << "\n  " << sql << Qt::endl;
    return false;
}

std::unique_ptr<Connection> connect(const ConnectionSettings &s)
{
    // One object is reopened up to 40 times with 250 ms between tries, so a caller may wait ten
    // seconds or more. The restart needs this patience: the server refuses sessions while it
    // starts. After the last try the result is null, and callers must test for it.
    std::unique_ptr<Connection> c = Connection::create(s);
    for (int i = 0; i < 40; ++i) {
        if (c->open())
            return c;
        QThread::msleep(250);
    }
    err << "connection failed: " << c->lastError().text << Qt::endl;
    return nullptr;
}

ConnectionSettings adminSettings(bool maintenance)
{
    bench::Options o;
    o.engine = Engine::PostgreSQL;
    o.alias = kAlias;
    // PostgreSQL can't drop the database a session is connected to, so dropping and creating need
    // the maintenance settings. Everything afterwards works inside the load database.
    return maintenance ? bench::maintenanceSettings(o) : bench::settings(o);
}

// The site, the grown parts table (the demo's columns) with its audit log and
// the load login.
bool prepare(const Options &o, const QString &password)
{
    SiteRoles roles;
    roles.owner = QStringLiteral("zk_load_owner");
    roles.group = QStringLiteral("zk_load_users");
    {
        // The inner block ends the maintenance session before the load database is opened.
        std::unique_ptr<Connection> server = connect(adminSettings(true));
        if (!server)
            return false;
        // FORCE ends sessions that still hold the database, for example clients left from an
        // aborted run. Starting from an empty database matters because run numbers begin at 1 in
        // every process: old rows marked with run 1 would otherwise mix with new ones in the
        // checks.
        if (!run(*server, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(site::ident(kAlias))))
            return false;
        for (const QString &sql : site::roleStatements(roles))
            if (!run(*server, sql))
                return false;
        if (!run(*server, site::createDatabaseStatement(kAlias, roles)))
            return false;
        for (const QString &sql : site::addUserStatements(kLogin, roles))
            if (!run(*server, sql))
                return false;
        // main draws a new password at each start and hands the same one to the clients, so the
        // role must carry it before the first client logs in.
        if (!run(*server, QStringLiteral("ALTER ROLE %1 PASSWORD %2").arg(site::ident(kLogin), site::literal(password))))
            return false;
    }
    std::unique_ptr<Connection> c = connect(adminSettings(false));
    QString error;
    if (!c || !site::setUp(*c, roles, &error)) {
        err << error << Qt::endl;
        return false;
    }
    if (!c->createTable(QStringLiteral("Teile"),
                        {col("ZKID", "AUTOINC"), col("ZKLock", "BOOLEAN"), col("ZKParent", "INTEGER"),
                         col("Artikelnummer", "SHORTSTRING(30)"), col("Benennung", "SHORTSTRING(60)"),
                         col("Werkstoff", "SHORTSTRING(30)"), col("Dicke", "DECIMAL(8,2)"), col("Laenge", "DECIMAL(10,2)"),
                         col("Breite", "DECIMAL(10,2)"), col("Gewicht", "DECIMAL(10,3)"), col("Oberflaeche", "SHORTSTRING(30)"),
                         col("Kunde", "SHORTSTRING(60)"), col("Zeichnungsnummer", "SHORTSTRING(30)"), col("Erstellt", "DATE"),
                         col("Ersteller", "SHORTSTRING(30)"), col("Bemerkung", "MEMO")})) {
        err << c->lastError().text << Qt::endl;
        return false;
    }
    const QStringList materials = {QStringLiteral("S235JR"), QStringLiteral("DC01"), QStringLiteral("1.4301"),
                                   QStringLiteral("AlMg3")};
    // The fixed seed makes the thicknesses repeat from one start of the program to the next, so
    // figures are compared over the same data.
    QRandomGenerator rng(4711);
    bench::insertBatches(*c, QStringLiteral("Teile"),
                         {QStringLiteral("ZKLock"), QStringLiteral("Artikelnummer"), QStringLiteral("Benennung"),
                          QStringLiteral("Werkstoff"), QStringLiteral("Dicke"), QStringLiteral("Zeichnungsnummer")},
                         o.records, [&](int i, QVariantList &values) {
                             // For i = 7 this gives BL-0000007, Teil 7, AlMg3 (7 % 4 = 3), a
                             // thickness from 1 to 5, and Z-7. Neither BL- nor Teil matches the
                             // marks LD<run>- and L<run>- that the checks search for, so the base
                             // parts stay out of them.
                             values << false << QStringLiteral("BL-%1").arg(i, 7, 10, QLatin1Char('0'))
                                    << QStringLiteral("Teil %1").arg(i) << materials.at(i % materials.size())
                                    << double(1 + rng.bounded(5)) << QStringLiteral("Z-%1").arg(i);
                         });
    // text_pattern_ops lets a LIKE with a fixed beginning on lower(artikelnummer) use the index
    // under any collation. The audit log is created after the bulk insert, so filling the table
    // runs without it.
    if (!run(*c, QStringLiteral("CREATE INDEX teile_artikelnummer ON teile (lower(artikelnummer) text_pattern_ops)"))
        || !zk::audit::createAuditLog(*c, QStringLiteral("Teile"), &error)) {
        err << error << Qt::endl;
        return false;
    }
    // A freshly filled table has no planner statistics until it is analysed. Without them the
    // single-client run, the base for the ratios, could be measured with poorer plans than the
    // later runs.
    return run(*c, QStringLiteral("ANALYZE"));
}

// --- one run -----------------------------------------------------------------------

struct StepFigures
{
    // Durations of successful and conflicting operations; errors leave no entry. Its size is
    // therefore also the count behind ops/s.
    QList<double> ms;
    int conflicts = 0;
    int errors = 0;
};

// Filled by runClients in three stages: live samples while the clients work, then their logs, then
// the database. printRun and failed() just read it. Where -1 is the start value, it means not
// measured.
struct RunResult
{
    int clients = 0;
    double seconds = 0;
    // Ordered by step name, so the tables of different runs list their steps in the same order.
    std::map<QString, StepFigures> steps;
    QStringList unexpected;     // errors other than conflicts (and lost connections after a restart)
    int connectionLost = 0;     // steps that failed because the server went away
    int offline = 0, online = 0;
    QStringList offlineTexts;
    QStringList lostUpdates;
    QStringList duplicates;     // counter numbers drawn twice
    QStringList postedTwice;
    int relaySent = 0, relayReceived = 0, relayToEnded = 0;
    QStringList relayLost;
    // Despite the names, the two windows are narrower than halves: from 10 to 25 % of the run and
    // after 75 %. In a 60 s run that is 6 to 15 s and from 45 s on, which keeps the kills at 30 %
    // and the restart at 55 % out of both.
    int maxConnections = 0, firstHalfMax = 0, secondHalfMax = 0, connectionsAfter = -1;
    qint64 peakMemoryKb = 0;
    int killed = 0;
    int finished = 0;
    QString restartNote;
    // Stays -1 when the database can't be reached or the query fails, and failed() treats that
    // like a bad count.
    int halfWritten = -1;
    int stuckLocks = 0;

    bool failed() const
    {
        // Comparing with != 0 makes the -1 of an unmeasured value fail as well. Conflicts, steps
        // lost to a restart and relay messages to ended sessions don't fail a run. Each client may
        // hold two connections late in the run: 50 clients pass with 100 and fail with 101.
        return !unexpected.isEmpty() || !lostUpdates.isEmpty() || !duplicates.isEmpty() || !postedTwice.isEmpty()
               || !relayLost.isEmpty() || halfWritten != 0 || connectionsAfter != 0 || stuckLocks != 0
               || secondHalfMax > 2 * clients;
    }
};

// Takes the list by value because it sorts it.
double percentile(QList<double> v, double p)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    // Nearest rank, without interpolation: for 10 values p = 0.95 gives ceil(9.5) - 1 = 9, the
    // largest, and p = 0.5 gives index 4, the fifth smallest. The clamp keeps the index inside the
    // list at both ends.
    const int i = std::clamp(int(std::ceil(p * v.size())) - 1, 0, int(v.size()) - 1);
    return v.at(i);
}

// The connection comes in by reference so that a lost one can be replaced for the caller too; that
// may block for as long as connect keeps trying. The result is -1 on failure, which the running
// maxima, starting at 0, ignore.
int sampleConnections(std::unique_ptr<Connection> &admin)
{
    if (!admin || !admin->isOpen())
        admin = connect(adminSettings(false));
    if (!admin)
        return -1;
    // The driver's own session is left out, so after a run with no leftovers the count is exactly
    // 0.
    const Result r = admin->exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = '%1' "
                                                "AND pid <> pg_backend_pid()")
                                     .arg(kAlias));
    return r.ok ? r.value().toInt() : -1;
}

struct ClientLog
{
    QStringList lines;
    bool done = false;
    // A log can hold several id lines; the last one wins. The relay check uses it to tell a
    // client's final session from earlier ones.
    QString lastId;
};

// A file that can't be opened yields an empty log without done, so that client simply counts as
// not finished.
ClientLog readLog(const QString &path)
{
    ClientLog log;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return log;
    log.lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &l : std::as_const(log.lines)) {
        if (l == QLatin1String("done"))
            log.done = true;
        else if (l.startsWith(QLatin1String("id ")))
            log.lastId = l.mid(3);
    }
    return log;
}

// Starts n client processes, watches them and injects the faults, then judges the run from the
// logs and the database. The faults flag is false for the single-client run, so its figures stay
// undisturbed even when --kill or --restart is given.
RunResult runClients(const Options &o, int run, int n, const QString &password, bool faults)
{
    RunResult r;
    // The run number marks what the clients write: run 2 is found with LIKE 'L2-%' for posts and
    // 'LD2-%' for inserts. The dash after the number keeps run 1 from matching run 10.
    const QString tag = QString::number(run);
    r.clients = n;
    // Holds the logs and the counter file and is deleted on return, so everything must be read
    // before that. Each run gets a new counter, which is why numbers are compared within one run
    // and not across runs.
    QTemporaryDir work;
    const QString counter = QDir(work.path()).filePath(QStringLiteral("zeichnung.cnt"));
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zalkor-load-client"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The environment keeps the password off the command line, where process listings would show
    // it.
    env.insert(QStringLiteral("ZK_LOAD_PASSWORD"), password);
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int i = 0; i < n; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Nobody reads the clients' standard output; results come through the log files. Error
        // output is passed on to this program's own.
        p->setStandardOutputFile(QProcess::nullDevice());
        // Clients are numbered from 1 in arguments, log names and messages, but from 0 in procs,
        // logs and idOwner: client 1 is procs[0].
        p->start(program, {QStringLiteral("--client"), QString::number(i + 1), QStringLiteral("--run"), tag, QStringLiteral("--seconds"),
                           QString::number(o.seconds), QStringLiteral("--hot"), QString::number(o.hot),
                           QStringLiteral("--records"), QString::number(o.records), QStringLiteral("--counter"), counter,
                           QStringLiteral("--log"), QDir(work.path()).filePath(QStringLiteral("client-%1.log").arg(i + 1))});
        procs.push_back(std::move(p));
    }
    std::unique_ptr<Connection> admin = connect(adminSettings(false));
    QElapsedTimer clock;
    clock.start();
    // The cast comes first so that the multiplication is done in 64 bits.
    const qint64 total = qint64(o.seconds) * 1000;
    // A fault that isn't wanted starts as done. The others set their flag on entry, so each
    // happens at most once per run.
    bool killedDone = !faults || o.kill <= 0, restartDone = !faults || o.restart.isEmpty();
    QSet<int> killed;
    // With a fixed seed the same number of clients and kills picks the same victims in every
    // start.
    QRandomGenerator rng(20261218);
    const auto allEnded = [&] {
        return std::all_of(procs.begin(), procs.end(), [](const auto &p) { return p->state() == QProcess::NotRunning; });
    };
    // Clients stop by themselves after --seconds; the extra 60 s let slow last steps finish. With
    // 60 s runs the loop gives up after 120 s.
    while (!allEnded() && clock.elapsed() < total + 60000) {
        QThread::msleep(250);
        // QProcess learns of a child's exit while events are handled. Without this call the states
        // would stay at running and the loop would wait for its time limit.
        QCoreApplication::processEvents();
        const qint64 t = clock.elapsed();
        if (!killedDone && t >= total * 30 / 100) {
            killedDone = true;
            // At least one client survives: --kill 20 with 10 clients kills 9. An index drawn
            // before is drawn again until enough different ones are found.
            while (killed.size() < std::min(o.kill, n - 1)) {
                const int i = int(rng.bounded(quint32(n)));
                if (killed.contains(i))
                    continue;
                ::kill(pid_t(procs.at(i)->processId()), SIGKILL);
                killed.insert(i);
            }
            r.killed = int(killed.size());
        }
        if (!restartDone && t >= total * 55 / 100) {
            restartDone = true;
            const QStringList cluster = o.restart.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // The server's own start time proves the restart, whatever the exit codes say. The
            // connect inside also waits until the server accepts sessions again.
            const auto startTime = [&] {
                std::unique_ptr<Connection> c = connect(adminSettings(false));
                const Result st = c ? c->exec(QStringLiteral("SELECT pg_postmaster_start_time()::text")) : Result{};
                return st.ok ? st.value().toString() : QString();
            };
            const QString before = startTime();
            QElapsedTimer down;
            down.start();
            // Gives up the driver's own session before the server goes down; sampleConnections
            // opens a new one afterwards.
            admin.reset();
            const auto ctl = [&](const QString &action) {
                QProcess p;
                p.setProcessChannelMode(QProcess::MergedChannels);
                // Fast mode disconnects the sessions instead of waiting for the clients to leave,
                // which would last until the end of the run.
                p.start(QStringLiteral("pg_ctlcluster"), {QStringLiteral("--mode"), QStringLiteral("fast"), cluster.value(0),
                                                          cluster.value(1), action});
                p.waitForFinished(60000);
                const int code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
                if (code != 0)
                    err << "pg_ctlcluster " << action << ": " << QString::fromLocal8Bit(p.readAll()).trimmed() << Qt::endl;
                return code;
            };
            int code = ctl(QStringLiteral("stop"));
            // The start is tried even if the stop reported an error, so the server isn't left
            // down. The OR keeps a nonzero code from either step: stop 1 and start 0 give 1. It is
            // used for the note; the start time decides.
            code = ctl(QStringLiteral("start")) | code;
            const bool restarted = !before.isEmpty() && startTime() != before;
            // startTime() runs before the elapsed time is read, so the reported milliseconds cover
            // stop, start and the wait for the first accepted connection.
            r.restartNote = restarted ? QStringLiteral("server restarted in %1 ms").arg(down.elapsed())
                                      : QStringLiteral("the server could not be restarted (pg_ctlcluster exit %1)").arg(code);
            if (!restarted)
                r.unexpected << r.restartNote;
        }
        // Samples end with the planned time, since afterwards the clients are closing down.
        if (t < total) {
            const int c = sampleConnections(admin);
            r.maxConnections = std::max(r.maxConnections, c);
            // The steady state: after the start-up and away from the faults.
            if (t > total / 10 && t < total * 25 / 100)
                r.firstHalfMax = std::max(r.firstHalfMax, c);
            if (t > total * 75 / 100)
                r.secondHalfMax = std::max(r.secondHalfMax, c);
        }
    }
    for (auto &p : procs) {
        // Whoever is still running after the grace time is ended here, so that no process writes
        // to a log or holds a connection during the checks. Such clients aren't counted in
        // r.killed.
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
    // Covers the whole time until the last client ended and is the divisor for ops/s.
    r.seconds = clock.elapsed() / 1000.0;
    // The server needs a moment to close the sessions of processes that have just gone; counting
    // at once could report them as left over.
    QThread::msleep(500);
    r.connectionsAfter = sampleConnections(admin);
    // No lock outlives its holder: neither the counter's lock file of a killed
    // client nor a lock on the server.
    r.stuckLocks = QFile::exists(counter + QStringLiteral(".lock")) ? 1 : 0;
    if (admin) {
        // The join keeps locks that belong to the load database. Locks on shared objects have no
        // matching row in pg_database and drop out.
        const Result locks = admin->exec(QStringLiteral("SELECT count(*) FROM pg_locks l JOIN pg_database d ON d.oid = l.database "
                                                        "WHERE d.datname = '%1' AND l.pid <> pg_backend_pid()")
                                             .arg(kAlias));
        r.stuckLocks += locks.ok ? locks.value().toInt() : 0;
    }

    // --- the logs ---
    QHash<QString, int> idOwner; // relay client id -> client index
    std::vector<ClientLog> logs;
    for (int i = 0; i < n; ++i) {
        logs.push_back(readLog(QDir(work.path()).filePath(QStringLiteral("client-%1.log").arg(i + 1))));
        if (logs.back().done)
            ++r.finished;
    }
    // In a post line the old value comes last because it may contain spaces: "post 17 L2-a Teil
    // 17" means record 17, new value L2-a, old value "Teil 17". The new value must be a single
    // word.
    struct Post { int client; QString old, value; };
    QHash<qint64, QList<Post>> posts;
    QHash<int, int> drawn;
    QSet<QString> inserted;
    QSet<QString> received;
    QList<QPair<QString, QString>> sent; // target id, text
    // A message's sender and receiver have separate logs that may be read in either order, so this
    // pass gathers the facts and the relay check matches them afterwards.
    for (int i = 0; i < n; ++i) {
        for (const QString &l : std::as_const(logs[i].lines)) {
            const QStringList w = l.split(QLatin1Char(' '));
            const QString &kind = w.value(0);
            if (kind == QLatin1String("op")) {
                // An op line reads: step, milliseconds, result, then the error text. The entry is
                // created on first sight, so a step that had nothing but errors still gets a row
                // in the table.
                StepFigures &s = r.steps[w.value(1)];
                const QString result = w.value(3);
                if (result == QLatin1String("ok")) {
                    s.ms << w.value(2).toDouble();
                } else if (result == QLatin1String("conflict")) {
                    // A conflict is a completed round trip, so its time counts in the percentiles
                    // and in ops/s just like a success.
                    ++s.conflicts;
                    s.ms << w.value(2).toDouble();
                } else {
                    ++s.errors;
                    const QString text = w.mid(4).join(QLatin1Char(' '));
                    const int at = int(logs[i].lines.indexOf(l));
                    // An error followed directly by an offline line means the connection went
                    // away. That is excused in a run with a restart; in other runs it is an
                    // unexpected error. Past the end of the log value() gives an empty string,
                    // which doesn't match.
                    const bool lost = logs[i].lines.value(at + 1).startsWith(QLatin1String("offline "));
                    if (lost && !o.restart.isEmpty() && faults)
                        ++r.connectionLost;
                    else
                        r.unexpected << QStringLiteral("client %1, %2: %3").arg(i + 1).arg(w.value(1), text);
                }
            } else if (kind == QLatin1String("post")) {
                posts[w.value(1).toLongLong()].append({i + 1, w.mid(3).join(QLatin1Char(' ')), w.value(2)});
            } else if (kind == QLatin1String("drawn")) {
                const int number = w.value(1).toInt();
                // If clients 2 and 7 both log number 15, the entry reads "15 (clients 2 and 7)".
                // The newer owner replaces the older one, so a third draw is reported against the
                // second.
                if (drawn.contains(number))
                    r.duplicates << QStringLiteral("%1 (clients %2 and %3)").arg(number).arg(drawn.value(number)).arg(i + 1);
                drawn.insert(number, i + 1);
            } else if (kind == QLatin1String("insert")) {
                inserted.insert(w.value(3));
            } else if (kind == QLatin1String("sent")) {
                sent.append({w.value(1), w.mid(2).join(QLatin1Char(' '))});
            } else if (kind == QLatin1String("received")) {
                // The receiver's index is part of the key, so a text that reached the wrong client
                // doesn't count as delivered. The set swallows repeats, while relayReceived counts
                // every line.
                received.insert(QStringLiteral("%1 %2").arg(i).arg(w.mid(2).join(QLatin1Char(' '))));
                ++r.relayReceived;
            } else if (kind == QLatin1String("offline")) {
                ++r.offline;
                if (r.offlineTexts.size() < 3)
                    r.offlineTexts << w.mid(1).join(QLatin1Char(' '));
            } else if (kind == QLatin1String("online")) {
                ++r.online;
            } else if (kind == QLatin1String("mem")) {
                // The highest value of a single client, not the sum over them.
                r.peakMemoryKb = std::max(r.peakMemoryKb, w.value(1).toLongLong());
            } else if (kind == QLatin1String("id")) {
                // A client with several sessions has several ids, all leading to the same index.
                idOwner.insert(w.value(1), i);
            }
        }
    }
    // Relay: every line the server took must have arrived, unless its
    // receiver's session ended (killed, or cut by the server's restart).
    for (const auto &[target, text] : std::as_const(sent)) {
        ++r.relaySent;
        const int owner = idOwner.value(target, -1);
        if (owner >= 0 && received.contains(QStringLiteral("%1 %2").arg(owner).arg(text)))
            continue;
        // A missing message counts as lost when its receiver logged done and the target was its
        // last id, meaning that the session should have been there to take it. An unknown id, an
        // unfinished client or an earlier id means the session had ended.
        if (owner < 0 || !logs[owner].done || logs[owner].lastId != target)
            ++r.relayToEnded;
        else
            r.relayLost << QStringLiteral("to client %1: %2").arg(owner + 1).arg(text);
    }

    // --- the database ---
    if (!admin)
        admin = connect(adminSettings(false));
    // Without a connection this whole part is skipped; halfWritten then stays -1 and the run
    // fails.
    if (admin) {
        const Dialect &d = admin->dialect();
        // Lost updates: a post that saw the value `old` must be the only one
        // that did (else it overwrote a change it had not seen), its value must
        // be in the audit log, and the table holds the last value of the chain.
        QHash<qint64, QSet<QString>> audited;
        // The first arg call fills %1 to %4 together; each later call takes the lowest marker
        // left, so hot goes to %5 and the tag to %6. Their order must stay as it is.
        const Result audit = admin->exec(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = 'U' AND %1 <= %5 AND %2 LIKE 'L%6-%'")
                                             .arg(d.quoteName(QStringLiteral("ZKID")), d.quoteName(QStringLiteral("Benennung")),
                                                  d.quoteName(zk::audit::auditTableName(QStringLiteral("Teile"))),
                                                  d.quoteName(QStringLiteral("Audit Update Type")))
                                             .arg(o.hot)
                                             .arg(tag));
        for (const QVariantList &row : audit.rows)
            audited[row.value(0).toLongLong()].insert(row.value(1).toString());
        const Result now = admin->exec(QStringLiteral("SELECT ZKID, Benennung FROM Teile WHERE ZKID <= %1").arg(o.hot));
        QHash<qint64, QString> current;
        for (const QVariantList &row : now.rows)
            current.insert(row.value(0).toLongLong(), row.value(1).toString());
        // A failed query also leaves its set empty, so the comparisons below may then report posts
        // as lost in addition to this entry.
        if (!audit.ok || !now.ok)
            r.unexpected << QStringLiteral("check: ") + admin->lastError().text;
        int unlogged = 0;
        for (auto it = posts.cbegin(); it != posts.cend(); ++it) {
            QSet<QString> olds;
            for (const Post &p : it.value()) {
                // A clean chain such as Teil 17, L2-a, L2-b has the old values Teil 17 and L2-a,
                // each once. If two clients both post over Teil 17, the second hit shows that one
                // of them overwrote the other. The test relies on values being unique within a
                // run.
                if (olds.contains(p.old))
                    r.lostUpdates << QStringLiteral("record %1: two posts over \"%2\"").arg(it.key()).arg(p.old);
                olds.insert(p.old);
                if (!audited.value(it.key()).contains(p.value))
                    r.lostUpdates << QStringLiteral("record %1: \"%2\" of client %3 is not in the audit log")
                                         .arg(it.key()).arg(p.value).arg(p.client);
            }
            // The end of the chain was nobody's old value. In the example L2-b may stand in the
            // table; finding L2-a there means the later post is gone.
            if (olds.contains(current.value(it.key())))
                r.lostUpdates << QStringLiteral("record %1: the table holds \"%2\", which a later post replaced")
                                     .arg(it.key()).arg(current.value(it.key()));
        }
        // Counts audited values beyond the logged posts. A record without any logged post
        // contributes all of its audited values, because posts.value() then gives an empty list.
        for (auto it = audited.cbegin(); it != audited.cend(); ++it)
            unlogged += int(it.value().size()) - int(posts.value(it.key()).size());
        // Posts a killed client made but could not log any more are fine; more are not.
        if (unlogged > r.killed)
            r.lostUpdates << QStringLiteral("%1 audited changes that no client saw succeed").arg(unlogged);
        // This run's inserts: the article numbers carry the run.
        const QString mine = QStringLiteral("Artikelnummer LIKE 'LD%1-%'").arg(tag);
        // An insert repeated after its answer got lost would leave two rows with the same article
        // number.
        const Result twice = admin->exec(QStringLiteral("SELECT Artikelnummer, count(*) FROM Teile WHERE %1 "
                                                        "GROUP BY Artikelnummer HAVING count(*) > 1").arg(mine));
        for (const QVariantList &row : twice.rows)
            r.postedTwice << row.value(0).toString();
        // Complements the drawn lines of the logs: it also catches a number whose draw a killed
        // client could no longer log.
        const Result numbers = admin->exec(QStringLiteral("SELECT Zeichnungsnummer, count(*) FROM Teile WHERE %1 "
                                                          "GROUP BY Zeichnungsnummer HAVING count(*) > 1").arg(mine));
        for (const QVariantList &row : numbers.rows)
            r.duplicates << QStringLiteral("%1 in the table").arg(row.value(0).toString());
        const Result present = admin->exec(QStringLiteral("SELECT Artikelnummer FROM Teile WHERE %1").arg(mine));
        QSet<QString> inTable;
        for (const QVariantList &row : present.rows)
            inTable.insert(row.value(0).toString());
        // Checked in one direction: a logged insert must exist, but a row without a log line is
        // accepted, since a client can be killed between the commit and its log entry.
        for (const QString &a : std::as_const(inserted))
            if (!inTable.contains(a))
                r.lostUpdates << QStringLiteral("insert %1 is not in the table").arg(a);
        const Result half = admin->exec(QStringLiteral("SELECT count(*) FROM Teile WHERE %1 "
                                                       "AND (Benennung IS NULL OR Zeichnungsnummer IS NULL)").arg(mine));
        r.halfWritten = half.ok ? half.value().toInt() : -1;
    }
    return r;
}

// single is null for the baseline run itself; its comparison columns then show a dash.
void printRun(const RunResult &r, const RunResult *single)
{
    out << "\n=== " << r.clients << (r.clients == 1 ? " client" : " clients") << ", " << QString::number(r.seconds, 'f', 0)
        << " s" << (r.killed ? QStringLiteral(", %1 killed").arg(r.killed) : QString()) << " ===\n";
    // A negative width aligns left, a positive one right. The heading and the rows below use the
    // same widths, so change them together.
    out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
               .arg(QStringLiteral("step"), -8)
               .arg(QStringLiteral("ops/s"), 8)
               .arg(QStringLiteral("median ms"), 10)
               .arg(QStringLiteral("p95 ms"), 9)
               .arg(QStringLiteral("p99 ms"), 9)
               .arg(QStringLiteral("1 client p95"), 13)
               .arg(QStringLiteral("p95 ratio"), 10)
        << "  conflicts\n";
    for (const auto &[step, f] : r.steps) {
        const double p95 = percentile(f.ms, 0.95);
        QString base = QStringLiteral("-"), ratio = QStringLiteral("-");
        if (single && single->steps.count(step)) {
            const double b = percentile(single->steps.at(step).ms, 0.95);
            base = QString::number(b, 'f', 2);
            // A base of 0, from a step without timings or below the clock's resolution, keeps the
            // dash instead of dividing by zero. A p95 of 12 ms against 8 ms prints 1.50.
            if (b > 0)
                ratio = QString::number(p95 / b, 'f', 2);
        }
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                   .arg(step, -8)
                   .arg(QString::number(f.ms.size() / r.seconds, 'f', 1), 8)
                   .arg(QString::number(percentile(f.ms, 0.5), 'f', 2), 10)
                   .arg(QString::number(p95, 'f', 2), 9)
                   .arg(QString::number(percentile(f.ms, 0.99), 'f', 2), 9)
                   .arg(base, 13)
                   .arg(ratio, 10)
            << "  " << f.conflicts << "\n";
    }
    out << "conflicts (expected): " << std::accumulate(r.steps.begin(), r.steps.end(), 0, [](int a, const auto &s) {
        return a + s.second.conflicts;
    }) << "\n";
    out << "unexpected errors: " << r.unexpected.size() << "\n";
    // The lists are cut to five examples; the count printed before them is the full one.
    for (const QString &e : r.unexpected.mid(0, 5))
        out << "  " << e << "\n";
    if (!r.restartNote.isEmpty())
        out << r.restartNote << "; steps that lost the connection: " << r.connectionLost << ", went offline: " << r.offline
            << ", back online: " << r.online << "\n";
    for (const QString &t : r.offlineTexts)
        out << "  offline: " << t << "\n";
    out << "lost updates: " << r.lostUpdates.size() << "\n";
    for (const QString &e : r.lostUpdates.mid(0, 5))
        out << "  " << e << "\n";
    out << "duplicate counter numbers: " << r.duplicates.size() << "\n";
    for (const QString &e : r.duplicates.mid(0, 5))
        out << "  " << e << "\n";
    out << "inserts posted twice: " << r.postedTwice.size() << ", half-written records: " << r.halfWritten << "\n";
    out << "relay: sent " << r.relaySent << ", received " << r.relayReceived << ", to sessions that ended "
        << r.relayToEnded << ", lost " << r.relayLost.size() << "\n";
    for (const QString &e : r.relayLost.mid(0, 5))
        out << "  " << e << "\n";
    // GREW uses the same limit as failed(), twice the number of clients, and both must change
    // together.
    out << "server connections: at most " << r.maxConnections << " (early " << r.firstHalfMax << ", late "
        << r.secondHalfMax << "; clients " << r.clients << " x 2" << (r.secondHalfMax > 2 * r.clients ? ", GREW" : "")
        << "), after the run " << r.connectionsAfter
        << "; locks left after the run: " << r.stuckLocks << "\n";
    out << "clients that finished: " << r.finished << " of " << r.clients << ", peak memory of a client "
        << r.peakMemoryKb / 1024 << " MiB" << Qt::endl;
}

// A counter on a full file system: the draw fails with its German message and
// the file keeps its bytes.
bool fullDisk()
{
    // The directory serves as the mount point. It must be unmounted before this object's
    // destructor runs, because a mount point can't be removed.
    QTemporaryDir dir;
    const QString mountPoint = dir.path();
    // Mounting needs special rights. Without them the check is reported as not run and returns
    // true, so it doesn't make the whole program fail. The small size fills after at most 16
    // blocks of 4096 bytes.
    if (::mount("tmpfs", mountPoint.toLocal8Bit().constData(), "tmpfs", 0, "size=64k") != 0) {
        out << "\n=== full disk ===\nnot run: no tmpfs can be mounted here (" << strerror(errno) << ")" << Qt::endl;
        return true;
    }
    const QString counter = QDir(mountPoint).filePath(QStringLiteral("zeichnung.cnt"));
    QString error;
    // Drawn while there is still room; its number is the base for the last comparison.
    const std::optional<int> first = DrawCounter(counter, CounterStep::Up, &error);
    QFile c(counter);
    QByteArray before;
    if (c.open(QIODevice::ReadOnly))
        before = c.readAll();
    c.close();
    {
        QFile filler(QDir(mountPoint).filePath(QStringLiteral("fuell.bin")));
        if (filler.open(QIODevice::WriteOnly)) {
            const QByteArray block(4096, 'x');
            // QFile buffers writes, so a write alone could succeed on a full disk. The flush
            // forces the bytes out and returns false once no room is left, which ends the loop.
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        }
    }
    QString fullError;
    const std::optional<int> second = DrawCounter(counter, CounterStep::Up, &fullError);
    QByteArray after;
    if (c.open(QIODevice::ReadOnly))
        after = c.readAll();
    c.close();
    // Makes room again, so that the third draw shows whether the counter recovers from the refused
    // one.
    QFile::remove(QDir(mountPoint).filePath(QStringLiteral("fuell.bin")));
    const std::optional<int> third = DrawCounter(counter, CounterStep::Up, &error);
    ::umount(mountPoint.toLocal8Bit().constData());
    // The third number must directly follow the first, for example 1 and 2: the refused draw may
    // not use up a number. The test of first comes before its value is read.
    const bool ok = first && !second && !fullError.isEmpty() && before == after && third && *third == *first + 1;
    out << "\n=== full disk ===\n"
        << "draw on the full folder: " << (second ? QStringLiteral("number %1 (wrong)").arg(*second) : QStringLiteral("refused"))
        << "\nmessage: " << fullError << "\ncounter file unchanged: " << (before == after ? "yes" : "NO")
        << "\nnext draw with room again: " << (third ? QString::number(*third) : QStringLiteral("failed: ") + error)
        << (ok ? "" : "\nFULL DISK CHECK FAILED") << Qt::endl;
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    // Must exist before runClients, which needs it for the program's directory and for handling
    // process events.
    QCoreApplication app(argc, argv);
    Options o;
    const QStringList a = app.arguments();
    for (int i = 1; i < a.size(); ++i) {
        const QString &k = a.at(i);
        // Past the last argument this is an empty string. Options with a value skip it with ++i,
        // so it isn't taken for an option itself.
        const QString v = a.value(i + 1);
        if (k == QLatin1String("--clients")) {
            o.clients.clear();
            for (const QString &n : v.split(QLatin1Char(',')))
                o.clients << n.toInt();
            ++i;
        } else if (k == QLatin1String("--seconds")) {
            o.seconds = v.toInt(), ++i;
        } else if (k == QLatin1String("--records")) {
            o.records = v.toInt(), ++i;
        } else if (k == QLatin1String("--hot")) {
            o.hot = v.toInt(), ++i;
        } else if (k == QLatin1String("--kill")) {
            o.kill = v.toInt(), ++i;
        } else if (k == QLatin1String("--restart")) {
            o.restart = v, ++i;
        } else if (k == QLatin1String("--full-disk")) {
            o.fullDisk = true;
        } else if (k == QLatin1String("--check")) {
            o.check = true;
        } else {
            err << "unknown argument " << k << Qt::endl;
            // Leaves before the database is touched; 2 sets a wrong call apart from the 1 of a
            // failed preparation or check.
            return 2;
        }
    }
    // Base 36 yields digits and lower-case letters, at most 13 of them for 64 bits.
    const QString password = QString::number(QRandomGenerator::system()->generate64(), 36);
    QElapsedTimer t;
    t.start();
    if (!prepare(o, password))
        return 1;
    out << "load database: " << o.records << " parts, hot set " << o.hot << " records, prepared in " << t.elapsed() / 1000.0
        << " s" << Qt::endl;
    bool failed = false;
    int run = 0;
    // Has to come first, because every later table compares with it. It is run 1; with the default
    // list the runs for 10, 50 and 100 clients are 2, 3 and 4.
    const RunResult single = runClients(o, ++run, 1, password, false);
    printRun(single, nullptr);
    failed |= single.failed();
    for (int n : std::as_const(o.clients)) {
        const bool faults = o.kill > 0 || !o.restart.isEmpty();
        const RunResult r = runClients(o, ++run, n, password, faults);
        printRun(r, &single);
        // A failed run is remembered and the remaining ones still take place, so one start reports
        // on every number of clients.
        failed |= r.failed();
    }
    if (o.fullDisk)
        failed |= !fullDisk();
    out << (failed ? "\nSOME CHECKS FAILED" : "\nall checks passed") << Qt::endl;
    // Reads as (check && failed) ? 1 : 0. Without --check a failed run shows in the text while the
    // exit code stays 0.
    return o.check && failed ? 1 : 0;
}
