#pragma once
// The modem lines a machine control signals with, and where their states
// come from: the serial port itself, or a stand-in that tests and the
// benchmark set by hand.

class QSerialPort;

namespace zk::serial {

struct ModemLines
{
    bool cts = false;
    bool dsr = false;
    bool ring = false;
    bool rlsd = false; // carrier detect
    bool operator==(const ModemLines &) const = default;
};

class LineSource
{
public:
    virtual ~LineSource();
    // The lines now. A source that cannot read them reports all off.
    virtual ModemLines lines() = 0;
};

// Reads the lines of an open port. Qt tells no change of a modem line, so the
// caller polls. A device without modem lines (a pseudo-terminal answers
// "Inappropriate ioctl") reads as all off; the error is cleared again, so it
// never closes the port or ends a transfer.
class PortLineSource final : public LineSource
{
public:
    explicit PortLineSource(QSerialPort &port)
        : m_port(port)
    {
    }
    ModemLines lines() override;
    // False after a read that the device refused.
    bool readable() const { return m_readable; }

private:
    QSerialPort &m_port;
    bool m_readable = true;
};

// Lines set by hand.
class FakeLineSource final : public LineSource
{
public:
    ModemLines lines() override { return current; }
    ModemLines current;
};

} // namespace zk::serial
