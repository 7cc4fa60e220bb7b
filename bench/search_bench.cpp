// zalkor-bench-search: the record search on the parts table of a million
// records that zalkor-bench-recordset generates, and the search in all tables
// over 20 tables of 100,000 records.
//
//   zalkor-bench-search generate --engine sqlite --folder DIR   (after zalkor-bench-recordset generate)
//   zalkor-bench-search generate --engine postgresql
//   zalkor-bench-search run      --engine ... [--repeat 7]
//
// "generate" adds the indexes a site keeps on the searched fields and a
// second database of 20 tables. "run" times each search through the
// dialog's own code (the condition it builds, the WHERE line, the record
// set's open) and, in the same run and on the same data, the same statements
// through one plain connection (QSqlQuery) that reads every row it selects.
#include "bench/benchdata.h"
#include "platform/db/Connection.h"
#include "platform/db/RecordSet.h"
#include "records/search/SearchAllDlg.h"
#include "records/search/SearchCondition.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

using namespace zk::db;
using namespace zk::search;

namespace {

// Results go to out and messages to err, so the printed table can be redirected without them.
QTextStream out(stdout);
QTextStream err(stderr);

// run() builds its table names from the same count, so after a change the tables must be generated
// again.
constexpr int kTables = 20;
// Must stay a multiple of the batch size in generate(), which writes full batches: 100,000 / 500
// gives 200 per table.
constexpr int kTableRows = 100000;

// The second database: the 20 tables of the search in all tables.
bench::Options allTablesOptions(bench::Options o)
{
    // The database file has the same name in both places, so SQLite needs a folder of its own for
    // the second one. On PostgreSQL the database name gets a suffix instead. The options are a
    // copy, and the caller's stay as they were.
    if (o.engine == Engine::SQLite)
        o.folder = QDir(o.folder).filePath(QStringLiteral("all"));
    else
        o.alias += QStringLiteral("_all");
    return o;
}

// Returns null once the error is printed, so callers test the pointer and just leave with their
// exit code.
std::unique_ptr<Connection> connect(const ConnectionSettings &s)
{
    std::unique_ptr<Connection> c = Connection::create(s);
    if (!c->open()) {
        err << "connection failed: " << c->lastError().text << Qt::endl;
        return nullptr;
    }
    return c;
}

// Prints the error with its statement and returns false, which lets callers chain several
// statements with || and stop at the first that fails.
bool exec(Connection &c, const QString &sql)
{
    if (c.exec(sql).ok)
        return true;
    err << c.lastError().text << " [" << sql << "]" << Qt::endl;
    return false;
}

int generate(const bench::Options &o)
{
    // The parts table must already exist here, as the indexes are created on it. IF NOT EXISTS
    // lets this part run again on the same database, while the second database is built anew each
    // time.
    std::unique_ptr<Connection> c = connect(bench::settings(o));
    if (!c)
        return 1;
    // The indexes of the searched number and date fields.
    if (!exec(*c, QStringLiteral("CREATE INDEX IF NOT EXISTS teile_dicke ON %1 (%2)")
                      .arg(c->dialect().quoteName(bench::kTable), c->dialect().quoteName(QStringLiteral("Dicke"))))
        || !exec(*c, QStringLiteral("CREATE INDEX IF NOT EXISTS teile_erstellt ON %1 (%2)")
                         .arg(c->dialect().quoteName(bench::kTable), c->dialect().quoteName(QStringLiteral("Erstellt"))))
        || !exec(*c, QStringLiteral("ANALYZE")))
        return 1;

    const bench::Options all = allTablesOptions(o);
    if (o.engine == Engine::PostgreSQL) {
        // PostgreSQL cannot drop a database from a session connected to it, so both statements go
        // through a separate maintenance connection.
        std::unique_ptr<Connection> server = connect(bench::maintenanceSettings(o));
        if (!server)
            return 1;
        const QString name = server->dialect().quoteName(all.alias);
        // FORCE ends sessions still open on the old database, which would otherwise block the
        // drop. template0 allows UTF8 whatever encoding the server's default template has.
        if (!exec(*server, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name))
            || !exec(*server, QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(name)))
            return 1;
    } else {
        QDir().mkpath(all.folder);
        // The result is not checked, because on a first run there is no file to remove. An old
        // file would still hold the tables that are created below.
        QFile::remove(QDir(all.folder).filePath(kLocalDatabaseFile));
    }
    std::unique_ptr<Connection> a = connect(bench::settings(all));
    if (!a)
        return 1;
    const Dialect &d = a->dialect();
    // ZKID is missing from the INSERT further down, since the database numbers the records itself.
    // The other four columns are filled in the order given there.
    const QList<ColumnDef> columns = {{QStringLiteral("ZKID"), ColumnType::parse(QStringLiteral("AUTOINC")), false},
                                      {QStringLiteral("ZKLock"), ColumnType::parse(QStringLiteral("BOOLEAN")), false},
                                      {QStringLiteral("Artikelnummer"), ColumnType::parse(QStringLiteral("SHORTSTRING(30)")), false},
                                      {QStringLiteral("Kunde"), ColumnType::parse(QStringLiteral("SHORTSTRING(60)")), false},
                                      {QStringLiteral("Menge"), ColumnType::parse(QStringLiteral("INTEGER")), false}};
    // One of the four names contains Keller, the word the search in all tables looks for, so about
    // a quarter of the rows carry it.
    const QStringList customers = {QStringLiteral("Maschinenbau Keller GmbH"), QStringLiteral("Hofmann Anlagenbau"),
                                   QStringLiteral("Stahlbau Brenner KG"), QStringLiteral("Elektro Schäfer AG")};
    // The fixed seed gives the same rows on each engine and each run. One more draw inside the
    // loop would change all values after it.
    QRandomGenerator rng(815);
    for (int t = 1; t <= kTables; ++t) {
        // Names run from Liste01 to Liste20. run() forms them the same way for its floor, so both
        // places must change together.
        const QString table = QStringLiteral("Liste%1").arg(t, 2, 10, QLatin1Char('0'));
        if (!a->createTable(table, columns)) {
            err << a->lastError().text << Qt::endl;
            return 1;
        }
        constexpr int kBatch = 500;
        const QString row = QStringLiteral("(?, ?, ?, ?)");
        // One statement takes 500 rows of four values, 2,000 in all. It is prepared once per table
        // because a table name cannot be a bound value.
        Query batch = a->prepare(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) VALUES ")
                                     .arg(d.quoteName(table), d.quoteName(QStringLiteral("ZKLock")),
                                          d.quoteName(QStringLiteral("Artikelnummer")), d.quoteName(QStringLiteral("Kunde")),
                                          d.quoteName(QStringLiteral("Menge")))
                                 + QStringList(kBatch, row).join(QLatin1String(", ")));
        // One transaction per table spares a commit for each of its 200 batches.
        Transaction tx(*a);
        QVariantList values;
        for (int i = 1; i <= kTableRows; ++i) {
            // The values follow the column list of the INSERT. Every 50th record is locked, which
            // makes 2,000 per table that the lock rule has to leave out.
            values << (i % 50 == 0) << QStringLiteral("L%1-%2").arg(t).arg(i) << customers.at(int(rng.bounded(4)))
                   << int(rng.bounded(1000));
            if (i % kBatch == 0) {
                if (!batch.exec(values)) {
                    err << a->lastError().text << Qt::endl;
                    return 1;
                }
                // The next batch must begin empty, or it would hand over more values than the
                // statement has placeholders.
                values.clear();
            }
        }
        if (!tx.commit())
            return 1;
    }
    // Refreshes the planner's statistics for the new tables, as was done above for the parts
    // table.
    if (!exec(*a, QStringLiteral("ANALYZE")))
        return 1;
    out << "added the search indexes and " << kTables << " tables of " << kTableRows << " records" << Qt::endl;
    return 0;
}

