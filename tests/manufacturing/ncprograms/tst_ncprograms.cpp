// The NC programs of a drawing: the machines of the settings file, where each
// machine's 27 variants lie and what they are called, which exist and which
// are free, what "Programm löschen" and "Alle Programme" take (the drawing in
// the record folder never), and that "Programm kopieren" never overwrites.
#include "manufacturing/ncprograms/NcPrograms.h"
#include "manufacturing/ncprograms/ProgrammCopyDlg.h"

#include "core/settings/SettingsStore.h"
#include "core/widgets/RadioGroup.h"
#include "platform/fs/PathMap.h"

#include "tests/support/scripteddialogs.h"
#include "tests/support/testfiles.h"
#include "tests/support/testhome.h"

#include <QComboBox>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <utime.h>
#include <sys/file.h>
#include <unistd.h>

using zk::nc::Drawing;
using zk::nc::Machine;

namespace {

// Builds machines and drawings in memory, asks zk::nc for folders, names, programs and files to
// delete, and compares the answers with real files in a temporary tree. machine() sets what the
// rules turn on: with autoFolder the programs lie below the record folder in a folder named after
// the machine, otherwise in ncFolder, which an expander may have to resolve first. A drawing adds
// the base name and the record folder. The copy tests go through TfrmPrgCopy: fill() works out
// sources and free targets, then OkBtnClick() copies the chosen pair.
Machine machine(const QString &name, bool autoFolder, const QString &ncFolder = {})
{
    Machine m;
    m.name = name;
    m.settings.autoFolder = autoFolder;
    m.settings.ncFolder = ncFolder;
    m.settings.programExt = QStringLiteral(".NC");
    m.settings.erpExt = QStringLiteral(".ERP");
    m.settings.listExt = QStringLiteral(".LST");
    return m;
}

// "%REC" stands for the record folder, as "%CADPATH" would in the settings.
zk::nc::FolderExpander expanderFor(const QString &recordFolder)
{
    // The folder is captured by value because the expander outlives this call. replace() works in
    // place and returns a reference, so it runs on a copy, and the lambda's deduced return type
    // hands back a string, not a reference to the local.
    return [recordFolder](const QString &text, const QString &) {
        QString out = text;
        return out.replace(QStringLiteral("%REC"), recordFolder);
    };
}

// QDir sorts without regard to case by default; the second sort puts the names in plain code
// order, where "." comes before letters. Expected lists must be written that way: ABC.TOL before
// ABCA.NC.
QStringList namesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files);
    names.sort();
    return names;
}

} // namespace

class TestNcPrograms : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so that no path mapping left by one can redirect
    // the temporary paths of the next.
    void init() { zk::fs::pathMap().clear(); }
    void machinesComeFromTheSettingsFile();
    void programFolderAndName_data();
    void programFolderAndName();
    void programsAreListedMachineByMachineInVariantOrder();
    void recordDataCannotLeaveTheFolder();
    void filesMadeOrRemovedAreSeenAtOnce();
    void deleteTakes_data();
    void deleteTakes();
    void copyDialogOffersTheFreeVariants();
    void copyToAnotherMachineMakesItsFolder();
    void copyNeverOverwrites();
};

void TestNcPrograms::machinesComeFromTheSettingsFile()
{
    zk::test::TestHome home;
    // setPath() affects only QSettings objects created after it, so it has to come before the
    // store is built.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.configHome());
    const QString user = home.dataHome() + QStringLiteral("/Zalkor/");
    // A blank name is skipped; the machine after it keeps its own section,
    // and an extension longer than four characters is cut.
    zk::test::writeFile(user + QStringLiteral("Zalkor.ini"),
                        "[PrgMasch]\r\nMaxMasch=2\r\nMaschine-0=TRUMPF1\r\nMaschine-1=  \r\nMaschine-2= FINN \r\n"
                        "[TRUMPF1]\r\nPrgExt=.LST\r\nAutoPfad=1\r\n"
                        "[FINN]\r\nPrgExt=.NCPRG\r\nAutoPfad=0\r\nNCPfad=/nc/finn\r\nWarnMsg=1\r\nNCESC=1\r\n");
    SettingsLocation where;
    where.userFolder = user;
    where.commonFolder = home.dataDirs() + QStringLiteral("/Zalkor/");
    where.programFolder = home.path() + QStringLiteral("/bin/");
    SettingsStore store(where);
    store.load();
    const QList<Machine> machines = zk::nc::readMachines(store);
    // MaxMasch is the highest index, not a count: with 2 the keys 0, 1 and 2 are read, and the
    // blank one drops out, which leaves two machines. The spaces around " FINN " go as well, and
    // the trimmed name finds the section.
    QCOMPARE(machines.size(), 2);
    QCOMPARE(machines.at(0).name, QStringLiteral("TRUMPF1"));
    QCOMPARE(machines.at(0).settings.programExt, QStringLiteral(".LST"));
    QVERIFY(machines.at(0).settings.autoFolder);
    QCOMPARE(machines.at(1).name, QStringLiteral("FINN"));
    // The dot counts among the four characters, so ".NCPRG" becomes ".NCP".
    QCOMPARE(machines.at(1).settings.programExt, QStringLiteral(".NCP"));
    QVERIFY(!machines.at(1).settings.autoFolder);
    QVERIFY(machines.at(1).settings.warn);
    // "NCEsc": off where the section lacks it, as the section says otherwise;
    // the settings page reads a missing key as on
    QVERIFY(!machines.at(0).settings.ddeEsc);
    QVERIFY(machines.at(1).settings.ddeEsc);
    QVERIFY(store.ncMachine(QStringLiteral("TRUMPF1")).ddeEsc);
}

