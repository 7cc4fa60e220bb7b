/*
 * Exercises macro expansion through TextMacros: date and user codes, questions, counters, pick
 * lists, presets from table settings, user macros that write text or start programs, and the two
 * dialogs involved. TextMacros reaches its surroundings through injected functions for settings,
 * clock, record context and value picker, so a test swaps these and compares the returned text and
 * the files left behind. Counter tests work on real ini files in a temporary folder and read them
 * back independently of the expansion. The executable has a second role: started with --draw it
 * draws numbers as a separate process, which is how the locking between users is tested. Fixtures
 * are rebuilt before each test row, so counters and macros do not carry over from one row to the
 * next.
 */
#include "core/settingsui/ConfigDlg.h"
#include "core/context/Busy.h"
#include "core/macros/Counter.h"
#include "core/launch/Launch.h"
#include "core/macros/MacroDlg.h"
#include "core/macros/MacroTable.h"
#include "core/macros/TextMacros.h"
#include "core/widgets/ValueListDlg.h"

#include "platform/ini/IniFile.h"

#include "tests/core/textfakes/FakeContext.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testhome.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QSet>
#include <QSqlTableModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>

using zk::test::ScriptedDialogs;
using namespace zk::macros;

namespace {

// Sunday 3 January 2021 belongs to ISO week 53 of 2020.
const QDateTime kNow(QDate(2021, 1, 3), QTime(9, 5, 7));

// The values differ from one another, so an expansion that picks the wrong field shows up in the
// comparison. The telephone and fax numbers differ in their last digit for that reason.
HelperSettings testSettings(const QString &databaseFolder, const QString &userFolder = QString())
{
    HelperSettings s;
    s.databaseFolder = databaseFolder;
    s.dbUser = QStringLiteral("hhuber");
    s.userName = QStringLiteral("Hans Huber");
    s.userKurz = QStringLiteral("HH");
    s.userEmail = QStringLiteral("hh@example.com");
    s.userTelefon = QStringLiteral("0711 1234");
    s.userFax = QStringLiteral("0711 1235");
    s.userPosition = QStringLiteral("Konstrukteur");
    s.loginUser = QStringLiteral("hans");
    s.userFolder = userFolder;
    return s;
}

// A counter that cannot be read becomes -9999, which no row expects, so a missing file fails the
// caller's QCOMPARE with a visible number.
int counterValue(const QString &path)
{
    const std::optional<CounterState> state = ReadCounter(path);
    return state ? state->number : -9999;
}

// Writes the state directly instead of going through DrawCounter, so use it to prepare a file
// before any draw starts. The result is that of save(); callers wrap it in QVERIFY so that a
// failed preparation is not mistaken for a counter error.
bool writeCounter(const QString &path, int number, bool up = true)
{
    zk::ini::IniFile ini;
    ini.load(path);
    ini.writeInteger(QStringLiteral("CADNUMMER"), QStringLiteral("NUMMER"), number);
    ini.writeBool(QStringLiteral("CADNUMMER"), QStringLiteral("UP"), up);
    return ini.save();
}

// Draws numbers from a counter file in this process and prints them, one a
// line: the other "user" of the two-process test.
int drawNumbers(const QString &path, int count)
{
    for (int i = 0; i < count; ++i) {
        QString error;
        const std::optional<int> drawn = DrawCounter(path, CounterStep::AsConfigured, &error);
        // The first failed draw ends the run. The message goes to stderr because the parent parses
        // stdout as numbers, and the 1 becomes the exit code that the parent compares with 0.
        if (!drawn) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        std::printf("%d\n", *drawn);
    }
    std::fflush(stdout);
    return 0;
}

} // namespace

// Qt Test runs the private slots as tests, calls a slot's _data partner for its rows, and wraps
// init() and cleanup() around every row. A new slot therefore starts with empty folders and must
// create the counters and macros it needs.
class TestMacros : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void codeTable_data();
    void codeTable();
    void askEndsTheExpansion();
    void counters_data();
    void counters();
    void counterAsksBeforeStepping_data();
    void counterAsksBeforeStepping();
    void twoProcessesNeverDrawTheSameNumber();
    void drawWaitsForAnotherUsersLockWithoutFreezing();
    void cancelStepsBackOwnNumberOnly();
    void drawOnAFullDiskKeepsTheCounter();
    void fieldValueHoldingMacrosStaysLiteral();
    void checkforEnter_data();
    void checkforEnter();
    void valueList_data();
    void valueList();
    void pickListDialog();
    void userMacros_data();
    void userMacros();
    void macroStartingAProgram();
    void macroEditor();
    void settingsComeFromTheSettingsStore();

private:
    std::unique_ptr<zk::test::TestHome> m_home;
    std::unique_ptr<QTemporaryDir> m_db;
    std::unique_ptr<TextMacros> m_macros;
    // Held by value because the context function given to m_macros returns its address. Assigning
    // a new FakeContext in init() or changing the record in a test is therefore seen by the next
    // expansion.
    FakeContext m_context;
    QStringList m_picked; // what the pick list was offered
    QString m_pickLabel;
    QString m_pickAnswer;
};

