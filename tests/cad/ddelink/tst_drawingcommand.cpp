// The drawing command of the mask buttons (tags 1 and 100) against a fake
// DDE service of the CAD program and a recording program start: every branch
// from the refusals to the open, new and in-use cases, on both engines.

#include "cad/ddelink/MaskCadLink.h"
#include "core/launch/Launch.h"
#include "core/rights/Rights.h"
#include "masks/data/DataSource.h"
#include "masks/data/MaskDataSet.h"
#include "masks/controls/MaskBtn.h"
#include "masks/window/MaskDlg.h"
#include "masks/buttons/MaskCommands.h"
#include "platform/dde/Server.h"
#include "platform/fs/FileLock.h"
#include "records/messages/MessageCommands.h"
#include "records/messages/MessageDialog.h"
#include "records/messages/MessagePage.h"
#include "tests/cad/support/testordertable.h"
#include "tests/masks/window/maskfixture.h"
#include "tests/masks/window/maskwindowhost.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testhome.h"

#include <QApplication>
#include <QDialog>
#include <QTextEdit>
#include <QTreeWidget>
#include <QFile>
#include <QTest>
#include <QUuid>

using namespace zk::test;
using zk::masks::MaskCommands;

namespace {

// One call to the program starter, kept instead of a real launch. The recording starter in build()
// fills it by position, so the fields must stay in the order program, arguments, folder, mode.
struct Started
{
    QString program;
    QStringList arguments;
    QString folder;
    zk::shell::ShowMode mode;
};

// What a drawing scene records: the DDE transactions the fake program got
// ("X:" execute, "P:item:" poke), the programs started and the windows
// brought forward.
struct DrawingScene
{
    // Takes just the engine, which the database needs at construction; the connection, host, link
    // and mask stay empty until build() has run.
    explicit DrawingScene(const QString &engine)
        : db(engine)
    {
    }

    TestHome home;
    MaskFolders folders;
    TestDatabase db;
    // Declared after the database and before the host, because members are destroyed in reverse
    // order and the host works on the raw pointer of this connection.
    std::unique_ptr<zk::db::Connection> c;
    std::unique_ptr<MaskWindowHost> host;
    std::unique_ptr<TestOrderTable> orders;
    std::unique_ptr<zk::cad::MaskCadLink> link;
    MaskCommands commands;
    // A QPointer, so it turns null by itself if the mask window is deleted.
    QPointer<TfrmMaske> mask;
    std::unique_ptr<zk::dde::Server> server;
    QStringList transactions;
    QList<Started> started;
    // Titles the link asked to bring forward, recorded even when no window of that title is in
    // openWindows.
    QStringList broughtForward;
    QStringList openWindows; // titles of windows that exist
    int minimized = 0;
    ProgramStarter previousStarter;
    QString cadFolder;
    // A fresh name per scene, so two test processes on one machine cannot answer each other's
    // transactions.
    QString service = QStringLiteral("ZkCad") + QUuid::createUuid().toString(QUuid::Id128);

    // The body runs before the members are destroyed, so the mask closes while its host,
    // connection and commands still exist. The starter must be put back because the recording one
    // captures this scene.
    ~DrawingScene()
    {
        closeMask(mask);
        setProgramStarter(previousStarter);
    }

