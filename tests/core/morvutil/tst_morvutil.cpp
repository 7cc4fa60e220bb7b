/*
 * Checks the free helper functions for text, dates, files, system facts, settings and program
 * starts, largely through data tables. Path tests build a temporary folder, map a drive letter to
 * it with DriveMapping and then pass Windows-style paths, often in another case than on disk.
 * Program starts are observed through shell scripts: writeRecorder makes one that logs its working
 * folder and arguments, and recorded reads the log back. The path map, the opener and mail
 * programs and the OLE probe are shared by the whole process, so a test that sets one has to put
 * it back.
 */
#include "core/Morvutil.h"

#include "platform/fs/PathMap.h"
#include "platform/shell/Desktop.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMimeData>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes the parent folders as needed and replaces earlier content. The default content keeps a
// file from being empty where only its existence counts.
void writeFile(const QString &path, const QByteArray &content = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(content);
}

// The marker text tells a file that cannot be opened from one that is empty.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Names in a folder (files and folders, hidden ones too), sorted.
QStringList listing(const QString &folder)
{
    // Without the Hidden flag ".hidden" would not be listed. The order goes by character code, so
    // digits come before capitals and capitals before small letters; expected lists must be
    // written in that order.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A stand-in program: writes its working folder, then each argument, one per line.
QString writeRecorder(const QString &folder, const QString &name, const QByteArray &tail = "exit 0")
{
    // The log lies beside the script under the script's name plus ".log". The tail runs after the
    // logging and so decides how long the program lives and how it ends.
    const QString script = folder + QLatin1Char('/') + name;
    const QByteArray log = QFile::encodeName(script + QLatin1String(".log"));
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    // The first redirection replaces an old log and the later ones append to it. The quoted "$@"
    // keeps blanks and empty arguments intact, and printf writes each argument as it is, where
    // echo could take "-n" as an option.
    f.write("#!/bin/sh\npwd > '" + log + "'\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log + "'; done\n"
            + tail + "\n");
    // Closing writes out the buffer, and Linux refuses to execute a file that is still open for
    // writing.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
}

// Element 0 is the working folder and the arguments follow. An empty list means that the script
// never ran.
QStringList recorded(const QString &script)
{
    QFile f(script + QLatin1String(".log"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // Only the one piece behind the final line break is dropped, so an empty last argument
    // survives: "/w\n\n" splits into "/w", "" and "", and "/w" and "" remain.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The program-wide path map holds one drive for the life of a test.
class DriveMapping
{
public:
    // Clears the map first, so exactly one drive is known. The destructor clears it again even
    // when a failed check leaves the test early. Two of these must not overlap, since the second
    // would wipe the first one's drive.
    DriveMapping(const QString &drive, const QString &folder)
    {
        zk::fs::pathMap().clear();
        zk::fs::pathMap().add(drive, folder);
    }
    ~DriveMapping() { zk::fs::pathMap().clear(); }
};

} // namespace

// The "_data" slots fill the tables for the slots named without that ending. Slots without a table
// run once.
class TestMorvutil : public QObject
{
    Q_OBJECT

private slots:
    void makeAsciiFileName_data();
    void makeAsciiFileName();
    void completeDateText_data();
    void completeDateText();
    void isoWeekOfYear_data();
    void isoWeekOfYear();
    void textToBool_data();
    void textToBool();
    void textHelpers_data();
    void textHelpers();
    void timeDiffMilliseconds_data();
    void timeDiffMilliseconds();
    void fileAccessCode();
    void programFileAccessCode_data();
    void programFileAccessCode();
    void fileOpByMask_data();
    void fileOpByMask();
    void deleteFolderTree();
    void fileTimeStamp();
    void driveKind();
    void systemFacts();
    void readRegString();
    void shellExecuteWait_data();
    void shellExecuteWait();
    void startProgramAndWaitIdle();
    void waitProcessingMessages();
    void filesForMail();
    void oleServerProbe();
};

// The rules seen in the rows: umlauts and sharp s are spelled out, accents fall away, blanks and
// most signs become "_", and letters of other scripts vanish. Runs of "_" shrink to one, also
// where several characters each gave one: in "1/2 – Teil" the blank, dash and blank leave a single
// "_".
void TestMorvutil::makeAsciiFileName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("umlauts, fraction, dash") << "Größe 1/2 – Teil" << "Groesse_1_2_Teil";
    QTest::newRow("sharp s and times sign") << "Maß×Übersicht" << "MassxUebersicht";
    // The word leaves nothing behind, but the blank after it still counts, hence the leading "_".
    QTest::newRow("cyrillic vanishes") << "Деталь 5" << "_5";
    QTest::newRow("chinese vanishes") << "零件A" << "A";
    QTest::newRow("only blanks") << "   " << "_";
    QTest::newRow("runs collapse, ends stay") << "_a__b  c_" << "_a_b_c_";
    // The three signs become "1_2", "1_4" and "3_4" and are joined without a separator.
    QTest::newRow("fractions") << "½¼¾" << "1_21_43_4";
    QTest::newRow("accents to base letters") << "ÀÉÎÕØçñý" << "AEIOOcny";
    // A diaeresis adds an "e" also on letters that are not German umlauts. The small ÿ gives "ye",
    // while the capital Ÿ in the next row gives a plain "Y".
    QTest::newRow("umlaut-like spellings") << "ÄÖÜäöüËëÏïÿ" << "AeOeUeaeoeueEeeeIeieye";
    QTest::newRow("ligatures and 1252 extras") << "ÆæŒœŠšŽžŸ" << "AEaeOEoeSsZzY";
    // The trademark sign turns into "TM". The blank, the euro sign and the opening quote each
    // count as "_" and collapse into one.
    QTest::newRow("trademark, euro, quotes") << "X™ €„y“" << "XTM_y_";
    QTest::newRow("superscript one") << "m¹" << "m1";
    QTest::newRow("C1 controls: some vanish, some become _") << QString::fromUtf8("a\u0080b\u0081c") << "ab_c";
    QTest::newRow("signs of Latin-1") << "a°b§c" << "a_b_c";
    QTest::newRow("emoji vanishes") << "Teil😀1" << "Teil1";
    QTest::newRow("empty") << "" << "";
}

void TestMorvutil::makeAsciiFileName()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(MakeAsciiFileName(text), expected);
}

// Missing parts are taken from today's date, and the result has the form DD.MM.YYYY. The second
// column says what happens to an impossible date: 1 puts today in its place, 0 empties the text.
void TestMorvutil::completeDateText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("fallBack");
    QTest::addColumn<QString>("expected");
    // "today" is Friday, 15 March 2024 in every row.

    QTest::newRow("day only") << "5" << 1 << "05.03.2024";
    QTest::newRow("two-digit day") << "28" << 0 << "28.03.2024";
    QTest::newRow("DDMM") << "0503" << 1 << "05.03.2024";
    QTest::newRow("DDMMYY") << "050324" << 1 << "05.03.2024";
    QTest::newRow("DDMMYYYY") << "05031999" << 0 << "05.03.1999";
    QTest::newRow("trailing separators") << "5.3." << 1 << "05.03.2024";
    QTest::newRow("other separators") << "5/3-99" << 0 << "05.03.1999";
    // A two-digit year falls into the hundred years from 1974 to 2073, which begin 50 years before
    // today's 2024. So 74 means 1974, and 73 in the next row means 2073.
    QTest::newRow("two-digit year at the window's start") << "1.1.74" << 0 << "01.01.1974";
    QTest::newRow("two-digit year before the window") << "1.1.73" << 0 << "01.01.2073";
    // Text without a digit gives today whether or not the fall-back is on; the flag matters only
    // once digits were typed.
    QTest::newRow("no digits gives today") << "abc" << 1 << "15.03.2024";
    QTest::newRow("no digits gives today without fall-back") << "abc" << 0 << "15.03.2024";
    QTest::newRow("invalid day with fall-back") << "99" << 1 << "15.03.2024";
    QTest::newRow("invalid day without fall-back") << "99" << 0 << "";
    QTest::newRow("no 31st of February") << "31.2.2024" << 0 << "";
    // The year is filled in before the check, and 2024 has a 29th of February.
    QTest::newRow("leap day") << "29.2" << 0 << "29.02.2024";
    QTest::newRow("three digits are no date") << "123" << 0 << "";
    QTest::newRow("four parts are no date") << "1.2.3.4" << 0 << "";
    // Unlike "abc", empty text stays empty even with the fall-back, so a date field can be left
    // blank.
    QTest::newRow("empty stays empty") << "" << 1 << "";
}

