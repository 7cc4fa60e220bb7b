/*
 * Runs the launcher against temporary folders, small shell scripts and an in-process DDE server to
 * check how commands, documents and record files get opened. The free functions take a command
 * line or a built argument list; ExtLauncher::ExecwithPrgExt goes further and chooses by extension
 * entry, rights, template, CAD opener and DDE before it comes to a program. Tests that only need
 * to know what would start put a RecordedStarts in place first, while those about waiting or
 * quoting let real scripts run and read args.txt. Dialogs are caught by ScriptedDialogs, so an
 * unexpected message fails a test. The program starter, the desktop opener and the path map are
 * shared by the whole process and have to be put back after use.
 */
#include "core/settings/ExtPrg.h"
#include "core/launch/Launch.h"
#include "core/placeholders/Placeholders.h"
#include "core/rights/Rights.h"

#include "platform/dde/Server.h"
#include "platform/fs/PathMap.h"
#include "platform/ini/IniFile.h"
#include "platform/shell/Desktop.h"

#include "tests/core/textfakes/FakeContext.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testhome.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using zk::test::ScriptedDialogs;

namespace {

// One start exactly as it reached the program starter, after splitting and path mapping, so a test
// can compare the argument list item by item instead of a joined command line.
struct Start
{
    QString program;
    QStringList arguments;
    QString folder;
    zk::shell::ShowMode mode;
};

// Records the program starts instead of starting anything, for the life of
// the object.
class RecordedStarts
{
public:
    // Swaps in a starter that notes the call and returns a default StartResult, which callers take
    // as success: ExecPrg then gives 42. The lambda holds this, so the object has to stay where it
    // was created while it is installed.
    RecordedStarts()
    {
        m_previous = setProgramStarter([this](const QString &program, const QStringList &args, const QString &folder,
                                              zk::shell::ShowMode mode) {
            starts.append({program, args, folder, mode});
            return zk::shell::StartResult{};
        });
    }
    // Puts the former starter back. Without this, the next start in the process would call a
    // lambda whose object is gone.
    ~RecordedStarts() { setProgramStarter(m_previous); }

    QList<Start> starts;

private:
    ProgramStarter m_previous;
};

// Replaces the whole content of the file. The parent folder must exist, otherwise opening fails
// and the result is false; callers wrap the call in QVERIFY for that reason.
bool writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions permissions = {})
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(bytes);
    f.close();
    // An empty permission set means the mode is left as created. With a set given, a failed change
    // of mode also makes the result false.
    return permissions == QFile::Permissions() || f.setPermissions(permissions);
}

const QFile::Permissions kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// A script that writes its working folder and then its arguments, one a
// line, to "args.txt" beside itself (complete or not at all).
const QByteArray kRecorder = "#!/bin/sh\n"
                             "out=\"$(dirname \"$0\")/args.txt\"\n"
                             "pwd > \"$out.tmp\"\n"
                             "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.tmp\"; done\n"
                             "mv \"$out.tmp\" \"$out\"\n";

// Gives the lines of a recorder's output, or an empty list when the file cannot be opened, so a
// missing file shows up as a failed comparison.
QStringList readLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLocal8Bit(f.readAll()).split(u'\n');
    // The final line feed leaves an empty last item: "a\nb\n" splits into a, b and an empty
    // string, and two lines remain. An empty argument in the middle is kept.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

// Qt Test uses one object for the whole run and calls init() before and cleanup() after each test
// function and each data row, so the members carry nothing from one row to the next as long as
// init() resets them.
class TestLaunch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void execPrgSplitsProgramFirst_data();
    void execPrgSplitsProgramFirst();
    void execErrors_data();
    void execErrors();
    void documentOpensWithDesktopProgram();
    void runAsIsRefused();
    void valueWithQuoteStaysOneArgument_data();
    void valueWithQuoteStaysOneArgument();
    void execPrgWait();
    void execPrgandWait();
    void getTemplate_data();
    void getTemplate();
    void ddeOpenAfterTemplateCopy_data();
    void ddeOpenAfterTemplateCopy();
    void noServiceStartsTheProgramWithTheFile();
    void sectionTemplateNamesTheFile();
    void recordFileIsOpenedNeverRun_data();
    void recordFileIsOpenedNeverRun();
    void right9RefusedStartsNothing();
    void cadOpenerTakesOver();

private:
    // Builds m_launcher from members that init() has already reset.
    void setUpLauncher();

    std::unique_ptr<zk::test::TestHome> m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_script;
    QString m_template;
    // The launcher is given the address of this object, so a test can change the record, the table
    // or its settings after init() and the next call sees it.
    FakeContext m_context;
    AccessRights m_rights;
    // The one entry that stands for both .DWG and .IPT. Tests fill in just the fields they need;
    // the rest keep their defaults.
    PExtList m_entry;
    std::unique_ptr<ExtLauncher> m_launcher;
    // Counts how often the launcher asked for the application to be minimized.
    int m_minimized = 0;
};