    // The mask "Teile" over records A-1 and A-2 (the newest, shown), CAD
    // extension ".DXF" with the entry given.
    bool build(const PExtList &entry)
    {
        c = db.connect();
        if (!c || !createParts(*c, 2))
            return false;
        // Ends with a slash because file names are appended to it directly.
        cadFolder = folders.dir.path() + QStringLiteral("/cad/");
        // The folder and the index column for the table come from this ini file, so it has to be
        // written before the mask is opened.
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"),
                  QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1\n").arg(cadFolder));
        const QString maskFile = writePartsMask(folders.maskFolder);
        QString dbm = readText(maskFile);
        // CadExt goes into the section that already exists; the replacement does nothing if the
        // mask file has no such section line. The drawing button follows as a section of its own,
        // its Action being the tag 1.
        dbm.replace(QLatin1String("[DatenBank]\n"), QLatin1String("[DatenBank]\nCadExt=.DXF\n"));
        dbm += QStringLiteral("[Button_1]\nName=Zeichnung\nAction=1\nLeft=500\nTop=10\nWidth=80\nHeight=24\n");
        writeText(maskFile, dbm);
        host = std::make_unique<MaskWindowHost>(c.get(), folders.databaseFolder, folders.userFolder);
        // The extension and its program entry stand at the same position in the two lists. The
        // entry is copied here, so a test has to finish changing it before it calls build().
        host->values.extensions = {QStringLiteral(".DXF")};
        host->values.extPrograms = {entry};
        orders = std::make_unique<TestOrderTable>(*c, QStringLiteral("tester"));
        link = std::make_unique<zk::cad::MaskCadLink>(*orders);
        // The first function says whether a window exists, the second brings it forward. The
        // second notes the title before it answers, so a test can see an attempt that found no
        // window.
        link->setWindowFinder([this](const QString &t) { return openWindows.contains(t); },
                              [this](const QString &t) {
                                  broughtForward << t;
                                  return openWindows.contains(t);
                              });
        link->setMinimizeApplication([this] { ++minimized; });
        commands.setCadLink(link.get());
        // Replaces the starter for the whole process and keeps the previous one for the
        // destructor. Nothing is launched; the default result is one the command accepts without a
        // dialog, as the rows with a started program and no message show.
        previousStarter = setProgramStarter([this](const QString &program, const QStringList &arguments,
                                                   const QString &folder, zk::shell::ShowMode mode) {
            started << Started{program, arguments, folder, mode};
            return zk::shell::StartResult{};
        });
        // The whole table, on its newest record.
        mask = openMask(*host, maskFile);
        if (!mask)
            return false;
        // Moving the record alone is not enough here: the refresh follows so that recordFiles() is
        // compared for A-2 and not for the record shown at opening.
        mask->nxCachedDataSet()->last();
        mask->refreshRecordState();
        commands.wire(*mask);
        return mask->recordFiles().IndexDatei == QLatin1String("A-2");
    }

    // Separate from build() so that a test can leave the service out and get the case where no
    // program answers. The topic must equal the one in cadEntry(). Both handlers are set before
    // listening starts, so no early transaction is lost.
    bool startService()
    {
        server = std::make_unique<zk::dde::Server>(service, QStringLiteral("System"));
        // Latin-1 maps each byte to one character, so Escape and line feed stay visible in the
        // recorded text. Returning true accepts the command.
        server->setExecuteHandler([this](const QByteArray &m) {
            transactions << QStringLiteral("X:") + QString::fromLatin1(m);
            return true;
        });
        server->setPokeHandler([this](const QString &item, const QByteArray &d) {
            transactions << QStringLiteral("P:") + item + u':' + QString::fromLatin1(d);
            return true;
        });
        return server->listen();
    }

    // Valid only after build(), which sets the folder; before that it would be the bare file name.
    QString drawing() const { return cadFolder + QStringLiteral("A-2.DXF"); }
};

// The common entry that the tests vary. "/bin/true %FILE" is expected to start "/bin/true" with
// the drawing as its one argument, and the title "CAD - %FILENAME" becomes "CAD - A-2" once A-2
// was the last file opened. PrgDDEESC keeps its default, under which an Escape precedes the
// command; tests that want a single transaction turn it off.
PExtList cadEntry(const QString &service)
{
    PExtList e;
    e.PrgFile = QStringLiteral("/bin/true %FILE");
    e.PrgDDEService = service;
    e.PrgDDETopic = QStringLiteral("System");
    e.PrgDDEOpen = QStringLiteral("OPEN %FILE");
    e.PrgDDENew = QStringLiteral("NEW %FILE");
    e.PrgDDETitel = QStringLiteral("CAD - %FILENAME");
    e.PrgShow = 3;
    return e;
}

// Escape, the transaction expected ahead of the command unless the entry turns it off.
const QString kEsc = QString(QChar(27));

} // namespace

