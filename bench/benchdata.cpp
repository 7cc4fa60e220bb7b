/*
 * Turns a benchmark's command line into connection settings and engine-specific SQL, fills tables
 * in batches, and measures time and memory. The Options from parseOptions feed settings and
 * maintenanceSettings, which add the PG* environment variables for PostgreSQL. stepSql builds its
 * searches on searchCondition, the same text searchLine puts behind its keyword, so both select
 * the same records. A bad command line is reported through Options::error, which the caller has to
 * check, whereas a failed insert ends the process.
 */
#include "bench/benchdata.h"

#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <algorithm>

namespace bench {

Options parseOptions(const QStringList &arguments)
{
    Options o;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString a = arguments.at(i);
        // Empty when the option is the last argument; toInt then gives 0, as it does for text that
        // is not a number.
        const QString next = i + 1 < arguments.size() ? arguments.at(i + 1) : QString();
        if (a == QLatin1String("--engine")) {
            if (next == QLatin1String("sqlite"))
                o.engine = zk::db::Engine::SQLite;
            else if (next == QLatin1String("postgresql"))
                o.engine = zk::db::Engine::PostgreSQL;
            else
                o.error = QStringLiteral("unknown engine ") + next;
            ++i;
        } else if (a == QLatin1String("--folder")) {
            o.folder = next;
            ++i;
        } else if (a == QLatin1String("--alias")) {
            o.alias = next;
            ++i;
        } else if (a == QLatin1String("--records")) {
            o.records = next.toInt();
            ++i;
        } else if (a == QLatin1String("--repeat")) {
            // At least one run is kept, so 0, a negative number or a missing value all become 1.
            o.repeat = qMax(1, next.toInt());
            ++i;
        } else if (!a.startsWith(QLatin1String("--")) && i == 1) {
            // A bare word is taken only as the first argument; further on it counts as an unknown
            // option.
            continue; // the mode
        } else {
            o.error = QStringLiteral("unknown option ") + a;
        }
    }
    // Checked after the loop because the options may come in any order. SQLite is the default
    // engine, so the folder is needed even when --engine is not given.
    if (o.engine == zk::db::Engine::SQLite && o.folder.isEmpty())
        o.error = QStringLiteral("--folder is needed for SQLite");
    return o;
}

zk::db::ConnectionSettings settings(const Options &o)
{
    zk::db::ConnectionSettings s;
    s.engine = o.engine;
    s.description = QStringLiteral("zalkor-bench");
    if (o.engine == zk::db::Engine::SQLite) {
        s.folder = o.folder;
        return s;
    }
    const QString host = qEnvironmentVariable("PGHOST");
    const QString port = qEnvironmentVariable("PGPORT", QStringLiteral("5432"));
    // As in libpq, a host that begins with a slash is the socket's folder. The server name then
    // holds the port alone, for example ":5432".
    if (host.startsWith(QLatin1Char('/'))) {
        s.protocol = zk::db::Protocol::NamedPipe;
        s.socketDir = host;
        s.serverName = QLatin1Char(':') + port;
    } else {
        s.serverName = (host.isEmpty() ? QStringLiteral("localhost") : host) + QLatin1Char(':') + port;
    }
    s.login = qEnvironmentVariable("PGUSER");
    s.password = qEnvironmentVariable("PGPASSWORD");
    s.alias = o.alias;
    return s;
}

zk::db::ConnectionSettings maintenanceSettings(const Options &o)
{
    zk::db::ConnectionSettings s = settings(o);
    // PostgreSQL cannot drop the database a session is connected to, and creating one needs
    // another database to connect to, so only the database name differs from settings.
    s.alias = qEnvironmentVariable("PGDATABASE", QStringLiteral("postgres"));
    return s;
}

QString searchCondition(zk::db::Engine engine)
{
    // SQLite's LIKE ignores the case of ASCII letters by default, while PostgreSQL's does not,
    // hence lower() on both sides there. Only %1 is replaced and the last percent sign stays as
    // the wildcard: LIKE 'bl-0012%'.
    if (engine == zk::db::Engine::SQLite)
        return QStringLiteral("(Artikelnummer LIKE '%1%')").arg(kPrefix);
    return QStringLiteral("(lower(Artikelnummer) LIKE lower('%1%'))").arg(kPrefix);
}

