/*
 * Writes an archive front to back: each addFile() puts a local header and the deflated data into
 * the file and collects the matching directory record in memory. finish() then writes the
 * collected records and the closing record, and closes the file, so it comes last. Sizes and
 * checksum are known only after packing, so the header is written with zeros and filled in by
 * seeking back. Failures pass through fail(), which keeps the text and returns false.
 */
#include "platform/zip/ZipWriter.h"

#include <QDateTime>
#include <QFileInfo>

#include <zlib.h>

namespace zk::zip {

namespace {

void u16(QByteArray &b, quint32 v)
{
    // ZIP numbers are little-endian: 0x0800 becomes the bytes 00 08.
    b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}
void u32(QByteArray &b, quint32 v)
{
    u16(b, v & 0xFFFF);
    u16(b, v >> 16);
}

// MS-DOS time and date of the file's last change.
QPair<quint32, quint32> dosStamp(const QDateTime &stamp)
{
    const QDate d = stamp.date();
    const QTime t = stamp.time();
    // The format counts years from 1980. Earlier or invalid dates become 1 January 1980, midnight:
    // (1 << 5) | 1 is month 1, day 1.
    if (d.year() < 1980)
        return {0, (1 << 5) | 1};
    // Seconds are halved to fit five bits. 13:45:30 on 15 March 2024 gives time 0x6DAF and date
    // 0x586F.
    return {quint32((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2)),
            quint32(((d.year() - 1980) << 9) | (d.month() << 5) | d.day())};
}

// In a 32-bit size or offset field this value itself is the ZIP64 marker, so the checks reject it
// too.
constexpr quint32 kLimit = 0xFFFFFFFFu;

} // namespace

ZipWriter::ZipWriter(const QString &archive)
    : m_file(archive)
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        m_error = m_file.errorString();
}

ZipWriter::~ZipWriter()
{
    if (m_file.isOpen())
        m_file.close();
}

bool ZipWriter::fail(const QString &error)
{
    m_error = error;
    return false;
}

bool ZipWriter::addFile(const QString &entryName, const QString &path)
{
    // Passes the stored text back in, so the reason the archive could not be opened survives.
    if (!m_file.isOpen())
        return fail(m_error);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return fail(in.errorString());
    if (quint64(in.size()) >= kLimit)
        return fail(QStringLiteral("zu groß für ein ZIP-Archiv"));
    const QByteArray name = entryName.toUtf8();
    const auto [time, date] = dosStamp(QFileInfo(path).lastModified());
    // Needed twice: to fill in the sums below and as the entry's offset in the directory.
    const qint64 headerAt = m_file.pos();
    QByteArray header;
    u32(header, 0x04034b50);
    u16(header, 20);     // version needed
    u16(header, 0x0800); // UTF-8 name
    u16(header, 8);      // deflate
    u16(header, time);
    u16(header, date);
    u32(header, 0); // crc, sizes: put in once known
    u32(header, 0);
    u32(header, 0);
    u16(header, quint32(name.size()));
    u16(header, 0);
    header += name;
    if (m_file.write(header) != header.size())
        return fail(m_file.errorString());

    z_stream z{};
    // Negative window bits give a raw deflate stream without zlib's header and trailer, as ZIP
    // expects.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return fail(QStringLiteral("zlib"));
    uLong crc = crc32(0, nullptr, 0);
    quint64 packedSize = 0;
    QByteArray out(1 << 16, '\0');
    bool ok = true;
    for (bool last = false; ok && !last;) {
        QByteArray block = in.read(1 << 20);
        if (block.isEmpty() && in.error() != QFileDevice::NoError) {
            ok = fail(in.errorString());
            break;
        }
        // An empty file still makes one pass: the block is empty, the end is reached, and Z_FINISH
        // writes the closing deflate block.
        last = in.atEnd();
        crc = crc32(crc, reinterpret_cast<const Bytef *>(block.constData()), uInt(block.size()));
        z.next_in = reinterpret_cast<Bytef *>(block.data());
        z.avail_in = uInt(block.size());
        do {
            z.next_out = reinterpret_cast<Bytef *>(out.data());
            z.avail_out = uInt(out.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            const qint64 n = out.size() - qint64(z.avail_out);
            if (m_file.write(out.constData(), n) != n) {
                ok = fail(m_file.errorString());
                break;
            }
            // A completely filled buffer may mean more output is waiting, so deflate runs again
            // until it leaves space.
            packedSize += quint64(n);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    if (!ok)
        return false;
    if (packedSize >= kLimit)
        return fail(QStringLiteral("zu groß für ein ZIP-Archiv"));
    const quint32 size = quint32(in.size());
    QByteArray sums;
    u32(sums, quint32(crc));
    u32(sums, quint32(packedSize));
    u32(sums, size);
    const qint64 end = m_file.pos();
    // The checksum follows 4 + 5 * 2 = 14 header bytes. The last seek returns to the end of the
    // data, where the next entry starts.
    if (!m_file.seek(headerAt + 14) || m_file.write(sums) != sums.size() || !m_file.seek(end))
        return fail(m_file.errorString());

    // Reached only once the data and sums are written, so a failed entry is not listed in the
    // directory.
    u32(m_central, 0x02014b50);
    u16(m_central, 0x0314); // made by: Unix, 2.0
    u16(m_central, 20);
    u16(m_central, 0x0800);
    u16(m_central, 8);
    u16(m_central, time);
    u16(m_central, date);
    m_central += sums;
    u16(m_central, quint32(name.size()));
    u16(m_central, 0); // extra
    u16(m_central, 0); // comment
    u16(m_central, 0); // disk
    u16(m_central, 0); // internal attributes
    // The upper half holds the Unix mode: a regular file with permissions 0644.
    u32(m_central, quint32(0100644) << 16);
    u32(m_central, quint32(headerAt));
    m_central += name;
    ++m_entries;
    return true;
}

bool ZipWriter::finish()
{
    if (!m_file.isOpen())
        return fail(m_error);
    const qint64 at = m_file.pos();
    // The closing record has 16 bits for the entry count and 32 for the directory's offset.
    if (at >= qint64(kLimit) || m_entries > 0xFFFF)
        return fail(QStringLiteral("zu groß für ein ZIP-Archiv"));
    QByteArray end;
    u32(end, 0x06054b50);
    u16(end, 0);
    u16(end, 0);
    u16(end, quint32(m_entries));
    u16(end, quint32(m_entries));
    u32(end, quint32(m_central.size()));
    u32(end, quint32(at));
    u16(end, 0);
    if (m_file.write(m_central) != m_central.size() || m_file.write(end) != end.size())
        return fail(m_file.errorString());
    if (!m_file.flush())
        return fail(m_file.errorString());
    m_file.close();
    return m_file.error() == QFileDevice::NoError || fail(m_file.errorString());
}

} // namespace zk::zip
