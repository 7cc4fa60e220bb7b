// The DDE topic "ZKSystem" of the main window, driven as other programs
// drive it: every macro goes through zalkor-dde, a second process, to the
// real server. The commands of the table on a mask of "Teile", SQLUPDATE's
// refusals and one allowed, OPEN of a link file (its conditions checked and
// shown, a mask file from elsewhere only with consent) and OPEN kept while
// the program is busy. On SQLite and PostgreSQL.

#include "core/context/AppContext.h"
#include "core/context/Busy.h"
#include "core/mainwindow/Morrin.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"
#include "platform/db/Connection.h"
#include "records/ddeserver/DdeCommands.h"
#include "records/erp/ErpCommands.h"
#include "records/batchprint/BatchPrint.h"
#include "records/batchprint/DruckenDlg.h"
#include <QCheckBox>
#include <QLineEdit>
#include "masks/buttons/CadLink.h"
#include "masks/buttons/MaskCommandWiring.h"
#include "masks/buttons/MaskCommands.h"
#include "masks/controls/MaskBtn.h"
#include "core/settings/ExtPrg.h"
#include "platform/dde/Client.h"
#include "platform/dde/Server.h"
#include "records/links/LinkCommands.h"
#include "records/links/ZkxFile.h"
#include "tests/masks/window/maskfixture.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testhome.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QProcess>
#include <QTableView>
#include <QTest>

using namespace zk::test;
using zk::ddeserver::DdeCommands;

namespace {

// The path comes from the build directory, so the tests start the client that was built along with
// them.
const QString kClient = QStringLiteral(ZALKOR_BINARY_DIR "/zalkor/zalkor-dde");

// Sends the macro from a second process; its exit status (0 taken, 1 refused,
// 2 no server). The test's own event loop runs meanwhile, so the server answers.
int send(const QStringList &lines)
{
    // Service and topic lead the argument list. Each line of the macro is an argument of its own,
    // so blanks and quotes in a value need no escaping.
    QProcess client;
    client.start(kClient, QStringList{QStringLiteral("Zalkor"), QStringLiteral("ZKSystem")} + lines);
    // -1 stands for a client that did not start, hung or crashed. It differs from the three real
    // results, so a comparison with 0, 1 or 2 fails in those cases.
    if (!client.waitForStarted(5000))
        return -1;
    QElapsedTimer clock;
    clock.start();
    // The wait is done in slices of 5 ms with events processed. A blocking waitForFinished() would
    // stall the server, which lives in this same process, and the client would wait for an answer
    // that cannot come.
    while (client.state() != QProcess::NotRunning && clock.elapsed() < 20000)
        QTest::qWait(5);
    if (client.state() != QProcess::NotRunning) {
        // After 20 seconds the client is ended by force. waitForFinished() then collects it, so
        // that the QProcess is not destroyed with its process still running.
        client.kill();
        client.waitForFinished();
        return -1;
    }
    // The command runs after the answer: let it.
    QTest::qWait(20);
    // After a crash exitCode() says nothing of use, so the exit status is looked at first.
    return client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
}

// A main window with the masks and the DDE commands on "Teile" with twelve
// parts; the table settings protect from changes of Benennung.
struct Scene
{
    // The constructor cannot report a failure. It returns early and leaves mask null, which ok()
    // turns into false, so a test has to check ok() before it uses data() or mask.
    explicit Scene(const QString &engine)
        : db(engine)
    {
        if (!db.isValid())
            return;
        c = db.connect();
        if (!c || !createParts(*c, 12))
            return;
        // Written before the mask is built. The rule names parts 5 and 6, one of them in lower
        // case: sqlUpdate expects a new Benennung to be refused for both, while part 8 may be
        // changed.
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"),
                  QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n[noChange]\nBenennung=<Artikelnummer>=a-5;A-6\n"));
        main = new TMorrin;
        masks = std::make_unique<MorrinMasks>(*main);
        plugMasks(*masks, c.get(), folders.databaseFolder, folders.userFolder);
        // Local copies for the lambda below. Its [=] would otherwise capture this instead of the
        // folder names themselves.
        const QString databaseFolder = folders.databaseFolder, userFolder = folders.userFolder,
                      maskFolder = folders.maskFolder;
        masks->setSettingsSource([=] {
            zk::masks::MaskSettings s;
            s.databaseFolder = databaseFolder;
            s.userFolder = userFolder;
            s.maskFolder = maskFolder;
            s.databaseUser = QStringLiteral("tester");
            // The drawings of the mask go to a CAD program over DDE.
            PExtList cad;
            // Service and topic have to be the names under which insertDrawing and batchPrint
            // start their fake CAD server, or the connection finds nobody.
            cad.PrgDDEService = QStringLiteral("FakeCad");
            cad.PrgDDETopic = QStringLiteral("Acad");
            // %FILE becomes the full path of a drawing: the record's own for INSERT, the
            // template's for INSTEMPLATE.
            cad.PrgDDEInsert = QStringLiteral("(einfuegen \"%FILE\")");
            // Escape goes out as a macro of its own ahead of the command, which is why the tests
            // count two macros for one insert. The Return set in the next line is the newline at
            // the command's end.
            cad.PrgDDEESC = true;
            cad.PrgDDEReturn = true;
            cad.PrgTemplate = QStringLiteral("/vorlagen/rahmen.dwg");
            cad.PrgDDEOpen = QStringLiteral("(oeffnen \"%FILE\")");
            cad.PrgDDEPrint = QStringLiteral("(drucken)");
            // %FILENAME is the name without folder and extension: for part 10 the command reads
            // (pruefen "A-10"), where %FILE would give the whole path with .DWG.
            cad.PrgDDEUtil = QStringLiteral("(pruefen \"%FILENAME\")");
            // One ticked extension and one program. The mask's extensionEntry() is therefore 0,
            // the number insertDrawing also expects in ChangeWindow.
            s.extensions = {QStringLiteral(".DWG")};
            s.tickedExtensions = s.extensions;
            s.extPrograms = {cad};
            return s;
        });
        commands = std::make_unique<DdeCommands>(*masks);
        // The main window gets a plain pointer while the unique_ptr keeps the ownership, so the
        // destructor has to take the handler away again.
        main->setDdeCommandHandler(commands.get());
        maskFile = writePartsMask(folders.maskFolder);
        mask = masks->buildMask(maskFile, QString());
        // The window opens on the newest record alone: all twelve shown.
        if (mask)
            mask->switchSearchOff();
    }
    // The order matters: first no more commands, then no open edit, then the windows, and only
    // after this body the members, in reverse order of their declaration.
    ~Scene()
    {
        if (main)
            main->setDdeCommandHandler(nullptr);
        // Rows such as "edit" and "new" end with a record still in Edit or Insert. That change is
        // dropped here, so close() does not meet unsaved input.
        if (mask && mask->MainDataSource())
            mask->MainDataSource()->cancel();
        if (main)
            main->close();
        // Objects released with deleteLater() wait for an event loop, and none is running here.
        // This deletes them now, while the connection and the folders still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // If closing has already deleted the window, the QPointer is null and the delete does
        // nothing.
        delete main.data();
    }
    // Besides a built mask with an open data set this asks for all twelve parts, because the tests
    // count records from that number.
    bool ok() const
    {
        return mask && mask->nxCachedDataSet() && mask->nxCachedDataSet()->isOpen()
            && mask->nxCachedDataSet()->recordCount() == 12;
    }
    // Dereferences without a check, so it may be called only once ok() has returned true.
    zk::masks::MaskDataSet &data() const { return *mask->nxCachedDataSet(); }
    QString current(const QString &field) const { return data().text(field); }
    // Reads Benennung by a query of its own, not from the mask's data set. A test can so tell a
    // change that reached the table from one that is merely shown.
    QString stored(int key) const
    {
        // The names are quoted by the dialect because PostgreSQL folds unquoted names to lower
        // case and would not find "Teile". The key goes in as a parameter.
        return dbValue(*c, QStringLiteral("SELECT ") + c->dialect().quoteName(QStringLiteral("Benennung"))
                               + QStringLiteral(" FROM ") + c->dialect().quoteName(QStringLiteral("Teile"))
                               + QStringLiteral(" WHERE ") + c->dialect().quoteName(QStringLiteral("ZKID"))
                               + QStringLiteral(" = ?"),
                       {key})
            .toString();
    }
    // A link file in the test folder; its path.
    QString link(const QString &name, const QString &maskFile, const QString &table, const QString &where) const
    {
        const QString path = folders.dir.path() + QLatin1Char('/') + name;
        // An empty path means that the file could not be written. openAnswering() takes it as a
        // failure and sends nothing.
        return zk::links::writeZkx(path, {maskFile, table, where, QString()}) ? path : QString();
    }
    QString errorLog() const { return readText(folders.userFolder + QStringLiteral("ZK17Error.txt")); }