// --- the plain connection -----------------------------------------------------

QSqlDatabase plainDatabase(const bench::Options &o, const QString &name)
{
    // Opens the same database as the program's connection, but straight through Qt's driver. A
    // failed open is printed and the handle returned all the same, so the caller has to check
    // isOpen().
    const ConnectionSettings s = bench::settings(o);
    QSqlDatabase db;
    if (o.engine == Engine::SQLite) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QDir(o.folder).filePath(kLocalDatabaseFile));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        // Host and port come from the usual PostgreSQL variables, with the local server and port
        // 5432 as defaults.
        db.setHostName(qEnvironmentVariable("PGHOST", QStringLiteral("localhost")));
        db.setPort(qEnvironmentVariable("PGPORT", QStringLiteral("5432")).toInt());
        db.setUserName(s.login);
        db.setPassword(s.password);
        db.setDatabaseName(s.alias);
    }
    if (!db.open())
        err << db.lastError().text() << Qt::endl;
    return db;
}

// Runs the statement and keeps every row, as a program that shows them would.
qint64 readAll(QSqlDatabase &db, const QString &sql, bool *ok)
{
    QSqlQuery q(db);
    // The rows are kept in the list below, and forward-only reading avoids a second copy in Qt's
    // result cache.
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        err << q.lastError().text() << " [" << sql << "]" << Qt::endl;
        *ok = false;
        // ok is set to false here and nowhere back to true, so one failure among several calls
        // that share the flag is not lost.
        return 0;
    }
    QList<QVariantList> rows;
    const int columns = q.record().count();
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < columns; ++i)
            row << q.value(i);
        rows << row;
    }
    // One row with one column is taken as the answer of a count: a count of 4,200 returns 4200 and
    // not 1. Other results return their number of rows. A one-column selection that happens to
    // find one record would return its value, so such a statement does not belong here.
    return rows.size() == 1 && columns == 1 ? rows.first().value(0).toLongLong() : rows.size();
}