// The text is completed in place. The fixed date passed as today keeps the rows independent of the
// clock.
void TestMorvutil::completeDateText()
{
    QFETCH(QString, typed);
    QFETCH(int, fallBack);
    QFETCH(QString, expected);
    QString text = typed;
    CompleteDateText(text, fallBack, QDate(2024, 3, 15));
    QCOMPARE(text, expected);
}

// A week belongs to the year that holds its Thursday. Monday 30 December 2024 is followed by
// Thursday 2 January 2025, so it lies in week 1. Dates outside 1900 to 3999 and invalid ones give
// 0, which is no valid week.
void TestMorvutil::isoWeekOfYear_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("week");

    QTest::newRow("Sunday in last year's week 53") << QDate(2021, 1, 3) << 53;
    QTest::newRow("Monday of week 1") << QDate(2021, 1, 4) << 1;
    QTest::newRow("December in next year's week 1") << QDate(2024, 12, 30) << 1;
    QTest::newRow("week 53 in December") << QDate(2020, 12, 31) << 53;
    QTest::newRow("first day of the range") << QDate(1900, 1, 1) << 1;
    QTest::newRow("before the range") << QDate(1899, 12, 31) << 0;
    QTest::newRow("last day of the range") << QDate(3999, 12, 31) << 52;
    // By the calendar this Monday lies in week 1; the 0 comes from the range limit alone.
    QTest::newRow("after the range") << QDate(4000, 1, 3) << 0;
    QTest::newRow("invalid") << QDate() << 0;
}

void TestMorvutil::isoWeekOfYear()
{
    QFETCH(QDate, date);
    QFETCH(int, week);
    QCOMPARE(int(IsoWeekOfYear(date)), week);
    // The overload with a time must give the same week even one minute before midnight.
    QCOMPARE(int(IsoWeekOfYear(QDateTime(date, QTime(23, 59)))), week);
}

// Case does not matter, but the whole text has to match: "tr" is not enough, and a blank before or
// after the word makes it false. Among the numbers tried only "1" is true; "2" is not.
void TestMorvutil::textToBool_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("value");

    for (const char *t : {"ja", "YES", "1", "True", "t", "Y", "wahr", "JA"})
        QTest::newRow(t) << QString::fromLatin1(t) << true;
    // The quotes in the row names make the empty text and the outer blanks visible in the test
    // output.
    for (const char *f : {"Nein", "0", "", "false", " yes", "ja ", "tr", "2"})
        QTest::newRow(qPrintable(QStringLiteral("false: '%1'").arg(QLatin1String(f)))) << QString::fromLatin1(f)
                                                                                         << false;
}

void TestMorvutil::textToBool()
{
    QFETCH(QString, text);
    QFETCH(bool, value);
    QCOMPARE(TextToBool(text), value);
}

