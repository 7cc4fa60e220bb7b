// The ".ZKmsg" file: a message laid out byte for byte by hand reads as
// written, every string form and integer size round-trips, the date is days
// since 30 December 1899, and a truncated or foreign file is refused.

#include "records/messages/RecordMessage.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zk::records::messages;

namespace {

// Lays out a 32-bit value with the lowest byte first, the order the stream uses for its lengths:
// 313 (0x139), the size of longRtf(), becomes 39 01 00 00.
QByteArray le32(quint32 v)
{
    // The array gets its full size first, because the loop assigns by index and does not append.
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// 18 December 2026 12:00 is day 46374.5.
QByteArray noonDay()
{
    // The eight bytes are the IEEE double 46374.5, lowest byte first, which is how the date sits
    // in the stream.
    return QByteArray::fromHex("00000000d0a4e640");
}

// trigger 3, option 2, noon of 18 December 2026, author "DEMO", a long RTF.
QByteArray handMade(const QByteArray &rtf)
{
    // Each value is a tag byte followed by its data. The offsets matter to refused_data(): trigger
    // at 1, option at 3, date tag at 4, date in 5 to 12, author tag at 13, its length at 14,
    // "DEMO" in 15 to 18, text tag at 19, text length in 20 to 23, text from 24.
    QByteArray b;
    b += QByteArray::fromHex("0203" "0202" "11");
    b += noonDay();
    b += QByteArray::fromHex("0604") + "DEMO";
    b += char(0x0C) + le32(quint32(rtf.size())) + rtf;
    return b;
}

// 313 characters, more than a one-byte length can count, so the text needs tag 0x0C with its
// four-byte length.
QByteArray longRtf()
{
    return "{\\rtf1\\ansi " + QByteArray(300, 'x') + "}";
}

} // namespace

class TestRecordMessage : public QObject
{
    Q_OBJECT

private slots:
    void dayNumbers()
    {
        // Pins the epoch: day 0.0 is midnight on 30 December 1899, and the fraction of a day is
        // the time, so .5 is noon.
        QCOMPARE(toDayNumber(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
        QCOMPARE(toDayNumber(QDateTime(QDate(2026, 12, 18), QTime(12, 0))), 46374.5);
        QCOMPARE(fromDayNumber(46374.5), QDateTime(QDate(2026, 12, 18), QTime(12, 0)));
    }

    void readsHandMadeStream()
    {
        const auto m = decodeMessage(handMade(longRtf()));
        QVERIFY(m);
        QCOMPARE(m->trigger, 3);
        QCOMPARE(m->option, 2);
        QCOMPARE(m->saved, QDateTime(QDate(2026, 12, 18), QTime(12, 0)));
        QCOMPARE(m->author, QStringLiteral("DEMO"));
        QCOMPARE(m->rtf, QString::fromLatin1(longRtf()));
        // and is written back byte for byte
        QCOMPARE(encodeMessage(*m), handMade(longRtf()));
    }

    // The value becomes the trigger and, modulo 4, the option: row "long ascii" writes trigger 6,
    // the highest accepted one, with option 2. The tag is the string form expected for the text.
    void roundTrip_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tag");
        QTest::newRow("short ascii") << 0 << QStringLiteral("{\\rtf1 kurz}") << 0x06;
        QTest::newRow("long ascii") << 6 << QString(300, u'a') << 0x0C;
        QTest::newRow("umlauts utf-8") << 1 << QStringLiteral("{\\rtf1 Prüfung der Maße}") << 0x14;
        // These four characters take 12 bytes in UTF-8 but 8 in UTF-16, whereas the umlaut row is
        // shorter in UTF-8 (26 bytes against 48).
        QTest::newRow("cjk utf-16") << 2 << QStringLiteral("図面図面") << 0x12;
        QTest::newRow("empty utf-16") << 3 << QString() << 0x12;
    }
    void roundTrip()
    {
        QFETCH(int, value);
        QFETCH(QString, text);
        QFETCH(int, tag);
        RecordMessage m;
        m.trigger = value;
        m.option = value % 4;
        // The half second checks that the day fraction keeps milliseconds through the conversion
        // both ways.
        m.saved = QDateTime(QDate(2026, 12, 18), QTime(3, 14, 15, 500));
        m.author = QStringLiteral("Jürgen");
        m.rtf = text;
        const QByteArray bytes = encodeMessage(m);
        // the text is the last value: its tag follows the author's
        const QByteArray author = QStringLiteral("Jürgen").toUtf8();
        // Skips two integers of 2 bytes, the date of 9, and the author's tag, four-byte length and
        // UTF-8 bytes. "Jürgen" has 7 bytes because ü takes two, so the text's tag is at 18 + 7 =
        // 25.
        QCOMPARE(int(quint8(bytes.at(2 + 2 + 9 + 1 + 4 + author.size()))), tag);
        QCOMPARE(decodeMessage(bytes), std::optional<RecordMessage>(m));
    }

    // Integers in 2 and 4 bytes, which other writers may use, are read too.
    void widerIntegers()
    {
        // Tag 03 carries 04 00 as 4, and tag 04 carries 01 00 00 00 as 1. The closing 06 00 is an
        // empty text in the short form, which must be readable too.
        QByteArray b = QByteArray::fromHex("03" "0400" "04" "01000000" "11") + noonDay();
        b += QByteArray::fromHex("0601") + "A" + QByteArray::fromHex("0600");
        const auto m = decodeMessage(b);
        QVERIFY(m);
        QCOMPARE(m->trigger, 4);
        QCOMPARE(m->option, 1);
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray whole = handMade(longRtf());
        // The cuts fall at the edges of the layout: nothing at all, after the tags of trigger,
        // option and date (1, 3, 5), one byte short of the date (12), before the author's length
        // (14), inside "DEMO" (18), inside the text length (22) and one byte short of the text.
        for (int cut : {0, 1, 3, 5, 12, 14, 18, 22, int(whole.size()) - 1})
            QTest::addRow("cut at %d", cut) << whole.left(cut);
        QTest::newRow("trailing byte") << whole + 'x';
        // One above the highest accepted trigger; the replaced byte is the value after the first
        // tag.
        QTest::newRow("trigger 7") << QByteArray(whole).replace(1, 1, "\x07");
        QTest::newRow("option -1") << QByteArray(whole).replace(3, 1, "\xff");
        QTest::newRow("date as integer") << QByteArray(whole).replace(4, 1, "\x02");
        // Keeps everything up to the author, then announces 4294967280 bytes and supplies one.
        // Read as a signed number that length would be -16, so the decoder has to hold it against
        // the bytes left.
        QTest::newRow("huge length") << whole.left(19) + char(0x0C) + le32(0xFFFFFFF0u) + "x";
    }
    void refused()
    {
        QFETCH(QByteArray, bytes);
        QString error;
        // A refusal must also give its reason, since readMessageFile() hands that text on.
        QVERIFY(!decodeMessage(bytes, &error));
        QVERIFY(!error.isEmpty());
    }

    void fileWrittenWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/4711.ZKmsg");
        RecordMessage first;
        first.saved = QDateTime(QDate(2026, 1, 2), QTime(8, 0));
        first.author = QStringLiteral("A");
        first.rtf = QStringLiteral("{\\rtf1 eins}");
        QVERIFY(writeMessageFile(path, first));
        RecordMessage second = first;
        second.rtf = QStringLiteral("{\\rtf1 zwei}");
        // Writing to an existing path replaces the old message; leftovers of the first one would
        // be refused as trailing bytes.
        QVERIFY(writeMessageFile(path, second));
        QCOMPARE(readMessageFile(path), std::optional<RecordMessage>(second));
        QFile f(path);
        // One appended byte makes the stored message invalid, and the error must name the file
        // concerned.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Append));
        f.write("x");
        f.close();
        QString error;
        QVERIFY(!readMessageFile(path, &error));
        QVERIFY(error.contains(QStringLiteral("4711.ZKmsg")));
        QVERIFY(!readMessageFile(dir.path() + QStringLiteral("/none.ZKmsg"), &error));
    }
};

QTEST_MAIN(TestRecordMessage)
#include "tst_recordmessage.moc"
