// zalkor-bench-recordset: a parts table of a million records and the record set
// a mask opens on it.
//
//   zalkor-bench-recordset generate --engine sqlite --folder DIR --records N
//   zalkor-bench-recordset generate --engine postgresql --records N   (PG* variables)
//   zalkor-bench-recordset run      --engine ... [--repeat 7]
//
// "run" times each step of a mask's work (median of the repeats after one
// warm-up round), beside the floor: the same queries run by zalkor-bench-floor,
// a minimal program on one connection, in the same run; and, for steps whose
// floor is below a millisecond, the bare command-line client (sqlite3, or the
// real psql binary, not Debian's wrapper) running the step's query. It ends with
// the peak memory of both programs and the plans of the search.
#include "bench/benchdata.h"
#include "platform/db/Connection.h"
#include "platform/db/RecordSet.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTextStream>

using namespace zk::db;

namespace {

// Both streams buffer their text; the Qt::endl after each message flushes it.
QTextStream out(stdout);
QTextStream err(stderr);

// Fixed paths. Where the program does not exist, runClient() returns -1, the client column shows a
// dash and the ratio is taken against the floor.
const QString kPsql = QStringLiteral("/usr/lib/postgresql/15/bin/psql");
const QString kSqlite3 = QStringLiteral("/usr/bin/sqlite3");

ColumnDef col(const char *name, const char *type)
{
    return {QString::fromLatin1(name), ColumnType::parse(QString::fromLatin1(type)), false};
}

// The generator draws from these lists by index with a fixed seed, so adding, removing or
// reordering entries changes the generated table and makes it differ from earlier ones.
const QStringList kNames = {
    QStringLiteral("Winkel"),      QStringLiteral("Halter"),       QStringLiteral("Abdeckblech"),
    QStringLiteral("Konsole"),     QStringLiteral("Lasche"),       QString::fromUtf8("Gehäusedeckel"),
    QStringLiteral("Montageplatte"), QStringLiteral("Seitenwand"), QStringLiteral("Bodenblech"),
    QString::fromUtf8("Rückwand"), QStringLiteral("Strebe"),       QStringLiteral("Flansch"),
    QStringLiteral("Schutzgitter"), QStringLiteral("Kabelkanal"),  QString::fromUtf8("Tür links"),
    QString::fromUtf8("Tür rechts"), QStringLiteral("Versteifung"), QString::fromUtf8("Lüftungsblech")};
const QStringList kMaterials = {QStringLiteral("S235JR"), QStringLiteral("DC01"),   QStringLiteral("1.4301"),
                                QStringLiteral("AlMg3"),  QStringLiteral("S355J2"), QStringLiteral("1.4571"),
                                QStringLiteral("DX51D+Z275")};
const QList<double> kThickness = {0.8, 1.0, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0};
const QStringList kCustomers = {
    QStringLiteral("Maschinenbau Keller GmbH"), QStringLiteral("Hofmann Anlagenbau"),
    QStringLiteral("Stahlbau Brenner KG"),      QString::fromUtf8("Fördertechnik Wiese GmbH"),
    QString::fromUtf8("Elektro Schäfer AG"),    QString::fromUtf8("Lüftungsbau Großmann")};
const QStringList kRemarks = {QStringLiteral("Kanten entgratet"), QStringLiteral("Biegeradius beachten"),
                              QStringLiteral("Schutzfolie einseitig"), QString::fromUtf8("Muster geprüft"),
                              QStringLiteral("nach Zeichnung Rev. B")};

template<typename T>
const T &pick(QRandomGenerator &rng, const QList<T> &list)
{
    // Takes exactly one draw from the generator. The list must not be empty, and the reference
    // returned points into it, so the list has to outlive its use.
    return list.at(int(rng.bounded(quint32(list.size()))));
}

// Returns an open connection, or null after printing the reason, so callers only need to test for
// null and leave.
std::unique_ptr<Connection> connect(const ConnectionSettings &s)
{
    std::unique_ptr<Connection> c = Connection::create(s);
    if (!c->open()) {
        err << "connection failed: " << c->lastError().text << Qt::endl;
        return nullptr;
    }
    return c;
}

// --- generate ------------------------------------------------------------------------

int generate(const bench::Options &o)
{
    if (o.engine == Engine::PostgreSQL) {
        // PostgreSQL cannot drop a database from a session connected to it, so this goes through a
        // separate maintenance connection. FORCE ends other sessions that would block the drop,
        // and template0 lets the encoding be chosen whatever the default template uses.
        std::unique_ptr<Connection> server = connect(bench::maintenanceSettings(o));
        if (!server)
            return 1;
        const QString name = server->dialect().quoteName(o.alias);
        if (!server->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name)).ok
            || !server->exec(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(name)).ok) {
            err << server->lastError().text << Qt::endl;
            return 1;
        }
    } else {
        QDir().mkpath(o.folder);
        // A file that does not exist is no error here; remove() then just returns false.
        QFile::remove(QDir(o.folder).filePath(kLocalDatabaseFile));
    }
    std::unique_ptr<Connection> c = connect(bench::settings(o));
    if (!c)
        return 1;
    const double ms = bench::timeMs([&] {
        if (!c->createTable(bench::kTable,
                            {col("ZKID", "AUTOINC"), col("ZKLock", "BOOLEAN"), col("Artikelnummer", "SHORTSTRING(30)"),
                             col("Benennung", "SHORTSTRING(60)"), col("Werkstoff", "SHORTSTRING(30)"),
                             col("Dicke", "DECIMAL(8,2)"), col("Laenge", "DECIMAL(10,2)"), col("Breite", "DECIMAL(10,2)"),
                             col("Kunde", "SHORTSTRING(60)"), col("Erstellt", "DATE"), col("Bemerkung", "MEMO")})) {
            err << c->lastError().text << Qt::endl;
            // A return would only leave the lambda, so a failure inside the timed part ends the
            // whole program.
            std::exit(1);
        }
        const QStringList fields = {QStringLiteral("ZKLock"),  QStringLiteral("Artikelnummer"), QStringLiteral("Benennung"),
                                    QStringLiteral("Werkstoff"), QStringLiteral("Dicke"),       QStringLiteral("Laenge"),
                                    QStringLiteral("Breite"),  QStringLiteral("Kunde"),         QStringLiteral("Erstellt"),
                                    QStringLiteral("Bemerkung")};
        // The fixed seed makes repeated runs of the same build fill the table with the same
        // values.
        QRandomGenerator rng(4711);
        const QDate start(2010, 1, 1);
        bench::insertBatches(*c, bench::kTable, fields, o.records, [&](int i, QVariantList &values) {
            // Row 42 becomes BL-0000042, and one row in 50, starting with row 0, has ZKLock set.
            // Lengths run from 20.00 to 2999.99 and widths from 20.00 to 1499.99. Dates fall on
            // one of the 5,500 days from the start date on, and about a quarter of the remarks are
            // NULL.
            values << (i % 50 == 0) << QStringLiteral("BL-%1").arg(i, 7, 10, QLatin1Char('0'))
                   << pick(rng, kNames) + QLatin1Char(' ') + QString::number(10 + rng.bounded(990))
                   << pick(rng, kMaterials) << pick(rng, kThickness) << double(2000 + rng.bounded(298000)) / 100.0
                   << double(2000 + rng.bounded(148000)) / 100.0 << pick(rng, kCustomers)
                   << start.addDays(rng.bounded(5500))
                   << (rng.bounded(4) == 0 ? QVariant() : QVariant(pick(rng, kRemarks)));
        });
        // The index the search uses, in the form each engine needs for a prefix
        // search that ignores case.
        const QString index = o.engine == Engine::SQLite
                                  ? QStringLiteral("CREATE INDEX teile_artikelnummer ON Teile (Artikelnummer COLLATE NOCASE)")
                                  : QStringLiteral("CREATE INDEX teile_artikelnummer ON teile (lower(artikelnummer) text_pattern_ops)");
        // The index is built once over the finished rows, which is cheaper than keeping it up to
        // date on every insert. ANALYZE then gathers the statistics the planner uses to choose it.
        if (!c->exec(index).ok || !c->exec(QStringLiteral("ANALYZE")).ok) {
            err << c->lastError().text << Qt::endl;
            std::exit(1);
        }
    });
    out << "generated " << o.records << " parts in " << qRound(ms) << " ms ("
        << (o.engine == Engine::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL")) << ")" << Qt::endl;
    return 0;
}