// Stands in for the CAD links: it claims .IPT in either case and declines other extensions, which
// the launcher must then handle itself.
class RecordingCadOpener : public CadOpener
{
public:
    bool openDocument(const QString &ext, const QString &file, const PExtList &) override
    {
        // Noted before the decision, so declined files appear in the list too.
        opened.append(ext + u'|' + file);
        return ext.compare(QLatin1String(".IPT"), Qt::CaseInsensitive) == 0;
    }
    QStringList opened;
};

// Order matters here: the folder comes before the files in it, and the context, rights and entry
// are reset before the launcher is tied to them.
void TestLaunch::init()
{
    m_home = std::make_unique<zk::test::TestHome>();
    m_dir = std::make_unique<QTemporaryDir>();
    m_script = m_dir->filePath(QStringLiteral("rec.sh"));
    QVERIFY(writeFile(m_script, kRecorder, kExecutable));
    m_template = m_dir->filePath(QStringLiteral("vorlage.dwg"));
    QVERIFY(writeFile(m_template, "TEMPLATE"));
    m_context = FakeContext();
    // Gives the table an empty settings file, so no section names a template or a file until a
    // test sets its own.
    m_context.setTableSettings(m_dir->filePath(QStringLiteral("Zeichnungen.ini")), QByteArray());
    m_rights = AccessRights();
    m_entry = PExtList();
    m_minimized = 0;
    setUpLauncher();
}

// The launcher goes first because it was built on m_rights and its callbacks reach into the other
// members. The path map is global: the X: drive added by one test would otherwise still be mapped
// in the next.
void TestLaunch::cleanup()
{
    m_launcher.reset();
    zk::fs::pathMap().clear();
    m_dir.reset();
    m_home.reset();
}

void TestLaunch::setUpLauncher()
{
    m_launcher = std::make_unique<ExtLauncher>(m_rights);
    m_launcher->setContext([this] { return &m_context; });
    // A null pointer means the extension has no entry, as for .XYZ. The comparison ignores case,
    // so .dwg and .DWG find the same entry.
    m_launcher->setExtEntries([this](const QString &ext) -> const PExtList * {
        return ext.compare(QLatin1String(".DWG"), Qt::CaseInsensitive) == 0
                    || ext.compare(QLatin1String(".IPT"), Qt::CaseInsensitive) == 0
                   ? &m_entry
                   : nullptr;
    });
    m_launcher->setMinimizeApplication([this] { ++m_minimized; });
}

void TestLaunch::execPrgSplitsProgramFirst_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("folder");

    // The program ends at its own extension, not at whichever known extension a search meets
    // first: looking for .exe before .cmd would take "run.cmd C:\x.exe" as one program name. The
    // next row guards the opposite mix.
    QTest::newRow(".cmd program with an .exe argument")
        << "run.cmd C:\\x.exe" << "" << "run.cmd" << QStringList{"C:\\x.exe"} << "";
    QTest::newRow(".exe program with a .bat argument")
        << "/opt/cad/Cad.exe /script C:\\run.bat" << "" << "/opt/cad/Cad.exe" << QStringList{"/script", "C:\\run.bat"}
        << "";
    QTest::newRow("quoted path with blanks keeps its case")
        << "\"/opt/My CAD/Bin/Cad.EXE\" -f \"a b.dwg\"" << "" << "/opt/My CAD/Bin/Cad.EXE"
        << QStringList{"-f", "a b.dwg"} << "";
    // With X: mapped to /srv/x, X:\Prg\Tool.exe becomes /srv/x/Prg/Tool.exe and the working folder
    // X:\Arbeit becomes /srv/x/Arbeit. The argument /p looks like a path but stays as it is.
    QTest::newRow("Windows program and folder through the path map")
        << "X:\\Prg\\Tool.exe /p" << "X:\\Arbeit" << "/srv/x/Prg/Tool.exe" << QStringList{"/p"} << "/srv/x/Arbeit";
    QTest::newRow("program without any extension") << "viewer --fit" << "" << "viewer" << QStringList{"--fit"} << "";
}

