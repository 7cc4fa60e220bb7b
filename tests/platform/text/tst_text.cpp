/*
 * Checks the text helpers: Windows-1252 and UTF-8 conversion with detection, atomic file writing,
 * German number and date formats with their parsers, day counts and the masking of secrets. Most
 * tests are tables: QtTest calls the slot ending in _data once to fill the rows, then runs the
 * slot of the same name for each row. Where a format has a parser, the written text is also read
 * back, so both sides have to agree. File tests work below the directory of m_home, and
 * initTestCase sets a non-German default locale before the other slots run.
 */
#include "tests/support/filesizelimit.h"
#include "platform/text/Encoding.h"
#include "platform/text/German.h"
#include "platform/text/MaskSecret.h"
#include "platform/text/TextFile.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <csignal>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>

using namespace zk::text;

// Needed before the enums can be used as a column type in addColumn and QFETCH, which store their
// values in a QVariant-like way by meta type.
Q_DECLARE_METATYPE(zk::text::Encoding)
Q_DECLARE_METATYPE(zk::text::LineEnd)

namespace {

// Returns the raw bytes, without decoding or line end conversion. A file that cannot be opened
// gives a marker text, so the comparison fails visibly and is not mistaken for an empty file.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return f.readAll();
}

using zk::test::FileSizeLimit;

} // namespace

class TestText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void windows1252Table_data();
    void windows1252Table();
    void windows1252AllBytesRoundTrip();
    void unencodable_data();
    void unencodable();
    void detect_data();
    void detect();

    void writeText_data();
    void writeText();
    void readLines();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();

    void formatFixed_data();
    void formatFixed();
    void formatFloat_data();
    void formatFloat();
    void parseNumber_data();
    void parseNumber();
    void parseDecimal_data();
    void parseDecimal();
    void dates_data();
    void dates();
    void parseDateTime_data();
    void parseDateTime();
    void dayCount_data();
    void dayCount();
    void dayCountLimits();
    void maskSecret_data();
    void maskSecret();

private:
    // Lives as long as the test object, so the file tests share one directory and out.txt is
    // overwritten from row to row.
    zk::test::TestHome m_home;
};

void TestText::initTestCase()
{
    // Every German text below must come out of the helpers themselves, not
    // from the machine's locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Proves that the default really changed: a German locale would give "1.234,5" here.
    QCOMPARE(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1,234.5"));
}

// Most rows lie in 0x80 to 0x9F, where Windows-1252 differs from Latin-1, as with 0x80 for the
// euro sign. Bytes without a character of their own, such as 0x81, map to the code point of the
// same number, so they are not lost.
void TestText::windows1252Table_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("codePoint");
    const QList<QPair<int, int>> rows = {
        {0x00, 0x0000}, {0x41, 0x0041}, {0x7F, 0x007F}, {0x80, 0x20AC}, {0x81, 0x0081},
        {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026}, {0x86, 0x2020},
        {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152},
        {0x8D, 0x008D}, {0x8E, 0x017D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x91, 0x2018},
        {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022}, {0x96, 0x2013},
        {0x97, 0x2014}, {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A},
        {0x9C, 0x0153}, {0x9D, 0x009D}, {0x9E, 0x017E}, {0x9F, 0x0178}, {0xA0, 0x00A0},
        {0xA4, 0x00A4}, {0xC4, 0x00C4}, {0xD6, 0x00D6}, {0xDF, 0x00DF}, {0xE4, 0x00E4},
        {0xFC, 0x00FC}, {0xFF, 0x00FF},
    };
    for (const auto &[byte, cp] : rows)
        QTest::addRow("0x%02X", byte) << byte << cp;
}

// Checks one byte in both directions: it must decode to exactly one UTF-16 unit, and that unit
// must encode to the same byte.
void TestText::windows1252Table()
{
    QFETCH(int, byte);
    QFETCH(int, codePoint);
    const QByteArray b(1, char(byte));
    const QString decoded = decodeWindows1252(b);
    QCOMPARE(decoded.size(), 1);
    QCOMPARE(int(decoded[0].unicode()), codePoint);
    QCOMPARE(encodeWindows1252(QString(QChar(char16_t(codePoint)))), b);
}