// Qt Test runs a slot once for each row of its _data twin. Each test fetches the engine and builds
// its own DrawingScene, so no files, records or links carry over from one row to the next.
class TestDrawingCommand : public QObject
{
    Q_OBJECT

private slots:
    void decisionTable_data();
    void decisionTable();
    void secondCallUsesOpenLink_data() { addEngineRows(); }
    void secondCallUsesOpenLink();
    void mainWindowCommandsAndButtons_data() { addEngineRows(); }
    void mainWindowCommandsAndButtons();
    void recordMessageFirst_data();
    void recordMessageFirst();
    void drawingGlyph_data() { addEngineRows(); }
    void drawingGlyph();
    void variantFromTheTree_data() { addEngineRows(); }
    void variantFromTheTree();
    void commandsCarryNoControlCharacters_data();
    void commandsCarryNoControlCharacters();
};

// Each row describes the starting state in its first columns and the full expected outcome in the
// rest. The three refusal rows expect no hand-over files, while the in-use rows do expect them,
// although no program is started there.
void TestDrawingCommand::decisionTable_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("tag");
    QTest::addColumn<bool>("serviceUp");
    QTest::addColumn<bool>("openOnes");
    QTest::addColumn<QString>("file");      // "exists", "missing", "template", "in use", "in use, mine"
    QTest::addColumn<QString>("refusal");   // "locked", "right", "program" or empty
    QTest::addColumn<QString>("item");      // PrgDDEItem
    // The rows are made before any scene exists, so the path of the drawing is unknown here; %F
    // holds its place until the test replaces it.
    QTest::addColumn<QStringList>("transactions"); // %F: the drawing file
    QTest::addColumn<bool>("programStarted");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("handOverWritten");

    const QStringList none;
    const QString noMessage;
    // For example, "missing file and template: DDE new" has the service up and no drawing on disk:
    // it expects Escape, then NEW instead of OPEN, no program start, and one message about the
    // template.
    engineRows([&](const QString &e) {
        // Returns a pointer because a lambda with a deduced return type would drop the reference
        // of addRow and try to copy the row, which Qt forbids. The engine in the name keeps rows
        // of different engines apart.
        auto row = [&](const char *name) { return &QTest::addRow("%s: %s", qPrintable(e), name); };
        *row("existing file, program answers") << e << 1 << true << true << "exists" << "" << ""
            << QStringList{QStringLiteral("X:") + kEsc, QStringLiteral("X:OPEN %F")} << false << noMessage << true;
        *row("existing file, no program answers") << e << 1 << false << true << "exists" << "" << "" << none << true
                                                  << noMessage << true;
        *row("tag 100 starts although the program answers") << e << 100 << true << true << "exists" << "" << ""
                                                             << none << true << noMessage << true;
        *row("entry not opened once: link closed, program started") << e << 1 << true << false << "exists" << "" << ""
                                                                    << none << true << noMessage << true;
        *row("missing file from the template") << e << 1 << true << true << "template" << "" << ""
            << QStringList{QStringLiteral("X:") + kEsc, QStringLiteral("X:OPEN %F")} << false << noMessage << true;
        *row("missing file and template: DDE new") << e << 1 << true << true << "missing" << "" << ""
            << QStringList{QStringLiteral("X:") + kEsc, QStringLiteral("X:NEW %F")} << false
            << "Zeichnungsvorlage \"\" nicht gefunden!" << true;
        *row("missing file and template, no program answers") << e << 1 << false << true << "missing" << "" << "" << none
                                                              << true << "Zeichnungsvorlage \"\" nicht gefunden!" << true;
        *row("file in use by another user") << e << 1 << false << true << "in use" << "" << "" << none << false
            << "Datei A-2.DXF ist von einem anderen User gesperrt oder von Ihnen in Bearbeitung." << true;
        *row("file in use, opened last by this user") << e << 1 << false << true << "in use, mine" << "" << "" << none
                                                      << false << noMessage << true;
        *row("poked to an item with line feed") << e << 1 << true << true << "exists" << "" << "cmd"
            << QStringList{QStringLiteral("P:cmd:") + kEsc, QStringLiteral("P:cmd:OPEN %F\n")} << false << noMessage
            << true;
        *row("locked record") << e << 1 << true << true << "exists" << "locked" << "" << none << false
                              << "Datensatz ist gesperrt! Aufruf der Zeichnung nicht möglich." << false;
        *row("no right to open in CAD") << e << 1 << true << true << "exists" << "right" << "" << none << false
                                        << AccessDeniedText << false;
        *row("program missing") << e << 1 << true << true << "exists" << "program" << "" << none << false
                                << "Es wurde keine CAD-Programm Konfiguriert" << false;
    });
}

