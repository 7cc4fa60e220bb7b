// zalkor-dde: sends one DDE macro to a running program, so scripts and CAD
// add-ins on Linux can drive Zalkor ("zalkor-dde Zalkor ZKSystem FINDREC
// Artikelnummer A-7"). Each argument after service and topic is one line of
// the macro; without lines the macro is read from standard input.
//
// Exit status: 0 when the server took the macro, 1 when it refused it,
// 2 when no server offers the service and topic or the call is wrong.

#include "platform/dde/Client.h"
#include "platform/text/Encoding.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int timeout = zk::dde::kDefaultTimeoutMs;
    if (args.size() >= 2 && args.first() == QLatin1String("--timeout")) {
        bool ok = false;
        timeout = args.at(1).toInt(&ok);
        if (!ok || timeout <= 0) {
            std::fprintf(stderr, "zalkor-dde: --timeout needs milliseconds\n");
            return 2;
        }
        args = args.mid(2);
    }
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: zalkor-dde [--timeout MS] SERVICE TOPIC [LINE...]\n"
                             "       without LINEs the macro's lines are read from standard input\n");
        return 2;
    }
    QStringList lines = args.mid(2);
    if (lines.isEmpty()) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly | QIODevice::Text))
            return 2;
        lines = QString::fromLocal8Bit(in.readAll()).split(QLatin1Char('\n'));
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    }
    zk::dde::Client client;
    client.setTimeout(timeout);
    if (!client.connectTo(args.at(0), args.at(1))) {
        std::fprintf(stderr, "zalkor-dde: no conversation with %s/%s: %s\n", qPrintable(args.at(0)),
                     qPrintable(args.at(1)), qPrintable(client.errorString()));
        return 2;
    }
    // The program's macros are Windows-1252 text with CR LF between the lines.
    if (!client.execute(zk::text::encodeWindows1252(lines.join(QStringLiteral("\r\n"))))) {
        std::fprintf(stderr, "zalkor-dde: the macro was refused%s%s\n", client.errorString().isEmpty() ? "" : ": ",
                     qPrintable(client.errorString()));
        return 1;
    }
    return 0;
}