// The programs in the rows need not exist, since the starter is replaced. The drive has to be
// mapped before ExecPrg runs, because the names are translated during that call.
void TestLaunch::execPrgSplitsProgramFirst()
{
    QFETCH(QString, command);
    QFETCH(QString, dir);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, folder);
    QVERIFY(zk::fs::pathMap().add(QStringLiteral("X:"), QStringLiteral("/srv/x")));
    RecordedStarts recorded;
    ScriptedDialogs dialogs;
    // 42 is the result for an accepted start, and show value 3 has to arrive as ShowMaximized.
    QCOMPARE(ExecPrg(command, dir, false, 3), 42);
    QCOMPARE(recorded.starts.size(), 1);
    QCOMPARE(recorded.starts.at(0).program, program);
    QCOMPARE(recorded.starts.at(0).arguments, arguments);
    QCOMPARE(recorded.starts.at(0).folder, folder);
    QCOMPARE(recorded.starts.at(0).mode, zk::shell::ShowMode::ShowMaximized);
    QVERIFY(dialogs.calls().isEmpty());
}

// The names are joined to the test folder, where only vorlage.dwg exists. That separates a missing
// file (2), a missing folder (3) and a document that is there but has no program to open it (31).
void TestLaunch::execErrors_data()
{
    QTest::addColumn<QString>("name"); // inside the test folder
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("missing program") << "fehlt.exe" << 2 << "Datei wurde nicht gefunden.";
    QTest::newRow("missing folder") << "gibtsnicht/prog" << 3 << "Verzeichnis wurde nicht gefunden.";
    // The document goes to the desktop's program, which is missing here.
    QTest::newRow("document without a program for it") << "vorlage.dwg" << 31 << "";
}

// No RecordedStarts here: the error codes have to come from the real start code, which a recording
// starter would hide behind its success result.
void TestLaunch::execErrors()
{
    QFETCH(QString, name);
    QFETCH(int, code);
    QFETCH(QString, text);
    const QString program = m_dir->filePath(name);
    // Points the desktop opener at a file that does not exist, so the result does not depend on
    // what the machine has installed. The guard resets it even when a QCOMPARE leaves the function
    // early.
    zk::shell::setOpenerProgram(m_dir->filePath(QStringLiteral("kein-opener")));
    const auto restore = qScopeGuard([] { zk::shell::setOpenerProgram(QString()); });
    ScriptedDialogs dialogs;
    QCOMPARE(ExecPrg(u'"' + program + QStringLiteral("\" /x"), QString(), false, 1), code);
    QCOMPARE(dialogs.calls().size(), 1);
    QCOMPARE(dialogs.calls().at(0).icon, zk::ui::Icon::None);
    QCOMPARE(dialogs.calls().at(0).text, text + u'\n' + program);

    dialogs.clear();
    // With no command at all the code is 2 as well, and the message ends after the line feed
    // because there is no program name to add.
    QCOMPARE(ExecPrg(QString(), QString(), false, 1), 2);
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Datei wurde nicht gefunden.\n")});
}

// vorlage.dwg is not executable, so it is handed to the opener. The opener gets the document
// alone: the "/p" after it is dropped, while the working folder is passed on.
void TestLaunch::documentOpensWithDesktopProgram()
{
    zk::shell::setOpenerProgram(m_script);
    const auto restore = qScopeGuard([] { zk::shell::setOpenerProgram(QString()); });
    RecordedStarts recorded;
    ScriptedDialogs dialogs;
    QCOMPARE(ExecPrg(u'"' + m_template + QStringLiteral("\" /p"), m_dir->path(), false, 1), 42);
    QCOMPARE(recorded.starts.size(), 1);
    QCOMPARE(recorded.starts.at(0).program, m_script);
    QCOMPARE(recorded.starts.at(0).arguments, QStringList{m_template});
    QCOMPARE(recorded.starts.at(0).folder, m_dir->path());
    QVERIFY(dialogs.calls().isEmpty());
}

// The third parameter asks for a start as administrator. The script could be run, yet the request
// is refused with a warning before the starter is reached, rather than started with normal rights.
void TestLaunch::runAsIsRefused()
{
    RecordedStarts recorded;
    ScriptedDialogs dialogs;
    const int code = ExecPrg(m_script, QString(), true, 1);
    QVERIFY(!ExecSucceeded(code));
    QVERIFY(recorded.starts.isEmpty());
    QCOMPARE(dialogs.calls().size(), 1);
    QCOMPARE(dialogs.calls().at(0).icon, zk::ui::Icon::Warning);
    QCOMPARE(dialogs.calls().at(0).text, QStringLiteral("Das Starten als Administrator (\"Ausführen als\") ist auf diesem System nicht möglich."));
}

void TestLaunch::valueWithQuoteStaysOneArgument_data()
{
    QTest::addColumn<bool>("throughExtension");
    QTest::newRow("field value in a command template") << false;
    QTest::newRow("file name opened with its program") << true;
}

