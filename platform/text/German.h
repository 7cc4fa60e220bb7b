#pragma once
// German number and date texts, independent of the machine's locale: decimal
// comma, "." between thousands, dates as dd.MM.yyyy and times as hh:mm:ss.
//
// Rounding works on the shortest decimal text that reads back as the same
// double (1.005 is "1.005", not 1.00499999...), and halves go away from zero:
// 2.5 -> "3", -0.125 with two decimals -> "-0,13". A result that rounds to
// zero carries no minus sign.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTime>
#include <optional>

namespace zk::text {

// Fixed notation with exactly `decimals` digits after the comma (none and no
// comma for 0): 1234.5 -> "1234,50", with thousands "1.234,50". Large values
// are written out in full, never in exponent form.
QString formatFixed(double value, int decimals, bool thousands = false);

// The shortest form, as a Windows program's FloatToStr writes it with German
// settings: at most 15 significant digits, no trailing zeros, no comma for
// whole numbers (1234.5 -> "1234,5", 0.1 + 0.2 -> "0,3"); the exponent form
// "1E15", "1,5E-7" when the number has more than 15 digits before the comma
// or begins more than three zeros after it (0.0001 -> "0,0001", 0.00001 ->
// "1E-5"). Thousands separators apply only to the plain form. Not-a-number
// and the infinities give "NAN", "INF" and "-INF".
QString formatFloat(double value, bool thousands = false);

// Reads a number typed the German way. Blanks around it, a sign and an
// exponent ("E-5") are allowed. The rule for "." and ",":
//  - with a comma, the comma is the decimal separator and dots may only
//    group the digits before it in threes: "1,5", "1.234,5", "-12.345.678,9";
//  - without a comma, several dots must group in threes: "1.234.567";
//  - a single dot without a comma is a decimal point ("1.5", "0.125",
//    "12.3456", "1.234E3"), except where it could as well group thousands:
//    one to three digits (not starting with 0) before it and exactly three
//    after it, as in "1.234" or "-12.500". Those are ambiguous and refused
//    rather than read wrong by a factor of a thousand.
// Returns nullopt for anything else (also for empty text and overflow).
std::optional<double> parseNumber(QStringView text);

// Reads a machine-written number: at most one decimal separator, "." or ",",
// no thousands separators; blanks around it, a sign and an exponent allowed.
std::optional<double> parseDecimal(QStringView text);

// "dd.MM.yyyy", "hh:mm:ss" and "dd.MM.yyyy hh:mm:ss"; empty for invalid input.
QString formatDate(QDate date);
QString formatTime(QTime time);
QString formatDateTime(const QDateTime &dateTime);

// Reads "d.M.yyyy" (one or two digits for day and month, four for the year);
// an invalid QDate when the text is not such a date.
QDate parseDate(QStringView text);
// Reads "h:mm" or "h:mm:ss" (one or two digits each).
QTime parseTime(QStringView text);
// Reads a date, optionally followed by blanks and a time; a date alone is
// midnight. The result is in local time.
QDateTime parseDateTime(QStringView text);

// The day count of Windows programs: days since 1899-12-30 as a double whose
// fraction is the time of day. Before that day the integer part counts back
// and the fraction still moves forward in time: -1.25 is 1899-12-29 06:00.
// Times are taken to the millisecond. An invalid date gives 0.
double toDayCount(const QDateTime &dateTime);
double toDayCount(QDate date);
// The date-time of a day count, in local time; invalid for NaN, infinities
// and counts beyond the years 1 to 9999.
QDateTime fromDayCount(double days);

} // namespace zk::text