void TestMacros::init()
{
    m_home = std::make_unique<zk::test::TestHome>();
    m_db = std::make_unique<QTemporaryDir>();
    m_macros = std::make_unique<TextMacros>();
    const HelperSettings settings = testSettings(m_db->path() + u'/', m_home->dataHome() + QStringLiteral("/Zalkor/"));
    // The settings are captured by value, since the local variable is gone when the first
    // expansion asks for them.
    m_macros->setSettings([settings] { return settings; });
    // A fixed clock makes the date codes comparable as constant text.
    m_macros->setClock([] { return kNow; });
    m_macros->setContext([this] { return &m_context; });
    m_picked.clear();
    m_pickLabel.clear();
    m_pickAnswer.clear();
    // Replaces the pick list window: it records what would have been shown and answers at once, so
    // no test of an expansion waits for a user.
    m_macros->setValuePicker([this](QWidget *, const QString &label, const QStringList &items) {
        m_pickLabel = label;
        m_picked = items;
        return m_pickAnswer;
    });
    m_context = FakeContext();
    m_context.setTableSettings(m_db->filePath(QStringLiteral("Zeichnungen.ini")), QByteArray());
}

// TextMacros goes first, while the folders it was configured with still exist; the temporary
// folders are removed after it.
void TestMacros::cleanup()
{
    m_macros.reset();
    m_db.reset();
    m_home.reset();
}

// Several codes are the beginning of longer ones, so these rows fix the order of matching as well
// as the values. Rows with safe set to false show which forms are left as text in that mode.
void TestMacros::codeTable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("safe");
    QTest::addColumn<QString>("expected");

    QTest::newRow("%NOW") << "%NOW" << false << "03.01.2021 09:05:07";
    QTest::newRow("%TIME") << "%TIME" << false << "09:05:07";
    QTest::newRow("%DATE") << "%DATE" << false << "03.01.2021";
    QTest::newRow("%TT %MM") << "%TT.%MM." << false << "03.01.";
    QTest::newRow("%JJJJ before %JJ") << "%JJJJ/%JJ" << false << "2021/21";
    // The longest code wins and the rest stays: %JJJJ takes four of the five letters and gives
    // 2021, then the last J follows as plain text.
    QTest::newRow("five J") << "%JJJJJ" << false << "2021J";
    QTest::newRow("%KW is the ISO week") << "KW %KW" << false << "KW 53";
    QTest::newRow("%LOGINUSER") << "%LOGINUSER" << false << "hans";
    QTest::newRow("%USERKURZ") << "%USERKURZ" << false << "HH";
    QTest::newRow("%USEREMAIL") << "%USEREMAIL" << false << "hh@example.com";
    QTest::newRow("%USERTELEFON") << "%USERTELEFON" << false << "0711 1234";
    QTest::newRow("%USERFAX") << "%USERFAX" << false << "0711 1235";
    // Matching %USERPOS first would give "KonstrukteurITION". The same rule keeps %USERNAME from
    // being read as %USER followed by NAME.
    QTest::newRow("%USERPOSITION not %USERPOS + ITION") << "%USERPOSITION" << false << "Konstrukteur";
    QTest::newRow("%USERPOS") << "%USERPOS." << false << "Konstrukteur.";
    QTest::newRow("%DBUSER") << "%DBUSER" << false << "hhuber";
    QTest::newRow("%USERNAME") << "%USERNAME" << false << "Hans Huber";
    QTest::newRow("%USER") << "von %USER" << false << "von Hans Huber";
    QTest::newRow("lower case codes") << "%jjjj-%mm-%tt %user" << false << "2021-01-03 Hans Huber";
    QTest::newRow("mixed case") << "%Date" << false << "03.01.2021";
    QTest::newRow("every occurrence") << "%TT%TT" << false << "0303";
    QTest::newRow("no code") << "100 % sicher" << false << "100 % sicher";
    // With safe false, questions, counters and value lists are not carried out, and their text
    // comes back unchanged.
    QTest::newRow("unsafe leaves %ASK") << "%ASK" << false << "%ASK";
    QTest::newRow("unsafe leaves counters") << "%NUM\"z.ini\"" << false << "%NUM\"z.ini\"";
    QTest::newRow("unsafe leaves value lists") << "a;b,c" << false << "a;b,c";
    // With safe true a text without semicolon or comma opens no pick list; the hyphen between the
    // codes does not separate items.
    QTest::newRow("safe, codes without list") << "%USERKURZ-%JJ" << true << "HH-21";
}

void TestMacros::codeTable()
{
    QFETCH(QString, text);
    QFETCH(bool, safe);
    QFETCH(QString, expected);
    ScriptedDialogs dialogs;
    QCOMPARE(m_macros->CheckIniMacro(text, QStringLiteral("Name"), nullptr, safe), expected);
    // Besides the text, the absence of side effects is checked: no dialog, no pick list and no
    // counter file. The file check matters for the unsafe %NUM row, where a draw would have
    // created z.ini.
    QVERIFY(dialogs.calls().isEmpty());
    QVERIFY(m_picked.isEmpty());
    QVERIFY(!QFile::exists(m_db->filePath(QStringLiteral("z.ini"))));
}

