// The main window: creation in a fresh home, the settings file of the command
// line, the bar layout, the enabling rule, shortcuts, tabs, URLs and DDE.

#include "FakeMask.h"

#include "core/context/Busy.h"
#include "core/settingsui/ConfigDlg.h"
#include "core/data/DM1.h"
#include "core/launch/Launch.h"
#include "core/context/AppContext.h"
#include "core/widgets/IntroDlg.h"
#include "core/widgets/ColorBox.h"
#include "core/mainwindow/Morrin.h"
#include "core/rights/Rights.h"
#include "core/widgets/SplashDlg.h"

#include "platform/dde/Client.h"
#include "platform/dde/Server.h"
#include "platform/shell/Desktop.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testfiles.h"
#include "tests/support/testhome.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QLabel>
#include <QIcon>
#include <QTest>
#include <QTimer>
#include <QToolBar>

using zk::test::readLines;
using zk::test::writeFile;

namespace {

// The slash at the end belongs to the result: callers append file names directly, and the window's
// own userFolder is compared with it character by character.
QString userFolder(const zk::test::TestHome &home)
{
    return home.dataHome() + QStringLiteral("/Zalkor/");
}

// An executable shell script in `dir`.
QString script(const QString &dir, const QString &name, const QByteArray &body)
{
    // The body goes in without its first line; the #!/bin/sh is put in front here, and the execute
    // bit is set so that the file can be started by its path.
    const QString path = dir + QLatin1Char('/') + name;
    writeFile(path, "#!/bin/sh\n" + body);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Flushes windows closed with WA_DeleteOnClose.
void flushDeletes()
{
    // Qt carries out a deferred delete when control returns to the event loop, which a test
    // function does not do by itself. Without this call a closed window would still exist at the
    // next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Stands in for the code that brings back the last session and counts how often it is asked, so a
// test can tell whether the start got that far.
class RecordingLastRun : public LastRunHandler
{
public:
    int restore(const std::function<void(const QString &)> &) override
    {
        // The progress callback is not used; the count is what passwordDecidesTheStart reads.
        ++restored;
        return -1;
    }
    void save() override { ++saved; }
    int restored = 0;
    int saved = 0;
};

// Keeps one entry per call with the lines of that call, so the size of calls is the number of
// deliveries and not of commands.
class RecordingDde : public DdeCommandHandler
{
public:
    void execute(const QStringList &lines) override { calls << lines; }
    QList<QStringList> calls;
};

} // namespace

// Qt Test runs the slots in the order they are declared here, whatever the order of their bodies
// below, and calls one with a _data partner once per row. The environment and the opener program
// are shared by the whole process, so a test that changes them can reach into the next.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:

    void userFolderCreation_data();
    void userFolderCreation();
    void settingsFileArgument_data();
    void settingsFileArgument();
    void barLayoutFollowsBuild_data();
    void barLayoutFollowsBuild();
    void missingDatabaseFolder_data();
    void missingDatabaseFolder();
    void childProcessSeesEnvironment();
    void passwordDecidesTheStart_data();
    void passwordDecidesTheStart();
    void updateMenuItems_data();
    void updateMenuItems();
    void pendingCommandsWaitForTheirCode();
    void shortcuts_data();
    void shortcuts();
    void autoClosingNoticeKeepsTheProgramRunning();
    void noShortcutBoundTwice();
    void menusAndBarsShareActions();
    void tabsAndWindowSearch();
    void iconsAndStatusPanels_data();
    void colourBoxKeepsItsNames();
    void iconsAndStatusPanels();
    void renameTab_data();
    void renameTab();
    void lastMaskClosedStartsMenuTimer();
    void urlToOpen_data();
    void urlToOpen();
    void openUrlHandsTheAddressToTheDesktop();
    void ddeOpenKeptWhileBusy();
};

// The two columns are opposites: subfolders are created together with the user folder, and a
// folder that is already there is left as it is.
void TestMainWindow::userFolderCreation_data()
{
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<bool>("expectSubfolders");
    QTest::newRow("first start") << false << true;
    QTest::newRow("existing folder gets nothing") << true << false;
}

void TestMainWindow::userFolderCreation()
{
    QFETCH(bool, folderExists);
    QFETCH(bool, expectSubfolders);
    zk::test::TestHome home;
    zk::test::ScriptedDialogs dialogs;
    const QString user = userFolder(home);
    // Only this branch creates the folder. In the other row the window has to do so itself, along
    // with DB and Grid.
    if (folderExists) {
        QDir().mkpath(user);
        // The database folder lies elsewhere, so nothing is missing.
        QDir().mkpath(home.path() + QStringLiteral("/db"));
        // Without this setting the missing DB subfolder would be reported as a missing database
        // folder, and the row would fail for another reason than the one tested.
        writeFile(user + QStringLiteral("Zalkor.ini"),
                  "[Configuration]\nDatenbankPfad=" + home.path().toUtf8() + "/db\n");
    }
    {
        // The inner block destroys the window before the dialogs are checked, so a message that
        // comes up on closing counts as well.
        TMorrin window;
        QCOMPARE(window.context().userFolder, user);
        QCOMPARE(QFileInfo(user + QStringLiteral("DB")).isDir(), expectSubfolders);
        QCOMPARE(QFileInfo(user + QStringLiteral("Grid")).isDir(), expectSubfolders);
        // The constructor publishes the folder in the environment of the process, with its closing
        // slash, for programs started later.
        QCOMPARE(qEnvironmentVariable("Zalkor"), user);
        QVERIFY(!window.startFailed());
    }
    QVERIFY2(dialogs.calls().isEmpty(), qPrintable(dialogs.texts().join(QLatin1Char('\n'))));
}

// Whatever is given, folder and extension are dropped and .ini is put on: C:\Daten\werk2.txt gives
// werk2.ini. The exception is the word OPEN in capitals, which is a command and leaves the
// default.
void TestMainWindow::settingsFileArgument_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("settingsFile");
    QTest::newRow("no argument") << QStringList() << "Zalkor.ini";
    QTest::newRow("OPEN keeps the default") << QStringList{"OPEN", "/tmp/x.zkx"} << "Zalkor.ini";
    // The command word is compared with case: in lower case it is taken for a name and becomes
    // open.ini.
    QTest::newRow("open is a file name") << QStringList{"open"} << "open.ini";
    QTest::newRow("ini in another folder") << QStringList{"/srv/werke/werk2.ini"} << "werk2.ini";
    QTest::newRow("Windows path, other extension") << QStringList{"C:\\Daten\\werk2.txt"} << "werk2.ini";
    QTest::newRow("name without extension") << QStringList{"werk3"} << "werk3.ini";
}

