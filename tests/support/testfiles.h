#pragma once
// Files and stand-in programs for tests of file and program routines.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zk::test {

// Writes the file, making its folders; a failure fails the running test.
void writeFile(const QString &path, const QByteArray &content = "x");
// The file's bytes, or "<missing>" when it cannot be read.
QByteArray readFile(const QString &path);
// The file's lines as UTF-8 without the empty one after a final line break; empty
// when it cannot be read.
QStringList readLines(const QString &path);

// A stand-in program (a shell script) that writes its working folder and then each
// argument, one per line, to <script>.log and then runs `tail`.
QString writeRecorder(const QString &folder, const QString &name, const QByteArray &tail = "exit 0");
// The lines a recorder wrote: its working folder first, then the arguments.
QStringList recorded(const QString &script);

} // namespace zk::test
