/*
 * Checks how IniFile reads hand-written settings, and that an edit leaves the other lines byte for
 * byte as they were. Reading and editing tests work in memory, from fromBytes() through lookups or
 * writeString() to toBytes(); saving tests put raw bytes on disk with writeAll(), edit, save and
 * compare with readAll(). An edit first changes the object, where isModified() reports it, and
 * reaches the disk with a save. The files lie in the shared m_home, so the tests use different
 * names. The last slots cover list splitting, list joining and font style letters without a file.
 */
#include "tests/support/filesizelimit.h"
#include "platform/ini/FontStyle.h"
#include "platform/ini/IniFile.h"
#include "platform/ini/ValueList.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using zk::ini::IniFile;
using zk::text::Encoding;

// Makes Encoding usable as a column type for addColumn() and QFETCH, which work through Qt's meta
// types. The macro has to stand outside the namespaces.
Q_DECLARE_METATYPE(zk::text::Encoding)

namespace {

// Reads without text mode, so CR LF arrives unchanged. An unreadable file yields a marker that
// equals none of the expected contents, and a comparison then fails with a telling message.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return f.readAll();
}

// Replaces the whole file without translating line ends. The file is closed on return, so an
// IniFile opened next sees the content.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Builds an object with no file behind it; its content is looked at through the lookups and
// toBytes().
IniFile fromBytes(const QByteArray &bytes)
{
    IniFile ini;
    ini.loadFromBytes(bytes);
    return ini;
}

using zk::test::FileSizeLimit;

// Settings as an administrator writes them by hand: odd spacing, comments,
// raw paths and lists, duplicates, a key before the first section.
const QByteArray kSettings =
    "Stray=before any section\r\n"
    "; Zalkor settings\r\n"
    "[Settings]\r\n"
    "DBPfad = \\\\server\\daten\\DB\\ \r\n"
    "Macro=%USER%_%DATE%\r\n"
    "Liste=\"a b\";c, d\r\n"
    "Quoted=\"ganz in Anf\xC3\xBChrungszeichen\"\r\n"
    "Semi= x ; kein Kommentar\r\n"
    "Gleich=a=b=c\r\n"
    "Leer=\r\n"
    ";Auskommentiert=1\r\n"
    "Doppelt=erster\r\n"
    "doppelt=zweiter\r\n"
    "\tTab\t=\twert\t\r\n"
    "Ohne Gleichheitszeichen\r\n"
    "\r\n"
    "[  \xC3\x84nderung  ]\r\n"
    "Wer=ich\r\n"
    "[settings]\r\n"
    "Zweite=unsichtbar\r\n"
    "Macro=zweite Sektion\r\n";

} // namespace

// Qt Test runs the slots on one object in the order declared here, so the member below is shared
// between them.
class TestIni : public QObject
{
    Q_OBJECT

private slots:
    void lookup_data();
    void lookup();
    void sectionsAndKeys();
    void readInteger_data();
    void readInteger();
    void readBoolAndFloat_data();
    void readBoolAndFloat();

    void unchangedIsByteIdentical_data();
    void unchangedIsByteIdentical();
    void edits_data();
    void edits();
    void encodings_data();
    void encodings();
    void foreignLineKeepsItsBytes_data();
    void foreignLineKeepsItsBytes();
    void keptOpenAndSavedAgain();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();

    void numberedLists_data();
    void numberedLists();
    void writeList();
    void numberedSections_data();
    void numberedSections();

    void splitList_data();
    void splitList();
    void joinListReadsBack();
    void fontStyle_data();
    void fontStyle();

private:
    // Lives as long as the test object. Files stay behind from row to row, which is fine because
    // writeAll() truncates the file it writes.
    zk::test::TestHome m_home;
};

// The rows query kSettings. Lookups ignore case and blanks around names, while values come back
// raw apart from the blanks at their ends.
void TestIni::lookup_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // "ERROR": the default came back
    QTest::newRow("exact") << "Settings" << "Macro" << "%USER%_%DATE%";
    QTest::newRow("upper section, lower key") << "SETTINGS" << "macro" << "%USER%_%DATE%";
    QTest::newRow("backslashes, blanks trimmed") << "settings" << "DBPFAD" << "\\\\server\\daten\\DB\\";
    QTest::newRow("list with quotes raw") << "Settings" << "Liste" << "\"a b\";c, d";
    // Quotes belong to the value and are not stripped; taking them apart is left to splitList().
    QTest::newRow("whole value in quotes") << "Settings" << "Quoted" << "\"ganz in Anführungszeichen\"";
    QTest::newRow("semicolon is no comment") << "Settings" << "Semi" << "x ; kein Kommentar";
    QTest::newRow("first = splits") << "Settings" << "Gleich" << "a=b=c";
    // A key with nothing after "=" exists, so its empty value must win over the default.
    QTest::newRow("empty value is no default") << "Settings" << "Leer" << "";
    QTest::newRow("tabs trimmed") << "Settings" << "Tab" << "wert";
    QTest::newRow("first duplicate key") << "Settings" << "DOPPELT" << "erster";
    QTest::newRow("name blanks trimmed") << " Settings " << " Macro " << "%USER%_%DATE%";
    QTest::newRow("umlaut section any case") << "änderung" << "wer" << "ich";
    // [settings] repeats [Settings] further down, and lookups stop at the first section of a name.
    // Its "Zweite" is therefore not found, and its "Macro" doesn't replace the first one.
    QTest::newRow("second section of a name unseen") << "Settings" << "Zweite" << "ERROR";
    QTest::newRow("comment is no key") << "Settings" << "Auskommentiert" << "ERROR";
    // Even asking with the semicolon must not turn a commented line into a key.
    QTest::newRow("comment text is no key") << "Settings" << ";Auskommentiert" << "ERROR";
    QTest::newRow("line without =") << "Settings" << "Ohne Gleichheitszeichen" << "ERROR";
    // An empty section name is no way to reach the line before the first header.
    QTest::newRow("key before sections") << "" << "Stray" << "ERROR";
    QTest::newRow("missing key") << "Settings" << "Fehlt" << "ERROR";
    QTest::newRow("missing section") << "Fehlt" << "Macro" << "ERROR";
}