    TestHome home; // first: the DDE socket lies in its runtime folder
    MaskFolders folders;
    // Declared ahead of the connection, so the connection is destroyed first and the database
    // after it.
    TestDatabase db;
    std::unique_ptr<zk::db::Connection> c;
    // Guarded pointers here and for mask: both turn null when Qt deletes the window, and the
    // destructor relies on that.
    QPointer<TMorrin> main;
    std::unique_ptr<MorrinMasks> masks;
    // Declared after masks, to which it refers, and therefore destroyed before it.
    std::unique_ptr<DdeCommands> commands;
    QString maskFile;
    QPointer<TfrmMaske> mask;
};

using Macros = QList<QStringList>;

// The CAD link of the masks as far as the insert commands use it: it
// connects the mask's conversation and keeps what it was asked.
class FakeCadLink : public zk::masks::CadLink
{
public:
    // Writes no file. The bare name is kept, so batchPrint can compare with "A-7.DWG" whatever the
    // mask's CAD folder is.
    bool WriteCADFile(TfrmMaske &, const QString &, const QString &file) override
    {
        handedOver << QFileInfo(file).fileName();
        return true;
    }
    QStringList handedOver;
    // The call is noted and the mask's own client is really connected, so the macros that follow
    // reach the fake server of the test. sendEsc is noted as "esc" or as an empty string.
    void DDEVerbinden(TfrmMaske &mask, const QString &service, const QString &topic, const QString &item, bool sendEsc) override
    {
        connects << QStringList{service, topic, item, sendEsc ? QStringLiteral("esc") : QString()};
        (void)mask.ddeClient()->connectTo(service, topic);
    }
    void closeLink(TfrmMaske &) override {}
    void ChangeWindow(TfrmMaske &, int entry) override { windows << entry; }
    QList<QStringList> connects;
    QList<int> windows;
};

} // namespace

// Qt runs the slot ending in _data first and then the test of that name once for each row. The
// tests that use a Scene build a new one, with its own window and folders, so a change of data in
// one row does not reach the next.
class TestDdeServer : public QObject
{
    Q_OBJECT
private slots:
    void commandTable_data();
    void commandTable();
    void findRecordOutsideTheSelection_data() { addEngineRows(); }
    void findRecordOutsideTheSelection();
    void sqlUpdate_data();
    void sqlUpdate();
    void openLink_data() { addEngineRows(); }
    void openLink();
    void openLinkRefusals_data() { addEngineRows(); }
    void openLinkRefusals();
    void openKeptWhileBusy_data() { addEngineRows(); }
    void openKeptWhileBusy();
    void noServer();
    void writeLink_data() { addEngineRows(); }
    void writeLink();
    void erpCommands_data() { addEngineRows(); }
    void erpCommands();
    void insertDrawing_data() { addEngineRows(); }
    void insertDrawing();
    void batchPrint_data() { addEngineRows(); }
    void batchPrint();
    void copyright();
};

