/*
 * Turns a record message into a stream of tagged values and back, and keeps that stream in a file.
 * encodeMessage appends the values in a fixed order and decodeMessage pulls them through Reader in
 * the same order, so the two have to change together. A failed read in Reader is sticky, which
 * lets decodeMessage read all values and test once at the end. The file functions wrap these two
 * and add the file's name to the German error text.
 */
#include "records/messages/RecordMessage.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace zk::records::messages {

namespace {

// The byte in front of each value, which tells Reader the type and the length of what follows. The
// numbers are part of the stored files: a changed one makes existing messages unreadable.
enum Tag : quint8 {
    Int8 = 0x02,
    Int16 = 0x03,
    Int32 = 0x04,
    Date = 0x11,
    String = 0x06,
    LString = 0x0C,
    WString = 0x12,
    Utf8String = 0x14,
};

constexpr qint64 kMsPerDay = 86400000;

// Day zero of the day numbers, midnight in local time.
QDateTime epoch()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

// The limits are those of the signed types, because Reader restores the sign: 127 becomes 02 7F,
// while 128 no longer fits a signed byte and becomes 03 80 00.
void putInteger(QByteArray &out, int v)
{
    if (v >= -128 && v <= 127) {
        out.append(char(Int8)).append(char(qint8(v)));
    } else if (v >= -32768 && v <= 32767) {
        out.append(char(Int16));
        char b[2];
        qToLittleEndian<qint16>(qint16(v), b);
        out.append(b, 2);
    } else {
        out.append(char(Int32));
        char b[4];
        qToLittleEndian<qint32>(qint32(v), b);
        out.append(b, 4);
    }
}

void putLength(QByteArray &out, quint32 n)
{
    char b[4];
    qToLittleEndian<quint32>(n, b);
    out.append(b, 4);
}

// The form follows from the content. The length counts bytes, except for WString, where it counts
// UTF-16 units.
void putString(QByteArray &out, const QString &text)
{
    // An empty text counts as not ASCII and is kept out of the UTF-8 branch too, so it ends up as
    // a WString of length 0.
    bool ascii = !text.isEmpty();
    for (QChar c : text)
        if (c.unicode() >= 128) {
            ascii = false;
            break;
        }
    if (ascii && text.size() <= 255) {
        out.append(char(String)).append(char(quint8(text.size()))).append(text.toLatin1());
    } else if (ascii) {
        out.append(char(LString));
        putLength(out, quint32(text.size()));
        out.append(text.toLatin1());
    } else if (const QByteArray utf8 = text.toUtf8(); !text.isEmpty() && utf8.size() < text.size() * 2) {
        // UTF-8 is taken only when it is shorter than two bytes per unit: "Müller" needs 7 bytes
        // instead of 12 and goes here, a lone "é" needs 2 either way and becomes a WString.
        out.append(char(Utf8String));
        putLength(out, quint32(utf8.size()));
        out.append(utf8);
    } else {
        out.append(char(WString));
        putLength(out, quint32(text.size()));
        for (QChar c : text) {
            char b[2];
            qToLittleEndian<quint16>(c.unicode(), b);
            out.append(b, 2);
        }
    }
}

// Reads the values one after the other; any shortfall marks the stream bad.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes)
        : m_bytes(bytes)
    {
    }
    bool ok() const { return m_ok; }
    bool atEnd() const { return m_pos == m_bytes.size(); }

    // take() moves m_pos past the value first, so the bytes are read from just behind m_pos. A
    // failed take() has already marked the stream bad, hence the plain nullopt.
    std::optional<int> integer()
    {
        switch (tag()) {
        case Int8:
            return take(1) ? std::optional<int>(qint8(m_bytes.at(m_pos - 1))) : std::nullopt;
        case Int16:
            return take(2) ? std::optional<int>(qFromLittleEndian<qint16>(m_bytes.constData() + m_pos - 2)) : std::nullopt;
        case Int32:
            return take(4) ? std::optional<int>(qFromLittleEndian<qint32>(m_bytes.constData() + m_pos - 4)) : std::nullopt;
        default:
            return bad();
        }
    }
    std::optional<double> date()
    {
        if (tag() != Date || !take(8))
            return bad();
        // The double is stored as its 64 bits in little-endian order; going through an integer
        // keeps the file independent of the machine's byte order.
        const quint64 bits = qFromLittleEndian<quint64>(m_bytes.constData() + m_pos - 8);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    std::optional<QString> string()
    {
        const int t = tag();
        if (t == String) {
            if (!take(1))
                return bad();
            const int n = quint8(m_bytes.at(m_pos - 1));
            return take(n) ? std::optional<QString>(QString::fromLatin1(m_bytes.constData() + m_pos - n, n)) : bad();
        }
        if (t != LString && t != WString && t != Utf8String)
            return bad();
        if (!take(4))
            return bad();
        const quint32 count = qFromLittleEndian<quint32>(m_bytes.constData() + m_pos - 4);
        // Counted in 64 bits, since doubling a large 32-bit count would wrap around.
        const qint64 size = t == WString ? qint64(count) * 2 : qint64(count);
        // Tested before the string is allocated, so a wrong count in a damaged file fails here
        // instead of asking for gigabytes.
        if (size > m_bytes.size() - m_pos)
            return bad();
        take(int(size));
        const char *p = m_bytes.constData() + m_pos - size;
        if (t == LString)
            return QString::fromLatin1(p, size);
        if (t == Utf8String)
            return QString::fromUtf8(p, size);
        QString s(qsizetype(count), Qt::Uninitialized);
        for (quint32 i = 0; i < count; ++i)
            s[i] = QChar(qFromLittleEndian<quint16>(p + 2 * i));
        return s;
    }

private:
    // Only a reference: the byte array has to outlive the reader.
    const QByteArray &m_bytes;
    qsizetype m_pos = 0;
    bool m_ok = true;

    // At the end of the stream this gives -1, which matches no Tag, so the callers take their
    // bad() path.
    int tag() { return take(1) ? quint8(m_bytes.at(m_pos - 1)) : -1; }
    // The only place that moves m_pos. After one failure it refuses everything, and comparing with
    // the remaining bytes avoids an overflow in m_pos + n.
    bool take(qsizetype n)
    {
        if (!m_ok || n < 0 || n > m_bytes.size() - m_pos)
            return m_ok = false;
        m_pos += n;
        return true;
    }
    // Returns nullopt_t so that it fits the optional of each reading method.
    std::nullopt_t bad()
    {
        m_ok = false;
        return std::nullopt;
    }
};

} // namespace

