// The batch run over the marked records of the active mask: one program per
// record in selection order, each waited for, field values as whole
// arguments, "Abbruch" honoured between records.

#include "FakeMask.h"

#include "core/mainwindow/BatchRun.h"
#include "core/mainwindow/Morrin.h"
#include "core/widgets/StatusDlg.h"
#include "tests/support/progresswindow.h"

#include "platform/ini/IniFile.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testfiles.h"
#include "tests/support/testhome.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

using zk::test::readLines;
using zk::test::writeFile;
using namespace zk::mainwindow;

namespace {

// A program that writes one line per run: its argument count and each
// argument in brackets. Run with "hold" as its first argument, it waits for
// the file "release" beside the log after saying "running".
QString recorder(const QString &dir)
{
    // The script finds its own folder through $0, so log.txt, running and release land beside it
    // whatever the working directory of the run is.
    const QString path = dir + QStringLiteral("/recorder.sh");
    // "$@" in quotes keeps an argument with blanks whole: the single argument a b is logged as 1[a
    // b]. The line goes into the log before the wait on "hold", so a program that is still held
    // back has already left its entry.
    writeFile(path, "#!/bin/sh\n"
                    "dir=$(dirname \"$0\")\n"
                    "line=\"$#\"\n"
                    "for a in \"$@\"; do line=\"$line[$a]\"; done\n"
                    "printf '%s\\n' \"$line\" >> \"$dir/log.txt\"\n"
                    "if [ \"$1\" = hold ]; then\n"
                    "  touch \"$dir/running\"\n"
                    "  while [ ! -f \"$dir/release\" ]; do sleep 0.01; done\n"
                    "fi\n");
    // The batch run starts the path as a program, which needs the execute bit besides the right to
    // read the script.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Builds a mask on table "Teile" with one row per name and nothing marked; the caller sets the
// selection and takes the pointer over.
FakeMask *partsMask(const QStringList &names)
{
    auto *mask = new FakeMask(QStringLiteral("Teile"));
    // The keys are lower case because FakeMask lowers the name it is asked for before looking it
    // up; a key "Name" would never be found. The zkid is the row index plus one, so row 3 carries
    // 4.
    for (int i = 0; i < names.size(); ++i)
        mask->rows.append({{QStringLiteral("name"), names.at(i)}, {QStringLiteral("zkid"), QString::number(i + 1)}});
    return mask;
}

} // namespace

// The tests that run the recorder each make their own home, so log.txt starts without lines from
// another test or data row and its line count can be compared directly.
class TestBatchRun : public QObject
{
    Q_OBJECT

private slots:
    void argumentsInSelectionOrder();
    void valuesStayOneArgument_data();
    void valuesStayOneArgument();
    void abortDuringSecondRun();
    void commandLookup_data();
    void commandLookup();
    void batchListOfTheActiveMask();
};

// The marks are out of row order on purpose: a run that sorted them or walked through the rows
// would log A-1 first instead of D-4.
void TestBatchRun::argumentsInSelectionOrder()
{
    zk::test::TestHome home;
    zk::test::ScriptedDialogs dialogs;
    const QString program = recorder(home.path());
    std::unique_ptr<FakeMask> mask(partsMask({"A-1", "B-2", "C-3", "D-4", "E-5"}));
    mask->selection = {3, 0, 4, 1, 2};
    // With this on, making the first record current cuts the selection down to that one row.
    // RunBatch therefore has to work through the marks as they were at its start, and put them
    // back at the end; reading them again between records would lose four of the five.
    mask->gridFollows = true;

    // Program path and arguments come as one string. The second argument mixes fixed text with a
    // reference, so for row 3 "--id=<ZKID>" has to become "--id=4".
    const BatchOutcome outcome = RunBatch(nullptr, program + QStringLiteral(" <Name> --id=<ZKID>"), *mask);
    QCOMPARE(outcome.started, 5);
    QVERIFY(!outcome.aborted);
    // The leading 2 is the argument count, the proof that the value was not split: row 3 comes
    // first in the selection and gives 2[D-4][--id=4].
    QCOMPARE(readLines(home.path() + QStringLiteral("/log.txt")),
             (QStringList{"2[D-4][--id=4]", "2[A-1][--id=1]", "2[E-5][--id=5]", "2[B-2][--id=2]", "2[C-3][--id=3]"}));
    QVERIFY(dialogs.calls().isEmpty());
    QCOMPARE(zk::test::progressWindow(), nullptr);
    // The run ends on the last record, the user's marks as they were.
    QCOMPARE(mask->currentRow(), 2);
    QCOMPARE(mask->selection, (QList<int>{3, 0, 4, 1, 2}));
}

// Each row gives the text behind the program path, the name of the single record, and the log line
// expected from the recorder with its argument count in front.
void TestBatchRun::valuesStayOneArgument_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("logged");
    // Blanks, quotes and a semicolon would each break the argument up if the value were put into
    // the command line first and the result parsed afterwards. The split into arguments has to
    // come before the values go in.
    const QString tricky = QStringLiteral("Blech \"2 mm\"; rm -rf x");
    QTest::newRow("bare reference") << "<Name>" << tricky << "1[" + tricky + "]";
    QTest::newRow("quoted reference") << "\"<Name>\"" << tricky << "1[" + tricky + "]";
    // The quotes hold "Teil ", the value and " fertig" together as one argument, and x is the
    // second, hence the count of 2.
    QTest::newRow("inside a quoted argument") << "\"Teil <Name> fertig\" x" << "a;b"
                                              << "2[Teil a;b fertig][x]";
    // References are replaced in one pass: a value that itself reads <ZKID> reaches the program as
    // these characters and not as the record's number 1.
    QTest::newRow("placeholder text in the value is data") << "<Name>" << "%TEMP <ZKID>"
                                                           << "1[%TEMP <ZKID>]";
}