void TestText::windows1252AllBytesRoundTrip()
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    const QString text = decodeWindows1252(all);
    QCOMPARE(text.size(), 256);
    // If two bytes decoded to the same character, encoding could not restore both, so the set must
    // keep all 256.
    QCOMPARE(QSet<QChar>(text.begin(), text.end()).size(), 256); // no two bytes alike
    QVERIFY(fitsWindows1252(text));
    QCOMPARE(encodeWindows1252(text), all);
    QCOMPARE(encode(decode(all, Encoding::Windows1252), Encoding::Windows1252), all);
}

// Each character without a byte becomes one question mark. The texts themselves must not contain
// one, because the test takes a question mark in the expected bytes as the sign that something did
// not fit.
void TestText::unencodable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("first"); // the first character without a byte
    // The literal is split before the "e" because a hex escape takes in all hex digits that
    // follow: \xDFe would be read as one number too large for a char.
    QTest::newRow("umlauts and euro") << QStringLiteral("Grüße € – „x“") << QByteArray("Gr\xFC\xDF" "e \x80 \x96 \x84x\x93")
                                      << QString();
    QTest::newRow("greek") << QStringLiteral("Ω=1") << QByteArray("?=1") << QStringLiteral("Ω");
    // Byte 0x80 is the euro sign, so U+0080 has nowhere to go, while U+0081 would fit.
    QTest::newRow("C1 without a byte") << QString(QChar(0x0080)) << QByteArray("?") << QString(QChar(0x0080));
    QTest::newRow("latin extended") << QStringLiteral("Āb") << QByteArray("?b") << QStringLiteral("Ā");
    QTest::newRow("after a fitting one") << QStringLiteral("ä→Ł") << QByteArray("\xE4??") << QStringLiteral("→");
    // The character is two UTF-16 units in a QString, yet it counts as one: one question mark, and
    // the whole pair is reported as the first misfit.
    QTest::newRow("outside the BMP is one ?") << QStringLiteral("a\U0001F600b") << QByteArray("a?b")
                                              << QStringLiteral("\U0001F600");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + u'x' << QByteArray("?x") << QString(QChar(0xD800));
}

void TestText::unencodable()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, first);
    QCOMPARE(encodeWindows1252(text), bytes);
    QCOMPARE(fitsWindows1252(text), !bytes.contains('?'));
    // Empty when the whole text fits, as in the first row.
    QCOMPARE(firstOutsideWindows1252(text), first);
}

// Bytes that form strictly valid UTF-8 count as UTF-8, and anything else falls back to
// Windows-1252, which can decode every byte. Pure ASCII and empty input are the same in both and
// are reported as UTF-8.
void TestText::detect_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Encoding>("encoding");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QByteArray() << Encoding::Utf8 << QString();
    QTest::newRow("ascii") << QByteArray("Ext-1=dwg") << Encoding::Utf8 << QStringLiteral("Ext-1=dwg");
    QTest::newRow("utf8") << QByteArray("Gr\xC3\xBC\xC3\x9F" "e") << Encoding::Utf8 << QStringLiteral("Grüße");
    QTest::newRow("utf8 bom") << QByteArray("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F" "e") << Encoding::Utf8Bom << QStringLiteral("Grüße");
    QTest::newRow("1252") << QByteArray("Gr\xFC\xDF" "e") << Encoding::Windows1252 << QStringLiteral("Grüße");
    // 0x80 is a continuation byte in UTF-8 and cannot start a character, so it is read as the euro
    // sign.
    QTest::newRow("1252 euro") << QByteArray("\x80 5") << Encoding::Windows1252 << QStringLiteral("€ 5");
    QTest::newRow("4-byte utf8") << QByteArray("\xF0\x9F\x98\x80") << Encoding::Utf8 << QStringLiteral("\U0001F600");
    // C0 AF is a two-byte spelling of the slash, 0x2F, which fits in one byte. UTF-8 forbids such
    // long forms, so the bytes become two Windows-1252 characters.
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << Encoding::Windows1252 << QStringLiteral("À¯");
    QTest::newRow("overlong 3-byte") << QByteArray("\xE0\x80\xAF") << Encoding::Windows1252 << QStringLiteral("à€¯");
    // The three bytes would give U+D800, half of a surrogate pair, which is not a character in
    // UTF-8.
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << Encoding::Windows1252 << QStringLiteral("í\u00A0€");
    // Works out to U+110000, one past the last code point of Unicode.
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << Encoding::Windows1252 << QStringLiteral("ô\u0090€€");
    QTest::newRow("truncated at end") << QByteArray("ab\xC3") << Encoding::Windows1252 << QStringLiteral("abÃ");
    QTest::newRow("1252 looking like utf8 lead") << QByteArray("\xC3\x28") << Encoding::Windows1252 << QStringLiteral("Ã(");
    // Found by fuzzing: a second mark after the byte-order mark was dropped too.
    QTest::newRow("bom twice") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx") << Encoding::Utf8Bom << QStringLiteral("\uFEFFx");
}

