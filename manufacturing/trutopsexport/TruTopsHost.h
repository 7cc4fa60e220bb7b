#pragma once
// What the TruTops exports need of the running program, handed in by the
// main window's wiring (tests give their own).

#include "core/settings/Settings.h"

#include <QDateTime>
#include <QString>

#include <functional>

class QDialog;

namespace zk::trutops {

struct TruTopsHost
{
    // The settings as they stand when the export starts.
    std::function<Settings()> settings;
    // The machine the list's name stands for, its folders in local form.
    std::function<TruTopsMachine(const QString &listedName)> machine;
    QString userFolder; // ends in "/"
    // The main window's reload of the mask; unset, the mask reloads itself.
    std::function<void()> reload;
    // Opens a file with the desktop's program (the converter's log).
    std::function<void(const QString &file)> openFile;
    // Shows a review dialog modally; tests answer it themselves.
    std::function<int(QDialog &dialog)> exec;
    // How long the converter is waited for before "Abbruch" is offered:
    // per file and for the whole list.
    int fileTimeoutMs = 5000;
    int listTimeoutMs = 10000;
    // The clock of the order rows the nesting export makes and of a
    // time-based job number; unset: now.
    std::function<QDateTime()> clock;

    QString userIni(const Settings &s) const { return userFolder + s.databaseUser + QStringLiteral(".ini"); }
};

} // namespace zk::trutops
