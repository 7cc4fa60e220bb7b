// The main window's CAD commands on the active mask: each button hands its
// extension (Description), template key (KeyTip) and document type (Tag) to
// the command, and the batch and assembly-export entries check the marks,
// the right and the assembly before their windows open.

#include "cad/cadcommands/CadCommands.h"
#include "cad/cadcommands/MaskCad.h"
#include "cad/cadstart/CadStart.h"
#include "cad/ddelink/MaskCadLink.h"
#include "core/launch/Launch.h"
#include "platform/automation/Automation.h"
#include "tests/cad/support/testordertable.h"
#include "tests/records/support/maskscene.h"
#include "tests/support/automationstandin.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testfiles.h"

#include <QMenu>
#include <QRegularExpression>
#include <QTest>

using namespace zk::test;

namespace {

// Compared whole with what the command shows, so a changed wording or punctuation in the command
// has to be repeated here.
const QString kNoMarks = QStringLiteral("Es sind keine Datensätze markiert! Befehl kann nicht ausgeführt werden.");
const QString kNoRight =
    QStringLiteral("Sie haben für die Option keine Berechtigung. Kontaktieren Sie Ihren Systemadministrator!");

// The record folder of this run (the scene writes the table settings first).
QString recordFolder()
{
    // The process id keeps two runs on one machine out of each other's folder.
    return QDir::tempPath() + QStringLiteral("/tst_cadcommands-%1/").arg(QCoreApplication::applicationPid());
}

// The mask scene with the CAD commands handed to its main window.
struct Scene : MaskScene
{
    // The settings text goes to the base class because the mask is already open when this body
    // starts; the record folder therefore has to be known before then.
    explicit Scene(const QString &engine)
        : MaskScene(engine, 2, QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1\n").arg(recordFolder()))
    {
        // After a failed base scene the members below stay null. That is why the tests check ok()
        // before they touch commands or mask.
        if (!ok())
            return;
        cadFolder = mask->cadFolder();
        // Each object takes a reference to one made before it: the link to the orders, MaskCad and
        // CadStart to the link, the commands to MaskCad. The order of these lines cannot be
        // changed freely.
        orders = std::make_unique<TestOrderTable>(*c, QStringLiteral("tester"));
        link = std::make_unique<zk::cad::MaskCadLink>(*orders);
        cad = std::make_unique<zk::cadcommands::MaskCad>(*link);
        start = std::make_unique<zk::cad::CadStart>(*link);
        commands = std::make_unique<zk::cadcommands::CadCommands>(*masks, *cad);
        // A plain pointer: the scene stays the owner, so the start has to live as long as the
        // commands that use it.
        commands->setCadStart(start.get());
    }
    ~Scene()
    {
        // The commands go first, while the start, MaskCad and the main window they were given
        // still exist.
        commands.reset();
        QDir(cadFolder).removeRecursively();
    }

    QString cadFolder;
    // Declared in the order of dependency. Members are destroyed from the last to the first, so
    // the link goes before the orders it refers to, and MaskCad before the link.
    std::unique_ptr<TestOrderTable> orders;
    std::unique_ptr<zk::cad::MaskCadLink> link;
    std::unique_ptr<zk::cadcommands::MaskCad> cad;
    std::unique_ptr<zk::cad::CadStart> start;
    std::unique_ptr<zk::cadcommands::CadCommands> commands;
};

} // namespace

// Each test builds its own scene, puts ScriptedDialogs in place, sets off a command and compares
// the complete list of messages. Where a window would open, a callback is set instead and records
// that it was called. Qt Test runs a slot once for each row of the slot of the same name ending in
// _data.
class TestCadCommands : public QObject
{
    Q_OBJECT

private slots:
    void buttonsHandTheirValues_data();
    void buttonsHandTheirValues();
    void templateEntryHandsItsKey();
    void batchNeedsMarks_data();
    void batchNeedsMarks();
    // The test fetches nothing but the engine, so the shared rows are enough.
    void referenceErrorReachesTheBatch_data() { zk::test::addEngineRows(); }
    void referenceErrorReachesTheBatch();
    void referencesKeepAnotherRecordsTie_data();
    void referencesKeepAnotherRecordsTie();
    void assemblyExportChecks_data();
    void assemblyExportChecks();
};

// One row per engine and button. The expected message contains the value the button handed over,
// so a button with a wrong extension fails by its text.
void TestCadCommands::buttonsHandTheirValues_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    engineRows([](const QString &e) {
        // The engine is part of the row name, which keeps the rows of one button apart when
        // several engines run.
        auto row = [&](const char *button, const QString &message) {
            QTest::addRow("%s: %s", qPrintable(e), button) << e << QString::fromLatin1(button) << message;
        };
        // No extension is configured here: the start names the extension it got.
        row("InventorLoadIPT", QStringLiteral("Inventor Erweiterung \".ipt\" wurde nicht definiert"));
        row("InventorLoadIPN", QStringLiteral("Inventor Erweiterung \".ipn\" wurde nicht definiert"));
        row("SWLoadSldAsm", QStringLiteral("Solidworks Erweiterung \".sldasm\" wurde nicht definiert"));
        row("SolidEdgeLoadPsm", QStringLiteral("SolidEdge Erweiterung \".psm\" wurde nicht definiert"));
        // The inserts name the record's file of their extension.
        row("SWSldasmInsert", QStringLiteral("Datei \"A-1.sldasm nicht vorhanden."));
        row("SolidEdgeInsertPsm", QStringLiteral("Datei \"A-1.psm nicht vorhanden."));
        // The record has no ".iam" file either, yet the message is about the assembly: this insert
        // looks for an open assembly before it looks for the file, the other way round from the
        // two above.
        row("InventorAddIamtoIam", QStringLiteral("Keine Zusammenbauzeichnung geladen."));
    });
}

