// The TruTops export's files without a mask: a GEO file completed from a
// fixture and a line template against its golden file, the size of the 6th
// line, the information block replaced rather than added, the converter's
// parameters, file list and argument list as a stand-in converter records
// them, a converter that outlives its time-out, and the nesting job file
// against golden bytes and a schema.

#include "core/launch/Launch.h"
#include "manufacturing/trutops/Converter.h"
#include "manufacturing/trutops/GeoCompletion.h"
#include "manufacturing/trutops/GeoFile.h"
#include "manufacturing/trutops/NestingJob.h"
#include "tests/support/testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace zk::trutops;
using zk::test::readFile;
using zk::test::writeFile;

namespace {

// Ends in "/", so file names are simply appended.
const QString data = QStringLiteral(ZALKOR_TEST_DATA "/");

// Values for the information block. The degree sign and the umlauts make an error in the encoding
// visible in the comparison with the golden file.
TtinfoValues fixtureValues()
{
    TtinfoValues v;
    v.user = QStringLiteral("HM");
    v.description = QString::fromUtf8("Winkel 90° groß");
    v.ident = QStringLiteral("Z-4711");
    v.machine = QStringLiteral("TruLaser 3030");
    v.material = QStringLiteral("1.0330-15");
    v.sourceFile = QStringLiteral("T:\\Zeichnungen\\Z-4711.DWG");
    v.customer = QString::fromUtf8("Müller & Söhne");
    v.werkstoff = QStringLiteral("DC01");
    return v;
}

// Works on a copy, since replace() changes its string. The date is a constant: with today's date
// the golden file would differ from one day to the next.
QString expandFixture(const QString &text)
{
    return QString(text)
        .replace(QStringLiteral("<Datei>"), QStringLiteral("Z-4711"))
        .replace(QStringLiteral("<Datum>"), QStringLiteral("18.12.2026"));
}

// Whether the process is gone (a zombie waiting for its parent counts as gone).
bool processGone(qint64 pid)
{
    // Linux lists each running process under /proc, so a file that cannot be opened is taken to
    // mean that the process has ended.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The process name stands in brackets and may itself hold blanks or brackets, so the last ")"
    // marks its end. In "123 (slow conv) Z 1" the state letter is two characters behind it.
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.size() > close + 2 && text.at(close + 2) == 'Z';
}

// One job with three different parts and two sheets. The names hold &, <, > and quotation marks,
// which XML has to escape, and the angle codes 3, 1 and 6 lead to different numbers of
// orientations.
NestingJobData fixtureJob()
{
    NestingJobData job;
    job.jobPath = QStringLiteral("T:\\Jobs\\A&B<1>.job");
    job.jobNumber = QStringLiteral("A&B<1>");
    job.jobMaterial = QStringLiteral("1.0330-15");
    job.thickness = QStringLiteral("1,5");
    NestingPartRow a;
    a.datei = QStringLiteral("Z-1");
    a.anzahl = 7;
    a.prio = 5;
    a.winkel = 3;
    a.mirror = true;
    a.fAuftrag = QStringLiteral("FA \"7\" & <8>");
    a.kunde = QString::fromUtf8("Müller & Söhne");
    a.rnr = QStringLiteral("202612181");
    NestingPartRow b;
    b.datei = QStringLiteral("Z-2");
    b.anzahl = 1;
    b.prio = 3;
    b.winkel = 1;
    b.walzR = true;
    NestingPartRow c;
    c.datei = QStringLiteral("Z-3");
    // This part leaves the priority and the flags at their defaults.
    c.anzahl = 2;
    c.winkel = 6;
    job.parts = {a, b, c};
    job.sheets = {{QStringLiteral("2500x1250"), QStringLiteral("MF"), QStringLiteral("2500"), QStringLiteral("1250"), 100},
                  {QStringLiteral("3000x1500"), QStringLiteral("GF"), QStringLiteral("3000"), QStringLiteral("1500"), 4}};
    job.cuttingTechnology = QStringLiteral("Laser");
    job.control = QStringLiteral("TC6000");
    job.machineType = QStringLiteral("12");
    job.controlName = QStringLiteral("TruLaser 3030 (L20)");
    job.machineName = QStringLiteral("L3030");
    job.geoFolder = QStringLiteral("T:\\Geo\\");
    job.gmtFolder = QStringLiteral("T:\\Gmt\\");
    // Given without the closing backslash that the other two folders have, so both spellings are
    // covered.
    job.lccFolder = QStringLiteral("T:\\Lcc");
    // Answers in place of a look at the disk: just Z-2 has a GMT file.
    job.gmtExists = [](const QString &datei) { return datei == QLatin1String("Z-2"); };
    return job;
}

// The text ends with a line break, so the split leaves an empty piece at the end, which is
// dropped. If the break were missing, the real last line would be lost instead, and the check for
// the closing tag in jobVariants() would notice.
QStringList jobLines(const NestingJobData &job)
{
    const QString text = QString::fromUtf8(nestingJobBytes(job));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines.removeLast();
    return lines;
}

} // namespace