// Sets up the state a row names, sends one command and then checks every trace it can leave:
// transactions, program start, dialogs, hand-over files, windows, drawing file, status hint and
// link.
void TestDrawingCommand::decisionTable()
{
    QFETCH(QString, engine);
    QFETCH(int, tag);
    QFETCH(bool, serviceUp);
    QFETCH(bool, openOnes);
    QFETCH(QString, file);
    QFETCH(QString, refusal);
    QFETCH(QString, item);
    QFETCH(QStringList, transactions);
    QFETCH(bool, programStarted);
    QFETCH(QString, message);
    QFETCH(bool, handOverWritten);

    DrawingScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    PExtList entry = cadEntry(s.service);
    entry.PrgOpenOnes = openOnes;
    entry.PrgDDEItem = item;
    // The line feed is asked for together with the item, which gives "P:cmd:OPEN %F" plus a line
    // feed; the execute rows have neither.
    entry.PrgDDEReturn = !item.isEmpty();
    // A program path that nothing creates. The row expects no recorded start, so the refusal has
    // to come before the starter is called.
    if (refusal == QLatin1String("program"))
        entry.PrgFile = s.folders.dir.path() + QStringLiteral("/nichtda/cad %FILE");
    // The template has the same text that is later read back from the drawing, which proves that
    // the new file was made from it.
    if (file == QLatin1String("template")) {
        entry.PrgTemplate = s.folders.dir.path() + QStringLiteral("/vorlage.dxf");
        writeText(entry.PrgTemplate, QStringLiteral("0\nEOF\n"));
    }
    QVERIFY(s.build(entry));
    // Without this call nothing listens under the scene's service name, and the command has to
    // fall back to starting the program.
    if (serviceUp)
        QVERIFY(s.startService());
    // Held until the end of the test, so the file stays in use during the command. Being declared
    // after the scene, it is released before the scene goes away.
    std::optional<zk::fs::FileLock> lock;
    // The two rows left out need a drawing that does not exist yet.
    if (file != QLatin1String("missing") && file != QLatin1String("template"))
        writeText(s.drawing(), QStringLiteral("0\nEOF\n"));
    // Matches both "in use" and "in use, mine"; they differ only in the block that follows.
    if (file.startsWith(QLatin1String("in use"))) {
        lock = zk::fs::holdInUse(s.drawing());
        QVERIFY(lock->isLocked());
    }
    // The hint names A-2 as the last drawing opened and a window with the matching title exists,
    // so the command brings that window forward where the plain "in use" row gets a message.
    if (file == QLatin1String("in use, mine")) {
        s.host->setStatusHint(QStringLiteral("A-2"));
        s.openWindows << QStringLiteral("CAD - A-2");
    }
    // The lock is a field of the record itself. It is posted so that the command meets a stored
    // lock and not a pending edit.
    if (refusal == QLatin1String("locked")) {
        QVERIFY(s.mask->MainDataSource()->edit());
        QVERIFY(s.mask->MainDataSource()->setValue(QStringLiteral("ZKLock"), true));
        QVERIFY(s.mask->MainDataSource()->post());
    }
    // Has to follow build(), which creates the host.
    if (refusal == QLatin1String("right"))
        s.host->refusedRights.insert(5);

    ScriptedDialogs dialogs;
    // Calls the command directly with the tag and no button, so tag 100 can be tested although the
    // mask has a button for tag 1 only.
    s.commands.BtnClick(*s.mask, tag, nullptr, Qt::NoModifier);

    QStringList expected;
    // The loop takes a copy because replace() changes the string in place. "X:OPEN %F" becomes
    // "X:OPEN " followed by the full path of A-2.DXF.
    for (QString t : transactions)
        expected << t.replace(QLatin1String("%F"), s.drawing());
    // Waits while events are processed, because the service may receive the commands after
    // BtnClick has returned. For an empty list it passes at once if nothing has arrived.
    QTRY_COMPARE(s.transactions, expected);
    QCOMPARE(s.started.size(), programStarted ? 1 : 0);
    if (programStarted) {
        QCOMPARE(s.started.first().program, QStringLiteral("/bin/true"));
        QCOMPARE(s.started.first().arguments, QStringList{s.drawing()});
        // Compared as QDir so that a trailing slash makes no difference.
        QCOMPARE(QDir(s.started.first().folder), QDir(s.cadFolder));
        QCOMPARE(s.started.first().mode, zk::shell::ShowMode(3));
    }
    // The whole list is compared, so an extra dialog fails the row as well as a missing one.
    QCOMPARE(dialogs.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(QFile::exists(s.folders.userFolder + QStringLiteral("tester.cad")), handOverWritten);
    QCOMPARE(QFile::exists(s.folders.userFolder + QStringLiteral("AStempel.bmp")), handOverWritten);
    // A carried command or the file this user opened last brings its window forward.
    const bool forward = !transactions.isEmpty() || file == QLatin1String("in use, mine");
    QCOMPARE(!s.broughtForward.isEmpty(), forward);
    if (file == QLatin1String("in use, mine"))
        QCOMPARE(s.broughtForward, QStringList{QStringLiteral("CAD - A-2")});
    if (file == QLatin1String("template"))
        QCOMPARE(readText(s.drawing()), QStringLiteral("0\nEOF\n"));
    // With neither drawing nor template the command must not leave a file behind; creating it is
    // left to the CAD program.
    if (file == QLatin1String("missing"))
        QVERIFY(!QFile::exists(s.drawing()));
    // The status bar remembers the drawing opened (not after a refusal or an in-use file).
    const bool opened = refusal.isEmpty() && !file.startsWith(QLatin1String("in use"));
    if (opened)
        QCOMPARE(s.host->statusHint(), QStringLiteral("A-2"));
    // The link stays open only after a carried command. The tag 100 row and the row not opened
    // once have the service running and still must end without a link.
    QCOMPARE(s.mask->ddeConnected(), !transactions.isEmpty());
}

// Sends the command twice over one link, then uses tag 100 to drop that link.
void TestDrawingCommand::secondCallUsesOpenLink()
{
    QFETCH(QString, engine);
    DrawingScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    PExtList entry = cadEntry(s.service);
    // Without the Escape one click makes one transaction, so the counts below are the number of
    // clicks.
    entry.PrgDDEESC = false;
    QVERIFY(s.build(entry));
    QVERIFY(s.startService());
    writeText(s.drawing(), QStringLiteral("0\nEOF\n"));
    ScriptedDialogs dialogs;
    // The first call finds the window by its title for the last file opened
    // (none yet) and remembers it; the second brings it forward without a
    // search, although the title would now name the file.
    s.openWindows << QStringLiteral("CAD - ");
    s.commands.BtnClick(*s.mask, MaskCommands::Drawing, nullptr, Qt::NoModifier);
    // The first command must have arrived before the second is sent, otherwise the list could not
    // show which click produced what.
    QTRY_COMPARE(s.transactions.size(), 1);
    s.commands.BtnClick(*s.mask, MaskCommands::Drawing, nullptr, Qt::NoModifier);
    QTRY_COMPARE(s.transactions, QStringList({QStringLiteral("X:OPEN ") + s.drawing(), QStringLiteral("X:OPEN ") + s.drawing()}));
    QVERIFY(s.started.isEmpty());
    QCOMPARE(zk::cad::MaskCadLink::rememberedWindow(*s.mask), QStringLiteral("CAD - "));
    // A title formed anew for the second call would be "CAD - A-2", as the first call had set the
    // hint; the same short title twice shows that the remembered one was used.
    QCOMPARE(s.broughtForward, QStringList({QStringLiteral("CAD - "), QStringLiteral("CAD - ")}));
    // Once for each of the two carried commands.
    QCOMPARE(s.minimized, 2);
    // Tag 100 closes the link: the program is started anew and the window forgotten.
    s.commands.BtnClick(*s.mask, MaskCommands::DrawingNewWindow, nullptr, Qt::NoModifier);
    QCOMPARE(s.started.size(), 1);
    QCOMPARE(zk::cad::MaskCadLink::rememberedWindow(*s.mask), QString());
    QVERIFY(!s.mask->ddeConnected());
    QCOMPARE(dialogs.texts(), QStringList());
}

// Goes through the real button and so through the connection made by wire(). No service is
// started, so each click ends in a program start that can be counted.
void TestDrawingCommand::mainWindowCommandsAndButtons()
{
    QFETCH(QString, engine);
    DrawingScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build(cadEntry(s.service)));
    writeText(s.drawing(), QStringLiteral("0\nEOF\n"));
    // The section Button_1 of the mask file appears as the component "Button1".
    auto *button = qobject_cast<TMaskBtn *>(s.mask->FindComponent(QStringLiteral("Button1")));
    QVERIFY(button);
    QCOMPARE(s.mask->drawingButton(), button);
    QVERIFY(button->isEnabled());
    ScriptedDialogs dialogs;
    button->click();
    QCOMPARE(s.started.size(), 1);
    // A pending edit is posted before the drawing opens.
    QVERIFY(s.mask->MainDataSource()->edit());
    QVERIFY(s.mask->MainDataSource()->setText(QStringLiteral("Benennung"), QStringLiteral("geändert")));
    button->click();
    QCOMPARE(s.started.size(), 2);
    QVERIFY(!s.mask->MainDataSource()->isEditing());
    // Read with SQL from the table, so the value must have reached the database and not just the
    // mask's cached records.
    QCOMPARE(dbValue(*s.c, QStringLiteral("SELECT Benennung FROM Teile WHERE Artikelnummer = 'A-2'")).toString(),
             QStringLiteral("geändert"));
    QCOMPARE(dialogs.texts(), QStringList());
}