// One marked record means one run, so the log must hold exactly one line; a value cut in two would
// show in its count.
void TestBatchRun::valuesStayOneArgument()
{
    QFETCH(QString, arguments);
    QFETCH(QString, value);
    QFETCH(QString, logged);
    zk::test::TestHome home;
    zk::test::ScriptedDialogs dialogs;
    const QString program = recorder(home.path());
    std::unique_ptr<FakeMask> mask(partsMask({value}));
    mask->selection = {0};
    const BatchOutcome outcome = RunBatch(nullptr, program + QLatin1Char(' ') + arguments, *mask);
    QCOMPARE(outcome.started, 1);
    QCOMPARE(readLines(home.path() + QStringLiteral("/log.txt")), QStringList{logged});
}

// An abort does not cut off the program that is running: it ends normally, counts as started, and
// the records after it are left alone.
void TestBatchRun::abortDuringSecondRun()
{
    zk::test::TestHome home;
    zk::test::ScriptedDialogs dialogs;
    const QString program = recorder(home.path());
    // The name "hold" is handed over as the first argument and makes the recorder wait, so the
    // second run stays open until the timer below creates the release file.
    std::unique_ptr<FakeMask> mask(partsMask({"erster", "hold", "dritter", "vierter", "fuenfter"}));
    mask->selection = {0, 1, 2, 3, 4};

    // While the second program runs, the user presses "Abbruch"; then the
    // program is let go.
    QTimer user;
    // RunBatch does not return before the run is over, so the click has to come from a timer. It
    // fires only because RunBatch keeps handling events while it waits for a program.
    user.setInterval(5);
    QObject::connect(&user, &QTimer::timeout, [&] {
        // The running file tells that the second program has started, the window that there is a
        // button to press. Until both are there, the next tick tries again.
        if (!QFile::exists(home.path() + QStringLiteral("/running")) || !zk::test::progressWindow())
            return;
        // Stopped before the click, so that a further tick cannot press the button a second time.
        user.stop();
        // The click comes before the release file. The other way round, the second program could
        // end and the third start before the abort is known.
        QTest::mouseClick(zk::test::progressWindow()->Abbruch, Qt::LeftButton);
        // The script tests only that the file exists, so opening it for writing is enough.
        QFile release(home.path() + QStringLiteral("/release"));
        QVERIFY(release.open(QIODevice::WriteOnly));
    });
    user.start();
    const BatchOutcome outcome = RunBatch(nullptr, program + QStringLiteral(" <Name>"), *mask);
    QVERIFY(outcome.aborted);
    // The record being worked on when the button was pressed is included: "erster" and "hold" make
    // 2, and the remaining three never start.
    QCOMPARE(outcome.started, 2);
    QCOMPARE(readLines(home.path() + QStringLiteral("/log.txt")), (QStringList{"1[erster]", "1[hold]"}));
}