void TestMainWindow::settingsFileArgument()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, settingsFile);
    zk::test::TestHome home;
    zk::test::ScriptedDialogs dialogs;
    const QString user = userFolder(home);
    // Each candidate file names its own database folder; only the chosen one exists.
    for (const QString &name : {QStringLiteral("Zalkor.ini"), QStringLiteral("open.ini"), QStringLiteral("werk2.ini"),
                                QStringLiteral("werk3.ini")}) {
        // The folder carries the name of its file, for instance db-werk2.ini, so the database
        // folder the window ends up with tells which file it read.
        const QString db = home.path() + QStringLiteral("/db-") + name;
        writeFile(user + name, "[Configuration]\nDatenbankPfad=" + db.toUtf8() + "\n");
        // Had the window read one of the other files, its database folder would be missing and
        // startFailed() would be true.
        if (name == settingsFile)
            QDir().mkpath(db);
    }
    TMorrin window(arguments);
    QCOMPARE(window.context().settingsIniFile, settingsFile);
    // The setting is written without a closing slash; databaseFolder() adds it.
    QCOMPARE(window.databaseFolder(), home.path() + QStringLiteral("/db-") + settingsFile + QLatin1Char('/'));
    QVERIFY2(!window.startFailed(), qPrintable(dialogs.texts().join(QLatin1Char('\n'))));
}

// One flag drives both the build number written to the settings and the expected result: the saved
// layout is kept for the same build and dropped for another.
void TestMainWindow::barLayoutFollowsBuild_data()
{
    QTest::addColumn<bool>("sameBuild");
    QTest::newRow("same build restores the layout") << true;
    QTest::newRow("changed build deletes Menu.ini") << false;
}

void TestMainWindow::barLayoutFollowsBuild()
{
    QFETCH(bool, sameBuild);
    zk::test::TestHome home;
    zk::test::ScriptedDialogs dialogs;
    const QString user = userFolder(home);
    {
        // Made on the heap because closing deletes the window; one on the stack would be destroyed
        // twice.
        auto *first = new TMorrin;
        first->show();
        // The bar is shown by default, so finding it hidden in the second window proves that the
        // saved layout was applied.
        first->bar(QStringLiteral("Report"))->hide();
        first->close(); // saves the layout
        // The first window has to be gone, with Menu.ini written, before the second one reads the
        // folder.
        flushDeletes();
    }
    QVERIFY(QFile::exists(user + QStringLiteral("Menu.ini")));
    const QByteArray built = sameBuild ? ProductVersionFromBuild().buildNumber.toUtf8() : QByteArray("0");
    // Written between the two windows: the first has already saved its layout, and the second
    // compares the number when it is constructed.
    writeFile(user + QStringLiteral("Zalkor.ini"), "[Configuration]\nBuilt=" + built + "\n");

    TMorrin second;
    QCOMPARE(QFile::exists(user + QStringLiteral("Menu.ini")), sameBuild);
    // isHidden() and not isVisible(), because this window is never shown: isVisible() would be
    // false for each bar and tell nothing.
    QCOMPARE(second.bar(QStringLiteral("Report"))->isHidden(), sameBuild);
    // The settings store's module switches leave the other bars as they were.
    ConfigContext context;
    // The settings store gets at the window through host, so constructing it is enough to have its
    // switches act on the bars.
    context.host = &second;
    new TfrmConfig(context, &second);
    QCOMPARE(second.bar(QStringLiteral("Report"))->isHidden(), sameBuild);
    // A second bar that was never hidden: the store must neither bring bars back nor take others
    // away.
    QVERIFY(!second.bar(QStringLiteral("Database I Menu"))->isHidden());
}

// The message shows the path in normal form, not as it was typed: backslashes become slashes, and
// a missing slash at the end is added.
void TestMainWindow::missingDatabaseFolder_data()
{
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<QString>("shown");
    QTest::newRow("local folder") << QByteArray("/nirgends/zalkor-db") << "/nirgends/zalkor-db/";
    QTest::newRow("unmapped drive") << QByteArray("Q:\\Zalkor\\DB\\") << "Q:/Zalkor/DB/";
}

void TestMainWindow::missingDatabaseFolder()
{
    QFETCH(QByteArray, setting);
    QFETCH(QString, shown);
    zk::test::TestHome home;
    zk::test::ScriptedDialogs dialogs;
    writeFile(userFolder(home) + QStringLiteral("Zalkor.ini"), "[Configuration]\nDatenbankPfad=" + setting + "\n");
    TMorrin window;
    // The constructor alone finds this out; neither show() nor FormShow() is needed for it.
    QVERIFY(window.startFailed());
    // One cause, one message: later steps of the start must not add errors of their own about the
    // same folder.
    QCOMPARE(dialogs.calls().size(), 1);
    QCOMPARE(dialogs.calls().first().icon, zk::ui::Icon::Error);
    QCOMPARE(dialogs.calls().first().text, QStringLiteral("Datenbankpfad ") + shown + QStringLiteral(" nicht gefunden."));
}

// The environment is read by a real child process, since a value kept inside the program would not
// prove that started programs get it.
void TestMainWindow::childProcessSeesEnvironment()
{
    zk::test::TestHome home;
    zk::test::ScriptedDialogs dialogs;
    const QString user = userFolder(home);
    writeFile(user + QStringLiteral("Zalkor.ini"), "[Configuration]\nDatenbankUser=Meier\n");
    auto window = std::make_unique<TMorrin>();
    ConfigContext context;
    context.host = window.get();
    // The store that holds the database user is built before FormShow(), the same order as in
    // passwordDecidesTheStart.
    auto *config = new TfrmConfig(context, window.get());
    window->FormShow();

    const QString out = home.path() + QStringLiteral("/env.txt");
    // The script writes both variables, one per line, into the file named by its first argument;
    // an unset variable would leave an empty line.
    const QString probe = script(home.path(), QStringLiteral("probe.sh"),
                                 "printf '%s\\n%s\\n' \"$Zalkor\" \"$ZalkorUser\" > \"$1\"\n");
    // The call returns after the script has ended, so env.txt is complete when it is read below.
    QVERIFY(ExecPrgandWait(probe + QLatin1Char(' ') + out));
    // The store keeps the database user as it holds it (upper case).
    QCOMPARE(readLines(out), (QStringList{user, config->edDBUser->text()}));
    // Ties the value to the settings file. The comparison above would also hold if store and child
    // were both empty.
    QCOMPARE(config->edDBUser->text().toLower(), QStringLiteral("meier"));
    QVERIFY2(dialogs.failures().isEmpty(), qPrintable(dialogs.failures().join(QLatin1Char('\n'))));
}