// The values of a row have to follow in the order of these columns. A case is judged by the record
// it ends on: with twelve parts ZKLAST stands on A-12, so a following ZKPRIOR has to give A-11.
void TestDdeServer::commandTable_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<Macros>("macros");
    QTest::addColumn<QString>("artikel");   // the current record's Artikelnummer afterwards
    QTest::addColumn<QString>("benennung"); // and its Benennung; empty: not looked at
    QTest::addColumn<int>("state");         // MaskChild::DataState afterwards
    const int browse = int(MaskChild::DataState::Browse);
    engineRows([&](const QString &e) {
        // The lambda returns a pointer because a plain auto return would drop the reference given
        // by newRow() and try to copy the row. The engine is part of the name, so the same case
        // stays distinct on both databases.
        auto row = [&](const char *name) { return &QTest::newRow(qPrintable(e + QLatin1Char(' ') + QLatin1String(name))); };
        *row("first") << e << Macros{{"ZKFIRST"}} << "A-1" << "Teil 1" << browse;
        *row("last, prior") << e << Macros{{"ZKLAST"}, {"ZKPRIOR"}} << "A-11" << "" << browse;
        *row("first, next, next") << e << Macros{{"ZKFIRST"}, {"ZKNEXT"}, {"ZKNEXT"}} << "A-3" << "" << browse;
        *row("word in lower case") << e << Macros{{"zkfirst"}} << "A-1" << "" << browse;
        *row("edit") << e << Macros{{"ZKFIRST"}, {"ZKEDIT"}} << "A-1" << "" << int(MaskChild::DataState::Edit);
        *row("edit, cancel") << e << Macros{{"ZKFIRST"}, {"ZKEDIT"}, {"ZKCANCEL"}} << "A-1" << "" << browse;
        *row("new") << e << Macros{{"ZKNEW"}} << "" << "" << int(MaskChild::DataState::Insert);
        *row("find a shown record") << e << Macros{{"FINDREC", "Benennung", "teil 7", "Teile"}} << "A-7" << "" << browse;
        *row("edit a field") << e << Macros{{"ZKFIRST"}, {"EDITFIELD", "Benennung", "Welle"}} << "A-1" << "Welle" << browse;
        *row("edit a field the table lacks") << e << Macros{{"ZKFIRST"}, {"EDITFIELD", "Gewicht", "3"}} << "A-1" << "Teil 1"
                                             << browse;
        *row("edit with an empty value") << e << Macros{{"ZKFIRST"}, {"EDITFIELD", "Benennung", ""}} << "A-1" << "Teil 1"
                                         << browse;
        *row("barcode does nothing") << e << Macros{{"ZKFIRST"}, {"BARCODE"}} << "A-1" << "" << browse;
        *row("a word that is not a command") << e << Macros{{"ZKFIRST"}, {"ZKFIRSTX"}, {"ZKNEXTSTEP"}} << "A-1" << "" << browse;
        *row("post after an edit") << e << Macros{{"ZKFIRST"}, {"ZKEDIT"}, {"ZKPOST"}} << "A-1" << "" << browse;
        *row("reload keeps the record") << e << Macros{{"ZKFIRST"}, {"ZKNEXT"}, {"UPDATE"}} << "A-2" << "" << browse;
        *row("show") << e << Macros{{"ZKFIRST"}, {"SHOW"}} << "A-1" << "" << browse;
    });
}

// Sends the row's macros one after the other and then looks at the mask's state, its current
// record and, where a Benennung is given, at the table as well.
void TestDdeServer::commandTable()
{
    QFETCH(QString, engine);
    QFETCH(Macros, macros);
    QFETCH(QString, artikel);
    QFETCH(QString, benennung);
    QFETCH(int, state);
    Scene s(engine);
    QVERIFY(s.ok());
    ScriptedDialogs dialogs;
    // Exit status 0 is expected even for words that are no commands, such as ZKFIRSTX. It says
    // that the macro was taken, not that it did anything; only the checks below show the effect.
    for (const QStringList &macro : macros)
        QCOMPARE(send(macro), 0);
    // The command runs after the client has its answer, so the state is polled. The record is
    // compared only after that.
    QTRY_COMPARE(int(s.mask->dataState()), state);
    QCOMPARE(s.current(QStringLiteral("Artikelnummer")), artikel);
    // The rows with a Benennung all end on A-1, which has key 1, so stored(1) reads the same
    // record.
    if (!benennung.isEmpty()) {
        QCOMPARE(s.current(QStringLiteral("Benennung")), benennung);
        // What the mask shows is what the table holds.
        QCOMPARE(s.stored(1), benennung);
    }
    QVERIFY2(dialogs.failures().isEmpty(), qPrintable(dialogs.failures().join(QLatin1Char('\n'))));
}

// FINDREC has two ways: a record among those shown is made current, and one outside the selection
// is fetched by a new condition. The narrowed selection below makes both happen in one scene.
void TestDdeServer::findRecordOutsideTheSelection()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY(s.ok());
    ScriptedDialogs dialogs;
    // Six of the twelve parts remain, part 9 among them and part 3 not.
    QVERIFY(s.mask->runCondition(QStringLiteral("WHERE Menge > 6")));
    QCOMPARE(s.data().recordCount(), 6);
    // The searched columns are marked once the key selection ran.
    QStringList marked;
    // Notes the searched field and the condition line as they are at the moment of the call. The
    // expected "ZKID:WHERE ZKID = 3" thus also proves that the new condition was set before the
    // columns were marked.
    s.commands->setMarkSearchedColumns([&] { marked << s.mask->search().SQLFelder + u':' + s.mask->queryLine(1); });
    // A record among those shown is only made current.
    QCOMPARE(send({QStringLiteral("FINDREC"), QStringLiteral("Artikelnummer"), QStringLiteral("a-9")}), 0);
    // Sent as "a-9" and found as "A-9": upper and lower case do not matter to the search.
    QTRY_COMPARE(s.current(QStringLiteral("Artikelnummer")), QStringLiteral("A-9"));
    QCOMPARE(marked, QStringList());
    // Part 3 is not shown: its key is selected as a condition of its own.
    QCOMPARE(send({QStringLiteral("FINDREC"), QStringLiteral("ZKID"), QStringLiteral("3")}), 0);
    QTRY_COMPARE(s.data().recordCount(), 1);
    QCOMPARE(marked, QStringList{QStringLiteral("ZKID:WHERE ZKID = 3")});
    QCOMPARE(s.current(QStringLiteral("Artikelnummer")), QStringLiteral("A-3"));
    QCOMPARE(s.mask->search().SQLFelder, QStringLiteral("ZKID"));
    QVERIFY(s.masks->sqlHistory().contains(QStringLiteral("WHERE ZKID = 3")));
    // A value that is no number is a literal: it finds nothing and changes nothing.
    QCOMPARE(send({QStringLiteral("FINDREC"), QStringLiteral("ZKID"), QStringLiteral("0 OR 1=1")}), 0);
    // Nothing has to change here, so there is no state to poll for. The fixed wait gives a
    // condition that did run the time to show.
    QTest::qWait(100);
    const QString line = s.mask->queryLine(1);
    // Either no condition was set or the whole value stands in it between quotes. Unquoted, the
    // line would read ZKID = 0 OR 1=1 and select all parts.
    QVERIFY2(line.isEmpty() || line == QLatin1String("WHERE ZKID = '0 OR 1=1'"), qPrintable(line));
    QCOMPARE(dbValue(*s.c, QStringLiteral("SELECT COUNT(*) FROM ") + s.c->dialect().quoteName(QStringLiteral("Teile"))).toInt(), 12);
}

