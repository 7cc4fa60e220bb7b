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
class SettingsStore;
class TfrmTerminal;

namespace zk::dnc {

// "COM 1" for port position 0, as the settings list shows it.
QString comPortName(int comPort);

// The device "COM n" stands for: key "CNCDevice<n>" of section
// "Configuration" in the settings file, by default /dev/ttyS<n-1>.
QString serialDevice(const QString &settingsFile, int comPort);

zk::serial::PortSetup portSetup(const Settings::Serial &serial, const QString &device);
RequiredLines requiredLines(const Settings::Serial &serial);

// What the caller wants told when the port cannot be opened.
enum class PortMessage {
    Quoted, // Schnittstelle "COM 1" kann nicht geöffnet werden
    Plain,  // Schnittstelle COM 1 kann nicht geöffnet werden.
};

// Creates the transfer window, opens the port, loads the file, shows the
// window modally, closes the port and frees the window. `prepare` (may be
// empty) sees the window before it is shown. False when the port could not
// be opened or the file not read (both said to the user).
bool transferFile(QWidget *parent, const SettingsStore &store, const QString &file, PortMessage message,
                  const std::function<void(TfrmTerminal &)> &prepare = {});

} // namespace zk::dnc