// The row names tell what the numbers mean: trigger 0 is the drawing, 1 a program, 2 both and 3
// showing the record; option 0 deletes after reading, 1 asks first and 2 leaves deletion to the
// author.
void TestDrawingCommand::recordMessageFirst_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("trigger");
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("answer"); // to "Soll die Nachricht gelöscht werden?"; empty: not asked
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("deleted");
    engineRows([&](const QString &e) {
        auto row = [&](const char *name) { return &QTest::addRow("%s: %s", qPrintable(e), name); };
        *row("drawing starts, deleted after reading") << e << 0 << 0 << "" << true << true;
        *row("drawing or program, kept on request") << e << 2 << 1 << "no" << true << false;
        *row("drawing or program, deleted on request") << e << 2 << 1 << "yes" << true << true;
        *row("only its author deletes it") << e << 0 << 2 << "" << true << false;
        *row("program starts") << e << 1 << 0 << "" << false << false;
        *row("record shown") << e << 3 << 0 << "" << false << false;
    });
}

// Puts a message file beside the drawing and sends the drawing command. The message is expected
// for triggers 0 and 2 only, but the program starts in each row.
void TestDrawingCommand::recordMessageFirst()
{
    QFETCH(QString, engine);
    QFETCH(int, trigger);
    QFETCH(int, option);
    QFETCH(QString, answer);
    QFETCH(bool, shown);
    QFETCH(bool, deleted);
    DrawingScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build(cadEntry(s.service)));
    writeText(s.drawing(), QStringLiteral("0\nEOF\n"));
    zk::records::messages::RecordMessage message;
    message.trigger = trigger;
    message.option = option;
    message.saved = QDateTime(QDate(2026, 12, 18), QTime(7, 5, 0));
    // Differs from the scene's user "tester", so with option 2 the reader is not the author and
    // the file has to stay.
    message.author = QStringLiteral("KOLLEGE");
    message.rtf = QStringLiteral("{\\rtf1\\ansi Achtung: Rev. B}");
    // Named after the record's index value and kept in the drawing folder.
    const QString file = s.cadFolder + QStringLiteral("A-2.ZKmsg");
    QVERIFY(zk::records::messages::writeMessageFile(file, message));
    auto *page = new zk::records::messages::MessagePage(*s.mask);
    // Reading the file is what gives the mask its trigger; without it the command would not know
    // of the message.
    page->read();
    QCOMPARE(s.mask->messageTrigger(), trigger);
    QStringList seen;
    // The callback gets the dialog and notes its title and plain text, so the test checks both the
    // header built from author and date and the text converted from RTF.
    s.commands.setRecordMessage([&seen](TfrmMaske &m) {
        zk::records::messages::openRecordMessage(m, [&seen](zk::records::messages::TfrmDataMSG &d) {
            seen << d.windowTitle() + u'|' + d.editor()->toPlainText();
        });
    });
    ScriptedDialogs dialogs;
    // An answer is prepared only for the rows that expect the question; the dialog texts below
    // show that the others do not ask.
    if (!answer.isEmpty())
        dialogs.answer(answer == QLatin1String("yes") ? zk::ui::Button::Yes : zk::ui::Button::No);
    s.commands.BtnClick(*s.mask, MaskCommands::Drawing, nullptr, Qt::NoModifier);
    // The message comes first; the drawing opens in every case.
    QCOMPARE(seen, shown ? QStringList{QStringLiteral("Nachricht von KOLLEGE erstellt am 18.12.26 07:05:00|Achtung: Rev. B")}
                         : QStringList());
    QCOMPARE(dialogs.texts(), answer.isEmpty() ? QStringList() : QStringList{"Soll die Nachricht gelöscht werden?"});
    QCOMPARE(QFile::exists(file), !deleted);
    // After deletion the mask must hold -1, no message, so that the next command does not try to
    // show it again.
    QCOMPARE(s.mask->messageTrigger(), deleted ? -1 : trigger);
    QCOMPARE(s.started.size(), 1);
}