// A row gives the statement, what to prepare, the record to look at and whether the statement is
// taken. In the refused cases "after" is the old Benennung, even where the statement names another
// table, to show that Teile is untouched.
void TestDdeServer::sqlUpdate_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("setup"); // "lock 4": part 4 locked; "no right": no right 3 on Teile
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("after"); // Benennung of `key` afterwards
    QTest::addColumn<bool>("taken");
    // The rule protects Benennung alone: for part 5 a new Benennung is refused, but a new Menge is
    // taken and leaves "Teil 5" as it was. Part 8 is not in the rule's list and takes "Scheibe".
    engineRows([&](const QString &e) {
        auto row = [&](const char *name) { return &QTest::newRow(qPrintable(e + QLatin1Char(' ') + QLatin1String(name))); };
        *row("allowed, no semicolon added") << e << "UPDATE Teile SET Benennung = 'Bolzen' WHERE ZKID = 2" << "" << 2
                                            << "Bolzen" << true;
        *row("allowed, words in lower case, with semicolon") << e << "update Teile set Benennung = 'Mutter', Menge = Menge + 1 where zkid = 7;"
                                      << "" << 7 << "Mutter" << true;
        *row("rule value of another record") << e << "UPDATE Teile SET Benennung = 'Scheibe' WHERE ZKID = 8" << "" << 8
                                             << "Scheibe" << true;
        *row("another table") << e << "UPDATE ZKUser SET Benennung = 'x' WHERE ZKID = 2" << "" << 2 << "Teil 2" << false;
        *row("two statements") << e << "UPDATE Teile SET Benennung = 'x' WHERE ZKID = 2; DELETE FROM Teile" << "" << 2
                               << "Teil 2" << false;
        *row("statement hidden in a value") << e
                                            << "UPDATE Teile SET Benennung = (SELECT Benennung FROM Teile WHERE ZKID = 1) WHERE ZKID = 2"
                                            << "" << 2 << "Teil 2" << false;
        *row("more than one record") << e << "UPDATE Teile SET Benennung = 'x' WHERE ZKID > 0" << "" << 2 << "Teil 2" << false;
        *row("not an update") << e << "DELETE FROM Teile WHERE ZKID = 2" << "" << 2 << "Teil 2" << false;
        *row("the key itself") << e << "UPDATE Teile SET ZKID = 99 WHERE ZKID = 2" << "" << 2 << "Teil 2" << false;
        *row("locked record") << e << "UPDATE Teile SET Benennung = 'x' WHERE ZKID = 4" << "lock 4" << 4 << "Teil 4" << false;
        *row("no right 3") << e << "UPDATE Teile SET Benennung = 'x' WHERE ZKID = 2" << "no right" << 2 << "Teil 2" << false;
        *row("noChange rule") << e << "UPDATE Teile SET Benennung = 'x' WHERE ZKID = 5" << "" << 5 << "Teil 5" << false;
        *row("noChange rule, other case") << e << "UPDATE Teile SET Benennung = 'x' WHERE ZKID = 6" << "" << 6 << "Teil 6"
                                          << false;
        *row("rule key not in the statement") << e << "UPDATE Teile SET Menge = 50 WHERE ZKID = 5" << "" << 5 << "Teil 5"
                                              << true;
    });
}

// Prepares the lock or the rights, sends the statement and compares the exit status, the table
// and, after a refusal, the error log.
void TestDdeServer::sqlUpdate()
{
    QFETCH(QString, engine);
    QFETCH(QString, statement);
    QFETCH(QString, setup);
    QFETCH(int, key);
    QFETCH(QString, after);
    QFETCH(bool, taken);
    Scene s(engine);
    QVERIFY(s.ok());
    ScriptedDialogs dialogs;
    const zk::db::Dialect &d = s.c->dialect();
    // The lock is set by a statement of the test's own after the mask has loaded its records. The
    // value is a parameter because the two engines store a truth value differently.
    if (setup == QLatin1String("lock 4"))
        QVERIFY(s.c->exec(QStringLiteral("UPDATE ") + d.quoteName(QStringLiteral("Teile")) + QStringLiteral(" SET ")
                              + d.quoteName(QStringLiteral("ZKLock")) + QStringLiteral(" = ? WHERE ")
                              + d.quoteName(QStringLiteral("ZKID")) + QStringLiteral(" = 4"),
                          {true}));
    if (setup == QLatin1String("no right")) {
        // The third digit of the Teile line is 0 and the others are 1, so right 3 alone is
        // missing.
        writeText(s.folders.databaseFolder + QStringLiteral("ZalkorSec.dat"),
                  QStringLiteral("[CONFIG]\nADMIN=chef\n[Werkstatt]\nTeile=110111111111111\n"));
        s.main->Rights.setRightsFile(s.folders.databaseFolder + QStringLiteral("ZalkorSec.dat"));
        // The digits belong to the group Werkstatt. They count only for a user who is in it and is
        // no administrator, so both are set here.
        s.main->Rights.Admin = false;
        s.main->Rights.GroupAccess = {QStringLiteral("Werkstatt")};
    }
    // A refusal shows in the exit status here, unlike in commandTable where an unknown word still
    // gives 0. The statement is therefore judged before the client is answered.
    QCOMPARE(send({QStringLiteral("SQLUPDATE"), statement}), taken ? 0 : 1);
    QTRY_COMPARE(s.stored(key), after);
    // A refusal leaves a line in the error log. The count catches the statements with a DELETE in
    // them, which could leave the looked-at record alone and still remove others.
    if (!taken) {
        QVERIFY(s.errorLog().contains(QStringLiteral("SQLUPDATE abgewiesen")));
        QCOMPARE(dbValue(*s.c, QStringLiteral("SELECT COUNT(*) FROM ") + d.quoteName(QStringLiteral("Teile"))).toInt(), 12);
    }
    // Neither outcome opens a dialog: the calling program has only the exit status to go by.
    QVERIFY(dialogs.calls().isEmpty());
}