// The row decides how the password question is answered; cancelling has the same outcome as a
// wrong password.
void TestMainWindow::passwordDecidesTheStart_data()
{
    QTest::addColumn<int>("answer"); // 0 typed right, 1 typed wrong, 2 cancelled
    QTest::addColumn<bool>("started");
    QTest::newRow("right password") << 0 << true;
    QTest::newRow("wrong password") << 1 << false;
    QTest::newRow("cancelled") << 2 << false;
}

void TestMainWindow::passwordDecidesTheStart()
{
    QFETCH(int, answer);
    QFETCH(bool, started);
    zk::test::TestHome home;
    zk::test::ScriptedDialogs dialogs;
    const QString db = home.path() + QStringLiteral("/db");
    // The user DEMO has a password and Setup=0, and another name is entered as ADMIN, so no
    // administrator's rights cover up the refusal checked at the end.
    writeFile(db + QStringLiteral("/ZalkorSec.dat"), "[CONFIG]\nADMIN=CHEF\n[DEMO]\nPW=geheim\nSetup=0\n");
    writeFile(userFolder(home) + QStringLiteral("Zalkor.ini"),
              "[Configuration]\nDatenbankUser=DEMO\nDatenbankPfad=" + db.toUtf8() + "\n");
    auto window = std::make_unique<TMorrin>();
    RecordingLastRun lastRun;
    // Set before FormShow(), which is where the last session is restored.
    window->setLastRunHandler(&lastRun);
    ConfigContext context;
    context.host = window.get();
    new TfrmConfig(context, window.get());
    // Guarded pointers, because the start deletes both windows: they turn null then, where plain
    // pointers would dangle.
    const QPointer<TfrmSplash> splash = new TfrmSplash;
    const QPointer<TfrmIntro> intro = new TfrmIntro;
    window->context().splash = splash;
    window->context().intro = intro;
    // The answer is queued beforehand, as the question comes up inside FormShow(). The wrong one
    // differs from the right one only in its first capital, so the password is compared with case.
    if (answer == 0)
        dialogs.answerInput(QStringLiteral("geheim"));
    else if (answer == 1)
        dialogs.answerInput(QStringLiteral("Geheim"));
    else
        dialogs.cancelInput();
    window->FormShow();

    QCOMPARE(window->startFailed(), !started);
    // A failed start does not end the program at once: the timer is started, and its 10000 ms
    // leave ten seconds to read the message. After a good start it must stay still.
    QCOMPARE(window->ExitTimer->isActive(), !started);
    QCOMPARE(window->ExitTimer->interval(), 10000);
    // The last session is restored after the password has been accepted, and then once.
    QCOMPARE(lastRun.restored, started ? 1 : 0);
    // The busy flag must be released on the failing paths too; left set, it would keep DDE
    // commands waiting.
    QVERIFY(!window->context().busy.isBusy());
    // The start-up windows go either way.
    QVERIFY(intro.isNull());
    QVERIFY(splash.isNull());
    QCOMPARE(dialogs.texts().contains(QStringLiteral("Falsches Passwort, Programm wird in paar Sekunden beendet!")), !started);
    // "Setup=0": the settings stay closed to this user.
    QVERIFY(!window->Rights.StartSetup);
    // Drops the messages of the start, so the comparison below sees just what the click brings up.
    dialogs.clear();
    window->Einstellungen2Click();
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Sie haben für die Option keine Berechtigung. Kontaktieren Sie Ihren Systemadministrator!")});
    QCOMPARE(dialogs.calls().first().icon, zk::ui::Icon::Warning);
}

// Each row describes a situation and names commands that must be on or off in it. A command in
// neither list is not checked, so a new rule needs its command entered here.
void TestMainWindow::updateMenuItems_data()
{
    QTest::addColumn<bool>("withMask");
    QTest::addColumn<QString>("cadPath");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("lockField");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QStringList>("disabled");

    // The states travel through the data table as int, a type Qt Test knows without registration,
    // and are cast back in the test.
    const int browse = int(MaskChild::DataState::Browse);
    const int edit = int(MaskChild::DataState::Edit);
    const int insert = int(MaskChild::DataState::Insert);
    // Commands that need neither a mask nor a connection; the two rows without a mask expect them
    // on.
    const QStringList always = {"DateiMenu", "HilfeMenu", "OptionenMenu", "DBVerwaltungMenu", "Einstellungen2",
                                "HelpAbout", "ZalkorHomepage1", "dxBarSupport", "HelpItem", "FileExitItem"};
    // Offline is the case in which connecting is offered; with a connection the same command is
    // off, as the next row shows.
    QTest::newRow("no mask, offline")
        << false << QString() << browse << false << false << (always + QStringList{"dxBarDBConnect"})
        << QStringList{"DataSetInsert", "DataSetDelete", "DataSetPost", "Datensatzsuchen1", "FensterMenu",
                       "SuchenMenu", "ZeichnungMenu", "Makrosndern1", "WindowCascade", "Reiterumbenennen1"};
    QTest::newRow("no mask, connected") << false << QString() << browse << false << true << always
                                        << QStringList{"dxBarDBConnect", "DataSetFirst"};
    // Three conditions switch commands off here: the empty record folder the drawing and program
    // menus, browsing Post and Cancel, and the missing field ZKLock the lock.
    QTest::newRow("browsing a mask without record folder")
        << true << QString() << browse << false << true
        << QStringList{"DataSetInsert", "DataSetDelete", "DataSetFirst", "FensterMenu",
                       "DataSetRefresh1", "Allemarkieren1", "Makrosndern1", "SuchenMenu"}
        << QStringList{"ZeichnungMenu", "ProgrammMenu", "DataSetPost", "DataSetCancel", "dxLockBtn", "dxBarDBConnect",
                       // no code behind them yet: off, whatever the mask
                       "Datensatzsuchen1", "DatensatzSuchenFeld1", "Zeichnungladen1", "NCProgrammladen1",
                       "OpenNewWindow", "dxBarVorschau"};
    // The reverse of the row above: record folder, edit state and the field ZKLock are there, so
    // the three groups are on. Suchalle and dxBarCalc stay off even so.
    QTest::newRow("editing a mask with record folder and lock field")
        << true << QStringLiteral("/daten/teile/") << edit << true << false
        << QStringList{"ZeichnungMenu", "ProgrammMenu", "DataSetPost", "DataSetCancel", "dxLockBtn", "dxBarDBConnect"}
        << QStringList{"Suchalle", "dxBarCalc"};
    // Inserting counts as changing data, so Post and Cancel are on. The lock is off here although
    // the mask has a record folder, as its field is missing.
    QTest::newRow("inserting") << true << QStringLiteral("/daten/teile/") << insert << false << true
                               << QStringList{"DataSetPost", "DataSetCancel"} << QStringList{"dxLockBtn"};
}

