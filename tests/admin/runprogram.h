#pragma once
// Runs one of the program's command-line tools to its end.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace zk::test {

struct Run
{
    int exitCode = -1; // -1: did not start, crashed or was stopped after two minutes
    QString out;
    QString err;
};

inline Run runProgram(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess p;
    p.start(program, arguments);
    Run r;
    if (!p.waitForStarted(10000))
        return r;
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(120000))
        p.kill();
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace zk::test