void TestCadCommands::buttonsHandTheirValues()
{
    QFETCH(QString, engine);
    QFETCH(QString, button);
    QFETCH(QString, message);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    // A pending command has nothing behind it yet; this makes sure the button is connected before
    // its message is judged.
    QVERIFY(!s.main->isCommandPending(button));
    ScriptedDialogs dialogs;
    s.trigger(button.toLatin1().constData());
    // The whole list is compared, so a second message fails the test just as a missing one does.
    QCOMPARE(dialogs.texts(), QStringList{message});
}

// Follows a template key from the menu entry to the file on disk: the entry "BLECH" has to give
// A-1_BLECH.idw made from BLECH.idw, the plain button A-1.idw made from the first template of the
// program entry.
void TestCadCommands::templateEntryHandsItsKey()
{
    // There are no data rows, so this runs once, on the first engine of the list.
    Scene s(databaseEngines().first());
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    // ".IDW" with two templates and a program; Inventor is not running, so
    // the record's file is made from its template and the program started with it.
    const QString templates = s.folders.dir.path() + QStringLiteral("/v/");
    QDir().mkpath(templates);
    // The two templates differ in content, so the finished file shows which one it was copied
    // from.
    writeFile(templates + QStringLiteral("BLECH.idw"), "blech");
    writeFile(templates + QStringLiteral("NORM.idw"), "norm");
    PExtList entry;
    // %FILE gives way to the path of the record's file, which is why the starter below sees that
    // path as the only argument.
    entry.PrgFile = QStringLiteral("/usr/bin/true %FILE");
    // NORM comes first here but second in the menu below. The plain button takes NORM, so its
    // default follows this list and not the order of the menu.
    entry.PrgTemplate = templates + QStringLiteral("NORM.idw;") + templates + QStringLiteral("BLECH.idw");
    // Copied into locals so that the settings function can hold them by value instead of reaching
    // back into the scene.
    const QString databaseFolder = s.folders.databaseFolder;
    const QString userFolder = s.folders.userFolder;
    // Replaced before the first command so that both starts find ".IDW" with its program;
    // extension and program each stand at index 0 of their list.
    s.masks->setSettingsSource([=] {
        zk::masks::MaskSettings m;
        m.databaseFolder = databaseFolder;
        m.userFolder = userFolder;
        m.databaseUser = QStringLiteral("tester");
        m.extensions = {QStringLiteral(".IDW")};
        m.tickedExtensions = m.extensions;
        m.extPrograms = {entry};
        return m;
    });
    QStringList started;
    // Takes the place of the real start: only the arguments are kept. The default result counts as
    // a successful start, so no message follows.
    const ProgramStarter previous = setProgramStarter(
        [&started](const QString &, const QStringList &arguments, const QString &, zk::shell::ShowMode) {
            started << arguments.join(u' ');
            return zk::shell::StartResult{};
        });
    s.main->setTemplateMenu(QStringLiteral(".IDW"), {templates + QStringLiteral("BLECH.idw"), templates + QStringLiteral("NORM.idw")});
    QMenu *menu = s.main->action(QStringLiteral("InventorLoadidw"))->menu();
    QVERIFY(menu);
    // The entries keep the order of the list handed in, and an entry's text is the template's file
    // name without folder and extension.
    QAction *blech = menu->actions().first();
    QCOMPARE(blech->text(), QStringLiteral("BLECH"));
    ScriptedDialogs dialogs;
    blech->trigger();
    // The entry's key names the file and picks its template; the button itself takes neither.
    s.trigger("InventorLoadidw");
    // The starter holds a reference to the local list above, so the previous one is put back
    // before that list goes out of scope.
    setProgramStarter(previous);
    QCOMPARE(dialogs.texts(), QStringList());
    // The menu entry ran first, then the button: the key "BLECH" is joined to the record's name
    // with an underscore, and without a key the name stays A-1.
    QCOMPARE(started, (QStringList{s.cadFolder + QStringLiteral("A-1_BLECH.idw"), s.cadFolder + QStringLiteral("A-1.idw")}));
    QCOMPARE(readFile(s.cadFolder + QStringLiteral("A-1_BLECH.idw")), QByteArray("blech"));
    QCOMPARE(readFile(s.cadFolder + QStringLiteral("A-1.idw")), QByteArray("norm"));
}