void TestMacros::askEndsTheExpansion()
{
    ScriptedDialogs dialogs;
    dialogs.answerInput(QStringLiteral("Antwort %DATE"));
    const QString text = QStringLiteral("%ask/%ASK %NUM\"z.ini\" a;b %TT");
    // One answer replaces both spellings of the token. The preset's own %TT becomes 03, but %DATE
    // inside the answer stays as typed, and the counter and the list behind it are not carried out
    // once a question was asked.
    QCOMPARE(m_macros->CheckIniMacro(text, QStringLiteral("Bemerkung"), nullptr, true),
             QStringLiteral("Antwort %DATE/Antwort %DATE %NUM\"z.ini\" a;b 03"));
    QCOMPARE(dialogs.calls().size(), 1);
    QCOMPARE(dialogs.calls().at(0).caption, QStringLiteral("Eingabe für Feld \"Bemerkung\" "));
    QCOMPARE(dialogs.calls().at(0).text, QStringLiteral("Bitte geben Sie ein Wert ein:"));
    QCOMPARE(dialogs.calls().at(0).defaultText, QString());
    QVERIFY(!QFile::exists(m_db->filePath(QStringLiteral("z.ini"))));
    QVERIFY(m_picked.isEmpty());

    // Cancelling the question puts an empty text in place of the token and keeps what surrounds
    // it, hence the bare brackets.
    dialogs.cancelInput();
    QCOMPARE(m_macros->CheckIniMacro(QStringLiteral("[%ASK]"), QStringLiteral("Bemerkung"), nullptr, true),
             QStringLiteral("[]"));
}

// In the last column -1 does not mean a missing file: it tells counters() that the number went to
// z21.ini, the file whose name contains a code.
void TestMacros::counters_data()
{
    QTest::addColumn<int>("start");  // -1: no file yet
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("after");

    QTest::newRow("new file starts at 1") << -1 << true << "Z-%NUM\"z.ini\"" << "Z-1" << 1;
    QTest::newRow("counts up") << 41 << true << "%NUM\"z.ini\"" << "42" << 42;
    QTest::newRow("counts down") << 10 << false << "%NUM\"z.ini\"" << "9" << 9;
    // Each token draws for itself, from left to right: 5 is stepped to 6 for the first and to 7
    // for the second, and 7 remains in the file.
    QTest::newRow("same file twice, consecutive") << 5 << true << "%NUM\"z.ini\"/%NUM\"z.ini\"" << "6/7" << 7;
    QTest::newRow("lower case token") << 5 << true << "%num\"z.ini\"" << "6" << 6;
    // Codes in the quoted name are expanded before the file is opened, so z%JJ.ini becomes z21.ini
    // with the fixed clock.
    QTest::newRow("file name with a code") << -1 << true << "%NUM\"z%JJ.ini\"" << "1" << -1;
    // Without the closing quote there is no file name, so the token stays as text and the counter
    // stays at 5. In the next row the closed token before it is still drawn.
    QTest::newRow("missing closing quote ends the scan") << 5 << true << "%NUM\"z.ini" << "%NUM\"z.ini" << 5;
    QTest::newRow("unclosed token after a closed one")
        << 5 << true << "%NUM\"z.ini\" %NUM\"z.ini" << "6 %NUM\"z.ini" << 6;
    // Only %NUM directly followed by a quote is a counter; %NUMMER stays as it is and the scan
    // goes on to the real token behind it.
    QTest::newRow("%NUM without a quoted name is text") << 5 << true << "%NUMMER %NUM\"z.ini\"" << "%NUMMER 6" << 6;
    QTest::newRow("%USER code does not eat %NUM") << 5 << true << "%USER%NUM\"z.ini\"" << "Hans Huber6" << 6;
}

void TestMacros::counters()
{
    QFETCH(int, start);
    QFETCH(bool, up);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(int, after);
    const QString file = m_db->filePath(QStringLiteral("z.ini"));
    // A negative start leaves the file out, so the draw itself has to create it.
    if (start >= 0)
        QVERIFY(writeCounter(file, start, up));
    ScriptedDialogs dialogs;
    QCOMPARE(m_macros->CheckIniMacro(text, QStringLiteral("Nummer"), nullptr, true), expected);
    QVERIFY(dialogs.calls().isEmpty());
    // Reading the file back separates a right text from a right step: the returned number must
    // also be what the next user continues from.
    if (after >= 0)
        QCOMPARE(counterValue(file), after);
    else
        QCOMPARE(counterValue(m_db->filePath(QStringLiteral("z21.ini"))), 1);
}

// Refusing the step still inserts a number, namely the current one: from 7, Yes gives 8 and No
// gives 7.
void TestMacros::counterAsksBeforeStepping_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("after");
    QTest::newRow("Yes steps") << true << "Nr. 8" << 8;
    QTest::newRow("No keeps") << false << "Nr. 7" << 7;
}