// What a mask shows of a selection, as the record set asks for it: the first
// window of 1,000 records in key order (one more to see whether there are
// more) and, when there are more, the count.
qint64 floorSearch(QSqlDatabase &db, const Dialect &d, const QString &condition, bool *ok)
{
    // Both texts go in through one arg() call, so a percent sign in a LIKE pattern is not mistaken
    // for a placeholder. The brackets keep an OR inside the condition together.
    const QString from = QStringLiteral(" FROM %1 WHERE (%2)").arg(d.quoteName(bench::kTable), condition);
    const qint64 rows = readAll(db, QStringLiteral("SELECT *") + from + QStringLiteral(" ORDER BY %1 ASC LIMIT 1001")
                                                                             .arg(d.quoteName(QStringLiteral("ZKID"))),
                                ok);
    // 1,000 rows are the whole result and need no second statement. 1,001 mean there are more, and
    // the count is asked for. A failed first statement gives 0 and leaves ok false.
    return rows <= 1000 ? rows : readAll(db, QStringLiteral("SELECT count(*)") + from, ok);
}

struct Step
{
    // Printed as the label of the row and in error messages; the search itself does not use it.
    QString name;
    SearchInput input;
};

QList<Step> steps()
{
    // item picks the operator by its number on the given page, so 1 means something else on the
    // text page than on the number and date page. The numbers have to follow those
    // buildCondition() expects.
    auto make = [](const char *name, const char *field, ColumnKind kind, OperatorPage page, int item, const QString &v1,
                   const QString &v2 = {}) {
        Step s;
        s.name = QLatin1String(name);
        s.input.field = QLatin1String(field);
        s.input.kind = kind;
        s.input.page = page;
        s.input.item = item;
        s.input.value1 = v1;
        s.input.value2 = v2;
        return s;
    };
    // The values are given as texts, as a user types them, and turning them into SQL is part of
    // the measured time. The second value is needed by the date range alone. Dicke and Erstellt
    // are the fields that generate() indexes.
    return {make("beginnt mit (Artikelnummer)", "Artikelnummer", ColumnKind::String, OperatorPage::Text, 3, bench::kPrefix),
            make("ist gleich (Dicke = 2,5)", "Dicke", ColumnKind::Decimal, OperatorPage::NumberDate, 0, QStringLiteral("2.5")),
            make("ist zwischen (Erstellt, Jan 2020)", "Erstellt", ColumnKind::Date, OperatorPage::NumberDate, 1,
                 QStringLiteral("1.1.20"), QStringLiteral("31.1.20")),
            make("ist enthalten (Benennung)", "Benennung", ColumnKind::String, OperatorPage::Text, 1, QStringLiteral("blech"))};
}

// The widths are the same as in the heading that run() prints; a negative one aligns to the left.
// A floor of 0 prints the ratio 0 instead of dividing by it.
void printRow(const QString &name, double mine, double floor, qint64 rows)
{
    out << QStringLiteral("%1 %2 %3 %4 %5").arg(name, -36)
                                           .arg(mine, 10, 'f', 2)
                                           .arg(floor, 10, 'f', 2)
                                           .arg(floor > 0 ? mine / floor : 0, 7, 'f', 2)
                                           .arg(rows, 9)
        << Qt::endl;
}