void TestIni::lookup()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    const IniFile ini = fromBytes(kSettings);
    QCOMPARE(ini.readString(section, key, QStringLiteral("ERROR")), value);
    // No value in kSettings is "ERROR", so getting it back means that the default was used, and
    // valueExists() must agree.
    QCOMPARE(ini.valueExists(section, key), value != u"ERROR");
}

void TestIni::sectionsAndKeys()
{
    const IniFile ini = fromBytes(kSettings);
    // The repeated section is listed once, in its first spelling, and the blanks inside "[
    // Änderung  ]" are gone.
    QCOMPARE(ini.readSections(), QStringList({QStringLiteral("Settings"), QStringLiteral("Änderung")}));
    // Keys come in file order with the spelling of the file. The second "doppelt", the comment and
    // the line without "=" are left out, as is everything from the second [settings].
    QCOMPARE(ini.readSection(QStringLiteral("SETTINGS")),
             QStringList({"DBPfad", "Macro", "Liste", "Quoted", "Semi", "Gleich", "Leer", "Doppelt", "Tab"}));
    const auto values = ini.readSectionValues(QStringLiteral("änderung"));
    QCOMPARE(values.size(), 1);
    QCOMPARE(values[0], qMakePair(QStringLiteral("Wer"), QStringLiteral("ich")));
    QVERIFY(ini.sectionExists(QStringLiteral("ÄNDERUNG")));
    QVERIFY(!ini.sectionExists(QStringLiteral("Stray")));
    QVERIFY(ini.readSection(QStringLiteral("Fehlt")).isEmpty());
}

// Values outside the accepted forms must give the default, not a partly read number: "12abc" is
// not 12 and "1.5" is not 1.
void TestIni::readInteger_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("result"); // the default is -1
    QTest::newRow("decimal") << "42" << 42;
    QTest::newRow("negative") << "-7" << -7;
    QTest::newRow("plus") << "+7" << 7;
    QTest::newRow("dollar hex") << "$1F" << 31;
    QTest::newRow("0x hex") << "0x1F" << 31;
    QTest::newRow("0X lower digits") << "0X1f" << 31;
    // The sign stands before the hex prefix: "$1F" is 1*16 + 15 = 31, negated to -31.
    QTest::newRow("negative hex") << "-$1F" << -31;
    QTest::newRow("hex wraps") << "$FFFFFFFF" << -1;
    QTest::newRow("hex too long") << "$100000000" << -1;
    QTest::newRow("leading zeros") << "007" << 7;
    QTest::newRow("int max") << "2147483647" << 2147483647;
    // The literal 2147483648 doesn't fit an int before the minus is applied, hence the long long
    // constant and the cast.
    QTest::newRow("int min") << "-2147483648" << int(-2147483648LL);
    // One above the largest int, so the default comes back instead of a wrapped number.
    QTest::newRow("overflow") << "2147483648" << -1;
    QTest::newRow("trailing letters") << "12abc" << -1;
    QTest::newRow("decimal point") << "1.5" << -1;
    QTest::newRow("inner blank") << "1 2" << -1;
    QTest::newRow("dollar alone") << "$" << -1;
    QTest::newRow("0x alone") << "0x" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("ERROR") << "ERROR" << -1;
}

void TestIni::readInteger()
{
    QFETCH(QString, value);
    QFETCH(int, result);
    IniFile ini;
    // Going through writeString() gives each value the same way into the object as a program's own
    // setting. The lookups below use lower case names on purpose.
    QVERIFY(ini.writeString(QStringLiteral("S"), QStringLiteral("K"), value));
    QCOMPARE(ini.readInteger(QStringLiteral("s"), QStringLiteral("k"), -1), result);
    // A missing key has to give the default as well, whatever the row's value is.
    QCOMPARE(ini.readInteger(QStringLiteral("s"), QStringLiteral("missing"), -1), -1);
}

// Two bool columns are needed to see where an answer comes from: when they differ, the default
// came back, and when they agree, the value decided.
void TestIni::readBoolAndFloat_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("boolWhenDefaultTrue");
    QTest::addColumn<bool>("boolWhenDefaultFalse");
    QTest::addColumn<double>("number"); // the default is -99
    QTest::newRow("0") << "0" << false << false << 0.0;
    QTest::newRow("1") << "1" << true << true << 1.0;
    // Integers other than zero count as true, not just 1.
    QTest::newRow("other integer") << "2" << true << true << 2.0;
    QTest::newRow("negative") << "-1" << true << true << -1.0;
    // Hex is understood where an integer is expected, so the bool is false for both defaults, but
    // it is no floating point number and gives -99.
    QTest::newRow("hex zero") << "$0" << false << false << -99.0;
    QTest::newRow("word") << "true" << true << false << -99.0;
    QTest::newRow("empty") << "" << true << false << -99.0;
    QTest::newRow("decimal point") << "1.5" << true << false << 1.5;
    // Both the comma and the point are accepted as decimal sign. A value with both, as in the next
    // row, is refused rather than guessed at.
    QTest::newRow("decimal comma") << "-2,25" << true << false << -2.25;
    QTest::newRow("grouped refused") << "1.234,5" << true << false << -99.0;
}