void TestNcPrograms::programFolderAndName_data()
{
    QTest::addColumn<bool>("autoFolder");
    QTest::addColumn<QString>("ncFolder");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("expected"); // relative to the temporary folder

    QTest::newRow("auto, plain") << true << QString() << QString() << "rec/TRUMPF/ABC1.NC";
    QTest::newRow("auto, letter") << true << QString() << "Q" << "rec/TRUMPF/ABC1Q.NC";
    // "%T" is replaced in the test, since the temporary folder does not exist yet when the rows
    // are built. The folder is given without a final slash; programFolder() has to add it, because
    // the file name is appended directly.
    QTest::newRow("own folder") << false << "%T/nc" << "A" << "nc/ABC1A.NC";
    // The folder template is expanded, never taken literally.
    QTest::newRow("record folder by placeholder") << false << "%REC" << "Z" << "rec/ABC1Z.NC";
}

void TestNcPrograms::programFolderAndName()
{
    QFETCH(bool, autoFolder);
    QFETCH(QString, ncFolder);
    QFETCH(QString, letter);
    QFETCH(QString, expected);
    QTemporaryDir tmp;
    const QString rec = tmp.path() + QStringLiteral("/rec/");
    QDir().mkpath(rec);
    ncFolder.replace(QStringLiteral("%T"), tmp.path());
    const Machine m = machine(QStringLiteral("TRUMPF"), autoFolder, ncFolder);
    // The lower-case base must come out in capitals: with letter "Q" the name is ABC1, then Q,
    // then the machine's .NC.
    const Drawing d{QStringLiteral("abc1"), rec};
    const QString folder = zk::nc::programFolder(m, d, expanderFor(rec));
    QCOMPARE(folder + zk::nc::programFileName(d, letter, m), tmp.path() + QLatin1Char('/') + expected);
}

