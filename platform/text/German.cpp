/*
 * Turns numbers, dates and times into German text and back without using any locale. Number output
 * takes the shortest digits of the double, rounds on those decimal digits and then assembles the
 * integer and fraction texts, so binary noise does not decide a half. Number input has its sign
 * and exponent split off, then each parser applies its own rule for dots and commas, and build
 * converts a plain C-style number. Failed number parsing gives nullopt, failed date or time
 * parsing an invalid value.
 */
#include "platform/text/German.h"

#include <QLocale>
#include <cmath>

namespace zk::text {

namespace {

// A non-negative decimal number: 0.d1d2...dn times 10^point. Zero has no
// digits.
struct Decimal
{
    // The first digit is not zero and trailing zeros are stripped, so an empty array is the one
    // form of zero; roundDigits restores this after each change.
    QByteArray digits;
    int point = 0;

    bool isZero() const { return digits.isEmpty(); }
};

// The shortest decimal digits that read back as the same double.
Decimal toDecimal(double magnitude)
{
    Decimal d;
    if (magnitude == 0)
        return d;
    // "d.ddde+XX", independent of any locale.
    const QByteArray e = QByteArray::number(magnitude, 'e', QLocale::FloatingPointShortest);
    const qsizetype ePos = e.indexOf('e');
    for (qsizetype i = 0; i < ePos; ++i) {
        if (e[i] != '.')
            d.digits.append(e[i]);
    }
    // The exponent counts from behind the first digit, point from before it, hence the + 1: 1234.5
    // prints as 1.2345e+03 and becomes digits 12345 with point 4.
    d.point = e.mid(ePos + 1).toInt() + 1;
    while (d.digits.endsWith('0'))
        d.digits.chop(1);
    return d;
}

// Keeps the first `keep` digits, rounding half away from zero.
void roundDigits(Decimal &d, qsizetype keep)
{
    if (keep >= d.digits.size())
        return;
    // The value is then below a tenth of the last kept place and cannot round up: 0.004 with one
    // decimal has point -2 and keep -1.
    if (keep < 0) {
        d = Decimal();
        return;
    }
    // Read before truncate drops that digit. With keep 0 it is the first digit: 0.6 without
    // decimals leaves no digits, and the carry below makes it 1.
    const bool up = d.digits[keep] >= '5';
    d.digits.truncate(keep);
    if (up) {
        qsizetype i = d.digits.size() - 1;
        while (i >= 0 && d.digits[i] == '9') {
            d.digits[i] = '0';
            --i;
        }
        if (i >= 0) {
            d.digits[i] = char(d.digits[i] + 1);
        } else {
            // No digit is left to take the carry, so the number gains a place: 9.99 to one decimal
            // goes from 99 to 00 to 100 with point 2, printed as 10,0.
            d.digits.prepend('1');
            ++d.point;
        }
    }
    while (d.digits.endsWith('0'))
        d.digits.chop(1);
    if (d.digits.isEmpty())
        d.point = 0;
}

// Puts a dot wherever the remaining length is a multiple of three: in 1234567 at i = 1 and i = 4.
// Expects bare digits, so callers add the sign afterwards.
QString groupThousands(const QString &integer)
{
    QString out;
    const qsizetype n = integer.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += u'.';
        out += integer[i];
    }
    return out;
}

// The digits before and after the decimal point of a (rounded) decimal.
QString integerPart(const Decimal &d)
{
    if (d.point <= 0)
        return QStringLiteral("0");
    QString s = QString::fromLatin1(d.digits.left(d.point));
    if (d.point > d.digits.size())
        s += QString(d.point - d.digits.size(), u'0');
    return s;
}

// A negative point stands for zeros right after the comma: 0.00012 has digits 12 and point -3,
// giving 00012. The result is empty for whole numbers; formatFixed pads it, formatFloat leaves out
// the comma.
QString fractionPart(const Decimal &d)
{
    QString s;
    if (d.point < 0)
        s = QString(-d.point, u'0');
    if (d.digits.size() > std::max(d.point, 0))
        s += QString::fromLatin1(d.digits.mid(std::max(d.point, 0)));
    return s;
}

QString special(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// ASCII digits only, unlike QChar::isDigit, because readNumber gets the value by subtracting u'0'.
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Sign, body and exponent of a number text with the blanks around it removed.
struct Parts
{
    bool negative = false;
    QStringView body;
    QStringView exponent; // with its sign, without the E
    bool hasExponent = false;
};

// Checks only which characters occur; the number and place of separators are left to the callers.
// The views in the result point into the caller's text, which must outlive them. A blank inside, a
// second sign or an E without digits gives nullopt.
std::optional<Parts> split(QStringView text)
{
    Parts p;
    text = text.trimmed();
    if (text.startsWith(u'-') || text.startsWith(u'+')) {
        p.negative = text.front() == u'-';
        text = text.sliced(1);
    }
    qsizetype e = text.indexOf(u'e', 0, Qt::CaseInsensitive);
    if (e >= 0) {
        p.hasExponent = true;
        p.exponent = text.sliced(e + 1);
        text = text.first(e);
        QStringView digits = p.exponent;
        if (digits.startsWith(u'-') || digits.startsWith(u'+'))
            digits = digits.sliced(1);
        if (digits.isEmpty())
            return std::nullopt;
        for (QChar c : digits) {
            if (!isDigit(c))
                return std::nullopt;
        }
    }
    bool anyDigit = false;
    for (QChar c : text) {
        if (isDigit(c))
            anyDigit = true;
        else if (c != u'.' && c != u',')
            return std::nullopt;
    }
    if (!anyDigit)
        return std::nullopt;
    p.body = text;
    return p;
}

bool allDigits(QStringView s)
{
    for (QChar c : s) {
        if (!isDigit(c))
            return false;
    }
    return true;
}

// "1.234.567": a first group of one to three digits, then groups of three.
bool isGrouped(QStringView s)
{
    const QList<QStringView> groups = s.split(u'.');
    if (groups.size() < 2)
        return false;
    if (groups[0].isEmpty() || groups[0].size() > 3 || !allDigits(groups[0]))
        return false;
    for (qsizetype i = 1; i < groups.size(); ++i) {
        if (groups[i].size() != 3 || !allDigits(groups[i]))
            return false;
    }
    return true;
}

// Rebuilds the number in C notation. One side of the separator may be empty, so ",5" becomes 0.5;
// both empty is refused, as is a result too large for a double.
std::optional<double> build(const Parts &p, QStringView integer, QStringView fraction)
{
    if (!allDigits(integer) || !allDigits(fraction) || (integer.isEmpty() && fraction.isEmpty()))
        return std::nullopt;
    QString c = p.negative ? QStringLiteral("-") : QString();
    c += integer.isEmpty() ? QStringLiteral("0") : integer.toString();
    if (!fraction.isEmpty())
        c += u'.' + fraction.toString();
    if (p.hasExponent)
        c += u'e' + p.exponent.toString();
    bool ok = false;
    const double v = c.toDouble(&ok); // C locale, whatever the machine's is
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString twoDigits(int n) { return QString::number(n).rightJustified(2, u'0'); }

// Reads one to `maxDigits` digits; advances pos.
std::optional<int> readNumber(QStringView s, qsizetype &pos, int minDigits, int maxDigits)
{
    int value = 0;
    int count = 0;
    // Stops at maxDigits even if more digits follow; the caller's check for a separator or the end
    // then refuses the text. In 123.1.2020 the day reads 12 and the 3 is not a dot.
    while (pos < s.size() && isDigit(s[pos]) && count < maxDigits) {
        value = value * 10 + (s[pos].unicode() - u'0');
        ++pos;
        ++count;
    }
    if (count < minDigits)
        return std::nullopt;
    return value;
}

const QDate kDayZero(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;

} // namespace

QString formatFixed(double value, int decimals, bool thousands)
{
    if (!std::isfinite(value))
        return special(value);
    decimals = std::max(decimals, 0);
    Decimal d = toDecimal(std::fabs(value));
    // Keeps the digits before the comma plus the decimals. For 0.125 with two decimals point is 0,
    // so 12 stays and the dropped 5 lifts it to 13.
    roundDigits(d, qsizetype(d.point) + decimals);
    QString s = integerPart(d);
    if (thousands)
        s = groupThousands(s);
    if (decimals > 0)
        s += u',' + fractionPart(d).leftJustified(decimals, u'0');
    // Tested after rounding: -0.004 with two decimals has no digits left and prints 0,00.
    if (value < 0 && !d.isZero())
        s.prepend(u'-');
    return s;
}

QString formatFloat(double value, bool thousands)
{
    if (!std::isfinite(value))
        return special(value);
    Decimal d = toDecimal(std::fabs(value));
    roundDigits(d, 15);
    if (d.isZero())
        return QStringLiteral("0");
    QString s;
    // Tested after rounding, since a carry can move the point: 999999999999999.9 has point 15,
    // rounds to digit 1 with point 16 and prints 1E15.
    if (d.point > 15 || d.point < -3) {
        s = QChar(d.digits[0]);
        if (d.digits.size() > 1)
            s += u',' + QString::fromLatin1(d.digits.mid(1));
        s += u'E' + QString::number(d.point - 1);
    } else {
        s = integerPart(d);
        if (thousands)
            s = groupThousands(s);
        const QString fraction = fractionPart(d);
        if (!fraction.isEmpty())
            s += u',' + fraction;
    }
    if (value < 0)
        s.prepend(u'-');
    return s;
}

std::optional<double> parseNumber(QStringView text)
{
    const std::optional<Parts> p = split(text);
    if (!p)
        return std::nullopt;
    const QStringView body = p->body;
    const qsizetype commas = body.count(u',');
    const qsizetype dots = body.count(u'.');
    if (commas > 1)
        return std::nullopt;
    if (commas == 1) {
        const qsizetype c = body.indexOf(u',');
        QStringView integer = body.first(c);
        const QStringView fraction = body.sliced(c + 1);
        if (fraction.contains(u'.'))
            return std::nullopt;
        // Declared outside the inner block because integer becomes a view into it and build still
        // reads that view below.
        QString plain;
        if (integer.contains(u'.')) {
            if (!isGrouped(integer))
                return std::nullopt;
            plain = integer.toString().remove(u'.');
            integer = plain;
        }
        return build(*p, integer, fraction);
    }
    if (dots == 0)
        return build(*p, body, {});
    if (dots > 1) {
        if (!isGrouped(body))
            return std::nullopt;
        return build(*p, body.toString().remove(u'.'), {});
    }
    const qsizetype d = body.indexOf(u'.');
    const QStringView integer = body.first(d);
    const QStringView fraction = body.sliced(d + 1);
    // The sign is already gone from body. 1.234 meets every test and is refused; 0.125 fails on
    // the leading zero, 1.234E3 on the exponent, 12.3456 on its four digits.
    const bool couldGroup = !p->hasExponent && fraction.size() == 3 && !integer.isEmpty()
                            && integer.size() <= 3 && integer.front() != u'0';
    if (couldGroup)
        return std::nullopt;
    return build(*p, integer, fraction);
}

// Unlike parseNumber it accepts 1.234 as a decimal fraction, since a separator here cannot mean
// grouping.
std::optional<double> parseDecimal(QStringView text)
{
    const std::optional<Parts> p = split(text);
    if (!p)
        return std::nullopt;
    const QStringView body = p->body;
    if (body.count(u',') + body.count(u'.') > 1)
        return std::nullopt;
    qsizetype sep = body.indexOf(u',');
    if (sep < 0)
        sep = body.indexOf(u'.');
    if (sep < 0)
        return build(*p, body, {});
    return build(*p, body.first(sep), body.sliced(sep + 1));
}

QString formatDate(QDate date)
{
    if (!date.isValid())
        return QString();
    return twoDigits(date.day()) + u'.' + twoDigits(date.month()) + u'.'
           + QString::number(date.year()).rightJustified(4, u'0');
}

QString formatTime(QTime time)
{
    if (!time.isValid())
        return QString();
    return twoDigits(time.hour()) + u':' + twoDigits(time.minute()) + u':' + twoDigits(time.second());
}

QString formatDateTime(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return QString();
    return formatDate(dateTime.date()) + u' ' + formatTime(dateTime.time());
}

QDate parseDate(QStringView text)
{
    text = text.trimmed();
    qsizetype pos = 0;
    const auto day = readNumber(text, pos, 1, 2);
    if (!day || pos >= text.size() || text[pos++] != u'.')
        return QDate();
    const auto month = readNumber(text, pos, 1, 2);
    if (!month || pos >= text.size() || text[pos++] != u'.')
        return QDate();
    const auto year = readNumber(text, pos, 4, 4);
    if (!year || pos != text.size() || *year == 0)
        return QDate();
    return QDate(*year, *month, *day);
}

QTime parseTime(QStringView text)
{
    text = text.trimmed();
    qsizetype pos = 0;
    const auto hour = readNumber(text, pos, 1, 2);
    if (!hour || pos >= text.size() || text[pos++] != u':')
        return QTime();
    const auto minute = readNumber(text, pos, 1, 2);
    if (!minute)
        return QTime();
    int second = 0;
    // 8:05 skips this block and keeps second 0; if more text follows, it must be a colon and one
    // or two digits.
    if (pos < text.size()) {
        if (text[pos++] != u':')
            return QTime();
        const auto s = readNumber(text, pos, 1, 2);
        if (!s || pos != text.size())
            return QTime();
        second = *s;
    }
    return QTime(*hour, *minute, second); // invalid when out of range
}

QDateTime parseDateTime(QStringView text)
{
    text = text.trimmed();
    const qsizetype blank = text.indexOf(u' ');
    const QDate date = parseDate(blank < 0 ? text : text.first(blank));
    if (!date.isValid())
        return QDateTime();
    QTime time(0, 0);
    if (blank >= 0) {
        time = parseTime(text.sliced(blank + 1));
        if (!time.isValid())
            return QDateTime();
    }
    return QDateTime(date, time);
}

double toDayCount(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return 0;
    const double days = double(kDayZero.daysTo(dateTime.date()));
    const double fraction = double(dateTime.time().msecsSinceStartOfDay()) / kMsPerDay;
    // Before day zero the fraction is subtracted: 1899-12-29 06:00 is -1 and 0.25, giving -1.25.
    // Adding would give -0.75, which fromDayCount reads as 1899-12-30 18:00.
    return days < 0 ? days - fraction : days + fraction;
}

double toDayCount(QDate date)
{
    if (!date.isValid())
        return 0;
    return double(kDayZero.daysTo(date));
}

QDateTime fromDayCount(double days)
{
    // 0001-01-01 and 9999-12-31 as day counts.
    if (!std::isfinite(days) || days <= -693594.0 || days >= 2958466.0)
        return QDateTime();
    // trunc goes toward zero, so -1.25 splits into -1 and 0.25, the inverse of toDayCount.
    double whole = std::trunc(days);
    qint64 ms = std::llround(std::fabs(days - whole) * kMsPerDay);
    if (ms >= kMsPerDay) { // rounds up to the next midnight
        ms -= kMsPerDay;
        whole += 1;
    }
    const QDate date = kDayZero.addDays(qint64(whole));
    // Rounding up in the last moment of 9999-12-31 can reach the year 10000, which the range test
    // above lets through.
    if (date.year() > 9999)
        return QDateTime();
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

} // namespace zk::text