// Real scripts run here, because only the arguments a process receives show whether the value
// stayed whole. The value would end a quoted string at its quote mark, and a shell would then run
// "touch x".
void TestLaunch::valueWithQuoteStaysOneArgument()
{
    QFETCH(bool, throughExtension);
    const QString value = QStringLiteral("a b\"; touch x");
    const QString work = m_dir->filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(work));
    ScriptedDialogs dialogs;
    QString expected;
    // A DDE service that would take the open command: a name with a quote
    // must not go into a DDE macro.
    zk::dde::Server server(QStringLiteral("FakeCad"), QStringLiteral("System"));
    QVERIFY(server.listen());
    int transactions = 0;
    server.setExecuteHandler([&](const QByteArray &) {
        ++transactions;
        return true;
    });
    if (throughExtension) {
        m_entry.PrgDDEService = QStringLiteral("FakeCad");
        m_entry.PrgDDETopic = QStringLiteral("System");
        m_entry.PrgDDEOpen = QStringLiteral("[OPEN(\"%1\")]");
        m_entry.PrgFile = u'"' + m_script + QStringLiteral("\" \"%1\"");
        // The template has its own quotes around %1, so a value put in before splitting would
        // close them early. The whole name, blanks and quote included, has to arrive as one
        // argument.
        m_entry.PrgPfad = work;
        m_entry.PrgZKMinimize = false;
        expected = work + u'/' + value;
        m_launcher->ExecwithPrgExt(QStringLiteral(".DWG"), QString(), expected);
    } else {
        m_context.record.set(QStringLiteral("Name"), value);
        // BuildCommand returns the program and its arguments as a list. The blanks and the quote
        // in the field value are thus never split again, as they would be if the list were joined
        // to one string for ExecPrg.
        const QStringList command =
            BuildCommand(m_script + QStringLiteral(" <Name>"), QString(), &m_context, &m_context.record);
        QVERIFY(ExecSucceeded(ExecCommand(command, work, false, 1)));
        expected = value;
    }
    const QString out = m_dir->filePath(QStringLiteral("args.txt"));
    // Neither path waits for the program, so the test polls. The recorder renames its finished
    // file into place, so args.txt can be read as soon as it exists.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 20000);
    QCOMPARE(readLines(out), (QStringList{work, expected}));
    // Looks for the file "x" in the working, test and current folders, the places where a "touch
    // x" that did run could have left it.
    QVERIFY(!QFile::exists(work + QStringLiteral("/x")));
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("x"))));
    QVERIFY(!QFile::exists(QDir::current().filePath(QStringLiteral("x"))));
    QCOMPARE(transactions, 0);
    QVERIFY(dialogs.calls().isEmpty());
}

// Covers the wait with a limit. True means the program ended in time; false covers a time-out, an
// empty name and a failed start, which differ in whether a message is shown.
void TestLaunch::execPrgWait()
{
    ScriptedDialogs dialogs;
    const QString out = m_dir->filePath(QStringLiteral("args.txt"));
    // Parameters are split like a command line; the program runs in its folder.
    QVERIFY(ExecPrgWait(m_script, QStringLiteral("/P \"a b.dwg\""), 5, 60000));
    QCOMPARE(readLines(out), (QStringList{m_dir->path(), "/P", "a b.dwg"}));
    // A time-out of -1 must not be taken as one that has already passed.
    QVERIFY(ExecPrgWait(m_script, QString(), 5, -1));

    // A program that runs past the time-out is left running.
    const QString slow = m_dir->filePath(QStringLiteral("slow.sh"));
    QVERIFY(writeFile(slow, "#!/bin/sh\nsleep 1\ntouch \"$(dirname \"$0\")/done\"\n", kExecutable));
    QVERIFY(!ExecPrgWait(slow, QString(), 5, 50));
    // "done" is written after the one-second sleep, long after the 50 ms limit. Its appearance
    // proves that the script was not killed; waiting for it also keeps the script from writing
    // into a folder that cleanup() has removed.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_dir->filePath(QStringLiteral("done"))), 20000);
    QVERIFY(dialogs.calls().isEmpty());

    // An empty name fails silently, whereas a name that points to no file gets a message.
    QVERIFY(!ExecPrgWait(QString(), QString(), 5, 100));
    QVERIFY(dialogs.calls().isEmpty());
    QVERIFY(!ExecPrgWait(m_dir->filePath(QStringLiteral("fehlt.exe")), QString(), 5, 100));
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Datei nicht existent!")});

    // A document whose program cannot be started: the German text of the code.
    const QString opener = m_dir->filePath(QStringLiteral("kein-opener"));
    zk::shell::setOpenerProgram(opener);
    const auto restore = qScopeGuard([] { zk::shell::setOpenerProgram(QString()); });
    dialogs.clear();
    // The template exists, so what cannot be found is the opener, and the message names the
    // opener's path instead of the document's.
    QVERIFY(!ExecPrgWait(m_template, QString(), 5, 100));
    QCOMPARE(dialogs.calls().size(), 1);
    QCOMPARE(dialogs.calls().at(0).icon, zk::ui::Icon::Error);
    QCOMPARE(dialogs.calls().at(0).text, QStringLiteral("Datei wurde nicht gefunden.\n") + opener);
}

