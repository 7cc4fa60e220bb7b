// The mask's NC command (button tag 2, F6) over a stand-in of the program
// window: no machines, the DNC module's hand-over, and with the module off
// the machine's presets put into the record, a new program copied from the
// drawing and the NC system started with the program. On SQLite and
// PostgreSQL.

#include "core/launch/Launch.h"
#include "masks/buttons/CadLink.h"
#include "masks/buttons/MaskCommands.h"
#include "masks/buttons/NcLink.h"
#include "masks/data/DataSource.h"
#include "masks/window/MaskDlg.h"
#include "platform/db/Connection.h"
#include "tests/masks/window/maskfixture.h"
#include "tests/masks/window/maskwindowhost.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testfiles.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QTest>

using namespace zk::test;
using zk::masks::MaskCommands;
using zk::masks::NcLink;

namespace {

// The program window's stand-in: answers with the outcome and choice set.
class FakeNcLink final : public NcLink
{
public:
    Outcome outcome = Outcome::Chosen;
    Choice choice;
    bool dnc = false;
    int shown = 0;
    QStringList transferred;
    QString dwg;
    std::function<void()> onShow;

    // Plays one visit to the program window. The drawing's base name is noted in every case;
    // without machines it returns before beforeShow() and leaves `out` untouched. Otherwise the
    // callback comes first, then the window is counted as shown, and last the prepared choice is
    // handed out.
    Outcome choose(TfrmMaske &, const QString &base, const QString &, const QString &,
                   const std::function<void()> &beforeShow, Choice &out) override
    {
        dwg = base;
        if (outcome == Outcome::NoMachines)
            return outcome;
        // Called before onShow so that a test recording both can see the message come ahead of the
        // window.
        beforeShow();
        ++shown;
        if (onShow)
            onShow();
        out = choice;
        return outcome;
    }
    bool dncModule() const override { return dnc; }
    // Notes only the program path, so a test can tell both that the hand-over happened and how
    // often.
    void transfer(TfrmMaske &, const Choice &c) override { transferred << c.program; }
};

// The CAD link's stand-in: notes each connection asked for.
class RecordingCadLink final : public zk::masks::CadLink
{
public:
    QStringList connections;
    bool WriteCADFile(TfrmMaske &, const QString &, const QString &) override { return true; }
    void DDEVerbinden(TfrmMaske &, const QString &service, const QString &topic, const QString &item,
                      bool sendEsc) override
    {
        // The four values are joined into one string, so a whole conversation is checked with a
        // single comparison.
        connections << QStringList{service, topic, item, sendEsc ? "ESC" : "-"}.join(u'|');
    }
    void closeLink(TfrmMaske &) override {}
    void ChangeWindow(TfrmMaske &, int) override {}
};

// Everything a test needs around one mask: database, folders, window, commands and fake link. A
// test checks db.isValid() first, then calls build() once, sets up the link's choice and calls
// run().
struct Scene
{
    explicit Scene(const QString &engine)
        : db(engine)
    {
    }
    // The mask is closed while the connection, host and commands it works with still exist. The
    // previous program starter is put back because the one set in build() holds `this`.
    ~Scene()
    {
        closeMask(mask);
        setProgramStarter(previous);
    }
    // Stops with false at the first step that fails, leaving later members unset; a test must
    // therefore not go on without a true result.
    bool build()
    {
        c = db.connect();
        if (!c || !createParts(*c, 2))
            return false;
        // The section named after the machine holds its presets, with <Artikelnummer> filled in
        // from the record: for part A-1, Benennung becomes "Laser A-1". The second key names no
        // field of the table.
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"),
                  QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n"
                                 "[TRUMPF]\nBenennung=Laser <Artikelnummer>\nGibtsNicht=x\n"));
        const QString maskFile = writePartsMask(folders.maskFolder);
        host = std::make_unique<MaskWindowHost>(c.get(), folders.databaseFolder, folders.userFolder);
        // the mask's CAD extension and its entry
        host->values.extensions = {QStringLiteral(".DWG")};
        // The entry belongs to the extension at the same index, so entry 0 is the one for .DWG.
        host->values.extPrograms = {PExtList{}};
        mask = openMask(*host, maskFile);
        if (!mask)
            return false;
        cad = folders.databaseFolder + QStringLiteral("zeich/");
        // Only the drawing folder is made here, not the TRUMPF folder below it; the DNC test
        // checks that this one exists after the command.
        QDir().mkpath(cad);
        mask->setFolders(folders.databaseFolder, cad);
        mask->setIndexDatei(QStringLiteral("A-1"));
        // The link has to be handed in for the command to be served at all, as
        // servedOnceHandedIn() shows.
        commands.setNcLink(&link);
        commands.wire(*mask);
        // No process is launched: the starter writes program and arguments down, joined by a bar,
        // and reports a default result. The one it replaces is kept for the destructor.
        previous = setProgramStarter([this](const QString &program, const QStringList &arguments, const QString &,
                                            zk::shell::ShowMode) {
            started << (QStringList{program} + arguments).join(u'|');
            return zk::shell::StartResult{};
        });
        link.choice.machine = QStringLiteral("TRUMPF");
        link.choice.program = cad + QStringLiteral("TRUMPF/A-1.LST");
        // %FILE gives way to the program's path, so the expected start is "/bin/echo|" followed by
        // that path. The program named here has to exist, otherwise the command ends with a
        // message.
        link.choice.settings.program = QStringLiteral("/bin/echo %FILE");
        link.choice.settings.programExt = QStringLiteral(".LST");
        link.choice.settings.copyCad = false;
        return true;
    }
    // Goes through the same call as a click on the mask's button, so the choice of the command is
    // part of what is tested.
    void run() { commands.BtnClick(*mask, MaskCommands::NcProgram, nullptr, Qt::NoModifier); }
    QString name() const { return mask->MainDataSource()->text(QStringLiteral("Benennung")); }

    // Members are destroyed from the bottom up: the host goes before the connection it was given,
    // the connection before its database, and the home last.
    TestHome home;
    MaskFolders folders;
    TestDatabase db;
    std::unique_ptr<zk::db::Connection> c;
    std::unique_ptr<MaskWindowHost> host;
    // A QPointer turns null by itself when the window is deleted.
    QPointer<TfrmMaske> mask;
    MaskCommands commands;
    FakeNcLink link;
    QString cad;
    QStringList started;
    ProgramStarter previous;
};

} // namespace