// Walks one record through the states missing, readable and in use, and checks both the state
// number and the picture on the button.
void TestDrawingCommand::drawingGlyph()
{
    QFETCH(QString, engine);
    DrawingScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build(cadEntry(s.service)));
    TMaskBtn *button = s.mask->drawingButton();
    QVERIFY(button);
    // Refreshes before reading, since the property still holds the state of the last refresh when
    // the file on disk has changed.
    auto state = [&] {
        s.mask->refreshRecordState();
        return button->property("zkDrawingState").toInt();
    };
    // The glyph follows the drawing file of the current record.
    QCOMPARE(state(), 2);
    // The cache key identifies the contents of an icon, so different keys mean that a different
    // picture was set.
    const qint64 missing = button->icon().cacheKey();
    writeText(s.drawing(), QStringLiteral("0\nEOF\n"));
    QCOMPARE(state(), 0);
    const qint64 readable = button->icon().cacheKey();
    QVERIFY(readable != missing);
    {
        // The lock lives only in this block; when it ends the file is free again and the state
        // must fall from 32 back to 0.
        const zk::fs::FileLock lock = zk::fs::holdInUse(s.drawing());
        QVERIFY(lock.isLocked());
        QCOMPARE(state(), 32);
        QVERIFY(button->icon().cacheKey() != readable && button->icon().cacheKey() != missing);
    }
    // A record without index value leaves the glyph as it was.
    QCOMPARE(state(), 0);
    QVERIFY(s.mask->MainDataSource()->edit());
    QVERIFY(s.mask->MainDataSource()->setText(QStringLiteral("Artikelnummer"), QString()));
    QVERIFY(s.mask->MainDataSource()->post());
    // With an index value the missing file would now give state 2. The 0 that remains shows that
    // the state was not worked out anew for the empty index.
    QFile::remove(s.drawing());
    QCOMPARE(state(), 0);
}