void TestLaunch::execPrgandWait()
{
    ScriptedDialogs dialogs;
    const QString out = m_dir->filePath(QStringLiteral("args.txt"));
    // Waited for: the file is complete when the call returns.
    QVERIFY(ExecPrgandWait(u'"' + m_script + QStringLiteral("\" -x \"C:\\Daten\\a b.txt\"")));
    // Read at once, without polling: a call that returned early would find the file missing or the
    // list empty.
    QCOMPARE(readLines(out), (QStringList{m_dir->path(), "-x", "C:\\Daten\\a b.txt"}));
    QVERIFY(dialogs.calls().isEmpty());

    // While the program runs the event loop turns: windows paint, timers run.
    const QString slow = m_dir->filePath(QStringLiteral("slow.sh"));
    QVERIFY(writeFile(slow, "#!/bin/sh\nsleep 0.5\n", kExecutable));
    bool tickDuringWait = false;
    // The timer is due at 200 ms and the script sleeps for 500 ms, so the flag is set by the end
    // only if events were handled during the wait.
    QTimer::singleShot(200, [&tickDuringWait] { tickDuringWait = true; });
    QVERIFY(ExecPrgandWait(u'"' + slow + u'"'));
    QVERIFY(tickDuringWait);

    // The message repeats the command as it was passed in, "-x" included, unlike that of ExecPrg,
    // which shows the program alone.
    const QString missing = m_dir->filePath(QStringLiteral("fehlt")) + QStringLiteral(" -x");
    QVERIFY(!ExecPrgandWait(missing));
    QCOMPARE(dialogs.calls().size(), 1);
    QCOMPARE(dialogs.calls().at(0).icon, zk::ui::Icon::Error);
    QCOMPARE(dialogs.calls().at(0).text, QStringLiteral("Fehler! Programm konnte nicht gestartet werden!\n") + missing);
}

// The rows fix the order of the sources: the named section of the table settings, then the
// [Template] section by extension, then the list of the entry. A row that gives an earlier source
// also fills the later ones, so a wrong order shows.
void TestLaunch::getTemplate_data()
{
    QTest::addColumn<QByteArray>("settings"); // "@" stands for the existing template
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("entryTemplates");
    QTest::addColumn<QString>("expected");

    const QString list = QStringLiteral("C:\\V\\norm.idw;C:\\V\\blech.idw; C:\\V\\rohr.idw");
    QTest::newRow("first of the entry's list") << QByteArray() << "" << "" << list << "C:\\V\\norm.idw";
    QTest::newRow("key matches the second") << QByteArray() << "" << "blech" << list << "C:\\V\\blech.idw";
    QTest::newRow("key in other case") << QByteArray() << "" << "BLECH" << list << "C:\\V\\blech.idw";
    // No match gives back the list unshortened, so a caller can get several paths joined by
    // semicolons. With one path in the list, the next row, that path is returned whatever the key.
    QTest::newRow("key matches none: whole list") << QByteArray() << "" << "xyz" << list << list;
    QTest::newRow("single entry whatever its name") << QByteArray() << "" << "xyz" << "C:\\V\\norm.idw"
                                                    << "C:\\V\\norm.idw";
    QTest::newRow("key must be a whole file name") << QByteArray() << "" << "lech" << list << list;
    QTest::newRow("no entry") << QByteArray() << "" << "" << "" << "";
    QTest::newRow("section Template, file exists")
        << QByteArray("[Blech]\r\nTemplate=@\r\n") << "Blech" << "" << list << "@";
    QTest::newRow("section Vorlage, file exists")
        << QByteArray("[Blech]\r\nVorlage=@\r\n") << "Blech" << "" << list << "@";
    // Template is read first and settles the matter even though its file is missing: Vorlage is
    // not tried, and the result falls through to the first path of the entry's list,
    // C:\V\norm.idw.
    QTest::newRow("missing Template wins over existing Vorlage")
        << QByteArray("[Blech]\r\nTemplate=C:\\fehlt.idw\r\nVorlage=@\r\n") << "Blech" << "" << list
        << "C:\\V\\norm.idw";
    QTest::newRow("Template section by extension")
        << QByteArray("[Template]\r\n.IDW=D:\\T\\a.idw;D:\\T\\b.idw\r\n") << "" << "" << list << "D:\\T\\a.idw";
    // A section that does not exist is no error; the search goes on in [Template]. The blanks
    // around the path must be gone from the result.
    QTest::newRow("section given but missing") << QByteArray("[Template]\r\n.IDW= D:\\T\\a.idw \r\n") << "Fehlt"
                                               << "" << list << "D:\\T\\a.idw";
}

