#include "platform/serial/PortSetup.h"

#include <QSerialPort>

#include <iterator>

#include <termios.h>

namespace zk::serial {

int baudRateAt(int index)
{
    static const int rates[] = {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600,
                                115200, 128000, 256000};
    return index >= 0 && index < int(std::size(rates)) ? rates[index] : 9600;
}

bool openPort(QSerialPort &port, const PortSetup &setup, QString *error)
{
    port.setPortName(setup.device);
    port.setBaudRate(baudRateAt(setup.baudRate));
    if (setup.dataBits >= 1 && setup.dataBits <= 4)
        port.setDataBits(QSerialPort::DataBits(setup.dataBits + 4));
    if (setup.stopBits == 0)
        port.setStopBits(QSerialPort::OneStop);
    else if (setup.stopBits == 2)
        port.setStopBits(QSerialPort::TwoStop);
    static const QSerialPort::Parity parities[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                   QSerialPort::EvenParity, QSerialPort::MarkParity,
                                                   QSerialPort::SpaceParity};
    if (setup.parity >= 0 && setup.parity < 5)
        port.setParity(parities[setup.parity]);
    port.setFlowControl(QSerialPort::NoFlowControl);
    if (!port.open(QIODevice::ReadWrite)) {
        if (error)
            *error = port.errorString();
        return false;
    }
    // Both flow controls may be wanted at once, which Qt's single choice
    // cannot say: the terminal settings take them directly.
    const bool hardware = setup.outCtsFlow || setup.rts == 2;
    const bool software = setup.xonXoffIn && setup.xonXoffOut;
    termios tio{};
    if (::tcgetattr(port.handle(), &tio) == 0) {
        if (hardware)
            tio.c_cflag |= CRTSCTS;
        if (software) {
            tio.c_iflag |= IXON | IXOFF;
            tio.c_cc[VSTART] = 0x11;
            tio.c_cc[VSTOP] = 0x13;
        }
        ::tcsetattr(port.handle(), TCSANOW, &tio);
    }
    // Lines the device may not have (a pseudo-terminal has none): a refusal
    // is no reason to give the port up.
    if (!hardware && (setup.rts == 0 || setup.rts == 1))
        port.setRequestToSend(setup.rts == 1);
    if (setup.dtr == 0 || setup.dtr == 1)
        port.setDataTerminalReady(setup.dtr == 1);
    port.clearError();
    return true;
}

} // namespace zk::serial
