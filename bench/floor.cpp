// zalkor-bench-floor: the floor of the record-set benchmark. The same queries as
// the benchmark's steps, run by a minimal program holding one open connection
// through plain QSqlQuery, reading every row it selects. Prints one line per
// step ("<step>\t<median ms>") and its peak memory ("peak_kb\t<KiB>").
#include "bench/benchdata.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

namespace {

// Times a fixed series of SQL statements over one connection and prints the median of each. main
// opens SQLite or PostgreSQL from the parsed options, then runs rounds of seven timed lambdas that
// share the query q, the flag ok and two values handed on: the last key of the search goes to the
// update, the count to the middle window. The order of the lambdas therefore matters. A failure
// clears ok, which skips the remaining statements, ends the rounds and gives exit code 1.
QTextStream out(stdout);
QTextStream err(stderr);

// Runs the statement and keeps all its rows, as a program that shows them would.
QList<QVariantList> readAll(QSqlQuery &q)
{
    QList<QVariantList> rows;
    // The column count comes from the result, so q must have been executed first.
    const int columns = q.record().count();
    while (q.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row << q.value(i);
        rows << row;
    }
    return rows;
}

bool run(QSqlQuery &q, const QString &sql)
{
    if (q.exec(sql))
        return true;
    err << q.lastError().text() << " [" << sql << "]" << Qt::endl;
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bench::Options o = bench::parseOptions(app.arguments());
    if (!o.error.isEmpty()) {
        err << o.error << Qt::endl;
        return 2;
    }
    const zk::db::ConnectionSettings s = bench::settings(o);
    QSqlDatabase db;
    if (o.engine == zk::db::Engine::SQLite) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(o.folder + QStringLiteral("/") + zk::db::kLocalDatabaseFile);
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"));
        const QString host = qEnvironmentVariable("PGHOST", QStringLiteral("localhost"));
        db.setHostName(host);
        db.setPort(qEnvironmentVariable("PGPORT", QStringLiteral("5432")).toInt());
        db.setUserName(s.login);
        db.setPassword(s.password);
        db.setDatabaseName(s.alias);
    }
    if (!db.open()) {
        err << db.lastError().text() << Qt::endl;
        return 1;
    }
    const bench::StepSql sql = bench::stepSql(o.engine);
    const QStringList names = bench::stepNames();
    QList<QList<double>> times(names.size());
    QSqlQuery q(db);
    // Has to be set before exec. It spares the driver a cache for going back, so the rows need
    // holding just once, in the list readAll builds.
    q.setForwardOnly(true);
    bool ok = true;
    // Runs repeat + 1 rounds: with repeat 7, rounds 0 to 7, of which seven count.
    for (int r = 0; r <= o.repeat && ok; ++r) {
        QList<double> t(names.size());
        qint64 lastKey = 0;
        qint64 count = 0;
        t[0] = bench::timeMs([&] {
            ok = ok && run(q, sql.newestKey) && q.next();
            const qint64 newest = q.value(0).toLongLong();
            QSqlQuery p(db);
            p.setForwardOnly(true);
            ok = ok && p.prepare(sql.byKey);
            p.addBindValue(newest);
            ok = ok && p.exec();
            ok = ok && readAll(p).size() == 1;
        });
        t[1] = bench::timeMs([&] {
            ok = ok && run(q, sql.search);
            const QList<QVariantList> rows = readAll(q);
            ok = ok && rows.size() == 1000;
            // The search must return the key as its first column, since the update below binds it.
            lastKey = rows.isEmpty() ? 0 : rows.last().value(0).toLongLong();
        });
        t[2] = bench::timeMs([&] {
            // The rows are all in memory: moving to the last costs nothing.
        });
        t[3] = bench::timeMs([&] {
            QSqlQuery u(db);
            ok = ok && u.prepare(sql.update);
            u.addBindValue(QStringLiteral("Floor %1").arg(r));
            u.addBindValue(lastKey);
            // Exactly one changed row is demanded, so a key that matches nothing counts as a
            // failed step.
            ok = ok && u.exec() && u.numRowsAffected() == 1;
        });
        t[4] = bench::timeMs([&] {
            ok = ok && run(q, sql.count) && q.next();
            // Read before q runs its next statement, which discards this result.
            count = q.value(0).toLongLong();
            ok = ok && run(q, sql.firstWindow) && readAll(q).size() == 1000;
        });
        t[5] = bench::timeMs([&] { ok = ok && run(q, sql.lastWindow) && readAll(q).size() == 1000; });
        t[6] = bench::timeMs([&] {
            // Integer division rounds half the count down to the start of a window: 1,000,000
            // gives 500,000 and 2,500 gives 1,000.
            const qint64 offset = (count / 2 / 1000) * 1000;
            ok = ok && run(q, sql.middleWindow.arg(offset)) && readAll(q).size() == 1000;
        });
        if (r > 0) { // the first round warms the caches
            for (int i = 0; i < names.size(); ++i)
                times[i] << t.at(i);
        }
    }
    if (!ok) {
        err << "floor: a step failed" << Qt::endl;
        return 1;
    }
    // Names and times are paired by index, so t[0] to t[6] must keep the order of stepNames.
    for (int i = 0; i < names.size(); ++i)
        out << names.at(i) << '\t' << bench::median(times.at(i)) << '\n';
    out << "peak_kb\t" << bench::peakMemoryKb() << Qt::endl;
    return 0;
}
