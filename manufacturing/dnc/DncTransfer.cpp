#include "manufacturing/dnc/DncTransfer.h"

#include "platform/text/Encoding.h"
#include "platform/text/TextFile.h"

#include <QIODevice>

namespace zk::dnc {

namespace {

// Bytes handed to the port ahead of the wire. With lines to watch only one,
// so a line that drops stops the transfer after the current character; a
// few more when the port alone paces it.
constexpr qint64 kPacedAhead = 1;
constexpr qint64 kFreeAhead = 64;

} // namespace

bool linesReady(const zk::serial::ModemLines &lines, const RequiredLines &required)
{
    return (lines.cts || !required.cts) && (lines.dsr || !required.dsr) && (lines.rlsd || !required.rlsd);
}

QByteArray transferBytes(const QString &text)
{
    return zk::text::encodeWindows1252(zk::text::convertLineEnds(text, zk::text::LineEnd::CrLf));
}

DncTransfer::DncTransfer(QIODevice &port, zk::serial::LineSource &lines, RequiredLines required, QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_lines(lines)
    , m_required(required)
{
    m_poll.setInterval(20);
    m_poll.setSingleShot(true);
    connect(&m_poll, &QTimer::timeout, this, &DncTransfer::pump);
    connect(&m_port, &QIODevice::bytesWritten, this, &DncTransfer::pump);
}

void DncTransfer::start(const QString &text)
{
    m_bytes = transferBytes(text);
    m_sent = 0;
    m_running = true;
    pump();
}

void DncTransfer::abort()
{
    if (m_running)
        finish(false);
}

void DncTransfer::pump()
{
    if (!m_running || m_pumping)
        return;
    m_pumping = true;
    const qint64 ahead = m_required.any() ? kPacedAhead : kFreeAhead;
    while (m_running && m_sent < m_bytes.size()) {
        if (m_port.bytesToWrite() >= ahead)
            break; // bytesWritten comes back
        if (m_required.any() && !linesReady(m_lines.lines(), m_required)) {
            m_poll.start();
            break;
        }
        const char c = m_bytes.at(m_sent);
        if (m_port.write(&c, 1) != 1) {
            finish(false);
            break;
        }
        ++m_sent;
        if (c == '\r')
            emit lineSent();
    }
    m_pumping = false;
    if (m_running && m_sent == m_bytes.size()) {
        if (m_port.bytesToWrite() == 0)
            finish(true);
        else
            m_poll.start(); // a port that writes without telling
    }
}

void DncTransfer::finish(bool complete)
{
    m_running = false;
    m_poll.stop();
    emit finished(complete);
}

} // namespace zk::dnc
