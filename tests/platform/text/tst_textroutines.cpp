/*
 * Table-driven checks of small text and date helpers: dates typed in short form, ISO week numbers,
 * yes/no words, text replacement, quote removal and time differences. Each method ending in _data
 * fills a table, and Qt Test runs its partner once per row, where QFETCH reads the columns by name
 * and type. The tests share no state, and the date helper gets a fixed "today", so the clock has
 * no influence on its rows.
 */
#include "platform/text/DateEntry.h"
#include "platform/text/Strings.h"

#include <QtTest>

class TestTextRoutines : public QObject
{
    Q_OBJECT

private slots:
    void completeDateText_data();
    void completeDateText();
    void isoWeekOfYear_data();
    void isoWeekOfYear();
    void textToBool_data();
    void textToBool();
    void replaceAllText_data();
    void replaceAllText();
    void stripDoubleQuotes();
    void timeDiffMilliseconds_data();
    void timeDiffMilliseconds();
};

void TestTextRoutines::completeDateText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("fallBack");
    QTest::addColumn<QString>("expected");
    // "today" is Friday, 15 March 2024 in every row.

    QTest::newRow("day only") << "5" << 1 << "05.03.2024";
    QTest::newRow("two-digit day") << "28" << 0 << "28.03.2024";
    QTest::newRow("DDMM") << "0503" << 1 << "05.03.2024";
    QTest::newRow("DDMMYY") << "050324" << 1 << "05.03.2024";
    // Eight digits carry their own year, so today's year must not show through. The shorter forms
    // above take the missing month or year from today.
    QTest::newRow("DDMMYYYY") << "05031999" << 0 << "05.03.1999";
    QTest::newRow("trailing separators") << "5.3." << 1 << "05.03.2024";
    QTest::newRow("other separators") << "5/3-99" << 0 << "05.03.1999";
    // Together with the next row this pins the window for two-digit years: 74 gives 1974 and 73
    // gives 2073. That is 50 years before to 49 years after the 2024 of "today".
    QTest::newRow("two-digit year at the window's start") << "1.1.74" << 0 << "01.01.1974";
    QTest::newRow("two-digit year before the window") << "1.1.73" << 0 << "01.01.2073";
    // The fall-back flag makes no difference without digits: "abc" gives today for 1 and for 0. It
    // decides only for digits that form no date, as "99" gives today with 1 and an empty text with
    // 0.
    QTest::newRow("no digits gives today") << "abc" << 1 << "15.03.2024";
    QTest::newRow("no digits gives today without fall-back") << "abc" << 0 << "15.03.2024";
    QTest::newRow("invalid day with fall-back") << "99" << 1 << "15.03.2024";
    QTest::newRow("invalid day without fall-back") << "99" << 0 << "";
    QTest::newRow("no 31st of February") << "31.2.2024" << 0 << "";
    // No year is typed, so 2024 is filled in, and the 29th exists only because that is a leap
    // year.
    QTest::newRow("leap day") << "29.2" << 0 << "29.02.2024";
    QTest::newRow("three digits are no date") << "123" << 0 << "";
    QTest::newRow("four parts are no date") << "1.2.3.4" << 0 << "";
    QTest::newRow("empty stays empty") << "" << 1 << "";
}

void TestTextRoutines::completeDateText()
{
    QFETCH(QString, typed);
    QFETCH(int, fallBack);
    QFETCH(QString, expected);
    // CompleteDateText rewrites its first argument in place, so it works on a copy of the row's
    // input.
    QString text = typed;
    CompleteDateText(text, fallBack, QDate(2024, 3, 15));
    QCOMPARE(text, expected);
}

void TestTextRoutines::isoWeekOfYear_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("week");

    // An ISO week belongs to the year of its Thursday. This Sunday's week has its Thursday on 31
    // December 2020, hence week 53; for 30 December 2024 below it is 2 January 2025, hence week 1.
    QTest::newRow("Sunday in last year's week 53") << QDate(2021, 1, 3) << 53;
    QTest::newRow("Monday of week 1") << QDate(2021, 1, 4) << 1;
    QTest::newRow("December in next year's week 1") << QDate(2024, 12, 30) << 1;
    QTest::newRow("week 53 in December") << QDate(2020, 12, 31) << 53;
    // Weeks are given for 1900 to 3999. Outside these years, and for an invalid date, the result
    // is 0, which is no week number.
    QTest::newRow("first day of the range") << QDate(1900, 1, 1) << 1;
    QTest::newRow("before the range") << QDate(1899, 12, 31) << 0;
    QTest::newRow("last day of the range") << QDate(3999, 12, 31) << 52;
    QTest::newRow("after the range") << QDate(4000, 1, 3) << 0;
    QTest::newRow("invalid") << QDate() << 0;
}