void TestMainWindow::updateMenuItems()
{
    QFETCH(bool, withMask);
    QFETCH(QString, cadPath);
    QFETCH(int, state);
    QFETCH(bool, lockField);
    QFETCH(bool, connected);
    QFETCH(QStringList, enabled);
    QFETCH(QStringList, disabled);

    zk::test::TestHome home;
    zk::test::ScriptedDialogs dialogs;
    TMorrin window;
    window.show();
    if (connected) {
        // Local mode on the user folder's database folder.
        ConfigContext context;
        // Building the settings store is what brings the connection about; the check below stops
        // the row early if it did not come up, before the menu rules are blamed.
        context.host = &window;
        new TfrmConfig(context, &window);
        QVERIFY2(window.dataModule()->isConnected(), qPrintable(dialogs.texts().join(QLatin1Char('\n'))));
    }
    // The lock's code is handed in, so it follows the rule.
    QVERIFY(window.setCommandHandler(QStringLiteral("dxLockBtn"), [](QAction *) {}));
    if (withMask) {
        auto *mask = new FakeMask(QStringLiteral("Teile"));
        mask->cadPath = cadPath;
        // Folder, state and fields are set before the mask is added, so the window never sees it
        // half prepared.
        mask->state = MaskChild::DataState(state);
        if (lockField)
            mask->fields << QStringLiteral("ZKLock");
        window.addMaskChild(mask);
    }
    // Called directly so that the result is there at once, without waiting for MenuTimer1 and the
    // event loop.
    window.UpdateMenuItems();
    for (const QString &name : enabled) {
        // Tells an unknown name from a wrong state, and keeps the next line from using a null
        // pointer.
        QVERIFY2(window.action(name), qPrintable(name));
        QVERIFY2(window.action(name)->isEnabled(), qPrintable(name + QStringLiteral(" should be enabled")));
    }
    for (const QString &name : disabled) {
        QVERIFY2(window.action(name), qPrintable(name));
        QVERIFY2(!window.action(name)->isEnabled(), qPrintable(name + QStringLiteral(" should be disabled")));
    }
    QVERIFY(window.windowTitle().startsWith(QStringLiteral("Zalkor Pro") + ProductVersionFromBuild().text));
}

// A command without code stays disabled whatever the rule allows. It joins the rule once a handler
// is set, and this must not be possible for names that do not exist or commands that have their
// own code.
void TestMainWindow::pendingCommandsWaitForTheirCode()
{
    zk::test::TestHome home;
    zk::test::ScriptedDialogs dialogs;
    TMorrin window;
    window.show();
    auto *mask = new FakeMask(QStringLiteral("Teile"));
    // With a mask and a record folder the rule has less reason to switch something off, so a
    // command found disabled below is held back by its missing code.
    mask->cadPath = QStringLiteral("/daten/");
    window.addMaskChild(mask);
    window.UpdateMenuItems();
    // Taken once, before a handler is set: later checks use this list as it was at the start.
    const QStringList pending = window.pendingCommands();
    QVERIFY(pending.contains(QStringLiteral("Suchalle")));
    QVERIFY(!pending.contains(QStringLiteral("dxBarDBConnect")));
    for (const QString &name : pending)
        QVERIFY2(!window.action(name)->isEnabled(), qPrintable(name));

    // Handed in, a command follows the rule and runs its code.
    int runs = 0;
    // Setting the handler enables the action right away; no UpdateMenuItems() is needed in
    // between.
    QVERIFY(window.setCommandHandler(QStringLiteral("Suchalle"), [&runs](QAction *) { ++runs; }));
    QVERIFY(window.action(QStringLiteral("Suchalle"))->isEnabled());
    window.action(QStringLiteral("Suchalle"))->trigger();
    QCOMPARE(runs, 1);

    // A misspelt name, or a command with its own code, takes no handler and
    // says so; the command it meant stays as it was.
    for (const char *name : {"SuchAlle ", "Suchale", "FileExitItem"}) {
        // The dots around the name stand for the quote marks of the message, and the name is
        // escaped so that it is matched literally. "SuchAlle " is wrong by its capital and by the
        // blank at its end.
        const QString pattern = QStringLiteral("no command .%1.").arg(QRegularExpression::escape(QLatin1String(name)));
        // Has to be announced before the call that logs it. Qt Test fails the test if the message
        // does not come, so this also checks that the refusal is reported.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(pattern));
        QVERIFY2(!window.setCommandHandler(QLatin1String(name), [&runs](QAction *) { runs += 10; }), name);
    }
    // A refused handler would add 10, so the 1 shows that none of the three was run while being
    // turned down.
    QCOMPARE(runs, 1);
    QVERIFY(pending.contains(QStringLiteral("Datensatzsuchen1")));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("no command")));
    QVERIFY(!window.setCommandServedByItsWidget(QStringLiteral("dxBarSQL")));

    // The Inventor viewer rule keeps its commands off whatever the rule says.
    QVERIFY(window.setCommandHandler(QStringLiteral("InventorReplaceIPT"), [](QAction *) {}));
    // This switch and the rule are kept apart: the command is on only if both allow it. If the
    // switch merely changed the action, the UpdateMenuItems() below would turn it on again.
    window.setCommandEnabled(QStringLiteral("InventorReplaceIPT"), false);
    window.UpdateMenuItems();
    QVERIFY(!window.action(QStringLiteral("InventorReplaceIPT"))->isEnabled());
    // Lifting the switch takes effect at once, with the result of the rule that was already there.
    window.setCommandEnabled(QStringLiteral("InventorReplaceIPT"), true);
    QVERIFY(window.action(QStringLiteral("InventorReplaceIPT"))->isEnabled());
}

// The 24 rows here match the number counted in noShortcutBoundTwice; a shortcut added to the
// window needs a row here and a higher number there.
void TestMainWindow::shortcuts_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("command");
    const QList<QPair<const char *, const char *>> table = {
        {"F1", "HelpItem"},          {"F3", "Datensatzsuchen1"},       {"Shift+F3", "Suchalle"},
        {"Ctrl+F3", "DatensatzSuchenFeld1"}, {"F4", "Zeichnungladen1"}, {"Ctrl+F4", "CADInsert"},
        {"F5", "DataSetRefresh1"},   {"Ctrl+F5", "dxBarReload"},       {"F6", "NCProgrammladen1"},
        {"F8", "LinkWindow"},        {"F9", "DataSetPost"},            {"F10", "Einstellungen2"},
        {"F11", "DatensatzinExcel"}, {"F12", "DataSetCancel"},         {"Ctrl+F12", "CadInfo1"},
        {"Ctrl+A", "Allemarkieren1"}, {"Ctrl+D", "Zeichnungdrucken1"}, {"Ctrl+E", "EditAllValues1"},
        {"Ctrl+N", "dxBarWicamNesting"}, {"Ctrl+P", "dxBarWicamParts"}, {"Ctrl+S", "Seriendruck1"},
        {"Ctrl+X", "dxBarSendMSG"},  {"Ctrl+Alt+N", "DataSetNext"},    {"Ctrl+Alt+V", "DataSetPrior"},
    };
    // The key serves as the row's name too, so a failure names the shortcut concerned.
    for (const auto &[key, command] : table)
        QTest::newRow(key) << QString::fromLatin1(key) << QString::fromLatin1(command);
}