void TestIni::readBoolAndFloat()
{
    QFETCH(QString, value);
    QFETCH(bool, boolWhenDefaultTrue);
    QFETCH(bool, boolWhenDefaultFalse);
    QFETCH(double, number);
    IniFile ini;
    ini.writeString(QStringLiteral("S"), QStringLiteral("K"), value);
    // Asked with both defaults, because a word such as "true" is no integer and simply returns
    // what was passed in.
    QCOMPARE(ini.readBool(QStringLiteral("S"), QStringLiteral("K"), true), boolWhenDefaultTrue);
    QCOMPARE(ini.readBool(QStringLiteral("S"), QStringLiteral("K"), false), boolWhenDefaultFalse);
    QCOMPARE(ini.readFloat(QStringLiteral("S"), QStringLiteral("K"), -99), number);
}

// The rows collect what a rewrite could easily even out: encodings, a missing final break, blank
// lines, mixed line ends and stray control characters.
void TestIni::unchangedIsByteIdentical_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("settings, utf-8, crlf") << kSettings;
    // The literal is split after \xDF because the "e" that follows is a hex digit and would be
    // read as part of the escape.
    QTest::newRow("1252, no final break") << QByteArray("[Ma\xDF" "e]\r\nL\xE4nge = 12,5  \r\n;\xA7 Kommentar\r\n\r\nx=1");
    QTest::newRow("bom, lf") << QByteArray("\xEF\xBB\xBF[A]\nk=v\n\n\n");
    QTest::newRow("mixed line ends") << QByteArray("[A]\r\nk=v\nj=w\r\n");
    // The doubled CR and the lone \x1A fit no normal line form and must still come back in place.
    QTest::newRow("stray cr and eof char") << QByteArray("[A]\r\nk=v\r\r\n\x1A");
    QTest::newRow("empty") << QByteArray();
}

void TestIni::unchangedIsByteIdentical()
{
    QFETCH(QByteArray, bytes);
    const QString path = m_home.path() + QStringLiteral("/same.ini");
    QVERIFY(writeAll(path, bytes));
    IniFile ini(path);
    // Compared straight after loading, so a difference found here stems from reading and not from
    // the writes that follow.
    QCOMPARE(ini.toBytes(), bytes);
    // Writing back values as they are changes nothing at all.
    for (const QString &section : ini.readSections()) {
        // The values returned are already trimmed, as in "12,5" from "L\xE4nge = 12,5  ". Writing
        // them back must count as no change, or the blanks in the file would be lost.
        for (const auto &[key, value] : ini.readSectionValues(section))
            QVERIFY(ini.writeString(section, key, value));
    }
    QVERIFY(!ini.isModified());
    QVERIFY(ini.saveAs(path));
    QCOMPARE(readAll(path), bytes);
}