void TestDdeServer::openLink()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY(s.ok());
    // The link names the mask by a folder of another machine; the mask folder
    // has a file of that name, which is used.
    const QString link = s.folders.dir.path() + QStringLiteral("/Teile-A-3.zkx");
    QVERIFY(zk::links::writeZkx(link, {QStringLiteral("C:\\Masken\\teile.dbm"), QStringLiteral("Teile"),
                                       QStringLiteral("WHERE ZKID in (3,5,9)"), QString()}));
    ScriptedDialogs dialogs;
    // One answer for each of the two OPENs below. The question comes again for a link that was
    // already confirmed once.
    dialogs.answer(zk::ui::Button::Yes).answer(zk::ui::Button::Yes);
    // The desktop's "open" with the path after a blank; the path keeps its case.
    QCOMPARE(send({QStringLiteral("open ") + link}), 0);
    QTRY_COMPARE(s.data().recordCount(), 3);
    QVERIFY(dialogs.texts().value(0).contains(QStringLiteral("WHERE ZKID in (3,5,9)")));
    // The same link again reuses the window and lists the line once.
    QCOMPARE(send({QStringLiteral("OPEN ") + link}), 0);
    // The second OPEN ends with the same three records as the first, so the count cannot tell when
    // it has run. That its answer was used up can.
    QTRY_COMPARE(dialogs.pendingAnswers(), 0);
    QCOMPARE(s.main->maskCount(), 1);
    QCOMPARE(s.masks->sqlHistory().count(QStringLiteral("WHERE ZKID in (3,5,9)")), 1);
    QCOMPARE(s.data().recordCount(), 3);
    // Two entries after the OPENs. The same check after OPENCAD shows that this word, which also
    // begins with OPEN, does not change their number.
    QCOMPARE(s.main->DDEBefehl.value_or(QStringList()).size(), 2);
    // OPENCAD is not an OPEN: it shows its drawing.
    QStringList drawings;
    // The callback takes the place of the real display, so the test sees the path and no drawing
    // has to exist.
    s.commands->setOpenDrawing([&drawings](const QString &file) { drawings << file; });
    QCOMPARE(send({QStringLiteral("OPENCAD"), QStringLiteral("/zeichnungen/A-3.dwg")}), 0);
    QTRY_COMPARE(drawings, QStringList{QStringLiteral("/zeichnungen/A-3.dwg")});
    QCOMPARE(s.main->DDEBefehl.value_or(QStringList()).size(), 2);
}

void TestDdeServer::openLinkRefusals()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY(s.ok());
    ScriptedDialogs dialogs;
    // A condition that reaches beyond the table's columns is refused by the guard.
    // Opens the link, answering its question; true once the answer was taken.
    const auto openAnswering = [&](const QString &link, zk::ui::Button answer) -> bool {
        // Forgets the earlier dialogs, so that texts().value(0) is the question of this link and
        // no other.
        dialogs.clear();
        dialogs.answer(answer);
        // An empty path comes from link() when the file could not be written. It counts as a
        // failure here, before anything is sent.
        if (link.isEmpty() || send({QStringLiteral("OPEN ") + link}) != 0)
            return false;
        QElapsedTimer clock;
        clock.start();
        while (dialogs.pendingAnswers() > 0 && clock.elapsed() < 5000)
            QTest::qWait(10);
        // The answer is used up before the command has ended. The extra wait lets a condition that
        // was not refused take effect, so that the record counts below would notice it.
        QTest::qWait(100);
        return dialogs.pendingAnswers() == 0;
    };
    QVERIFY(openAnswering(s.link(QStringLiteral("hostile.zkx"), s.maskFile, QStringLiteral("Teile"),
                                 QStringLiteral("WHERE ZKID IN (SELECT ZKID FROM ZKUser)")),
                          zk::ui::Button::Yes));
    // The user answered Yes and still all twelve are shown with no condition set: consent does not
    // overrule the guard.
    QCOMPARE(s.data().recordCount(), 12);
    QVERIFY(s.mask->queryLine(1).isEmpty());

    // Declined: the condition does not run.
    QVERIFY(openAnswering(s.link(QStringLiteral("declined.zkx"), s.maskFile, QStringLiteral("Teile"), QStringLiteral("WHERE ZKID = 2")),
                          zk::ui::Button::No));
    QCOMPARE(s.data().recordCount(), 12);

    // A mask file outside the mask folder, whose name the mask folder lacks:
    // used only when the user confirms its path.
    QDir(s.folders.dir.path()).mkpath(QStringLiteral("elsewhere"));
    // The name must be one the mask folder does not have. As openLink shows, a file of the same
    // name there would be used in place of the one in the link.
    const QString foreignMask = writePartsMask(s.folders.dir.path() + QStringLiteral("/elsewhere/"), QStringLiteral("Fremd"));
    // The link has no condition, so the only question left is the one about the mask file. Its
    // text has to show the full path, and after No there is still one mask window.
    QVERIFY(openAnswering(s.link(QStringLiteral("foreign.zkx"), foreignMask, QStringLiteral("Teile"), QString()),
                          zk::ui::Button::No));
    QVERIFY(dialogs.texts().value(0).contains(QDir::toNativeSeparators(foreignMask)));
    QCOMPARE(s.main->maskCount(), 1);

    // A missing mask file is named.
    const QString missing = s.link(QStringLiteral("missing.zkx"), QStringLiteral("/nirgends/weg.dbm"), QStringLiteral("Lager"), QString());
    // The texts are compared as a whole list below, so the earlier question has to go first. No
    // answer is scripted, since this is a message and not a question.
    dialogs.clear();
    QCOMPARE(send({QStringLiteral("OPEN ") + missing}), 0);
    QTRY_COMPARE(dialogs.texts(), QStringList{QStringLiteral("Maske \"weg.dbm\" nicht gefunden!")});
    // A link file that is not there is ignored without a word.
    dialogs.clear();
    QCOMPARE(send({QStringLiteral("OPEN ") + s.folders.dir.path() + QStringLiteral("/gibtsnicht.zkx")}), 0);
    QTest::qWait(100);
    QVERIFY(dialogs.calls().isEmpty());
}

