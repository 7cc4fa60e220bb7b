/*
 * Packs frames into bytes and cuts them out of a received stream again, where one read may bring
 * part of a frame or several at once.
 */
#include "platform/dde/Frame.h"

#include <QtEndian>

namespace zk::dde::internal {

namespace {

bool knownKind(char c)
{
    switch (Kind(c)) {
    case Kind::Execute:
    case Kind::Poke:
    case Kind::Request:
    case Kind::Ack:
    case Kind::Nak:
        return true;
    }
    return false;
}

} // namespace

QByteArray encode(const Frame &frame)
{
    // The item length travels in 16 bits, so a longer item is cut at 65535 bytes.
    const QByteArray item = frame.item.toUtf8().left(0xFFFF);
    // The length does not count its own four bytes: item "abc" without data gives 6, and 10 bytes
    // in all.
    const quint32 body = quint32(1 + 2 + item.size() + frame.data.size());
    QByteArray out;
    out.reserve(int(4 + body));
    char header[7];
    qToBigEndian<quint32>(body, header);
    header[4] = char(frame.kind);
    qToBigEndian<quint16>(quint16(item.size()), header + 5);
    out.append(header, sizeof header);
    out.append(item);
    out.append(frame.data);
    return out;
}

std::optional<Frame> FrameReader::next(bool &broken)
{
    broken = false;
    if (m_buffer.size() < 4)
        return std::nullopt;
    const quint32 body = qFromBigEndian<quint32>(m_buffer.constData());
    // Checked before waiting for the rest, so an impossible length is refused at once. The minimum
    // of 3 is the kind plus the item length.
    if (body < 3 || body > kMaxBody) {
        broken = true;
        return std::nullopt;
    }
    if (quint32(m_buffer.size()) - 4 < body)
        return std::nullopt;
    const char *p = m_buffer.constData() + 4;
    const quint16 itemLength = qFromBigEndian<quint16>(p + 1);
    if (!knownKind(p[0]) || 3u + itemLength > body) {
        broken = true;
        return std::nullopt;
    }
    Frame frame;
    frame.kind = Kind(p[0]);
    frame.item = QString::fromUtf8(p + 3, itemLength);
    frame.data = QByteArray(p + 3 + itemLength, qsizetype(body - 3 - itemLength));
    // Bytes of later frames stay in the buffer for the next call.
    m_buffer.remove(0, qsizetype(4 + body));
    return frame;
}

} // namespace zk::dde::internal