void TestText::detect()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Encoding, encoding);
    QFETCH(QString, text);
    QCOMPARE(detectEncoding(bytes), encoding);
    // Starts with a value that differs from the UTF-8 results, so those rows fail if the function
    // leaves it unset.
    Encoding found = Encoding::Windows1252;
    QCOMPARE(decodeDetected(bytes, &found), text);
    QCOMPARE(found, encoding);
    // Written back in the encoding found, the bytes are the same.
    QCOMPARE(encode(text, encoding), bytes);
}

void TestText::writeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Encoding>("encoding");
    QTest::addColumn<LineEnd>("lineEnd");
    QTest::addColumn<QByteArray>("bytes");
    // Holds all three kinds of line break. Each must become one break of the wanted kind: a CR LF
    // pair is not doubled, and a CR alone is not dropped.
    const QString mixed = QStringLiteral("Maß\nGrüße €\r\nx\ry\n");
    QTest::newRow("1252 crlf") << mixed << Encoding::Windows1252 << LineEnd::CrLf
                               << QByteArray("Ma\xDF\r\nGr\xFC\xDF" "e \x80\r\nx\r\ny\r\n");
    QTest::newRow("utf8 bom crlf") << mixed << Encoding::Utf8Bom << LineEnd::CrLf
                                   << QByteArray("\xEF\xBB\xBFMa\xC3\x9F\r\nGr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\r\nx\r\ny\r\n");
    QTest::newRow("utf8 lf") << mixed << Encoding::Utf8 << LineEnd::Lf
                             << QByteArray("Ma\xC3\x9F\nGr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\nx\ny\n");
    QTest::newRow("no final break") << QStringLiteral("ä\r\n\r\nb") << Encoding::Windows1252 << LineEnd::CrLf
                                    << QByteArray("\xE4\r\n\r\nb");
    QTest::newRow("cr lf stays one break") << QStringLiteral("ä\r\nb") << Encoding::Windows1252 << LineEnd::Lf
                                           << QByteArray("\xE4\nb");
}

// Writes a row, compares the raw bytes on disk, then reads the file without naming an encoding, so
// the detection has to find the one it was written in.
void TestText::writeText()
{
    QFETCH(QString, text);
    QFETCH(Encoding, encoding);
    QFETCH(LineEnd, lineEnd);
    QFETCH(QByteArray, bytes);
    const QString path = m_home.path() + QStringLiteral("/out.txt");
    QVERIFY(writeTextFile(path, text, encoding, lineEnd));
    QCOMPARE(readAll(path), bytes);

    Encoding found = Encoding::Windows1252;
    const std::optional<QString> back = readTextFile(path, std::nullopt, &found);
    QVERIFY(back);
    QCOMPARE(found, encoding);
    // Reading does not normalise line ends, so the text comes back with those that were written.
    QCOMPARE(*back, convertLineEnds(text, lineEnd));
}