// Uses tag 100 so that each command starts a program, whose arguments then show which file was
// chosen.
void TestDrawingCommand::variantFromTheTree()
{
    QFETCH(QString, engine);
    DrawingScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build(cadEntry(s.service)));
    writeText(s.drawing(), QStringLiteral("0\nEOF\n"));
    writeText(s.cadFolder + QStringLiteral("A-2_blech.DXF"), QStringLiteral("0\nEOF\n"));
    writeText(s.cadFolder + QStringLiteral("A-2.PDF"), QStringLiteral("pdf"));
    // The linked-files tree: the drawing with its variant, and a PDF.
    QTreeWidget *tree = s.mask->filesTree();
    QVERIFY(tree);
    // Builds a row of name, full path, extension and folder, below the parent or at the top level
    // when it is null. The tree owns the items through that parent.
    auto node = [&](QTreeWidgetItem *parent, const QString &name, const QString &ext) {
        const QStringList columns{name, s.cadFolder + name, ext, s.cadFolder};
        return parent ? new QTreeWidgetItem(parent, columns) : new QTreeWidgetItem(tree, columns);
    };
    QTreeWidgetItem *main = node(nullptr, QStringLiteral("A-2.DXF"), QStringLiteral(".DXF"));
    QTreeWidgetItem *variant = node(main, QStringLiteral("A-2_blech.DXF"), QStringLiteral(".DXF"));
    QTreeWidgetItem *pdf = node(nullptr, QStringLiteral("A-2.PDF"), QStringLiteral(".PDF"));
    tree->expandAll();
    s.mask->show();
    // A widget has focus only in the active window, so the window is activated first. Both
    // commands are sent with the tree focused, which is checked again before the second.
    QApplication::setActiveWindow(s.mask);
    tree->setFocus();
    QTRY_VERIFY(tree->hasFocus());
    ScriptedDialogs dialogs;
    // The variant chosen in the tree is the file opened.
    tree->setCurrentItem(variant);
    s.commands.BtnClick(*s.mask, MaskCommands::DrawingNewWindow, nullptr, Qt::NoModifier);
    QCOMPARE(s.started.size(), 1);
    QCOMPARE(s.started.last().arguments, QStringList{s.cadFolder + QStringLiteral("A-2_blech.DXF")});
    // A node of another extension: the tree's first drawing is taken.
    tree->setCurrentItem(pdf);
    QVERIFY(tree->hasFocus());
    s.commands.BtnClick(*s.mask, MaskCommands::DrawingNewWindow, nullptr, Qt::NoModifier);
    QCOMPARE(s.started.size(), 2);
    // The PDF is the current node, yet the argument is A-2.DXF, the first top-level node with the
    // mask's drawing extension.
    QCOMPARE(s.started.last().arguments, QStringList{s.drawing()});
    QCOMPARE(dialogs.texts(), QStringList());
}