// One table serves five functions, and the first column names the one to call. Search and
// replacement are used by ReplaceAllText alone and stay empty in the other rows.
void TestMorvutil::textHelpers_data()
{
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("expected");

    QTest::newRow("dot added after trim") << "EnsureLeadingDot" << " dxf" << "" << "" << ".dxf";
    QTest::newRow("dot kept") << "EnsureLeadingDot" << ".DWG" << "" << "" << ".DWG";
    QTest::newRow("dot: empty") << "EnsureLeadingDot" << "" << "" << "" << "";
    QTest::newRow("dot: blanks only") << "EnsureLeadingDot" << "   " << "" << "" << "";
    // The search goes on behind the inserted text: three times "a" gives three times "aa".
    // Scanning the result again would find new matches without end.
    QTest::newRow("no re-scan") << "ReplaceAllText" << "aaa" << "a" << "aa" << "aaaaaa";
    QTest::newRow("replace case-sensitive") << "ReplaceAllText" << "Aa%FILEa" << "a" << "b" << "Ab%FILEb";
    QTest::newRow("replacement holds the search") << "ReplaceAllText" << "%F-%F" << "%F" << "<%F>" << "<%F>-<%F>";
    QTest::newRow("empty search") << "ReplaceAllText" << "abc" << "" << "x" << "abc";
    QTest::newRow("nine invalid characters") << "StripInvalidFileChars" << "a/b\\c:d*e?f\"g<h>i|j.k" << "" << ""
                                             << "abcdefghij.k";
    QTest::newRow("control characters removed") << "StripInvalidFileChars" << "a\tb\r\nc" << "" << "" << "abc";
    // Every double quote goes, not just an outer pair; the blank between the two parts stays.
    QTest::newRow("quotes removed") << "StripDoubleQuotes" << "\"C:\\a b\\x.exe\" \"y\"" << "" << ""
                                    << "C:\\a b\\x.exe y";
    QTest::newRow("delimiter added") << "AddPathDelimiter" << "/data/cad" << "" << "" << "/data/cad/";
    QTest::newRow("slash kept") << "AddPathDelimiter" << "/data/" << "" << "" << "/data/";
    // A backslash counts as a delimiter too, so no slash is added behind it.
    QTest::newRow("backslash kept") << "AddPathDelimiter" << "X:\\cad\\" << "" << "" << "X:\\cad\\";
    QTest::newRow("delimiter: empty") << "AddPathDelimiter" << "" << "" << "" << "";
}

void TestMorvutil::textHelpers()
{
    QFETCH(QString, routine);
    QFETCH(QString, text);
    QFETCH(QString, search);
    QFETCH(QString, replacement);
    QFETCH(QString, expected);
    // Some rows expect an empty text, which this unset result would match. A name that fits no
    // branch therefore fails the test instead of reaching the comparison.
    QString result;
    if (routine == QLatin1String("EnsureLeadingDot"))
        result = EnsureLeadingDot(text);
    else if (routine == QLatin1String("ReplaceAllText"))
        result = ReplaceAllText(text, search, replacement);
    else if (routine == QLatin1String("StripInvalidFileChars"))
        result = StripInvalidFileChars(text);
    else if (routine == QLatin1String("StripDoubleQuotes"))
        result = StripDoubleQuotes(text);
    else if (routine == QLatin1String("AddPathDelimiter"))
        result = AddPathDelimiter(text);
    else
        QFAIL("unknown routine");
    QCOMPARE(result, expected);
}

// The difference is signed and covers the full span, not just the seconds or the time of day. 1
// min 2.5 s is 60000 + 2500 = 62500 ms, and swapped arguments give a negative number.
void TestMorvutil::timeDiffMilliseconds_data()
{
    QTest::addColumn<QDateTime>("later");
    QTest::addColumn<QDateTime>("earlier");
    QTest::addColumn<qint64>("ms");

    const QDateTime t0(QDate(2024, 3, 15), QTime(10, 0, 0));
    QTest::newRow("1 min 2.5 s") << t0.addMSecs(62500) << t0 << qint64(62500);
    QTest::newRow("70 s does not wrap") << t0.addSecs(70) << t0 << qint64(70000);
    QTest::newRow("hours count") << t0.addSecs(2 * 3600 + 1) << t0 << qint64(7201000);
    // From 23:59:59.500 to 00:00:01.000 it is half a second to midnight and one second after it,
    // 1500 ms.
    QTest::newRow("across midnight")
        << QDateTime(QDate(2024, 3, 16), QTime(0, 0, 1)) << QDateTime(QDate(2024, 3, 15), QTime(23, 59, 59, 500))
        << qint64(1500);
    QTest::newRow("days count") << t0.addDays(3) << t0 << qint64(3) * 24 * 3600 * 1000;
    QTest::newRow("later is earlier") << t0 << t0.addMSecs(250) << qint64(-250);
}

void TestMorvutil::timeDiffMilliseconds()
{
    QFETCH(QDateTime, later);
    QFETCH(QDateTime, earlier);
    QFETCH(qint64, ms);
    QCOMPARE(TimeDiffMilliseconds(later, earlier), ms);
}

