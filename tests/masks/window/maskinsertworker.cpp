// A second program numbering records of the same table at the same time:
// opens a mask on "Teile" and inserts records, each numbered from the
// table's counter file. Arguments: engine, SQLite folder or PostgreSQL
// database, database folder, user folder, mask file, number of records.
#include "maskfixture.h"
#include "maskwindowhost.h"

#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "platform/db/Connection.h"
#include "tests/support/scripteddialogs.h"

#include <QApplication>
#include <QTextStream>

// The exit code tells the caller how far the program came: 2 for a wrong argument count, 3 without
// a connection, 4 without an open mask, 5 for a refused insert, 6 when an error was reported
// although the calls succeeded, else 0.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    // Seven, for the program's own name comes before the six arguments.
    if (args.size() != 7) {
        err << "usage: maskinsertworker engine target databaseFolder userFolder maskFile count\n";
        return 2;
    }
    zk::db::ConnectionSettings settings;
    if (args.at(1) == QLatin1String("sqlite")) {
        settings.engine = zk::db::Engine::SQLite;
        settings.folder = args.at(2);
    } else {
        settings.engine = zk::db::Engine::PostgreSQL;
        const QString host = qEnvironmentVariable("PGHOST");
        const QString port = qEnvironmentVariable("PGPORT");
        // A host beginning with "/" is the folder of a Unix socket, as PostgreSQL's own tools read
        // PGHOST. The server name then holds just the port, such as ":5432".
        if (host.startsWith(QLatin1Char('/'))) {
            settings.protocol = zk::db::Protocol::NamedPipe;
            settings.socketDir = host;
            settings.serverName = QLatin1Char(':') + port;
        } else {
            settings.serverName = host + QLatin1Char(':') + port;
        }
        settings.alias = args.at(2);
        settings.login = qEnvironmentVariable("PGUSER");
        settings.password = qEnvironmentVariable("PGPASSWORD");
    }
    settings.sqlTimeoutMs = 60000;
    std::unique_ptr<zk::db::Connection> c = zk::db::Connection::create(settings);
    if (!c->open()) {
        err << "no connection: " << c->lastError().text << "\n";
        return 3;
    }
    zk::test::MaskWindowHost host(c.get(), args.at(3), args.at(4));
    QPointer<TfrmMaske> mask = zk::test::buildMask(host, args.at(5));
    if (!mask || !mask->nxCachedDataSet()->isOpen()) {
        err << "mask not built\n";
        return 4;
    }
    int failures = 0;
    // Errors go to stderr instead of a dialog, which nobody could answer here; the count ends the
    // loop below.
    mask->nxCachedDataSet()->showError = [&](const QString &text) {
        err << text << "\n";
        ++failures;
    };
    const int count = args.at(6).toInt();
    // A count of 200 writes "Teil 0" to "Teil 199".
    for (int i = 0; i < count && failures == 0; ++i) {
        if (!mask->nxCachedDataSet()->insert()
            || !mask->nxCachedDataSet()->setText(QStringLiteral("Benennung"), QStringLiteral("Teil %1").arg(i))
            || !mask->nxCachedDataSet()->post()) {
            err << "insert " << i << " failed: " << mask->nxCachedDataSet()->lastError() << "\n";
            return 5;
        }
    }
    // The window must go before the host and the connection it uses, which are freed when main
    // returns.
    zk::test::closeMask(mask);
    return failures == 0 ? 0 : 6;
}