void TestText::readLines()
{
    const QString path = m_home.path() + QStringLiteral("/lines.txt");
    QVERIFY(writeTextLines(path, {QStringLiteral("Zeile 1"), QString(), QStringLiteral("Größe")}));
    // Without further arguments the lines are written as Windows-1252 with CR LF, and the last
    // line gets its break too.
    QCOMPARE(readAll(path), QByteArray("Zeile 1\r\n\r\nGr\xF6\xDF" "e\r\n"));
    const auto lines = readTextLines(path);
    QVERIFY(lines);
    // The final break ends the third line and does not start an empty fourth one, while the empty
    // line in the middle is kept.
    QCOMPARE(*lines, QStringList({QStringLiteral("Zeile 1"), QString(), QStringLiteral("Größe")}));

    // Forcing an encoding overrides the detection.
    const auto asUtf8 = readTextFile(path, Encoding::Utf8);
    QVERIFY(asUtf8);
    // The byte F6 cannot occur in UTF-8, so the decoder puts in the replacement character and does
    // not fail.
    QVERIFY(asUtf8->contains(QChar(0xFFFD)));

    QString error;
    QVERIFY(!readTextFile(m_home.path() + QStringLiteral("/missing.txt"), std::nullopt, nullptr, &error));
    QVERIFY(!error.isEmpty());
}

void TestText::failedWriteKeepsOldFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("disk full") << QStringLiteral("limit");
    QTest::newRow("read-only folder") << QStringLiteral("readonly");
    QTest::newRow("missing folder") << QStringLiteral("missing");
    // Fails for root too, where the read-only folder does not.
    QTest::newRow("parent is a file") << QStringLiteral("fileparent");
}

// Makes a write fail in one of four ways, then checks that it was reported, that the earlier file
// still has its old content and that the folder holds nothing else.
void TestText::failedWriteKeepsOldFile()
{
    QFETCH(QString, how);
    QTemporaryDir dir(m_home.path() + QStringLiteral("/atomicXXXXXX"));
    QVERIFY(dir.isValid());
    QString path = dir.filePath(QStringLiteral("old.txt"));
    const QByteArray old("alter Inhalt\r\n");
    QVERIFY(writeFileAtomic(path, old));
    // One byte per character and no line breaks give 65536 bytes, 16 times the limit of 4096 used
    // below.
    const QString big(64 * 1024, u'x');
    QString error;
    // Starts as true, so a branch that forgot to store the result would fail the test.
    bool ok = true;
    if (how == u"limit") {
        // Declared in its own block so that the limit object is gone before the checks below run.
        FileSizeLimit limit(4096);
        ok = writeTextFile(path, big, Encoding::Windows1252, LineEnd::CrLf, &error);
    } else if (how == u"readonly") {
        if (geteuid() == 0)
            QSKIP("root writes into read-only folders");
        // The old file itself stays writable, so overwriting it in place would succeed. The write
        // fails because it has to create a new entry in the folder.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        ok = writeTextFile(path, big, Encoding::Windows1252, LineEnd::CrLf, &error);
        // Write permission has to come back before QTemporaryDir removes the folder.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    } else {
        // Either the folder "nicht" does not exist, or the path goes through old.txt as if it were
        // a folder. In both cases the target must not appear.
        path = dir.filePath(how == u"missing" ? QStringLiteral("nicht/da.txt") : QStringLiteral("old.txt/da.txt"));
        ok = writeTextFile(path, big, Encoding::Windows1252, LineEnd::CrLf, &error);
        QVERIFY(!QFile::exists(path));
        // Back to the existing file, which the common checks below compare with its old content.
        path = dir.filePath(QStringLiteral("old.txt"));
    }
    QVERIFY(!ok);
    QVERIFY(!error.isEmpty());
    QCOMPARE(readAll(path), old);
    // No half-written temporary file is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.txt")});
}