// Each row gives the bytes before, the edits and the exact bytes after, so spacing, comments and
// line ends are checked along with the values.
void TestIni::edits_data()
{
    // Each operation is "write", "delete" or "erase" with its arguments,
    // separated by tabs.
    QTest::addColumn<QByteArray>("before");
    // The fields after the operation are section, key and value; "delete" takes the first two and
    // "erase" the section alone.
    QTest::addColumn<QStringList>("operations");
    QTest::addColumn<QByteArray>("after");
    // The blanks around "=" stay, but " ; x" goes, because a semicolon inside a line belongs to
    // the value and is replaced with it.
    QTest::newRow("changed value keeps its line's spacing")
        << QByteArray("; Kopf\r\n[A]\r\nKey = alt ; x\r\nx=1\r\n\r\n[B]\r\ny=2\r\n")
        << QStringList{"write\ta\tKEY\tneu"}
        << QByteArray("; Kopf\r\n[A]\r\nKey = neu\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    // The new line goes directly after x=1. Placing it at the end of the section would put it
    // behind the comment and blank line that lead over to [B].
    QTest::newRow("new key after the last key of its section")
        << QByteArray("[A]\r\nx=1\r\n; zu B\r\n\r\n[B]\r\ny=2\r\n")
        << QStringList{"write\tA\tz\t3"}
        << QByteArray("[A]\r\nx=1\r\nz=3\r\n; zu B\r\n\r\n[B]\r\ny=2\r\n");
    // The last line first gets the break it lacks, then a blank line separates the new section.
    // Without that, "[B]" would be glued to "x=1".
    QTest::newRow("new section at the end, missing final break")
        << QByteArray("[A]\r\nx=1")
        << QStringList{"write\tB\tk\tv"}
        << QByteArray("[A]\r\nx=1\r\n\r\n[B]\r\nk=v\r\n");
    // Line ends for new lines are taken from the file, here LF, and not from the CR LF default for
    // new files.
    QTest::newRow("lf file stays lf")
        << QByteArray("[A]\nx=1\n")
        << QStringList{"write\tA\ty\t2", "write\tC\tz\t3"}
        << QByteArray("[A]\nx=1\ny=2\n\n[C]\nz=3\n");
    QTest::newRow("key spelling of the file kept")
        << QByteArray("[Ext]\r\nMaxExt=1\r\n")
        << QStringList{"write\tEXT\tmaxext\t2"}
        << QByteArray("[Ext]\r\nMaxExt=2\r\n");
    // This row runs a write alone: k=1 changes and K=2 stays, which matches the lookup, since the
    // first duplicate is the one that is read.
    QTest::newRow("first duplicate written, delete removes all")
        << QByteArray("[A]\r\nk=1\r\nK=2\r\nj=0\r\n")
        << QStringList{"write\tA\tk\t3"}
        << QByteArray("[A]\r\nk=3\r\nK=2\r\nj=0\r\n");
    // Deletion takes out both spellings of the key. If K=2 were left, it would become readable
    // once k=1 is gone. A missing key or section changes nothing.
    QTest::newRow("delete key")
        << QByteArray("[A]\r\nk=1\r\nj=0\r\nK=2\r\n")
        << QStringList{"delete\ta\tK", "delete\tA\tfehlt", "delete\tFehlt\tk"}
        << QByteArray("[A]\r\nj=0\r\n");
    // Both [A] and [a] go with their lines, while the comment inside [B] stays.
    QTest::newRow("erase all sections of the name")
        << QByteArray("[A]\r\nx=1\r\n[B]\r\n;c\r\ny=2\r\n[a]\r\nz=3\r\n")
        << QStringList{"erase\tA", "erase\tFehlt"}
        << QByteArray("[B]\r\n;c\r\ny=2\r\n");
    // After the erase no section of that name is left, so the write appends a new one, spelled "a"
    // as in the call. The next write still finds [B] in its place.
    QTest::newRow("erase then write again")
        << QByteArray("[A]\r\nx=1\r\n[B]\r\ny=2\r\n")
        << QStringList{"erase\tA", "write\ta\tx\t5", "write\tB\ty\t6"}
        << QByteArray("[B]\r\ny=6\r\n\r\n[a]\r\nx=5\r\n");
    QTest::newRow("new file is crlf")
        << QByteArray()
        << QStringList{"write\tA\tk\tv", "write\tA\tj\tC:\\Temp\\%USER%", "write\tB\tl\t\"x y\";z"}
        << QByteArray("[A]\r\nk=v\r\nj=C:\\Temp\\%USER%\r\n\r\n[B]\r\nl=\"x y\";z\r\n");
    // A line break inside a value would split the entry when read again. CR LF becomes one blank,
    // not two, and lone LF and CR become one each.
    QTest::newRow("line breaks in a value become blanks")
        << QByteArray()
        << QStringList{"write\tA\tk\tzwei\r\nZeilen\nund\rmehr"}
        << QByteArray("[A]\r\nk=zwei Zeilen und mehr\r\n");
    QTest::newRow("section after a comment-only file")
        << QByteArray("; nur Kommentar\r\n")
        << QStringList{"write\tS\tk\tv"}
        << QByteArray("; nur Kommentar\r\n\r\n[S]\r\nk=v\r\n");
    // The second write passes "  v ", which equals "v" once trimmed, so the blanks in the file are
    // left alone too.
    QTest::newRow("same value changes nothing")
        << QByteArray("[A]\r\nk =  v  \r\n")
        << QStringList{"write\ta\tK\tv", "write\tA\tk\t  v "}
        << QByteArray("[A]\r\nk =  v  \r\n");
    // Written out, these names would mean something else: "a=b" would read as key "a", ";k" as a
    // comment and "[k" as the start of a header, while "]" would end the section name early and
    // the line break would split the line.
    QTest::newRow("names that cannot be read back are refused")
        << QByteArray("[A]\r\nk=v\r\n")
        << QStringList{"write\tA\ta=b\tx", "write\tA\t;k\tx", "write\tA\t[k\tx", "write\tA\t\tx",
                       "write\tA]\tk\tx", "write\tA\tk\nj\tx"}
        << QByteArray("[A]\r\nk=v\r\n");
}

void TestIni::edits()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, operations);
    QFETCH(QByteArray, after);
    IniFile ini = fromBytes(before);
    for (const QString &op : operations) {
        // Empty fields are kept by split(), so "write\tA\t\tx" yields an empty key at index 2 and
        // not a shorter list.
        const QStringList a = op.split(u'\t');
        if (a[0] == u"write") {
            // States the naming rule a second time, so that the return value is checked on each
            // write: refused names must give false, the others true.
            const bool valid = !a[2].isEmpty() && !a[2].contains(u'=') && !a[2].startsWith(u';')
                               && !a[2].startsWith(u'[') && !a[1].contains(u']') && !a[2].contains(u'\n');
            QCOMPARE(ini.writeString(a[1], a[2], a[3]), valid);
        } else if (a[0] == u"delete") {
            ini.deleteKey(a[1], a[2]);
        } else {
            ini.eraseSection(a[1]);
        }
    }
    QCOMPARE(ini.toBytes(), after);
    // The flag has to follow the bytes, so rows whose edits were refused or changed nothing must
    // leave it false.
    QCOMPARE(ini.isModified(), before != after);
    // What was written reads back the same from the new bytes.
    const IniFile again = fromBytes(after);
    // Reading the new bytes must give the same pairs as the edited object, which would catch an
    // entry that looks right in memory but is split or merged on disk.
    for (const QString &section : ini.readSections())
        QCOMPARE(again.readSectionValues(section), ini.readSectionValues(section));
}