// The two ways a command is sent, by execute and by poke, must clean the value alike; the second
// also has its own line feed to keep.
void TestDrawingCommand::commandsCarryNoControlCharacters_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("item");
    engineRows([](const QString &e) {
        QTest::addRow("%s: execute", qPrintable(e)) << e << "";
        QTest::addRow("%s: poke with line feed", qPrintable(e)) << e << "cmd";
    });
}

// A value put into a command (here the last search, which holds a record's
// memo text) can neither end the command early nor send Escape; the line
// feed the entry asks for is still added once.
void TestDrawingCommand::commandsCarryNoControlCharacters()
{
    QFETCH(QString, engine);
    QFETCH(QString, item);
    DrawingScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    PExtList entry = cadEntry(s.service);
    // Turned off so that an Escape in the transactions could come only from the value.
    entry.PrgDDEESC = false;
    entry.PrgDDEItem = item;
    entry.PrgDDEReturn = !item.isEmpty();
    // The value stands inside quotes in the command, where a line break would otherwise cut it
    // off.
    entry.PrgDDEOpen = QStringLiteral("OPEN %FILE \"%LASTSEARCH\"");
    QVERIFY(s.build(entry));
    QVERIFY(s.startService());
    writeText(s.drawing(), QStringLiteral("0\nEOF\n"));
    // Holds CR, LF and Escape in the middle and at the end. They are dropped without a space in
    // their place, so "Zeile 1", CR, LF, "Zeile 2" becomes "Zeile 1Zeile 2" and "x", LF, "y", CR
    // becomes "xy".
    s.host->search = QStringLiteral("Benennung = 'Zeile 1\r\nZeile 2\x1b' or Benennung = 'x\ny\r'");
    ScriptedDialogs dialogs;
    s.commands.BtnClick(*s.mask, MaskCommands::Drawing, nullptr, Qt::NoModifier);
    const QString command = QStringLiteral("OPEN ") + s.drawing()
        + QStringLiteral(" \"Benennung = 'Zeile 1Zeile 2' or Benennung = 'xy'\"");
    // Comparing the whole list also shows that the command arrived in one piece. In the poke row
    // the single line feed at the end is the one the entry asks for.
    QTRY_COMPARE(s.transactions, QStringList{item.isEmpty() ? QStringLiteral("X:") + command
                                                            : QStringLiteral("P:cmd:") + command + u'\n'});
    QVERIFY(s.started.isEmpty());
    QCOMPARE(dialogs.texts(), QStringList());
}

// Creates the application object the mask windows need and runs the slots. The moc file is
// included below because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestDrawingCommand)
#include "tst_drawingcommand.moc"