int run(const bench::Options &o)
{
    std::unique_ptr<Connection> c = connect(bench::settings(o));
    QSqlDatabase plain = plainDatabase(o, QStringLiteral("plain"));
    if (!c || !plain.isOpen())
        return 1;
    // Refers into the connection, which therefore has to live as long as the steps use the
    // dialect.
    const Dialect &d = c->dialect();
    const QString engineName = o.engine == Engine::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL 15");
    out << Qt::endl << "Record search on " << engineName << ", median of " << o.repeat << " runs" << Qt::endl;
    out << QStringLiteral("%1 %2 %3 %4 %5").arg(QStringLiteral("step"), -36)
                                           .arg(QStringLiteral("zalkor ms"), 10)
                                           .arg(QStringLiteral("floor ms"), 10)
                                           .arg(QStringLiteral("ratio"), 7)
                                           .arg(QStringLiteral("records"), 9)
        << Qt::endl;
    bool ok = true;
    for (const Step &step : steps()) {
        QList<double> mine;
        QList<double> floor;
        qint64 records = 0;
        QString line;
        // Runs one time more than asked, so --repeat 7 makes eight passes. Pass 0 fills the caches
        // and is not recorded. A failure ends the loop at once.
        for (int r = 0; r <= o.repeat && ok; ++r) {
            // The dialog's path: the condition, the WHERE line with the lock
            // rule it adds by default, and the record set the mask opens.
            RecordSet rs(*c);
            const double m = bench::timeMs([&] {
                const BuiltCondition built = buildCondition(step.input, d);
                line = whereLine(QString(), built.text, Combine::New, true, d);
                // The chain stops at the first failure, so a condition that could not be built is
                // not sent to the database.
                ok = ok && built.error.isEmpty() && rs.open(bench::kTable, line);
            });
            if (!ok)
                err << step.name << ": " << rs.lastError().text << Qt::endl;
            records = rs.recordCount();
            qint64 floorRecords = 0;
            // The condition is taken back out of the finished WHERE line, lock rule included, so
            // both sides search for exactly the same.
            const double f = bench::timeMs([&] { floorRecords = floorSearch(plain, d, conditionOf(line), &ok); });
            // Times are comparable when both sides found the same records. A different count is
            // treated as a failure and ends the benchmark.
            ok = ok && floorRecords == records;
            if (r > 0) {
                mine << m;
                floor << f;
            }
        }
        if (!ok) {
            err << "step failed: " << step.name << " [" << line << "]" << Qt::endl;
            return 1;
        }
        printRow(step.name, bench::median(mine), bench::median(floor), records);
    }

    // Search in all tables: the dialog's loop over every table, and the bare
    // count of each of the 20 tables with the same condition.
    const bench::Options allOptions = allTablesOptions(o);
    std::unique_ptr<Connection> all = connect(bench::settings(allOptions));
    QSqlDatabase plainAll = plainDatabase(allOptions, QStringLiteral("plainAll"));
    if (!all || !plainAll.isOpen())
        return 1;
    // Built once and outside the timing, unlike in the steps above. Both sides then use it for all
    // passes.
    const QString condition = TfrmSearchAll::condition(QStringLiteral("Kunde"), false, 1, QStringLiteral("keller"), *all);
    // The floor has to add the lock rule itself. Without it, it would also count the locked
    // records among the hits and the totals would differ.
    const QString lock = QStringLiteral(" AND (") + all->dialect().quoteName(QStringLiteral("ZKLock"))
                       + QStringLiteral(" = ") + all->dialect().booleanLiteral(false) + QLatin1Char(')');
    QList<double> mine;
    QList<double> floor;
    qint64 total = 0;
    for (int r = 0; r <= o.repeat && ok; ++r) {
        qint64 found = 0;
        const double m = bench::timeMs([&] {
            // The hits of all tables are added up, to be compared with the floor's sum below.
            for (const TableHits &h : countInAllTables(*all, conditionOf(condition), false, {}))
                found += h.count;
        });
        qint64 bare = 0;
        const double f = bench::timeMs([&] {
            // Each statement returns one row with one number, which readAll() passes on as the
            // count. The three texts are filled in by one arg() call, so percent signs in the
            // condition stay as they are.
            for (int t = 1; t <= kTables; ++t)
                bare += readAll(plainAll,
                                QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2%3")
                                    .arg(all->dialect().quoteName(QStringLiteral("Liste%1").arg(t, 2, 10, QLatin1Char('0'))),
                                         conditionOf(condition), lock),
                                &ok);
        });
        // Compared in each pass, the unrecorded first one included.
        ok = ok && found == bare;
        total = found;
        if (r > 0) {
            mine << m;
            floor << f;
        }
    }
    if (!ok) {
        err << "search in all tables failed" << Qt::endl;
        return 1;
    }
    // The label states the table and row counts as fixed text and has to be changed along with
    // kTables and kTableRows.
    printRow(QStringLiteral("in allen Tabellen (20 x 100.000)"), bench::median(mine), bench::median(floor), total);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Qt's SQL drivers are plugins and need an application object before the first connection.
    // Nothing is drawn here, so the core one is enough.
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const bench::Options o = bench::parseOptions(arguments);
    // Checked before the mode is read, so arguments.at(1) below has an element to return.
    if (!o.error.isEmpty() || arguments.size() < 2) {
        err << (o.error.isEmpty() ? QStringLiteral("generate or run?") : o.error) << Qt::endl;
        return 2;
    }
    if (arguments.at(1) == QLatin1String("generate"))
        return generate(o);
    if (arguments.at(1) == QLatin1String("run"))
        return run(o);
    err << "unknown mode " << arguments.at(1) << Qt::endl;
    // Exit code 2 marks a wrong command line; generate() and run() return 1 when the work itself
    // fails.
    return 2;
}
