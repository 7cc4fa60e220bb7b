/*
 * Converts between QString and bytes in Windows-1252 or UTF-8, and detects which of them a byte
 * sequence holds. Detection takes a byte order mark first, then strictly valid UTF-8, and
 * otherwise falls back to code page 1252, where every byte has a character. One table serves both
 * directions for 0x80..0x9F, so any bytes decoded as 1252 encode back unchanged. Characters
 * without a 1252 byte become question marks, and the two checking functions find them beforehand.
 */
#include "platform/text/Encoding.h"

#include <QStringDecoder>

#include <array>

namespace zk::text {

namespace {

// 0x80..0x9F of code page 1252. The five undefined bytes map to the C1
// control of the same value, as Windows does.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

// Byte for a UTF-16 code unit, or -1 when code page 1252 has none.
int byteFor(char16_t c)
{
    // U+0080..U+009F must go through the table: U+0081 is in it, but U+0080 is not and gives -1.
    // The euro sign U+20AC sits at index 0 and gives 0x80.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == c)
            return 0x80 + i;
    }
    return -1;
}

} // namespace

QString decodeWindows1252(QByteArrayView bytes)
{
    // Each byte gives exactly one UTF-16 unit, so the loop fills the whole uninitialised string.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b));
    }
    return out;
}

QByteArray encodeWindows1252(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A surrogate pair is one character and gets one question mark. An unpaired surrogate
        // falls through to byteFor() and gets one as well.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out.append('?');
            ++i;
            continue;
        }
        const int b = byteFor(c.unicode());
        out.append(b < 0 ? '?' : char(b));
    }
    return out;
}

bool fitsWindows1252(QStringView text)
{
    for (QChar c : text) {
        if (byteFor(c.unicode()) < 0)
            return false;
    }
    return true;
}

QString firstOutsideWindows1252(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (byteFor(text[i].unicode()) >= 0)
            continue;
        // The whole pair is returned, since half of it could not be displayed.
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        return text.mid(i, pair ? 2 : 1).toString();
    }
    return QString();
}

bool isValidUtf8(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        int len;
        // Only the second byte's range depends on the lead byte. E0 80 80 fails because 0x80 is
        // below 0xA0, and ED A0 80, which would be U+D800, fails because 0xA0 is above 0x9F.
        unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            len = 2;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            len = 3;
            if (b0 == 0xE0)
                lo = 0xA0; // overlong
            else if (b0 == 0xED)
                hi = 0x9F; // surrogates
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            len = 4;
            if (b0 == 0xF0)
                lo = 0x90; // overlong
            else if (b0 == 0xF4)
                hi = 0x8F; // above U+10FFFF
        } else {
            return false; // continuation byte, C0/C1 overlong lead, F5..FF
        }
        // A sequence cut off at the end is invalid; this also keeps the reads below within the
        // view.
        if (i + len > n)
            return false;
        const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        if (b1 < lo || b1 > hi)
            return false;
        for (int k = 2; k < len; ++k) {
            const auto bk = static_cast<unsigned char>(bytes[i + k]);
            if (bk < 0x80 || bk > 0xBF)
                return false;
        }
        i += len;
    }
    return true;
}

bool hasUtf8Bom(QByteArrayView bytes)
{
    return bytes.startsWith(QByteArrayView("\xEF\xBB\xBF"));
}

Encoding detectEncoding(QByteArrayView bytes)
{
    // The mark decides alone; the bytes after it are not validated.
    if (hasUtf8Bom(bytes))
        return Encoding::Utf8Bom;
    // Empty and pure ASCII input counts as UTF-8. A 1252 text with 0xE4 before a plain letter
    // fails the test, because a letter is no continuation byte.
    return isValidUtf8(bytes) ? Encoding::Utf8 : Encoding::Windows1252;
}

QString decode(QByteArrayView bytes, Encoding encoding)
{
    if (encoding == Encoding::Windows1252)
        return decodeWindows1252(bytes);
    // A mark is dropped under Encoding::Utf8 too, not only under Utf8Bom.
    if (hasUtf8Bom(bytes))
        bytes = bytes.sliced(3);
    // Only the one mark is dropped: a second one (U+FEFF) is text and stays,
    // where fromUtf8() would drop it too.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    // Invalid sequences do not fail here but become replacement characters.
    return decoder.decode(bytes);
}

QString decodeDetected(QByteArrayView bytes, Encoding *found)
{
    const Encoding e = detectEncoding(bytes);
    if (found)
        *found = e;
    return decode(bytes, e);
}

QByteArray encode(QStringView text, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Windows1252:
        return encodeWindows1252(text);
    case Encoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case Encoding::Utf8:
        break;
    }
    return text.toUtf8();
}

} // namespace zk::text