// The results follow the Windows error codes: 0 for accessible, 2 for a missing file, 3 for a
// missing folder and 32 for a file in use by another process.
void TestMorvutil::fileAccessCode()
{
    QTemporaryDir dir;
    writeFile(dir.path() + QLatin1String("/Zeich/4711.dwg"));
    DriveMapping map(QStringLiteral("P:"), dir.path());

    // Neither the folder nor the file is written here as on disk, so the lookup has to ignore
    // case. The next line shows that a native path works as well.
    QCOMPARE(FileAccessCode(QStringLiteral("P:\\zeich\\4711.DWG")), 0);
    QCOMPARE(FileAccessCode(dir.path() + QLatin1String("/Zeich/4711.dwg")), 0);
    QCOMPARE(FileAccessCode(QString()), 2);
    QCOMPARE(FileAccessCode(QStringLiteral("P:\\Zeich\\4712.dwg")), 2);
    QCOMPARE(FileAccessCode(QStringLiteral("P:\\Fehlt\\4711.dwg")), 3);
    QCOMPARE(FileAccessCode(QStringLiteral("Q:\\Zeich\\4711.dwg")), 3); // unmapped drive

    // In use: another process holds the file open with an exclusive lock.
    QProcess holder;
    holder.start(QStringLiteral(ZALKOR_LOCKHOLDER), {QStringLiteral("flock"), dir.path() + QLatin1String("/Zeich/4711.dwg")});
    // Waits until the helper reports its lock. Without this the check could come before the file
    // is locked and find it free.
    QVERIFY(holder.waitForReadyRead());
    QCOMPARE(holder.readAllStandardOutput().trimmed(), QByteArray("locked"));
    QCOMPARE(FileAccessCode(QStringLiteral("P:\\ZEICH\\4711.dwg")), 32);
    // The helper sees the end of its input and exits, which releases the lock. Waiting for that
    // exit makes the final 0 reliable.
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished());
    QCOMPARE(FileAccessCode(QStringLiteral("P:\\ZEICH\\4711.dwg")), 0);
}

// Before a code can be given, the program has to be cut out of the command line. A quoted program
// ends at its closing quote and an unquoted one after ".exe", so blanks in the folder name do no
// harm. The codes are those of FileAccessCode.
void TestMorvutil::programFileAccessCode_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<int>("code");

    QTest::newRow("through .exe, arguments ignored") << "P:\\Prog\\cad.exe /p x" << 0;
    QTest::newRow(".exe in other case") << "P:\\Prog\\CAD.EXE" << 0;
    QTest::newRow("unquoted path with blanks") << "P:\\Mit Blank\\tool.exe -a" << 0;
    QTest::newRow("quoted existing") << "\"P:\\Prog\\cad.exe\" /p" << 0;
    QTest::newRow("quoted missing gives 2") << "\"P:\\Prog\\none.exe\" /p" << 2;
    QTest::newRow("unquoted missing gives 2") << "P:\\Prog\\none.exe /p" << 2;
    QTest::newRow("missing folder") << "P:\\Fehlt\\cad.exe" << 3;
    QTest::newRow("program without .exe, quoted with blank") << "\"P:\\Mit Blank\\run\" %FILE" << 0;
    QTest::newRow("bare name found in PATH") << "sh -c x" << 0;
    // The program is "sh", found in PATH. Taking the later ".exe" as the end of the program would
    // lead to the wrong file.
    QTest::newRow("program before an .exe argument") << "sh \"C:\\Prog\\cad.exe\"" << 0;
    QTest::newRow("bare name not in PATH") << "zalkor-no-such-program %1" << 2;
    QTest::newRow("empty") << "" << 2;
}

// The files get no execute permission, so a 0 says that the program file exists, not that it could
// be started.
void TestMorvutil::programFileAccessCode()
{
    QFETCH(QString, commandLine);
    QFETCH(int, code);
    QTemporaryDir dir;
    writeFile(dir.path() + QLatin1String("/Prog/cad.exe"));
    writeFile(dir.path() + QLatin1String("/Mit Blank/tool.exe"));
    writeFile(dir.path() + QLatin1String("/Mit Blank/run"));
    DriveMapping map(QStringLiteral("P:"), dir.path());
    QCOMPARE(ProgramFileAccessCode(commandLine), code);
}

// Mode 0 copies, 1 moves, 2 deletes and 3 copies under the target's name with the source's
// extension. The last two columns list both folders after the call, so a change in the wrong place
// shows up too.
void TestMorvutil::fileOpByMask_data()
{
    QTest::addColumn<QString>("mask");   // under the source folder "src" (drive P:)
    QTest::addColumn<QString>("target"); // under the drive P:
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("sourceAfter");
    QTest::addColumn<QStringList>("targetAfter");

    const QStringList all{".hidden", "4711.idw", "4711_1.idw", "README", "a.txt", "sub"};
    const QStringList before{"README"}; // the target folder holds an old README
    QTest::newRow("copy *.* (README too, not hidden files or folders)")
        << "*.*" << "dst\\" << 0 << true << all << QStringList{"4711.idw", "4711_1.idw", "README", "a.txt"};
    // In mode 0 just the folder part of the target counts: the copy is called 4711.idw, not
    // whatever.dwg.
    QTest::newRow("copy into the target's folder") << "4711.IDW" << "DST\\whatever.dwg" << 0 << true << all
                                                   << QStringList{"4711.idw", "README"};
    // The mask asks for a dot right after 4711, so 4711_1.idw stays where it is.
    QTest::newRow("move base.* takes only the base")
        << "4711.*" << "dst\\" << 1 << true << QStringList{".hidden", "4711_1.idw", "README", "a.txt", "sub"}
        << QStringList{"4711.idw", "README"};
    // A move does not overwrite: it reports failure and leaves both files as they were, while a
    // copy in mode 0 replaces the old README.
    QTest::newRow("move onto an existing file fails")
        << "README" << "dst\\" << 1 << false << all << before;
    QTest::newRow("delete side files") << "4711_*.*" << "" << 2 << true
                                       << QStringList{".hidden", "4711.idw", "README", "a.txt", "sub"} << before;
    // The name 9999 comes from the target and ".idw" from the source, so the ".dwg" in the target
    // is dropped.
    QTest::newRow("copy to the target name with own extension")
        << "4711.idw" << "dst\\9999.dwg" << 3 << true << all << QStringList{"9999.idw", "README"};
    // A match that is a folder is skipped but still counts as found, so the result is true though
    // nothing was copied. The next row finds nothing and gives false.
    QTest::newRow("only folders match") << "su*" << "dst\\" << 0 << true << all << before;
    QTest::newRow("nothing matches") << "*.dxf" << "dst\\" << 0 << false << all << before;
    QTest::newRow("unknown mode") << "*.*" << "dst\\" << 7 << false << all << before;
}

