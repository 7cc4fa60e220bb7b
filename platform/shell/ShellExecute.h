#pragma once
// Program starts with the Windows rules the settings are written for: the program
// part of a command line, shell verbs, waiting for a started program, and the
// environment. Paths may be in Windows form; they go through the path map.

#include <QString>

class QWidget;

// FileAccessCode of the program part of a command line: its first element as the
// command-line splitter reads it (quotes removed, so a quoted path that does not
// exist gives 2 like an unquoted one; a bare name is looked up in PATH). When that
// is not usable and the line holds ".exe", the text up to and including the first
// ".exe" counts instead, so an unquoted path with blanks still finds its program.
int ProgramFileAccessCode(const QString &commandLine);

QString GetEnvVar(const QString &name);

// No properties dialog exists on this desktop: opens the folder that holds the file.
void ShowFileProperties(const QString &fileName);

// Starts a file with a shell verb: "open" (or empty) and "runas" start a program with
// the parameters split as Windows splits them, or open a document or an http, https
// or mailto address with the desktop; "print" prints a document (lp); "explore"
// opens a folder; "properties" as ShowFileProperties. With `wait`, waits at most
// timeoutMs (negative: without limit) for the started process, which is left
// running when the time passes. Returns 42 (greater than 32) on success, else the
// Windows code: 2 file not found, 3 path not found, 5 denied, 8, 11 bad format,
// 31 no program for it. "runas" cannot raise rights here and starts normally.
int ShellExecuteWait(QWidget *owner, const QString &verb, const QString &file, const QString &parameters,
                     const QString &folder, int showMode, bool wait, int timeoutMs);

// Starts "program" "parameters" (both quoted, as one command line) and blocks until
// the program is idle: still running after ten polls of 50 ms in a row in which it
// showed a top-level window (X11), or simply still running after them where no
// window can be seen (offscreen, no X11). False when it ended first or did not start.
bool StartProgramAndWaitIdle(const QString &program, const QString &parameters, const QString &workingFolder);

// Processes pending events at least once, then goes on processing them until at
// least `milliseconds` have passed. Event handlers may run re-entrantly meanwhile.
void WaitProcessingMessages(int milliseconds);