class TstTruTopsFiles : public QObject
{
    Q_OBJECT
private slots:
    void completeGolden();
    void completeAgainReplacesBlock();
    void blockMarkers_data();
    void blockMarkers();
    void size_data();
    void size();
    void templateErrors();
    void parameters_data();
    void parameters();
    void fileListBytes();
    void recordedArguments();
    void converterMissing();
    void converterOutlivesTimeout();
    void jobGolden();
    void jobSchema();
    void jobVariants_data();
    void jobVariants();
};

void TstTruTopsFiles::completeGolden()
{
    QTemporaryDir dir;
    const QString geo = dir.filePath(QStringLiteral("Z-4711.geo"));
    // The completion rewrites the file in place, so it works on a copy and the test data stay as
    // they are.
    QVERIFY(QFile::copy(data + QStringLiteral("part.geo"), geo));
    const GeoTemplate lines = readGeoTemplate(data + QStringLiteral("ZKGeo.dat"));
    QVERIFY2(lines.error.isEmpty(), qPrintable(lines.error));
    std::optional<GeoSize> size;
    QString error;
    QVERIFY2(completeGeoFile(geo, fixtureValues(), lines, expandFixture, &size, &error), qPrintable(error));
    QCOMPARE(readFile(geo), readFile(data + QStringLiteral("part-expected.geo")));
    QVERIFY(size);
    // The size is cut to two decimals, as the rows of size_data() show in detail.
    QCOMPARE(size->length, 123.45);
    QCOMPARE(size->width, 45.12);
}

void TstTruTopsFiles::completeAgainReplacesBlock()
{
    QTemporaryDir dir;
    const QString geo = dir.filePath(QStringLiteral("Z-4711.geo"));
    // A UTF-8 file with byte-order mark and LF line ends stays so.
    writeFile(geo, "\xEF\xBB\xBF#~1\n#~30\n#~TTINFO_END\nK\xC3\xB6rper\n");
    // No template and no interest in the size: the block is written all the same, and the null
    // pointer for the size is allowed.
    QVERIFY(completeGeoFile(geo, fixtureValues(), {}, expandFixture, nullptr));
    const QByteArray once = readFile(geo);
    QVERIFY(once.startsWith("\xEF\xBB\xBF#~1\n#~30\nANSI_CODEPAGE@1252\n"));
    // The values are written in the encoding of the file, UTF-8 here, so "ü" takes two bytes
    // although the block names code page 1252.
    QVERIFY(once.contains("TKUND@M\xC3\xBCller & S\xC3\xB6hne\n"));
    QVERIFY(once.endsWith("WERKSTOFF@DC01\n#~TTINFO_END\nK\xC3\xB6rper\n"));
    // Four line ends come from the file itself and 18 from the inserted block, 22 together. A
    // block added twice would give 40.
    QCOMPARE(once.count('\n'), 4 + 18);
    // The second run finds the markers with the finished block between them and puts the same
    // lines in its place, so the file stays equal byte for byte.
    QVERIFY(completeGeoFile(geo, fixtureValues(), {}, expandFixture, nullptr));
    QCOMPARE(readFile(geo), once);
}