// Each source file holds "new " and its own name, and the README in the target holds "old". The
// bytes therefore show which file a copy came from.
void TestMorvutil::fileOpByMask()
{
    QFETCH(QString, mask);
    QFETCH(QString, target);
    QFETCH(int, mode);
    QFETCH(bool, result);
    QFETCH(QStringList, sourceAfter);
    QFETCH(QStringList, targetAfter);
    QTemporaryDir dir;
    const QString src = dir.path() + QLatin1String("/Src/");
    const QString dst = dir.path() + QLatin1String("/Dst/");
    for (const char *name : {"README", "a.txt", "4711.idw", "4711_1.idw", ".hidden", "sub/inner.idw"})
        writeFile(src + QLatin1String(name), QByteArray("new ") + name);
    writeFile(dst + QLatin1String("README"), "old");
    DriveMapping map(QStringLiteral("P:"), dir.path());

    QCOMPARE(FileOpByMask(QStringLiteral("P:\\SRC\\") + mask, QStringLiteral("P:\\") + target, mode), result);
    QCOMPARE(listing(src), sourceAfter);
    QCOMPARE(listing(dst), targetAfter);
    // A copy overwrites with the source's bytes; a refused move leaves the old file.
    const QByteArray readme = readFile(dst + QLatin1String("README"));
    // Only the row that copies everything replaces the README. The mode has to be asked as well,
    // since the unknown mode uses the same mask and must leave the old file.
    QCOMPARE(readme, mode == 0 && mask == QLatin1String("*.*") ? QByteArray("new README") : QByteArray("old"));
    if (targetAfter.contains(QLatin1String("9999.idw")))
        QCOMPARE(readFile(dst + QLatin1String("9999.idw")), QByteArray("new 4711.idw"));
}

// The first part lists the folders that must be refused: an empty or blank name, the root, and the
// home folder, also with a trailing slash or reached through "..". The file keep.txt shows that
// none of these calls removed anything.
void TestMorvutil::deleteFolderTree()
{
    zk::test::TestHome home;
    const QString homeDir = QDir::homePath();
    writeFile(homeDir + QLatin1String("/keep.txt"));
    QVERIFY(!DeleteFolderTree(QString()));
    QVERIFY(!DeleteFolderTree(QStringLiteral("  ")));
    QVERIFY(!DeleteFolderTree(QStringLiteral("/")));
    QVERIFY(!DeleteFolderTree(homeDir));
    QVERIFY(!DeleteFolderTree(homeDir + QLatin1String("/")));
    QVERIFY(!DeleteFolderTree(homeDir + QLatin1String("/sub/..")));
    QVERIFY(!DeleteFolderTree(home.path())); // holds the home folder
    QVERIFY(QFile::exists(homeDir + QLatin1String("/keep.txt")));

    // The nested and the hidden file make sure that the whole tree goes, not just what a plain
    // listing shows.
    const QString tree = home.path() + QLatin1String("/Tree");
    writeFile(tree + QLatin1String("/a/b/c.txt"));
    writeFile(tree + QLatin1String("/.hidden"));
    // A link inside the tree and a link given as the folder delete no target files.
    const QString outside = home.path() + QLatin1String("/Outside");
    writeFile(outside + QLatin1String("/precious.txt"));
    QVERIFY(QFile::link(outside, tree + QLatin1String("/a/link")));
    const QString linkFolder = home.path() + QLatin1String("/LinkToOutside");
    QVERIFY(QFile::link(outside, linkFolder));

    DriveMapping map(QStringLiteral("H:"), home.path());
    // The mapped path is written with a small "t" while the folder is called Tree.
    QVERIFY(DeleteFolderTree(QStringLiteral("H:\\tree")));
    QVERIFY(!QFileInfo::exists(tree));
    // Given a link, the function removes the link itself and reports success; the folder behind it
    // keeps its file, as checked below.
    QVERIFY(DeleteFolderTree(linkFolder));
    QVERIFY(!QFileInfo(linkFolder).isSymLink());
    QVERIFY(QFile::exists(outside + QLatin1String("/precious.txt")));
    // A folder that does not exist gives false, so true means that something was deleted.
    QVERIFY(!DeleteFolderTree(home.path() + QLatin1String("/Missing")));
}

// The first argument picks the time: 1 for creation, 2 for the last access, 3 for the last change.
// Another number, a missing file or a mask without a match gives an invalid date.
void TestMorvutil::fileTimeStamp()
{
    QTemporaryDir dir;
    const QDateTime written(QDate(2020, 5, 6), QTime(7, 8, 9, 123));
    const QDateTime read(QDate(2021, 1, 2), QTime(3, 4, 5, 678));
    // b.txt is written first and gets a date one day later. Taking the first file created instead
    // of the first by name would return 7 May.
    for (const char *name : {"b.txt", "a.txt"}) {
        const QString path = dir.path() + QLatin1Char('/') + QLatin1String(name);
        writeFile(path);
        QFile f(path);
        // The times can be set only while the file is open.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(name[0] == 'a' ? written : written.addDays(1), QFileDevice::FileModificationTime));
        QVERIFY(f.setFileTime(read, QFileDevice::FileAccessTime));
    }
    DriveMapping map(QStringLiteral("P:"), dir.path());
    QCOMPARE(GetFileTimeStamp(3, QStringLiteral("P:\\A.TXT")), QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9)));
    // The fraction is cut off, not rounded: 3:04:05.678 becomes 3:04:05.
    QCOMPARE(GetFileTimeStamp(2, dir.path() + QLatin1String("/a.txt")), QDateTime(QDate(2021, 1, 2), QTime(3, 4, 5)));
    // A mask takes the first match in name order.
    QCOMPARE(GetFileTimeStamp(3, QStringLiteral("P:\\*.TXT")), QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9)));
    // The test cannot set the creation time, so it checks just that there is one and that it has
    // no milliseconds.
    const QDateTime created = GetFileTimeStamp(1, QStringLiteral("P:\\a.txt"));
    QVERIFY(created.isValid());
    QCOMPARE(created.time().msec(), 0);
    QVERIFY(!GetFileTimeStamp(3, QStringLiteral("P:\\none.txt")).isValid());
    QVERIFY(!GetFileTimeStamp(3, QStringLiteral("P:\\*.dxf")).isValid());
    QVERIFY(!GetFileTimeStamp(4, QStringLiteral("P:\\a.txt")).isValid());
}

