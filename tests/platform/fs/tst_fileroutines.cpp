/*
 * Checks the routines for file names, file access, mask operations, tree deletion, time stamps,
 * drive kinds and special folders against real files in temporary folders. Slots ending in _data
 * fill a table, and Qt Test runs the slot of the same name once for each row. Most tests create
 * their files first and then map a drive letter to the folder, so that calls can use Windows-style
 * paths whose case often differs from the names on disk. Results are then judged by return codes
 * and by what is left on disk.
 */
#include "platform/fs/FileNames.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/SpecialFolders.h"
#include "tests/support/drivemapping.h"
#include "tests/support/testfiles.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using zk::test::DriveMapping;
using zk::test::readFile;
using zk::test::writeFile;

namespace {

// Names in a folder (files and folders, hidden ones too), sorted.
QStringList listing(const QString &folder)
{
    // Hidden must be asked for, or .hidden would be missing from the lists. The order is
    // case-sensitive and mixes folders with files, so README comes before a.txt and sub comes
    // last; expected lists must be written in that order.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestFileRoutines : public QObject
{
    Q_OBJECT

private slots:
    void makeAsciiFileName_data();
    void makeAsciiFileName();
    void fileNameHelpers_data();
    void fileNameHelpers();
    void fileAccessCode();
    void fileOpByMask_data();
    void fileOpByMask();
    void deleteFolderTree();
    void fileTimeStamp();
    void driveKind();
    void folders();
};

void TestFileRoutines::makeAsciiFileName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // ö gives oe and ß gives ss. The slash becomes one underscore, and the blank, dash and blank
    // before Teil collapse into another.
    QTest::newRow("umlauts, fraction, dash") << "Größe 1/2 – Teil" << "Groesse_1_2_Teil";
    QTest::newRow("sharp s and times sign") << "Maß×Übersicht" << "MassxUebersicht";
    QTest::newRow("cyrillic vanishes") << "Деталь 5" << "_5";
    QTest::newRow("chinese vanishes") << "零件A" << "A";
    QTest::newRow("only blanks") << "   " << "_";
    QTest::newRow("runs collapse, ends stay") << "_a__b  c_" << "_a_b_c_";
    // Each fraction is spelled out with an underscore and nothing goes between them: 1_2, 1_4 and
    // 3_4 join to 1_21_43_4.
    QTest::newRow("fractions") << "½¼¾" << "1_21_43_4";
    QTest::newRow("accents to base letters") << "ÀÉÎÕØçñý" << "AEIOOcny";
    // The two dots count as an added e on any of these letters, so ÿ gives ye, while the capital Ÿ
    // in the next row gives a plain Y.
    QTest::newRow("umlaut-like spellings") << "ÄÖÜäöüËëÏïÿ" << "AeOeUeaeoeueEeeeIeieye";
    QTest::newRow("ligatures and 1252 extras") << "ÆæŒœŠšŽžŸ" << "AEaeOEoeSsZzY";
    QTest::newRow("trademark, euro, quotes") << "X™ €„y“" << "XTM_y_";
    QTest::newRow("superscript one") << "m¹" << "m1";
    QTest::newRow("C1 controls: some vanish, some become _") << QString::fromUtf8("a\u0080b\u0081c") << "ab_c";
    QTest::newRow("signs of Latin-1") << "a°b§c" << "a_b_c";
    // The emoji takes two UTF-16 units in a QString; both must go without leaving an underscore.
    QTest::newRow("emoji vanishes") << "Teil😀1" << "Teil1";
    QTest::newRow("empty") << "" << "";
}

void TestFileRoutines::makeAsciiFileName()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(MakeAsciiFileName(text), expected);
}

void TestFileRoutines::fileNameHelpers_data()
{
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("dot added after trim") << "EnsureLeadingDot" << " dxf" << ".dxf";
    QTest::newRow("dot kept") << "EnsureLeadingDot" << ".DWG" << ".DWG";
    QTest::newRow("dot: empty") << "EnsureLeadingDot" << "" << "";
    QTest::newRow("dot: blanks only") << "EnsureLeadingDot" << "   " << "";
    // The dot is not among the nine, so the extension survives.
    QTest::newRow("nine invalid characters") << "StripInvalidFileChars" << "a/b\\c:d*e?f\"g<h>i|j.k"
                                             << "abcdefghij.k";
    QTest::newRow("control characters removed") << "StripInvalidFileChars" << "a\tb\r\nc" << "abc";
    QTest::newRow("delimiter added") << "AddPathDelimiter" << "/data/cad" << "/data/cad/";
    QTest::newRow("slash kept") << "AddPathDelimiter" << "/data/" << "/data/";
    QTest::newRow("backslash kept") << "AddPathDelimiter" << "X:\\cad\\" << "X:\\cad\\";
    // An empty path must stay empty, since an added slash would turn it into the root folder.
    QTest::newRow("delimiter: empty") << "AddPathDelimiter" << "" << "";
}