void TestMainWindow::shortcuts()
{
    QFETCH(QString, key);
    QFETCH(QString, command);
    zk::test::TestHome home;
    zk::test::ScriptedDialogs dialogs;
    TMorrin window;
    QAction *a = window.action(command);
    QVERIFY2(a, qPrintable(command));
    // The portable form reads "Ctrl" and "Shift" the same in each language; the native form would
    // depend on the translation in use.
    QCOMPARE(a->shortcut(), QKeySequence(key, QKeySequence::PortableText));
}

// Qt runs neither of two actions that share a key in the same window but reports it as ambiguous,
// so a double binding would disable both.
void TestMainWindow::noShortcutBoundTwice()
{
    zk::test::TestHome home;
    zk::test::ScriptedDialogs dialogs;
    TMorrin window;
    window.show();
    // With a mask window open, the frame's own window actions count too.
    window.addMaskChild(new FakeMask(QStringLiteral("Teile")));
    // Maps each key to the name of the action that had it first, so that the message can name both
    // sides of a clash.
    QHash<QKeySequence, QString> seen;
    int bound = 0;
    // Searches the whole object tree, not just the window's own list, and looks at each key of an
    // action, not just its main one.
    for (QAction *a : window.findChildren<QAction *>()) {
        for (const QKeySequence &key : a->shortcuts()) {
            // An empty sequence is no binding; two of them would otherwise count as the same key.
            if (key.isEmpty())
                continue;
            ++bound;
            QVERIFY2(!seen.contains(key), qPrintable(key.toString() + QStringLiteral(": ") + seen.value(key)
                                                     + QStringLiteral(" and ") + a->objectName()));
            seen.insert(key, a->objectName());
        }
    }
    int own = 0;
    // Counts the actions of the window itself by their main shortcut; the comparison gives 0 or 1,
    // which is added up.
    for (QAction *a : window.allActions())
        own += !a->shortcut().isEmpty();
    QCOMPARE(own, 24);
    // The search through the tree must have come across at least these 24, or the check for
    // doubles would have missed some.
    QVERIFY(bound >= own);
}

// Menu and bar must hold the same QAction object. Two actions with the same caption would have to
// be enabled, checked and hidden separately and could drift apart.
void TestMainWindow::menusAndBarsShareActions()
{
    zk::test::TestHome home;
    zk::test::ScriptedDialogs dialogs;
    TMorrin window;
    QStringList captions;
    for (QAction *a : window.menuBar()->actions())
        captions << a->text();
    // Order and mnemonics are part of the check. "ERP" is in the list although it is hidden,
    // because actions() also returns invisible entries.
    QCOMPARE(captions, (QStringList{"D&atei", "&Suchen", "&Zeichnung", "&Inventor", "Solid&works", "Solid &Edge",
                                    "&Programm", "ERP", "&Datensatz", "DB-&Verwaltung", "&Optionen", "&Fenster",
                                    "&Hilfe", "SQL", "vorheriges Suchergebnis", "nächstes Suchergebnis"}));
    QVERIFY(!window.action(QStringLiteral("ERPMenu"))->isVisible());

    QStringList bars;
    for (QToolBar *b : window.allBars())
        bars << b->windowTitle();
    // The order of allBars() is of no concern, so both sides are sorted. The sort goes by
    // character code: "INV_Inventor" comes before "Inventor" because N is less than n.
    bars.sort();
    QCOMPARE(bars, (QStringList{"Cad Menu", "Database I Menu", "Database II Menu", "File Menu", "INV_Inventor",
                                "Inventor", "QuorCOM", "Report", "SQL Menu", "Solid Edge", "Solidworks",
                                "Trumpf Boost", "Trumpf TruTops", "Wicam"}));

    // One action serves the menu and the bar.
    const QList<QPair<const char *, const char *>> shared = {
        {"&Datensatz", "Database I Menu"}, {"&Datensatz", "Database II Menu"}, {"D&atei", "File Menu"},
        {"&Suchen", "SQL Menu"},           {"&Inventor", "Inventor"},         {"Solid &Edge", "Solid Edge"}};
    // For each pair the objects found on both sides are counted; one is enough, as a bar may hold
    // items that its menu does not.
    for (const auto &[menuCaption, barCaption] : shared) {
        const QList<QAction *> barActions = window.bar(QString::fromUtf8(barCaption))->actions();
        const QList<QAction *> menuActions = window.menu(QString::fromUtf8(menuCaption))->actions();
        int common = 0;
        for (QAction *a : barActions)
            common += menuActions.contains(a);
        QVERIFY2(common > 0, menuCaption);
    }
    QVERIFY(window.bar(QStringLiteral("Database I Menu"))->actions().contains(window.action(QStringLiteral("DataSetFirst"))));
    QVERIFY(window.menu(QStringLiteral("&Datensatz"))->actions().contains(window.action(QStringLiteral("DataSetFirst"))));
    // Post is in the bar; its menu link is hidden.
    QVERIFY(window.bar(QStringLiteral("Database II Menu"))->actions().contains(window.action(QStringLiteral("DataSetPost"))));
    QVERIFY(!window.menu(QStringLiteral("&Datensatz"))->actions().contains(window.action(QStringLiteral("DataSetPost"))));

    // A bar whose every item is hidden is not shown as an empty strip.
    window.setBarVisible(QStringLiteral("INV_Inventor"), true);
    // The bar has been asked for but has no visible item yet, so it stays hidden.
    QVERIFY(window.bar(QStringLiteral("INV_Inventor"))->isHidden());
    // Showing one item brings the bar up without a second setBarVisible(), so the earlier wish has
    // to be remembered.
    window.setItemVisible(QStringLiteral("INV_Stl"), true);
    QVERIFY(!window.bar(QStringLiteral("INV_Inventor"))->isHidden());
    // The wish counts in the other direction too: switched off, the bar goes although its item is
    // still visible.
    window.setBarVisible(QStringLiteral("INV_Inventor"), false);
    QVERIFY(window.bar(QStringLiteral("INV_Inventor"))->isHidden());
}