// The same text in three encodings. The added "Größe" must use the encoding of the file, for
// example \xF6 for "ö" in Windows-1252 and \xC3\xB6 in UTF-8.
void TestIni::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Encoding>("encoding");
    QTest::addColumn<QByteArray>("written"); // the file after Neu=Größe is added
    // \xDF followed by "e" is no valid UTF-8 sequence, so this content cannot be taken for UTF-8.
    QTest::newRow("windows-1252")
        << QByteArray("[Ma\xDF" "e]\r\nL\xE4nge=\x80 12\r\n")
        << Encoding::Windows1252
        << QByteArray("[Ma\xDF" "e]\r\nL\xE4nge=\x80 12\r\nNeu=Gr\xF6\xDF" "e\r\n");
    QTest::newRow("utf-8")
        << QByteArray("[Ma\xC3\x9F" "e]\r\nL\xC3\xA4nge=\xE2\x82\xAC 12\r\n")
        << Encoding::Utf8
        << QByteArray("[Ma\xC3\x9F" "e]\r\nL\xC3\xA4nge=\xE2\x82\xAC 12\r\nNeu=Gr\xC3\xB6\xC3\x9F" "e\r\n");
    // The byte-order mark is kept once at the start and must not become part of the first section
    // name.
    QTest::newRow("utf-8 with bom")
        << QByteArray("\xEF\xBB\xBF[Ma\xC3\x9F" "e]\r\nL\xC3\xA4nge=\xE2\x82\xAC 12\r\n")
        << Encoding::Utf8Bom
        << QByteArray("\xEF\xBB\xBF[Ma\xC3\x9F" "e]\r\nL\xC3\xA4nge=\xE2\x82\xAC 12\r\nNeu=Gr\xC3\xB6\xC3\x9F" "e\r\n");
}

void TestIni::encodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Encoding, encoding);
    QFETCH(QByteArray, written);
    const QString path = m_home.path() + QStringLiteral("/enc.ini");
    QVERIFY(writeAll(path, bytes));
    IniFile ini(path);
    // The encoding has to be recognised from the bytes alone, as the constructor is given nothing
    // but the path.
    QCOMPARE(ini.encoding(), encoding);
    QCOMPARE(ini.readSections(), QStringList{QStringLiteral("Maße")});
    QCOMPARE(ini.readString(QStringLiteral("MASSE"), QStringLiteral("länge"), QStringLiteral("ERROR")),
             QStringLiteral("ERROR")); // ß is not "SS"
    // Beyond ASCII, case is ignored one letter at a time: "LÄNGE" finds "Länge", whereas "ß" is
    // not stretched to two letters above.
    QCOMPARE(ini.readString(QStringLiteral("maße"), QStringLiteral("LÄNGE"), QStringLiteral("ERROR")),
             QStringLiteral("€ 12"));
    QVERIFY(ini.writeString(QStringLiteral("Maße"), QStringLiteral("Neu"), QStringLiteral("Größe")));
    QVERIFY(ini.save());
    QCOMPARE(readAll(path), written);
}

void TestIni::foreignLineKeepsItsBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("written"); // after Nummer=42
    // A counter file another program wrote: its prefix in Windows-1252 although
    // the file starts with a UTF-8 byte-order mark.
    QTest::newRow("1252 prefix in a file with bom")
        << QByteArray("\xEF\xBB\xBF[Zaehler]\r\nPrefix=Pr\xFC" "f-\r\nNummer=41\r\n")
        << QByteArray("\xEF\xBB\xBF[Zaehler]\r\nPrefix=Pr\xFC" "f-\r\nNummer=42\r\n");
    // Lines in both encodings stand side by side, and the last one has no break. The edit must not
    // add one.
    QTest::newRow("1252 and utf-8 lines in a file with bom")
        << QByteArray("\xEF\xBB\xBF[Zaehler]\r\nPrefix=Pr\xFC" "f-\r\nTitel=Gr\xC3\xB6\xC3\x9F" "e\r\nNummer=41")
        << QByteArray("\xEF\xBB\xBF[Zaehler]\r\nPrefix=Pr\xFC" "f-\r\nTitel=Gr\xC3\xB6\xC3\x9F" "e\r\nNummer=42");
    // \x81 and \x8D have no character in Windows-1252, and \xC3 before a line break is an
    // unfinished UTF-8 sequence. The line therefore survives only if its original bytes are kept.
    QTest::newRow("stray bytes that are no text at all")
        << QByteArray("\xEF\xBB\xBF[Zaehler]\nPrefix=Pr\xFC" "f-\x81\x8D\xC3\nNummer=41\n")
        << QByteArray("\xEF\xBB\xBF[Zaehler]\nPrefix=Pr\xFC" "f-\x81\x8D\xC3\nNummer=42\n");
}