QString searchLine(zk::db::Engine engine)
{
    return QStringLiteral("Where ") + searchCondition(engine);
}

StepSql stepSql(zk::db::Engine engine)
{
    const zk::db::Dialect d(engine);
    const QString t = d.quoteName(kTable);
    const QString key = d.quoteName(QStringLiteral("ZKID"));
    StepSql s;
    s.newestKey = QStringLiteral("SELECT max(%1) FROM %2").arg(key, t);
    s.byKey = QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(t, key);
    s.search = QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY %3").arg(t, searchCondition(engine), key);
    // Works only while the search ends in its ORDER BY key, since DESC applies to the term just
    // before it.
    s.searchLast = s.search + QStringLiteral(" DESC LIMIT 1");
    s.update = QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(t, d.quoteName(QStringLiteral("Benennung")), key);
    s.count = QStringLiteral("SELECT count(*) FROM %1").arg(t);
    s.firstWindow = QStringLiteral("SELECT * FROM %1 ORDER BY %2 LIMIT 1000").arg(t, key);
    s.lastWindow = QStringLiteral("SELECT * FROM %1 ORDER BY %2 DESC LIMIT 1000").arg(t, key);
    // Only two values are passed, so %3 stays in the text for the caller to replace with the
    // offset.
    s.middleWindow = QStringLiteral("SELECT * FROM %1 ORDER BY %2 LIMIT 1000 OFFSET %3").arg(t, key);
    return s;
}

void insertBatches(zk::db::Connection &c, const QString &table, const QStringList &fields, int records,
                   const std::function<void(int i, QVariantList &values)> &row)
{
    const zk::db::Dialect &d = c.dialect();
    QStringList quoted;
    for (const QString &f : fields)
        quoted << d.quoteName(f);
    const QString marks = QLatin1Char('(') + QStringList(fields.size(), QStringLiteral("?")).join(QLatin1String(", ")) + QLatin1Char(')');
    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(d.quoteName(table), quoted.join(QLatin1String(", ")));
    constexpr int kBatch = 500;
    // Prepared once for 500 rows and run again for each full batch, so the engine parses the long
    // statement a single time.
    zk::db::Query batch = c.prepare(head + QStringList(kBatch, marks).join(QLatin1String(", ")));
    zk::db::Transaction t(c);
    QVariantList values;
    values.reserve(kBatch * fields.size());
    // std::exit does not run the destructors of local objects; the rows sent so far are never
    // committed.
    const auto fail = [&c] {
        QTextStream(stderr) << c.lastError().text << Qt::endl;
        std::exit(1);
    };
    for (int i = 1; i <= records; ++i) {
        row(i, values);
        const bool full = i % kBatch == 0;
        // With 1,200 records the statement runs at rows 500 and 1,000, and the last 200 go out at
        // row 1,200.
        if (!full && i != records)
            continue;
        bool ok;
        if (full) {
            ok = batch.exec(values);
        } else {
            // The number of rows left follows from the values collected, so the callback must
            // append exactly one value per field: 600 values for 3 fields make 200 groups of
            // marks.
            zk::db::Query rest = c.prepare(head + QStringList(int(values.size() / fields.size()), marks).join(QLatin1String(", ")));
            ok = rest.exec(values);
        }
        if (!ok)
            fail();
        values.clear();
    }
    if (!t.commit())
        fail();
}

double timeMs(const std::function<void()> &f)
{
    QElapsedTimer timer;
    timer.start();
    f();
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    // The list is a copy, so the caller's order is kept. For 1, 2, 3 and 10 the result is 2.5, the
    // mean of the two middle values.
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

qint64 peakMemoryKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The line reads like "VmHWM:   5120 kB": the 6 characters of the label are cut off and the
    // first word left is the number. The result is -1 when the file or the line is not there.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

QStringList stepNames()
{
    return {QStringLiteral("open newest record"), QStringLiteral("prefix search (1000 rows)"),
            QStringLiteral("move to last of them"),  QStringLiteral("edit and post"),
            QStringLiteral("open whole table"),      QStringLiteral("move to last record"),
            QStringLiteral("jump to the middle")};
}

} // namespace bench