void TestMacros::counterAsksBeforeStepping()
{
    QFETCH(bool, yes);
    QFETCH(QString, expected);
    QFETCH(int, after);
    const QString file = m_db->filePath(QStringLiteral("z.ini"));
    QVERIFY(writeCounter(file, 7));
    ScriptedDialogs dialogs;
    dialogs.answer(yes ? zk::ui::Button::Yes : zk::ui::Button::No);
    QCOMPARE(m_macros->CheckIniMacro(QStringLiteral("Nr. %?NUM\"z.ini\""), QStringLiteral("Nummer"), nullptr, true),
             expected);
    QCOMPARE(dialogs.calls().size(), 1);
    // The question shows the state before the step, so the user decides on 7 and not on the number
    // that Yes would give.
    QCOMPARE(dialogs.calls().at(0).text, QStringLiteral("Momentaner Zählerstand \"7\", Zähler verändern?"));
    QCOMPARE(dialogs.calls().at(0).buttons, zk::ui::Buttons(zk::ui::Button::Yes | zk::ui::Button::No));
    QCOMPARE(counterValue(file), after);
    // %?NUM is never taken back.
    m_macros->CancelIniMacro(QStringLiteral("Nr. %?NUM\"z.ini\""));
    QCOMPARE(counterValue(file), after);
}

// Runs this executable twice against one counter file. The file does not exist at first, so its
// creation is contested as well as the later steps.
void TestMacros::twoProcessesNeverDrawTheSameNumber()
{
    const QString file = m_db->filePath(QStringLiteral("shared.ini"));
    const int perProcess = 500;
    QProcess first;
    QProcess second;
    const QStringList args{QStringLiteral("--draw"), file, QString::number(perProcess)};
    first.start(QCoreApplication::applicationFilePath(), args);
    // Both processes are started before either is waited for; waiting in between would run them
    // one after the other and test no overlap.
    second.start(QCoreApplication::applicationFilePath(), args);
    QVERIFY(first.waitForFinished(240000));
    QVERIFY(second.waitForFinished(240000));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(second.exitCode(), 0);

    // The set drops duplicates while lines counts every number printed. If both processes drew 17
    // once, there would be 1000 lines but only 999 entries.
    QSet<int> numbers;
    int lines = 0;
    for (QProcess *p : {&first, &second}) {
        const QList<QByteArray> out = p->readAllStandardOutput().split('\n');
        for (const QByteArray &line : out) {
            // Splitting at the line ends leaves an empty piece after the last one; converted, it
            // would count as a drawn 0.
            if (line.isEmpty())
                continue;
            ++lines;
            numbers.insert(line.toInt());
        }
    }
    QCOMPARE(lines, 2 * perProcess);
    QCOMPARE(numbers.size(), 2 * perProcess);
    // No step may be lost either: 2 * 500 draws from a new file, which starts at 1, must end at
    // 1000.
    QCOMPARE(counterValue(file), 2 * perProcess);
    QVERIFY(!QFile::exists(file + QStringLiteral(".lock")));
}

void TestMacros::drawWaitsForAnotherUsersLockWithoutFreezing()
{
    const QString file = m_db->filePath(QStringLiteral("held.ini"));
    QVERIFY(writeCounter(file, 41));
    // Another user's draw holds the lock for 300 ms.
    auto other = std::make_unique<QLockFile>(file + QStringLiteral(".lock"));
    // A timeout of 0 takes the lock at once or fails. It has to be held before DrawCounter starts,
    // or there would be nothing to wait for.
    QVERIFY(other->tryLock(0));
    BusyState busy;
    bool busyDuringWait = false;
    int ticks = 0;
    // These ticks can only be counted while DrawCounter lets events through, so they show that the
    // window would stay responsive during the wait.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(20);
    // Runs inside the wait of DrawCounter. It samples the busy state first and then destroys the
    // QLockFile, which releases the lock and lets the draw go on.
    QTimer::singleShot(300, [&] {
        busyDuringWait = busy.isBusy();
        other.reset();
    });
    QElapsedTimer clock;
    clock.start();
    QString error;
    // Only the main thread's event loop can end the other user's lock here: a
    // wait that blocked it would run out after 15 s without a number.
    QCOMPARE(DrawCounter(file, CounterStep::AsConfigured, &error, &busy), std::optional<int>(42));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(clock.elapsed() >= 300);
    QVERIFY(clock.elapsed() < 5000);
    // A tick every 20 ms allows about 15 in 300 ms; asking for 5 leaves room for a slow machine.
    QVERIFY(ticks >= 5);
    QVERIFY(busyDuringWait);
    // The busy state belongs to the wait alone and must be released again when the draw returns.
    QVERIFY(!busy.isBusy());
    QCOMPARE(counterValue(file), 42);
}