void TestIni::foreignLineKeepsItsBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, written);
    const QString path = m_home.path() + QStringLiteral("/zaehler.ini");
    QVERIFY(writeAll(path, bytes));
    IniFile ini(path);
    // The mark decides the encoding of the file as a whole, even though one line doesn't follow
    // it.
    QCOMPARE(ini.encoding(), Encoding::Utf8Bom);
    // Compares the beginning alone, since the row with stray bytes has more after the dash and the
    // test leaves open how that part reads.
    QVERIFY(ini.readString(QStringLiteral("Zaehler"), QStringLiteral("Prefix")).startsWith(QStringLiteral("Prüf-")));
    // Changes a different line from the one with the foreign bytes. Encoding the whole text anew
    // would turn \xFC into \xC3\xBC, which the final comparison would show.
    QVERIFY(ini.writeInteger(QStringLiteral("Zaehler"), QStringLiteral("Nummer"), 42));
    QVERIFY(ini.save());
    QCOMPARE(readAll(path), written);
}

// Takes one object through several saves, so each comparison depends on the state that the
// previous step left behind.
void TestIni::keptOpenAndSavedAgain()
{
    // A plain ASCII file can be either encoding; the fallback decides what a
    // new umlaut becomes, as for a file an outside program reads.
    const QString path = m_home.path() + QStringLiteral("/Tabelle.ini");
    QVERIFY(writeAll(path, "[DatenBank]\r\nIndex=ZKID\r\n"));
    // The bytes are plain ASCII and give no hint, so the second argument is what turns the "ö"
    // below into \xF6.
    IniFile ini(path, Encoding::Windows1252);
    QVERIFY(ini.exists());
    QVERIFY(ini.save()); // nothing changed, nothing written
    // The key is new to the section, so it is appended after Index with the line end of the file.
    QVERIFY(ini.writeString(QStringLiteral("DatenBank"), QStringLiteral("Titel"), QStringLiteral("Blöcke")));
    QVERIFY(ini.save());
    QCOMPARE(readAll(path), QByteArray("[DatenBank]\r\nIndex=ZKID\r\nTitel=Bl\xF6" "cke\r\n"));
    // A successful save clears the flag; the next edits have to set it again.
    QVERIFY(!ini.isModified());

    // Kept open: a second change is saved on top of the first.
    ini.deleteKey(QStringLiteral("datenbank"), QStringLiteral("index"));
    QVERIFY(ini.save());
    QCOMPARE(readAll(path), QByteArray("[DatenBank]\r\nTitel=Bl\xF6" "cke\r\n"));

    // Asked to, the whole file changes encoding and line ends.
    ini.setEncoding(Encoding::Utf8);
    ini.setLineEnd(zk::text::LineEnd::Lf);
    // No value was edited since the last save, so the two setters must themselves cause the file
    // to be written. The older "Blöcke" changes from \xF6 to \xC3\xB6 with it.
    QVERIFY(ini.save());
    QCOMPARE(readAll(path), QByteArray("[DatenBank]\nTitel=Bl\xC3\xB6" "cke\n"));

    // A new file gets UTF-8 without byte-order mark and CR LF.
    const QString fresh = m_home.path() + QStringLiteral("/neu.ini");
    // Opening a path without a file is no error: the object starts empty, and save() creates the
    // file.
    IniFile created(fresh);
    QVERIFY(!created.exists());
    QVERIFY(created.writeBool(QStringLiteral("Ü"), QStringLiteral("An"), true));
    QVERIFY(created.writeInteger(QStringLiteral("Ü"), QStringLiteral("Zahl"), -5));
    // Written with a decimal comma, as "1,5" in the bytes below. readFloat() understands that
    // form, so the value survives the round trip.
    QVERIFY(created.writeFloat(QStringLiteral("Ü"), QStringLiteral("Wert"), 1.5));
    QVERIFY(created.save());
    QCOMPARE(readAll(fresh), QByteArray("[\xC3\x9C]\r\nAn=1\r\nZahl=-5\r\nWert=1,5\r\n"));
    // Reads through a fresh object, so the number comes from the file and not from memory.
    QCOMPARE(IniFile(fresh).readFloat(QStringLiteral("ü"), QStringLiteral("wert"), 0), 1.5);
}

// Three ways to make saving fail at the target. Afterwards they share the same checks on the old
// file and the pending change.
void TestIni::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("disk full") << QStringLiteral("limit");
    QTest::newRow("read-only folder") << QStringLiteral("readonly");
    // Fails for root too, where the read-only folder does not.
    QTest::newRow("folder replaced by a file") << QStringLiteral("fileparent");
}