// Pairs of command and icon name in the theme. They are a sample of the commands, one for each
// kind of action.
void TestMainWindow::iconsAndStatusPanels_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("icon");
    QTest::newRow("first record") << QStringLiteral("DataSetFirst") << QStringLiteral("go-first");
    QTest::newRow("post") << QStringLiteral("DataSetPost") << QStringLiteral("document-save");
    QTest::newRow("delete") << QStringLiteral("DataSetDelete") << QStringLiteral("edit-delete");
    QTest::newRow("search") << QStringLiteral("Datensatzsuchen1") << QStringLiteral("edit-find");
    QTest::newRow("lock") << QStringLiteral("dxLockBtn") << QStringLiteral("object-locked");
    QTest::newRow("print") << QStringLiteral("Drucken1") << QStringLiteral("document-print");
    QTest::newRow("refresh") << QStringLiteral("DataSetRefresh1") << QStringLiteral("view-refresh");
    QTest::newRow("audit") << QStringLiteral("dxBarAudit") << QStringLiteral("view-history");
}

void TestMainWindow::iconsAndStatusPanels()
{
    QFETCH(QString, command);
    QFETCH(QString, icon);
    zk::test::TestHome home;
    zk::test::ScriptedDialogs dialogs;
    TMorrin window;
    window.show();
    // The program's icon theme, the same on every desktop.
    QCOMPARE(QIcon::themeName(), QStringLiteral("breeze"));
    QAction *a = window.action(command);
    QVERIFY(a);
    QCOMPARE(a->icon().name(), icon);
    // The name alone does not prove that the theme has such an icon; a pixmap that is not null
    // does.
    QVERIFY(!a->icon().pixmap(22).isNull());
    // Hints are tooltips: a status tip would hide the panels and write over them.
    QVERIFY(a->statusTip().isEmpty());
    QVERIFY(!a->toolTip().isEmpty());

    // A mask window carries the program's icon.
    auto *mask = new FakeMask(QStringLiteral("Teile"));
    // The call returns the frame around the mask. This is where the icon is looked for, not on the
    // mask widget itself.
    QMdiSubWindow *sub = window.addMaskChild(mask);
    QVERIFY(!window.windowIcon().isNull());
    // QIcon has no comparison operator; equal cache keys mean that both share the same icon data.
    QCOMPARE(sub->windowIcon().cacheKey(), window.windowIcon().cacheKey());

    // Panels with known texts show the longest of them whole, bold included.
    QLabel *state = window.statusPanel(4);
    QFont bold = state->font();
    // Bold letters are wider, so the panel is measured with the bold font even while it shows its
    // text in the normal one.
    bold.setBold(true);
    for (const char *text : {"Tabelle : Geschlossen", "Tabelle : Bearbeiten", "Tabelle : Einfügen"})
        QVERIFY(state->width() >= QFontMetrics(bold).horizontalAdvance(QString::fromUtf8(text)));
    // and do not overlap
    for (int i = 1; i < 7; ++i) {
        // Seven panels, 0 to 6, are compared as neighbours. QRect::right() is the last column
        // still inside, so a strict "less than" means that no column is shared.
        const QLabel *left = window.statusPanel(i - 1);
        const QLabel *right = window.statusPanel(i);
        QVERIFY2(left->geometry().right() < right->geometry().left(), qPrintable(QString::number(i)));
    }
}

// Several names can stand for one colour, so the box has to keep the chosen entry and must not
// look the name up again by its colour.
void TestMainWindow::colourBoxKeepsItsNames()
{
    ColorBox box;
    QStringList names;
    for (int i = 0; i < box.count(); ++i)
        names << box.itemText(i);
    // The 16 basic colours, then the 20 further ones with their own names.
    QCOMPARE(names.size(), 16 + 20 + 1);
    // The positions are fixed: "Purpur" is entry 6 of the first 16, and "Lila", with the same
    // colour, is entry 16 + 5 = 21.
    QCOMPARE(names.at(6), QStringLiteral("Purpur"));
    QCOMPARE(names.at(16 + 5), QStringLiteral("Lila"));
    QCOMPARE(names.at(16 + 11), QStringLiteral("Geld"));
    QCOMPARE(names.last(), QStringLiteral("Weitere Farben..."));
    // Choosing "Lila" keeps "Lila" shown, with Purpur's colour.
    box.setCurrentIndex(16 + 5);
    // Qt emits activated() for a choice by the user and not for setCurrentIndex(), so the test has
    // to send it.
    emit box.activated(16 + 5);
    // A search by colour from the top would meet "Purpur" at 6 first and show that instead.
    QCOMPARE(box.currentText(), QStringLiteral("Lila"));
    QCOMPARE(box.color(), QColor(0x80, 0x00, 0x80));
}