// Expected texts can be plain literals because QtTest stores a char pointer as a QString. The
// values in a row must follow the order and types of the columns.
void TestText::formatFixed_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("thousands");
    QTest::addColumn<QString>("text");
    QTest::newRow("one decimal") << 1234.5 << 1 << false << "1234,5";
    QTest::newRow("two decimals") << 1234.5 << 2 << false << "1234,50";
    QTest::newRow("thousands") << 1234.5 << 2 << true << "1.234,50";
    QTest::newRow("millions") << 1234567.891 << 2 << true << "1.234.567,89";
    QTest::newRow("negative thousands") << -1234567.891 << 1 << true << "-1.234.567,9";
    QTest::newRow("three digits no group") << 100.0 << 0 << true << "100";
    QTest::newRow("four digits group") << 1000.0 << 0 << true << "1.000";
    QTest::newRow("zero") << 0.0 << 2 << false << "0,00";
    QTest::newRow("zero no decimals") << 0.0 << 0 << false << "0";
    // Ties go away from zero: 2.5 gives 3, where rounding half to even would give 2, and -2.5
    // gives -3.
    QTest::newRow("half up") << 2.5 << 0 << false << "3";
    QTest::newRow("half away from zero") << -2.5 << 0 << false << "-3";
    QTest::newRow("1234.5 to whole") << 1234.5 << 0 << false << "1235";
    QTest::newRow("binary 0.125") << 0.125 << 2 << false << "0,13";
    QTest::newRow("negative 0.125") << -0.125 << 2 << false << "-0,13";
    // The double nearest to 1.005 lies slightly below it, so rounding the exact binary value would
    // give 1,00. The expected 1,01 follows the shortest decimal form of the number.
    QTest::newRow("1.005 as written") << 1.005 << 2 << false << "1,01";
    // Grouping has to come after rounding: 999.995 has three digits before the point, and only the
    // rounded 1000.00 needs a separator.
    QTest::newRow("carry into new digit") << 999.995 << 2 << true << "1.000,00";
    QTest::newRow("half below one") << 0.5 << 0 << false << "1";
    QTest::newRow("0.05 to one") << 0.05 << 1 << false << "0,1";
    // The sign depends on the rounded value, not on the input, so "-0,00" never appears.
    QTest::newRow("rounds to zero, no minus") << -0.001 << 2 << false << "0,00";
    QTest::newRow("small value") << 0.000123 << 4 << false << "0,0001";
    QTest::newRow("far below") << 0.0004 << 2 << false << "0,00";
    QTest::newRow("padding") << 12.0 << 3 << false << "12,000";
    QTest::newRow("large in full") << 1e20 << 2 << false << "100000000000000000000,00";
    QTest::newRow("negative decimals as zero") << 7.6 << -1 << false << "8";
}

void TestText::formatFixed()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(bool, thousands);
    QFETCH(QString, text);
    // Qualified because the test slot has the same name and would hide the function inside the
    // class.
    QCOMPARE(zk::text::formatFixed(value, decimals, thousands), text);
    // What is written reads back as the rounded value.
    if (decimals > 0 && std::isfinite(value)) {
        const auto back = zk::text::parseNumber(text);
        QVERIFY2(back, qPrintable(text));
        // The difference may be half a unit of the last place. The small factor allows for binary
        // error: 1.005 written as 1,01 is off by a trace more than 0.005.
        QVERIFY(std::fabs(*back - value) <= 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9));
    }
}

// Writes up to 15 significant digits and drops trailing zeros, so 0.1 + 0.2, stored as
// 0.30000000000000004, comes out as "0,3".
void TestText::formatFloat_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("thousands");
    QTest::addColumn<QString>("text");
    QTest::newRow("decimal comma") << 1234.5 << false << "1234,5";
    QTest::newRow("thousands") << 1234567.5 << true << "1.234.567,5";
    QTest::newRow("whole") << 100.0 << false << "100";
    QTest::newRow("zero") << 0.0 << false << "0";
    QTest::newRow("negative zero") << -0.0 << false << "0";
    QTest::newRow("negative") << -7.25 << false << "-7,25";
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << false << "0,3";
    QTest::newRow("one third") << 1.0 / 3 << false << "0,333333333333333";
    QTest::newRow("two thirds rounded") << 2.0 / 3 << false << "0,666666666666667";
    QTest::newRow("15 digits plain") << 999999999999999.0 << false << "999999999999999";
    // The plain form ends at 15 digits before the comma: 999999999999999 is still written out, and
    // one more gives the exponent form.
    QTest::newRow("16 digits exponent") << 1e15 << false << "1E15";
    QTest::newRow("rounded to 15 digits") << 123456789012345678.0 << false << "1,23456789012346E17";
    QTest::newRow("three zeros after comma") << 0.0001 << false << "0,0001";
    // On the small side the switch lies between 0.0001, still plain, and 0.00001.
    QTest::newRow("four zeros after comma") << 0.00001 << false << "1E-5";
    QTest::newRow("small exponent") << -1.5e-7 << false << "-1,5E-7";
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << false << "NAN";
    QTest::newRow("inf") << std::numeric_limits<double>::infinity() << false << "INF";
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << false << "-INF";
}