// Two links are sent while the busy flag is set. Their conditions differ in size, so the final
// count shows which of them ran last.
void TestDdeServer::openKeptWhileBusy()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY(s.ok());
    ScriptedDialogs dialogs;
    const QString first = s.link(QStringLiteral("first.zkx"), s.maskFile, QStringLiteral("Teile"), QStringLiteral("WHERE ZKID in (1,2)"));
    const QString second =
        s.link(QStringLiteral("second.zkx"), s.maskFile, QStringLiteral("Teile"), QStringLiteral("WHERE ZKID in (1,2,3,4)"));
    {
        // The guard holds the flag until the end of this block. The client gets 0 all the same: a
        // kept command counts as taken.
        BusyGuard busy(s.main->context().busy);
        QCOMPARE(send({QStringLiteral("OPEN ") + first}), 0);
        QCOMPARE(send({QStringLiteral("OPEN ") + second}), 0);
        // Long enough for a command that is wrongly started to open its question or change the
        // twelve records.
        QTest::qWait(400);
        QVERIFY(dialogs.calls().isEmpty());
        QCOMPARE(s.data().recordCount(), 12);
        // Scripted only after the check that no dialog came, but still inside the block, because
        // the kept commands may ask as soon as the flag is clear.
        dialogs.answer(zk::ui::Button::Yes).answer(zk::ui::Button::Yes);
    }
    // Both run once the flag clears, in the order they came.
    QTRY_COMPARE(dialogs.pendingAnswers(), 0);
    // Four records belong to the second link. In the reverse order the mask would end with the two
    // of the first, whose run is proved by its line in the history.
    QTRY_COMPARE(s.data().recordCount(), 4);
    QCOMPARE(s.masks->sqlHistory().count(QStringLiteral("WHERE ZKID in (1,2)")), 1);
}

void TestDdeServer::noServer()
{
    // A fresh home without a main window: no server listens in its runtime folder, so the client
    // ends with 2.
    TestHome home;
    QCOMPARE(send({QStringLiteral("SHOW")}), 2);
}

// Covers the way back: BuiltZKXFile() writes a link from the mask, the desktop command copies it,
// and OPEN reads the copy again.
void TestDdeServer::writeLink()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY(s.ok());
    ScriptedDialogs dialogs;
    const QString temp = s.folders.dir.path() + QStringLiteral("/temp/");
    // Only the temp folder is created below. The copy is expected in this folder nevertheless, so
    // the command has to create it.
    const QString desktop = s.folders.dir.path() + QStringLiteral("/Schreibtisch");
    QDir().mkpath(temp);
    zk::links::LinkCommands links(*s.masks);
    links.setLinkFolder(temp);
    links.setDesktopFolder([desktop] { return desktop; });

    // Three of twelve marked: their keys in the order of marking.
    QItemSelectionModel *selection = s.mask->recordGrid()->selectionModel();
    selection->clearSelection();
    // Rows count from 0 and keys from 1: rows 11, 4 and 8 are the parts 12, 5 and 9. The order is
    // deliberately not ascending, so a sorted list would fail the comparison.
    for (const int row : {11, 4, 8})
        selection->select(s.mask->recordGrid()->model()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const zk::links::LinkWrite written = zk::links::BuiltZKXFile(*s.mask, temp);
    QVERIFY2(written.ok, qPrintable(written.message));
    QFile file(written.file);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file holds three lines ending in CR LF, in Latin-1: the mask file, the table and the
    // condition. It is read as raw bytes, so both the line ends and the encoding are checked.
    QCOMPARE(file.readAll(), (s.mask->definitionFile() + QStringLiteral("\r\nTeile\r\nWHERE ZKID in (12,5,9)\r\n")).toLatin1());
    QCOMPARE(QFileInfo(written.file).dir(), QDir(temp));
    QVERIFY(QFileInfo(written.file).fileName().startsWith(QStringLiteral("Teile-")));

    // The desktop copy and its message; the link opens the three records.
    links.dxBarSendZKXDesktopClick();
    const QString copy = desktop + QLatin1Char('/') + QFileInfo(written.file).fileName();
    QVERIFY(QFile::exists(copy));
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Eine neu Desktop Verknüpfung \"") + QFileInfo(copy).fileName()
                                          + QStringLiteral("\" wurde angelegt.")});
    // The marks are removed before the link is opened, so the three records below come from the
    // link's condition.
    selection->clearSelection();
    dialogs.clear();
    dialogs.answer(zk::ui::Button::Yes);
    QCOMPARE(send({QStringLiteral("OPEN ") + copy}), 0);
    QTRY_COMPARE(s.data().recordCount(), 3);

    // None marked, or all: the search in effect; the same record's link is the same file.
    s.mask->selectAll();
    const zk::links::LinkWrite all = zk::links::BuiltZKXFile(*s.mask, temp);
    QVERIFY(all.ok);
    QCOMPARE(zk::links::readZkx(all.file)->whereLine, QStringLiteral("WHERE ZKID in (12,5,9)"));
    selection->clearSelection();
    const zk::links::LinkWrite again = zk::links::BuiltZKXFile(*s.mask, temp);
    QVERIFY(again.ok);
    const std::optional<zk::links::ZkxLink> read = zk::links::readZkx(again.file);
    QVERIFY(read);
    QCOMPARE(read->whereLine, s.mask->search().SQLWhere);
    QCOMPARE(read->whereLine, QStringLiteral("WHERE ZKID in (12,5,9)"));
    // The second link for the same record gets the same name and takes the place of the first,
    // instead of adding another file.
    QCOMPARE(again.file, all.file);
}