// Network paths give 4, and a double backslash further inside the path is enough for that. An
// empty path and a drive without a mapping give 1, so the check of Q: has to come before Q: is
// mapped.
void TestMorvutil::driveKind()
{
    QTemporaryDir dir;
    QCOMPARE(GetDriveKind(QStringLiteral("\\\\server\\share\\a.dwg")), 4);
    QCOMPARE(GetDriveKind(QStringLiteral("X:\\cad\\\\odd")), 4);
    QCOMPARE(GetDriveKind(QString()), 1);
    QCOMPARE(GetDriveKind(QStringLiteral("Q:\\zeich")), 1);
    DriveMapping map(QStringLiteral("Q:"), dir.path());
    // The kind of the temporary folder depends on the machine. The mapped drive, written here in
    // small letters, must give the same answer as the folder itself.
    const int local = GetDriveKind(dir.path());
    QVERIFY(local >= 2 && local <= 5);
    QCOMPARE(GetDriveKind(QStringLiteral("q:\\zeich\\a.dwg")), local);
}

void TestMorvutil::systemFacts()
{
    zk::test::TestHome home;
    const QString computer = GetComputerNameText();
    // The name has the form of a Windows computer name: upper case, at most 15 characters and no
    // domain part behind a dot.
    QVERIFY(!computer.isEmpty());
    QVERIFY(computer.size() <= 15);
    QCOMPARE(computer, computer.toUpper());
    QVERIFY(!computer.contains(QLatin1Char('.')));

    // The expected name comes from the user database for the effective user, so it does not depend
    // on environment variables.
    const struct passwd *pw = ::getpwuid(::geteuid());
    QVERIFY(pw);
    QCOMPARE(GetUserNameText(), QString::fromLocal8Bit(pw->pw_name));
    // Only root has a certain answer; for another user the result depends on the system and is not
    // checked.
    if (::geteuid() == 0)
        QVERIFY(IsUserAdmin());
    QVERIFY(!RunningUnderWow64());

    const QString temp = GetTempDir();
    QVERIFY(temp.endsWith(QLatin1Char('/')));
    QVERIFY(temp.startsWith(home.runtimeDir()));
    // Of the three permissions masked here none may be set, so others can neither read the folder
    // nor write to it, and the group cannot read it.
    QCOMPARE(QFileInfo(temp).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());

    qputenv("ZALKOR_TEST_VALUE", "a b;c");
    QCOMPARE(GetEnvVar(QStringLiteral("ZALKOR_TEST_VALUE")), QStringLiteral("a b;c"));
    qunsetenv("ZALKOR_TEST_VALUE");
    QCOMPARE(GetEnvVar(QStringLiteral("ZALKOR_TEST_VALUE")), QString());

    QCOMPARE(GetSpecialFolderPath(nullptr, CSIDL_APPDATA), home.dataHome());
    QCOMPARE(GetSpecialFolderPath(nullptr, CSIDL_PROFILE), home.path() + QLatin1String("/home"));
    // The common folder is reported only once a Zalkor folder exists inside it. The result is then
    // the parent, not the Zalkor folder itself.
    QCOMPARE(GetSpecialFolderPath(nullptr, CSIDL_COMMON_APPDATA), QString()); // no common Zalkor folder
    QVERIFY(QDir().mkpath(home.dataDirs() + QLatin1String("/Zalkor")));
    QCOMPARE(GetSpecialFolderPath(nullptr, CSIDL_COMMON_APPDATA), home.dataDirs());
    QCOMPARE(GetSpecialFolderPath(nullptr, 0x7fff), QString());

    QIcon icon;
    // No drive X: is mapped in this test, so an icon has to come even when the file cannot be
    // found.
    QVERIFY(GetFileIcon(QStringLiteral("X:\\teil\\4711.pdf"), icon));
    QVERIFY(!icon.isNull());
}