void TestFileRoutines::fileNameHelpers()
{
    QFETCH(QString, routine);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QString result;
    // The row names its routine as text. QFAIL returns at once for an unknown name; otherwise the
    // still empty result would pass in rows that expect an empty string.
    if (routine == QLatin1String("EnsureLeadingDot"))
        result = EnsureLeadingDot(text);
    else if (routine == QLatin1String("StripInvalidFileChars"))
        result = StripInvalidFileChars(text);
    else if (routine == QLatin1String("AddPathDelimiter"))
        result = AddPathDelimiter(text);
    else
        QFAIL("unknown routine");
    QCOMPARE(result, expected);
}

void TestFileRoutines::fileAccessCode()
{
    QTemporaryDir dir;
    writeFile(dir.path() + QLatin1String("/Zeich/4711.dwg"));
    DriveMapping map(QStringLiteral("P:"), dir.path());

    // Folder and extension are written in another case than on disk, and the file must still be
    // found.
    QCOMPARE(FileAccessCode(QStringLiteral("P:\\zeich\\4711.DWG")), 0);
    QCOMPARE(FileAccessCode(dir.path() + QLatin1String("/Zeich/4711.dwg")), 0);
    // Code 2 means that the file is missing or no name was given, 3 that its folder or drive is
    // missing, and 32 that it is in use, the same numbers as the Win32 error codes.
    QCOMPARE(FileAccessCode(QString()), 2);
    QCOMPARE(FileAccessCode(QStringLiteral("P:\\Zeich\\4712.dwg")), 2);
    QCOMPARE(FileAccessCode(QStringLiteral("P:\\Fehlt\\4711.dwg")), 3);
    QCOMPARE(FileAccessCode(QStringLiteral("Q:\\Zeich\\4711.dwg")), 3); // unmapped drive

    // In use: another process holds the file open with an exclusive lock.
    QProcess holder;
    holder.start(QStringLiteral(ZALKOR_LOCKHOLDER), {QStringLiteral("flock"), dir.path() + QLatin1String("/Zeich/4711.dwg")});
    // The helper prints its line only after it has the lock, so waiting for it keeps the next
    // check from running too early.
    QVERIFY(holder.waitForReadyRead());
    QCOMPARE(holder.readAllStandardOutput().trimmed(), QByteArray("locked"));
    QCOMPARE(FileAccessCode(QStringLiteral("P:\\ZEICH\\4711.dwg")), 32);
    // Closing the helper's standard input ends its read loop. The lock goes when the process
    // exits, hence the wait before the file is expected to be free again.
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished());
    QCOMPARE(FileAccessCode(QStringLiteral("P:\\ZEICH\\4711.dwg")), 0);
}

void TestFileRoutines::fileOpByMask_data()
{
    QTest::addColumn<QString>("mask");   // under the source folder "src" (drive P:)
    QTest::addColumn<QString>("target"); // under the drive P:
    // 0 copies, 1 moves, 2 deletes, and 3 copies under the target's base name with the source's
    // extension.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("sourceAfter");
    QTest::addColumn<QStringList>("targetAfter");

    const QStringList all{".hidden", "4711.idw", "4711_1.idw", "README", "a.txt", "sub"};
    const QStringList before{"README"}; // the target folder holds an old README
    QTest::newRow("copy *.* (README too, not hidden files or folders)")
        << "*.*" << "dst\\" << 0 << true << all << QStringList{"4711.idw", "4711_1.idw", "README", "a.txt"};
    // Only the folder part of the target counts in mode 0; whatever.dwg is ignored and the copy
    // keeps its name on disk, 4711.idw.
    QTest::newRow("copy into the target's folder") << "4711.IDW" << "DST\\whatever.dwg" << 0 << true << all
                                                   << QStringList{"4711.idw", "README"};
    // The dot in the mask is literal here, so 4711_1.idw stays behind.
    QTest::newRow("move base.* takes only the base")
        << "4711.*" << "dst\\" << 1 << true << QStringList{".hidden", "4711_1.idw", "README", "a.txt", "sub"}
        << QStringList{"4711.idw", "README"};
    QTest::newRow("move onto an existing file fails")
        << "README" << "dst\\" << 1 << false << all << before;
    QTest::newRow("delete side files") << "4711_*.*" << "" << 2 << true
                                       << QStringList{".hidden", "4711.idw", "README", "a.txt", "sub"} << before;
    // The base 9999 comes from the target and .idw from the source; the target's .dwg is dropped.
    QTest::newRow("copy to the target name with own extension")
        << "4711.idw" << "dst\\9999.dwg" << 3 << true << all << QStringList{"9999.idw", "README"};
    // A mask that matches just a folder still returns true although nothing is copied, whereas the
    // next row, with no match at all, returns false.
    QTest::newRow("only folders match") << "su*" << "dst\\" << 0 << true << all << before;
    QTest::newRow("nothing matches") << "*.dxf" << "dst\\" << 0 << false << all << before;
    QTest::newRow("unknown mode") << "*.*" << "dst\\" << 7 << false << all << before;
}