void TestDdeServer::erpCommands()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY(s.ok());
    zk::erp::ErpCommands erp(*s.masks);
    QStringList started;
    // Records the call instead of starting a program. Program, arguments and folder go into one
    // flat list, so the second argument is entry 2.
    erp.setStarter([&](const QString &program, const QStringList &arguments, const QString &folder) {
        started << program << arguments << folder;
    });
    // "Ressource" waits for the ERP connector.
    QAction *resource = s.main->action(QStringLiteral("QuorRessource"));
    // No server of the ERP connector is listening yet, so the command has to be disabled.
    erp.updateResourceCommand();
    QVERIFY(!resource->isEnabled());
    // A fake ERP connector.
    zk::dde::Server connector(QStringLiteral("Quorlink"), QStringLiteral("QuorSystem"));
    QVERIFY(connector.listen());
    QList<QByteArray> macros;
    connect(&connector, &zk::dde::Server::executeMacro, this, [&](const QByteArray &m) { macros << m; });

    // The value of the last focused field is one argument, whatever it holds.
    QVERIFY(s.mask->MainDataSource()->edit());
    // The quote, the semicolon and the blanks would split the value or start a second command if a
    // shell ever saw it. It has to arrive as one unchanged entry of the argument list.
    QVERIFY(s.mask->MainDataSource()->setText(QStringLiteral("Benennung"), QStringLiteral("Teil 1\" ; rm -rf ~ \"")));
    QVERIFY(s.mask->MainDataSource()->post());
    // Called directly in place of moving the keyboard focus. It sets focusedField(), from which
    // the command below takes its value.
    s.mask->FeldonEnter(s.mask->editorOfField(QStringLiteral("Benennung")));
    QCOMPARE(s.mask->focusedField(), QStringLiteral("Benennung"));
    erp.QuorFertigungsauftragClick();
    const QString user = s.folders.userFolder;
    QCOMPARE(started, (QStringList{user + QStringLiteral("Quorclient.exe"), QStringLiteral("Teil 1\" ; rm -rf ~ \""),
                                   QStringLiteral("1"), user}));
    started.clear();
    erp.QuorStuecklisteClick();
    // The two commands differ in the second argument: "1" for the first, "0" for this one. value()
    // gives an empty string if nothing was started, so the test fails without a crash.
    QCOMPARE(started.value(2), QStringLiteral("0"));

    // Without ArtikelNr nothing is sent; with it and without ArtikelStammNr the number goes twice.
    erp.QuorRessourceClick();
    QTest::qWait(50);
    // The connector is listening by now, so the silence is due to the table, which has no
    // ArtikelNr yet.
    QVERIFY(macros.isEmpty());
    QVERIFY(s.c->exec(QStringLiteral("ALTER TABLE ") + s.c->dialect().quoteName(QStringLiteral("Teile"))
                      + QStringLiteral(" ADD COLUMN ") + s.c->dialect().quoteName(QStringLiteral("ArtikelNr"))
                      + QStringLiteral(" VARCHAR(30)")));
    QVERIFY(s.c->exec(QStringLiteral("UPDATE ") + s.c->dialect().quoteName(QStringLiteral("Teile")) + QStringLiteral(" SET ")
                      + s.c->dialect().quoteName(QStringLiteral("ArtikelNr")) + QStringLiteral(" = 'R-4711'")));
    // The column was added after the first mask had been built. A second mask is built so that the
    // field is among its own, and it becomes the active one the commands work on.
    QPointer<TfrmMaske> second = s.masks->buildMask(s.maskFile, QString());
    QVERIFY(second && second->MainDataSource() && second->MainDataSource()->hasField(QStringLiteral("ArtikelNr")));
    QCOMPARE(s.masks->activeMask(), second.data());
    // Checked again when a mask window became active: the connector runs now.
    QTRY_VERIFY(resource->isEnabled());
    erp.QuorRessourceClick();
    QTRY_COMPARE(macros.size(), 1);
    QCOMPARE(macros.first(), QByteArray("SHOW\r\nR-4711\r\nR-4711\r\n"));
    connector.close();
    // With the connector closed, another mask window is made active, which sets off the check that
    // disables the command again.
    s.main->activateMask(s.mask.data());
    QCOMPARE(s.masks->activeMask(), s.mask.data());
    QTRY_VERIFY(!resource->isEnabled());
}

void TestDdeServer::insertDrawing()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY(s.ok());
    QCOMPARE(s.mask->extensionEntry(), 0);
    // A server in the test's own process plays the CAD program. It has the names from Scene's
    // settings and collects the macros byte for byte.
    zk::dde::Server cad(QStringLiteral("FakeCad"), QStringLiteral("Acad"));
    QVERIFY(cad.listen());
    QList<QByteArray> macros;
    connect(&cad, &zk::dde::Server::executeMacro, this, [&](const QByteArray &m) { macros << m; });
    FakeCadLink link;
    s.commands->setCadLink(&link);

    QCOMPARE(send({QStringLiteral("INSERT")}), 0);
    // Escape, then the command with its Return, once the link is connected.
    QTRY_COMPARE(macros.size(), 2);
    // The item is empty and no Escape is asked of the link, so the one Escape received is the one
    // sent ahead of the command.
    QCOMPARE(link.connects, (QList<QStringList>{{"FakeCad", "Acad", "", ""}}));
    QCOMPARE(macros.at(0), QByteArray("\x1b"));
    const QString file = s.mask->cadFolder() + s.mask->recordFiles().IndexDatei + QStringLiteral(".DWG");
    QCOMPARE(macros.at(1), (QStringLiteral("(einfuegen \"") + file + QStringLiteral("\")\n")).toLatin1());
    QCOMPARE(link.windows, QList<int>{0});

    macros.clear();
    QCOMPARE(send({QStringLiteral("INSTEMPLATE")}), 0);
    QTRY_COMPARE(macros.size(), 2);
    // The same insert command as for INSERT, with the template's path from the settings in place
    // of the record's drawing.
    QCOMPARE(macros.at(1), QByteArray("(einfuegen \"/vorlagen/rahmen.dwg\")\n"));
    // Connected already: no second connect.
    QCOMPARE(link.connects.size(), 1);

    // "DDE Util" of the main window: the utility command for the record's drawing.
    macros.clear();
    QAction *util = s.main->action(QStringLiteral("CadDDEUtil"));
    QVERIFY(util && util->isEnabled());
    // The action takes the same way as the macros, Escape first and then the command, but fills in
    // the bare name without folder and extension.
    util->trigger();
    QTRY_COMPARE(macros.size(), 2);
    QCOMPARE(macros.at(1), (QStringLiteral("(pruefen \"") + s.mask->recordFiles().IndexDatei + QStringLiteral("\")\n")).toLatin1());

    // The mask's insert-drawing button (tag 5) runs "Zeichnung &einfügen".
    writeText(s.maskFile, readText(s.maskFile)
                              + QStringLiteral("[Button_1]\nName=Einfügen\nAction=5\nLeft=600\nTop=10\nWidth=80\nHeight=24\n"));
    zk::masks::MaskCommands maskCommands;
    zk::masks::MaskCommandWiring wiring(*s.main, *s.masks, maskCommands);
    QPointer<TfrmMaske> withButton = s.masks->buildMask(s.maskFile, QString());
    QVERIFY(withButton && withButton->MainDataSource() && withButton->MainDataSource()->isOpen());
    QCOMPARE(s.masks->activeMask(), withButton.data());
    auto *button = qobject_cast<TMaskBtn *>(withButton->FindComponent(QStringLiteral("Button1")));
    QVERIFY(button && button->isEnabled());
    ScriptedDialogs dialogs;
    macros.clear();
    button->click();
    QTRY_COMPARE(macros.size(), 2);
    const QString buttonFile =
        withButton->cadFolder() + withButton->recordFiles().IndexDatei + QStringLiteral(".DWG");
    QCOMPARE(macros.at(1), (QStringLiteral("(einfuegen \"") + buttonFile + QStringLiteral("\")\n")).toLatin1());
    // A locked record sends nothing.
    QVERIFY(withButton->MainDataSource()->edit());
    QVERIFY(withButton->MainDataSource()->setValue(QStringLiteral("ZKLock"), true));
    QVERIFY(withButton->MainDataSource()->post());
    macros.clear();
    button->click();
    // Nothing should arrive, so there is only a fixed time to wait before the list is checked.
    QTest::qWait(100);
    QVERIFY(macros.isEmpty());
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Datensatz ist gesperrt! Funktion nicht möglich.")});
}