void TestText::formatFloat()
{
    QFETCH(double, value);
    QFETCH(bool, thousands);
    QFETCH(QString, text);
    QCOMPARE(zk::text::formatFloat(value, thousands), text);
    // NAN and INF are left out of the way back through the parser.
    if (std::isfinite(value)) {
        const auto back = zk::text::parseNumber(text);
        QVERIFY2(back, qPrintable(text));
        // Fifteen digits do not restore each double exactly, so a relative error of 1e-14 is
        // allowed. For zero the bound is zero, so it must come back exactly.
        QVERIFY(std::fabs(*back - value) <= std::fabs(value) * 1e-14);
    }
}

// A comma is the decimal sign and dots before it must separate groups of three. Without a comma a
// single dot is a decimal point if it cannot be a group separator; where both readings are
// possible, the text is refused and not guessed.
void TestText::parseNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("comma") << "1,5" << true << 1.5;
    QTest::newRow("thousands and comma") << "1.234,5" << true << 1234.5;
    QTest::newRow("negative grouped") << "-12.345.678,9" << true << -12345678.9;
    QTest::newRow("several dots group") << "1.234.567" << true << 1234567.0;
    QTest::newRow("dot as decimal point") << "1.5" << true << 1.5;
    // A group cannot start with a lone zero, so this is 0.125 and not 125.
    QTest::newRow("leading zero dot") << "0.125" << true << 0.125;
    QTest::newRow("four decimals") << "12.3456" << true << 12.3456;
    // A grouped number has at most three digits before its first dot, so four digits make this a
    // decimal point.
    QTest::newRow("four digits before dot") << "1234.567" << true << 1234.567;
    // The exponent settles the reading: 1.234 times 1000 gives 1234.
    QTest::newRow("dot with exponent") << "1.234E3" << true << 1234.0;
    QTest::newRow("comma exponent") << "1,5E-3" << true << 0.0015;
    QTest::newRow("blanks and plus") << "  +42 " << true << 42.0;
    QTest::newRow("leading comma") << ",5" << true << 0.5;
    // Could mean 1234 or 1.234, a factor of 1000 apart.
    QTest::newRow("ambiguous 1.234") << "1.234" << false << 0.0;
    QTest::newRow("ambiguous -12.500") << "-12.500" << false << 0.0;
    QTest::newRow("two commas") << "1,2,3" << false << 0.0;
    QTest::newRow("bad group before comma") << "1.23,4" << false << 0.0;
    QTest::newRow("dot after comma") << "1,5.3" << false << 0.0;
    QTest::newRow("bad group of dots") << "1.234.5" << false << 0.0;
    QTest::newRow("inner blank") << "1 000" << false << 0.0;
    QTest::newRow("letters") << "12abc" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("sign only") << "-" << false << 0.0;
    QTest::newRow("double sign") << "--1" << false << 0.0;
    QTest::newRow("exponent without digits") << "1e" << false << 0.0;
    // Too large for a double: refused, and not returned as infinity.
    QTest::newRow("overflow") << "1e999" << false << 0.0;
}

void TestText::parseNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    const std::optional<double> v = zk::text::parseNumber(text);
    QCOMPARE(v.has_value(), ok);
    // For a refused text there is no value to compare, so the 0.0 in those rows is a filler.
    // QCOMPARE allows doubles a tiny relative difference.
    if (ok)
        QCOMPARE(*v, value);
}

// Unlike parseNumber, this parser knows no grouping: a single point or comma is the decimal sign.
// So "1.234" is accepted as 1.234, while "1.234,5" is refused for having both.
void TestText::parseDecimal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("point") << "1.5" << true << 1.5;
    QTest::newRow("comma") << "1,5" << true << 1.5;
    QTest::newRow("three after point") << "1.234" << true << 1.234;
    QTest::newRow("negative comma") << "-0,25" << true << -0.25;
    QTest::newRow("integer") << "3" << true << 3.0;
    QTest::newRow("exponent") << "2.5e2" << true << 250.0;
    QTest::newRow("grouped refused") << "1.234,5" << false << 0.0;
    QTest::newRow("two points") << "1.2.3" << false << 0.0;
    QTest::newRow("text") << "x" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
}

