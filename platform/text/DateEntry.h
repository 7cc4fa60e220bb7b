#pragma once
// Dates as users type them, the ISO week and time differences.

#include <QDate>
#include <QDateTime>
#include <QString>

// Completes a typed date in place: "5" -> the 5th of the current month, "0503" ->
// 05.03. of this year, "050324" -> 05.03.2024, "5.3." -> 05.03. of this year; the
// result is written as dd.MM.yyyy. A text that is no date becomes today's date when
// fallBack is 1, else empty; an empty text stays empty. `today` defaults to the
// current date (tests pass a fixed one). Two-digit years fall into the 100 years
// starting 50 years before today.
void CompleteDateText(QString &text, int fallBack, QDate today = QDate());

// ISO 8601 week 1..53; 0 outside 1900-01-01..3999-12-31.
quint8 IsoWeekOfYear(const QDate &date);
quint8 IsoWeekOfYear(const QDateTime &dateTime);

// later - earlier in milliseconds, all of it (hours and days included, negative
// when `later` is the earlier time).
qint64 TimeDiffMilliseconds(const QDateTime &later, const QDateTime &earlier);
