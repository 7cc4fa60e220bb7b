#pragma once

#include <QString>

#include <optional>

class BusyState;

// Counter files hand out drawing numbers to all users of a database: an INI
// file with the section "CADNUMMER" holding "NUMMER" (the last number given,
// default 0), "UP" (1 count up, 0 count down; default 1) and "PREFIX" (text
// before the number in the mask's numbering).
//
// Every change reads, counts and writes the file while holding a lock file
// beside it ("<file>.lock"), and the file is replaced atomically, so two users
// - two processes, on one machine or several - never draw the same number and
// a reader never sees half a file.
struct CounterState
{
    int number = 0;
    bool up = true;
    QString prefix;
};

// Where a counter file named in a configuration lies: a name without a folder
// part in the database folder, any other through the path map.
QString CounterFilePath(const QString &name, const QString &databaseFolder);

// The file's values; a missing file gives the defaults. Fails (with a German
// text) when the file cannot be read or "NUMMER" holds no integer.
std::optional<CounterState> ReadCounter(const QString &path, QString *error = nullptr);

enum class CounterStep {
    AsConfigured, // by "UP": +1 or -1 (the text macros)
    Up,           // always +1 (the mask's numbering)
};

// Steps the counter and writes it back; the number drawn. A missing file is
// created. Fails, leaving the file as it was, when the lock cannot be had in
// time (15 s) or the file cannot be read or written. On the main thread a wait
// for another user's lock keeps the event loop running, user input excluded,
// with `busy` (the program's busy state, when given) set.
std::optional<int> DrawCounter(const QString &path, CounterStep step = CounterStep::AsConfigured,
                               QString *error = nullptr, BusyState *busy = nullptr);

// Takes back the number `drawn` (drawn with `step`): steps the counter back
// only when the file still holds exactly that number, i.e. nobody has drawn
// since. True when it stepped back.
bool StepBackCounter(const QString &path, int drawn, CounterStep step = CounterStep::AsConfigured,
                     QString *error = nullptr, BusyState *busy = nullptr);