// The columns are the content of the settings file, that of the table settings, and the command
// expected for the name "Druck".
void TestBatchRun::commandLookup_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QString>("command");
    QTest::newRow("settings file only") << QByteArray("[Batch]\nDruck=a.sh\n") << QByteArray() << "a.sh";
    // Section and key are written in lower case here while the lookup asks for "Druck", so case
    // must not matter. The command comes back with <Name> still in it; values are put in later,
    // per record.
    QTest::newRow("table settings only") << QByteArray() << QByteArray("[batch]\ndruck=b.sh <Name>\n") << "b.sh <Name>";
    QTest::newRow("both: the settings file wins")
        << QByteArray("[Batch]\nDruck=a.sh\n") << QByteArray("[Batch]\nDruck=b.sh\n") << "a.sh";
    // An entry without a value counts as not there, so the lookup goes on to the table settings
    // instead of returning an empty command.
    QTest::newRow("empty in the settings file") << QByteArray("[Batch]\nDruck=\n") << QByteArray("[Batch]\nDruck=b.sh\n")
                                                << "b.sh";
    // The section exists but holds another name, which must not be taken in place of the one asked
    // for.
    QTest::newRow("nowhere") << QByteArray("[Batch]\nExport=a.sh\n") << QByteArray() << QString();
}

void TestBatchRun::commandLookup()
{
    QFETCH(QByteArray, settings);
    QFETCH(QByteArray, table);
    QFETCH(QString, command);
    QTemporaryDir dir;
    // The file is written in each row, if need be without content, so "table settings only" covers
    // an empty settings file, not a missing one.
    writeFile(dir.filePath(QStringLiteral("Zalkor.ini")), settings);
    zk::ini::IniFile tableIni;
    tableIni.loadFromBytes(table);
    QCOMPARE(BatchCommand(QStringLiteral("Druck"), dir.filePath(QStringLiteral("Zalkor.ini")), &tableIni), command);
}

// Follows the commands from the mask's own settings into the window's menu and from there, by a
// click on the entry, to the programs.
void TestBatchRun::batchListOfTheActiveMask()
{
    zk::test::TestHome home;
    zk::test::ScriptedDialogs dialogs;
    const QString program = recorder(home.path());
    TMorrin window;
    window.show();
    QVERIFY(!window.dxBarBatchList->menuAction()->isVisible());

    // Handed to the window further down, hence a plain pointer and not a unique_ptr as in the
    // tests that call RunBatch directly.
    FakeMask *mask = partsMask({"X1", "X2"});
    mask->selection = {1, 0};
    // The settings must be in place before addMaskChild, because the list is expected to be filled
    // as soon as that call returns.
    mask->settings = std::make_unique<zk::ini::IniFile>();
    // "Leer" has a key but no command: it is still listed, which the last step below relies on.
    mask->settings->loadFromBytes("[Batch]\nEtikett=" + program.toUtf8() + " tabelle <Name>\nLeer=\n");
    window.addMaskChild(mask);
    QCOMPARE(window.batchList(), (QStringList{"Etikett", "Leer"}));
    QVERIFY(window.dxBarBatchList->menuAction()->isVisible());

    // The menu entries stand in the order of batchList(), so 0 is "Etikett" and 1 is "Leer". The
    // marks {1, 0} put X2 before X1 in the log.
    window.dxBarBatchList->actions().at(0)->trigger();
    QCOMPARE(readLines(home.path() + QStringLiteral("/log.txt")), (QStringList{"2[tabelle][X2]", "2[tabelle][X1]"}));
    // A name without a command runs nothing.
    window.dxBarBatchList->actions().at(1)->trigger();
    // Still the two lines of the first click, and the next check makes sure that no message came
    // up either.
    QCOMPARE(readLines(home.path() + QStringLiteral("/log.txt")).size(), 2);
    QVERIFY(dialogs.calls().isEmpty());
}

QTEST_MAIN(TestBatchRun)
#include "tst_batchrun.moc"
