/*
 * Reads the preview picture stored in a DWG file without opening the drawing itself. The header
 * leads to a picture directory, whose entries give the place and size of each picture. A PNG is
 * tried first and a BMP is the fallback; any check that fails ends in a null image.
 */
#include "masks/viewerpages/DwgPreview.h"

#include <QFile>
#include <QtEndian>

namespace zk::masks::viewerpages {

namespace {

// Marks the start of the picture directory.
const QByteArray kSentinel = QByteArray::fromHex("1F256D07D43628289D57CA3F9D44102B");
enum Code : char { Bmp = 2, Png = 6 };
constexpr qint64 kMaxPicture = 16 * 1024 * 1024;

// The caller must make sure that four bytes exist from this position on; nothing is checked here.
qint32 int32At(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<qint32>(b.constData() + at);
}

} // namespace

QImage dwgPreview(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // 17 bytes reach just to the end of the four-byte directory position at 0x0D.
    const QByteArray head = file.read(0x11);
    // releases 13 and later ("AC1012" on) keep the directory's place at 0x0D
    if (head.size() < 0x11 || !head.startsWith("AC10") || head.mid(2, 4).toInt() < 1012)
        return {};
    const qint64 directory = int32At(head, 0x0D);
    if (directory <= 0 || directory + 21 > file.size() || !file.seek(directory))
        return {};
    // The directory is a 16-byte mark, four bytes not used here and a count byte, 21 in all, then
    // nine bytes per entry. A count byte holds at most 255, so one read covers the largest
    // directory.
    const QByteArray dir = file.read(21 + 255 * 9);
    if (dir.size() < 21 || !dir.startsWith(kSentinel))
        return {};
    const int entries = quint8(dir.at(20));
    qint64 bmpAt = -1, bmpSize = 0, pngAt = -1, pngSize = 0;
    for (int i = 0; i < entries && 21 + (i + 1) * 9 <= dir.size(); ++i) {
        // An entry is one code byte, then position and size. The sum below is taken in 64 bits and
        // cannot overflow; of two usable entries with the same code the later one wins.
        const qsizetype e = 21 + i * 9;
        const qint64 at = int32At(dir, e + 1), size = int32At(dir, e + 5);
        if (at <= 0 || size <= 0 || size > kMaxPicture || at + size > file.size())
            continue;
        if (dir.at(e) == Bmp) {
            bmpAt = at;
            bmpSize = size;
        } else if (dir.at(e) == Png) {
            pngAt = at;
            pngSize = size;
        }
    }
    if (pngAt > 0 && file.seek(pngAt)) {
        const QImage png = QImage::fromData(file.read(pngSize), "PNG");
        if (!png.isNull())
            return png;
    }
    if (bmpAt <= 0 || bmpSize < 40 || !file.seek(bmpAt))
        return {};
    // a device-independent bitmap without its file header: the header is put in front
    const QByteArray dib = file.read(bmpSize);
    if (dib.size() != bmpSize)
        return {};
    const qint32 infoSize = int32At(dib, 0);
    const int bits = qFromLittleEndian<quint16>(dib.constData() + 14);
    const qint32 used = int32At(dib, 32);
    // Up to 8 bits a pixel, a colour count of 0 means the full table. With 8 bits and a 40-byte
    // info header the pixels start at 14 + 40 + 256 * 4 = 1078; with 24 bits and no table at 54.
    const qint64 colours = bits <= 8 ? (used > 0 ? used : (1 << bits)) : used;
    const qint64 pixels = 14 + qint64(infoSize) + colours * 4;
    if (infoSize < 40 || pixels >= 14 + bmpSize)
        return {};
    QByteArray bmp("BM");
    // The new bytes have no defined content; the three writes below fill 2 to 13 completely.
    bmp.resize(14);
    qToLittleEndian<quint32>(quint32(14 + bmpSize), bmp.data() + 2);
    qToLittleEndian<quint32>(0, bmp.data() + 6);
    qToLittleEndian<quint32>(quint32(pixels), bmp.data() + 10);
    return QImage::fromData(bmp + dib, "BMP");
}

} // namespace zk::masks::viewerpages
