/*
 * Turns the pin states that Qt reports for a serial port into four flags, and remembers whether
 * the device could answer at all.
 */
#include "platform/serial/ModemLines.h"

#include <QSerialPort>

namespace zk::serial {

LineSource::~LineSource() = default;

ModemLines PortLineSource::lines()
{
    ModemLines out;
    // A closed port is not asked, and m_readable keeps its earlier value.
    if (!m_port.isOpen())
        return out;
    const QSerialPort::PinoutSignals pins = m_port.pinoutSignals();
    if (m_port.error() != QSerialPort::NoError) {
        m_readable = false;
        m_port.clearError();
        return out;
    }
    m_readable = true;
    out.cts = pins.testFlag(QSerialPort::ClearToSendSignal);
    out.dsr = pins.testFlag(QSerialPort::DataSetReadySignal);
    out.ring = pins.testFlag(QSerialPort::RingIndicatorSignal);
    out.rlsd = pins.testFlag(QSerialPort::DataCarrierDetectSignal);
    return out;
}

} // namespace zk::serial