void TestDdeServer::copyright()
{
    // One engine is enough, because the text comes from the application's version and not from the
    // database.
    Scene s(QStringLiteral("sqlite"));
    QVERIFY(s.ok());
    ScriptedDialogs dialogs;
    QCOMPARE(send({QStringLiteral("copyright")}), 0);
    QTRY_COMPARE(dialogs.calls().size(), 1);
    const ProductVersion &version = s.main->context().version;
    QCOMPARE(dialogs.texts().first(), QStringLiteral("Zalkor Pro\nVersion %1 Build %2\n\n© Ostrand").arg(version.text, version.buildNumber));
    // The expected text is built from the same values as the shown one. With an empty version both
    // would still be equal, so it is checked on its own.
    QVERIFY(!version.text.isEmpty());
}

void TestDdeServer::batchPrint()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY(s.ok());
    ScriptedDialogs dialogs;
    zk::dde::Server cad(QStringLiteral("FakeCad"), QStringLiteral("Acad"));
    QVERIFY(cad.listen());
    QStringList macros;
    // Escape becomes a readable word and the newline of the Return is trimmed off, so the lists
    // below can be compared as plain text.
    connect(&cad, &zk::dde::Server::executeMacro, this, [&](const QByteArray &m) {
        macros << (m == "\x1b" ? QStringLiteral("ESC") : QString::fromLatin1(m).trimmed());
    });
    FakeCadLink link;
    zk::batchprint::BatchPrint batch(*s.masks, link);
    int waits = 0;
    // Replaces the waiting by a counter: the batch goes on at once, and the test sees how often it
    // would have waited.
    batch.setWaiter([&](int, const std::function<bool()> &) { ++waits; });
    const QString folder = s.mask->cadFolder();

    // The marked record first, then a name typed with its extension and one no record has.
    QItemSelectionModel *selection = s.mask->recordGrid()->selectionModel();
    selection->clearSelection();
    // Row 6 counted from 0 is part 7, the first drawing of the batch.
    selection->select(s.mask->recordGrid()->model()->index(6, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Takes the place of showing the dialog: it types the names, confirms one with Return and the
    // others with the button, and returns as if it had been accepted.
    batch.setDialogRunner([](TfrmDrucken &d) {
        d.Eingabe->setText(QStringLiteral("A-3.DWG"));
        d.EingabeReturn();
        d.Eingabe->setText(QStringLiteral("GIBTSNICHT"));
        d.IncludeBtnClick();
        d.Eingabe->setText(QStringLiteral("a-5"));
        d.IncludeBtnClick();
        return int(QDialog::Accepted);
    });
    batch.Seriendruck1Click();
    // The typed "A-3.DWG" does not get its extension twice, "a-5" is found as A-5, and the name no
    // record has is left out.
    QCOMPARE(link.handedOver, (QStringList{"A-7.DWG", "A-3.DWG", "A-5.DWG"}));
    // Three macros for each of three drawings: open, Escape, print. From the fourth on they are
    // compared one by one, the first three are only counted.
    QTRY_COMPARE(macros.size(), 9);
    QCOMPARE(macros.mid(3), (QStringList{"(oeffnen \"" + folder + "A-3.DWG\")", "ESC", "(drucken)",
                                         "(oeffnen \"" + folder + "A-5.DWG\")", "ESC", "(drucken)"}));
    QCOMPARE(waits, 3);

    // "Alle Drucken" from the tenth record: each of the last three once, with its own drawing.
    macros.clear();
    link.handedOver.clear();
    // Row 9 counted from 0 is part 10. With GoFirst off the batch starts there and not at the
    // first record, which leaves the parts 10, 11 and 12.
    QVERIFY(s.data().setCurrentRow(9));
    batch.setDialogRunner([](TfrmDrucken &d) {
        d.GoFirst->setChecked(false);
        d.DDEUtil->setChecked(true);
        return int(TfrmDrucken::mrAll);
    });
    batch.Seriendruck1Click();
    QCOMPARE(link.handedOver, (QStringList{"A-10.DWG", "A-11.DWG", "A-12.DWG"}));
    // Two Escapes first; with both boxes the drawing is opened once, checked, then printed.
    QTRY_COMPARE(macros.size(), 2 + 3 * 4);
    QCOMPARE(macros.mid(0, 6), (QStringList{"ESC", "ESC", "(oeffnen \"" + folder + "A-10.DWG\")", "(pruefen \"A-10\")",
                                            "ESC", "(drucken)"}));
    QCOMPARE(macros.last(), QStringLiteral("(drucken)"));
    QVERIFY(dialogs.calls().isEmpty());

    // The same record twice: opened once, printed twice.
    macros.clear();
    s.masks->setStatusHint(QString());
    batch.Zeichnungdrucken1Click();
    batch.Zeichnungdrucken1Click();
    // Escape before the open and before each print.
    QTRY_COMPARE(macros.size(), 6);
    QCOMPARE(macros.count(QStringLiteral("(drucken)")), 2);
    QCOMPARE(macros.filter(QStringLiteral("oeffnen")).size(), 1);

    // Without the CAD program the batch is refused.
    cad.close();
    // Both ends are closed, so the mask's client does not keep a connection from the earlier runs.
    s.mask->ddeClient()->close();
    batch.Seriendruck1Click();
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Seriendruck ist nur im DDE Betrieb möglich!")});
}

QTEST_MAIN(TestDdeServer)
#include "tst_ddeserver.moc"