// --- run -------------------------------------------------------------------------------

struct ChildResult
{
    // Keyed by the step names the floor program prints. They must match bench::stepNames(), or the
    // report finds no floor for a step.
    QMap<QString, double> ms;
    qint64 peakKb = -1;
};

// Expects lines of a name, a tab and a number. If the program fails, the result stays empty; the
// report then shows -1 as the floor, runs no client and gives a ratio of 0.
ChildResult runFloor(const QStringList &arguments)
{
    ChildResult r;
    QProcess p;
    // Looked for in the folder of this program and given the same options, so both measure the
    // same database.
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/zalkor-bench-floor"), arguments);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        err << "floor failed: " << p.readAllStandardError() << Qt::endl;
        return r;
    }
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        // Also skips the empty piece that split() leaves after the last newline.
        if (parts.size() != 2)
            continue;
        if (parts.at(0) == "peak_kb")
            r.peakKb = parts.at(1).toLongLong();
        else
            r.ms.insert(QString::fromUtf8(parts.at(0)), parts.at(1).toDouble());
    }
    return r;
}

// Median wall time of the bare client running `sql` as its own process.
double runClient(const bench::Options &o, const QString &sql)
{
    QString program;
    QStringList args;
    if (o.engine == Engine::SQLite) {
        program = kSqlite3;
        args << QDir(o.folder).filePath(kLocalDatabaseFile) << sql;
    } else {
        program = kPsql;
        // -X skips the user's startup file, -q silences notices, and -A with -t prints bare rows,
        // so formatting adds little to the time. Anything beyond the database name comes from the
        // PG* variables.
        args << QStringLiteral("-X") << QStringLiteral("-q") << QStringLiteral("-A") << QStringLiteral("-t")
             << QStringLiteral("-d") << o.alias << QStringLiteral("-c") << sql;
    }
    if (!QFile::exists(program))
        return -1;
    QList<double> times;
    // Runs once more than asked, and the first run only warms up. With a repeat of 7, eight
    // processes start and seven times count.
    for (int i = 0; i <= o.repeat; ++i) {
        QProcess p;
        // Output goes straight to the null device, so reading it through a pipe is not part of the
        // time.
        p.setStandardOutputFile(QProcess::nullDevice());
        const double ms = bench::timeMs([&] {
            p.start(program, args);
            p.waitForFinished(-1);
        });
        if (p.exitCode() != 0) {
            err << program << " failed: " << p.readAllStandardError() << Qt::endl;
            return -1;
        }
        if (i > 0)
            times << ms;
    }
    return bench::median(times);
}