void TestMacros::cancelStepsBackOwnNumberOnly()
{
    const QString file = m_db->filePath(QStringLiteral("z.ini"));
    QVERIFY(writeCounter(file, 10));
    const QString preset = QStringLiteral("%NUM\"z.ini\"");
    ScriptedDialogs dialogs;

    // Drawn and cancelled: the number goes back.
    QCOMPARE(m_macros->CheckIniMacro(preset, QString(), nullptr, true), QStringLiteral("11"));
    // Cancelling takes the preset text, not the number. TextMacros has to remember what it drew
    // for that text, which the later steps of this test depend on.
    m_macros->CancelIniMacro(preset);
    QCOMPARE(counterValue(file), 10);

    // Another user draws after us: our number stays given, so is theirs.
    QCOMPARE(m_macros->CheckIniMacro(preset, QString(), nullptr, true), QStringLiteral("11"));
    // Calling DrawCounter directly plays the other user, because the draw bypasses what m_macros
    // remembers.
    QCOMPARE(DrawCounter(file), std::optional<int>(12));
    // The file now holds 12 and our number was 11, so it is left alone. Stepping back to 11 would
    // hand out 12 a second time at the next draw.
    m_macros->CancelIniMacro(preset);
    QCOMPARE(counterValue(file), 12);

    // Nothing drawn by this user: nothing is taken back.
    m_macros->CancelIniMacro(preset);
    QCOMPARE(counterValue(file), 12);

    // Two numbers drawn by one preset, both taken back.
    QCOMPARE(m_macros->CheckIniMacro(preset + u'-' + preset, QString(), nullptr, true), QStringLiteral("13-14"));
    // Both draws are undone, from 14 over 13 to 12, the state before the preset was expanded.
    m_macros->CancelIniMacro(preset + u'-' + preset);
    QCOMPARE(counterValue(file), 12);
    QVERIFY(dialogs.calls().isEmpty());
}

// A full disk: the draw is refused with a German text that names the file,
// and the counter keeps its bytes; with room again the next number follows.
void TestMacros::drawOnAFullDiskKeepsTheCounter()
{
    const QString file = m_db->filePath(QStringLiteral("voll.ini"));
    QVERIFY(writeCounter(file, 7));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    QString error;
    {
        // The limit applies only while this object lives. The block ends it before the checks and
        // before the last draw, which needs to write again.
        zk::test::FileSizeLimit full(0);
        QCOMPARE(DrawCounter(file, CounterStep::Up, &error), std::optional<int>());
    }
    QVERIFY2(error.contains(file) && error.contains(QStringLiteral("Datenträger voll")), qPrintable(error));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    f.close();
    // A failed draw must also give up its lock, or the next user would wait for nobody.
    QVERIFY(!QFile::exists(file + QStringLiteral(".lock")));
    // The refused draw used up no number: the counter still stands at 7, so the next one is 8 and
    // not 9.
    QCOMPARE(DrawCounter(file, CounterStep::Up), std::optional<int>(8));
}

void TestMacros::fieldValueHoldingMacrosStaysLiteral()
{
    const QString outside = m_db->filePath(QStringLiteral("x.ini"));
    // The record value contains a counter, a question, a date code and a value list, so expanding
    // it by mistake would show in the text, in a file or in a dialog.
    const QString value = QStringLiteral("%NUM\"") + outside + QStringLiteral("\" %ASK %DATE a;b");
    m_context.record.set(QStringLiteral("Notiz"), value);
    m_context.setTableSettings(m_db->filePath(QStringLiteral("Zeichnungen.ini")),
                               "[Default]\r\nBemerkung=<Notiz> %DATE\r\n");
    ScriptedDialogs dialogs;
    QString result;
    QVERIFY(m_macros->CheckforEnter(result, QStringLiteral("Bemerkung"), &m_context.record, QStringLiteral("Default")));
    // Only the %DATE written in the preset is expanded; the one that came in through <Notiz>
    // stays. Field values must therefore not pass through the macro expansion after they are
    // inserted.
    QCOMPARE(result, value + QStringLiteral(" 03.01.2021"));
    QVERIFY(!QFile::exists(outside));
    QVERIFY(dialogs.calls().isEmpty());
    QVERIFY(m_picked.isEmpty());
}

// The rows separate "no preset" from "empty preset": a missing key or the value ERROR returns
// false and leaves the caller's text untouched, while an empty value returns true and clears it.
void TestMacros::checkforEnter_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain value, trimmed") << QByteArray("[Default]\r\nWerkstoff=  S235  \r\n") << "Werkstoff" << true
                                          << "S235";
    QTest::newRow("reference and macro") << QByteArray("[Default]\r\nTitel=<Name> vom %DATE\r\n") << "Titel" << true
                                         << "Welle vom 03.01.2021";
    QTest::newRow("counter in a preset") << QByteArray("[Default]\r\nNr=%NUM\"z.ini\"\r\n") << "Nr" << true << "1";
    // Section and key both differ in case from what is asked for, and both are still found.
    QTest::newRow("key in other case") << QByteArray("[default]\r\nWERKSTOFF=S355\r\n") << "Werkstoff" << true
                                       << "S355";
    QTest::newRow("missing key") << QByteArray("[Default]\r\nA=1\r\n") << "Werkstoff" << false << "unchanged";
    QTest::newRow("ERROR means missing") << QByteArray("[Default]\r\nWerkstoff=ERROR\r\n") << "Werkstoff" << false
                                         << "unchanged";
    QTest::newRow("empty value") << QByteArray("[Default]\r\nWerkstoff=\r\n") << "Werkstoff" << true << "";
}

