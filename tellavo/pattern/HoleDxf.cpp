/*
 * Writes circles as a DXF file with a single ENTITIES section, gathering the text in a buffer that
 * goes to disk in large pieces. BeginDxf() comes first, then WriteDxfEntity() once per hole, then
 * finish() or cancel(). A failed write is only remembered and is reported by finish(). The number
 * and name helpers stand apart from this sequence.
 */
#include "tellavo/pattern/HoleDxf.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <cstdio>

namespace zk::tellavo {

namespace {

constexpr std::size_t FlushSize = 1 << 20;

QString writeError(const QString &fileName, const QString &reason)
{
    return QStringLiteral("Die DXF-Datei \"%1\" kann nicht geschrieben werden: %2").arg(fileName, reason);
}

} // namespace

// Writes the value with two decimals and returns the length; `out` needs 64 bytes, and the caller
// must go by the length, as the usual path adds no terminating zero. Halves round away from zero,
// so 0.125 gives 0.13, and -0.004 gives 0.00 without a sign.
int formatFixed2(float value, char *out)
{
    // A float times 100 is exact in long double, so the rounding below sees
    // the value as stored, not a second rounding of it.
    const long double hundredths = std::roundl(static_cast<long double>(value) * 100.0L);
    // Infinity, NaN and values whose hundredths do not fit a long long are left to snprintf().
    if (!std::isfinite(value) || std::fabs(hundredths) >= 9.0e18L)
        return std::snprintf(out, 64, "%.2f", static_cast<double>(value));
    long long whole = static_cast<long long>(hundredths);
    char *p = out;
    if (whole < 0) {
        *p++ = '-';
        whole = -whole;
    }
    char digits[24];
    int n = 0;
    long long rest = whole / 100;
    // Runs at least once, so 0.25 gets its leading 0. The digits come out last first and are
    // reversed below.
    do {
        digits[n++] = char('0' + rest % 10);
        rest /= 10;
    } while (rest);
    while (n)
        *p++ = digits[--n];
    *p++ = '.';
    *p++ = char('0' + whole / 10 % 10);
    *p++ = char('0' + whole % 10);
    return int(p - out);
}

QByteArray formatFixed2(float value)
{
    char buffer[64];
    return QByteArray(buffer, formatFixed2(value, buffer));
}

QByteArray radiusText(float diameter)
{
    // Five characters are kept by cutting, not rounding: 12.5 gives 6.25, and 246.5 gives 123.2
    // from 123.25.
    return formatFixed2(diameter / 2.0f).left(5);
}

QString dxfOutputName(const QString &chosen)
{
    const QFileInfo info(chosen);
    if (info.suffix().compare(QLatin1String("dxf"), Qt::CaseInsensitive) == 0)
        return chosen;
    const QString stem = info.suffix().isEmpty() ? chosen : chosen.left(chosen.size() - info.suffix().size() - 1);
    const QFileInfo stemInfo(stem);
    const QDir folder = stemInfo.absoluteDir();
    const QString base = stemInfo.fileName();
    // An existing file that differs only in the case of its extension lends its spelling, so
    // plan.png becomes plan.DXF if that is present and plan.Dxf otherwise. Where case matters,
    // this avoids a second file beside the first.
    const QStringList present = folder.entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : present) {
        if (name.size() == base.size() + 4 && name.startsWith(base)
            && name.endsWith(QLatin1String(".dxf"), Qt::CaseInsensitive))
            return stem + name.right(4);
    }
    return stem + QLatin1String(".Dxf");
}

std::optional<QString> HoleDxf::BeginDxf(const QString &fileName)
{
    m_file.setFileName(fileName);
    m_failed = false;
    m_buffer.clear();
    // The extra room takes the entity that crosses the limit without a reallocation.
    m_buffer.reserve(FlushSize + 256);
    if (!m_file.open(QIODevice::WriteOnly))
        return writeError(fileName, m_file.errorString());
    // Ends with the group code 0 for whatever follows. Each circle ends the same way, so circles
    // and the closing ENDSEC start with their name alone.
    m_buffer += "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\n";
    return std::nullopt;
}

void HoleDxf::WriteDxfEntity(std::string_view x, std::string_view y, std::string_view radius)
{
    m_buffer += "CIRCLE\r\n8\r\nCONTOUR\r\n 10\r\n";
    m_buffer += x;
    m_buffer += "\r\n 20\r\n";
    m_buffer += y;
    m_buffer += "\r\n 30\r\n0.0\r\n 40\r\n";
    m_buffer += radius;
    m_buffer += "\r\n0\r\n";
    if (m_buffer.size() >= FlushSize)
        flush();
}

void HoleDxf::flush()
{
    // After a failure nothing more is written, but the buffer is still emptied so that it cannot
    // grow without end.
    if (!m_failed && !m_buffer.empty()
        && m_file.write(m_buffer.data(), qint64(m_buffer.size())) != qint64(m_buffer.size()))
        m_failed = true;
    m_buffer.clear();
}

std::optional<QString> HoleDxf::finish()
{
    m_buffer += "ENDSEC\r\n  0\r\nEOF\r\n";
    flush();
    if (m_failed) {
        // The reason is fetched before cancelling, which could replace it. cancelWriting() makes
        // commit() discard the new data, so a file already under that name stays as it was.
        const QString reason = m_file.errorString();
        m_file.cancelWriting();
        m_file.commit();
        return writeError(m_file.fileName(), reason);
    }
    if (!m_file.commit())
        return writeError(m_file.fileName(), m_file.errorString());
    return std::nullopt;
}

void HoleDxf::cancel()
{
    m_buffer.clear();
    // Without an open file, for example after finish(), this does nothing more.
    if (m_file.isOpen()) {
        m_file.cancelWriting();
        m_file.commit();
    }
}

} // namespace zk::tellavo