// The lines between "#~30" and "#~TTINFO_END" are exchanged for X and Y, and both markers stay.
// Without a usable pair nothing changes and the result is false.
void TstTruTopsFiles::blockMarkers_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("markers adjacent") << QStringList{"a", "#~30", "#~TTINFO_END", "b"} << true
                                      << QStringList{"a", "#~30", "X", "Y", "#~TTINFO_END", "b"};
    QTest::newRow("old block replaced") << QStringList{"#~30", "o1", "o2", "o3", "#~TTINFO_END"} << true
                                        << QStringList{"#~30", "X", "Y", "#~TTINFO_END"};
    // An end marker before the start is passed over, and the first one after the start closes the
    // block. The second one behind it stays as an ordinary line.
    QTest::newRow("first end after start") << QStringList{"#~TTINFO_END", "#~30", "o", "#~TTINFO_END", "#~TTINFO_END"}
                                           << true
                                           << QStringList{"#~TTINFO_END", "#~30", "X", "Y", "#~TTINFO_END", "#~TTINFO_END"};
    // A block without end is left as it is, rather than cut to the file's end.
    QTest::newRow("no end") << QStringList{"#~30", "geometry", "more"} << false
                            << QStringList{"#~30", "geometry", "more"};
    QTest::newRow("no start") << QStringList{"a", "#~TTINFO_END"} << false << QStringList{"a", "#~TTINFO_END"};
    // Markers are compared as whole lines, so one blank at the end is enough to make the start
    // unknown.
    QTest::newRow("marker with blank is no marker") << QStringList{"#~30 ", "#~TTINFO_END"} << false
                                                    << QStringList{"#~30 ", "#~TTINFO_END"};
}

void TstTruTopsFiles::blockMarkers()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, replaced);
    QFETCH(QStringList, expected);
    // The function edits the list it is given, so the same variable holds the input before and the
    // result after. For the false rows the second comparison proves that nothing was touched.
    QCOMPARE(replaceTtinfoBlock(lines, {QStringLiteral("X"), QStringLiteral("Y")}), replaced);
    QCOMPARE(lines, expected);
}

void TstTruTopsFiles::size_data()
{
    QTest::addColumn<QString>("line6");
    QTest::addColumn<bool>("found");
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("width");
    // Rounding would give 123.46 and 45.13. Cutting gives 123.45 and 45.12.
    QTest::newRow("cut, not rounded") << "123.4567 45.125 0.0" << true << 123.45 << 45.12;
    QTest::newRow("whole numbers") << "200 100 0.0" << true << 200.0 << 100.0;
    QTest::newRow("one decimal") << "99.9 0.5 0.0" << true << 99.9 << 0.5;
    // Leading blanks and runs of blanks do not count as empty values.
    QTest::newRow("several blanks") << "  12.345   6.789 0.0" << true << 12.34 << 6.78;
    // The value -99999 marks a missing measure. If either of the two is missing there is no size
    // at all, not half of one.
    QTest::newRow("length missing") << "-99999.00 45.125 0.0" << false << 0.0 << 0.0;
    QTest::newRow("width missing") << "123.4 -99999.000 0.0" << false << 0.0 << 0.0;
    QTest::newRow("comma is no point") << "123,45 45.1 0.0" << false << 0.0 << 0.0;
    QTest::newRow("one value") << "123.45" << false << 0.0 << 0.0;
    QTest::newRow("text") << "abc def 0.0" << false << 0.0 << 0.0;
}

void TstTruTopsFiles::size()
{
    QFETCH(QString, line6);
    QFETCH(bool, found);
    QFETCH(double, length);
    QFETCH(double, width);
    // The measures are in the sixth line, index 5 of the list.
    const std::optional<GeoSize> s = geoSize({"1", "2", "3", "4", "5", line6, "7"});
    QCOMPARE(bool(s), found);
    if (found) {
        QCOMPARE(s->length, length);
        QCOMPARE(s->width, width);
    }
    // A file of five lines has no sixth line to read; the result is empty and there is no access
    // past the end.
    QVERIFY(!geoSize({"1", "2", "3", "4", "5"}));
}