// Whole days plus the fraction of the day in local time: 1 January 1900, 18:00 gives 2.75.
double toDayNumber(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    const qint64 days = epoch().date().daysTo(local.date());
    return double(days) + double(local.time().msecsSinceStartOfDay()) / double(kMsPerDay);
}

QDateTime fromDayNumber(double days)
{
    // floor() keeps the fraction positive before the epoch as well: -0.25 is day -1 plus 0.75,
    // thus 29 December 1899, 18:00.
    const double whole = std::floor(days);
    const qint64 ms = qRound64((days - whole) * double(kMsPerDay));
    return QDateTime(epoch().date().addDays(qint64(whole)), QTime(0, 0)).addMSecs(ms);
}

QByteArray encodeMessage(const RecordMessage &message)
{
    QByteArray out;
    putInteger(out, message.trigger);
    putInteger(out, message.option);
    out.append(char(Date));
    const double d = toDayNumber(message.saved);
    quint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    char b[8];
    qToLittleEndian<quint64>(bits, b);
    out.append(b, 8);
    putString(out, message.author);
    putString(out, message.rtf);
    return out;
}

std::optional<RecordMessage> decodeMessage(const QByteArray &bytes, QString *error)
{
    Reader r(bytes);
    RecordMessage m;
    const auto trigger = r.integer();
    const auto option = r.integer();
    const auto saved = r.date();
    const auto author = r.string();
    const auto rtf = r.string();
    // Reading went on after a failure, so each optional is tested before its use below. atEnd()
    // rejects bytes after the last value, and isfinite() keeps NaN and infinity out of
    // fromDayNumber, which converts to an integer.
    if (!r.ok() || !trigger || !option || !saved || !author || !rtf || !r.atEnd() || !std::isfinite(*saved)) {
        if (error)
            *error = QStringLiteral("Die Nachricht ist unvollständig oder kein Nachrichtenformat.");
        return std::nullopt;
    }
    if (*trigger < 0 || *trigger > 6 || *option < 0 || *option > 3) {
        if (error)
            *error = QStringLiteral("Die Nachricht enthält einen unbekannten Auslöser oder eine unbekannte Option.");
        return std::nullopt;
    }
    m.trigger = *trigger;
    m.option = *option;
    m.saved = fromDayNumber(*saved);
    m.author = *author;
    m.rtf = *rtf;
    return m;
}

std::optional<RecordMessage> readMessageFile(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Die Nachricht \"%1\" konnte nicht gelesen werden: %2").arg(path, f.errorString());
        return std::nullopt;
    }
    // Collected locally, because the reason is wrapped into a longer text and the caller may have
    // passed no error string.
    QString why;
    auto m = decodeMessage(f.readAll(), &why);
    if (!m && error)
        *error = QStringLiteral("Die Nachricht \"%1\" konnte nicht gelesen werden: %2").arg(QFileInfo(path).fileName(), why);
    return m;
}

bool writeMessageFile(const QString &path, const RecordMessage &message, QString *error)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(). When a step
    // before it fails, the older message stays as it was.
    QSaveFile f(path);
    const QByteArray bytes = encodeMessage(message);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = QStringLiteral("Die Nachricht \"%1\" konnte nicht geschrieben werden: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

QString messageCaption(const RecordMessage &message)
{
    // A fixed German locale, so the caption does not change with the system's language.
    const QLocale german(QLocale::German, QLocale::Germany);
    return QStringLiteral("Nachricht von ") + message.author + QStringLiteral(" erstellt am ")
           + german.toString(message.saved.date(), QLocale::ShortFormat) + u' '
           + german.toString(message.saved.time(), QStringLiteral("HH:mm:ss"));
}

} // namespace zk::records::messages