// The data slots add the engine rows, so each test but the first runs once per database engine
// with a fresh Scene, and nothing carries over between rows.
class TestNcCommand : public QObject
{
    Q_OBJECT

private slots:
    void servedOnceHandedIn();
    void noMachines_data() { addEngineRows(); }
    void noMachines();
    void dncModuleHandsTheProgramOn_data() { addEngineRows(); }
    void dncModuleHandsTheProgramOn();
    void ncSystemStartsWithTheProgram_data() { addEngineRows(); }
    void ncSystemStartsWithTheProgram();
    void newProgramIsACopyOfTheDrawing_data() { addEngineRows(); }
    void newProgramIsACopyOfTheDrawing();
    void missingNcSystemIsSaid_data() { addEngineRows(); }
    void missingNcSystemIsSaid();
    void recordMessageBeforeTheWindow_data() { addEngineRows(); }
    void recordMessageBeforeTheWindow();
    void connectionTakesTheCadEntrysEscapeAndItem_data() { addEngineRows(); }
    void connectionTakesTheCadEntrysEscapeAndItem();
};

void TestNcCommand::servedOnceHandedIn()
{
    MaskCommands commands;
    // The same object is asked before and after the link is set: the answer depends on the link
    // and not on the command number alone.
    QVERIFY(!commands.serves(MaskCommands::NcProgram));
    FakeNcLink link;
    commands.setNcLink(&link);
    QVERIFY(commands.serves(MaskCommands::NcProgram));
}

void TestNcCommand::noMachines()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build());
    // Created after build(), so the texts compared below come from the command and not from
    // opening the mask.
    ScriptedDialogs dialogs;
    s.link.outcome = NcLink::Outcome::NoMachines;
    s.run();
    QCOMPARE(dialogs.texts(), QStringList{"Es sind keine Maschinen angelegt."});
    // The base name set by setIndexDatei() reaches the link even though no window is shown.
    QCOMPARE(s.link.dwg, QStringLiteral("A-1"));
    QVERIFY(s.started.isEmpty());
}

void TestNcCommand::dncModuleHandsTheProgramOn()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build());
    ScriptedDialogs dialogs;
    s.link.dnc = true;
    // The preset would change this field to "Laser A-1", so an unchanged name proves that the
    // presets were left out.
    const QString before = s.name();
    s.run();
    QCOMPARE(s.link.transferred, QStringList{s.link.choice.program});
    // No presets and no NC system with the DNC module.
    QCOMPARE(s.name(), before);
    QVERIFY(s.started.isEmpty());
    // The machine's folder is made on this way too, although no program file was written.
    QVERIFY(QFileInfo(s.cad + QStringLiteral("TRUMPF")).isDir());
}