void TstTruTopsFiles::templateErrors()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ZKGeo.dat"));
    writeFile(path, "3=a\r\nx3=b\r\n");
    GeoTemplate t = readGeoTemplate(path);
    // One bad line discards the whole template, the valid "3=a" included, and the message quotes
    // the key it tripped over.
    QVERIFY(t.isEmpty());
    QVERIFY2(t.error.contains(QLatin1String("'x3'")), qPrintable(t.error));
    writeFile(path, "");
    t = readGeoTemplate(path);
    QVERIFY(t.isEmpty() && t.error.isEmpty());
    // A template is optional: a missing file gives no lines and no error.
    t = readGeoTemplate(dir.filePath(QStringLiteral("missing.dat")));
    QVERIFY(t.isEmpty() && t.error.isEmpty());
}

// The rows show how a template is split and filled in. The batch flag is true as soon as "@"
// stands before a code for the file, which then means the list of files.
void TstTruTopsFiles::parameters_data()
{
    QTest::addColumn<QString>("parameterTemplate");
    QTest::addColumn<bool>("batch");
    QTest::addColumn<QStringList>("arguments");
    const QString list = QStringLiteral("T:\\tmp\\FileList.dat");
    // The template is split at its blanks before the codes are filled in. "( CONTOUR )" therefore
    // becomes three arguments, while the folder "T:\Geo Ordner\" stays one despite its blank.
    QTest::newRow("default template")
        << "-idwg -force -t 0.005 -s deu -j c_yes -U auto -d -a 1 -g 0.5 -h 0.1 -c ( CONTOUR ) -M 3 -W 0.35 -ogeo -x %GEODIR @%FILELIST"
        << true
        << QStringList{"-idwg", "-force", "-t", "0.005", "-s", "deu", "-j", "c_yes", "-U", "auto", "-d", "-a", "1",
                       "-g", "0.5", "-h", "0.1", "-c", "(", "CONTOUR", ")", "-M", "3", "-W", "0.35", "-ogeo", "-x",
                       "T:\\Geo Ordner\\", "@" + list};
    // The short spellings %geo and %file work in small letters too. Behind "@" even %file stands
    // for the list.
    QTest::newRow("file list by %FILE") << "-x %geo @%file" << true
                                        << QStringList{"-x", "T:\\Geo Ordner\\", "@" + list};
    // Without "@", %FILE is the single drawing, so the converter has to be started once for each
    // file.
    QTest::newRow("one file a run") << "-ogeo -x %GEODIR %FILE" << false
                                    << QStringList{"-ogeo", "-x", "T:\\Geo Ordner\\", "/z/Teil %GEO 1.dwg"};
    // With both codes the template still counts as batch, and the two are filled in independently.
    QTest::newRow("file list and the file") << "%FILE @%FILELIST" << true
                                            << QStringList{"/z/Teil %GEO 1.dwg", "@" + list};
}

void TstTruTopsFiles::parameters()
{
    QFETCH(QString, parameterTemplate);
    QFETCH(bool, batch);
    QFETCH(QStringList, arguments);
    // The question can be asked of the template alone, before there are any paths; the answer has
    // to agree with the flag in the parameters below.
    QCOMPARE(isBatchTemplate(parameterTemplate), batch);
    // A value holding a code ("%GEO" in the file name) is never expanded again.
    const ConverterParameters p = converterParameters(parameterTemplate, QStringLiteral("T:\\tmp\\FileList.dat"),
                                                      QStringLiteral("T:\\Geo Ordner\\"),
                                                      QStringLiteral("/z/Teil %GEO 1.dwg"), nullptr);
    QCOMPARE(p.batch, batch);
    QCOMPARE(p.arguments, arguments);
}

void TstTruTopsFiles::fileListBytes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("FileList.dat"));
    QVERIFY(writeFileList(path, {QStringLiteral("T:\\Zeichnungen\\Z-1.DWG"),
                                 QString::fromUtf8("T:\\Zeichnungen\\Träger 2.DWG")}));
    // The list is written in Windows-1252, where "ä" is the single byte E4, with CR LF behind each
    // name, the last one included.
    QCOMPARE(readFile(path), QByteArray("T:\\Zeichnungen\\Z-1.DWG\r\nT:\\Zeichnungen\\Tr\xE4ger 2.DWG\r\n"));
}

