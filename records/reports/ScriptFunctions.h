#pragma once
// The program's functions for report scripts and texts: FindFile, and
// FrFileExists, FrDeleteFile and FrExecPrg. Each is a plain function with its
// own rules; installScriptFunctions() offers them to a report.

#include <QString>
#include <QVariant>

#include <optional>

class QWidget;

namespace zk::report {
class Report;
}

namespace zk::records {

// The name (without folder) of the first file or folder that matches the path
// pattern ("/daten/*.pdf", wildcards only in the last part); nullopt when
// nothing matches.
std::optional<QString> FindFile(const QString &pattern);

// Whether the file exists.
bool FrFileExists(const QString &fileName);

// Deletes the named file. Refused (false, nothing deleted) for a folder, a
// name with a wildcard ("*" or "?") and a name that is no file.
bool FrDeleteFile(const QString &fileName);

// Starts the program of `Command`: the text up to and including the first of
// ".bat", ".cmd", ".exe", ".com", ".pif" (looked for in that order, without
// regard to case) is the program; the rest are its parameters, split as
// Windows splits them. A command without any of them is split as a Windows command
// line. Started in `Dir` with show mode `Typ`; `fRunAs` is refused, since no
// program can ask for raised rights here. A failed start shows the German text
// of its code, a line break and the program. Returns the start's code (above
// 32: started).
int FrExecPrg(const QString &Command, const QString &Dir, int Typ, bool fRunAs, QWidget *parent = nullptr);

// The program and parameters FrExecPrg takes from a command.
struct ProgramSplit
{
    QString program;
    QString parameters;
};
ProgramSplit splitProgram(const QString &command);

// Offers the four functions to the report's expressions.
void installScriptFunctions(zk::report::Report &report, QWidget *parent);

} // namespace zk::records