void TestIni::failedSaveKeepsOldFile()
{
    QFETCH(QString, how);
    // A folder of its own for each row, because the rows rename it or take away its permissions.
    QTemporaryDir dir(m_home.path() + QStringLiteral("/iniXXXXXX"));
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Zalkor.ini"));
    const QByteArray old("[Settings]\r\nDBPfad=C:\\DB\\\r\n");
    QVERIFY(writeAll(path, old));

    IniFile ini(path);
    // 64 * 1024 letters make the output far larger than the 4096 bytes allowed in the "limit" row,
    // so writing breaks off part way.
    QVERIFY(ini.writeString(QStringLiteral("Settings"), QStringLiteral("Gross"), QString(64 * 1024, u'x')));
    if (how == u"limit") {
        // The limit ends with this block. It has to, because the save at the end of the test must
        // succeed.
        FileSizeLimit limit(4096);
        QVERIFY(!ini.save());
    } else if (how == u"fileparent") {
        // Moves the real folder aside and puts a plain file at its path, so the parent of the ini
        // path is no folder any more.
        const QString moved = dir.path() + QStringLiteral(".weg");
        QVERIFY(QDir().rename(dir.path(), moved));
        QVERIFY(writeAll(dir.path(), "kein Ordner"));
        // The result is kept and checked after the folder is back. A failing QVERIFY returns at
        // once and would leave the tree moved, with the temporary folder out of reach for cleaning
        // up.
        const bool saved = ini.save();
        QVERIFY(QFile::remove(dir.path()));
        QVERIFY(QDir().rename(moved, dir.path()));
        QVERIFY(!saved);
    } else {
        // The permission bits don't hold root back, so saving would succeed and the row would
        // prove nothing.
        if (geteuid() == 0)
            QSKIP("root writes into read-only folders");
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        // Kept in a variable for the same reason as above: the write permission must be restored
        // before a check can end the test.
        const bool saved = ini.save();
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!saved);
    }
    QVERIFY(!ini.errorString().isEmpty());
    // The old content must be whole, which rules out truncating the file first and writing
    // afterwards.
    QCOMPARE(readAll(path), old);
    // A failed attempt must not leave a second file beside the old one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Zalkor.ini")});
    // The change is still pending and goes out once writing works again.
    QVERIFY(ini.isModified());
    QVERIFY(ini.save());
    // Read by a new object, so the length shows that the complete value reached the disk.
    QCOMPARE(IniFile(path).readString(QStringLiteral("settings"), QStringLiteral("gross")).size(), 64 * 1024);
}

// A numbered list has a count key and items named by prefix and number, starting at 1. Each row
// gives the section and the items expected from it.
void TestIni::numberedLists_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("items"); // "?" marks a missing item
    // Ext-4 exists but lies beyond the count of 3, so it is not read.
    QTest::newRow("count is the highest index")
        << QByteArray("[Ext]\r\nMaxExt=3\r\nExt-1=dwg\r\nExt-2=idw\r\nExt-3=pdf\r\nExt-4=zu viel\r\n")
        << QStringList{"dwg", "idw", "pdf"};
    // The gap keeps its place as "?", so the later item stays at its own number instead of moving
    // up.
    QTest::newRow("gap inside the count")
        << QByteArray("[Ext]\r\nmaxext=3\r\next-1=dwg\r\nEXT-3=pdf\r\n")
        << QStringList{"dwg", "?", "pdf"};
    QTest::newRow("count zero") << QByteArray("[Ext]\r\nMaxExt=0\r\nExt-1=dwg\r\n") << QStringList{};
    // Without a usable count the list is empty, even though Ext-1 is there. The same goes for a
    // count that is a word or negative.
    QTest::newRow("count missing") << QByteArray("[Ext]\r\nExt-1=dwg\r\n") << QStringList{};
    QTest::newRow("count no number") << QByteArray("[Ext]\r\nMaxExt=drei\r\nExt-1=dwg\r\n") << QStringList{};
    QTest::newRow("count negative") << QByteArray("[Ext]\r\nMaxExt=-1\r\nExt-1=dwg\r\n") << QStringList{};
    // The count is the largest int while two items exist. The result must end after them, neither
    // padded with "?" nor reached by trying two billion names.
    QTest::newRow("damaged huge count")
        << QByteArray("[Ext]\r\nMaxExt=2147483647\r\nExt-1=dwg\r\nExt-2=idw\r\n")
        << QStringList{"dwg", "idw"};
    QTest::newRow("section missing") << QByteArray("[Andere]\r\nMaxExt=1\r\nExt-1=dwg\r\n") << QStringList{};
}

void TestIni::numberedLists()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, items);
    const IniFile ini = fromBytes(bytes);
    // The last argument stands in for items missing within the count. Section and key names differ
    // in case from some rows on purpose.
    QCOMPARE(ini.readList(QStringLiteral("EXT"), QStringLiteral("MaxExt"), QStringLiteral("Ext-"),
                          QStringLiteral("?")),
             items);
}

void TestIni::writeList()
{
    IniFile ini = fromBytes("[Ext]\r\nMaxExt=3\r\nExt-1=a\r\nExt-2=b\r\nExt-3=c\r\nExt-7=fremd\r\nOn-1=1\r\n");
    // The count drops from 3 to 2, so Ext-3 has to go or it would linger as a leftover. Ext-7 lies
    // beyond the old count and On-1 has another prefix, so both stay.
    QVERIFY(ini.writeList(QStringLiteral("Ext"), QStringLiteral("MaxExt"), QStringLiteral("Ext-"),
                          {QStringLiteral("x"), QStringLiteral("y")}));
    // The old third item goes, an item the old list did not hold stays.
    QCOMPARE(ini.toBytes(),
             QByteArray("[Ext]\r\nMaxExt=2\r\nExt-1=x\r\nExt-2=y\r\nExt-7=fremd\r\nOn-1=1\r\n"));
    // Neither the section nor its count exists yet, so the call has to create both. The list is
    // then read back in other spellings.
    QVERIFY(ini.writeList(QStringLiteral("Neu"), QStringLiteral("MaxMasch"), QStringLiteral("Maschine-"),
                          {QStringLiteral("TruLaser")}));
    QCOMPARE(ini.readList(QStringLiteral("neu"), QStringLiteral("maxmasch"), QStringLiteral("MASCHINE-")),
             QStringList{QStringLiteral("TruLaser")});
}