void TstTruTopsFiles::recordedArguments()
{
    QTemporaryDir dir;
    // Blanks in the folder, in the program name and in an argument: any step that went through a
    // shell or joined the arguments would break one of them.
    const QString folder = dir.filePath(QStringLiteral("Trumpf Konverter"));
    QVERIFY(QDir().mkpath(folder));
    const QString script = zk::test::writeRecorder(folder, QStringLiteral("tc conv"));
    const ConverterParameters p = converterParameters(
        QStringLiteral("-x %GEODIR @%FILELIST"), QStringLiteral("T:\\tmp\\FileList.dat"),
        QStringLiteral("T:\\Geo Ordner\\"), QString(), nullptr);
    const ConverterCommand command = converterCommand(script, p.arguments);
    QVERIFY2(command.error.isEmpty(), qPrintable(command.error));
    QCOMPARE(command.program, QFileInfo(script).absoluteFilePath());
    ConverterRun run;
    QCOMPARE(run.run(command, 5000), ConverterRun::Outcome::Finished);
    // The first entry recorded is the converter's own folder, where it was started. The arguments
    // follow, each in one piece.
    QCOMPARE(zk::test::recorded(script),
             (QStringList{folder, "-x", "T:\\Geo Ordner\\", "@T:\\tmp\\FileList.dat"}));
}

void TstTruTopsFiles::converterMissing()
{
    QTemporaryDir dir;
    // No converter configured is a state of its own: neither a program nor an error. A configured
    // path that does not exist gives an error, as the next call shows.
    QVERIFY(converterCommand(QString(), {}).program.isEmpty());
    QVERIFY(converterCommand(QString(), {}).error.isEmpty());
    ConverterCommand c = converterCommand(dir.filePath(QStringLiteral("tc_conv.exe")), {});
    QCOMPARE(c.error, FileMissingText);
    QVERIFY(c.program.isEmpty());
    // A Windows program goes through Wine, or is refused with a German text.
    const QString exe = dir.filePath(QStringLiteral("Bin/tc_conv.EXE"));
    // Two bytes are enough, since the file is never started here; the test just looks at the
    // command built for it.
    writeFile(exe, "MZ");
    c = converterCommand(exe, {QStringLiteral("-x")});
    // The outcome depends on the machine the test runs on, so both are accepted, each with its
    // full result.
    if (QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty()) {
        QCOMPARE(c.error, WineMissingText);
        QVERIFY(c.program.isEmpty());
    } else {
        QVERIFY(c.error.isEmpty());
        QCOMPARE(QFileInfo(c.program).fileName(), QStringLiteral("wine"));
        // The converter's path moves to the front of the argument list, and its own arguments
        // follow unchanged.
        QCOMPARE(c.arguments, (QStringList{QFileInfo(exe).absoluteFilePath(), "-x"}));
    }
    // A stand-in script under the converter's Windows name runs as it is.
    const QString script = zk::test::writeRecorder(dir.path(), QStringLiteral("tc_conv.exe"));
    // The same extension leads to a direct start this time, so the extension alone does not
    // decide.
    c = converterCommand(script, {QStringLiteral("-x")});
    QVERIFY(c.error.isEmpty());
    QCOMPARE(c.program, QFileInfo(script).absoluteFilePath());
    QCOMPARE(c.arguments, QStringList{"-x"});
}

