// zalkor-bench-grid: the record grid over a table of a million parts, each
// step beside its floor: the same statements through one plain connection in
// the same run.
//
//   zalkor-bench-grid generate --engine sqlite --folder DIR --records N
//   zalkor-bench-grid generate --engine postgresql --records N   (PG* variables)
//   zalkor-bench-grid run      --engine ... [--repeat 7]
//
// Steps: open the grid (count and first page); first page after a sort on an
// indexed and on an unindexed column; scroll to the middle and to the end; a
// filter of typed values returning about 500 rows; group by a column of 30
// values and open one group; the footer's sum over the whole table. The grid
// reads through its reader thread (a second session), as in the mask. "run"
// prints the median of each step and of its floor, their ratio, and the
// process's peak memory.
#include "bench/benchdata.h"
#include "masks/grid/GridFilter.h"
#include "masks/gridview/GroupModel.h"
#include "platform/db/Connection.h"
#include "platform/db/RecordSet.h"
#include "platform/db/SelectionReader.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>

using namespace zk::db;
using namespace zk::masks::grid;

namespace {

// Builds a reproducible parts table, or times grid operations on it against hand-written SQL for
// the same data. In run mode one connection serves the record set, its reader and the group model,
// while a second one runs the floor statements. Each step is a set of closures over these shared
// objects, called as prepare, step, floor in every round. The steps run in list order and some
// rely on the sort, filter or grouping an earlier one left behind. Run mode needs the table that
// generate mode created.
QTextStream out(stdout);
QTextStream err(stderr);

const QString kTable = QStringLiteral("GridTeile");

ColumnDef col(const char *name, const char *type)
{
    return {QString::fromLatin1(name), ColumnType::parse(QString::fromLatin1(type)), false};
}

// Each call opens a session of its own, owned by the caller. On failure the reason is already
// printed and null comes back, so callers just test the pointer and return 1.
std::unique_ptr<Connection> connect(const ConnectionSettings &s)
{
    std::unique_ptr<Connection> c = Connection::create(s);
    if (!c->open()) {
        err << "connection failed: " << c->lastError().text << Qt::endl;
        return nullptr;
    }
    return c;
}

bool run(Connection &c, const QString &sql)
{
    if (c.exec(sql).ok)
        return true;
    err << c.lastError().text << " [" << sql << "]" << Qt::endl;
    return false;
}

// Destroys what an earlier call generated: the whole PostgreSQL database or the SQLite file is
// replaced, not just the table.
int generate(const bench::Options &o)
{
    if (o.engine == Engine::PostgreSQL) {
        // PostgreSQL cannot drop the database a session is connected to, so this goes through a
        // separate maintenance connection, closed at the end of the block.
        std::unique_ptr<Connection> server = connect(bench::maintenanceSettings(o));
        if (!server)
            return 1;
        const QString name = server->dialect().quoteName(o.alias);
        // FORCE ends sessions still open on the old database, which would otherwise block the
        // drop. template0 accepts an encoding that differs from the one of template1.
        if (!run(*server, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name))
            || !run(*server, QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(name)))
            return 1;
    } else {
        QDir().mkpath(o.folder);
        // The result is ignored because on a first call there is no file to remove.
        QFile::remove(QDir(o.folder).filePath(kLocalDatabaseFile));
    }
    std::unique_ptr<Connection> c = connect(bench::settings(o));
    if (!c)
        return 1;
    // The time covers the table, the rows, the indexes and ANALYZE. A return inside the lambda
    // would leave only the lambda, so failures in it end the process with exit.
    const double ms = bench::timeMs([&] {
        if (!c->createTable(kTable, {col("ZKID", "AUTOINC"), col("Artikelnummer", "SHORTSTRING(30)"),
                                     col("Benennung", "SHORTSTRING(60)"), col("Gruppe", "SHORTSTRING(10)"),
                                     col("Menge", "INTEGER"), col("Preis", "DECIMAL(10,2)"), col("Erstellt", "DATE"),
                                     col("Bemerkung", "MEMO")})) {
            err << c->lastError().text << Qt::endl;
            std::exit(1);
        }
        const Dialect &d = c->dialect();
        const QStringList fields{QStringLiteral("Artikelnummer"), QStringLiteral("Benennung"), QStringLiteral("Gruppe"),
                                 QStringLiteral("Menge"),         QStringLiteral("Preis"),     QStringLiteral("Erstellt"),
                                 QStringLiteral("Bemerkung")};
        // The fixed seed makes the data the same for the same number of records. The columns draw
        // from one sequence, so adding or moving a draw changes the values that follow.
        QRandomGenerator rng(4711);
        const QDate start(2010, 1, 1);
        bench::insertBatches(*c, kTable, fields, o.records, [&](int i, QVariantList &values) {
            // The number is padded to seven digits, so 42 becomes GT-0000042 and text order equals
            // number order up to 9,999,999. Groups run from G01 to G30, quantities from 1 to 60
            // and prices from 1.00 to 999.99; about one remark in three is null.
            values << QStringLiteral("GT-%1").arg(i, 7, 10, QLatin1Char('0'))
                   << QStringLiteral("Teil %1").arg(rng.bounded(100000))
                   << QStringLiteral("G%1").arg(1 + rng.bounded(30), 2, 10, QLatin1Char('0')) << int(1 + rng.bounded(60))
                   << double(100 + rng.bounded(99900)) / 100.0 << d.bindValue(start.addDays(rng.bounded(5500)))
                   << (rng.bounded(3) == 0 ? QVariant() : QVariant(QStringLiteral("Bemerkung %1").arg(i)));
        });
        // The indexes a grid of this table would have: sort and prefix search
        // on the article number, the group column; none on the price.
        const bool pg = o.engine == Engine::PostgreSQL;
        const QString table = d.quoteName(kTable);
        // The second index serves prefix searches that ignore case. PostgreSQL needs the lower()
        // expression with text_pattern_ops to use an index for LIKE under most collations; SQLite
        // needs NOCASE, as its LIKE ignores case. ANALYZE comes last, so the planner's statistics
        // describe the filled table.
        const QStringList indexes{
            QStringLiteral("CREATE INDEX gridteile_artnr ON %1 (%2)").arg(table, d.quoteName(QStringLiteral("Artikelnummer"))),
            pg ? QStringLiteral("CREATE INDEX gridteile_artnr_ci ON %1 (lower(%2) text_pattern_ops)").arg(table, d.quoteName(QStringLiteral("Artikelnummer")))
               : QStringLiteral("CREATE INDEX gridteile_artnr_ci ON %1 (%2 COLLATE NOCASE)").arg(table, d.quoteName(QStringLiteral("Artikelnummer"))),
            QStringLiteral("CREATE INDEX gridteile_gruppe ON %1 (%2)").arg(table, d.quoteName(QStringLiteral("Gruppe"))),
            QStringLiteral("ANALYZE")};
        for (const QString &sql : indexes) {
            if (!run(*c, sql))
                std::exit(1);
        }
    });
    out << "generated " << o.records << " parts in " << qRound(ms) << " ms" << Qt::endl;
    return 0;
}

