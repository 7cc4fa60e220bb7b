#pragma once
// Sends a program's text to a machine control, character by character, the
// way old controls want it: Windows-1252 with CR LF, each character only
// while the modem lines the settings require are on. XON/XOFF pauses come
// from the port's own flow control. Driven by the event loop, so the window
// stays responsive; nothing is written to disk.

#include "platform/serial/ModemLines.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

class QIODevice;

namespace zk::dnc {

// The lines that must be on before a transfer starts and for each character.
struct RequiredLines
{
    bool cts = true;
    bool dsr = true;
    bool rlsd = true;
    bool any() const { return cts || dsr || rlsd; }
};

// Each required line is on; RING takes no part.
bool linesReady(const zk::serial::ModemLines &lines, const RequiredLines &required);

// The bytes that go out for a text: every line break CR LF, Windows-1252.
QByteArray transferBytes(const QString &text);

class DncTransfer : public QObject
{
    Q_OBJECT
public:
    // The port and the line source must outlive the transfer.
    DncTransfer(QIODevice &port, zk::serial::LineSource &lines, RequiredLines required, QObject *parent = nullptr);

    void start(const QString &text);
    // Stops after the character on its way; nothing more is written.
    void abort();

    bool running() const { return m_running; }
    qint64 sent() const { return m_sent; }
    qint64 total() const { return m_bytes.size(); }
    // How often the waiting transfer looks at the lines again.
    void setPollInterval(int ms) { m_poll.setInterval(ms); }

signals:
    // A carriage return has been handed to the port.
    void lineSent();
    // The whole text has left the port (true), or the transfer was stopped.
    void finished(bool complete);

private:
    void pump();
    void finish(bool complete);

    QIODevice &m_port;
    zk::serial::LineSource &m_lines;
    RequiredLines m_required;
    QByteArray m_bytes;
    qint64 m_sent = 0;
    bool m_running = false;
    bool m_pumping = false;
    QTimer m_poll;
};

} // namespace zk::dnc