void TestFileRoutines::fileOpByMask()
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
    // Each file holds its own name, so a copy's content shows which source it came from. The last
    // entry also creates the folder sub.
    for (const char *name : {"README", "a.txt", "4711.idw", "4711_1.idw", ".hidden", "sub/inner.idw"})
        writeFile(src + QLatin1String(name), QByteArray("new ") + name);
    writeFile(dst + QLatin1String("README"), "old");
    DriveMapping map(QStringLiteral("P:"), dir.path());

    QCOMPARE(FileOpByMask(QStringLiteral("P:\\SRC\\") + mask, QStringLiteral("P:\\") + target, mode), result);
    QCOMPARE(listing(src), sourceAfter);
    QCOMPARE(listing(dst), targetAfter);
    // A copy overwrites with the source's bytes; a refused move leaves the old file.
    const QByteArray readme = readFile(dst + QLatin1String("README"));
    // Only the row that copies *.* may replace the old README. The unknown mode uses the same
    // mask, so the mode has to be tested as well.
    QCOMPARE(readme, mode == 0 && mask == QLatin1String("*.*") ? QByteArray("new README") : QByteArray("old"));
    if (targetAfter.contains(QLatin1String("9999.idw")))
        QCOMPARE(readFile(dst + QLatin1String("9999.idw")), QByteArray("new 4711.idw"));
}

void TestFileRoutines::deleteFolderTree()
{
    zk::test::TestHome home;
    const QString homeDir = QDir::homePath();
    writeFile(homeDir + QLatin1String("/keep.txt"));
    // Each of these calls must be refused before anything is removed; keep.txt, checked
    // afterwards, would show a deletion that began and then failed.
    QVERIFY(!DeleteFolderTree(QString()));
    QVERIFY(!DeleteFolderTree(QStringLiteral("  ")));
    QVERIFY(!DeleteFolderTree(QStringLiteral("/")));
    QVERIFY(!DeleteFolderTree(homeDir));
    QVERIFY(!DeleteFolderTree(homeDir + QLatin1String("/")));
    // This names the home folder only once the dots are resolved, so comparing the plain text of
    // the paths would not catch it.
    QVERIFY(!DeleteFolderTree(homeDir + QLatin1String("/sub/..")));
    QVERIFY(!DeleteFolderTree(home.path())); // holds the home folder
    QVERIFY(QFile::exists(homeDir + QLatin1String("/keep.txt")));

    const QString tree = home.path() + QLatin1String("/Tree");
    writeFile(tree + QLatin1String("/a/b/c.txt"));
    writeFile(tree + QLatin1String("/.hidden"));
    // A link inside the tree and a link given as the folder delete no target files.
    const QString outside = home.path() + QLatin1String("/Outside");
    writeFile(outside + QLatin1String("/precious.txt"));
    // The link points to a folder, so a recursive delete that followed it would remove
    // precious.txt.
    QVERIFY(QFile::link(outside, tree + QLatin1String("/a/link")));
    const QString linkFolder = home.path() + QLatin1String("/LinkToOutside");
    QVERIFY(QFile::link(outside, linkFolder));

    DriveMapping map(QStringLiteral("H:"), home.path());
    QVERIFY(DeleteFolderTree(QStringLiteral("H:\\tree")));
    QVERIFY(!QFileInfo::exists(tree));
    QVERIFY(DeleteFolderTree(linkFolder));
    // isSymLink looks at the link itself. An exists check would follow it and could not tell a
    // removed link from one whose target is gone.
    QVERIFY(!QFileInfo(linkFolder).isSymLink());
    QVERIFY(QFile::exists(outside + QLatin1String("/precious.txt")));
    QVERIFY(!DeleteFolderTree(home.path() + QLatin1String("/Missing")));
}