// Registry paths are answered from the settings file: the part behind "Software" names the
// organisation and the application, and further keys become groups. The temporary home keeps the
// user's own settings out of the test.
void TestMorvutil::readRegString()
{
    zk::test::TestHome home;
    {
        // The inner block ends before the first read, so the values are on disk and the writing
        // object is gone by then.
        QSettings reg(QStringLiteral("Ostrand"), QStringLiteral("Zalkor"));
        reg.setValue(QStringLiteral("DBPfad"), QStringLiteral("X:\\DB\\"));
        // The semicolon and the percent sign need escaping in the settings file and must come back
        // unchanged.
        reg.setValue(QStringLiteral("Sub/Tiefer/Wert"), QStringLiteral("ja; 100%"));
        reg.sync();
    }
    QCOMPARE(ReadRegString(RegRoot::CurrentUser, QStringLiteral("Software\\Ostrand\\Zalkor"), QStringLiteral("DBPfad")),
             QStringLiteral("X:\\DB\\"));
    // Case is ignored in each part of the path and in the value name, as in the Windows registry.
    QCOMPARE(ReadRegString(RegRoot::CurrentUser, QStringLiteral("SOFTWARE\\ostrand\\ZALKOR"), QStringLiteral("dbpfad")),
             QStringLiteral("X:\\DB\\"));
    QCOMPARE(ReadRegString(RegRoot::CurrentUser, QStringLiteral("Software\\Ostrand\\Zalkor\\sub\\TIEFER"),
                           QStringLiteral("Wert")),
             QStringLiteral("ja; 100%"));
    // A missing value, a missing application and a missing key below it all give an empty text
    // rather than an error.
    QCOMPARE(ReadRegString(RegRoot::CurrentUser, QStringLiteral("Software\\Ostrand\\Zalkor"), QStringLiteral("Fehlt")),
             QString());
    QCOMPARE(ReadRegString(RegRoot::CurrentUser, QStringLiteral("Software\\Ostrand\\Andere"), QStringLiteral("DBPfad")),
             QString());
    QCOMPARE(ReadRegString(RegRoot::CurrentUser, QStringLiteral("Software\\Ostrand\\Zalkor\\Nix"),
                           QStringLiteral("DBPfad")),
             QString());
}

void TestMorvutil::shellExecuteWait_data()
{
    QTest::addColumn<QString>("verb");
    QTest::addColumn<QString>("file"); // "@" stands for the temporary folder
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("ran");        // which stand-in ran: "prog", "opener" or ""
    QTest::addColumn<QStringList>("arguments");

    // The parameters are split by the Windows rules: the quotes hold "a b" together, and the
    // backslash before the quote makes it part of the third argument.
    QTest::newRow("program with Windows parameters")
        << "open" << "@/prog" << "/P \"a b\" c\\\"d" << 42 << "prog" << QStringList{"/P", "a b", "c\"d"};
    QTest::newRow("empty verb is open") << "" << "@/prog" << "" << 42 << "prog" << QStringList{};
    QTest::newRow("runas starts normally") << "runas" << "@/prog" << "x" << 42 << "prog" << QStringList{"x"};
    QTest::newRow("document goes to the opener")
        << "open" << "@/Angebot 1.PDF" << "ignored" << 42 << "opener" << QStringList{"@/Angebot 1.PDF"};
    // The file has the execute permission, yet its extension decides and it goes to the opener.
    // Parameters are not passed on for documents, as the row above shows.
    QTest::newRow("executable document is still a document")
        << "open" << "@/exec.pdf" << "" << 42 << "opener" << QStringList{"@/exec.pdf"};
    QTest::newRow("https address") << "open" << "https://example.com/hilfe?id=12" << "" << 42 << "opener"
                                   << QStringList{"https://example.com/hilfe?id=12"};
    QTest::newRow("other scheme refused") << "open" << "file:///etc/passwd" << "" << 31 << "" << QStringList{};
    QTest::newRow("missing file") << "open" << "@/none.pdf" << "" << 2 << "" << QStringList{};
    QTest::newRow("missing folder") << "open" << "@/gone/x.pdf" << "" << 3 << "" << QStringList{};
    QTest::newRow("unknown verb") << "edit" << "@/Angebot 1.PDF" << "" << 31 << "" << QStringList{};
    QTest::newRow("empty file") << "open" << "" << "" << 2 << "" << QStringList{};
}

void TestMorvutil::shellExecuteWait()
{
    QFETCH(QString, verb);
    QFETCH(QString, file);
    QFETCH(QString, parameters);
    QFETCH(int, result);
    QFETCH(QString, ran);
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    const QString prog = writeRecorder(dir.path(), QStringLiteral("prog"));
    const QString opener = writeRecorder(dir.path(), QStringLiteral("opener"));
    writeFile(dir.path() + QLatin1String("/Angebot 1.PDF"));
    writeFile(dir.path() + QLatin1String("/exec.pdf"), "%PDF-1.4");
    QFile::setPermissions(dir.path() + QLatin1String("/exec.pdf"), QFile::ReadOwner | QFile::ExeOwner);
    // From here on documents and addresses go to the script instead of the desktop's own opener.
    // The guard below restores the default even when a check fails and leaves the test.
    zk::shell::setOpenerProgram(opener);
    auto reset = qScopeGuard([] { zk::shell::setOpenerProgram(QString()); });
    const QString work = dir.path() + QLatin1String("/work");
    QVERIFY(QDir().mkpath(work));

    // The folder gets its name only in this run, so the table uses "@" and the real path is filled
    // in here and in the expected arguments.
    file.replace(QLatin1Char('@'), dir.path());
    QCOMPARE(ShellExecuteWait(nullptr, verb, file, parameters, work, 1, true, 30000), result);
    // Both scripts are checked in each row: the one named must have run with the right arguments,
    // and the other must have left no log. The logs are read without polling, which works because
    // the call waits for the program to end.
    for (const QString &who : {QStringLiteral("prog"), QStringLiteral("opener")}) {
        const QStringList lines = recorded(dir.path() + QLatin1Char('/') + who);
        if (who != ran) {
            QVERIFY2(lines.isEmpty(), qPrintable(who));
            continue;
        }
        QStringList expected = arguments;
        expected.replaceInStrings(QStringLiteral("@"), dir.path());
        // The temporary folder may be reached through a link, so the resolved path is compared
        // with what the script reports.
        QCOMPARE(lines.value(0), QFileInfo(work).canonicalFilePath());
        QCOMPARE(lines.mid(1), expected);
    }
}

