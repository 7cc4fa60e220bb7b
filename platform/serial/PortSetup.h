#pragma once
// The serial parameters of the settings applied to a Qt serial port. The
// settings keep list positions ("COM 1" is 0, the baud rate is the position
// in "110" ... "256000"); what this system cannot do ("1.5" stop bits,
// 4 data bits, RTS toggle, DTR handshake, DSR sensitivity and output flow,
// continue on XOFF, XON/XOFF in one direction only) is left as the port has it.

#include <QString>

class QSerialPort;

namespace zk::serial {

struct PortSetup
{
    QString device;          // e.g. "/dev/ttyS0"
    int baudRate = 6;        // position in the list; 6 is 9600
    int stopBits = 0;        // "1", "1.5", "2"
    int dataBits = 4;        // "4" ... "8"
    int parity = 0;          // None, Odd, Even, Mark, Space
    int rts = 0;             // Disable, Enable, Handshake, Toggle
    int dtr = 0;             // Disable, Enable, Handshake
    bool outCtsFlow = false;
    bool xonXoffIn = false;
    bool xonXoffOut = false;
};

// The baud rate the list position stands for; 9600 for an unknown one.
int baudRateAt(int index);

// Opens the port on the device with the setup (read and write). False with
// the system's reason when it cannot be opened.
[[nodiscard]] bool openPort(QSerialPort &port, const PortSetup &setup, QString *error = nullptr);

} // namespace zk::serial
