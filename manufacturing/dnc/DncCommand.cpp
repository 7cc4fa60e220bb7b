#include "manufacturing/dnc/DncCommand.h"

#include "core/settings/SettingsStore.h"
#include "manufacturing/dnc/TerminalDlg.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"

namespace zk::dnc {

QString comPortName(int comPort)
{
    return QStringLiteral("COM %1").arg(comPort + 1);
}

QString serialDevice(const QString &settingsFile, int comPort)
{
    const QString fallback = QStringLiteral("/dev/ttyS%1").arg(comPort);
    if (comPort < 0 || comPort > 7)
        return QString();
    zk::ini::IniFile ini(settingsFile);
    const QString device =
        ini.readString(QStringLiteral("Configuration"), QStringLiteral("CNCDevice%1").arg(comPort + 1)).trimmed();
    return device.isEmpty() ? fallback : device;
}

zk::serial::PortSetup portSetup(const Settings::Serial &serial, const QString &device)
{
    zk::serial::PortSetup setup;
    setup.device = device;
    setup.baudRate = serial.baudRate;
    setup.stopBits = serial.stopBits;
    setup.dataBits = serial.dataBits;
    setup.parity = serial.parity;
    setup.rts = serial.rts;
    setup.dtr = serial.dtr;
    setup.outCtsFlow = serial.outCtsFlow;
    setup.xonXoffIn = serial.xonXoffIn;
    setup.xonXoffOut = serial.xonXoffOut;
    return setup;
}

RequiredLines requiredLines(const Settings::Serial &serial)
{
    return {serial.ctsState, serial.dsrState, serial.rlsdState};
}

bool transferFile(QWidget *parent, const SettingsStore &store, const QString &file, PortMessage message,
                  const std::function<void(TfrmTerminal &)> &prepare)
{
    const Settings::Serial &serial = store.settings().serial;
    TfrmTerminal window(parent);
    window.SetComProbs(portSetup(serial, serialDevice(store.filePath(), serial.comPort)), requiredLines(serial));
    if (!window.openPort()) {
        const QString name = comPortName(serial.comPort);
        zk::ui::error(parent, message == PortMessage::Quoted
                                  ? QStringLiteral("Schnittstelle \"%1\" kann nicht geöffnet werden").arg(name)
                                  : QStringLiteral("Schnittstelle %1 kann nicht geöffnet werden.").arg(name));
        return false;
    }
    QString error;
    if (!window.loadFile(file, &error)) {
        window.closePort();
        zk::ui::error(parent, error);
        return false;
    }
    if (prepare)
        prepare(window);
    window.exec();
    window.closePort();
    return true;
}

} // namespace zk::dnc