// Two of the three masks have the same table but different files, so a search by table alone is
// ambiguous and its direction shows in the index.
void TestMainWindow::tabsAndWindowSearch()
{
    zk::test::TestHome home;
    zk::test::ScriptedDialogs dialogs;
    TMorrin window;
    window.show();
    auto *artikel = new FakeMask(QStringLiteral("ARTIKEL"), QStringLiteral("/masken/artikel.dbm"));
    auto *teile = new FakeMask(QStringLiteral("Teile"), QStringLiteral("/masken/teile.dbm"));
    auto *teile2 = new FakeMask(QStringLiteral("Teile"), QStringLiteral("/andere/lager.dbm"));
    // The order of adding fixes the indices used below: artikel 0, teile 1, teile2 2.
    window.addMaskChild(artikel);
    window.addMaskChild(teile);
    window.addMaskChild(teile2);
    QCOMPARE(window.maskCount(), 3);
    // The mask added last becomes the active one.
    QCOMPARE(window.activeMaskChild(), teile2);

    QCOMPARE(window.ADVTabIndexOf(QStringLiteral("ARTIKEL")), 0);
    // The caption is upper-cased before the comparison but the argument is not, so a name in lower
    // case finds nothing. Callers have to pass capitals.
    QCOMPARE(window.ADVTabIndexOf(QStringLiteral("artikel")), -1);
    // This search runs from the front: of the tabs 1 and 2, both on "Teile", it returns 1, where
    // FindChild returns 2.
    QCOMPARE(window.ADVTabIndexOf(QStringLiteral("TEILE")), 1);
    // From the last window to the first, the table compared without case.
    QCOMPARE(window.FindChild(QStringLiteral("teile")), 2);
    // With a file given, its name decides between masks on the same table. Drive, folder style and
    // case may differ: TEILE.DBM finds mask 1, not mask 2 with its lager.dbm.
    QCOMPARE(window.FindChild(QStringLiteral("C:\\Masken\\TEILE.DBM"), QStringLiteral("TEILE")), 1);
    // File and table both have to fit. The file name belongs to mask 2, but its table is "Teile",
    // so nothing is found.
    QCOMPARE(window.FindChild(QStringLiteral("/x/lager.dbm"), QStringLiteral("artikel")), -1);
    QCOMPARE(window.FindChild(QStringLiteral("Auftraege")), -1);

    const QList<SharedSearchMasks::OpenMask> open = window.openMasks();
    QCOMPARE(open.size(), 3);
    QCOMPARE(open.at(1).caption, QStringLiteral("Teile"));
    // The list gives the file in capitals, in contrast to activeMask() further down, which gives
    // it as it was written.
    QCOMPARE(open.at(1).maskFile, QStringLiteral("/MASKEN/TEILE.DBM"));
    window.activateMask(0);
    QCOMPARE(window.activeMaskChild(), artikel);
    // The settings page "Aktive Maske" shows the mask file as stored.
    QCOMPARE(window.activeMask().maskFile, QStringLiteral("/masken/artikel.dbm"));

    // The main window's commands reach the active mask.
    window.action(QStringLiteral("DataSetRefresh1"))->trigger();
    QCOMPARE(artikel->refreshed, 1);
    window.action(QStringLiteral("Allemarkieren1"))->trigger();
    QCOMPARE(artikel->selectAllCalls, 1);
    // The mask changes its state without telling the window, and no UpdateMenuItems() follows, so
    // the command has to look at the state when it is triggered.
    artikel->state = MaskChild::DataState::Inactive;
    window.action(QStringLiteral("Allemarkieren1"))->trigger();
    QCOMPARE(artikel->selectAllCalls, 1);
    // The commands went to the active mask alone; the others must not have seen them.
    QCOMPARE(teile->selectAllCalls, 0);
}

// A typed name is followed by the table in brackets: "Lager" gives "Lager (ARTIKEL)". A name of
// blanks alone counts as none and leaves just the table.
void TestMainWindow::renameTab_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("caption");
    QTest::newRow("new name with the table") << true << "Lager" << "Lager (ARTIKEL)";
    QTest::newRow("blanks give the table back") << true << "   " << "ARTIKEL";
    // Nothing is typed here, so the caption set at the start of the test has to survive.
    QTest::newRow("cancelled") << false << QString() << "Alt (ARTIKEL)";
}

void TestMainWindow::renameTab()
{
    QFETCH(bool, confirmed);
    QFETCH(QString, typed);
    QFETCH(QString, caption);
    zk::test::TestHome home;
    zk::test::ScriptedDialogs dialogs;
    TMorrin window;
    window.show();
    auto *mask = new FakeMask(QStringLiteral("ARTIKEL"));
    window.addMaskChild(mask);
    // Gives the tab a caption other than its table, so that "left unchanged" and "reset to the
    // table" can be told apart.
    window.MainAdvOfficeMDITabSet->currentSubWindow()->setWindowTitle(QStringLiteral("Alt (ARTIKEL)"));
    // Queued before the call, because the question is answered while Reiterumbenennen1Click()
    // runs.
    if (confirmed)
        dialogs.answerInput(typed);
    else
        dialogs.cancelInput();
    window.Reiterumbenennen1Click();
    QCOMPARE(dialogs.calls().size(), 1);
    QCOMPARE(dialogs.calls().first().caption, QStringLiteral("Reiter umbenennen"));
    QCOMPARE(dialogs.calls().first().text, QStringLiteral("neue Bezeichnung:"));
    QCOMPARE(window.tabText(0), caption);
    // The fake's caption is filled by setTabCaption() alone. After a cancel it is still empty, so
    // it is compared only when a name was confirmed.
    if (confirmed)
        QCOMPARE(mask->caption, caption);
    // The tab is still found by its upper-cased table name.
    QCOMPARE(window.ADVTabIndexOf(QStringLiteral("ARTIKEL")), 0);
}

// The menu update is put off by a timer when the last mask goes; while another mask is still open,
// closing one does not start it.
void TestMainWindow::lastMaskClosedStartsMenuTimer()
{
    zk::test::TestHome home;
    zk::test::ScriptedDialogs dialogs;
    TMorrin window;
    window.show();
    window.addMaskChild(new FakeMask(QStringLiteral("A")));
    window.addMaskChild(new FakeMask(QStringLiteral("B")));
    QCOMPARE(window.MenuTimer1->interval(), 100);
    // A timer that repeated would never become inactive, and the wait at the end of this test
    // would run out.
    QVERIFY(window.MenuTimer1->isSingleShot());
    window.MainAdvOfficeMDITabSet->closeActiveSubWindow();
    // The mask window is really destroyed here, not just closed, so a timer started by its
    // destruction would be noticed by the next line.
    flushDeletes();
    QVERIFY(!window.MenuTimer1->isActive());
    window.MainAdvOfficeMDITabSet->closeAllSubWindows();
    flushDeletes();
    QCOMPARE(window.maskCount(), 0);
    QVERIFY(window.MenuTimer1->isActive());
    // The timer's update disables the mask commands again.
    QTRY_VERIFY(!window.MenuTimer1->isActive());
    // This command was off only after the update ran, which is why the wait for the timer comes
    // first.
    QVERIFY(!window.action(QStringLiteral("DataSetFirst"))->isEnabled());
}

// Texts that may be handed to the desktop, with the address they turn into, and texts that must be
// refused as a whole, shown by an empty result.
void TestMainWindow::urlToOpen_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("opened"); // empty: refused
    QTest::newRow("mail address") << "info@ostrand.de" << "mailto:info@ostrand.de";
    QTest::newRow("mailto kept") << "mailto:a.b@werk.de" << "mailto:a.b@werk.de";
    // An @ makes a text a mail address only if no scheme comes first; here it is just part of the
    // path.
    QTest::newRow("https with @ in the path") << "https://x.de/u@v" << "https://x.de/u@v";
    QTest::newRow("www address") << "www.ostrand.de" << "http://www.ostrand.de";
    QTest::newRow("Windows path with @") << "C:\\Daten\\a@b.txt" << QString();
    QTest::newRow("no domain") << "meier@werk" << QString();
    QTest::newRow("local file") << "file:///etc/passwd" << QString();
    QTest::newRow("script") << "javascript:alert(1)" << QString();
    QTest::newRow("program") << "/usr/bin/xterm" << QString();
    // The text is not cut at the blank to save its first part; one that does not fit as a whole is
    // dropped.
    QTest::newRow("www with an option after it") << "www.x.de --new-window file:///etc/passwd" << QString();
    QTest::newRow("https with an option after it") << "https://x.de/ --new-window file:///etc/passwd" << QString();
    QTest::newRow("mailto attaching a key") << "mailto:chef@werk.de?attach=/home/u/.ssh/id_rsa" << QString();
    QTest::newRow("address with a line break") << "https://x.de/a\n--new-window" << QString();
    // Characters outside ASCII are encoded as their UTF-8 bytes: ü is C3 BC and becomes %C3%BC.
    QTest::newRow("umlaut path encoded") << "www.ostrand.de/Prüfung" << "http://www.ostrand.de/Pr%C3%BCfung";
}