void TstTruTopsFiles::converterOutlivesTimeout()
{
    QTemporaryDir dir;
    const QString pids = dir.filePath(QStringLiteral("pids"));
    const QString geo = dir.filePath(QStringLiteral("Z-1.geo"));
    // A converter that starts a helper (as Wine does) and runs on long after
    // the time-out.
    const QString script = dir.filePath(QStringLiteral("slow conv"));
    // The shell writes its own process number and that of its helper, then waits. With both
    // numbers the test can later tell whether the helper was ended as well.
    writeFile(script, QStringLiteral("#!/bin/sh\nsleep 60 &\necho $$ $! > '%1'\nwait\n").arg(pids).toUtf8());
    // The file has to be executable for its owner, or the start would fail before there is
    // anything to time.
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    ConverterRun run;
    int overdue = 0;
    QElapsedTimer clock;
    run.overdue = [&] { ++overdue; };
    // Asks for the end after 600 ms, well past the time-out of 150 ms, so the run has to go
    // through the overdue state first.
    run.abortRequested = [&] { return clock.elapsed() > 600; };
    // The abort callback reads this clock, so it has to run before the converter is started.
    clock.start();
    const ConverterCommand command = converterCommand(script, {});
    QCOMPARE(run.run(command, 150), ConverterRun::Outcome::Aborted);
    QVERIFY(clock.elapsed() >= 600); // it was waited for past the time-out
    // Reported once, although the run went on for about 450 ms after the time-out.
    QCOMPARE(overdue, 1);
    const QList<QByteArray> ids = readFile(pids).trimmed().split(' ');
    // Guards the two accesses below: a script stopped before writing its numbers would leave fewer
    // than two.
    QCOMPARE(ids.size(), 2);
    // A process that was ended disappears a little later, so the check is repeated for a while.
    QTRY_VERIFY(processGone(ids.at(0).toLongLong()));
    QTRY_VERIFY(processGone(ids.at(1).toLongLong())); // the helper went with it

    // Without "Abbruch" the run ends with the converter, not with the time-out.
    writeFile(script, QStringLiteral("#!/bin/sh\nsleep 1\necho done > '%1'\n").arg(geo).toUtf8());
    // A new run without an abort callback: nothing but the converter itself can end it.
    ConverterRun patient;
    overdue = 0;
    patient.overdue = [&] { ++overdue; };
    // The script sleeps for a whole second against a time-out of 100 ms, and the outcome is still
    // Finished. The file checked below proves that it reached its last line.
    QCOMPARE(patient.run(converterCommand(script, {}), 100), ConverterRun::Outcome::Finished);
    QCOMPARE(overdue, 1);
    QCOMPARE(readFile(geo), QByteArray("done\n"));
}

void TstTruTopsFiles::jobGolden()
{
    const QByteArray bytes = nestingJobBytes(fixtureJob());
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(!bytes.contains("\n\n"));
    // Equal counts mean that each LF has a CR before it.
    QCOMPARE(bytes.count("\r\n"), bytes.count('\n'));
    const QByteArray golden = readFile(data + QStringLiteral("job-expected.job"));
    if (bytes != golden) {
        QTemporaryDir keep;
        // Keeps the folder after a failure, so the written file can be compared with the golden
        // one; the message names its path.
        keep.setAutoRemove(false);
        writeFile(keep.filePath(QStringLiteral("written.job")), bytes);
        QFAIL(qPrintable(QStringLiteral("differs from the golden file; written: ") + keep.filePath("written.job")));
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("4711.job"));
    // An older job of the same name has to be replaced completely.
    writeFile(path, "old");
    QVERIFY(writeNestingJob(path, fixtureJob()));
    QCOMPARE(readFile(path), golden);
    // The job is the one file left in the folder, so writing leaves no temporary file behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"4711.job"});
}

// Checks the structure against the schema for a full job, one without sheets and machine data, and
// one without parts. The golden file covers just the first of these.
void TstTruTopsFiles::jobSchema()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
        QFAIL("xmllint (libxml2-utils) is missing");
    QTemporaryDir dir;
    NestingJobData noSheets = fixtureJob();
    noSheets.sheets.clear();
    noSheets.machineData = false;
    NestingJobData noParts = fixtureJob();
    noParts.parts.clear();
    for (const NestingJobData &job : {fixtureJob(), noSheets, noParts}) {
        const QString path = dir.filePath(QStringLiteral("job.job"));
        // The same name is used for the three jobs in turn; each is checked before the next one
        // overwrites it.
        writeFile(path, nestingJobBytes(job));
        QProcess lint;
        lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                              data + QStringLiteral("nestingjob.xsd"), path});
        QVERIFY(lint.waitForFinished(20000));
        // xmllint returns 0 for a valid file. Otherwise its error output becomes the message of
        // the test.
        QVERIFY2(lint.exitCode() == 0, lint.readAllStandardError().constData());
    }
}

