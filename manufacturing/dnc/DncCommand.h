#pragma once
// The serial settings made into a port setup, and the transfer of one file
// as the main window's "Datei auf DNC transferieren" and the mask's NC
// command run it.

#include "core/settings/Settings.h"
#include "manufacturing/dnc/DncTransfer.h"
#include "platform/serial/PortSetup.h"

#include <QString>

#include <functional>

class QWidget;
class TfrmTerminal;

namespace zk::dnc {

// "COM 1" for port position 0, as the settings list shows it.
QString comPortName(int comPort);

zk::serial::PortSetup portSetup(const Settings::Serial &serial, const QString &device);
RequiredLines requiredLines(const Settings::Serial &serial);

// What the caller wants told when the port cannot be opened.
enum class PortMessage {
    Quoted, // Schnittstelle "COM 1" kann nicht geöffnet werden
    Plain,  // Schnittstelle COM 1 kann nicht geöffnet werden.
};

enum class TransferOutcome {
    PortNotOpened, // said to the user; no window was shown
    NotLoaded,     // the port opened but the file could not be read (said to the user)
    Shown,         // the window was shown and closed
};

// Creates the transfer window, opens the port of the settings' "COM n",
// loads the file, shows the window modally, closes the port and frees the
// window. `prepare` (may be empty) sees the window before it is shown.
TransferOutcome transferFile(QWidget *parent, const Settings::Serial &serial, const QString &file, PortMessage message,
                             const std::function<void(TfrmTerminal &)> &prepare = {});

// The mask's NC command: transferFile(), then the closing of port and
// window told in the status panel (`panel` gets each text, the last one
// empty), also when the window could not load the file; nothing is told
// when the port did not open.
TransferOutcome transferForMask(QWidget *parent, const Settings::Serial &serial, const QString &file,
                                const std::function<void(const QString &text)> &panel,
                                const std::function<void(TfrmTerminal &)> &prepare = {});

} // namespace zk::dnc