void TestMorvutil::startProgramAndWaitIdle()
{
    QTemporaryDir dir;
    // Offscreen no window can be seen: a program that keeps running is idle.
    const QByteArray pidFile = QFile::encodeName(dir.path() + QLatin1String("/stays.pid"));
    // exec replaces the shell by sleep under the same process number, so the number in the file
    // belongs to the process that stays. It ends after 30 seconds even if nothing stops it.
    const QString stays = writeRecorder(dir.path(), QStringLiteral("stays"),
                                        "echo $$ > '" + pidFile + "'; exec sleep 30");
    const QString ends = writeRecorder(dir.path(), QStringLiteral("ends"), "exit 0");
    QVERIFY(StartProgramAndWaitIdle(stays, QStringLiteral(" a b \"c\" "), dir.path()));
    const qint64 pid = readFile(QString::fromLocal8Bit(pidFile)).trimmed().toLongLong();
    QVERIFY(pid > 0);
    // Signal 0 sends nothing and only asks whether the process exists.
    QCOMPARE(::kill(static_cast<pid_t>(pid), 0), 0); // still running after the call
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    // Both parts are quoted on one command line, as a Windows program would get
    // ""stays" "a b "c""": the parameters arrive as the one argument "a b c".
    QCOMPARE(recorded(stays).mid(1), (QStringList{"a b c"}));
    // A program that ends at once never becomes idle, so the result is false although it did start
    // and write its log.
    QVERIFY(!StartProgramAndWaitIdle(ends, QString(), dir.path()));
    QCOMPARE(recorded(ends).mid(1), QStringList{QString()}); // "" is one empty argument
    QVERIFY(!StartProgramAndWaitIdle(dir.path() + QLatin1String("/none"), QString(), QString()));
}

// The queued call runs only when events are processed, so even a wait of 0 has to handle what is
// already pending. A longer wait must go on doing so: the timer is due after 20 ms, well inside
// the 200.
void TestMorvutil::waitProcessingMessages()
{
    bool queued = false;
    QMetaObject::invokeMethod(qApp, [&] { queued = true; }, Qt::QueuedConnection);
    WaitProcessingMessages(0);
    QVERIFY(queued);

    bool timer = false;
    QTimer::singleShot(20, qApp, [&] { timer = true; });
    WaitProcessingMessages(200);
    QVERIFY(timer);
}

void TestMorvutil::filesForMail()
{
    QTemporaryDir dir;
    writeFile(dir.path() + QLatin1String("/Teil 1.zip"));
    writeFile(dir.path() + QLatin1String("/4711.pdf"));
    // Without any files there is no data object at all, not an empty one.
    QVERIFY(!GetFilesDataObject(dir.path(), {}));
    DriveMapping map(QStringLiteral("P:"), dir.path());
    // The names are found regardless of case. The addresses carry the spelling on disk and keep
    // the order in which the files were asked for.
    const auto data = GetFilesDataObject(QStringLiteral("P:\\"), {QStringLiteral("teil 1.ZIP"), QStringLiteral("4711.pdf")});
    QVERIFY(data);
    QCOMPARE(data->urls(), (QList<QUrl>{QUrl::fromLocalFile(dir.path() + QLatin1String("/Teil 1.zip")),
                                        QUrl::fromLocalFile(dir.path() + QLatin1String("/4711.pdf"))}));
    // One missing file raises an error instead of giving a shorter list.
    QVERIFY_THROWS_EXCEPTION(ShellError, GetFilesDataObject(dir.path(), {QStringLiteral("none.pdf")}));

    const QString mailer = writeRecorder(dir.path(), QStringLiteral("mailer"));
    zk::shell::setMailProgram(mailer);
    auto reset = qScopeGuard([] { zk::shell::setMailProgram(QString()); });
    SendFilesToMailRecipient({QStringLiteral("Teil 1.zip")}, QStringLiteral("P:\\"));
    // The mail program is not waited for, so the log is polled. Its lines arrive one by one, and
    // three are needed: the working folder, "--attach" and the path.
    QTRY_VERIFY_WITH_TIMEOUT(recorded(mailer).size() >= 3, 10000);
    QCOMPARE(recorded(mailer).mid(1), (QStringList{"--attach", dir.path() + QLatin1String("/Teil 1.zip")}));
    QVERIFY_THROWS_EXCEPTION(ShellError, SendFilesToMailRecipient({QStringLiteral("none.zip")}, dir.path()));
    // A mail program that cannot be started raises the same error as a missing attachment.
    zk::shell::setMailProgram(dir.path() + QLatin1String("/no-mailer"));
    QVERIFY_THROWS_EXCEPTION(ShellError, SendFilesToMailRecipient({QStringLiteral("4711.pdf")}, dir.path()));
}

void TestMorvutil::oleServerProbe()
{
    // With no probe set the answer is no.
    QVERIFY(!IsWordRunning());
    QStringList asked;
    // The probe stands for the question whether a server runs and notes each name it is asked for.
    // An exception from it counts as "not running" and does not reach the caller.
    SetOleServerProbe([&](const QString &progId) {
        asked << progId;
        if (progId == QLatin1String("Broken.App"))
            throw std::runtime_error("server gone");
        return progId == QLatin1String("Word.Application");
    });
    QVERIFY(IsWordRunning());
    QVERIFY(!IsOleServerRunning(QStringLiteral("Inventor.Application")));
    QVERIFY(!IsOleServerRunning(QStringLiteral("Broken.App")));
    // Each question led to one call, in order, so answers are not remembered between calls. The
    // very first question is missing because no probe was set then.
    QCOMPARE(asked, (QStringList{"Word.Application", "Inventor.Application", "Broken.App"}));
    // The probe refers to the local list and must not outlive it.
    SetOleServerProbe(nullptr);
    QVERIFY(!IsWordRunning());
}

QTEST_MAIN(TestMorvutil)
#include "tst_morvutil.moc"