void TestLaunch::getTemplate()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, entryTemplates);
    QFETCH(QString, expected);
    // The path of the existing template is known only at run time, so "@" is replaced in the
    // settings and in the expected value alike. A row cannot use "@" for anything else.
    settings.replace('@', m_template.toUtf8());
    expected.replace(u'@', m_template);
    zk::ini::IniFile ini;
    ini.loadFromBytes(settings);
    PExtList entry;
    entry.PrgTemplate = entryTemplates;
    QCOMPARE(GetTemplate(QStringLiteral(".IDW"), section, &ini, key, entryTemplates.isEmpty() ? nullptr : &entry),
             expected);
}

// The item name decides the kind of DDE transaction: with "Befehl" the open command arrives as a
// poke for that item, in the other row as an execute.
void TestLaunch::ddeOpenAfterTemplateCopy_data()
{
    QTest::addColumn<QString>("item");
    QTest::newRow("execute") << "";
    QTest::newRow("poke") << "Befehl";
}

// The file lies in folders that do not exist yet. The launcher has to create them and copy the
// template before it sends the command, since the server opens the file as soon as it is told to.
void TestLaunch::ddeOpenAfterTemplateCopy()
{
    QFETCH(QString, item);
    zk::dde::Server server(QStringLiteral("FakeCad"), QStringLiteral("System"));
    QVERIFY(server.listen());
    const QString file = m_dir->filePath(QStringLiteral("neu/Zeichnungen/4711 ä.dwg"));
    QByteArray received;
    QString receivedItem;
    QByteArray contentWhenReceived;
    // Reads the file at the moment the command arrives. Checking it only after the call would not
    // notice a copy made too late. Returning true accepts the command, so no program is started.
    const auto record = [&](const QString &to, const QByteArray &data) {
        receivedItem = to;
        received = data;
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            contentWhenReceived = f.readAll();
        return true;
    };
    server.setExecuteHandler([&](const QByteArray &macro) { return record(QString(), macro); });
    server.setPokeHandler(record);

    m_entry.PrgDDEService = QStringLiteral("FakeCad");
    m_entry.PrgDDETopic = QStringLiteral("System");
    m_entry.PrgDDEItem = item;
    m_entry.PrgDDEOpen = QStringLiteral("[OPEN(\"%1\")]");
    m_entry.PrgDDEReturn = true;
    m_entry.PrgDDETitel = QStringLiteral("FakeCad - %FILENAME");
    m_entry.PrgTemplate = m_template;
    m_entry.PrgFile = m_script + QStringLiteral(" %1");
    RecordedStarts recorded;
    ScriptedDialogs dialogs;
    m_launcher->ExecwithPrgExt(QStringLiteral(".DWG"), QString(), file);

    // toLatin1() can stand in for Windows-1252 because ä is the byte E4 in both. In UTF-8 it would
    // be two bytes and the comparison would fail.
    QCOMPARE(received, QByteArray("[OPEN(\"") + file.toLatin1() + "\")]\n"); // Windows-1252: ä is one byte
    QCOMPARE(receivedItem, item);
    QCOMPARE(contentWhenReceived, QByteArray("TEMPLATE"));
    QVERIFY(recorded.starts.isEmpty());
    QCOMPARE(m_minimized, 0);
    QVERIFY(dialogs.calls().isEmpty());
}

// Nothing listens under "Niemand", so the DDE attempt fails without a message and PrgFile is used.
// The template is still copied first, the value 2 in PrgShow becomes ShowMinimized, and the
// application is minimized once.
void TestLaunch::noServiceStartsTheProgramWithTheFile()
{
    const QString file = m_dir->filePath(QStringLiteral("cad/4711.dwg"));
    m_entry.PrgDDEService = QStringLiteral("Niemand");
    m_entry.PrgDDETopic = QStringLiteral("System");
    m_entry.PrgDDEOpen = QStringLiteral("[OPEN(\"%1\")]");
    m_entry.PrgTemplate = m_template;
    m_entry.PrgFile = u'"' + m_script + QStringLiteral("\" -open \"%1\" %EXT");
    m_entry.PrgPfad = m_dir->path();
    m_entry.PrgShow = 2;
    m_entry.PrgZKMinimize = true;
    RecordedStarts recorded;
    ScriptedDialogs dialogs;
    m_launcher->ExecwithPrgExt(QStringLiteral(".dwg"), QString(), file);

    QCOMPARE(recorded.starts.size(), 1);
    QCOMPARE(recorded.starts.at(0).program, m_script);
    QCOMPARE(recorded.starts.at(0).arguments, (QStringList{"-open", file, ".dwg"}));
    QCOMPARE(recorded.starts.at(0).folder, m_dir->path());
    QCOMPARE(recorded.starts.at(0).mode, zk::shell::ShowMode::ShowMinimized);
    QCOMPARE(m_minimized, 1);
    QFile copied(file);
    QVERIFY(copied.open(QIODevice::ReadOnly));
    QCOMPARE(copied.readAll(), QByteArray("TEMPLATE"));
    QVERIFY(dialogs.calls().isEmpty());

    // An existing file is not overwritten by the template.
    QVERIFY(writeFile(file, "DRAWING"));
    m_launcher->ExecwithPrgExt(QStringLiteral(".DWG"), QString(), file);
    QCOMPARE(recorded.starts.size(), 2);
    // A QFile that is still open refuses a second open(), and reopening also starts reading from
    // the beginning again.
    copied.close();
    QVERIFY(copied.open(QIODevice::ReadOnly));
    QCOMPARE(copied.readAll(), QByteArray("DRAWING"));

    // An extension without entry does nothing.
    m_launcher->ExecwithPrgExt(QStringLiteral(".XYZ"), QString(), file);
    QCOMPARE(recorded.starts.size(), 2);
    QVERIFY(dialogs.calls().isEmpty());
}

