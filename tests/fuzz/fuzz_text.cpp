// Text files of outside programs: Windows-1252 or UTF-8, and the German numbers
// and dates in them. Every byte survives decoding and encoding unchanged.
#include "FuzzCheck.h"

#include "platform/text/Encoding.h"
#include "platform/text/German.h"
#include "platform/text/TextFile.h"

#include <QDateTime>
#include <QStringList>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace zk::text;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    Encoding found = Encoding::Utf8;
    const QString text = decodeDetected(bytes, &found);
    // Bytes valid in the encoding found survive unchanged. (A byte-order mark in
    // front of bytes that are no UTF-8 reads them as U+FFFD, as decode() says;
    // the INI files, which are written back, keep such lines byte for byte.)
    const QByteArrayView body = hasUtf8Bom(bytes) ? bytes.sliced(3) : bytes;
    if (found == Encoding::Windows1252 || isValidUtf8(body))
        FUZZ_CHECK(encode(text, found) == bytes);
    FUZZ_CHECK(encodeWindows1252(decodeWindows1252(bytes)) == bytes);
    (void)convertLineEnds(text, LineEnd::CrLf);

    const QStringList lines = text.split(u'\n');
    for (const QString &line : lines.mid(0, 64)) {
        if (const std::optional<double> n = parseNumber(line))
            (void)formatFloat(*n, true);
        (void)parseDecimal(line);
        const QDate date = parseDate(line);
        if (date.isValid())
            (void)toDayCount(date);
        (void)parseTime(line);
        const QDateTime dt = parseDateTime(line);
        if (dt.isValid())
            (void)fromDayCount(toDayCount(dt));
    }
    return 0;
}
