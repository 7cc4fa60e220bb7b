#pragma once
// What the mask's NC program command (button tag 2, F6) needs of the NC
// programs part: the program window that picks a machine and a program for
// the current record, and the machine transfer of the DNC module. The masks
// never include that part; it implements this interface and the program
// hands it to the commands at start.

#include "core/settings/Settings.h"

#include <QString>

#include <functional>

class TfrmMaske;

namespace zk::masks {

class NcLink
{
public:
    virtual ~NcLink();

    // The chosen program and its machine.
    struct Choice
    {
        QString program;  // the NC program file (local path)
        QString machine;  // the machine's name
        NcMachine settings;
    };
    enum class Outcome { NoMachines, Cancelled, Chosen };

    // Creates the program window for the drawing (`dwg` base name, record
    // folder, CAD file); runs `beforeShow` once the window has its machines
    // and then shows it modally.
    virtual Outcome choose(TfrmMaske &mask, const QString &dwg, const QString &folder, const QString &cadFile,
                           const std::function<void()> &beforeShow, Choice &choice) = 0;
    // The DNC module is switched on: programs go to the machine transfer.
    virtual bool dncModule() const = 0;
    // The transfer of the chosen program: copy, program and port as the
    // settings ask; says itself what went wrong.
    virtual void transfer(TfrmMaske &mask, const Choice &choice) = 0;
};

} // namespace zk::masks