QStringList plan(Connection &c, const QString &sql)
{
    const QString explain = (c.engine() == Engine::SQLite ? QStringLiteral("EXPLAIN QUERY PLAN ") : QStringLiteral("EXPLAIN "))
                          + sql;
    const Result r = c.exec(explain);
    QStringList lines;
    // SQLite puts the readable text in the last of several columns, while PostgreSQL returns a
    // single one, so the last column serves both.
    for (const QVariantList &row : r.rows)
        lines << row.value(row.size() - 1).toString();
    return lines;
}

int run(const bench::Options &o, const QStringList &arguments)
{
    std::unique_ptr<Connection> c = connect(bench::settings(o));
    if (!c)
        return 1;
    const bench::StepSql sql = bench::stepSql(o.engine);
    const QStringList names = bench::stepNames();
    // One list per step. The positions in here, in t, in names and in clientSql below all mean the
    // same step and have to be changed together.
    QList<QList<double>> times(names.size());
    // Each round is a mask window of its own: a new record set whose first open
    // selects the newest record. The previous round's is freed before the clock runs.
    auto rs = std::make_unique<RecordSet>(*c);
    RecordSet::Stats stats;
    int records = 0;
    bool ok = true;
    // Reports only the first failure. The steps left in that round still run, then the loop ends
    // and run() returns 1 without a report.
    auto check = [&](bool step, const char *what) {
        if (!step && ok) {
            err << "step failed: " << what << ": " << rs->lastError().text << rs->lastPostError().text << Qt::endl;
            ok = false;
        }
    };
    // Round 0 is the warm-up, so a repeat of 7 makes eight rounds.
    for (int r = 0; r <= o.repeat && ok; ++r) {
        rs = std::make_unique<RecordSet>(*c);
        QList<double> t(names.size());
        t[0] = bench::timeMs([&] {
            const Result newest = c->exec(sql.newestKey);
            check(newest.ok, "newest key");
            check(rs->open(bench::kTable, QStringLiteral("Where ZKID = %1").arg(newest.value().toLongLong())), "open");
            check(rs->recordCount() == 1, "one record");
        });
        // The next two steps build on this one: last() moves within the 1,000 records found, and
        // the edit changes the record it stops on.
        t[1] = bench::timeMs([&] {
            check(rs->open(bench::kTable, bench::searchLine(o.engine)), "search");
            check(rs->recordCount() == 1000, "1000 records");
        });
        t[2] = bench::timeMs([&] { check(rs->last(), "last"); });
        t[3] = bench::timeMs([&] {
            check(rs->edit(), "edit");
            // The round number makes the value differ from the one the previous round wrote.
            check(rs->setValue(QStringLiteral("Benennung"), QStringLiteral("Zalkor %1").arg(r)), "set value");
            check(rs->post(), "post");
        });
        // Opens the table without a condition. The count is taken within the timed step, and the
        // step to the middle record needs it afterwards.
        t[4] = bench::timeMs([&] {
            check(rs->open(bench::kTable), "open table");
            records = rs->recordCount();
        });
        t[5] = bench::timeMs([&] { check(rs->last(), "last record"); });
        t[6] = bench::timeMs([&] { check(rs->moveTo(records / 2), "middle"); });
        if (r > 0) {
            for (int i = 0; i < names.size(); ++i)
                times[i] << t.at(i);
        }
        // Each round has a new record set with counters of its own, so they are added up here.
        // Unlike the times, they include the warm-up round.
        stats.statements += rs->stats().statements;
        stats.rowsFetched += rs->stats().rowsFetched;
        stats.windows += rs->stats().windows;
        stats.offsetWindows += rs->stats().offsetWindows;
        stats.counts += rs->stats().counts;
    }
    if (!ok)
        return 1;
    // Read before the report's own queries, so that the figure covers the rounds alone.
    const qint64 peak = bench::peakMemoryKb();
    rs.reset();

    const ChildResult floor = runFloor(arguments);
    // The key of the record that the client's UPDATE will change.
    const qint64 lastKey = c->exec(sql.searchLast).value().toLongLong();
    // One statement per step, in the order of stepNames(). The offset of the middle window is
    // rounded down to a full thousand by integer division: 12,345 records give 6,172 and then
    // 6,000.
    const QStringList clientSql = {
        QStringLiteral("SELECT * FROM %1 WHERE ZKID = (SELECT max(ZKID) FROM %1)").arg(c->dialect().quoteName(bench::kTable)),
        sql.search,
        sql.searchLast,
        QStringLiteral("UPDATE %1 SET %2 = 'client' WHERE %3 = %4")
            .arg(c->dialect().quoteName(bench::kTable), c->dialect().quoteName(QStringLiteral("Benennung")),
                 c->dialect().quoteName(QStringLiteral("ZKID")))
            .arg(lastKey),
        sql.count + QStringLiteral("; ") + sql.firstWindow,
        sql.lastWindow,
        sql.middleWindow.arg((records / 2 / 1000) * 1000)};

    const QString engineName = o.engine == Engine::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL 15");
    out << Qt::endl
        << "Record set on " << engineName << ", " << records << " records, median of " << o.repeat << " runs" << Qt::endl;
    out << QStringLiteral("%1 %2 %3 %4 %5  %6").arg(QStringLiteral("step"), -28)
                                               .arg(QStringLiteral("zalkor ms"), 10)
                                               .arg(QStringLiteral("floor ms"), 10)
                                               .arg(QStringLiteral("client ms"), 10)
                                               .arg(QStringLiteral("ratio"), 7)
                                               .arg(QStringLiteral("against"))
        << Qt::endl;
    for (int i = 0; i < names.size(); ++i) {
        const double mine = bench::median(times.at(i));
        const double base = floor.ms.value(names.at(i), -1);
        // The bare client only where the floor is below a millisecond.
        const double client = base >= 0 && base < 1.0 ? runClient(o, clientSql.at(i)) : -1;
        const bool againstClient = client > 0;
        // A step of 0.6 ms with a floor of 0.4 ms and a client of 3 ms is set against the client,
        // giving 0.20. One of 6 ms with a floor of 5 ms is set against the floor, giving 1.20.
        // Zero means there was nothing to compare with.
        const double ratio = againstClient ? mine / client : (base > 0 ? mine / base : 0);
        out << QStringLiteral("%1 %2 %3 %4 %5  %6")
                   .arg(names.at(i), -28)
                   .arg(mine, 10, 'f', 3)
                   .arg(base, 10, 'f', 3)
                   .arg(client < 0 ? QStringLiteral("-") : QString::number(client, 'f', 3), 10)
                   .arg(QString::number(ratio, 'f', 2), 7)
                   .arg(againstClient ? QStringLiteral("client") : QStringLiteral("floor"))
            << Qt::endl;
    }
    // Whole MiB, rounded down. A floor that reported no peak has -1 here, which the integer
    // division turns into 0.
    out << "peak memory (VmHWM): zalkor " << peak / 1024 << " MiB, floor " << floor.peakKb / 1024 << " MiB" << Qt::endl;
    out << "record set: " << stats.statements << " statements, " << stats.rowsFetched << " rows read, "
        << stats.windows << " windows (" << stats.offsetWindows << " by OFFSET), " << stats.counts << " counts" << Qt::endl;
    out << "plan of the search:" << Qt::endl;
    // The plan is asked for with a limit because the planner takes one into account; 1001 is one
    // more than the search finds.
    for (const QString &line : plan(*c, sql.search + QStringLiteral(" LIMIT 1001")))
        out << "  " << line << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    const bench::Options o = bench::parseOptions(args);
    // Wrong usage exits with 2, while a failure during the work gives 1. An error from
    // parseOptions() is printed in place of the usage text.
    if (!o.error.isEmpty() || (mode != QLatin1String("generate") && mode != QLatin1String("run"))) {
        err << (o.error.isEmpty() ? QStringLiteral("usage: zalkor-bench-recordset generate|run --engine sqlite|postgresql "
                                                   "[--folder DIR] [--records N] [--repeat N]")
                                  : o.error)
            << Qt::endl;
        return 2;
    }
    if (mode == QLatin1String("generate"))
        return generate(o);
    // Drops only the program's name, so the floor program receives the word run followed by the
    // options.
    return run(o, args.mid(1));
}