void TestLaunch::recordFileIsOpenedNeverRun_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("the file alone") << "%1";
    QTest::newRow("the file quoted with an argument") << "\"%1\" -x";
}

// A record file with the executable bit (as every file on a share mounted with
// file_mode=0755) is handed to the desktop's opener, never started itself.
void TestLaunch::recordFileIsOpenedNeverRun()
{
    QFETCH(QString, command);
    const QString file = m_dir->filePath(QStringLiteral("cad/4711.dwg"));
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    // If this file were started it would leave a file ending in ".ran" beside itself. Its content
    // is a valid script, so only the launcher's choice keeps it from running.
    QVERIFY(writeFile(file, "#!/bin/sh\ntouch \"$0.ran\"\n", kExecutable));
    // Makes sure the executable bit took effect; on a file system that ignores it the rest would
    // pass without testing anything.
    QVERIFY(QFileInfo(file).isExecutable());
    m_entry.PrgFile = command;
    zk::shell::setOpenerProgram(m_script);
    const auto restore = qScopeGuard([] { zk::shell::setOpenerProgram(QString()); });
    RecordedStarts recorded;
    ScriptedDialogs dialogs;
    m_launcher->ExecwithPrgExt(QStringLiteral(".DWG"), QString(), file);
    QCOMPARE(recorded.starts.size(), 1);
    QCOMPARE(recorded.starts.at(0).program, m_script);
    // The opener gets the file alone, so the "-x" of the second row is dropped.
    QCOMPARE(recorded.starts.at(0).arguments, QStringList{file});
    QVERIFY(dialogs.calls().isEmpty());

    // A record file that is not there is not looked for as a program either.
    recorded.starts.clear();
    // The name has no extension and no file, so it could be mistaken for a program to search for.
    // It must end in one message, with nothing passed to the starter.
    m_launcher->ExecwithPrgExt(QStringLiteral(".DWG"), QString(), m_dir->filePath(QStringLiteral("cad/fehlt")));
    QVERIFY(recorded.starts.isEmpty());
    QCOMPARE(dialogs.calls().size(), 1);
}

// A template from a section is copied under a name made of both files: 4711.dwg and Blech.dwg give
// 4711_Blech.dwg. The program gets that new name, not the one passed in.
void TestLaunch::sectionTemplateNamesTheFile()
{
    const QString blech = m_dir->filePath(QStringLiteral("Blech.dwg"));
    QVERIFY(writeFile(blech, "BLECH"));
    m_context.setTableSettings(m_dir->filePath(QStringLiteral("Zeichnungen.ini")),
                               "[Abwicklung]\r\nTemplate=" + blech.toUtf8() + "\r\n[Nur]\r\nÖffnen="
                                   + m_dir->filePath(QStringLiteral("fest.dwg")).toUtf8() + "\r\n");
    m_entry.PrgFile = m_script + QStringLiteral(" %1");
    m_entry.PrgZKMinimize = false;
    RecordedStarts recorded;
    ScriptedDialogs dialogs;
    const QString file = m_dir->filePath(QStringLiteral("4711.dwg"));
    m_launcher->ExecwithPrgExt(QStringLiteral(".DWG"), QStringLiteral("Abwicklung"), file);
    const QString expected = m_dir->filePath(QStringLiteral("4711_Blech.dwg"));
    QCOMPARE(recorded.starts.size(), 1);
    QCOMPARE(recorded.starts.at(0).arguments, QStringList{expected});
    QVERIFY(QFile::exists(expected));

    // Without a template the section names the file to open.
    m_launcher->ExecwithPrgExt(QStringLiteral(".DWG"), QStringLiteral("Nur"), file);
    QCOMPARE(recorded.starts.size(), 2);
    // Nothing creates fest.dwg in this test: the name from the settings is passed to the program
    // without a message although the file is not there.
    QCOMPARE(recorded.starts.at(1).arguments, QStringList{m_dir->filePath(QStringLiteral("fest.dwg"))});

    // Neither: nothing is opened.
    m_launcher->ExecwithPrgExt(QStringLiteral(".DWG"), QStringLiteral("Leer"), file);
    QCOMPARE(recorded.starts.size(), 2);
    QVERIFY(dialogs.calls().isEmpty());
}