void TestCadCommands::batchNeedsMarks_data()
{
    QTest::addColumn<QString>("engine");
    engineRows([](const QString &e) { QTest::newRow(qPrintable(e)) << e; });
}

// Goes through three states on one scene: no window set, window set but nothing marked, and two
// records marked. Only the last may open the window.
void TestCadCommands::batchNeedsMarks()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    // Without its window the command is not offered.
    QVERIFY(s.main->isCommandPending(QStringLiteral("InventorBatch")));
    int opened = 0;
    // Setting the callback is what makes the command available; the counter stands for the window.
    s.commands->setInventorBatch([&opened](TfrmMaske &) { ++opened; });
    QVERIFY(!s.main->isCommandPending(QStringLiteral("InventorBatch")));
    ScriptedDialogs dialogs;
    s.mark({});
    s.trigger("InventorBatch");
    QCOMPARE(dialogs.texts(), QStringList{kNoMarks});
    QCOMPARE(opened, 0);
    // Cleared so that the refusal from the first try is not counted against the second.
    dialogs.clear();
    s.mark({0, 1});
    s.trigger("InventorBatch");
    QVERIFY(dialogs.texts().isEmpty());
    QCOMPARE(opened, 1);
}

// A server error while re-pointing the drawing's references: the button shows
// it, the batch's own step lets it through, so the batch ends at it.
void TestCadCommands::referenceErrorReachesTheBatch()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    // The program is found running, but the first value asked of it fails with this text; both
    // ways below meet the same error.
    const QString script = QStringLiteral("running Inventor.Application @app\n"
                                          "@app get 0x03000101 ! \"Der Server antwortet nicht.\"\n");
    {
        AutomationStandIn standIn(script);
        ScriptedDialogs dialogs;
        s.commands->InventorReplaceIDWReferenzBtnClick();
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Der Server antwortet nicht.")});
    }
    AutomationStandIn standIn(script);
    ScriptedDialogs dialogs;
    bool ended = false;
    try {
        s.commands->replaceIdwReferences(*s.mask);
    } catch (const zk::automation::Error &e) {
        // Stays false both when nothing is thrown and when the error carries another text.
        ended = e.text() == QStringLiteral("Der Server antwortet nicht.");
    }
    QVERIFY(ended);
    // The batch step must not show the error itself, or the user would see it twice once the batch
    // reports it.
    QVERIFY(dialogs.texts().isEmpty());
}

void TestCadCommands::referencesKeepAnotherRecordsTie_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("table"); // the active document's tie; empty: none
    QTest::addColumn<int>("keyOffset"); // its ZKID against the hand-over file's
    QTest::addColumn<bool>("applied");
    for (const QString &e : zk::test::databaseEngines()) {
        QTest::addRow("%s: no tie", qPrintable(e)) << e << QString() << 0 << true;
        // Written in lower case on purpose of the case: "teile" and "Teile" have to count as the
        // same table.
        QTest::addRow("%s: this record", qPrintable(e)) << e << QStringLiteral("teile") << 0 << true;
        QTest::addRow("%s: another record", qPrintable(e)) << e << QStringLiteral("Teile") << 1 << false;
        // The same ZKID in another table is another record, so table and key both have to agree.
        QTest::addRow("%s: another table", qPrintable(e)) << e << QStringLiteral("Kunden") << 0 << false;
    }
}