void TestFileRoutines::fileTimeStamp()
{
    QTemporaryDir dir;
    // The milliseconds are there to be cut off: 9.123 s must come back as 9 s, and 5.678 s below
    // as 5 s, not rounded up to 6.
    const QDateTime written(QDate(2020, 5, 6), QTime(7, 8, 9, 123));
    const QDateTime read(QDate(2021, 1, 2), QTime(3, 4, 5, 678));
    for (const char *name : {"b.txt", "a.txt"}) {
        const QString path = dir.path() + QLatin1Char('/') + QLatin1String(name);
        writeFile(path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // b.txt is created first and dated a day later than a.txt, so the mask check below fails
        // if the match follows creation order or the newest date.
        QVERIFY(f.setFileTime(name[0] == 'a' ? written : written.addDays(1), QFileDevice::FileModificationTime));
        QVERIFY(f.setFileTime(read, QFileDevice::FileAccessTime));
    }
    DriveMapping map(QStringLiteral("P:"), dir.path());
    // The first argument picks the time: 1 creation, 2 last access, 3 last change. Any failure,
    // including an unknown number such as 4, gives an invalid QDateTime.
    QCOMPARE(GetFileTimeStamp(3, QStringLiteral("P:\\A.TXT")), QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9)));
    QCOMPARE(GetFileTimeStamp(2, dir.path() + QLatin1String("/a.txt")), QDateTime(QDate(2021, 1, 2), QTime(3, 4, 5)));
    // A mask takes the first match in name order.
    QCOMPARE(GetFileTimeStamp(3, QStringLiteral("P:\\*.TXT")), QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9)));
    // The test sets no creation time, so it can only check that one is returned and that its
    // milliseconds are cut off.
    const QDateTime created = GetFileTimeStamp(1, QStringLiteral("P:\\a.txt"));
    QVERIFY(created.isValid());
    QCOMPARE(created.time().msec(), 0);
    QVERIFY(!GetFileTimeStamp(3, QStringLiteral("P:\\none.txt")).isValid());
    QVERIFY(!GetFileTimeStamp(3, QStringLiteral("P:\\*.dxf")).isValid());
    QVERIFY(!GetFileTimeStamp(4, QStringLiteral("P:\\a.txt")).isValid());
}

void TestFileRoutines::driveKind()
{
    QTemporaryDir dir;
    QCOMPARE(GetDriveKind(QStringLiteral("\\\\server\\share\\a.dwg")), 4);
    // X: is not mapped, yet the doubled backslash inside the path is enough for the network kind
    // 4; without it, an unmapped drive gives 1.
    QCOMPARE(GetDriveKind(QStringLiteral("X:\\cad\\\\odd")), 4);
    QCOMPARE(GetDriveKind(QString()), 1);
    QCOMPARE(GetDriveKind(QStringLiteral("Q:\\zeich")), 1);
    DriveMapping map(QStringLiteral("Q:"), dir.path());
    // The kind of the temporary folder depends on the machine, so only its range is checked. The
    // value then serves as the expected result for the mapped drive, whose path need not exist.
    const int local = GetDriveKind(dir.path());
    QVERIFY(local >= 2 && local <= 5);
    QCOMPARE(GetDriveKind(QStringLiteral("q:\\zeich\\a.dwg")), local);
}

void TestFileRoutines::folders()
{
    zk::test::TestHome home;
    const QString temp = GetTempDir();
    QVERIFY(temp.endsWith(QLatin1Char('/')));
    QVERIFY(temp.startsWith(home.runtimeDir()));
    // The mask keeps three permission bits, and all of them must be clear: no reading by group or
    // others and no writing by others.
    QCOMPARE(QFileInfo(temp).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());

    QCOMPARE(GetSpecialFolderPath(nullptr, CSIDL_APPDATA), home.dataHome());
    QCOMPARE(GetSpecialFolderPath(nullptr, CSIDL_PROFILE), home.path() + QLatin1String("/home"));
    QCOMPARE(GetSpecialFolderPath(nullptr, CSIDL_COMMON_APPDATA), QString()); // no common Zalkor folder
    // The common folder is reported only once this subfolder exists, and the result is then its
    // parent, not the subfolder itself.
    QVERIFY(QDir().mkpath(home.dataDirs() + QLatin1String("/Zalkor")));
    QCOMPARE(GetSpecialFolderPath(nullptr, CSIDL_COMMON_APPDATA), home.dataDirs());
    QCOMPARE(GetSpecialFolderPath(nullptr, 0x7fff), QString());
}

// The moc output is included below because the Q_OBJECT class is defined in this source file, not
// in a header.
QTEST_MAIN(TestFileRoutines)
#include "tst_fileroutines.moc"
