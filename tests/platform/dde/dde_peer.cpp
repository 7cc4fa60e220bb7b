// A DDE server in its own process for tst_dde.
//   dde_peer <service> <topic> [refuse-marker]
// Prints "READY" once it listens (or "FAILED <reason>"), then one line per
// transaction: "E <hex macro>" or "P <hex item> <hex data>". An execute whose
// macro contains the refuse marker is refused. Requests for the item "echo"
// return the last macro. Ends when stdin closes.

#include "platform/dde/Server.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: dde_peer service topic [refuse-marker]\n");
        return 2;
    }
    const QByteArray refuse = argc > 3 ? QByteArray(argv[3]) : QByteArray();
    zk::dde::Server server(QString::fromUtf8(argv[1]), QString::fromUtf8(argv[2]));
    QByteArray last;
    server.setExecuteHandler([&](const QByteArray &macro) { return refuse.isEmpty() || !macro.contains(refuse); });
    server.setRequestHandler([&](const QString &item) -> std::optional<QByteArray> {
        if (item.compare(QLatin1String("echo"), Qt::CaseInsensitive) == 0)
            return last;
        return std::nullopt;
    });
    QObject::connect(&server, &zk::dde::Server::executeMacro, [&](const QByteArray &macro) {
        last = macro;
        std::printf("E %s\n", macro.toHex().constData());
        std::fflush(stdout);
    });
    QObject::connect(&server, &zk::dde::Server::pokeData, [&](const QString &item, const QByteArray &data) {
        std::printf("P %s %s\n", item.toUtf8().toHex().constData(), data.toHex().constData());
        std::fflush(stdout);
    });
    if (!server.listen()) {
        std::printf("FAILED %s\n", qPrintable(server.errorString()));
        std::fflush(stdout);
        return 1;
    }
    std::printf("READY\n");
    std::fflush(stdout);

    // The test ends the peer by closing its stdin; a killed test does too.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}