void TestText::parseDecimal()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    const std::optional<double> v = zk::text::parseDecimal(text);
    QCOMPARE(v.has_value(), ok);
    if (ok)
        QCOMPARE(*v, value);
}

void TestText::dates_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("dateText");
    QTest::addColumn<QString>("dateTimeText");
    QTest::newRow("padded") << QDate(2021, 1, 3) << QTime(7, 5, 9) << "03.01.2021" << "03.01.2021 07:05:09";
    QTest::newRow("end of year") << QDate(2021, 12, 31) << QTime(23, 59, 59) << "31.12.2021" << "31.12.2021 23:59:59";
    QTest::newRow("leap day midnight") << QDate(2024, 2, 29) << QTime(0, 0) << "29.02.2024" << "29.02.2024 00:00:00";
    QTest::newRow("day zero") << QDate(1899, 12, 30) << QTime(12, 0) << "30.12.1899" << "30.12.1899 12:00:00";
}

// Formats each date and parses the text back. Seconds are the finest part written, so the rows
// hold no milliseconds, which would be lost on the way.
void TestText::dates()
{
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    QFETCH(QString, dateText);
    QFETCH(QString, dateTimeText);
    QCOMPARE(formatDate(date), dateText);
    QCOMPARE(formatDateTime(QDateTime(date, time)), dateTimeText);
    QCOMPARE(parseDate(dateText), date);
    QCOMPARE(zk::text::parseDateTime(dateTimeText), QDateTime(date, time));
    // An invalid date gives an empty text and not a row of zeros or blanks.
    QCOMPARE(formatDate(QDate()), QString());
    QCOMPARE(formatDateTime(QDateTime()), QString());
}

// The parser takes more than the formatter writes: single-digit days, months and hours, missing
// seconds or time, and blanks around the text. A missing time means midnight. Impossible dates and
// times are refused and not carried over, so 31 February does not turn into 3 March.
void TestText::parseDateTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("dateTime"); // invalid: refused
    const QDate d(2021, 12, 31);
    QTest::newRow("full") << "31.12.2021 23:59:07" << QDateTime(d, QTime(23, 59, 7));
    QTest::newRow("short date") << "3.1.2021" << QDateTime(QDate(2021, 1, 3), QTime(0, 0));
    QTest::newRow("no seconds") << "31.12.2021 8:05" << QDateTime(d, QTime(8, 5));
    QTest::newRow("date only") << " 31.12.2021 " << QDateTime(d, QTime(0, 0));
    QTest::newRow("31 February") << "31.02.2021" << QDateTime();
    QTest::newRow("two-digit year") << "1.1.21" << QDateTime();
    QTest::newRow("slashes") << "01/01/2021" << QDateTime();
    QTest::newRow("trailing text") << "01.01.2021x" << QDateTime();
    QTest::newRow("hour 24") << "31.12.2021 24:00:00" << QDateTime();
    QTest::newRow("minute 60") << "31.12.2021 12:60" << QDateTime();
    QTest::newRow("empty") << "" << QDateTime();
}

void TestText::parseDateTime()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, dateTime);
    // A refused text gives an invalid QDateTime, which equals the default-constructed one in the
    // row.
    QCOMPARE(zk::text::parseDateTime(text), dateTime);
}