void TestNcPrograms::programsAreListedMachineByMachineInVariantOrder()
{
    QTemporaryDir tmp;
    const QString rec = tmp.path() + QStringLiteral("/rec/");
    const QString m1 = rec + QStringLiteral("M1/");
    const QString m2 = tmp.path() + QStringLiteral("/m2/");
    // Three of these must not be listed: ABCAB has two characters after the base, ABC.PDF has
    // another extension and XABC begins differently. Case does not matter, so abca.nc counts as
    // variant A and sorts between ABC and ABCC.
    for (const char *name : {"ABCC.NC", "abca.nc", "ABC.NC", "ABCAB.NC", "ABC.PDF", "XABC.NC"})
        zk::test::writeFile(m1 + QLatin1String(name));
    zk::test::writeFile(m2 + QStringLiteral("ABCZ.NC"));
    // A program another process holds exclusively is in use.
    const int fd = ::open(QFile::encodeName(m2 + QStringLiteral("ABCZ.NC")).constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    // flock() locks belong to the open file, not to the process, so this handle conflicts even
    // with a second open from the same test. It has to stay open until findPrograms() has
    // returned, as closing it drops the lock.
    QCOMPARE(::flock(fd, LOCK_EX), 0);
    const QList<Machine> machines{machine(QStringLiteral("M1"), true), machine(QStringLiteral("EMPTY"), true),
                                  machine(QStringLiteral("M2"), false, m2)};
    const QList<zk::nc::Program> found = zk::nc::findPrograms(machines, {QStringLiteral("ABC"), rec}, expanderFor(rec));
    ::close(fd);
    QStringList seen;
    for (const zk::nc::Program &p : found)
        seen << QStringLiteral("%1 %2 %3").arg(p.machine).arg(QFileInfo(p.file).fileName()).arg(p.inUse);
    // Each entry reads machine index, file name, in use. M2 keeps index 2 although EMPTY
    // contributes nothing: the index is the place in the list passed in, not a count of machines
    // with programs.
    QCOMPARE(seen, (QStringList{"0 ABC.NC 0", "0 abca.nc 0", "0 ABCC.NC 0", "2 ABCZ.NC 1"}));
    // The listed file is the file as the folder spells it, ready to open.
    QVERIFY(QFile::exists(found.at(1).file));
}

void TestNcPrograms::recordDataCannotLeaveTheFolder()
{
    QTemporaryDir tmp;
    const QString rec = tmp.path() + QStringLiteral("/rec/");
    zk::test::writeFile(tmp.path() + QStringLiteral("/X.NC"));
    const Machine m = machine(QStringLiteral("M1"), false, rec);
    // "../X" points out of the folder, "*" is a wildcard and an empty base leaves nothing that
    // ties a file to the drawing. The second check matters as much as the first, because that list
    // is what gets deleted.
    for (const QString &base : {QStringLiteral("../X"), QStringLiteral("*"), QString()}) {
        const Drawing d{base, rec};
        QVERIFY2(zk::nc::findPrograms({m}, d, {}).isEmpty(), qPrintable(base));
        QVERIFY(zk::nc::filesOfAllVariants(rec + QStringLiteral("X.NC"), m, d).isEmpty());
    }
}

void TestNcPrograms::filesMadeOrRemovedAreSeenAtOnce()
{
    // The folder's listing is kept between two lists; a change must show.
    QTemporaryDir tmp;
    const QString folder = tmp.path() + QStringLiteral("/nc/");
    zk::test::writeFile(folder + QStringLiteral("ABC.NC"));
    struct utimbuf old;
    // An hour back, so that the next write moves the folder's time clearly even where file times
    // are coarse. It is set after the first file is written, since creating a file renews the
    // folder's time.
    old.actime = old.modtime = time(nullptr) - 3600;
    QCOMPARE(::utime(QFile::encodeName(folder).constData(), &old), 0);
    const Machine m = machine(QStringLiteral("M1"), false, folder);
    const Drawing d{QStringLiteral("ABC"), tmp.path()};
    QCOMPARE(zk::nc::findPrograms({m}, d, {}).size(), 1);
    QCOMPARE(zk::nc::findPrograms({m}, d, {}).size(), 1);
    zk::test::writeFile(folder + QStringLiteral("abcq.nc"));
    QCOMPARE(zk::nc::findPrograms({m}, d, {}).size(), 2);
    // This follows the previous write at once, so the folder's time may hardly differ between the
    // two changes; the removal must show all the same.
    QVERIFY(QFile::remove(folder + QStringLiteral("ABC.NC")));
    const QList<zk::nc::Program> left = zk::nc::findPrograms({m}, d, {});
    QCOMPARE(left.size(), 1);
    QCOMPARE(QFileInfo(left.at(0).file).fileName(), QStringLiteral("abcq.nc"));
}

void TestNcPrograms::deleteTakes_data()
{
    QTest::addColumn<bool>("inRecordFolder");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("left");

    // "ABC" without an extension counts as a side file too. Deleting ABC.NC takes the four files
    // named exactly ABC and leaves variant A. Deleting all from ABCA.NC takes those four and both
    // ABCA files, since the base comes from the drawing and not from the chosen name.
    const QStringList elsewhere{"ABC.NC", "ABC.TOL", "ABC.PDF", "ABC", "ABCA.NC", "ABCA.GEO", "ABCAB.NC", "XABC.NC"};
    QTest::newRow("one program, own folder: every side file")
        << false << false << "ABC.NC" << elsewhere
        << QStringList{"ABCA.GEO", "ABCA.NC", "ABCAB.NC", "XABC.NC"};
    QTest::newRow("all programs from a variant: not another drawing's variants")
        << false << true << "ABCA.NC" << elsewhere << QStringList{"ABCAB.NC", "XABC.NC"};
    // In the record folder the extension decides as well: .NC, .ERP, .LST and .TOL go, drawings
    // and PDFs stay. For ABC.NC that is four of the eight files; with all variants ABCA.NC goes
    // too.
    const QStringList record{"ABC.DWG", "ABC.PDF", "ABC.NC", "ABC.TOL", "ABC.ERP", "ABC.LST", "ABCA.NC", "ABCA.DWG"};
    QTest::newRow("one program, record folder: the drawing stays")
        << true << false << "ABC.NC" << record << QStringList{"ABC.DWG", "ABC.PDF", "ABCA.DWG", "ABCA.NC"};
    QTest::newRow("all programs, record folder: the drawings stay")
        << true << true << "ABC.NC" << record << QStringList{"ABC.DWG", "ABC.PDF", "ABCA.DWG"};
}

void TestNcPrograms::deleteTakes()
{
    QFETCH(bool, inRecordFolder);
    QFETCH(bool, all);
    QFETCH(QString, chosen);
    QFETCH(QStringList, present);
    QFETCH(QStringList, left);
    QTemporaryDir tmp;
    const QString rec = tmp.path() + QStringLiteral("/rec/");
    const QString folder = inRecordFolder ? rec : tmp.path() + QStringLiteral("/nc/");
    QDir().mkpath(rec);
    for (const QString &name : present)
        zk::test::writeFile(folder + name);
    const Machine m = machine(QStringLiteral("M1"), false, inRecordFolder ? QStringLiteral("%REC") : folder);
    const Drawing d{QStringLiteral("ABC"), rec};
    const QString program = zk::nc::programFolder(m, d, expanderFor(rec)) + chosen;
    // Neither function gets an expander, so the real folder reaches them through the program's
    // path; the machine itself still holds the unexpanded "%REC".
    const QStringList files = all ? zk::nc::filesOfAllVariants(program, m, d) : zk::nc::filesOfProgram(program, m, d);
    QVERIFY(zk::nc::deleteFiles(files).isEmpty());
    QCOMPARE(namesIn(folder), left);
}

void TestNcPrograms::copyDialogOffersTheFreeVariants()
{
    QTemporaryDir tmp;
    const QString rec = tmp.path() + QStringLiteral("/rec/");
    zk::test::writeFile(rec + QStringLiteral("M1/ABC.NC"));
    zk::test::writeFile(rec + QStringLiteral("M1/ABCA.NC"));
    const QList<Machine> machines{machine(QStringLiteral("M1"), true), machine(QStringLiteral("M2"), true)};
    TfrmPrgCopy dlg;
    dlg.fill(machines, 0, rec + QStringLiteral("M1/ABCA.NC"), {QStringLiteral("ABC"), rec}, {}, QStringLiteral(".DWG"));
    QCOMPARE(dlg.lbSourceMasch->text(), QStringLiteral("Quellmaschine: M1"));
    QCOMPARE(dlg.Quelldatei->count(), 3);
    QCOMPARE(dlg.Quelldatei->button(0)->text(), QStringLiteral("Original CAD"));
    // Sources are shown in lower case, whatever the file's spelling, and targets in capitals.
    // Tests of these captions depend on that.
    QCOMPARE(dlg.Quelldatei->button(2)->text(), QStringLiteral("abca.nc"));
    QCOMPARE(dlg.Quelldatei->itemIndex(), 2);
    // 27 names less the two taken, ABC and ABCA, leave the letters B to Z: index 0 is B and index
    // 24 is Z.
    QCOMPARE(dlg.ZielDatei->count(), 25);
    QCOMPARE(dlg.ZielDatei->button(0)->text(), QStringLiteral("ABCB.NC"));
    QCOMPARE(dlg.ZielDatei->button(24)->text(), QStringLiteral("ABCZ.NC"));
    QCOMPARE(dlg.ZielDatei->itemIndex(), 0);
    QVERIFY(dlg.OkBtn->isEnabled());
    // No program yet: only "Original CAD", chosen, and all 27 names free.
    TfrmPrgCopy empty;
    empty.fill(machines, 1, rec + QStringLiteral("M2/ABC.NC"), {QStringLiteral("ABC"), rec}, {}, QStringLiteral(".DWG"));
    QCOMPARE(empty.Quelldatei->count(), 1);
    // The program named in fill() does not exist, so there is no entry to preselect and the choice
    // falls back to the drawing.
    QCOMPARE(empty.Quelldatei->itemIndex(), 0);
    QCOMPARE(empty.ZielDatei->count(), 27);
}

void TestNcPrograms::copyToAnotherMachineMakesItsFolder()
{
    zk::test::ScriptedDialogs dialogs;
    QTemporaryDir tmp;
    const QString rec = tmp.path() + QStringLiteral("/rec/");
    // Lower case on purpose: the drawing must be found for base "ABC" and extension ".DWG" on a
    // file system that tells the two spellings apart.
    zk::test::writeFile(rec + QStringLiteral("abc.dwg"), "drawing");
    zk::test::writeFile(rec + QStringLiteral("M1/ABC.NC"), "program");
    zk::test::writeFile(rec + QStringLiteral("M1/ABC.TOL"), "tools");
    const QString m2 = tmp.path() + QStringLiteral("/far/m2/");
    QList<Machine> machines{machine(QStringLiteral("M1"), true), machine(QStringLiteral("M2"), false, m2)};
    machines[1].settings.programExt = QStringLiteral(".MPF");
    const Drawing d{QStringLiteral("ABC"), rec};

    // "Original CAD" to variant D of M2: the folder is made, the drawing copied.
    TfrmPrgCopy cad;
    cad.fill(machines, 0, rec + QStringLiteral("M1/ABC.NC"), d, {}, QStringLiteral(".DWG"));
    cad.Quelldatei->setItemIndex(0);
    cad.DestPMasch->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so the
    // test emits it. This step alone already makes the folder and refills the targets, before OK.
    emit cad.DestPMasch->activated(1);
    QVERIFY(QFileInfo(m2).isDir());
    QCOMPARE(cad.ZielDatei->count(), 27);
    // With all 27 names free, index 0 is the plain name and 1 to 26 are A to Z, so 4 is D. The
    // extension is that of the target machine.
    cad.ZielDatei->setItemIndex(4);
    QCOMPARE(cad.ZielDatei->button(4)->text(), QStringLiteral("ABCD.MPF"));
    cad.OkBtnClick();
    QCOMPARE(cad.result(), int(QDialog::Accepted));
    QCOMPARE(zk::test::readFile(m2 + QStringLiteral("ABCD.MPF")), QByteArray("drawing"));

    // A program with its ".TOL" to the first free name of M1: both copied.
    TfrmPrgCopy prg;
    prg.fill(machines, 0, rec + QStringLiteral("M1/ABC.NC"), d, {}, QStringLiteral(".DWG"));
    prg.OkBtnClick();
    // Nothing was selected by hand: fill() preset ABC.NC as source and ABCA as the first free
    // target. The side file takes the new base name along with the program.
    QCOMPARE(zk::test::readFile(rec + QStringLiteral("M1/ABCA.NC")), QByteArray("program"));
    QCOMPARE(zk::test::readFile(rec + QStringLiteral("M1/ABCA.TOL")), QByteArray("tools"));
    QVERIFY(dialogs.texts().isEmpty());
}

void TestNcPrograms::copyNeverOverwrites()
{
    zk::test::ScriptedDialogs dialogs;
    QTemporaryDir tmp;
    const QString rec = tmp.path() + QStringLiteral("/rec/");
    zk::test::writeFile(rec + QStringLiteral("M1/ABC.NC"), "program");
    zk::test::writeFile(rec + QStringLiteral("M1/ABC.TOL"), "tools");
    const QList<Machine> machines{machine(QStringLiteral("M1"), true)};
    TfrmPrgCopy dlg;
    dlg.fill(machines, 0, rec + QStringLiteral("M1/ABC.NC"), {QStringLiteral("ABC"), rec}, {}, QStringLiteral(".DWG"));
    QCOMPARE(dlg.ZielDatei->button(0)->text(), QStringLiteral("ABCA.NC"));
    // Someone else writes the target after the list was made.
    zk::test::writeFile(rec + QStringLiteral("M1/ABCA.NC"), "theirs");
    dlg.OkBtnClick();
    QCOMPARE(zk::test::readFile(rec + QStringLiteral("M1/ABCA.NC")), QByteArray("theirs"));
    // The refused program copy must stop the side file too, or our tools would end up beside the
    // other user's program.
    QVERIFY(!QFile::exists(rec + QStringLiteral("M1/ABCA.TOL")));
    QCOMPARE(dialogs.texts(), QStringList{"Programm ABC.NC konnte nicht kopiert werden."});

    // Nothing chosen to copy to: the dialog says so and stays open.
    dialogs.clear();
    TfrmPrgCopy none;
    none.fill(machines, 0, rec + QStringLiteral("M1/ABC.NC"), {QStringLiteral("ABC"), rec}, {}, QStringLiteral(".DWG"));
    none.ZielDatei->setItemIndex(-1);
    QVERIFY(!none.OkBtn->isEnabled());
    // Called directly, because a click on the disabled button would do nothing; the handler has to
    // check the choice itself.
    none.OkBtnClick();
    QCOMPARE(dialogs.texts(), QStringList{"Bitte wählen Sie eine Zieldatei aus."});
    // 0 is also a dialog's result before it is closed; what counts is that it did not become
    // Accepted.
    QCOMPARE(none.result(), 0);
}

QTEST_MAIN(TestNcPrograms)
#include "tst_ncprograms.moc"
