#pragma once
// What the record-set benchmark and its floor program share: where the parts
// table lies, the queries of each step, and the measuring helpers.

#include "platform/db/Types.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace zk::db {
class Connection;
}

namespace bench {

// The command line of both programs:
//   --engine sqlite --folder DIR      the SQLite file Zalkor.db in DIR
//   --engine postgresql               the server of the PG* variables, database
//                                     zalkor_bench (--alias to change it)
//   --records N                       (generate) number of parts
struct Options
{
    zk::db::Engine engine = zk::db::Engine::SQLite;
    QString folder;
    QString alias = QStringLiteral("zalkor_bench");
    int records = 1000000;
    int repeat = 7;
    QString error;
};
Options parseOptions(const QStringList &arguments);

// Settings of the bench database (PostgreSQL: from PGHOST, PGPORT, PGUSER,
// PGPASSWORD) and of the server's maintenance database.
zk::db::ConnectionSettings settings(const Options &o);
zk::db::ConnectionSettings maintenanceSettings(const Options &o);

// The table and the search the benchmark runs: a prefix of the article number,
// typed in lower case and searched without regard to case, which selects 1,000
// records of the generated table at any size from 13,000 records up.
inline const QString kTable = QStringLiteral("Teile");
inline const QString kPrefix = QStringLiteral("bl-0012");

// The WHERE line the mask's search gives for "Artikelnummer beginnt mit
// bl-0012" (ignoring case) in each engine: the form the article-number index
// serves (SQLite: an index with COLLATE NOCASE; PostgreSQL: an index on
// lower(artikelnummer) with text_pattern_ops).
QString searchLine(zk::db::Engine engine);
QString searchCondition(zk::db::Engine engine); // without the keyword

// SQL of the floor and of the bare command-line client, with names as each
// engine stores them.
struct StepSql
{
    QString newestKey;     // SELECT max(ZKID)
    QString byKey;         // SELECT * ... WHERE ZKID = ? (one value)
    QString search;        // SELECT * ... WHERE <search> ORDER BY ZKID
    QString searchLast;    // ... ORDER BY ZKID DESC LIMIT 1
    QString update;        // UPDATE ... SET Benennung = ? WHERE ZKID = ? (two values)
    QString count;         // SELECT count(*) of the table
    QString firstWindow;   // the first 1,000 records by ZKID
    QString lastWindow;    // the last 1,000 records
    QString middleWindow;  // 1,000 records from the middle: %1 = offset
};
StepSql stepSql(zk::db::Engine engine);

// Inserts `records` rows into `table` in one transaction, 500 rows per
// statement; `row` appends the values of row i (1-based) in `fields` order.
// Ends the program with the engine's message on failure.
void insertBatches(zk::db::Connection &c, const QString &table, const QStringList &fields, int records,
                   const std::function<void(int i, QVariantList &values)> &row);

// Milliseconds of one call of `f`.
double timeMs(const std::function<void()> &f);
double median(QList<double> values);
// The process's peak resident memory in KiB (VmHWM).
qint64 peakMemoryKb();

// The names of the benchmark's steps, in order.
QStringList stepNames();

} // namespace bench