void TestTextRoutines::isoWeekOfYear()
{
    QFETCH(QDate, date);
    QFETCH(int, week);
    QCOMPARE(int(IsoWeekOfYear(date)), week);
    // The time of day must not move the week, not even a minute before midnight. An invalid date
    // makes the QDateTime invalid too, so the 0 rows hold for both overloads.
    QCOMPARE(int(IsoWeekOfYear(QDateTime(date, QTime(23, 59)))), week);
}

void TestTextRoutines::textToBool_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("value");

    for (const char *t : {"ja", "YES", "1", "True", "t", "Y", "wahr", "JA"})
        QTest::newRow(t) << QString::fromLatin1(t) << true;
    // The whole text has to match: a blank before or after the word, or a mere beginning such as
    // "tr", counts as false. The row names put the text in quotes so that blanks and the empty
    // text can be seen.
    for (const char *f : {"Nein", "0", "", "false", " yes", "ja ", "tr", "2"})
        QTest::newRow(qPrintable(QStringLiteral("false: '%1'").arg(QLatin1String(f)))) << QString::fromLatin1(f)
                                                                                         << false;
}

void TestTextRoutines::textToBool()
{
    QFETCH(QString, text);
    QFETCH(bool, value);
    QCOMPARE(TextToBool(text), value);
}

void TestTextRoutines::replaceAllText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("expected");

    // Each of the three letters is replaced once, giving six. Searching the inserted text again
    // would find "a" without end.
    QTest::newRow("no re-scan") << "aaa" << "a" << "aa" << "aaaaaa";
    QTest::newRow("replace case-sensitive") << "Aa%FILEa" << "a" << "b" << "Ab%FILEb";
    QTest::newRow("replacement holds the search") << "%F-%F" << "%F" << "<%F>" << "<%F>-<%F>";
    QTest::newRow("empty search") << "abc" << "" << "x" << "abc";
}

void TestTextRoutines::replaceAllText()
{
    QFETCH(QString, text);
    QFETCH(QString, search);
    QFETCH(QString, replacement);
    QFETCH(QString, expected);
    QCOMPARE(ReplaceAllText(text, search, replacement), expected);
}

void TestTextRoutines::stripDoubleQuotes()
{
    QCOMPARE(StripDoubleQuotes(QStringLiteral("\"C:\\a b\\x.exe\" \"y\"")), QStringLiteral("C:\\a b\\x.exe y"));
}

void TestTextRoutines::timeDiffMilliseconds_data()
{
    QTest::addColumn<QDateTime>("later");
    QTest::addColumn<QDateTime>("earlier");
    QTest::addColumn<qint64>("ms");

    // The expected values are cast to qint64 because QTest insists that a streamed value has
    // exactly the type of its column.
    const QDateTime t0(QDate(2024, 3, 15), QTime(10, 0, 0));
    QTest::newRow("1 min 2.5 s") << t0.addMSecs(62500) << t0 << qint64(62500);
    QTest::newRow("70 s does not wrap") << t0.addSecs(70) << t0 << qint64(70000);
    QTest::newRow("hours count") << t0.addSecs(2 * 3600 + 1) << t0 << qint64(7201000);
    QTest::newRow("across midnight")
        << QDateTime(QDate(2024, 3, 16), QTime(0, 0, 1)) << QDateTime(QDate(2024, 3, 15), QTime(23, 59, 59, 500))
        << qint64(1500);
    QTest::newRow("days count") << t0.addDays(3) << t0 << qint64(3) * 24 * 3600 * 1000;
    QTest::newRow("later is earlier") << t0 << t0.addMSecs(250) << qint64(-250);
}

void TestTextRoutines::timeDiffMilliseconds()
{
    QFETCH(QDateTime, later);
    QFETCH(QDateTime, earlier);
    QFETCH(qint64, ms);
    QCOMPARE(TimeDiffMilliseconds(later, earlier), ms);
}

QTEST_MAIN(TestTextRoutines)
#include "tst_textroutines.moc"