void TestMacros::checkforEnter()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, field);
    QFETCH(bool, found);
    QFETCH(QString, expected);
    m_context.record.set(QStringLiteral("Name"), QStringLiteral("Welle"));
    m_context.setTableSettings(m_db->filePath(QStringLiteral("Zeichnungen.ini")), settings);
    ScriptedDialogs dialogs;
    // The marker makes an untouched result distinguishable from one that was set to empty.
    QString result = QStringLiteral("unchanged");
    QCOMPARE(m_macros->CheckforEnter(result, field, &m_context.record, QStringLiteral("Default")), found);
    QCOMPARE(result, expected);

    // Without a mask window there are no table settings.
    m_context.mask = false;
    // The first call may have overwritten the marker, so it is set again before the second one.
    result = QStringLiteral("unchanged");
    QVERIFY(!m_macros->CheckforEnter(result, field, &m_context.record, QStringLiteral("Default")));
    QCOMPARE(result, QStringLiteral("unchanged"));
}

void TestMacros::valueList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expected");
    // Unquoted blanks separate items just as semicolons do, so "hell rot;blau" offers three items;
    // quotes are needed to keep "hell rot" together.
    QTest::newRow("words split by blanks too") << "hell rot;blau" << QStringList{"hell", "rot", "blau"} << "rot"
                                               << "rot";
    QTest::newRow("quoted items keep blanks") << "\"hell rot\",blau" << QStringList{"hell rot", "blau"} << "hell rot"
                                              << "hell rot";
    // The codes are replaced before the text is split: "%USERKURZ;%TT" becomes "HH;03" and then
    // the items HH and 03.
    QTest::newRow("codes expanded first") << "%USERKURZ;%TT" << QStringList{"HH", "03"} << "03" << "03";
    QTest::newRow("cancelled gives empty") << "a;b" << QStringList{"a", "b"} << "" << "";
}

void TestMacros::valueList()
{
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    QFETCH(QString, answer);
    QFETCH(QString, expected);
    FakeRecord record;
    // The third argument is the field's label, which the picker must show in place of the field
    // name Farbe.
    record.set(QStringLiteral("Farbe"), QString(), QStringLiteral("Oberfläche"));
    m_pickAnswer = answer;
    QCOMPARE(m_macros->CheckIniMacro(text, QStringLiteral("Farbe"), &record, true), expected);
    QCOMPARE(m_picked, items);
    QCOMPARE(m_pickLabel, QStringLiteral("Oberfläche"));

    // A field without label, or not in the data set, is named as it is.
    m_macros->CheckIniMacro(text, QStringLiteral("Fehlt"), &record, true);
    QCOMPARE(m_pickLabel, QStringLiteral("Fehlt"));
}

void TestMacros::pickListDialog()
{
    TfrmMultiIni dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Wert auswählen"));
    QCOMPARE(dialog.Label1->text(), QStringLiteral("Gesuchter Wert für das Feld:"));
    dialog.setField(QStringLiteral("Oberfläche"));
    dialog.setItems({QStringLiteral("rot"), QStringLiteral("grün"), QStringLiteral("blau")});
    QCOMPARE(dialog.selectedValue(), QStringLiteral("rot")); // the first item is selected
    dialog.show();
    dialog.ListBox1->setFocus();
    // The keys go to the list, which has the focus in use. One step down moves from rot to grün,
    // and Return there must accept the whole dialog.
    QTest::keyClick(dialog.ListBox1, Qt::Key_Down);
    QTest::keyClick(dialog.ListBox1, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.selectedValue(), QStringLiteral("grün"));

    // A second dialog is used so that the Accepted result of the first cannot influence the check
    // for Escape.
    TfrmMultiIni escaped;
    escaped.setItems({QStringLiteral("a")});
    escaped.show();
    QTest::keyClick(escaped.ListBox1, Qt::Key_Escape);
    QCOMPARE(escaped.result(), int(QDialog::Rejected));
}

void TestMacros::userMacros_data()
{
    QTest::addColumn<bool>("option");
    // Enter arrives either as the character code 13 or as Qt::Key_Return, and both must trigger
    // the lookup.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("expected");
    QTest::newRow("hit on Enter") << true << 13 << "mfg" << true << "Mit freundlichen Grüßen, Hans";
    QTest::newRow("hit ignores case") << true << int(Qt::Key_Return) << "MFG" << true << "Mit freundlichen Grüßen, Hans";
    // Folding case for ASCII letters alone would not match Ü with ü, so the lookup has to compare
    // by Unicode rules.
    QTest::newRow("umlaut key in other case") << true << 13 << "GRÜSSE" << true << "Viele Grüße";
    QTest::newRow("whole value only") << true << 13 << "mf" << false << "mf";
    QTest::newRow("other key") << true << int(Qt::Key_Tab) << "mfg" << false << "mfg";
    QTest::newRow("option off") << false << 13 << "mfg" << false << "mfg";
    // The macro <Notiz> is replaced once by the field's value; the <Vorname> and %DATE inside that
    // value are not expanded again.
    QTest::newRow("field value stays literal") << true << 13 << "ref" << true << "<Vorname> %DATE";
}

