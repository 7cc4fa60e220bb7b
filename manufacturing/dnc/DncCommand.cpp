/*
 * Turns the stored serial settings into what the transfer window takes and runs one transfer from
 * opening the port to closing it. transferFile() holds the whole sequence and stays in the
 * window's modal loop until the user or the finished transfer ends it; transferForMask() wraps it
 * and passes the closing texts to a status panel.
 */
#include "manufacturing/dnc/DncCommand.h"

#include "manufacturing/dnc/TerminalDlg.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>

namespace zk::dnc {

// Positions count from 0, names from 1: position 2 gives "COM 3". This is the text for the user;
// the device to open comes from serial.device().
QString comPortName(int comPort)
{
    return QStringLiteral("COM %1").arg(comPort + 1);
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

TransferOutcome transferFile(QWidget *parent, const Settings::Serial &serial, const QString &file, PortMessage message,
                             const std::function<void(TfrmTerminal &)> &prepare)
{
    TfrmTerminal window(parent);
    window.SetComProbs(portSetup(serial, serial.device(serial.comPort)), requiredLines(serial));
    // The port comes before the file, so a port that cannot be opened is told without the file
    // being read.
    if (!window.openPort()) {
        const QString name = comPortName(serial.comPort);
        zk::ui::error(parent, message == PortMessage::Quoted
                                  ? QStringLiteral("Schnittstelle \"%1\" kann nicht geöffnet werden").arg(name)
                                  : QStringLiteral("Schnittstelle %1 kann nicht geöffnet werden.").arg(name));
        return TransferOutcome::PortNotOpened;
    }
    QString error;
    if (!window.loadFile(file, &error)) {
        // The port is released before the message is shown, not after the user has dismissed it.
        window.closePort();
        zk::ui::error(parent, error);
        return TransferOutcome::NotLoaded;
    }
    // At this point the port is open and the text loaded, but the window is not yet visible.
    if (prepare)
        prepare(window);
    window.exec();
    window.closePort();
    return TransferOutcome::Shown;
}

TransferOutcome transferForMask(QWidget *parent, const Settings::Serial &serial, const QString &file,
                                const std::function<void(const QString &text)> &panel,
                                const std::function<void(TfrmTerminal &)> &prepare)
{
    const TransferOutcome outcome = transferFile(parent, serial, file, PortMessage::Plain, prepare);
    if (outcome == TransferOutcome::PortNotOpened)
        return outcome;
    // Each step is shown before the next: the panel is painted in between.
    for (const QString &text : {QStringLiteral("Schnittstelle ") + comPortName(serial.comPort) + QStringLiteral(" wird geschlossen."),
                                QStringLiteral("frmTerminal wird geschlossen"), QString()}) {
        panel(text);
        QApplication::processEvents();
    }
    return outcome;
}

} // namespace zk::dnc