// "IDW Refrenz" applies the hand-over file as it was written last: to a
// document tied to a different record it is refused with both records named,
// and the document keeps its properties.
void TestCadCommands::referencesKeepAnotherRecordsTie()
{
    QFETCH(QString, engine);
    QFETCH(QString, table);
    QFETCH(int, keyOffset);
    QFETCH(bool, applied);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    // Read from the mask, so the file names the record that is really current. With a ZKID of 5,
    // the offset 1 gives the document 6 and the offset 0 leaves it at 5.
    const QString key = s.mask->MainDataSource()->text(QStringLiteral("ZKID"));
    const QString docKey = QString::number(key.toInt() + keyOffset);
    // The hand-over file holds a name and its value on alternating lines, here the table and the
    // key that tie a document to its record.
    writeText(zk::cadcommands::MaskCad::handOverFile(*s.mask),
              QStringLiteral("DATENBANK\r\nTeile\r\nZKID\r\n%1\r\n").arg(key));
    const QString active = s.cadFolder + QStringLiteral("A-1.ipt");
    QString script = QStringLiteral("running Inventor.Application @app\n"
                                    "@app get 0x03000101 = @doc\n"
                                    "@doc get 0x03000202 = \"%1\"\n"
                                    "@doc get 0x0300021F = @sets\n"
                                    "@sets get 0 (4) = @user\n")
                         .arg(active);
    // Without a tie the property set reports a count of 0; otherwise it holds two properties, the
    // table under DATENBANK and the key under ZKID.
    if (table.isEmpty())
        script += QStringLiteral("@user get 0x7F000006 = 0\n");
    else
        script += QStringLiteral("@user get 0x7F000006 = 2\n"
                                 "@user get 0 (1) = @p1\n@p1 get 0x03001D02 = \"DATENBANK\"\n@p1 get 0x03001D03 = \"%1\"\n"
                                 "@user get 0 (2) = @p2\n@p2 get 0x03001D02 = \"ZKID\"\n@p2 get 0x03001D03 = \"%2\"\n")
                      .arg(table, docKey);
    AutomationStandIn standIn(script);
    ScriptedDialogs dialogs;
    s.commands->InventorReplaceIDWReferenzBtnClick();
    // A write shows up either as a changed value of an existing property or as an added property.
    // Both patterns are searched, since a document without a tie has nothing to change.
    const QStringList writes = standIn.log().filter(QRegularExpression(QStringLiteral("put 0x03001D03|0x03001B03")));
    // A refusal has to come before the first write; a document changed halfway would fail here.
    QCOMPARE(writes.isEmpty(), !applied);
    if (applied) {
        QCOMPARE(dialogs.texts(), QStringList());
        return;
    }
    // The document's record is named first, then the one from the hand-over file.
    QCOMPARE(dialogs.texts(),
             QStringList{QStringLiteral("Das aktive Inventor Dokument \"%1\" gehört zum Datensatz %2 der Tabelle \"%3\", "
                                        "die Übergabedatei zum Datensatz %4 der Tabelle \"Teile\".\n"
                                        "IDW Referenz wird nicht geändert.")
                             .arg(active, docKey, table, key)});
}

// Each refusal row lacks one thing only, so its message can come from just that check.
void TestCadCommands::assemblyExportChecks_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("right");
    QTest::addColumn<bool>("assembly");
    QTest::addColumn<QString>("message");
    engineRows([](const QString &e) {
        QTest::addRow("%s: no right", qPrintable(e)) << e << false << true << kNoRight;
        QTest::addRow("%s: no assembly", qPrintable(e)) << e << true << false << QStringLiteral("Keine Baugruppe vorhanden.");
        QTest::addRow("%s: opened", qPrintable(e)) << e << true << true << QString();
    });
}

void TestCadCommands::assemblyExportChecks()
{
    QFETCH(QString, engine);
    QFETCH(bool, right);
    QFETCH(bool, assembly);
    QFETCH(QString, message);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    // The rights file is swapped after the scene has opened, so the mask itself opens with the
    // rights it had before.
    if (!right) {
        // Every right of the table but 13.
        writeText(s.folders.databaseFolder + QStringLiteral("ZalkorSec.dat"),
                  QStringLiteral("[CONFIG]\nADMIN=chef\n[Konstruktion]\nTeile=111111111111011\n"));
        s.main->Rights.setRightsFile(s.folders.databaseFolder + QStringLiteral("ZalkorSec.dat"));
        // With the administrator flag off and a single group, the zero at the thirteenth place of
        // that group's row decides.
        s.main->Rights.Admin = false;
        s.main->Rights.GroupAccess = {QStringLiteral("Konstruktion")};
    }
    // The file has no content: the check asks only whether it exists.
    if (assembly)
        writeFile(s.cadFolder + QStringLiteral("A-1.iam"));
    QStringList opened;
    s.commands->setAssemblyExport([&opened](TfrmMaske &, const QString &file) { opened << file; });
    ScriptedDialogs dialogs;
    s.trigger("ExportASMBtn");
    QCOMPARE(dialogs.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    // Message and opened file exclude each other: a refusal leaves this list empty, and a pass
    // hands over the full path of the record's assembly.
    QCOMPARE(opened, message.isEmpty() ? QStringList{s.cadFolder + QStringLiteral("A-1.iam")} : QStringList());
}

// The scene has windows, so the program needs the application object this macro creates. The
// include below brings in the code for the Q_OBJECT class declared in this source file.
QTEST_MAIN(TestCadCommands)
#include "tst_cadcommands.moc"