void TestMacros::userMacros()
{
    QFETCH(bool, option);
    QFETCH(int, key);
    QFETCH(QString, typed);
    QFETCH(bool, found);
    QFETCH(QString, expected);
    HelperSettings settings = testSettings(m_db->path(), m_home->dataHome() + QStringLiteral("/Zalkor/"));
    settings.useMacroOption = option;
    // Replaces the settings from init() before macroTable() is called, so that the table and the
    // lookup work with the same settings.
    m_macros->setSettings([settings] { return settings; });
    m_context.record.set(QStringLiteral("Vorname"), QStringLiteral("Hans"));
    m_context.record.set(QStringLiteral("Notiz"), QStringLiteral("<Vorname> %DATE"));
    MacroTable *table = m_macros->macroTable();
    QVERIFY(table);
    QVERIFY(table->setMacro(QStringLiteral("mfg"), QStringLiteral("Mit freundlichen Grüßen, <Vorname>")));
    QVERIFY(table->setMacro(QStringLiteral("grüsse"), QStringLiteral("Viele Grüße")));
    QVERIFY(table->setMacro(QStringLiteral("ref"), QStringLiteral("<Notiz>")));
    QString text = typed;
    QCOMPARE(m_macros->Checkformacro(text, key), found);
    QCOMPARE(text, expected);
}

void TestMacros::macroStartingAProgram()
{
    HelperSettings settings = testSettings(m_db->path(), m_home->dataHome() + QStringLiteral("/Zalkor/"));
    settings.useMacroOption = true;
    m_macros->setSettings([settings] { return settings; });
    // A blank, a quote and a semicolon would break up or end an argument if the command line were
    // split after the value was inserted.
    m_context.record.set(QStringLiteral("Datei"), QStringLiteral("a b\"; rm x"));
    m_context.record.set(QStringLiteral("Programm"), QStringLiteral("/usr/bin/evil.exe"));
    QList<QStringList> started;
    const ProgramStarter previous = setProgramStarter(
        [&started](const QString &program, const QStringList &args, const QString &, zk::shell::ShowMode) {
            started.append(QStringList{program} + args);
            return zk::shell::StartResult{};
        });
    // A failing QCOMPARE returns from the test early. The guard puts the previous starter back in
    // that case too; otherwise the installed one would keep a reference to the destroyed list.
    const auto restore = qScopeGuard([previous] { setProgramStarter(previous); });
    MacroTable *table = m_macros->macroTable();
    QVERIFY(table);
    QVERIFY(table->setMacro(QStringLiteral("rechner"), QStringLiteral("\"/opt/Tools/Calc.exe\" -f <Datei>")));
    QVERIFY(table->setMacro(QStringLiteral("prg"), QStringLiteral("<Programm>")));
    ScriptedDialogs dialogs;

    QString text = QStringLiteral("Rechner");
    QVERIFY(m_macros->Checkformacro(text, 13));
    QCOMPARE(text, QString());
    // The macro text is split into program and arguments before <Datei> is filled in, so the value
    // arrives as one argument with its special characters. The field is emptied, as a program
    // start leaves no text to enter.
    QCOMPARE(started, (QList<QStringList>{{"/opt/Tools/Calc.exe", "-f", "a b\"; rm x"}}));

    // A record value naming a program is text, not a start.
    text = QStringLiteral("prg");
    QVERIFY(m_macros->Checkformacro(text, 13));
    QCOMPARE(text, QStringLiteral("/usr/bin/evil.exe"));
    // The count still stands at one from the first macro, so the second call started nothing.
    QCOMPARE(started.size(), 1);
    QVERIFY(dialogs.calls().isEmpty());
}