// Days are counted from 30 December 1899, with the time of day as the fraction: 2.5 is two days
// later, 1 January 1900, at noon.
void TestText::dayCount_data()
{
    QTest::addColumn<double>("days");
    QTest::addColumn<QDateTime>("dateTime");
    QTest::newRow("day zero") << 0.0 << QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    QTest::newRow("day one") << 1.0 << QDateTime(QDate(1899, 12, 31), QTime(0, 0));
    QTest::newRow("noon") << 2.5 << QDateTime(QDate(1900, 1, 1), QTime(12, 0));
    // The whole part is rounded down and the fraction still runs forward: -1.25 is day -2 plus
    // 0.75 in plain arithmetic, but here it is day -1, 29 December, plus a quarter day, 06:00.
    QTest::newRow("before day zero") << -1.25 << QDateTime(QDate(1899, 12, 29), QTime(6, 0));
    QTest::newRow("2000") << 36526.0 << QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    QTest::newRow("2021 evening") << 44197.75 << QDateTime(QDate(2021, 1, 1), QTime(18, 0));
    // 13:14:15 is 47655 seconds, and divided by 86400 that is 0.5515625 of a day.
    QTest::newRow("seconds") << 44197.0 + (3600.0 * 13 + 60 * 14 + 15) / 86400 << QDateTime(QDate(2021, 1, 1), QTime(13, 14, 15));
    QTest::newRow("first day") << -693593.0 << QDateTime(QDate(1, 1, 1), QTime(0, 0));
    QTest::newRow("last day") << 2958465.0 << QDateTime(QDate(9999, 12, 31), QTime(0, 0));
}

void TestText::dayCount()
{
    QFETCH(double, days);
    QFETCH(QDateTime, dateTime);
    QCOMPARE(fromDayCount(days), dateTime);
    // A billionth of a day is under 0.1 milliseconds, so a time wrong by a single millisecond
    // would fail.
    QVERIFY(std::fabs(toDayCount(dateTime) - days) < 1e-9);
    // The overload for a plain date has no time of day, so it can be compared only in the rows at
    // midnight.
    if (dateTime.time() == QTime(0, 0))
        QCOMPARE(toDayCount(dateTime.date()), days);
}

void TestText::dayCountLimits()
{
    // A hair below midnight rounds to the next day, not to 24:00, also before
    // day zero, where the fraction still runs forward.
    QCOMPARE(fromDayCount(1.99999999999), QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    QCOMPARE(fromDayCount(-1.99999999999), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    QVERIFY(!fromDayCount(std::numeric_limits<double>::quiet_NaN()).isValid());
    QVERIFY(!fromDayCount(std::numeric_limits<double>::infinity()).isValid());
    // Far outside the range of any integer type, so the range has to be checked before the number
    // is converted.
    QVERIFY(!fromDayCount(1e300).isValid());
    // One day after 31 December 9999; the next check is one day before 1 January of year 1. Both
    // ends are refused, not clamped.
    QVERIFY(!fromDayCount(2958466.0).isValid());
    QVERIFY(!fromDayCount(-693594.0).isValid());
    // An invalid time gives 0, the same number as day zero at midnight, so callers that must tell
    // them apart have to check validity first.
    QCOMPARE(toDayCount(QDateTime()), 0.0);
}

// The generated main needs only the class declaration, so the slots defined below it are still
// part of the run.
QTEST_GUILESS_MAIN(TestText)
void TestText::maskSecret_data()
{
    // The mask has eight stars whatever the length of the secret, so the output does not give that
    // length away.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("shown");
    // A match counts only when it is not part of a longer word, so a short secret does not punch
    // holes into ordinary words such as "public".
    QTest::newRow("inside a word stays") << "permission denied for schema public" << "lic"
                                         << "permission denied for schema public";
    QTest::newRow("after an equals sign") << "password=lic host=x" << "lic" << "password=******** host=x";
    QTest::newRow("quoted") << "SET x = 'geheim1'" << "geheim1" << "SET x = '********'";
    QTest::newRow("whole text") << "geheim1" << "geheim1" << "********";
    QTest::newRow("twice, once inside a word") << "lic public lic" << "lic" << "******** public ********";
    // The dollar signs must be taken literally and not as a pattern. A plain word boundary would
    // not match after them either, because the sign and the following blank are both non-word
    // characters.
    QTest::newRow("special characters") << "pw: pa$$ (x)" << "pa$$" << "pw: ******** (x)";
    // An empty secret would match at every position, so the text has to come back unchanged.
    QTest::newRow("empty secret") << "public" << "" << "public";
}

void TestText::maskSecret()
{
    QFETCH(QString, text);
    QFETCH(QString, secret);
    QFETCH(QString, shown);
    QCOMPARE(zk::text::maskSecret(text, secret), shown);
}

#include "tst_text.moc"
