/*
 * Completes loosely typed dates and supplies ISO week and time-difference helpers. Completion
 * turns non-digits into dots, adds missing dots or the month according to the number of digits,
 * and then parses the result, so all typed forms share one check for validity.
 */
#include "platform/text/DateEntry.h"

#include "platform/text/German.h"

#include <QStringList>

#include <vector>

namespace {

// Reads "d.m" or "d.m.y" with the day-month-year order of the German short date
// format, as the Windows date conversion does: one- or two-digit years fall into
// the hundred years that begin 50 years before today.
QDate parseShortDate(const QString &text, const QDate &today)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() < 2 || parts.size() > 3)
        return QDate();
    std::vector<int> numbers;
    for (const QString &part : parts) {
        // Rejects doubled separators such as "5..3", and the four-digit limit keeps the conversion
        // from overflowing.
        if (part.isEmpty() || part.size() > 4)
            return QDate();
        bool ok = false;
        numbers.push_back(part.toInt(&ok));
        if (!ok)
            return QDate();
    }
    int year = today.year();
    if (numbers.size() == 3) {
        year = numbers[2];
        if (parts[2].size() <= 2) {
            // With today in 2024 the threshold is 1974 and the base 1900: "80" gives 1980, while
            // "24" gives 1924, which is too early and becomes 2024.
            const int threshold = today.year() - 50;
            year += threshold / 100 * 100;
            if (year < threshold)
                year += 100;
        }
    }
    if (year < 1)
        return QDate();
    // Impossible days such as 31.2. give an invalid QDate, which the caller tests.
    return QDate(year, numbers[1], numbers[0]);
}

} // namespace

void CompleteDateText(QString &text, int fallBack, QDate today)
{
    if (text.isEmpty())
        return;
    if (!today.isValid())
        today = QDate::currentDate();
    const QChar separator = QLatin1Char('.');

    QString s = text;
    int count = 0;
    for (QChar &c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            c = separator;
            ++count;
        }
    }
    // "5.3." becomes "5.3" with one separator left. A text of separators alone becomes empty with
    // count 0 and so gives today's date.
    while (s.endsWith(separator)) {
        s.chop(1);
        --count;
    }
    if (count == 0) {
        switch (s.size()) {
        case 0:
            s = zk::text::formatDate(today);
            break;
        case 1:
        case 2:
            s += separator + QString::number(today.month());
            break;
        case 4:
            s.insert(2, separator);
            break;
        case 6:
        case 8:
            // The rear dot goes in first so that position 2 stays right: "050324", "0503.24",
            // "05.03.24".
            s.insert(4, separator);
            s.insert(2, separator);
            break;
        // Other lengths, such as three digits, stay without a dot and fail in the parser.
        default:
            break;
        }
    }
    const QDate date = parseShortDate(s, today);
    if (date.isValid())
        text = zk::text::formatDate(date);
    else
        text = fallBack == 1 ? zk::text::formatDate(today) : QString();
}

quint8 IsoWeekOfYear(const QDate &date)
{
    if (!date.isValid() || date < QDate(1900, 1, 1) || date > QDate(3999, 12, 31))
        return 0;
    // Days around New Year can belong to the neighbouring year's week: 2021-01-01 gives 53.
    return static_cast<quint8>(date.weekNumber());
}

quint8 IsoWeekOfYear(const QDateTime &dateTime)
{
    return IsoWeekOfYear(dateTime.date());
}

qint64 TimeDiffMilliseconds(const QDateTime &later, const QDateTime &earlier)
{
    return earlier.msecsTo(later);
}