void TestMacros::macroEditor()
{
    // The table outlives the editor, which works on a pointer to it. The user name h.huber becomes
    // h_huber in the table name, with the dot replaced.
    MacroTable table(MacroTable::defaultFile(m_home->dataHome() + QStringLiteral("/Zalkor")), QStringLiteral("h.huber"));
    QVERIFY(table.open());
    QCOMPARE(table.tableName(), QStringLiteral("h_huber"));
    QVERIFY(table.setMacro(QStringLiteral("gr"), QStringLiteral("Grüße")));

    ScriptedDialogs dialogs;
    TfrmMacro editor(&table);
    QCOMPARE(editor.windowTitle(), QStringLiteral("Makros"));
    QCOMPARE(editor.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Kürzel"));
    QCOMPARE(editor.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Textvariable"));
    QCOMPARE(editor.edNewKey->placeholderText(), QStringLiteral("neues Makro hier eintragen"));
    QCOMPARE(editor.btnSchliessen->text(), QStringLiteral("&Schliessen"));
    QCOMPARE(editor.btnOk->text(), QStringLiteral(" &OK       "));
    editor.show();
    QCOMPARE(editor.model()->rowCount(), 1);

    // A new entry typed into the new-entry line is stored at Enter.
    QTest::keyClicks(editor.edNewKey, QStringLiteral("dat"));
    QTest::keyClicks(editor.edNewValue, QStringLiteral("Datum: %DATE"));
    QTest::keyClick(editor.edNewValue, Qt::Key_Return);
    QCOMPARE(table.lookup(QStringLiteral("DAT")), std::optional<QString>(QStringLiteral("Datum: %DATE")));
    QCOMPARE(editor.model()->rowCount(), 2);
    QVERIFY(editor.edNewKey->text().isEmpty());

    // The same key in other case is refused: lookups ignore case.
    editor.edNewKey->setText(QStringLiteral("GR"));
    editor.edNewValue->setText(QStringLiteral("anders"));
    // The refusal is reported through one dialog and a false result, and the stored text for gr
    // must survive the attempt.
    QVERIFY(!editor.addNewEntry());
    QCOMPARE(dialogs.calls().size(), 1);
    QCOMPARE(table.lookup(QStringLiteral("gr")), std::optional<QString>(QStringLiteral("Grüße")));

    // Keys are at most 15 characters.
    editor.edNewKey->clear();
    // Seventeen characters are typed and the last two are dropped by the input line itself.
    QTest::keyClicks(editor.edNewKey, QStringLiteral("abcdefghijklmnopq"));
    QCOMPARE(editor.edNewKey->text().size(), 15);

    // "Schliessen" drops an edit that was not posted.
    const int row = editor.model()->index(0, 0).data().toString() == QLatin1String("dat") ? 0 : 1;
    // The change lives in the model alone until it is posted, so the table must still return the
    // old text after closing.
    QVERIFY(editor.model()->setData(editor.model()->index(row, 1), QStringLiteral("geändert")));
    editor.SchliessenClick();
    QCOMPARE(table.lookup(QStringLiteral("dat")), std::optional<QString>(QStringLiteral("Datum: %DATE")));
    QVERIFY(!editor.isVisible());
}

void TestMacros::settingsComeFromTheSettingsStore()
{
    StandaloneConfigHost host;
    ConfigContext context;
    context.host = &host;
    context.userFolder = m_home->dataHome() + QStringLiteral("/Zalkor/");
    context.commonFolder = m_home->dataDirs() + QStringLiteral("/Zalkor/");
    std::unique_ptr<TfrmConfig> config;
    {
        ScriptedDialogs loading; // whatever a first start reports is not this test's business
        config = std::make_unique<TfrmConfig>(context);
        loading.clear();
    }
    config->beDBPfad->setText(m_db->path() + u'/');
    config->edDBUser->setText(QStringLiteral("DBUSER1"));
    config->edUserName->setText(QStringLiteral("Name"));
    config->edUsernameKurz->setText(QStringLiteral("Kurz"));
    // Distinct short texts show which input feeds which code. %USER and %USERNAME share the name,
    // and %USERPOS and %USERPOSITION share the position, which explains the repeated values
    // expected below.
    config->edUserEmail->setText(QStringLiteral("Mail"));
    config->edUserTelefon->setText(QStringLiteral("Tel"));
    config->edUserFAX->setText(QStringLiteral("Fax"));
    config->edUserPosition->setText(QStringLiteral("Pos"));
    config->cbUseMakroOption->setChecked(true);
    // The function reads the dialog at each call, through a reference to the local pointer. It
    // must not be called once config is gone.
    m_macros->setSettings([&config] { return HelperSettingsFromConfig(*config); });

    ScriptedDialogs dialogs;
    QCOMPARE(m_macros->CheckIniMacro(QStringLiteral("%USERKURZ|%USEREMAIL|%USERTELEFON|%USERFAX|%USERPOSITION|"
                                                    "%USERPOS|%DBUSER|%USERNAME|%USER|%NUM\"z.ini\""),
                                     QString(), nullptr, true),
             QStringLiteral("Kurz|Mail|Tel|Fax|Pos|Pos|DBUSER1|Name|Name|1"));
    QCOMPARE(counterValue(m_db->filePath(QStringLiteral("z.ini"))), 1);
    const HelperSettings settings = HelperSettingsFromConfig(*config);
    QCOMPARE(settings.userFolder, context.userFolder);
    QVERIFY(settings.useMacroOption);
    // The login name is not entered in the dialog above and depends on the machine, so the test
    // asks only that there is one.
    QVERIFY(!settings.loginUser.isEmpty());
    // m_macros outlives the local config, so the function that refers to it is removed before the
    // test returns.
    m_macros->setSettings({});
}

int main(int argc, char **argv)
{
    // Handled before QApplication is created, so the drawing process needs no graphical display.
    // The four arguments are the program, the switch, the counter file and the number of draws, as
    // twoProcessesNeverDrawTheSameNumber() passes them.
    if (argc == 4 && qstrcmp(argv[1], "--draw") == 0) {
        QCoreApplication app(argc, argv);
        return drawNumbers(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    }
    QApplication app(argc, argv);
    TestMacros test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_macros.moc"
