#include "Thumbnail.h"

#include <QByteArrayView>
#include <QFile>

#include <algorithm>
#include <array>
#include <cstdint>

namespace zk::drawing {

namespace {

// Marks the start of a DWG file's image data.
constexpr std::array<unsigned char, 16> kImageSentinel = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                                                          0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};
// No preview is anywhere near this big; a larger size is a damaged file.
constexpr qint64 kMaxPicture = 16 * 1024 * 1024;

std::uint32_t le32(QByteArrayView b, qsizetype at)
{
    if (at < 0 || at + 4 > b.size())
        return 0;
    const auto *p = reinterpret_cast<const unsigned char *>(b.data() + at);
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint16_t le16(QByteArrayView b, qsizetype at)
{
    if (at < 0 || at + 2 > b.size())
        return 0;
    const auto *p = reinterpret_cast<const unsigned char *>(b.data() + at);
    return std::uint16_t(p[0] | p[1] << 8);
}

// A device-independent bitmap as stored in drawings gets the file header a
// BMP file starts with, so that Qt's BMP reader takes it.
QImage fromDib(QByteArrayView dib)
{
    const std::uint32_t header = le32(dib, 0);
    if (header != 12 && header != 40 && header != 52 && header != 56 && header != 108 && header != 124)
        return {};
    if (dib.size() < qsizetype(header))
        return {};
    std::uint32_t bits = 0, colours = 0, compression = 0, paletteEntry = 4;
    if (header == 12) {
        bits = le16(dib, 10);
        paletteEntry = 3;
    } else {
        bits = le16(dib, 14);
        compression = le32(dib, 16);
        colours = le32(dib, 32);
    }
    if (bits == 0 || bits > 32)
        return {};
    if (colours == 0 && bits <= 8)
        colours = 1u << bits;
    if (colours > 256)
        return {};
    qint64 offset = 14 + qint64(header) + qint64(colours) * paletteEntry;
    if (header == 40 && compression == 3) // BI_BITFIELDS: three masks follow the header
        offset += 12;
    const qint64 total = 14 + dib.size();
    if (offset > total)
        return {};
    QByteArray bmp;
    bmp.reserve(total);
    bmp.append("BM", 2);
    for (std::uint32_t v : {std::uint32_t(total), 0u, std::uint32_t(offset)})
        for (int i = 0; i < 4; ++i)
            bmp.append(char((v >> (8 * i)) & 0xFF));
    bmp.append(dib.data(), dib.size());
    return QImage::fromData(bmp, "BMP");
}

// The image data of a DWG file after its sentinel: overall size, entry
// count, then per entry its code, start and size. Starts count from `base`
// (the file's start in a DWG; a copy in a DXF keeps the DWG's offsets).
QImage fromImageData(QByteArrayView block, qint64 base)
{
    if (block.size() < 5)
        return {};
    const int count = static_cast<unsigned char>(block[4]);
    for (int i = 0; i < count; ++i) {
        const qsizetype e = 5 + qsizetype(i) * 9;
        if (e + 9 > block.size())
            break;
        const int code = static_cast<unsigned char>(block[e]);
        const qint64 start = qint64(le32(block, e + 1)) - base;
        const qint64 size = le32(block, e + 5);
        // 2: BMP, 6: PNG; 1 is a header entry and 3 a Windows metafile, neither a picture here.
        if ((code != 2 && code != 6) || size <= 0 || start < 0 || start + size > block.size())
            continue;
        const QByteArrayView data = block.sliced(start, size);
        QImage picture = code == 6 ? QImage::fromData(data, "PNG") : fromDib(data);
        if (!picture.isNull())
            return picture;
    }
    return {};
}

QImage dwgThumbnail(QFile &f)
{
    // The preview's address sits at 0x0D in every release from 13 on, also
    // where the rest of the header is encrypted (2004 and later).
    const QByteArray head = f.read(0x11);
    if (head.size() < 0x11)
        return {};
    const qint64 at = le32(head, 0x0D);
    if (at < 0x11 || at + 21 > f.size() || !f.seek(at))
        return {};
    const QByteArray sentinel = f.read(20);
    if (sentinel.size() < 20
        || QByteArrayView(sentinel).first(16) != QByteArrayView(kImageSentinel.data(), kImageSentinel.size()))
        return {};
    const qint64 size = qint64(le32(sentinel, 16)) + 4;
    if (size > kMaxPicture || !f.seek(at + 16))
        return {};
    return fromImageData(f.read(size), at + 16);
}

// Lines of a DXF file from `at` on: group code, value, group code, ...
class DxfLines
{
public:
    DxfLines(QByteArrayView text, qsizetype at) : m_text(text), m_at(at) {}
    bool next(QByteArrayView &line)
    {
        if (m_at >= m_text.size())
            return false;
        qsizetype end = m_text.indexOf('\n', m_at);
        if (end < 0)
            end = m_text.size();
        line = m_text.sliced(m_at, end - m_at).trimmed();
        m_at = end + 1;
        return true;
    }

private:
    QByteArrayView m_text;
    qsizetype m_at;
};

QImage dxfThumbnail(QFile &f)
{
    const qint64 size = f.size();
    uchar *mapped = size > 0 ? f.map(0, size) : nullptr;
    QByteArray copy;
    QByteArrayView text;
    if (mapped) {
        text = QByteArrayView(reinterpret_cast<const char *>(mapped), size);
    } else {
        copy = f.readAll();
        text = copy;
    }
    // The section name on its own line after group code 2.
    qsizetype at = 0;
    for (;;) {
        at = text.indexOf(QByteArrayView("THUMBNAILIMAGE"), at);
        if (at < 0)
            return {};
        const qsizetype lineStart = at > 0 ? text.lastIndexOf('\n', at - 1) + 1 : 0;
        const QByteArrayView rest = text.sliced(at + 14);
        const bool ownLine = text.sliced(lineStart, at - lineStart).trimmed().isEmpty()
                             && (rest.isEmpty() || rest.front() == '\r' || rest.front() == '\n');
        at += 14;
        if (ownLine)
            break;
    }
    // The group codes and values start on the next line.
    at = text.indexOf('\n', at);
    if (at < 0)
        return {};
    ++at;
    DxfLines lines(text, at);
    QByteArray hex;
    QByteArrayView code, value;
    while (lines.next(code) && lines.next(value)) {
        if (code == "0")
            break;
        if (code == "310") {
            if (hex.size() + value.size() > 2 * kMaxPicture)
                return {};
            hex.append(value.data(), value.size());
        }
    }
    const QByteArray data = QByteArray::fromHex(hex);
    if (QImage picture = fromDib(data); !picture.isNull())
        return picture;
    // Some programs copy a DWG's image data here as it stands, its offsets
    // counting in the DWG: the entries follow the count, the first picture
    // right after them.
    if (data.size() < 5)
        return {};
    const int count = static_cast<unsigned char>(data[4]);
    qint64 first = -1;
    for (int i = 0; i < count && 5 + qsizetype(i) * 9 + 9 <= data.size(); ++i) {
        const qint64 start = le32(data, 5 + qsizetype(i) * 9 + 1);
        first = first < 0 ? start : std::min(first, start);
    }
    if (first < 0)
        return {};
    return fromImageData(data, first - (5 + 9 * qint64(count)));
}

} // namespace

QImage drawingThumbnail(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray magic = f.peek(6);
    if (magic.startsWith("AC1") && magic.mid(3).toInt() >= 12)
        return dwgThumbnail(f);
    if (magic.startsWith("AC") || magic.startsWith("MC"))
        return {}; // releases before 13 keep no picture
    return dxfThumbnail(f);
}

} // namespace zk::drawing