void TestIni::numberedSections_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("sections");
    // Field_3 is missing, so counting stops after 2 and Field_4 is not reported.
    QTest::newRow("up to the first gap")
        << QByteArray("[Field_1]\r\n[Field_2]\r\n[Field_4]\r\n")
        << QStringList{"Field_1", "Field_2"};
    // The result follows the numbers, not the position in the file, and keeps the spelling found
    // there.
    QTest::newRow("any order, any case")
        << QByteArray("[FIELD_2]\r\nx=1\r\n[Andere]\r\n[field_1]\r\n")
        << QStringList{"field_1", "FIELD_2"};
    QTest::newRow("no first") << QByteArray("[Field_2]\r\n") << QStringList{};
    // Counting starts at 1, so a section numbered 0 is passed over without stopping the search.
    QTest::newRow("zero does not start") << QByteArray("[Field_0]\r\n[Field_1]\r\n") << QStringList{"Field_1"};
}

void TestIni::numberedSections()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, sections);
    QCOMPARE(fromBytes(bytes).numberedSections(QStringLiteral("Field_")), sections);
}

// Commas, semicolons and blanks all separate, but differently: a run of blanks counts once, while
// two semicolons enclose an empty item.
void TestIni::splitList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("comma, semicolon, two blanks") << "eins,zwei;drei  vier" << QStringList{"eins", "zwei", "drei", "vier"};
    QTest::newRow("quoted item keeps blank") << "\"C:\\Program Files\\x.exe\";-p" << QStringList{"C:\\Program Files\\x.exe", "-p"};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("only blanks") << "  \t " << QStringList{};
    QTest::newRow("two semicolons") << "a;;b" << QStringList{"a", "", "b"};
    // Blanks next to a comma or semicolon belong to that separator, so no empty items appear
    // around it.
    QTest::newRow("blanks around one separator") << "a ; b , c" << QStringList{"a", "b", "c"};
    QTest::newRow("separators apart by blanks") << "a ; ; b" << QStringList{"a", "", "b"};
    // A separator at the end adds no empty item, while one at the start does, as the next row
    // shows. A list that ends in an empty item therefore needs "" in quotes.
    QTest::newRow("separator at the end") << "a;" << QStringList{"a"};
    QTest::newRow("separator at the start") << ";a" << QStringList{"", "a"};
    // Inside quotes a doubled quote stands for one, so the item reads: sag "hallo". The blank
    // after the closing quote then separates "x".
    QTest::newRow("doubled quote") << "\"sag \"\"hallo\"\"\" x" << QStringList{"sag \"hallo\"", "x"};
    // A quote that isn't closed runs to the end of the text, blanks included.
    QTest::newRow("unclosed quote") << "a \"b c" << QStringList{"a", "b c"};
    // The closing quote ends the item even without a separator, so "cd" becomes an item of its
    // own.
    QTest::newRow("quote then text") << "\"ab\"cd;e" << QStringList{"ab", "cd", "e"};
    QTest::newRow("control characters separate") << "a\tb\r\nc" << QStringList{"a", "b", "c"};
    QTest::newRow("empty quoted") << "\"\";x" << QStringList{"", "x"};
}

void TestIni::splitList()
{
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    QCOMPARE(zk::ini::splitList(text), items);
}

void TestIni::joinListReadsBack()
{
    // The items cover the reasons for quoting: a blank, emptiness, a quote and both separators.
    // "plain" and "ä" need none and must stay bare.
    const QStringList items{"a b", "", "x\"y", "c;d", "e,f", "plain", "ä"};
    const QString joined = zk::ini::joinList(items);
    QCOMPARE(joined, QStringLiteral("\"a b\";\"\";\"x\"\"y\";\"c;d\";\"e,f\";plain;ä"));
    // Splitting has to undo joining exactly, including the empty item, which survives because it
    // is written as "".
    QCOMPARE(zk::ini::splitList(joined), items);
    QCOMPARE(zk::ini::joinList({}), QString());
}

// The letters B, I, U and S switch one style each, in either case. The last column is the form
// written back, with the letters in that fixed order.
void TestIni::fontStyle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<bool>("strikeOut");
    QTest::addColumn<QString>("written");
    QTest::newRow("none") << "" << false << false << false << false << "";
    QTest::newRow("bold") << "B" << true << false << false << false << "B";
    QTest::newRow("lower case, any order") << "su" << false << false << true << true << "US";
    QTest::newRow("all") << "IBSU" << true << true << true << true << "BIUS";
    // Letters without a meaning are skipped, but "s" counts wherever it stands: f, s, B, o, l, d
    // gives strike-out and bold, written as "BS".
    QTest::newRow("letters anywhere") << "fsBold" << true << false << false << true << "BS";
}

void TestIni::fontStyle()
{
    QFETCH(QString, text);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(bool, underline);
    QFETCH(bool, strikeOut);
    QFETCH(QString, written);
    const zk::ini::FontStyle style = zk::ini::parseFontStyle(text);
    QCOMPARE(style.bold, bold);
    QCOMPARE(style.italic, italic);
    QCOMPARE(style.underline, underline);
    QCOMPARE(style.strikeOut, strikeOut);
    QCOMPARE(zk::ini::formatFontStyle(style), written);
    // The normalised form must describe the same style as the original text, so writing and
    // reading again loses nothing.
    QCOMPARE(zk::ini::parseFontStyle(written), style);
}

QTEST_GUILESS_MAIN(TestIni)
#include "tst_ini.moc"