// A user's section names a group, and the group's section holds one digit per right for each
// table. In 111111110111111111 only the ninth digit is 0, so the refusal can come from that right
// alone.
void TestLaunch::right9RefusedStartsNothing()
{
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("ZalkorSec.dat")),
                      "[bert]\r\nGruppe=Lesen\r\n[Lesen]\r\nZeichnungen=111111110111111111\r\n"));
    m_rights.setRightsFile(AccessRights::RightsFilePath(m_dir->path()));
    {
        // The sign-in has its own dialog recorder in an inner scope, so whatever it shows is not
        // counted among the messages checked below.
        ScriptedDialogs signIn;
        QVERIFY(m_rights.ReadAtSignIn(QStringLiteral("bert")));
    }
    zk::dde::Server server(QStringLiteral("FakeCad"), QStringLiteral("System"));
    QVERIFY(server.listen());
    int transactions = 0;
    server.setExecuteHandler([&](const QByteArray &) {
        ++transactions;
        return true;
    });
    m_entry.PrgDDEService = QStringLiteral("FakeCad");
    m_entry.PrgDDETopic = QStringLiteral("System");
    m_entry.PrgDDEOpen = QStringLiteral("[OPEN(\"%1\")]");
    m_entry.PrgTemplate = m_template;
    m_entry.PrgFile = m_script + QStringLiteral(" %1");
    RecordedStarts recorded;
    ScriptedDialogs dialogs;
    const QString file = m_dir->filePath(QStringLiteral("4711.dwg"));
    m_launcher->ExecwithPrgExt(QStringLiteral(".DWG"), QString(), file);

    QCOMPARE(dialogs.calls().size(), 1);
    QCOMPARE(dialogs.calls().at(0).icon, zk::ui::Icon::Warning);
    QCOMPARE(dialogs.calls().at(0).text, QStringLiteral("Sie haben für die Option keine Berechtigung. Kontaktieren Sie Ihren Systemadministrator!"));
    QVERIFY(recorded.starts.isEmpty());
    QCOMPARE(transactions, 0);
    // The refusal has to come before the template is copied; otherwise a user without the right
    // would still create files.
    QVERIFY(!QFile::exists(file));

    // The same user on a table the group may open files of.
    m_context.table = QStringLiteral("Teile");
    // The reverse case: in 000000001 only the ninth digit is 1, which is enough to open. The file
    // is rewritten with no second sign-in before the call.
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("ZalkorSec.dat")),
                      "[bert]\r\nGruppe=Lesen\r\n[Lesen]\r\nTeile=000000001\r\n"));
    m_launcher->ExecwithPrgExt(QStringLiteral(".DWG"), QString(), file);
    QCOMPARE(transactions, 1);
}

// The CAD opener is asked before the program of the entry. True ends the matter, as for .IPT;
// false, as for .DWG, lets the usual start go on with the same file.
void TestLaunch::cadOpenerTakesOver()
{
    RecordingCadOpener opener;
    m_launcher->setCadOpener(&opener);
    m_entry.PrgFile = m_script + QStringLiteral(" %1");
    RecordedStarts recorded;
    ScriptedDialogs dialogs;
    const QString part = m_dir->filePath(QStringLiteral("4711.ipt"));
    m_launcher->ExecwithPrgExt(QStringLiteral(".IPT"), QString(), part);
    QCOMPARE(opener.opened, QStringList{QStringLiteral(".IPT|") + part});
    QVERIFY(recorded.starts.isEmpty());

    // An extension the CAD links leave alone goes to the program.
    const QString drawing = m_dir->filePath(QStringLiteral("4711.dwg"));
    m_launcher->ExecwithPrgExt(QStringLiteral(".DWG"), QString(), drawing);
    QCOMPARE(recorded.starts.size(), 1);
    QCOMPARE(recorded.starts.at(0).arguments, QStringList{drawing});
    QVERIFY(dialogs.calls().isEmpty());
}

// Supplies main() with an application object, which the timers and the polling waits need. The
// .moc file is included below because a class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_MAIN(TestLaunch)
#include "tst_launch.moc"