// Reads every row of a statement, as a grid page would be held.
int readAll(Connection &c, const QString &sql, const QVariantList &values = {})
{
    Query q = c.query(sql, values);
    // A failed floor statement ends the process, since its time would make the ratio meaningless.
    if (!q.isOk()) {
        err << q.error().text << " [" << sql << "]" << Qt::endl;
        std::exit(1);
    }
    int n = 0;
    QVariantList row;
    const int columns = q.record().count();
    while (q.next()) {
        // The list is refilled for each row: all values are fetched from the driver, but one row
        // at a time is kept.
        row.clear();
        for (int i = 0; i < columns; ++i)
            row << q.value(i);
        ++n;
    }
    return n;
}

// One line of the report. The closures capture locals of runSteps by reference, so a Step must not
// outlive that call.
struct Step
{
    QString name;
    std::function<void()> prepare; // untimed
    std::function<void()> step;
    std::function<void()> floor;
};

int runSteps(const bench::Options &o)
{
    std::unique_ptr<Connection> c = connect(bench::settings(o));
    std::unique_ptr<Connection> plain = connect(bench::settings(o));
    if (!c || !plain)
        return 1;
    const Dialect &d = c->dialect();
    const QString t = d.quoteName(kTable);
    const auto q = [&d](const char *name) { return d.quoteName(QString::fromLatin1(name)); };
    const QString key = q("ZKID");
    // Taken once: the steps only read, so the count holds for the whole run and the page positions
    // below can rest on it.
    const qint64 count = plain->exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)).value(0, 0).toLongLong();
    const int page = 1000;

    // The grid reads through its reader thread, as in the mask.
    SelectionReader reader(*c);
    // Declared after the reader it is given, so it is destroyed before it.
    RecordSet rs(*c);
    rs.setReader(&reader);
    if (!rs.open(kTable)) {
        err << rs.lastError().text << Qt::endl;
        return 1;
    }
    // Ends the process on the first failed grid call, so no median is printed for a step that did
    // not do its work.
    const auto check = [&rs](bool ok) {
        if (!ok) {
            err << rs.lastError().text << Qt::endl;
            std::exit(1);
        }
    };
    // About 500 rows: article numbers "GT-00012..." (1,000 of them) with at most 30 pieces.
    const QList<FilterItem> filter{{QStringLiteral("Artikelnummer"), ColumnKind::String, FilterOp::BeginsWith, QStringLiteral("gt-00012")},
                                   {QStringLiteral("Menge"), ColumnKind::Integer, FilterOp::LessEqual, qint64(30)}};
    const SqlCondition cond = buildFilter(filter, d);
    QVariantList condValues;
    // The floor query needs the values in the form the dialect binds, while setFilter is given
    // cond.values as they are.
    for (const QVariant &v : cond.values)
        condValues << d.bindValue(v);
    zk::masks::gridview::GroupModel groups([&rs] { return &rs; });
    // Rounded down to a page start: 1,000,000 rows give 500,000.
    const qint64 middle = (count / 2 / page) * page;
    // Start of the last page that holds rows: 1,000,000 gives 999,000 and 1,000,500 gives
    // 1,000,000. Without the - 1 a count that is a multiple of the page size would point past the
    // end, and the floor would read no rows.
    const qint64 lastStart = ((count - 1) / page) * page;

    // Each prepare takes back what its step did in the round before, so a step never finds its
    // work already done. The last round's state stays for the next entry: the filter is cleared by
    // the group step, and the grouping is left standing for the check at the end.
    QList<Step> steps{
        {QStringLiteral("open grid"), [&] { rs.close(); },
         [&] { check(rs.open(kTable)); },
         [&] {
             readAll(*plain, QStringLiteral("SELECT count(*) FROM %1").arg(t));
             readAll(*plain, QStringLiteral("SELECT * FROM %1 ORDER BY %2 ASC LIMIT %3").arg(t, key).arg(page + 1));
         }},
        {QStringLiteral("sort indexed column"), [&] { check(rs.setOrderLine(QString())); },
         [&] { check(rs.setOrderLine(QStringLiteral("ORDER BY Artikelnummer"))); },
         [&] {
             // The key as second sort column gives rows with equal values a fixed order.
             readAll(*plain, QStringLiteral("SELECT * FROM %1 ORDER BY %2 ASC, %3 ASC LIMIT %4").arg(t, q("Artikelnummer"), key).arg(page + 1));
             readAll(*plain, QStringLiteral("SELECT count(*) FROM %1").arg(t));
         }},
        {QStringLiteral("sort unindexed column"), [&] { check(rs.setOrderLine(QString())); },
         [&] { check(rs.setOrderLine(QStringLiteral("ORDER BY Preis"))); },
         [&] {
             readAll(*plain, QStringLiteral("SELECT * FROM %1 ORDER BY %2 ASC, %3 ASC LIMIT %4").arg(t, q("Preis"), key).arg(page + 1));
             readAll(*plain, QStringLiteral("SELECT count(*) FROM %1").arg(t));
         }},
        {QStringLiteral("scroll to middle"), [&] {
             // Starts each round in the default order on the first row, so the jump covers the
             // same distance every time.
             check(rs.setOrderLine(QString()));
             check(rs.first());
             check(rs.refresh());
         },
         [&] {
             check(rs.moveTo(int(middle)));
             // Reading a field makes the time include the row's data, not just the new position.
             rs.value(1);
         },
         [&] { readAll(*plain, QStringLiteral("SELECT * FROM %1 ORDER BY %2 ASC LIMIT %3 OFFSET %4").arg(t, key).arg(page).arg(middle)); }},
        {QStringLiteral("scroll to end"), [&] {
             // Sets no order itself: it relies on the default order restored by the step before.
             check(rs.first());
             check(rs.refresh());
         },
         [&] {
             // The floor for this step reads from the end in descending key order, so unlike the
             // middle step it has no OFFSET to skip over.
             check(rs.last());
             rs.value(1);
         },
         [&] { readAll(*plain, QStringLiteral("SELECT * FROM %1 ORDER BY %2 DESC LIMIT %3").arg(t, key).arg(count - lastStart)); }},
        {QStringLiteral("filter ~500 rows"), [&] { check(rs.setFilter(QString(), QVariantList())); },
         [&] { check(rs.setFilter(cond.sql, cond.values)); },
         [&] { readAll(*plain, QStringLiteral("SELECT * FROM %1 WHERE (%2) ORDER BY %3 ASC LIMIT %4").arg(t, cond.sql, key).arg(page + 1), condValues); }},
        {QStringLiteral("group by 30 values"), [&] { check(rs.setFilter(QString(), QVariantList())); groups.setGroupFields({}); },
         [&] { groups.setGroupFields({QStringLiteral("Gruppe")}); },
         [&] { readAll(*plain, QStringLiteral("SELECT %2, COUNT(*) FROM %1 GROUP BY %2 ORDER BY %2").arg(t, q("Gruppe"))); }},
        {QStringLiteral("open one group"), [&] { groups.setGroupFields({QStringLiteral("Gruppe")}); },
         [&] { groups.fetchMore(groups.index(6, 0)); groups.index(0, 1, groups.index(6, 0)).data(); },
         [&] {
             // With G01 to G30 in ascending order, row 6 of the group model is G07, so both sides
             // open the same group.
             readAll(*plain, QStringLiteral("SELECT * FROM %1 WHERE (%2 = ?) ORDER BY %3 ASC LIMIT 201").arg(t, q("Gruppe"), key), {QStringLiteral("G07")});
             readAll(*plain, QStringLiteral("SELECT count(*) FROM %1 WHERE (%2 = ?)").arg(t, q("Gruppe")), {QStringLiteral("G07")});
         }},
        {QStringLiteral("footer sum"), [] {},
         [&] { check(rs.summarize(QStringLiteral("SUM(") + q("Preis") + u')').has_value()); },
         [&] { readAll(*plain, QStringLiteral("SELECT SUM(%2) FROM %1").arg(t, q("Preis"))); }},
    };
    out << "rows\t" << count << Qt::endl;
    // A negative width aligns left, a positive one right; the rows below use the same widths.
    out << QStringLiteral("%1%2%3%4").arg(QStringLiteral("step"), -24).arg(QStringLiteral("ms"), 10).arg(QStringLiteral("floor ms"), 10).arg(QStringLiteral("ratio"), 8) << Qt::endl;
    for (const Step &s : steps) {
        QList<double> mine;
        QList<double> floor;
        for (int r = 0; r <= o.repeat; ++r) {
            s.prepare();
            // Step and floor are timed back to back in the same round, so a passing load on the
            // machine tends to hit both.
            const double a = bench::timeMs(s.step);
            const double b = bench::timeMs(s.floor);
            if (r == 0)
                continue; // warm-up
            mine << a;
            floor << b;
        }
        const double m = bench::median(mine);
        const double f = bench::median(floor);
        // The ratio is grid time over floor time: 12 ms against 8 ms prints 1.50. A floor of zero
        // prints 0.00 instead of dividing.
        out << QStringLiteral("%1%2%3%4").arg(s.name, -24).arg(m, 10, 'f', 2).arg(f, 10, 'f', 2).arg(f > 0 ? m / f : 0.0, 8, 'f', 2)
            << Qt::endl;
    }
    // Checks the grouping left by the last group step. A mismatch is reported but does not change
    // the exit code; a very small table may not contain all thirty values.
    if (groups.rowCount() != 30)
        err << "expected 30 groups, got " << groups.rowCount() << Qt::endl;
    // The peak belongs to the whole process, so it includes the floor queries as well as the grid.
    out << "peak_kb\t" << bench::peakMemoryKb() << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bench::Options o = bench::parseOptions(args);
    // A parse error takes precedence over the usage text. Wrong arguments return 2, failures while
    // working return 1.
    if (!o.error.isEmpty() || args.size() < 2) {
        err << (o.error.isEmpty() ? QStringLiteral("usage: zalkor-bench-grid generate|run ...") : o.error) << Qt::endl;
        return 2;
    }
    if (args.at(1) == QLatin1String("generate"))
        return generate(o);
    if (args.at(1) == QLatin1String("run"))
        return runSteps(o);
    err << "unknown mode " << args.at(1) << Qt::endl;
    return 2;
}
