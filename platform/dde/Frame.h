#pragma once

// Wire format of a conversation, private to zk_dde. Each frame is
//   u32 body length (big-endian) | u8 kind | u16 item length | item (UTF-8) | data
// A client sends Execute, Poke or Request and waits for one Ack (with the
// requested data) or Nak.

#include <QByteArray>
#include <QString>

#include <optional>

namespace zk::dde::internal {

enum class Kind : char {
    Execute = 'E',
    Poke = 'P',
    Request = 'R',
    Ack = 'A',
    Nak = 'N',
};

struct Frame
{
    Kind kind = Kind::Nak;
    QString item;
    QByteArray data;
};

// Larger frames are taken for a peer that does not speak the protocol.
constexpr quint32 kMaxBody = 64u * 1024u * 1024u;

QByteArray encode(const Frame &frame);

// Collects the bytes of a stream and cuts them into frames.
class FrameReader
{
public:
    void append(const QByteArray &bytes) { m_buffer.append(bytes); }
    // The next complete frame, nullopt when more bytes are needed. Sets
    // `broken` (and returns nullopt) when the bytes cannot be a frame.
    std::optional<Frame> next(bool &broken);

private:
    QByteArray m_buffer;
};

} // namespace zk::dde::internal