void TestMainWindow::urlToOpen()
{
    QFETCH(QString, text);
    QFETCH(QString, opened);
    const std::optional<QString> url = zk::shell::UrlToOpen(text);
    // A refusal is an optional without a value; value_or() turns it into the empty string that the
    // table uses for it.
    QCOMPARE(url.value_or(QString()), opened);
}

void TestMainWindow::openUrlHandsTheAddressToTheDesktop()
{
    zk::test::TestHome home;
    const QString log = home.path() + QStringLiteral("/opened.txt");
    // printf repeats its format for each argument, so an address handed over in two pieces would
    // show as two lines in the log.
    const QString opener = script(home.path(), QStringLiteral("opener.sh"),
                                  "printf '%s\\n' \"$@\" >> \"" + log.toUtf8() + "\"\n");
    // Applies to the whole process and not just to this test, which is why it is taken back
    // further down.
    zk::shell::setOpenerProgram(opener);
    QVERIFY(zk::shell::OpenUrl(QStringLiteral("info@ostrand.de")));
    // The result tells at once whether the text was accepted. That the two refused ones started
    // nothing shows in the line count staying at 1.
    QVERIFY(!zk::shell::OpenUrl(QStringLiteral("file:///etc/passwd")));
    QVERIFY(!zk::shell::OpenUrl(QStringLiteral("https://x.de/ --new-window file:///etc/passwd")));
    // The openers run detached; the first has written before the next starts.
    QTRY_COMPARE(readLines(log).size(), 1);
    TMorrin::HelpHandler(0, 0);    // context 0 opens nothing
    TMorrin::HelpHandler(0, 1000); // the main window's own context
    // Two calls, one new line: the call with context 0 added nothing.
    QTRY_COMPARE(readLines(log).size(), 2);
    zk::shell::setOpenerProgram(QString());
    const QStringList lines = readLines(log);
    QCOMPARE(lines.at(0), QStringLiteral("mailto:info@ostrand.de"));
    // The help address ends with the context number it was called with, so 1000 has to come back
    // as "=1000".
    QVERIFY2(lines.at(1).startsWith(QStringLiteral("https://")) && lines.at(1).endsWith(QStringLiteral("=1000")),
             qPrintable(lines.at(1)));
}

// A command that arrives while the program is busy is kept in DDEBefehl and handed over by
// FormShow(), not at the end of the busy time.
void TestMainWindow::ddeOpenKeptWhileBusy()
{
    zk::test::TestHome home;
    zk::test::ScriptedDialogs dialogs;
    TMorrin window;
    RecordingDde dde;
    window.setDdeCommandHandler(&dde);
    // The server is up as soon as the window is constructed; it does not wait for the first show.
    QVERIFY(window.ZKSystem && window.ZKSystem->isListening());

    zk::dde::Client client;
    // Service and topic are given in lower case, so the server has to accept them without regard
    // to case.
    QVERIFY(client.connectTo(QStringLiteral("zalkor"), QStringLiteral("zksystem")));
    {
        // Guards nest: the inner one ending leaves the flag set for the outer.
        BusyGuard outer(window.context().busy);
        {
            BusyGuard inner(window.context().busy);
        }
        QVERIFY(window.context().busy.isBusy());
        QVERIFY(client.execute("OPEN /tmp/Teile-4711.zkx"));
        // The client sends through the event loop, so the command arrives some time after
        // execute() has returned.
        QTRY_VERIFY(window.DDEBefehl.has_value());
        QCOMPARE(*window.DDEBefehl, QStringList{"OPEN /tmp/Teile-4711.zkx"});
        // Kept and not passed on: the handler must not see the command while the flag is set.
        QVERIFY(dde.calls.isEmpty());
    }
    QVERIFY(!window.context().busy.isBusy());
    // Sent with the flag clear, so it goes straight to the handler. The line end is removed and
    // does not leave an empty second line.
    QVERIFY(client.execute("ZKNEXT\r\n"));
    QTRY_COMPARE(dde.calls.size(), 1);
    QCOMPARE(dde.calls.at(0), QStringList{"ZKNEXT"});

    // The first show hands the kept commands over as one macro.
    window.FormShow();
    // The kept command comes second although it arrived first, as the end of the busy time did not
    // release it.
    QCOMPARE(dde.calls.size(), 2);
    QCOMPARE(dde.calls.at(1), QStringList{"OPEN /tmp/Teile-4711.zkx"});
}

QTEST_MAIN(TestMainWindow)
void TestMainWindow::autoClosingNoticeKeepsTheProgramRunning()
{
    // One clock serves both limits: the call has to return at once, and the notice has to stay for
    // its full second.
    QElapsedTimer clock;
    clock.start();
    // The notice deletes itself, so it is held by a guarded pointer that turns null then. The last
    // argument is its time in seconds.
    const QPointer<QDialog> notice =
        TMorrin::DialogBoxAutoClose(QStringLiteral("Inventor"), QStringLiteral("IDW Referenz\r\ngeändert"), 1);
    // Back at once, the notice up: nothing waits on the main thread.
    QVERIFY(clock.elapsed() < 500);
    QVERIFY(notice);
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->windowTitle(), QStringLiteral("Inventor"));
    // The height follows the font: with a font height of 16 pixels it is 33 * 16 / 8 = 66.
    QCOMPARE(notice->height(), (10 * 1 + 23) * QFontMetrics(notice->font()).height() / 8);
    // Meanwhile the event loop runs: a timer fires before the notice goes.
    bool ticked = false;
    // 100 ms lie well within the notice's second, so the tick is expected while it is still on the
    // screen.
    QTimer::singleShot(100, [&ticked] { ticked = true; });
    QTRY_VERIFY(ticked);
    QVERIFY(notice);
    // Closed and freed after its second.
    QTRY_VERIFY_WITH_TIMEOUT(!notice, 3000);
    // Together with the wait above this gives both bounds: the notice goes after one second at the
    // earliest and must not linger.
    QVERIFY(clock.elapsed() >= 1000);
}

#include "tst_mainwindow.moc"