void TestNcCommand::ncSystemStartsWithTheProgram()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build());
    // The program already exists, so the command has nothing to create and goes straight to the
    // start.
    writeFile(s.link.choice.program, "N10\r\n");
    ScriptedDialogs dialogs;
    s.run();
    QCOMPARE(s.started, QStringList{"/bin/echo|" + s.link.choice.program});
    // The machine's preset went into the record; a key without a field is passed over.
    QCOMPARE(s.name(), QStringLiteral("Laser A-1"));
    // The record must not be left in edit mode after the preset was written.
    QVERIFY(!s.mask->MainDataSource()->isEditing());
    QVERIFY(dialogs.texts().isEmpty());
}

void TestNcCommand::newProgramIsACopyOfTheDrawing()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build());
    // The drawing is looked for in the CAD folder under the base name and the mask's extension,
    // here A-1.DWG. The program file itself is not written, as the copy is made for a new program.
    writeFile(s.cad + QStringLiteral("A-1.DWG"), "drawing");
    s.link.choice.settings.copyCad = true;
    ScriptedDialogs dialogs;
    s.run();
    // The bytes of the drawing now stand under A-1.LST in the machine's folder, and the NC system
    // is started with that file.
    QCOMPARE(readFile(s.link.choice.program), QByteArray("drawing"));
    QCOMPARE(s.started, QStringList{"/bin/echo|" + s.link.choice.program});
}

void TestNcCommand::missingNcSystemIsSaid()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build());
    // The choice itself is valid; just the program to start does not exist. The command says so in
    // one dialog and never reaches the starter.
    s.link.choice.settings.program = QStringLiteral("/nowhere/ncsystem %FILE");
    ScriptedDialogs dialogs;
    s.run();
    QCOMPARE(dialogs.texts(), QStringList{"Es wurde keine CAD-Programm Konfiguriert"});
    QVERIFY(s.started.isEmpty());
}

void TestNcCommand::recordMessageBeforeTheWindow()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build());
    writeFile(s.link.choice.program, "N10\r\n");
    // What happened in which order: the message, then the window.
    QStringList events;
    // The handler writes down the trigger it was called under, so each message in the list can be
    // matched to its run.
    s.commands.setRecordMessage([&](TfrmMaske &m) { events << QStringLiteral("message %1").arg(m.messageTrigger()); });
    s.link.onShow = [&] { events << QStringLiteral("window"); };
    ScriptedDialogs dialogs;
    // Trigger 1 (program calls) and 2 (every call) show it; 0 (drawings only) does not.
    for (int trigger : {0, 1, 2, 3}) {
        s.mask->setMessageTrigger(trigger);
        s.run();
    }
    // Four runs open four windows. Triggers 1 and 2 each put a message ahead of theirs, while 0
    // and 3 bring the window alone.
    QCOMPARE(events, (QStringList{"window", "message 1", "window", "message 2", "window", "window"}));
    // Without machines no window comes, and no message either.
    events.clear();
    // Trigger 1 did show the message above, so the silence now comes from the missing machines:
    // choose() returns before it calls beforeShow().
    s.mask->setMessageTrigger(1);
    s.link.outcome = NcLink::Outcome::NoMachines;
    s.run();
    QVERIFY(events.isEmpty());
}

// The conversation goes to the machine's service and topic; whether an
// Escape opens it and with which item is the mask's CAD extension entry's
// choice, not the machine's.
void TestNcCommand::connectionTakesTheCadEntrysEscapeAndItem()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build());
    RecordingCadLink cad;
    s.commands.setCadLink(&cad);
    writeFile(s.link.choice.program, "N10\r\n");
    // A reference into the link's choice, which choose() copies out anew on each run; changes made
    // in the loop therefore count for the next run.
    NcMachine &m = s.link.choice.settings;
    m.ddeService = QStringLiteral("NCSYS");
    m.ddeTopic = QStringLiteral("Programm");
    m.ddeItem = QStringLiteral("NCITEM");
    PExtList &entry = s.host->values.extPrograms[0];
    // Service and item differ between the two sides, so the recorded string shows for each part
    // where it was taken from.
    entry.PrgDDEService = QStringLiteral("CADSYS");
    entry.PrgDDEItem = QStringLiteral("CADITEM");
    ScriptedDialogs dialogs;
    for (bool cadEscape : {false, true}) {
        entry.PrgDDEESC = cadEscape;
        // The machine's flag is always the opposite of the entry's. In the first pass the entry
        // says no and the machine yes, and the expected "-" can only come from the entry.
        m.ddeEsc = !cadEscape;
        s.run();
    }
    QCOMPARE(cad.connections, (QStringList{"NCSYS|Programm|CADITEM|-", "NCSYS|Programm|CADITEM|ESC"}));
}

// Each test class has a program of its own; the macro supplies its main(), and the moc file after
// it is needed for the Q_OBJECT class defined here.
QTEST_MAIN(TestNcCommand)
#include "tst_nccommand.moc"