// The first row has everything switched on, and each later row switches off one thing, so a
// failure points to that switch.
void TstTruTopsFiles::jobVariants_data()
{
    QTest::addColumn<bool>("sheets");
    QTest::addColumn<bool>("machineData");
    QTest::addColumn<bool>("materialShort");
    QTest::newRow("all") << true << true << true;
    QTest::newRow("no sheets") << false << true << true;
    QTest::newRow("no machine data") << true << false << true;
    QTest::newRow("long sheet names") << true << true << false;
}

void TstTruTopsFiles::jobVariants()
{
    QFETCH(bool, sheets);
    QFETCH(bool, machineData);
    QFETCH(bool, materialShort);
    NestingJobData job = fixtureJob();
    if (!sheets)
        job.sheets.clear();
    job.machineData = machineData;
    job.materialShort = materialShort;
    const QStringList lines = jobLines(job);

    // Object numbers run on without gaps from the root's 10000.
    QList<int> oids;
    QStringList types;
    // Takes the number and the type from an opening tag. The version attribute is optional in the
    // pattern, so tags with and without it are found. The anchors at both ends keep other lines
    // out.
    static const QRegularExpression object(QStringLiteral("^ *<class (?:file-format-version=\"1\" )?oid=\"(\\d+)\" type=\"(\\w+)\">$"));
    for (const QString &line : lines) {
        const QRegularExpressionMatch m = object.match(line);
        if (m.hasMatch()) {
            oids << m.captured(1).toInt();
            types << m.captured(2);
        }
    }
    // With no match this loop would pass without a check, but the counts below would then fail.
    for (int i = 0; i < oids.size(); ++i)
        QCOMPARE(oids.at(i), 10000 + i);
    // Winkel 3, 1 and 6: four, one and two orientations.
    QCOMPARE(types.count(QStringLiteral("PartAngleRange")), 7);
    QCOMPARE(types.count(QStringLiteral("RawSheet")), sheets ? 2 : 0);
    // Without sheets the list element is left out altogether, not written empty.
    QCOMPARE(lines.contains(QStringLiteral("   <refcol name=\"RawSheetList\">")), sheets);
    const qsizetype result = types.indexOf(QStringLiteral("NestingResult"));
    // The object after the result shows the order: the sheets come first if there are any,
    // otherwise the parameters follow at once.
    QCOMPARE(types.at(result + 1), sheets ? QStringLiteral("RawSheet") : QStringLiteral("NestingParameter"));
    QCOMPARE(types.contains(QStringLiteral("MachineKey")), machineData);
    // The lines are compared whole, so the leading blanks count: a changed nesting depth fails
    // here too.
    QCOMPARE(lines.contains(QStringLiteral(" <enum name=\"CuttingTechnology\" type=\"CuttingTechnology\" value=\"Laser\"/>")),
             machineData);
    // The designation is the job's material, a dash and either the short material of the sheet,
    // "MF", or its name, "2500x1250". The first sheet serves as the sample.
    if (sheets)
        QVERIFY(lines.contains(materialShort
                                   ? QStringLiteral("     <UnicodeString name=\"StorageItemDesignation\" value=\"1.0330-15-MF\"/>")
                                   : QStringLiteral("     <UnicodeString name=\"StorageItemDesignation\" value=\"1.0330-15-2500x1250\"/>")));
    QCOMPARE(lines.first(), QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
    QCOMPARE(lines.last(), QStringLiteral("</class>"));
    // In this name the umlauts are spelt with an "e", and the blanks and the "&" between the words
    // shrink to one underscore.
    QVERIFY(lines.contains(QStringLiteral("     <UnicodeString name=\"Name\" value=\"Mueller_Soehne\"/>")));
    // In contrast to the name above, the path keeps its characters; &, < and > are just escaped
    // for XML.
    QVERIFY(lines.contains(QStringLiteral(" <UnicodeString name=\"OriginalFileName\" value=\"T:\\Jobs\\A&amp;B&lt;1&gt;.job\"/>")));
}

QTEST_GUILESS_MAIN(TstTruTopsFiles)
#include "tst_trutopsfiles.moc"
