/*
 * Writes and reads small test files and builds shell scripts that log how they were called.
 * writeRecorder() makes such a script, the code under test runs it, and recorded() reads the log;
 * both derive its name by adding ".log" to the script's path.
 */
#include "tests/support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace zk::test {

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // A failed QVERIFY2 returns from this function only; the calling test is marked as failed but
    // runs on.
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList readLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString writeRecorder(const QString &folder, const QString &name, const QByteArray &tail)
{
    const QString script = folder + QLatin1Char('/') + name;
    const QByteArray log = QFile::encodeName(script + QLatin1String(".log"));
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    // The single > empties the log first, so it describes the latest run and not a series of runs.
    f.write("#!/bin/sh\npwd > '" + log + "'\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log + "'; done\n"
            + tail + "\n");
    // Closing flushes the script, and Linux refuses to run a file that is still open for writing.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
}

QStringList recorded(const QString &script)
{
    return readLines(script + QLatin1String(".log"));
}

} // namespace zk::test
